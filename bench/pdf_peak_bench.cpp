// The PDF reader's peak memory on large real files: R's reference manuals as
// Debian ships them (package r-doc-pdf: 6.5 MB, thousands of pages, object
// streams, tens of thousands of link annotations), each read by a program of
// the reader alone (pdfpeak_tool), which reports its own peak resident size
// (bench/peak_child.h). The bound is twice the file plus 50 MB; counters
// "peak_MB" and "limit_MB", an error when the peak is over the bound. Run:
// build-bench/bench/pdf_peak_bench --gbench
#include "bench/bench_main.h"
#include "bench/peak_child.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

void Peak(benchmark::State& state, const QString& manual)
{
    if (!QFileInfo::exists(manual)) {
        state.SkipWithError(("no " + manual.toStdString() + " (package r-doc-pdf)").c_str());
        return;
    }
    const QByteArray child = QFile::encodeName(QCoreApplication::applicationDirPath() + "/pdfpeak_tool");
    const QByteArray file = QFile::encodeName(manual);
    double peakMB = 0;
    for (auto _ : state) {
        std::string error;
        const double mbRun = qzbench::SzczytDziecka(child, {file}, &error);
        if (mbRun < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        peakMB = std::max(peakMB, mbRun);
    }
    const double limitMB = (2.0 * double(QFileInfo(manual).size()) + 50.0 * 1024 * 1024) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMB;
    state.counters["limit_MB"] = limitMB;
    if (peakMB >= limitMB)
        state.SkipWithError("peak memory over twice the file plus 50 MB");
}

const bool registered = [] {
    for (const char* name : {"refman.pdf", "fullrefman.pdf"}) {
        const QString manual = QString("/usr/share/R/doc/manual/") + name;
        benchmark::RegisterBenchmark((std::string("pdf_peak/") + name).c_str(),
                                     [manual](benchmark::State& s) { Peak(s, manual); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
