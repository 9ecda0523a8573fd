// The PDF invoice import of 200 invoices written by the tests' PDF writer
// into a fresh SQLite company database, beside the reader alone on the same
// files; the ratio of the two is reported as "import/reader". The peak
// memory of the import over the 200 files is compared with that of one file
// ("peak_extra_KiB"): one reader is kept at a time. Run:
// build/bench/pdf2vat_bench (QZ_BENCH_DOCS=20 for a quick run).
#include "common/core/globals.h"
#include "common/dm.h"
#include "pdf/pdfimp.h"
#include "pdf/ui/pdf2vat_engine.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/pdf/invoicelayouts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kDocs = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_DOCS", &ok);
    return ok && n > 0 ? n : 200;
}();

// Peak resident memory of the process so far, KiB (VmHWM).
long PeakKiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct Files {
    QTemporaryDir dir;
    QStringList paths;
    Files()
    {
        for (int i = 0; i < kDocs; ++i) {
            N3NetData d;
            d.nr = QString("FV/BENCH/%1").arg(i + 1);
            const QString p = dir.path() + QString("/f%1.pdf").arg(i + 1);
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.write(BuildLayoutPdf({N3NetPage(d)}));
            paths << p;
        }
    }
};

Files& TheFiles()
{
    static Files f;
    return f;
}

int g_entered = 0;

double Import(const QStringList& files, const QString& dir)
{
    const erp::DemoCompany c = erp::InitDemoCompany(dir, true);
    {
        auto s = erp::Login::Create(c.companyConnStr, c.operatorCode)->CreateSession();
        auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
        k->Set("Akronim", "TELEKOM");
        k->Set("RachunekNr", N3NetData().account);
        s->Save();
    }
    DM->AC.SetConnectionString(c.companyConnStr);
    QElapsedTimer t;
    t.start();
    {
        TPdf2VatEngine e;
        e.LogToProgramLog = false;
        e.SetLogin(erp::Login::Create(c.companyConnStr, c.operatorCode));
        e.Rejestr = "ZAKUP";
        g_entered = 0;
        e.OnMemo = [](const QString& l) {
            if (l.startsWith("  Importowano zapis: "))
                ++g_entered;
        };
        e.Importuj(files);
    }
    const double s = t.nsecsElapsed() / 1e9;
    DM->AC.Close();
    return s;
}

double ReaderAlone(const QStringList& files)
{
    QElapsedTimer t;
    t.start();
    for (const QString& p : files) {
        TPDFimp imp;
        imp.Import(p);
        benchmark::DoNotOptimize(imp.PagesCount);
    }
    return t.nsecsElapsed() / 1e9;
}

void BM_ImportAndReader(benchmark::State& state)
{
    const QStringList& files = TheFiles().paths;
    QTemporaryDir dir;
    int run = 0;
    double imp = 0, rd = 0;
    long peakOne = 0, peakAll = 0;
    for (auto _ : state) {
        ++run;
        Import(files.mid(0, 1), dir.path() + QString("/one%1").arg(run));
        peakOne = PeakKiB();
        imp = Import(files, dir.path() + QString("/all%1").arg(run));
        peakAll = PeakKiB();
        rd = ReaderAlone(files);
        state.SetIterationTime(imp);
    }
    state.counters["files"] = files.size();
    state.counters["entered"] = g_entered;
    state.counters["import_s"] = imp;
    state.counters["reader_s"] = rd;
    state.counters["import/reader"] = rd > 0 ? imp / rd : 0;
    state.counters["peak_extra_KiB"] = double(peakAll - peakOne);
}
BENCHMARK(BM_ImportAndReader)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir data;
    DataDir = data.path();
    LogRoot = data.path() + "/log";
    DM = new TDM;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete DM;
    DM = nullptr;
    return 0;
}
