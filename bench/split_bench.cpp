// SplitDelimited runs once per imported line: lines of the widths the
// importers see (bank CSV rows, VAT_R rows, a wide sheet export), split into
// the shared buffer. allocs/line counts heap allocations inside the loop.
#include "core/globals.h"
#include "core/textutils.h"

#include <QString>
#include <QStringList>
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

QStringList BankCsvLines()
{
    QStringList l;
    for (int i = 0; i < 64; ++i)
        l << QString::fromUtf8("2025-03-%1;2025-03-%1;\"PRZELEW PRZYCHODZĄCY\";\"Firma Handlowa Zażółć Sp. z o.o.; ul. Długa %2, "
                               "00-950 Warszawa\";\"PL61109010140000071219812874\";\"Zapłata za FV/%2/03/2025; dziękujemy\";"
                               "%3,45;PLN;%4,12;\"\";%2")
                 .arg(10 + i % 18)
                 .arg(100 + i)
                 .arg(1000 + 37 * i)
                 .arg(250000 + 11 * i);
    return l;
}

QStringList VatRLines()
{
    QStringList l;
    for (int i = 0; i < 64; ++i)
        l << QString("S|FV/%1/2025|250314|250314|1234563218|KONTRAHENT %1 SPOLKA AKCYJNA|UL. PROSTA 1|00-001|WARSZAWA|"
                     "23|%2.00|%3.00|8|0.00|0.00|5|0.00|0.00|0|0.00|ZW|0.00|G|2")
                 .arg(i)
                 .arg(1000 + i)
                 .arg(230 + i);
    return l;
}

QStringList WideSheetLines()
{
    QStringList l;
    for (int i = 0; i < 16; ++i) {
        QStringList f;
        for (int c = 0; c < 120; ++c)
            f << QString("K%1_%2").arg(c).arg(i * 7 + c);
        l << f.join(',');
    }
    return l;
}

void Run(benchmark::State& state, const QStringList& lines, const QString& delim)
{
    // Warm-up: the slots grow to the widths of the lines once.
    for (const QString& line : lines)
        SplitDelimited(line, delim, SplitFields, true);
    long long fields = 0, bytes = 0;
    for (const QString& line : lines)
        bytes += line.size() * 2;
    const long long before = g_allocs.load();
    for (auto _ : state) {
        for (const QString& line : lines)
            fields += SplitDelimited(line, delim, SplitFields, true);
        benchmark::DoNotOptimize(fields);
    }
    const long long allocs = g_allocs.load() - before;
    const double n = static_cast<double>(state.iterations()) * lines.size();
    state.counters["lines/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["allocs/line"] = allocs / n;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_SplitBankCsv(benchmark::State& state) { Run(state, BankCsvLines(), ";"); }
void BM_SplitVatR(benchmark::State& state) { Run(state, VatRLines(), "|"); }
void BM_SplitWideSheet(benchmark::State& state) { Run(state, WideSheetLines(), ","); }

}  // namespace

BENCHMARK(BM_SplitBankCsv);
BENCHMARK(BM_SplitVatR);
BENCHMARK(BM_SplitWideSheet);
BENCHMARK_MAIN();
