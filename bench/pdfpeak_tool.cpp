// Reads one PDF with the program's reader alone and prints its page and run
// counts, then its peak: the child whose peak memory pdf_peak_bench measures.
// With "gole" only reads the file's bytes, the bare reading.
//   pdfpeak_tool FILE.pdf [gole]
#include "bench/peak_child.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 3 && QByteArray(argv[2]) == "gole"))
        return 2;
    if (argc == 3) {
        try {
            std::printf("%lld\n", static_cast<long long>(ReadOutsideFile(QString::fromLocal8Bit(argv[1]), OutsideFiles::Pdf).size()));
        } catch (const QzError& e) {
            std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
            return 1;
        }
        qzbench::WypiszSzczyt();
        return 0;
    }
    TPDFimp imp;
    try {
        imp.Import(QString::fromLocal8Bit(argv[1]));
    } catch (const QzError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    long runs = 0;
    for (int k = 1; k <= imp.PagesCount; ++k)
        runs += GetTextItemCount(imp.PageContent(k));
    std::printf("%d %ld\n", imp.PagesCount, runs);
    qzbench::WypiszSzczyt();
    return 0;
}
