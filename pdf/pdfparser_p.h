#pragma once
// Small helpers shared by the invoice parsers (not part of the interface).
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "pdf/pdftypes.h"

#include <QString>

namespace pdfparse {

// The item with its text replaced (position and index kept).
inline TTextItem With(TTextItem t, const QString& s)
{
    t.s = s;
    return t;
}
// A text alone: no position, index -1.
inline TTextItem TextOnly(const QString& s)
{
    TTextItem t;
    t.s = s;
    return t;
}
// The text from its n-th character on (counting from 1).
inline QString From(const QString& s, int n) { return s.mid(n - 1); }
inline QString NoDash(QString s) { return s.remove(QLatin1Char('-')); }
// Every blank removed (no-break spaces too: account numbers are grouped with either).
inline QString NoBlanks(QString s)
{
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    return s;
}
// A whole number greater than 0.
inline bool WholeAbove0(const QString& s)
{
    bool ok = false;
    const qlonglong v = s.trimmed().toLongLong(&ok);
    return ok && v > 0;
}

// The run n places after A (A's index + n, so a missing A gives run n - 1).
inline TTextItem After(const TPDFel* page, const TTextItem& a, int n = 1) { return GetTextItem(page, a.idx + n); }
inline TTextItem Below(const TPDFel* page, const TTextItem& a, qint64 tx, qint64 ty)
{
    return FindTextItemBelow(page, a.x, a.y, tx, ty);
}
inline TTextItem Right(const TPDFel* page, const TTextItem& a, qint64 tx, qint64 ty)
{
    return FindTextItemRightOf(page, a.x, a.y, tx, ty);
}
inline TTextItem Band(const TPDFel* page, qint64 x1, qint64 x2, qint64 y0, qint64 tol = 60)
{
    return FindTextItemInColumn(page, x1, x2, y0, tol);
}

// A currency value (four decimals) written in the general number form with ",".
QString CurrencyText(double v);

} // namespace pdfparse
