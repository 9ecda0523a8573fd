// Splitting a text into lines grows with the text, however dense its line
// ends: a bank statement of short CR LF lines at 8, 16 and 32 MB read whole
// (decoded and split, as the MT940 import reads it) beside the bare reader
// (the decoding alone) in the same run, and the shared line splitter alone.
// For comparison, the former way (every CR LF replaced by LF in the whole
// text, then split at LF), whose replacing moved the rest of the text again
// and again. Each row should grow as the bare reader does: time about
// doubling from one size to the next (bytes_per_second about constant).
// Run: build/bench/linie_bench [--benchmark_filter=...]
#include "bench/bench_main.h"
#include "cash/bank/razoziz.h"
#include "core/codepages.h"
#include "core/textutils.h"

namespace {

// Short statement lines, CR LF after each: the densest line ends a bank
// file has (continuation lines of a description).
QByteArray GesteLinie(qsizetype bajtow)
{
    static const char* const wzor[] = {"~21A\r\n", "~22BC\r\n", ":86:0\r\n", "~23DEF\r\n", "\r\n"};
    QByteArray b;
    b.reserve(bajtow + 16);
    for (int i = 0; b.size() < bajtow; ++i)
        b += wzor[i % 5];
    return b;
}

QString Dekoduj(const QByteArray& b)
{
    return DecodeTextAuto(b, [](QByteArrayView v) {
        return DecodeCodePage(ConvertPolishChars(v, RowCP852, RowWindows1250), RowWindows1250);
    });
}

enum class Co { Wyciag, GoleCzytanie, Podzial, DawnaZamiana };

void Linie(benchmark::State& state, Co co)
{
    const QByteArray bajty = GesteLinie(qsizetype(state.range(0)) << 20);
    const QString tekst = co == Co::Podzial || co == Co::DawnaZamiana ? Dekoduj(bajty) : QString();
    qsizetype linii = 0;
    for (auto _ : state) {
        switch (co) {
        case Co::Wyciag:
            linii = TRaZozIz::WczytajMt940(bajty).size();
            break;
        case Co::GoleCzytanie:
            linii = Dekoduj(bajty).size();
            break;
        case Co::Podzial:
            linii = LinieTekstu(tekst).size();
            break;
        case Co::DawnaZamiana: {
            QString t = tekst;
            t.replace("\r\n", "\n");
            linii = t.split(u'\n').size();
            break;
        }
        }
        benchmark::DoNotOptimize(linii);
    }
    state.SetBytesProcessed(state.iterations() * bajty.size());
    state.SetComplexityN(bajty.size());
}

void Rozmiary(benchmark::internal::Benchmark* b)
{
    for (int mb : {8, 16, 32})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->MinTime(0.5);
}

BENCHMARK_CAPTURE(Linie, WyciagMt940CzytanyCaly, Co::Wyciag)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Linie, GoleCzytanieBezPodzialu, Co::GoleCzytanie)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Linie, SamPodzialNaLinie, Co::Podzial)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Linie, DawnaZamianaCrLfIPodzial, Co::DawnaZamiana)->Apply(Rozmiary);

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
