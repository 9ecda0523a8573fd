// The PDF reader's peak memory on large real files: R's reference manuals as
// Debian ships them (package r-doc-pdf: 6.5 MB, thousands of pages, object
// streams, tens of thousands of link annotations), each read by a program of
// the reader alone (pdfpeak_tool), whose peak resident size the kernel counts
// for the ended child. The bound is twice the file plus 50 MB; counters
// "peak_MB" and "limit_MB", an error when the peak is over the bound. Run:
// build-bench/bench/pdf_peak_bench --gbench
#include "bench/bench_main.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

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
        char* argv[] = {const_cast<char*>(child.constData()), const_cast<char*>(file.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, child.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            state.SkipWithError("pdfpeak_tool could not be started");
            return;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("pdfpeak_tool failed");
            return;
        }
        peakMB = std::max(peakMB, double(usage.ru_maxrss) / 1024.0);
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
