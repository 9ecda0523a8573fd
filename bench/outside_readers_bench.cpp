// Every reader of an outside file over a 2 GB sparse file: how long its
// refusal takes and the process's peak memory after it (counters "peak_MB";
// a refusal must stay under a second and the peak under 100 MB, which the
// benchmark reports as an error when it does not hold). Run:
// build/bench/outside_readers_bench
#include "bench/bench_main.h"
#include "tests/support/outside_readers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

constexpr qint64 kHuge = qint64(2) * 1024 * 1024 * 1024;

double PeakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void Refuse(benchmark::State& state, const outside::Reader& r)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/wejscie");
    QFile f(dir.path() + "/wejscie/duzy.txt");
    if (!f.open(QIODevice::WriteOnly) || !f.resize(kHuge)) {
        state.SkipWithError("no sparse file");
        return;
    }
    f.close();
    const QString expected = OutsideFileTooLargeMessage(f.fileName(), kHuge, r.kind);
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QString seen = r.run(f.fileName());
        slowest = qMax(slowest, t.elapsed());
        if (!seen.contains(expected)) {
            state.SkipWithError("not refused with the bound's message");
            return;
        }
    }
    const double peak = PeakMB();
    state.counters["peak_MB"] = peak;
    state.counters["slowest_ms"] = double(slowest);
    if (peak >= 100.0)
        state.SkipWithError("peak memory 100 MB or more");
    else if (slowest >= 1000)
        state.SkipWithError("refusal took a second or more");
}

const bool kRegistered = [] {
    for (const outside::Reader& r : outside::Readers())
        benchmark::RegisterBenchmark((std::string("Refuse2GB/") + r.name).c_str(),
                                     [r](benchmark::State& s) { Refuse(s, r); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
