// Lookups over the runs and fields of one page, and the "|" field splitters.
#include "pdf/pdftext.h"
#include "pdf/pdfimp.h"
#include "pdf/pdfutil.h"

#include <climits>
#include <functional>

namespace {

const TPDFDicEl* FindKey(const TPDFDicArray& list, const QByteArray& key)
{
    // Returns the first match; empty keys never match.
    for (const TPDFDicEl& e : list)
        if (!e.key.isEmpty() && e.key == key)
            return &e;
    return nullptr;
}

// A whole number of 32 bits; 0 when the text is not one.
qint64 Whole32(const TPDFDicEl* e)
{
    qint64 v = 0;
    // Text that is not a whole number, or is outside 32 bits, reads as 0, like a literal 0.
    if (!e || !PdfToInt64(e->value.trimmed(), v) || v < INT_MIN || v > INT_MAX)
        return 0;
    return v;
}

// A position value as the lookups read it: a whole number of 32 bits, 0 otherwise.
qint64 Clip32(qint64 v) { return v < INT_MIN || v > INT_MAX ? 0 : v; }

QString RunText(const TPdfRunList& runs, size_t i)
{
    // Wraps the run's bytes without copying, then decodes them from CP1250.
    return PdfFromCp1250(QByteArray::fromRawData(runs.TextData(i), runs.TextSize(i)));
}

bool RunPos(const TPdfRunList& runs, size_t i, qint64& x, qint64& y)
{
    // Out-of-range positions read as 0 instead of failing.
    if (!runs.HasPosition(i))
        return false;
    x = Clip32(runs.E(i));
    y = Clip32(runs.F(i));
    return true;
}

TTextItem RunItem(const TPdfRunList& runs, size_t i)
{
    TTextItem t;
    t.s = RunText(runs, i);
    // A run without a position keeps the item's default x and y.
    RunPos(runs, i, t.x, t.y);
    t.idx = int(i);
    return t;
}

TTextItem FindRun(const TPDFel* page, const std::function<bool(const QString&)>& match)
{
    if (page) {
        const TPdfRunList& runs = page->TxtArray;
        // The first matching run in page order wins; a null page or no match gives an empty item.
        for (size_t i = 0; i < runs.size(); ++i)
            if (match(RunText(runs, i)))
                return RunItem(runs, i);
    }
    return TTextItem();
}

// The shared shape of the positional searches: every run with a position
// leaves its x and y in the result until one is taken.
TTextItem FindRunAt(const TPDFel* page, const std::function<bool(qint64 x, qint64 y, size_t run)>& take)
{
    TTextItem r;
    if (!page)
        return r;
    const TPdfRunList& runs = page->TxtArray;
    for (size_t i = 0; i < runs.size(); ++i) {
        qint64 x = 0, y = 0;
        if (!RunPos(runs, i, x, y))
            continue;
        r.x = x;
        r.y = y;
        // On a miss the result still holds the x and y of the last positioned run, with empty
        // text.
        if (take(x, y, i)) {
            r.s = RunText(runs, i);
            r.idx = int(i);
            return r;
        }
    }
    return r;
}

qint64 Abs(qint64 v) { return v < 0 ? -v : v; }

TTextItem FieldItem(const TPDFel* page, size_t i)
{
    TTextItem t = page->TextFieldsArray[i];
    // idx is set to the field's index on the page.
    t.idx = int(i);
    return t;
}

TTextItem FindField(const TPDFel* page, const std::function<bool(const QString&)>& match)
{
    if (page) {
        for (size_t i = 0; i < page->TextFieldsArray.size(); ++i)
            if (match(page->TextFieldsArray[i].s))
                return FieldItem(page, i);
    }
    return TTextItem();
}

} // namespace

bool RunPosition(const TPDFDicEl& run, qint64& x, qint64& y)
{
    // The first Tm entry is used; it counts as a position even when e or f is missing, which then
    // reads as 0.
    for (const TPDFDicEl& e : run.SubDic) {
        if (e.key != "Tm")
            continue;
        x = Whole32(FindKey(e.SubDic, "e"));
        y = Whole32(FindKey(e.SubDic, "f"));
        return true;
    }
    return false;
}

// Each count is 0 for a null object.
int GetTheArrayCount(const TPDFel* obj) { return obj ? int(obj->TheArray.size()) : 0; }
int GetDicCount(const TPDFel* obj) { return obj ? int(obj->DicArray.size()) : 0; }
int GetTextItemCount(const TPDFel* page) { return page ? int(page->TxtArray.size()) : 0; }
int GetTextFieldCount(const TPDFel* page) { return page ? int(page->TextFieldsArray.size()) : 0; }
int GetSubDicCount(const TPDFDicEl* entry) { return entry ? int(entry->SubDic.size()) : 0; }

static QByteArray ValueIn(const TPDFDicArray* list, const QByteArray& name, int& idx, const QByteArray& def)
{
    // idx is -1 with the default returned when the list is null or has no such key; otherwise the
    // first match is used.
    idx = -1;
    if (list) {
        for (size_t i = 0; i < list->size(); ++i) {
            const TPDFDicEl& e = (*list)[i];
            if (!e.key.isEmpty() && e.key == name) {
                idx = int(i);
                return e.value;
            }
        }
    }
    return def;
}

QByteArray GetDicValue(const TPDFel* obj, const QByteArray& name, int& idx, const QByteArray& def)
{
    return ValueIn(obj ? &obj->DicArray.List() : nullptr, name, idx, def);
}

QByteArray GetSubDicValue(const TPDFDicEl* entry, const QByteArray& name, int& idx, const QByteArray& def)
{
    return ValueIn(entry ? &entry->SubDic : nullptr, name, idx, def);
}

TTextItem GetTextItem(const TPDFel* page, int index)
{
    // Out-of-range indexes give an empty item.
    if (!page || index < 0 || index >= int(page->TxtArray.size()))
        return TTextItem();
    return RunItem(page->TxtArray, size_t(index));
}

TTextItem FindTextItem(const TPDFel* page, const QString& text)
{
    return FindRun(page, [&](const QString& s) { return s == text; });
}

TTextItem FindTextItemPrefix(const TPDFel* page, const QString& text)
{
    return FindRun(page, [&](const QString& s) { return s.startsWith(text); });
}

TTextItem FindTextItemNear(const TPDFel* page, const QString& text, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY)
{
    return FindRunAt(page, [&](qint64 x, qint64 y, size_t run) {
        // x must be strictly right of x0 and within the tolerances: x0 100 and tolX 10 take x from
        // 101 to 109.
        return x > x0 && Abs(x - x0) < tolX && Abs(y - y0) < tolY && RunText(page->TxtArray, run) == text;
    });
}

TTextItem FindTextItemInColumn(const TPDFel* page, qint64 x1, qint64 x2, qint64 y0, qint64 tol)
{
    // Column limits are half-open, x1 inclusive and x2 exclusive.
    return FindRunAt(page, [&](qint64 x, qint64 y, size_t) { return x1 <= x && x < x2 && Abs(y - y0) < tol; });
}

TTextItem FindTextItemInColumnAbove(const TPDFel* page, qint64 x1, qint64 x2, qint64 y0, qint64 tol)
{
    // Same column test, with y strictly above y0.
    return FindRunAt(page, [&](qint64 x, qint64 y, size_t) { return y > y0 && x1 <= x && x < x2 && Abs(y - y0) < tol; });
}

TTextItem FindTextItemInColumnBelow(const TPDFel* page, qint64 x1, qint64 x2, qint64 y0, qint64 tol)
{
    return FindRunAt(page, [&](qint64 x, qint64 y, size_t) { return y < y0 && x1 <= x && x < x2 && Abs(y - y0) < tol; });
}

TTextItem FindTextItemAbove(const TPDFel* page, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY)
{
    // Strictly greater y is above; the tolerances are strict.
    return FindRunAt(page, [&](qint64 x, qint64 y, size_t) { return y > y0 && Abs(x - x0) < tolX && Abs(y - y0) < tolY; });
}

TTextItem FindTextItemBelow(const TPDFel* page, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY)
{
    return FindRunAt(page, [&](qint64 x, qint64 y, size_t) { return y < y0 && Abs(x - x0) < tolX && Abs(y - y0) < tolY; });
}

TTextItem FindTextItemRightOf(const TPDFel* page, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY)
{
    return FindRunAt(page, [&](qint64 x, qint64 y, size_t) { return x > x0 && Abs(x - x0) < tolX && Abs(y - y0) < tolY; });
}

TTextItem GetTextField(const TPDFel* page, int index)
{
    if (!page || index < 0 || index >= int(page->TextFieldsArray.size()))
        return TTextItem();
    return FieldItem(page, size_t(index));
}

TTextItem FindTextField(const TPDFel* page, const QString& text)
{
    return FindField(page, [&](const QString& s) { return s == text; });
}

TTextItem FindTextFieldPrefix(const TPDFel* page, const QString& text)
{
    return FindField(page, [&](const QString& s) { return s.startsWith(text); });
}

TTextItem FindTextFieldContaining(const TPDFel* page, const QString& text)
{
    // Every string contains empty text, so an empty search returns nothing instead of the first
    // field.
    if (text.isEmpty())
        return TTextItem();
    return FindField(page, [&](const QString& s) { return s.contains(text); });
}

TTextItem FindTextFieldInWindow(const TPDFel* page, int start, int count, const QString& text)
{
    const int n = GetTextFieldCount(page);
    // start must index an existing field.
    if (n == 0 || start < 0 || start > n - 1)
        return TTextItem();
    // A count below 1 checks one field, and the end is clamped to the field count: start 3, count
    // 0 checks only field 3.
    const qint64 end = qMin<qint64>(qint64(start) + qMax(count, 1), n);
    for (qint64 i = start; i < end; ++i)
        if (page->TextFieldsArray[size_t(i)].s == text)
            return FieldItem(page, size_t(i));
    return TTextItem();
}

// --- "|" splitters ---------------------------------------------------------------

namespace {
QStringList SplitParts(const QString& we)
{
    QStringList parts = we.split(QLatin1Char('|'));
    // One trailing empty part is dropped: "a|b|" gives "a","b", while "" stays as one empty part.
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}
} // namespace

QString TPDFimp::getSubField(const QString& we, int num) const
{
    const QStringList parts = SplitParts(we);
    if (num < 0 || num >= parts.size())
        return QString();
    // The part is passed through PdfToCp1250 and back, so it keeps only what that round trip
    // keeps.
    return PdfFromCp1250(PdfToCp1250(parts[num]));
}

QString TPDFimp::getSubFieldAndDeleteIt(QString& we, int num) const
{
    const QStringList parts = SplitParts(we);
    if (num < 0 || num >= parts.size()) {
        // An index outside the parts clears the whole text.
        we.clear();
        return QString();
    }
    const QString result = PdfFromCp1250(PdfToCp1250(parts[num]));
    // The text after the part, as it was.
    qsizetype pos = 0;
    // Each step moves past the next bar; with no bar left the position goes to the end. Example:
    // "a|b|c" with num 1 returns "b" and leaves "c".
    for (int k = 0; k <= num; ++k) {
        const qsizetype bar = we.indexOf(QLatin1Char('|'), pos);
        pos = bar < 0 ? we.size() : bar + 1;
    }
    we = we.mid(pos);
    return result;
}
