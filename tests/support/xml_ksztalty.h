#pragma once
// Hostile shapes of XML files whose markup a look at the raw bytes would not
// see: text in an encoding whose "<", "=" and quotes are not ASCII's
// (EBCDIC, UTF-7), and declarations padded so that their encoding stands
// far from the start. Written with the system's converter, as a hostile
// file's author would write them.
#include <QByteArray>
#include <gtest/gtest.h>
#include <iconv.h>

namespace xmlksztalty {

// Bytes of a text in an encoding iconv knows.
inline QByteArray Iconv(const QByteArray& utf8, const char* kodowanie)
{
    iconv_t cd = iconv_open(kodowanie, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1)) << kodowanie;
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = utf8;
    QByteArray out(in.size() * 8 + 64, Qt::Uninitialized);
    char* pi = in.data();
    size_t li = size_t(in.size());
    char* po = out.data();
    size_t lo = size_t(out.size());
    const size_t r = iconv(cd, &pi, &li, &po, &lo);
    iconv(cd, nullptr, nullptr, &po, &lo);  // UTF-7 ends its last run
    iconv_close(cd);
    EXPECT_NE(r, size_t(-1)) << kodowanie;
    out.truncate(out.size() - qsizetype(lo));
    return out;
}

// An element "D" with `atrybutow` attributes.
inline QByteArray Atrybuty(int atrybutow)
{
    QByteArray d = "<D";
    for (int i = 0; i < atrybutow; ++i)
        d += " a" + QByteArray::number(i) + "=\"1\"";
    return d + "/>";
}

// A document whose one element has more attributes than any format has,
// with its markup in `kodowanie`: EBCDIC whole, UTF-7 after its ASCII
// declaration (the parsers switch to it there).
inline QByteArray UkryteAtrybuty(const char* kodowanie, int atrybutow)
{
    const QByteArray tresc = "\n<ROOT>" + Atrybuty(atrybutow) + "</ROOT>\n";
    const QByteArray deklaracja = QByteArray("<?xml version=\"1.0\" encoding=\"") + kodowanie + "\"?>";
    if (QByteArray(kodowanie) == "UTF-7")
        return deklaracja + Iconv(tresc, kodowanie);
    return Iconv(deklaracja + tresc, kodowanie);
}

// An ASCII declaration with `odstepow` blanks before its encoding (none when
// `kodowanie` is empty), then the text in that encoding.
inline QByteArray WydluzonaDeklaracja(const char* kodowanie, const QByteArray& tresc, int odstepow = 5000)
{
    QByteArray d = "<?xml version=\"1.0\"" + QByteArray(odstepow, ' ');
    if (*kodowanie)
        d += QByteArray(" encoding=\"") + kodowanie + "\"";
    return d + "?>\n" + (*kodowanie ? Iconv(tresc, kodowanie) : tresc);
}

}  // namespace xmlksztalty
