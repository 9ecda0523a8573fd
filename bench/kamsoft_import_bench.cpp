// The Kamsoft DBF import on 20,000 documents (and 80,000) and the XLS
// VAT-and-posting import on 8,000 (and 32,000: each takes two rows of the
// sheet, and a sheet of the .xls format holds at most 65,536) into a fresh
// SQLite company database, beside the
// same rows by plain inserts (bench/baseline.h), with the VAT_R import of as
// many documents as the reference. With --gbench: the reading alone beside the
// independent readers python3-dbfread and python3-xlrd, and the imports again
// with their ratios to the VAT_R import printed at the end. Peak memory there is
// measured per benchmark:
// "peak_MB" is this process's peak resident size from the benchmark's start
// (the kernel's peak is reset first), "growth_MB" how far that peak is above
// what the process held at the start, "child_peak_MB" that of the child that
// reads the workbook (FreeXL holds it whole there), "file_MB" the input's size.
// QZ_BENCH_DOCS in the environment sets the count.
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "bench/vatr_fixture.h"
#include "core/globals.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/db/filetable.h"
#include "platform/db/xlssheet.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/vat_import/dbfwrite.h"
#include "tests/vat_import/xlsregister.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/vatr2vat.h"
#include "vat_import/xls2vk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

namespace {

const int kDocs = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_DOCS", &ok);
    return ok && n > 0 ? n : 20000;
}();

QTemporaryDir& Dir()
{
    static QTemporaryDir d;
    return d;
}

QString DbfFile(int docs = kDocs)
{
    static QHash<int, QString> made;
    if (made.contains(docs))
        return made.value(docs);
    const QString path = [docs] {
        QList<dbfwrite::Record> recs;
        recs.reserve(docs);
        for (int i = 0; i < docs; ++i) {
            dbfwrite::Record r;
            r.values = {{"TYPD", "FZV"}, {"NDOK", "B/" + QString::number(i + 1)}, {"DTA2", "20250305"},
                        {"DTA4", "20250319"}, {"NIPK", QString::number(1000000000LL + (i % 50) * 7919LL)},
                        {"NZWK", "Spółka " + QString::number(i % 50)}, {"P51", "100.00"}, {"P61", "23.00"},
                        {"P12", "100.00"}, {"P13", "23.00"}, {"P11", "123.00"}};
            recs << r;
        }
        const QString p = Dir().path() + "/bench" + QString::number(docs) + ".dbf";
        dbfwrite::Write(p, dbfwrite::KamsoftFields(), recs);
        return p;
    }();
    made.insert(docs, path);
    return path;
}

QString XlsFile(int docs = kDocs)
{
    static QHash<int, QString> made;
    if (made.contains(docs))
        return made.value(docs);
    const QString path = WriteXlsRegister(Dir().path() + "/bench" + QString::number(docs) + ".xls", "B/", docs);
    if (path.isEmpty())
        qFatal("xls register: python3-xlwt could not write the workbook");
    made.insert(docs, path);
    return path;
}

double StatusMB(const QByteArray& key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key))
            return l.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double PeakMB()
{
    return StatusMB("VmHWM:");
}

// What the process held when the benchmark started (its peak was reset to it).
double& BaseMB()
{
    static double base = 0;
    return base;
}

// The kernel's peak resident size of this process, and its reset, so that
// each benchmark's peak is its own and not that of the ones before it.
void ResetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    f.close();
    BaseMB() = StatusMB("VmRSS:");
}

void Rss(benchmark::State& state, const QString& file = QString())
{
    state.counters["peak_MB"] = PeakMB();
    state.counters["growth_MB"] = PeakMB() - BaseMB();
    if (!file.isEmpty())
        state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    if (file.endsWith(".xls"))
        state.counters["child_peak_MB"] = double(xlssheet::LastChildPeakKb()) / 1024.0;
}

// Seconds of each import, for the ratios printed at the end.
QMap<QString, double>& Seconds()
{
    static QMap<QString, double> m;
    return m;
}

void Python(benchmark::State& state, const QString& code, const QString& file)
{
    for (auto _ : state) {
        QProcess py;
        py.start("/usr/bin/python3", {"-c", code, file});
        py.waitForFinished(-1);
        if (py.exitCode() != 0)
            state.SkipWithError("python3 reader not available");
    }
}

void Read(benchmark::State& state, bool dbf)
{
    const QString f = dbf ? DbfFile() : XlsFile();
    ResetPeak();
    for (auto _ : state) {
        auto t = dbf ? TFileTable::OpenDbf(f) : TFileTable::OpenXls(f, "Arkusz1", false);
        QStringList cells;
        int n = 0;
        while (t->Next(cells))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    Rss(state, f);
}

void Import(benchmark::State& state, bool dbf)
{
    const QString f = dbf ? DbfFile() : XlsFile();
    ResetPeak();
    int run = 0;
    int imported = 0;
    auto licz = [&imported](const QString& l) {
        if (l.startsWith("Importowano dokument: "))
            ++imported;
        else if (qEnvironmentVariableIsSet("QZ_BENCH_TRACE"))
            std::fprintf(stderr, "%s\n", qPrintable(l));
    };
    for (auto _ : state) {
        state.PauseTiming();
        const erp::DemoCompany c = erp::InitDemoCompany(Dir().path() + "/c" + QString::number(run++), true);
        erp::AddDemoPurchases(c);
        DM->AC.SetConnectionString(c.companyConnStr);
        auto login = erp::Login::Create(c.companyConnStr, c.operatorCode);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (dbf) {
            TDbf2VatImport e;
            e.LogToProgramLog = false;
            e.OnMemo = licz;
            e.SetLogin(login);
            e.Importuj(f, "ZAKUP", "FZV", "KZV", TMapaPlatnosci());
        } else {
            TXls2VkImport e;
            e.LogToProgramLog = false;
            e.OnMemo = licz;
            e.SetLogin(login);
            TXls2VkUstawienia u;
            u.Rejestr = "ZAKUP";
            u.OkresId = 1;
            u.DziennikId = 1;
            e.WczytajArkusz(f);
            e.Importuj(u, TMapaPlatnosci());
        }
        Seconds()[dbf ? "DBF" : "XLS"] = double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        DM->atDBF.Close();
        DM->ACJet.Close();
        DM->AC.Close();
        state.ResumeTiming();
    }
    state.counters["docs"] = kDocs;
    state.counters["imported"] = imported;
    Rss(state, f);
}

// vatr_import_bench's import on as many documents, in this run.
void BM_VatRImport(benchmark::State& state)
{
    ResetPeak();
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<vatrbench::FreshCompany>(kDocs);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            TVatRImport e;
            e.LogToProgramLog = false;
            e.OnMemo = [&imported](const QString& l) {
                if (l.startsWith("Importowano dokument"))
                    ++imported;
            };
            e.SetLogin(c->login);
            e.WczytajPlik(c->file);
            e.SprawdzLiczbePol();
            e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        }
        Seconds()["VAT_R"] = double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        c->db = QSqlDatabase();
        DM->AC.Close();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["docs"] = kDocs;
    state.counters["imported"] = imported;
    Rss(state);
}

// `n` documents by the DBF or the XLS import into a fresh company with the
// purchase seeds, or the same rows by plain inserts (bench/baseline.h): a
// VAT entry of one rate line per document, and for the XLS import a journal
// posting of four elements per document besides (as the import writes them
// for one rate: the contractor's side, the cost account, the cost settlement
// and the VAT account); the VAT_R import of as many documents is the
// reference.
double RunImport(int n, qzbench::Side side, bool dbf)
{
    if (side == qzbench::Side::Reference) {
        auto c = std::make_unique<vatrbench::FreshCompany>(n);
        TVatRImport e;
        e.LogToProgramLog = false;
        e.SetLogin(c->login);
        const double s = qzbench::Seconds([&] {
            e.WczytajPlik(c->file);
            e.SprawdzLiczbePol();
            e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        });
        c->db = QSqlDatabase();
        DM->AC.Close();
        return s;
    }
    static int run = 0;
    const erp::DemoCompany c = erp::InitDemoCompany(Dir().path() + "/r" + QString::number(run++), true);
    erp::AddDemoPurchases(c);
    DM->AC.Close();
    DM->AC.SetConnectionString(c.companyConnStr);
    double s = 0;
    if (side == qzbench::Side::Baseline) {
        s = qzbench::Seconds([&] {
            qzbench::PlainVatEntries(DM->AC.Database(), n, 1);
            if (!dbf)
                qzbench::PlainPostings(DM->AC.Database(), n, 4);
        });
    } else {
        const QString f = dbf ? DbfFile(n) : XlsFile(n);
        auto login = erp::Login::Create(c.companyConnStr, c.operatorCode);
        int imported = 0;
        auto licz = [&imported](const QString& l) {
            if (l.startsWith("Importowano dokument: "))
                ++imported;
        };
        s = qzbench::Seconds([&] {
            if (dbf) {
                TDbf2VatImport e;
                e.LogToProgramLog = false;
                e.OnMemo = licz;
                e.SetLogin(login);
                e.Importuj(f, "ZAKUP", "FZV", "KZV", TMapaPlatnosci());
            } else {
                TXls2VkImport e;
                e.LogToProgramLog = false;
                e.OnMemo = licz;
                e.SetLogin(login);
                TXls2VkUstawienia u;
                u.Rejestr = "ZAKUP";
                u.OkresId = 1;
                u.DziennikId = 1;
                e.WczytajArkusz(f);
                e.Importuj(u, TMapaPlatnosci());
            }
        });
        if (imported != n)
            std::fprintf(stderr, "%s: imported %d of %d\n", dbf ? "dbf" : "xls", imported, n);
    }
    DM->atDBF.Close();
    DM->ACJet.Close();
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("kamsoft_dbf", 20000, [](int n, qzbench::Side side) { return RunImport(n, side, true); }, "vatr");
QZ_COMPARISON("xls_vat_postings", 8000, [](int n, qzbench::Side side) { return RunImport(n, side, false); }, "vatr");

void BM_DbfRead(benchmark::State& s) { Read(s, true); }
void BM_DbfreadPython(benchmark::State& s)
{
    Python(s, "import sys, dbfread\nn = sum(1 for r in dbfread.DBF(sys.argv[1], encoding='cp852'))\n", DbfFile());
}
void BM_DbfImport(benchmark::State& s) { Import(s, true); }
void BM_XlsRead(benchmark::State& s) { Read(s, false); }
void BM_XlrdPython(benchmark::State& s)
{
    Python(s,
           "import sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_name('Arkusz1')\n"
           "n = sum(len(s.row_values(r)) for r in range(s.nrows))\n",
           XlsFile());
}
void BM_XlsImport(benchmark::State& s) { Import(s, false); }

BENCHMARK(BM_DbfRead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DbfreadPython)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_XlsRead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_XlrdPython)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VatRImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DbfImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_XlsImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const int rc = RunQzBenchmarks(argc, argv);
    const auto& t = Seconds();
    if (t.value("VAT_R") > 0)
        for (const char* k : {"DBF", "XLS"})
            if (t.contains(k))
                std::printf("%s import / VAT_R import on %d documents: %.2f s / %.2f s = %.2f\n", k, kDocs,
                            t.value(k), t.value("VAT_R"), t.value(k) / t.value("VAT_R"));
    return rc;
}
