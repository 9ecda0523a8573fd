// The Falcon import of 2,000 documents read from the PostgreSQL test cluster
// (QZ_TEST_PGHOST and friends, as scripts/pg_test_cluster.sh start prints
// them), beside the VAT_R import of as many documents, each into a fresh
// SQLite company. Counters: the time ratio falcon/vatr and the Falcon queries
// per document. Run: eval "$(bash scripts/pg_test_cluster.sh start)";
// build/bench/falcon_import_bench
#include "bench/bench_main.h"
#include "common/core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/vat_import/falcon_pg.h"
#include "vat_import/falcon2vat.h"
#include "vat_import/vatr2vat.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const int kDocs = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_DOCS", &ok);
    return ok && n > 0 ? n : 2000;
}();

double falconS = 0, vatrS = 0;

void BM_FalconImport(benchmark::State& state)
{
    const falcontest::Serwer pg = falcontest::Z_Srodowiska();
    if (!pg.ok) {
        state.SkipWithError("no PostgreSQL test cluster (QZ_TEST_PGHOST)");
        return;
    }
    QStringList sql, poz;
    for (int i = 1; i <= kDocs; ++i) {
        sql << QString("(%1, 'B/%1', 'M', '2025-03-04', 'WZ', 2, 'gotówka', 150.00, 27.00, 1001, '', '01', false, '+')")
                   .arg(10000 + i);
        poz << QString("(%1, 1, 1, 100.00, 23, 23.00, 0), (%1, 2, 5, 50.00, 8, 4.00, 0)").arg(10000 + i);
    }
    const QString baza = falcontest::Utworz(
        pg, {"insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, anul, zatw) "
             "values " + sql.join(','),
             "insert into poz values " + poz.join(',')});
    int zapytania = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const erp::DemoCompany company = erp::InitDemoCompany(dir.path(), true);
        erp::SeedChainContractors(company.companyConnStr);
        DM->AC.SetConnectionString(company.companyConnStr);
        TOptimaObj ctx;
        ctx.SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
        OptimaObj = &ctx;
        TFalconImport e;
        e.LogToProgramLog = false;
        e.Rejestry = {"KRAJ", "UNIA", "POZA", "KRAJ-K", "UNIA-K", "POZA-K"};
        e.Mapa = TMapaPlatnosci(QList<TMapaPlatnosci::Row>{{"gotówka", "gotówka"}});
        e.ConnStrFirmy = company.companyConnStr;
        e.Polacz(pg.host, baza, pg.user, pg.password);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        e.Odswiez("2025-03-04", "");
        e.ImportujVatClick(true);
        falconS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        zapytania = e.Zapytania;
        OptimaObj = nullptr;
        DM->AC.Close();
        state.ResumeTiming();
    }
    falcontest::Usun(pg, baza);
    state.counters["docs"] = kDocs;
    state.counters["queries_per_doc"] = double(zapytania) / kDocs;
}

void BM_VatRImportAsMany(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const erp::DemoCompany company = erp::InitDemoCompany(dir.path(), true);
        DM->AC.SetConnectionString(company.companyConnStr);
        const QString path = dir.path() + "/vat_r.txt";
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            for (int d = 0; d < kDocs; ++d) {
                QList<QByteArray> fl;
                for (int i = 1; i <= 60; ++i)
                    fl << "0";
                fl[1] = "S1";
                fl[2] = fl[3] = fl[38] = "25/03/04";
                fl[5] = "B/" + QByteArray::number(d + 1);
                fl[18] = "7740001454";
                fl[37] = "1";
                fl << "2" << "23.00" << "100.00" << "23.00" << "2" << "8.00" << "50.00" << "4.00";
                f.write(fl.join(',') + "\r\n");
            }
        }
        TVatRImport e;
        e.LogToProgramLog = false;
        e.SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        e.WczytajPlik(path);
        e.Importuj("S1", "KRAJ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        vatrS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        DM->AC.Close();
        state.ResumeTiming();
    }
    state.counters["docs"] = kDocs;
    if (vatrS > 0 && falconS > 0)
        state.counters["falcon_to_vatr_ratio"] = falconS / vatrS;
}

}  // namespace

BENCHMARK(BM_FalconImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VatRImportAsMany)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
