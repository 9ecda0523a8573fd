// The PDF reader's peak memory on large real files: R's reference manuals as
// Debian ships them (package r-doc-pdf: 6.5 MB, thousands of pages, object
// streams, tens of thousands of link annotations), each read by a program of
// the reader alone (pdfpeak_tool), which reports its own peak resident size
// (bench/peak_child.h). The bound is twice the file plus 50 MB; counters
// "peak_MB" and "limit_MB", an error when the peak is over the bound.
// And a hostile file of 4, 8 and 16 MB whose cross-reference entries all
// lead to one object holding a long array, within the same bound, beside
// the bare reading of the file (pdfpeak_tool FILE gole). Run:
// build-bench/bench/pdf_peak_bench --gbench
#include "bench/bench_main.h"
#include "bench/peak_child.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

void Peak(benchmark::State& state, const QString& manual, bool gole = false)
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
        QList<QByteArray> args{file};
        if (gole)
            args << "gole";
        const double mbRun = qzbench::SzczytDziecka(child, args, &error);
        if (mbRun < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        peakMB = std::max(peakMB, mbRun);
    }
    const double limitMB = (2.0 * double(QFileInfo(manual).size()) + 50.0 * 1024 * 1024) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMB;
    state.counters["limit_MB"] = limitMB;
    if (!gole && peakMB >= limitMB)
        state.SkipWithError(("peak memory " + std::to_string(int(peakMB)) + " MB over twice the file plus 50 MB (" +
                             std::to_string(int(limitMB)) + " MB)").c_str());
}

// About `mb` MB: object 1, an array of small numbers taking half the file,
// then a cross-reference table whose every entry leads to object 1.
QString JednaTablica(int mb)
{
    static QTemporaryDir dir;
    const QString plik = dir.path() + QString("/tablica_%1mb.pdf").arg(mb);
    if (QFileInfo::exists(plik))
        return plik;
    const qsizetype bajtow = qsizetype(mb) << 20;
    QByteArray t = "%PDF-1.4\n";
    const qsizetype obiekt = t.size();
    t += "1 0 obj\n[";
    t.reserve(bajtow + 4096);
    for (int i = 0; t.size() < bajtow / 2; ++i)
        t += QByteArray::number(i % 100) + ' ';
    t += "]\nendobj\n";
    const qsizetype xref = t.size();
    const qsizetype wpisow = (bajtow - t.size()) / 20;
    t += "xref\n0 " + QByteArray::number(wpisow + 1) + "\n0000000000 65535 f \n";
    const QByteArray wpis = QByteArray::number(obiekt).rightJustified(10, '0') + " 00000 n \n";
    for (qsizetype k = 0; k < wpisow; ++k)
        t += wpis;
    t += "trailer\n<< /Size " + QByteArray::number(wpisow + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(plik);
    if (f.open(QIODevice::WriteOnly))
        f.write(t);
    return plik;
}

const bool registered = [] {
    for (const char* name : {"refman.pdf", "fullrefman.pdf"}) {
        const QString manual = QString("/usr/share/R/doc/manual/") + name;
        benchmark::RegisterBenchmark((std::string("pdf_peak/") + name).c_str(),
                                     [manual](benchmark::State& s) { Peak(s, manual); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (int mb : {4, 8, 16})
        for (bool gole : {false, true})
            benchmark::RegisterBenchmark(
                (std::string(gole ? "pdf_peak/one_array_bare/" : "pdf_peak/one_array/") + std::to_string(mb)).c_str(),
                [mb, gole](benchmark::State& s) { Peak(s, JednaTablica(mb), gole); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
