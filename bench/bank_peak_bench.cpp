// The bank statement reader's peak memory on long MT940 statements of 8, 16
// and 32 MB (tests/cash/bank/wyciag_mt940.h: PKO BP operations with their
// descriptions over several lines), each read by a program of the reader
// alone (bankpeak_tool), whose peak resident size the kernel counts for the
// ended child; beside it in the same run the bare reader (the file read and
// decoded, nothing more). The bound is four times the file plus 50 MB;
// counters "peak_MB" and "limit_MB", an error when the reader is over it.
// Run: build-bench/bench/bank_peak_bench --gbench
#include "bench/bench_main.h"
#include "tests/cash/bank/wyciag_mt940.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The statement of `mb` megabytes, written once per run.
QString Wyciag(int mb)
{
    static QTemporaryDir dir;
    const QString plik = dir.path() + QString("/wyciag_%1mb.sta").arg(mb);
    if (!QFileInfo::exists(plik)) {
        QFile f(plik);
        if (f.open(QIODevice::WriteOnly))
            f.write(cashtest::DlugiWyciagPko(qsizetype(mb) << 20));
    }
    return plik;
}

void Peak(benchmark::State& state, bool gole)
{
    const int mb = int(state.range(0));
    const QString plik = Wyciag(mb);
    const QByteArray child = QFile::encodeName(QCoreApplication::applicationDirPath() + "/bankpeak_tool");
    const QByteArray file = QFile::encodeName(plik);
    double peakMB = 0;
    for (auto _ : state) {
        char tryb[] = "gole";
        char* argv[] = {const_cast<char*>(child.constData()), const_cast<char*>(file.constData()), gole ? tryb : nullptr,
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, child.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            state.SkipWithError("bankpeak_tool could not be started");
            return;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("bankpeak_tool failed");
            return;
        }
        peakMB = std::max(peakMB, double(usage.ru_maxrss) / 1024.0);
    }
    const double fileMB = double(QFileInfo(plik).size()) / (1024.0 * 1024.0);
    const double limitMB = 4.0 * fileMB + 50.0;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["limit_MB"] = limitMB;
    if (!gole && peakMB >= limitMB)
        state.SkipWithError("peak memory over four times the file plus 50 MB");
}

void Rozmiary(benchmark::internal::Benchmark* b)
{
    for (int mb : {8, 16, 32})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(Peak, WyciagMt940, false)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Peak, GoleCzytanie, true)->Apply(Rozmiary);

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
