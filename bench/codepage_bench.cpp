// The code-page conversions run once per imported line of a DOS export:
// CP852 and Mazovia to Windows-1250 into a reused buffer, whole-page decoding
// into a reused QString, and Windows-1250 to UTF-8. allocs/line counts heap
// allocations inside the loop.
#include "core/codepages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>

// Every heap allocation of the program (Qt's containers call malloc
// directly) is counted by interposing the C allocator.
namespace {
std::atomic<long long> g_allocs{0};
}
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t m)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, m);
}
void* realloc(void* p, std::size_t n)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}

namespace {

// Fixed-width DOS export lines of about 160 characters with Polish names.
QList<QByteArray> Lines(int page)
{
    QList<QByteArray> l;
    for (int i = 0; i < 64; ++i) {
        const QString s = QString::fromUtf8("%1 FS-%2/03/25  Przedsiębiorstwo Usługowo-Handlowe \"Źródło\" Łódź, "
                                            "ul. Żółkiewskiego %3  5260250274  %4,50  ZAPŁACONO gotówką  ĄĘÓŚŁŻŹĆŃ")
                              .arg(i, 4)
                              .arg(1000 + i)
                              .arg(i % 90)
                              .arg(1234 + 17 * i, 10);
        l << EncodeCodePage(s, page);
    }
    return l;
}

template <typename F>
void Run(benchmark::State& state, const QList<QByteArray>& lines, F convert)
{
    for (const QByteArray& line : lines)
        convert(line);  // warm-up: the output buffer grows once
    long long bytes = 0;
    for (const QByteArray& line : lines)
        bytes += line.size();
    const long long before = g_allocs.load();
    for (auto _ : state)
        for (const QByteArray& line : lines)
            convert(line);
    const long long allocs = g_allocs.load() - before;
    const double n = static_cast<double>(state.iterations()) * lines.size();
    state.counters["lines/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["allocs/line"] = allocs / n;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_CP852ToWindows1250(benchmark::State& state)
{
    QByteArray out;
    Run(state, Lines(RowCP852), [&](const QByteArray& l) {
        ConvertPolishChars(l, RowCP852, RowWindows1250, out);
        benchmark::DoNotOptimize(out.constData());
    });
}

void BM_MazoviaToWindows1250(benchmark::State& state)
{
    QByteArray out;
    Run(state, Lines(RowMazovia), [&](const QByteArray& l) {
        ConvertPolishChars(l, RowMazovia, RowWindows1250, out);
        benchmark::DoNotOptimize(out.constData());
    });
}

void BM_Windows1250ToUtf8(benchmark::State& state)
{
    QByteArray out;
    Run(state, Lines(RowWindows1250), [&](const QByteArray& l) {
        ConvertPolishChars(l, RowWindows1250, RowUtf8, out);
        benchmark::DoNotOptimize(out.constData());
    });
}

void BM_DecodeCP852(benchmark::State& state)
{
    QString out;
    Run(state, Lines(RowCP852), [&](const QByteArray& l) {
        DecodeCodePage(l, RowCP852, out);
        benchmark::DoNotOptimize(out.constData());
    });
}

void BM_DecodeMazovia(benchmark::State& state)
{
    QString out;
    Run(state, Lines(RowMazovia), [&](const QByteArray& l) {
        DecodeCodePage(l, RowMazovia, out);
        benchmark::DoNotOptimize(out.constData());
    });
}

}  // namespace

BENCHMARK(BM_CP852ToWindows1250);
BENCHMARK(BM_MazoviaToWindows1250);
BENCHMARK(BM_Windows1250ToUtf8);
BENCHMARK(BM_DecodeCP852);
BENCHMARK(BM_DecodeMazovia);
BENCHMARK_MAIN();
