// The PDF invoice import of 200 invoices (and 800) written by the tests' PDF
// writer into a fresh SQLite company database, beside the bare reader on the
// same files (bench/baseline.h). One reader is kept at a time, so the peak
// stays that of one file. Run: build-bench/bench/pdf2vat_bench (--n 20 for a
// quick run).
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "core/globals.h"
#include "common/dm.h"
#include "pdf/pdfimp.h"
#include "pdf/ui/pdf2vat_engine.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/pdf/invoicelayouts.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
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

// `n` invoices written by the tests' PDF writer, made once per size.
QStringList Files(int n)
{
    static QTemporaryDir dir;
    static QStringList paths;
    for (int i = int(paths.size()); i < n; ++i) {
        N3NetData d;
        d.nr = QString("FV/BENCH/%1").arg(i + 1);
        const QString p = dir.path() + QString("/f%1.pdf").arg(i + 1);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(BuildLayoutPdf({N3NetPage(d)}));
        paths << p;
    }
    return paths.mid(0, n);
}

int g_entered = 0;

double Import(const QStringList& files, const QString& dir)
{
    const erp::DemoCompany c = erp::InitDemoCompany(dir, true);
    {
        auto s = erp::Login::Create(c.companyConnStr, c.operatorCode)->CreateSession();
        auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
        k->Set("Akronim", "TELEKOM");
        k->Set("NipE", "8992766777");  // the N3Net layout's seller
        k->Set("RachunekNr", N3NetData().account);
        s->Save();
    }
    DM->AC.SetConnectionString(c.companyConnStr);
    TPdf2VatEngine e;
    e.LogToProgramLog = false;
    e.SetLogin(erp::Login::Create(c.companyConnStr, c.operatorCode));
    e.Rejestr = "ZAKUP";
    g_entered = 0;
    e.OnMemo = [](const QString& l) {
        if (l.startsWith("  Importowano zapis: "))
            ++g_entered;
    };
    const double s = qzbench::Seconds([&] { e.Importuj(files); });
    DM->AC.Close();
    if (g_entered != files.size())
        std::fprintf(stderr, "pdf: entered %d of %d\n", g_entered, int(files.size()));
    return s;
}

// The import of `n` invoices into a fresh company, or the bare reader on the
// same files (bench/baseline.h).
double Run(int n, qzbench::Side side)
{
    const QStringList files = Files(n);
    if (side == qzbench::Side::Baseline)
        return qzbench::Seconds([&] { benchmark::DoNotOptimize(qzbench::BarePdfRead(files)); });
    static QTemporaryDir dir;
    static int run = 0;
    return Import(files, dir.path() + QString("/c%1").arg(run++));
}
QZ_COMPARISON("pdf_invoices", 200, Run);

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
