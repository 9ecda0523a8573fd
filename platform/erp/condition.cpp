/*
 * Turns a look-up condition such as "Knt_Nip = '123' and Knt_Id > 5" into column, operator and
 * value terms joined only by "and", and throws QzError on any text it cannot read. ParseCondition
 * walks the text once with a single index, and ClosesValue decides which apostrophe ends a quoted
 * value, so apostrophes inside a value need no escaping.
 */
#include "platform/erp/condition.h"

#include "core/qzerror.h"

#include <QRegularExpression>

namespace erp {
namespace {

[[noreturn]] void Bad(const QString& text)
{
    throw QzError("Niepoprawny warunek: " + text, "EOleException", "DISP_E_EXCEPTION");
}

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// "and" (any case) at i followed by a blank or the start of a column name.
bool AndAt(const QString& s, int i)
{
    if (s.mid(i, 3).compare("and", Qt::CaseInsensitive) != 0)
        return false;
    const int j = i + 3;
    return j < s.size() && (s[j].isSpace() || s[j] == u'[');
}

// True when the apostrophe at i closes the value: nothing but blanks follow,
// or blanks, "and" and a further comparison.
bool ClosesValue(const QString& s, int i)
{
    // In "Nazwa='O'Neil' and Id=3" the apostrophe after O is followed by "Neil' and Id=3", which
    // does not match, so it stays in the value; the one after Neil is followed by " and Id=",
    // which does.
    static const QRegularExpression next(
        R"(^\s*and\s+\[?[A-Za-z_][A-Za-z0-9_]*\]?\s*(=|<>|!=|<=|>=|<|>))",
        QRegularExpression::CaseInsensitiveOption);
    const QString rest = s.mid(i + 1);
    if (rest.trimmed().isEmpty())
        return true;
    return next.match(rest).hasMatch();
}

}  // namespace

QList<CondTerm> ParseCondition(const QString& text)
{
    QList<CondTerm> terms;
    const QString& s = text;
    int i = 0;
    const int n = s.size();
    auto skipBlanks = [&] {
        while (i < n && s[i].isSpace())
            ++i;
    };
    skipBlanks();
    // Blank or empty text gives no terms rather than an error.
    if (i == n)
        return terms;
    for (;;) {
        CondTerm t;
        skipBlanks();
        const bool bracket = i < n && s[i] == u'[';
        if (bracket)
            ++i;
        if (i >= n || !IsIdentStart(s[i]))
            Bad(text);
        const int start = i;
        while (i < n && IsIdentChar(s[i]))
            ++i;
        t.column = s.mid(start, i - start);
        if (bracket) {
            if (i >= n || s[i] != u']')
                Bad(text);
            ++i;
        }
        skipBlanks();
        // The two-character operators are tried before "=", "<" and ">", so "<=" is not read as
        // "<" followed by a value starting with "=". "!=" is stored as "<>".
        for (const char* op : {"<>", "!=", "<=", ">=", "=", "<", ">"}) {
            const QString o = QString::fromLatin1(op);
            if (s.mid(i, o.size()) == o) {
                t.op = o == "!=" ? QStringLiteral("<>") : o;
                i += o.size();
                break;
            }
        }
        if (t.op.isEmpty())
            Bad(text);
        skipBlanks();
        if (i < n && s[i] == u'\'') {
            ++i;
            QString v;
            bool closed = false;
            while (i < n) {
                if (s[i] == u'\'' && ClosesValue(s, i)) {
                    closed = true;
                    ++i;
                    break;
                }
                v += s[i++];
            }
            if (!closed)
                Bad(text);
            t.value = v;
        } else {
            // An optional sign, then digits and dots: "12" becomes a whole number and "1.5" a
            // double; an empty value or "1.2.3" fails both conversions and is rejected.
            const int vs = i;
            if (i < n && (s[i] == u'-' || s[i] == u'+'))
                ++i;
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            const QString num = s.mid(vs, i - vs);
            bool ok = false;
            const qlonglong whole = num.toLongLong(&ok);
            if (ok) {
                t.value = whole;
            } else {
                const double d = num.toDouble(&ok);
                if (!ok)
                    Bad(text);
                t.value = d;
            }
        }
        terms << t;
        skipBlanks();
        if (i == n)
            break;
        // Anything other than "and" between terms, "or" included, is rejected.
        if (!AndAt(s, i))
            Bad(text);
        i += 3;
    }
    return terms;
}

}  // namespace erp
