// The positions window's line import against a plain baseline: 10,000 lines
// (and 40,000) into one buffered document (look-ups, positions through the
// ERP stand-in, a save every 30 lines, the totals) beside the same position
// rows and the total by plain inserts (bench/baseline.h). The ratio is the
// cost of the business objects and the periodic saves.
// Run: build-bench/bench/pozycje_bench
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "core/globals.h"
#include "common/dm.h"
#include "platform/db/adoconnection.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "trade/tools/pozycje.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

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

QStringList Linie(int n)
{
    static const QStringList goods = {"KAWA250", "5900000000024", "DK-CUK-1"};
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QString("%1,%2,%3").arg(goods[i % 3]).arg(1 + i % 7).arg(1 + i % 50);
    return l;
}

double Run(int n, qzbench::Side side)
{
    Firma f;
    DM->AC.Close();
    DM->AC.SetConnectionString(f.c.companyConnStr);
    double s = 0;
    if (side == qzbench::Side::Import) {
        const QStringList lines = Linie(n);
        TImportPozycjiEngine e;
        e.SetLogin(erp::Login::Create(f.c.companyConnStr, f.c.operatorCode));
        e.recID = f.dokId;
        bool ok = false;
        s = qzbench::Seconds([&] { ok = e.DodajPozycjeDokumentu(lines); });
        if (!ok)
            qFatal("positions: import failed");
    } else {
        s = qzbench::Seconds([&] { qzbench::PlainDocumentLines(DM->AC.Database(), f.dokId, n); });
    }
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("positions", 10000, Run);

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
