#pragma once
// The start of an import benchmark: a widget application without a screen, a
// data and log folder of its own (removed at the end), the data module, then
// the comparisons the program registered (QZ_COMPARISON), or with --gbench
// its Google Benchmark functions.
//
// A comparison times an import against its baseline (bench/baseline.h: the
// same rows by prepared statements in one transaction through SQLite's C API,
// or the bare reader) at N and at 4N in one run, each side QZ_BENCH_RUNS
// times (default 3) in turn, and prints one line to standard output:
//   name N ratio peak_MB growth=G [base_growth=B] [vs_<reference>=R]
// ratio is the median import time over the median baseline time at N,
// growth the median import time at 4N over that at N (linear: about 4),
// peak_MB the process's peak resident size (getrusage) at the end, and R the
// import's time over a reference import's at N where the comparison has one.
// The times go to standard error. Options: --list (the names), --only NAME,
// --n N (instead of the comparison's own), --scale K (its own N / K), --runs K,
// --no-growth (N only).
#include "core/globals.h"
#include "common/dm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace qzbench {

enum class Side { Import, Baseline, Reference };

// Makes what a run needs outside the timing, times its part with Seconds and
// returns the seconds.
using RunFn = std::function<double(int n, Side side)>;

struct Comparison {
    std::string name;
    int n = 0;
    RunFn run;
    std::string reference;  // the name of the reference import, empty for none
};

inline std::vector<Comparison>& Comparisons()
{
    static std::vector<Comparison> c;
    return c;
}

struct Registrar {
    Registrar(std::string name, int n, RunFn run, std::string reference = {})
    {
        Comparisons().push_back({std::move(name), n, std::move(run), std::move(reference)});
    }
};

// The timed part of a run, in a function of its own so that a profiler can
// take each run's part alone (bench/profile.py).
[[gnu::noipa]] inline void TimedPart(const std::function<void()>& f)
{
    f();
}

template <class F>
double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    TimedPart(f);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double PeakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Options {
    bool list = false, gbench = false, growth = true;
    std::string only;
    int n = 0, runs = 3, scale = 1;
};

inline Options ParseOptions(int& argc, char** argv)
{
    Options o;
    bool ok = false;
    if (const int r = qEnvironmentVariableIntValue("QZ_BENCH_RUNS", &ok); ok && r > 0)
        o.runs = r;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](const char* opt) -> const char* {
            const size_t l = std::strlen(opt);
            if (std::strncmp(a, opt, l) != 0)
                return nullptr;
            if (a[l] == '=')
                return a + l + 1;
            if (a[l] == 0 && i + 1 < argc)
                return argv[++i];
            return nullptr;
        };
        if (!std::strcmp(a, "--list"))
            o.list = true;
        else if (!std::strcmp(a, "--gbench"))
            o.gbench = true;
        else if (!std::strcmp(a, "--no-growth"))
            o.growth = false;
        else if (const char* v = value("--only"))
            o.only = v;
        else if (const char* v = value("--n"))
            o.n = std::atoi(v);
        else if (const char* v = value("--scale"))
            o.scale = std::max(1, std::atoi(v));
        else if (const char* v = value("--runs"))
            o.runs = std::max(1, std::atoi(v));
        else
            argv[out++] = argv[i];
    }
    argc = out;
    return o;
}

inline void RunComparison(const Comparison& c, const Options& o)
{
    const int n = o.n > 0 ? o.n : std::max(1, c.n / o.scale);
    std::vector<int> sizes{n};
    if (o.growth)
        sizes.push_back(4 * n);
    std::vector<double> imp[2], base[2], ref[2];
    for (size_t s = 0; s < sizes.size(); ++s)
        for (int r = 0; r < o.runs; ++r) {
            imp[s].push_back(c.run(sizes[s], Side::Import));
            base[s].push_back(c.run(sizes[s], Side::Baseline));
            if (!c.reference.empty() && s == 0)
                ref[s].push_back(c.run(sizes[s], Side::Reference));
            std::fprintf(stderr, "%s n=%d run %d: import %.3f s, baseline %.3f s%s\n", c.name.c_str(), sizes[s],
                         r + 1, imp[s].back(), base[s].back(),
                         ref[s].empty() ? "" : (", " + c.reference + " " + std::to_string(ref[s].back()) + " s").c_str());
        }
    const double mi = Median(imp[0]), mb = Median(base[0]);
    std::string line = c.name + " " + std::to_string(n) + " ";
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.2f %.0f", mb > 0 ? mi / mb : 0.0, PeakMB());
    line += buf;
    if (sizes.size() > 1) {
        std::snprintf(buf, sizeof buf, " growth=%.2f base_growth=%.2f", mi > 0 ? Median(imp[1]) / mi : 0.0,
                      mb > 0 ? Median(base[1]) / mb : 0.0);
        line += buf;
    }
    if (!ref[0].empty()) {
        std::snprintf(buf, sizeof buf, " vs_%s=%.2f", c.reference.c_str(), mi / std::max(1e-9, Median(ref[0])));
        line += buf;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace qzbench

#define QZ_CONCAT2(a, b) a##b
#define QZ_CONCAT(a, b) QZ_CONCAT2(a, b)
// QZ_COMPARISON("name", N, run [, "reference name"]) registers a comparison.
#define QZ_COMPARISON(...) static const qzbench::Registrar QZ_CONCAT(qzComparison, __LINE__)(__VA_ARGS__)

inline int RunQzBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const qzbench::Options o = qzbench::ParseOptions(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir data;
    DataDir = data.path();
    LogRoot = DataDir + "/log";
    if (o.list) {
        for (const auto& c : qzbench::Comparisons())
            std::printf("%s\n", c.name.c_str());
        return 0;
    }
    DM = new TDM;
    if (o.gbench || qzbench::Comparisons().empty()) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } else {
        for (const auto& c : qzbench::Comparisons())
            if (o.only.empty() || o.only == c.name)
                qzbench::RunComparison(c, o);
    }
    delete DM;
    DM = nullptr;
    return 0;
}

// Times `run` alone on a Fixture made fresh for each iteration; it is made,
// and dropped after the data module's connection is closed, outside the timing.
template <class Fixture, class Run>
void TimeOnFresh(benchmark::State& state, Run run)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        state.ResumeTiming();
        run(*f);
        state.PauseTiming();
        DM->AC.Close();
        f.reset();
        state.ResumeTiming();
    }
}
