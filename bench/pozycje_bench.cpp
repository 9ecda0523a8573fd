// The positions window's line import against a plain baseline: 10,000 lines
// into one buffered document (look-ups, positions through the ERP stand-in,
// a save every 30 lines, the totals) beside the same 10,000 position rows
// inserted by plain statements in one transaction. The ratio is the cost of
// the business objects and the periodic saves.
// Run: build/bench/pozycje_bench
#include "bench/bench_main.h"
#include "common/core/globals.h"
#include "common/dm.h"
#include "platform/db/adoconnection.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "trade/pozycje.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLinie = 10000;

struct Firma {
    QTemporaryDir dir;
    erp::DemoCompany c;
    int dokId = 0;
    Firma()
    {
        c = erp::InitDemoCompany(dir.path(), true);
        TAdoConnection a;
        a.SetConnectionString(c.companyConnStr);
        a.ExecScript("insert into CDN.TraNag (TrN_Rodzaj, TrN_TypDokumentu, TrN_Bufor, TrN_NumerPelny, TrN_PodID)"
                     " values (302000, 302, 1, 'FA/1/2025', 1);");
        dokId = 1;
    }
};

QStringList Linie()
{
    static const QStringList goods = {"KAWA250", "5900000000024", "DK-CUK-1"};
    QStringList l;
    for (int i = 0; i < kLinie; ++i)
        l << QString("%1,%2,%3").arg(goods[i % 3]).arg(1 + i % 7).arg(1 + i % 50);
    return l;
}

void BM_LineImportOf10000Lines(benchmark::State& st)
{
    const QStringList lines = Linie();
    for (auto _ : st) {
        st.PauseTiming();
        Firma f;
        DM->AC.Close();
        DM->AC.SetConnectionString(f.c.companyConnStr);
        TImportPozycjiEngine e;
        e.SetLogin(erp::Login::Create(f.c.companyConnStr, f.c.operatorCode));
        e.recID = f.dokId;
        st.ResumeTiming();
        if (!e.DodajPozycjeDokumentu(lines))
            st.SkipWithError("import failed");
        DM->AC.Close();
    }
}

void BM_PlainInsertOf10000Rows(benchmark::State& st)
{
    for (auto _ : st) {
        st.PauseTiming();
        Firma f;
        TAdoConnection c;
        c.SetConnectionString(f.c.companyConnStr);
        st.ResumeTiming();
        QStringList sql{"begin;"};
        for (int i = 0; i < kLinie; ++i)
            sql << QString("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrId, TrE_TwrKod, TrE_Ilosc, TrE_CenaT,"
                           " TrE_WartoscNetto) values (1, %1, %2, 'KAWA250', %3, %4, %5);")
                       .arg(i + 1)
                       .arg(1 + i % 3)
                       .arg(1 + i % 7)
                       .arg(1 + i % 50)
                       .arg((1 + i % 7) * (1 + i % 50));
        sql << "update CDN.TraNag set TrN_RazemNetto = (select sum(TrE_WartoscNetto) from CDN.TraElem) where TrN_TrNID = 1;";
        sql << "commit;";
        c.ExecScript(sql.join('\n'));
    }
}

BENCHMARK(BM_LineImportOf10000Lines)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainInsertOf10000Rows)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
