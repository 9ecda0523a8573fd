// Reads a PDF with the program's reader and prints its runs, one per line:
// "x y text" (hundredths of a point), with a line "--- page K" before each page.
// The benchmark script times it beside pdftotext.
//
//   pdfread_tool FILE.pdf
#include "core/qzerror.h"
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.pdf\n", argv[0]);
        return 2;
    }
    TPDFimp imp;
    imp.LogCallback = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
    try {
        imp.Import(QString::fromLocal8Bit(argv[1]));
    } catch (const QzError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    QByteArray out;
    for (int k = 1; k <= imp.PagesCount; ++k) {
        out += "--- page " + QByteArray::number(k) + "\n";
        const PPDFEL page = imp.PageContent(k);
        const int n = GetTextItemCount(page);
        for (int i = 0; i < n; ++i) {
            const TTextItem t = GetTextItem(page, i);
            out += QByteArray::number(t.x) + ' ' + QByteArray::number(t.y) + ' ' + t.s.toUtf8() + '\n';
        }
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        out.clear();
    }
    return 0;
}
