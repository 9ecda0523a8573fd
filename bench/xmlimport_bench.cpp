// The XML document import against independent or plain baselines:
//  - one document of 1,000 positions (and 4,000) made by the document builder
//    beside the same rows by plain inserts (bench/baseline.h);
//  - with --gbench: refresh of a folder of 2,000 ERP-export files (headers
//    read into the list) beside `xmllint --noout` over the same files;
//  - the memory a 20 MB file costs while its document is loaded (peak RSS
//    growth, reported as a multiple of the file size; the goal is below 15x:
//    a DOM keeps a node per element and per text).
// Run: build-bench/bench/xmlimport_bench
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "core/globals.h"
#include "core/codepages.h"
#include "common/dm.h"
#include "common/xmldoc.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "trade/documents/xmlimport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

const char* kNs = "http://www.cdn.com.pl/optima/dokument";

QByteArray Dokument(int n, int pozycje)
{
    QString poz;
    for (int i = 0; i < pozycje; ++i)
        poz += QString("<POZYCJA><TOWAR><KOD>KAWA250</KOD><NAZWA>Kawa mielona</NAZWA></TOWAR><STAWKA_VAT><STAWKA>23"
                       "</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT><CENY><PO_RABACIE_WAL_DOKUMENTU>%1</PO_RABACIE_WAL_DOKUMENTU>"
                       "</CENY><JM>szt.</JM><ILOSC>%2.0000</ILOSC></POZYCJA>\n")
                   .arg(1 + i % 50)
                   .arg(1 + i % 7);
    return EncodeCodePage(QString("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<ROOT xmlns=\"%1\"><DOKUMENT>"
                                  "<NAGLOWEK><GENERATOR>Comarch Opt!ma</GENERATOR><RODZAJ_DOKUMENTU>302000"
                                  "</RODZAJ_DOKUMENTU><NUMER_PELNY>FA/%2/2025</NUMER_PELNY><DATA_WYSTAWIENIA>2025-03-01"
                                  "</DATA_WYSTAWIENIA><PLATNIK><KOD>!NIEOKREŚLONY!</KOD><NAZWA>Łódzka Spółka</NAZWA>"
                                  "</PLATNIK><WALUTA><SYMBOL>PLN</SYMBOL></WALUTA></NAGLOWEK><POZYCJE>%3</POZYCJE>"
                                  "</DOKUMENT></ROOT>\n")
                              .arg(kNs)
                              .arg(n)
                              .arg(poz),
                          1);
}

struct Folder {
    QTemporaryDir dir;
    QStringList files;
    Folder()
    {
        for (int i = 0; i < 2000; ++i) {
            const QString p = dir.path() + QString("/d%1.xml").arg(i, 4, 10, QChar('0'));
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.write(Dokument(i, 5));
            files << p;
        }
    }
};

Folder& Pliki()
{
    static Folder f;
    return f;
}

void BM_RefreshOf2000Files(benchmark::State& st)
{
    TXmlImportEngine e;
    e.czytnik.Ustawienia.NsOptima = kNs;
    e.sciezkaxml = Pliki().dir.path();
    for (auto _ : st) {
        e.Odswiez();
        if (e.clds1.RecordCount() != 2000)
            st.SkipWithError("not every file listed");
    }
}

void BM_XmllintOverTheSameFiles(benchmark::State& st)
{
    for (auto _ : st) {
        QProcess p;
        p.start("xmllint", QStringList{"--noout"} + Pliki().files);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            st.SkipWithError("xmllint failed");
    }
}

struct Firma {
    QTemporaryDir dir;
    erp::DemoCompany c;
    Firma() { c = erp::InitDemoCompany(dir.path(), true); }
};

// One document of `n` positions made by the document builder, or the same
// document and position rows by plain inserts (bench/baseline.h).
double Run(int n, qzbench::Side side)
{
    Firma f;
    DM->AC.Close();
    DM->AC.SetConnectionString(f.c.companyConnStr);
    double s = 0;
    if (side == qzbench::Side::Import) {
        QTemporaryDir in;
        QFile x(in.path() + "/d.xml");
        x.open(QIODevice::WriteOnly);
        x.write(Dokument(1, n));
        x.close();
        TXmlImportEngine e;
        e.SetLogin(erp::Login::Create(f.c.companyConnStr, f.c.operatorCode));
        e.czytnik.Ustawienia.NsOptima = kNs;
        e.UstawRodzajOkna("302000");
        e.sciezkaxml = in.path();
        e.automat = true;
        e.Odswiez();
        TXmlImportEngine::Wynik w{};
        s = qzbench::Seconds([&] { w = e.Importuj(); });
        if (w != TXmlImportEngine::Wynik::Zaimportowano)
            qFatal("xml document: import failed");
    } else {
        s = qzbench::Seconds([&] { qzbench::PlainTradeDocuments(DM->AC.Database(), 1, n, 302000); });
    }
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("xml_document", 1000, Run);

long MaxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_MemoryOfA20MBFile(benchmark::State& st)
{
    QTemporaryDir d;
    const QString p = d.path() + "/big.xml";
    {
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        const QByteArray one = Dokument(1, 1);
        const int head = one.indexOf("<POZYCJA>");
        const int tail = one.indexOf("</POZYCJE>");
        const QByteArray poz = one.mid(head, tail - head);
        f.write(one.left(head));
        while (f.size() < 20 * 1024 * 1024)
            f.write(poz);
        f.write(one.mid(tail));
    }
    const double mb = double(QFileInfo(p).size()) / (1024.0 * 1024.0);
    for (auto _ : st) {
        const long before = MaxRssKb();
        TXmlDoc doc;
        doc.LoadFile(p);
        benchmark::DoNotOptimize(doc.Root().Name());
        const long after = MaxRssKb();
        st.counters["file_MB"] = mb;
        st.counters["rss_growth_MB"] = double(after - before) / 1024.0;
        st.counters["multiple"] = double(after - before) / 1024.0 / mb;
    }
}

BENCHMARK(BM_RefreshOf2000Files)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmllintOverTheSameFiles)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryOfA20MBFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
