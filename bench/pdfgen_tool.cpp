// Writes an invoice-like PDF for the reader benchmark: every page is a table
// of invoice rows in a Type0 font with a ToUnicode map, one run per cell,
// Flate-compressed content, classic cross-reference table.
//
//   pdfgen_tool OUT.pdf [PAGES=200] [RUNS_PER_PAGE=2000]
#include "tests/pdf/pdfwriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

// Goods names are picked by row number; they contain non-ASCII letters, so the cells carry text
// beyond ASCII.
const char* const kGoods[] = {
    "Usługa księgowa",     "Materiały biurowe", "Papier ksero A4",   "Toner czarny",  "Naprawa drukarki",
    "Żarówka LED 9W",      "Kabel zasilający",  "Środek czyszczący", "Ręcznik papierowy", "Opłata za dostęp",
    "Segregator źółty",    "Długopis niebieski",
};

// Formats grosze as whole units, a comma and two digits: 12345 gives "123,45" and 7 gives "0,07".
QByteArray Money(long long grosze)
{
    return QByteArray::number(grosze / 100) + "," + QByteArray::number(grosze % 100).rightJustified(2, '0');
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.pdf [PAGES=200] [RUNS_PER_PAGE=2000]\n", argv[0]);
        return 2;
    }
    // atoi yields 0 for text that is not a number, which the check below then rejects.
    const int pages = argc > 2 ? std::atoi(argv[2]) : 200;
    const int runsPerPage = argc > 3 ? std::atoi(argv[3]) : 2000;
    // At least 10 runs keeps rows = (runs − 2) / 8 at 1 or more; with zero rows, the step below
    // would divide by zero.
    if (pages < 1 || runsPerPage < 10) {
        std::fprintf(stderr, "PAGES must be at least 1 and RUNS_PER_PAGE at least 10\n");
        return 2;
    }
    constexpr int kCols = 8;
    const double colX[kCols] = {20, 45, 250, 300, 350, 410, 460, 520};

    TestPdfWriter w;
    const QByteArray f1 = w.AddType0Font();
    long long total = 0;
    int lp = 0;
    for (int p = 0; p < pages; ++p) {
        QByteArray c;
        c.reserve(runsPerPage * 48);
        // Page header: two runs.
        c += "BT /" + f1 + " 10 Tf 1 0 0 1 20 820 Tm " + w.Hex(f1, QString("Faktura VAT nr %1/2025").arg(p + 1)) + " Tj ET\n";
        c += "BT /" + f1 + " 8 Tf 1 0 0 1 400 820 Tm " + w.Hex(f1, QString("Strona %1 z %2").arg(p + 1).arg(pages)) + " Tj ET\n";
        // After the two header runs, the rest are grouped in rows of eight, and any remainder is
        // dropped. For example, 2000 runs give 248 rows, or 1986 runs in all, which is the count
        // printed at the end.
        const int rows = (runsPerPage - 2) / kCols;
        // Spreads the rows over 790 points downward from y = 805. With 248 rows that is about 3.19
        // points per row, which is why the rows use a 3-point font.
        const double step = 790.0 / rows;
        for (int r = 0; r < rows; ++r) {
            ++lp;
            // Example for lp = 1: qty 2, price 8118, net 16236, gross 16236 × 123 / 100 = 19970
            // after truncation, so the VAT cell is "37,34".
            const long long qty = 1 + lp % 17;
            const long long price = 199 + (lp * 7919) % 50000;
            const long long net = qty * price;
            const long long gross = net * 123 / 100;
            total += gross;
            const QString cells[kCols] = {
                QString::number(lp),
                QString::fromUtf8(kGoods[lp % (sizeof kGoods / sizeof *kGoods)]),
                QString::number(qty),
                QString::fromLatin1(Money(price)),
                QString::fromLatin1(Money(net)),
                "23%",
                QString::fromLatin1(Money(gross - net)),
                QString::fromLatin1(Money(gross)),
            };
            const QByteArray y = TestPdfWriter::Num(805 - r * step);
            // One text object per row, with each cell placed by its own Tm, so every cell becomes
            // a separate run.
            c += "BT /" + f1 + " 3 Tf";
            for (int k = 0; k < kCols; ++k)
                c += " 1 0 0 1 " + TestPdfWriter::Num(colX[k]) + " " + y + " Tm " + w.Hex(f1, cells[k]) + " Tj";
            c += " ET\n";
        }
        w.AddPage(c);
    }
    TestPdfWriter::BuildOptions opt;
    opt.flate = true;
    opt.producer = "pdfgen_tool";
    const QByteArray pdf = w.Build(opt);
    QFile out(QString::fromLocal8Bit(argv[1]));
    // A short write is treated like a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d pages, %d runs per page, %lld bytes\n", argv[1], pages, 2 + ((runsPerPage - 2) / kCols) * kCols,
                static_cast<long long>(pdf.size()));
    return 0;
}
