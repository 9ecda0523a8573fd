// The Falcon import of 2,000 documents (and 8,000) read from the PostgreSQL
// test cluster (QZ_TEST_PGHOST and friends, as scripts/pg_test_cluster.sh
// start prints them) into a fresh SQLite company, beside the same rows by
// plain inserts (bench/baseline.h), with the VAT_R import of as many
// documents as the reference. Run: eval "$(bash scripts/pg_test_cluster.sh
// start)"; build-bench/bench/falcon_import_bench
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "core/globals.h"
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
#include <QHash>
#include <cstdio>

namespace {

const falcontest::Serwer& Pg()
{
    static const falcontest::Serwer pg = falcontest::Z_Srodowiska();
    return pg;
}

// The Falcon database of `docs` documents, made once per size (dropped at exit).
QString Baza(int docs)
{
    static QHash<int, QString> made;
    if (made.isEmpty())
        // Dropped while the application (and its database drivers) still runs.
        qAddPostRoutine([] {
            for (const QString& b : std::as_const(made))
                falcontest::Usun(Pg(), b);
        });
    if (made.contains(docs))
        return made.value(docs);
    QStringList sql, poz;
    for (int i = 1; i <= docs; ++i) {
        sql << QString("(%1, 'B/%1', 'M', '2025-03-04', 'WZ', 2, 'gotówka', 150.00, 27.00, 1001, '', '01', false, '+')")
                   .arg(10000 + i);
        poz << QString("(%1, 1, 1, 100.00, 23, 23.00, 0), (%1, 2, 5, 50.00, 8, 4.00, 0)").arg(10000 + i);
    }
    const QString baza = falcontest::Utworz(
        Pg(), {"insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, anul, zatw) "
               "values " + sql.join(','),
               "insert into poz values " + poz.join(',')});
    made.insert(docs, baza);
    return baza;
}

double FalconImport(int docs, int* zapytania = nullptr)
{
    const QString baza = Baza(docs);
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
    e.Polacz(Pg().host, baza, Pg().user, Pg().password);
    const double s = qzbench::Seconds([&] {
        e.Odswiez("2025-03-04", "");
        e.ImportujVatClick(true);
    });
    if (zapytania)
        *zapytania = e.Zapytania;
    OptimaObj = nullptr;
    DM->AC.Close();
    return s;
}

// The VAT_R import of as many documents (two rate lines each) naming one
// contractor of the chain, or the same rows by plain inserts.
double VatR(int docs, bool plain)
{
    QTemporaryDir dir;
    const erp::DemoCompany company = erp::InitDemoCompany(dir.path(), true);
    DM->AC.SetConnectionString(company.companyConnStr);
    if (plain) {
        const double s = qzbench::Seconds([&] { qzbench::PlainVatEntries(DM->AC.Database(), docs, 2); });
        DM->AC.Close();
        return s;
    }
    const QString path = dir.path() + "/vat_r.txt";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int d = 0; d < docs; ++d) {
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
    const double s = qzbench::Seconds([&] {
        e.WczytajPlik(path);
        e.Importuj("S1", "KRAJ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
    });
    DM->AC.Close();
    return s;
}

double Run(int n, qzbench::Side side)
{
    if (!Pg().ok)
        qFatal("falcon: no PostgreSQL test cluster (QZ_TEST_PGHOST; eval \"$(bash scripts/pg_test_cluster.sh start)\")");
    switch (side) {
    case qzbench::Side::Import: {
        int zapytania = 0;
        const double s = FalconImport(n, &zapytania);
        std::fprintf(stderr, "falcon n=%d: %.1f queries per document\n", n, double(zapytania) / n);
        return s;
    }
    case qzbench::Side::Baseline: return VatR(n, true);
    default: return VatR(n, false);
    }
}
QZ_COMPARISON("falcon", 2000, Run, "vatr");

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
