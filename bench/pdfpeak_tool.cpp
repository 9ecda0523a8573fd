// Reads one PDF with the program's reader alone and prints its page and run
// counts, then its peak: the child whose peak memory pdf_peak_bench measures.
//   pdfpeak_tool FILE.pdf
#include "bench/peak_child.h"
#include "core/qzerror.h"
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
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
