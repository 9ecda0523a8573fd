// The bank statement reader's peak memory on long MT940 statements of 8, 16
// and 32 MB (tests/cash/bank/wyciag_mt940.h: PKO BP operations with their
// descriptions over several lines), each read by a program of the reader
// alone (bankpeak_tool), which reports its own peak resident size
// (bench/peak_child.h); beside it in the same run the bare reader (the file read and
// decoded, nothing more). The bound is four times the file plus 50 MB;
// counters "peak_MB" and "limit_MB", an error when the reader is over it.
// The same statements in ING's form, and one of 8 MB of short ordinary
// operations, imported through the bank statement window into the demo
// company as a person does it (bankwindow_tool): the whole import within
// the same bound. And one operation whose :86: line holds very many
// subfields (4, 8 and 16 MB): the reader within the bound and its time
// growing with the file as the bare reader's does.
// Run: build-bench/bench/bank_peak_bench --gbench
#include "bench/bench_main.h"
#include "bench/peak_child.h"
#include "tests/cash/bank/wyciag_mt940.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

enum class Ksztalt { Pko, Ing, Zwykly, Podpola };

// ING's form of an operation line: the type mark S in place of N.
QByteArray Ing(QByteArray b)
{
    return b.replace("N034REF", "S034REF");
}

// Short ordinary operations of ING, about `bajtow` bytes.
QByteArray Zwykly(qsizetype bajtow)
{
    QByteArray t = ":20:MT940\r\n:25:/PL12114020040000310276543210\r\n:28C:1\r\n:60F:C250301PLN0,00\r\n";
    qint64 saldo = 0;
    for (int i = 0; t.size() < bajtow; ++i) {
        const qint64 gr = 100 + (qint64(i) * 7919) % 250000;
        saldo += i % 2 ? -gr : gr;
        const QByteArray d = QByteArray("2503") + QByteArray::number(1 + i % 28).rightJustified(2, '0');
        const QByteArray kwota = QByteArray::number(gr / 100) + "," + QByteArray::number(gr % 100).rightJustified(2, '0');
        t += ":61:" + d + d.mid(2) + (i % 2 ? "D" : "C") + kwota + "S034REF" + QByteArray::number(i) + "\r\n";
        t += ":86:034~20Zaplata za fakture " + QByteArray::number(i) + "~2999" + QByteArray::number(i) +
             "~32Firma " + QByteArray::number(i % 500) + "\r\n";
    }
    const qint64 a = saldo < 0 ? -saldo : saldo;
    t += QByteArray(":62F:") + (saldo < 0 ? "D" : "C") + "250331PLN" + QByteArray::number(a / 100) + "," +
         QByteArray::number(a % 100).rightJustified(2, '0') + "\r\n";
    return t;
}

// One operation whose :86: line holds subfields of eight bytes up to about
// `bajtow` bytes.
QByteArray Podpola(qsizetype bajtow)
{
    QByteArray t = ":20:MT940\r\n:25:/PL12114020040000310276543210\r\n:28C:1\r\n:60F:C250301PLN0,00\r\n"
                   ":61:2503050305C200,00N034REF1\r\n:86:034";
    t.reserve(bajtow + 64);
    for (int i = 0; t.size() < bajtow; ++i) {
        t += "~2";
        t += char('0' + i % 10);
        t += "opis ";
    }
    t += "~63SWRK 1234567890123456SIMP00000000042\r\n:62F:C250331PLN200,00\r\n";
    return t;
}

// The statement of `mb` megabytes of the shape, written once per run.
QString Wyciag(int mb, Ksztalt k = Ksztalt::Pko)
{
    static QTemporaryDir dir;
    const QString plik = dir.path() + QString("/wyciag_%1_%2mb.sta").arg(int(k)).arg(mb);
    if (!QFileInfo::exists(plik)) {
        const qsizetype bajtow = qsizetype(mb) << 20;
        QFile f(plik);
        if (f.open(QIODevice::WriteOnly))
            f.write(k == Ksztalt::Pko      ? cashtest::DlugiWyciagPko(bajtow)
                    : k == Ksztalt::Ing    ? Ing(cashtest::DlugiWyciagPko(bajtow))
                    : k == Ksztalt::Zwykly ? Zwykly(bajtow)
                                           : Podpola(bajtow));
    }
    return plik;
}

// The reader alone (bankpeak_tool) or the window's whole import
// (bankwindow_tool), or with `gole` the bare reader, over a statement of
// the shape.
void Peak(benchmark::State& state, bool gole, Ksztalt ksztalt, const char* program)
{
    const int mb = int(state.range(0));
    const QString plik = Wyciag(mb, ksztalt);
    const QByteArray child = QFile::encodeName(QCoreApplication::applicationDirPath() + "/" + program);
    const QByteArray file = QFile::encodeName(plik);
    double peakMB = 0;
    for (auto _ : state) {
        QList<QByteArray> args{file};
        if (gole)
            args << "gole";
        std::string error;
        const double mbRun = qzbench::SzczytDziecka(child, args, &error);
        if (mbRun < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        peakMB = std::max(peakMB, mbRun);
    }
    const double fileMB = double(QFileInfo(plik).size()) / (1024.0 * 1024.0);
    const double limitMB = 4.0 * fileMB + 50.0;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["limit_MB"] = limitMB;
    if (!gole && peakMB >= limitMB)
        state.SkipWithError(("peak memory " + std::to_string(int(peakMB)) + " MB over four times the file plus 50 MB (" +
                             std::to_string(int(limitMB)) + " MB)").c_str());
}

void Rozmiary(benchmark::internal::Benchmark* b)
{
    for (int mb : {8, 16, 32})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
void RozmiaryPodpol(benchmark::internal::Benchmark* b)
{
    for (int mb : {4, 8, 16})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
void Osiem(benchmark::internal::Benchmark* b)
{
    b->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

constexpr const char* kCzytnik = "bankpeak_tool";
constexpr const char* kOkno = "bankwindow_tool";
BENCHMARK_CAPTURE(Peak, WyciagMt940, false, Ksztalt::Pko, kCzytnik)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Peak, GoleCzytanie, true, Ksztalt::Pko, kCzytnik)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Peak, OknoIngMt940, false, Ksztalt::Ing, kOkno)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Peak, OknoGoleCzytanie, true, Ksztalt::Ing, kOkno)->Apply(Rozmiary);
BENCHMARK_CAPTURE(Peak, OknoZwykleOperacje, false, Ksztalt::Zwykly, kOkno)->Apply(Osiem);
BENCHMARK_CAPTURE(Peak, OknoZwykleGole, true, Ksztalt::Zwykly, kOkno)->Apply(Osiem);
BENCHMARK_CAPTURE(Peak, Podpola86, false, Ksztalt::Podpola, kCzytnik)->Apply(RozmiaryPodpol);
BENCHMARK_CAPTURE(Peak, Podpola86Gole, true, Ksztalt::Podpola, kCzytnik)->Apply(RozmiaryPodpol);

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
