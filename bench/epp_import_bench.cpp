// The EPP imports measured:
// - 10,000 Subiekt GT documents (and 40,000; two rate lines each, 50
//   contractors) into a fresh SQLite company, beside the same rows by plain
//   inserts (bench/baseline.h), with the VAT_R import of the same documents
//   as the reference; with --gbench:
// - the reading (decode, header check, passes 1 and 2) of a 50 MB Subiekt GT
//   file beside `iconv -f WINDOWS-1250 -t UTF-8` of it, with the process's
//   peak memory after the reading (aim: below 4 x file + 50 MB; run the
//   reading alone, --benchmark_filter=BM_EppRead, for a clean figure);
// - 30 PetroRetail/Lotos files of 1,000 receipts each in one run.
// The program log is off.
// Run: build-bench/bench/epp_import_bench (QZ_BENCH_DOCS=1000 for a quick run).
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "bench/vatr_fixture.h"
#include "core/globals.h"
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "vat_import/epp2vat.h"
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

QByteArray EppHeader(const QByteArray& kind, const QByteArray& number, const QByteArray& nip, const QByteArray& f19)
{
    QList<QByteArray> f;
    for (int i = 1; i <= 61; ++i)
        f << "\"\"";
    f[0] = "\"" + kind + "\"";
    f[4] = f[6] = "\"" + number + "\"";
    f[13] = "\"Kontrahent Zażółć\"";
    f[15] = "\"00-001\"";
    f[16] = "\"Ulica 1\"";
    f[17] = "\"" + nip + "\"";
    f[18] = "\"" + f19 + "\"";
    f[21] = f[22] = "20250301000000";
    f[34] = "20250315000000";
    return f.join(',');
}

// An EPP file of `n` documents (two rate lines each), Windows-1250.
QByteArray EppFile(int n, const QByteArray& kind, bool detal)
{
    QByteArray out = "[INFO]\r\n\"1.05.4\",3,1250";
    for (int i = 0; i < 21; ++i)
        out += ",\"x\"";
    out += "\r\n\r\n";
    for (int d = 0; d < n; ++d) {
        out += "[NAGLOWEK]\r\n";
        out += EppHeader(kind, "FV/" + QByteArray::number(d + 1) + "/2025",
                         detal ? QByteArray() : Nip(d % kContractors).toLatin1(), detal ? "DETAL" : "")
                   .replace("Zażółć", "Za\xBF\xF3\xB3\xE6");
        out += "\r\n\r\n[ZAWARTOSC]\r\n\"23\",23.0000,100.00,23.00,123.00\r\n\"8\",8.0000,50.00,4.00,54.00\r\n\r\n";
    }
    return out;
}

QByteArray VatRFile(int n)
{
    QByteArray out;
    for (int d = 0; d < n; ++d) {
        QList<QByteArray> fields;
        for (int i = 1; i <= 60; ++i)
            fields << "0";
        fields[1] = "S1";
        fields[2] = fields[3] = "25/03/01";
        fields[5] = "FV/" + QByteArray::number(d + 1) + "/2025";
        fields[13] = "\"Kontrahent\"";
        fields[18] = Nip(d % kContractors).toLatin1();
        fields[37] = "3";
        fields[38] = "25/03/15";
        fields << "2" << "23.00" << "100.00" << "23.00" << "2" << "8.00" << "50.00" << "4.00";
        out += fields.join(',') + "\r\n";
    }
    return out;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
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
    ~FreshCompany() { DM->AC.Close(); }
};

template <class Prepare, class Run>
void OnFreshCompany(benchmark::State& state, Prepare prepare, Run run)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<FreshCompany>();
        auto input = prepare(*f);
        state.ResumeTiming();
        run(*f, input);
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}

void BM_EppSubiektImport(benchmark::State& state)
{
    OnFreshCompany(
        state,
        [](FreshCompany& f) {
            const QString path = f.dir.path() + "/sgt.epp";
            Write(path, EppFile(kDocs, "FS", false));
            return path;
        },
        [](FreshCompany& f, const QString& path) {
            TEppImport e(TEppProfil::SubiektGT);
            e.LogToProgramLog = false;
            e.SetLogin(f.login);
            e.WczytajPlik(path, 2);
            e.Importuj("SPRZEDAŻ", 2, TMapaPlatnosci());
            if (e.Zaimportowane != kDocs)
                qFatal("imported %d of %d", e.Zaimportowane, kDocs);
        });
    state.counters["docs"] = kDocs;
}

void BM_VatRImportSameDocuments(benchmark::State& state)
{
    OnFreshCompany(
        state,
        [](FreshCompany& f) {
            const QString path = f.dir.path() + "/vat_r.txt";
            Write(path, VatRFile(kDocs));
            return path;
        },
        [](FreshCompany& f, const QString& path) {
            TVatRImport e;
            e.LogToProgramLog = false;
            e.SetLogin(f.login);
            e.WczytajPlik(path);
            e.Importuj("S1", "SPRZEDAŻ", 2, false, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        });
    state.counters["docs"] = kDocs;
}

// The VAT_R import committing each document on its own, as the EPP imports
// do: the part of the difference that is the commit policy.
void BM_VatRImportEachDocumentCommitted(benchmark::State& state)
{
    OnFreshCompany(
        state,
        [](FreshCompany& f) {
            const QString path = f.dir.path() + "/vat_r.txt";
            Write(path, VatRFile(kDocs));
            return path;
        },
        [](FreshCompany& f, const QString& path) {
            TVatRImport e;
            e.SaveInBatches = false;
            e.LogToProgramLog = false;
            e.SetLogin(f.login);
            e.WczytajPlik(path);
            e.Importuj("S1", "SPRZEDAŻ", 2, false, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        });
    state.counters["docs"] = kDocs;
}

// A 50 MB file, made once.
const QString& BigFile()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.path() + "/big.epp";
        // Written a thousand documents at a time: the making of the file
        // must not be what the peak memory shows.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray head = EppFile(0, "FS", false);
        const QByteArray block = EppFile(1000, "FS", false).mid(head.size());
        f.write(head);
        while (f.size() < 50 * 1000 * 1000)
            f.write(block);
    }
    return path;
}

void BM_EppRead50MB(benchmark::State& state)
{
    const QString path = BigFile();
    // What the process holds before the reading (Qt, the data module).
    QFile statm("/proc/self/statm");
    statm.open(QIODevice::ReadOnly);
    const double baseMb = statm.readAll().split(' ').value(1).toDouble() * 4096 / (1024 * 1024);
    qint64 records = 0;
    for (auto _ : state) {
        TEppImport e(TEppProfil::SubiektGT);
        e.LogToProgramLog = false;
        e.WczytajPlik(path, 2);
        records = e.Rekordy.size();
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double fileMb = double(QFile(path).size()) / (1024 * 1024);
    state.counters["file_MB"] = fileMb;
    state.counters["records"] = double(records);
    state.counters["peak_MB"] = double(ru.ru_maxrss) / 1024;
    state.counters["limit_MB"] = 4 * fileMb + 50;
    state.counters["base_MB"] = baseMb;
}

void BM_Iconv50MB(benchmark::State& state)
{
    const QString path = BigFile();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile("/dev/null");
        p.start("iconv", {"-f", "WINDOWS-1250", "-t", "UTF-8", path});
        p.waitForFinished(-1);
    }
}

void BM_Lotos30FilesOf1000Receipts(benchmark::State& state)
{
    OnFreshCompany(
        state,
        [](FreshCompany& f) {
            QStringList files;
            for (int i = 0; i < 30; ++i) {
                files << f.dir.path() + "/lotos" + QString::number(i) + ".epp";
                Write(files.last(), EppFile(1000, "PA", true));
            }
            return files;
        },
        [](FreshCompany& f, const QStringList& files) {
            TEppImport e(TEppProfil::Lotos);
            e.LogToProgramLog = false;
            e.SetLogin(f.login);
            for (const QString& file : files) {
                e.WczytajPlik(file, 2);
                e.Importuj("SPRZEDAŻ", 2, TMapaPlatnosci());
            }
        });
    state.counters["docs"] = 30000;
}

// `n` Subiekt GT documents by the EPP import, the same rows by plain inserts
// (bench/baseline.h), and as the reference the VAT_R import of the same
// documents.
double Run(int n, qzbench::Side side)
{
    FreshCompany f;
    if (side == qzbench::Side::Baseline)
        return qzbench::Seconds([&] { qzbench::PlainVatEntries(DM->AC.Database(), n, 2); });
    if (side == qzbench::Side::Import) {
        const QString path = f.dir.path() + "/sgt.epp";
        Write(path, EppFile(n, "FS", false));
        TEppImport e(TEppProfil::SubiektGT);
        e.LogToProgramLog = false;
        e.SetLogin(f.login);
        const double s = qzbench::Seconds([&] {
            e.WczytajPlik(path, 2);
            e.Importuj("SPRZEDAŻ", 2, TMapaPlatnosci());
        });
        if (e.Zaimportowane != n)
            qFatal("epp: imported %d of %d", e.Zaimportowane, n);
        return s;
    }
    const QString path = f.dir.path() + "/vat_r.txt";
    Write(path, VatRFile(n));
    TVatRImport e;
    e.LogToProgramLog = false;
    e.SetLogin(f.login);
    return qzbench::Seconds([&] {
        e.WczytajPlik(path);
        e.Importuj("S1", "SPRZEDAŻ", 2, false, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
    });
}
QZ_COMPARISON("epp", 10000, Run, "vatr");

BENCHMARK(BM_EppSubiektImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VatRImportSameDocuments)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VatRImportEachDocumentCommitted)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EppRead50MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Iconv50MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lotos30FilesOf1000Receipts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
