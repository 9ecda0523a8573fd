// libFuzzer target: a VAT_R file as the importer reads it. The bytes are cut
// into lines (CR LF, LF or CR), converted from Mazovia to Windows-1250 and
// decoded, every line split at commas into its fields, and what the import
// reads of a line taken from it: the rate groups with their amounts and rates,
// and the dates. A refused value (QzError) is the reader's answer;
// anything else (a crash, a sanitizer report, a hang) is a fault.
#include "core/codepages.h"
#include "core/globals.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "vat_import/vatr_format.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

// Unsigned sums, so that they wrap: an amount may be any value of its type.
quint64 ReadLine(const QString& line)
{
    quint64 sink = 0;
    const int n = SplitDelimited(line, ",", SplitFields);
    QStringList f;
    f.reserve(n);
    for (int i = 1; i <= n; ++i)
        f << SplitFields[i];
    const TVatRLinia linia(f);
    sink += linia.Count() + linia.Pole(2).size() + linia.Pole(0).size() + linia.Pole(1000).size();
    try {
        for (const TVatRGrupa& g : linia.Grupy())
            sink += quint64(g.Flaga) + quint64(g.Netto) + quint64(g.VAT) + quint64(ShortNumber(g.Stawka).size()) +
                    quint64(g.StawkaTekst.size());
    } catch (const QzError&) {
    }
    for (int pole : {3, 4, 39}) {
        try {
            sink += DateFromYY_MM_DD(linia.Pole(pole)).day();
        } catch (const QzError&) {
        }
    }
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray converted;
    QString line;
    quint64 sink = 0;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        ConvertPolishChars(QByteArrayView(bytes).sliced(start, end - start), RowMazovia, RowWindows1250, converted);
        DecodeCodePage(converted, 1, line);
        sink += ReadLine(line);
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    volatile quint64 keep = sink;
    (void)keep;
    return 0;
}
