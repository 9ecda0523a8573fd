// The MC import of 10,000 invoices with three rates each (converted from the
// MC file, then imported), beside the VAT_R import of the same 10,000 lines,
// each on a fresh SQLite company. Run: build/bench/mc_import_bench
// (QZ_BENCH_DOCS=1000 for a quick run). The counters give the time ratio
// (mc/vatr, goal at most 1.3) and the peak resident memory against the file
// size (goal: at most 3 x file + 50 MB; the file is read whole). On a busy
// machine the processor-time ratio is the steadier of the two.
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "bench/vatr_fixture.h"
#include "core/codepages.h"
#include "core/globals.h"
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "vat_import/mc2vat.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

namespace {

// Uses QZ_BENCH_DOCS only when it parses as a positive integer; zero, a negative value or text
// that is not a number falls back to 10000 documents.
const int kDocs = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_DOCS", &ok);
    return ok && n > 0 ? n : 10000;
}();
using vatrbench::kContractors;
using vatrbench::Nip;

// Contractor k's code is 5900000000 + k in decimal, e.g. k = 7 gives "5900000007". This is the
// same value that FreshCompany stores as each contractor's EAN, so the lines resolve to existing
// contractors.
QString Ean(int k)
{
    return QString("%1").arg(5900000000LL + k);
}

QString McLine(const QString& ean, const QString& nr, const QString& id, const QString& netto, const QString& vat)
{
    // Text fields are padded on the right and amounts on the left. Neither call truncates, so a
    // value longer than its width widens its field and shifts every later column.
    auto pad = [](const QString& s, int w, bool right = false) {
        return right ? s.rightJustified(w, u' ') : s.leftJustified(w, u' ');
    };
    // Builds one fixed-width MC line with '|' between fields. If each character is one byte, every
    // line is 151 characters, or 153 bytes with CRLF.
    return pad(ean, 10) + "|" + pad(nr, 20) + "|" + pad("1", 6) + "|20250301|20250315|20250301|" +
           pad(netto, 20, true) + "|" + pad("0.00", 20, true) + "|00|" + pad(vat, 20, true) + "|210000      |" +
           pad(id, 2, true) + "|543";
}

// The temporary directory holds both the company database and the MC file and is removed when the
// struct is destroyed. For that reason the benchmarks close DM->AC before resetting it.
struct FreshCompany {
    QTemporaryDir dir;
    std::shared_ptr<erp::Login> login;
    erp::DemoCompany company;
    QString mcFile;

    explicit FreshCompany(int docs)
    {
        company = erp::InitDemoCompany(dir.path(), true);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        // Each contractor's EAN comes from its index, matching Ean(d % kContractors) in the lines
        // below.
        vatrbench::AddContractors(login, [](erp::BusinessObject& o, int k) { o.Set("EAN", Ean(k)); });
        mcFile = dir.path() + "/inv0001.001";
        QFile f(mcFile);
        f.open(QIODevice::WriteOnly);
        // Each document is four lines: one with a blank rate id, then rate ids 5, 4 and 3. Invoice
        // numbers FV/1/2025, FV/2/2025, … are unique, and the contractors repeat in a cycle.
        for (int d = 0; d < docs; ++d) {
            const QString ean = Ean(d % kContractors), nr = "FV/" + QString::number(d + 1) + "/2025";
            f.write(EncodeCodePage(McLine(ean, nr, "  ", "175.00", "29.00"), 1) + "\r\n");
            f.write(EncodeCodePage(McLine(ean, nr, "5", "100.00", "23.00"), 1) + "\r\n");
            f.write(EncodeCodePage(McLine(ean, nr, "4", "50.00", "4.00"), 1) + "\r\n");
            f.write(EncodeCodePage(McLine(ean, nr, "3", "25.00", "1.25"), 1) + "\r\n");
        }
        // Points the global data module at this company; the later DM->AC.Close() and
        // DM->AC.Database() calls act on it.
        DM->AC.SetConnectionString(company.companyConnStr);
    }
};

// ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB. It is the process's high-water
// mark since start, so it includes setup work and any earlier benchmark.
double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Shared between the benchmarks: BM_VatRImportSameLines reads lastMc and cpuMc, so its ratios are
// meaningful only after BM_McConvertAndImport has run, which is its registration order.
double lastMc = 0, lastVatR = 0, cpuMc = 0, cpuVatR = 0;

// User plus system processor time in seconds; the microsecond parts are summed first and then
// scaled.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_McConvertAndImport(benchmark::State& state)
{
    double fileMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<FreshCompany>(kDocs);
        // File size in MiB, used for the memory goal after the loop.
        fileMb = double(QFileInfo(f->mcFile).size()) / 1048576.0;
        state.ResumeTiming();
        // Wall and processor time are taken by hand as well as by the benchmark timer, because the
        // ratio counters need them.
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        {
            TMcImport e;
            e.LogToProgramLog = false;
            QStringList rej;
            e.ConvertMcFile(f->dir.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej);
            // Measured from t0, so it covers the conversion only and not the import.
            state.counters["convert_s"] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            e.SetLogin(f->login);
            e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        }
        // Taken after the scope ends, so the destruction of TMcImport counts toward the MC time.
        lastMc = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuMc = CpuSeconds() - c0;
        state.PauseTiming();
        DM->AC.Close();
        f.reset();
        state.ResumeTiming();
    }
    state.counters["docs"] = kDocs;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_rss_MB"] = PeakRssMb();
    // Example: 10,000 documents × 4 lines × 153 bytes is 6,120,000 bytes, about 5.84 MB, giving a
    // goal of about 67.5 MB.
    state.counters["rss_goal_MB"] = 3 * fileMb + 50;
}

// The VAT_R import of the lines the conversion writes (converted outside the timing).
void BM_VatRImportSameLines(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<FreshCompany>(kDocs);
        QString vatr = f->dir.path() + "/vat_r.txt";
        {
            TMcImport c;
            c.LogToProgramLog = false;
            QStringList rej;
            c.ConvertMcFile(f->dir.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej);
            QFile out(vatr);
            out.open(QIODevice::WriteOnly);
            // Each converted line is written as text in code page 4 with CRLF. This is the file
            // the timed VAT_R import reads.
            for (int i = 0; i < c.LiczbaLinii(); ++i)
                out.write(EncodeCodePage(TMcImport::TekstLinii(c.Linia(i)), 4) + "\r\n");
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        {
            TVatRImport e;
            e.LogToProgramLog = false;
            e.SetLogin(f->login);
            e.WczytajPlik(vatr);
            e.SprawdzLiczbePol();
            e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        }
        lastVatR = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuVatR = CpuSeconds() - c0;
        state.PauseTiming();
        DM->AC.Close();
        f.reset();
        state.ResumeTiming();
    }
    state.counters["docs"] = kDocs;
    // Guarded against division by zero; the MC values come from the previous benchmark.
    if (lastVatR > 0)
        state.counters["mc_to_vatr_ratio"] = lastMc / lastVatR;
    if (cpuVatR > 0)
        state.counters["mc_to_vatr_cpu_ratio"] = cpuMc / cpuVatR;
}

// The MC import (conversion and import), the same rows by plain inserts
// (an entry with three rate lines per invoice), and as the reference the
// VAT_R import of the lines the conversion writes (converted untimed).
double Run(int n, qzbench::Side side)
{
    // The fresh company is built before qzbench::Seconds starts, so setup is never timed on any
    // side.
    auto f = std::make_unique<FreshCompany>(n);
    double s = 0;
    if (side == qzbench::Side::Import) {
        s = qzbench::Seconds([&] {
            TMcImport e;
            e.LogToProgramLog = false;
            QStringList rej;
            e.ConvertMcFile(f->dir.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej);
            e.SetLogin(f->login);
            e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        });
    } else if (side == qzbench::Side::Baseline) {
        // Baseline: n entries with three rate lines each, written by plain inserts into the same
        // fresh company.
        s = qzbench::Seconds([&] { qzbench::PlainVatEntries(DM->AC.Database(), n, 3); });
    } else {
        const QString vatr = f->dir.path() + "/vat_r.txt";
        {
            TMcImport c;
            c.LogToProgramLog = false;
            QStringList rej;
            c.ConvertMcFile(f->dir.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej);
            QFile out(vatr);
            out.open(QIODevice::WriteOnly);
            for (int i = 0; i < c.LiczbaLinii(); ++i)
                out.write(EncodeCodePage(TMcImport::TekstLinii(c.Linia(i)), 4) + "\r\n");
        }
        s = qzbench::Seconds([&] {
            TVatRImport e;
            e.LogToProgramLog = false;
            e.SetLogin(f->login);
            e.WczytajPlik(vatr);
            e.SprawdzLiczbePol();
            e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
        });
    }
    // Closed so that the next call's fresh company can take over the data module.
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("mc", 10000, Run);

}  // namespace

// One iteration each, since every iteration builds a fresh company and a kDocs-document file.
BENCHMARK(BM_McConvertAndImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VatRImportSameLines)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
