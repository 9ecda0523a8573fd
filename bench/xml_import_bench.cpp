// The Petrax XML import of 10,000 documents (and 40,000) beside the same rows
// by plain inserts (bench/baseline.h), with the VAT_R import of the same
// documents as the reference, each into a fresh SQLite company; and (with
// --gbench) the reading
// of a 20 MB Petrax-like file (the check of the whole file and the walk of
// every document, as the import reads it) beside "xmllint --stream --noout" of the same file, with
// the process's peak memory. Run: build-bench/bench/xml_import_bench
// (QZ_BENCH_DOCS=1000 for a quick run). The program log is off in both imports.
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "bench/vatr_fixture.h"
#include "core/globals.h"
#include "common/dm.h"
#include "common/xmldoc.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/vatr2vat.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

const int kDocs = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_DOCS", &ok);
    return ok && n > 0 ? n : 10000;
}();
using vatrbench::kContractors;
using vatrbench::Nip;

QByteArray PetraxDoc(int d)
{
    return "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU><PLATNIK><KOD>K</KOD><NIP>" +
           Nip(d % kContractors).toLatin1() +
           "</NIP><NAZWA>Kontrahent</NAZWA></PLATNIK><DATA_WYSTAWIENIA>2025-03-01</DATA_WYSTAWIENIA>"
           "<DATA_OPERACJI>2025-03-01</DATA_OPERACJI><PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>gotówka"
           "</FORMA_PLATNOSCI><TERMIN_PLATNOSCI>14</TERMIN_PLATNOSCI></PLATNOSC_DOKUMENTU><NUMER_PELNY>FV/" +
           QByteArray::number(d + 1) +
           "/2025</NUMER_PELNY><KWOTY><RAZEM_NETTO>150.00</RAZEM_NETTO></KWOTY></NAGLOWEK><POZYCJE>"
           "<POZYCJA><STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>0</FLAGA></STAWKA_VAT><WARTOSC_NETTO>100.00"
           "</WARTOSC_NETTO><WARTOSC_BRUTTO>123.00</WARTOSC_BRUTTO></POZYCJA><POZYCJA><STAWKA_VAT><STAWKA>8"
           "</STAWKA><FLAGA>0</FLAGA></STAWKA_VAT><WARTOSC_NETTO>50.00</WARTOSC_NETTO><WARTOSC_BRUTTO>54.00"
           "</WARTOSC_BRUTTO></POZYCJA></POZYCJE><PLATNOSCI><TERMIN_PLAT>2025-03-15</TERMIN_PLAT>"
           "<KWOTA_PLAT>177.00</KWOTA_PLAT></PLATNOSCI></DOKUMENT>\n";
}

QString WritePetrax(const QString& path, int docs)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n");
    for (int d = 0; d < docs; ++d)
        f.write(PetraxDoc(d));
    f.write("</ROOT>\n");
    return path;
}

QString WriteVatR(const QString& path, int docs = kDocs)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int d = 0; d < docs; ++d) {
        QList<QByteArray> fields;
        for (int i = 1; i <= 60; ++i)
            fields << "0";
        fields[0] = QByteArray::number(d + 1);
        fields[1] = "S1";
        fields[2] = fields[3] = "25/03/01";
        fields[5] = "FV/" + QByteArray::number(d + 1) + "/2025";
        fields[13] = "\"Kontrahent\"";
        fields[18] = Nip(d % kContractors).toLatin1();
        fields[37] = "1";
        fields[38] = "25/03/15";
        fields << "2" << "23.00" << "100.00" << "23.00" << "2" << "8.00" << "50.00" << "4.00";
        f.write(fields.join(',') + "\r\n");
    }
    return path;
}

struct FreshCompany {
    QTemporaryDir dir;
    erp::DemoCompany company;
    std::shared_ptr<erp::Login> login;
    FreshCompany()
    {
        company = erp::InitDemoCompany(dir.path(), true);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        vatrbench::AddContractors(login);
        DM->AC.SetConnectionString(company.companyConnStr);
    }
};

template <class Run>
void OnFreshCompany(benchmark::State& state, Run run)
{
    TimeOnFresh<FreshCompany>(state, run);
    state.counters["docs"] = kDocs;
}

double PeakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QString BigFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        // About 20 MB: each document is about 1 KB.
        const QString p = dir.path() + "/petrax_20mb.xml";
        int docs = 20 * 1024 * 1024 / int(PetraxDoc(0).size());
        WritePetrax(p, docs);
        return p;
    }();
    return path;
}

// Registered first: the peak memory is read before any import has run.
void BM_ReadPetrax20MB(benchmark::State& state)
{
    const QString path = BigFile();
    int docs = 0;
    for (auto _ : state) {
        // As the import reads it: the check of the whole file, then the documents one by one.
        TXmlStrumien::Sprawdz(path);
        docs = 0;
        TXmlStrumien::Przejdz(path, {}, [&docs](const QString&, const TXmlNode& d) {
            benchmark::DoNotOptimize(d.Path("NAGLOWEK/NUMER_PELNY").Text());
            for (TXmlNode p = d.Path("POZYCJE/POZYCJA"); p; p = p.NextSibling())
                benchmark::DoNotOptimize(p.PathText("WARTOSC_NETTO"));
            ++docs;
            return true;
        });
    }
    state.counters["docs"] = docs;
    state.counters["file_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakMb();
}

void BM_XmllintStream20MB(benchmark::State& state)
{
    const QString path = BigFile();
    for (auto _ : state) {
        QProcess p;
        p.start("xmllint", {"--stream", "--noout", path});
        p.waitForFinished(-1);
    }
}

void BM_PetraxImport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = WritePetrax(dir.path() + "/petrax.xml", kDocs);
    OnFreshCompany(state, [&file](FreshCompany& f) {
        TPetraxImport e;
        e.LogToProgramLog = false;
        e.SetLogin(f.login);
        TPetraxUstawienia u;
        u.Rejestr = "SPRZEDAŻ";
        e.Importuj(file, u);
    });
}

void BM_VatRImport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = WriteVatR(dir.path() + "/vat_r.txt");
    OnFreshCompany(state, [&file](FreshCompany& f) {
        TVatRImport e;
        e.LogToProgramLog = false;
        e.SetLogin(f.login);
        e.WczytajPlik(file);
        e.Importuj("S1", "SPRZEDAŻ", 2, false, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
    });
}

// The Petrax import of `n` documents, the same rows by plain inserts
// (bench/baseline.h), and as the reference the VAT_R import of the same
// documents.
double Run(int n, qzbench::Side side)
{
    FreshCompany f;
    double s = 0;
    if (side == qzbench::Side::Import) {
        const QString file = WritePetrax(f.dir.path() + "/petrax.xml", n);
        s = qzbench::Seconds([&] {
            TPetraxImport e;
            e.LogToProgramLog = false;
            e.SetLogin(f.login);
            TPetraxUstawienia u;
            u.Rejestr = "SPRZEDAŻ";
            e.Importuj(file, u);
        });
    } else if (side == qzbench::Side::Baseline) {
        s = qzbench::Seconds([&] { qzbench::PlainVatEntries(DM->AC.Database(), n, 2); });
    } else {
        const QString file = WriteVatR(f.dir.path() + "/vat_r.txt", n);
        s = qzbench::Seconds([&] {
            TVatRImport e;
            e.LogToProgramLog = false;
            e.SetLogin(f.login);
            e.WczytajPlik(file);
            e.Importuj("S1", "SPRZEDAŻ", 2, false, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        });
    }
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("petrax_xml", 10000, Run, "vatr");

BENCHMARK(BM_ReadPetrax20MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmllintStream20MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PetraxImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VatRImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
