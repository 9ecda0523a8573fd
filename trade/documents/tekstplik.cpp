/*
 * Reads a whole source file under a size bound, splits its decoded text into lines, and drops
 * blank data lines while keeping a parallel list of line numbers in step. It also reads dates,
 * takes a warehouse id from a list filter and writes minutes as decimal hours. The functions share
 * no state. A caller reads with CzytajPlikCaly, splits with DekodujLinie, and may then call
 * UsunPusteLinie before parsing the records.
 */
#include "trade/documents/tekstplik.h"

#include "core/codepages.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

QByteArray CzytajPlikCaly(const QString& path, qint64 limit)
{
    return ReadOutsideFile(path, limit, QString::fromUtf8(OutsideFiles::Sheet.what));
}

QStringList DekodujLinie(const QByteArray& bytes)
{
    const QString text = DecodeTextAuto(bytes);
    QStringList lines;
    // Room for every line at once (a list grown line by line was moved again and again).
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    const qsizetype n = text.size();
    // A CR followed directly by LF counts as one line end, so "a\r\nb" gives two lines and not
    // three with an empty line between them; a lone CR or a lone LF each end a line.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end is the final line. A text ending in a line end adds no empty
    // line, so "a\n" gives one line and "a\n\n" gives two.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QDateTime TekstNaDate(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return QDateTime();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t = m.captured(4).isEmpty()
                        ? QTime(0, 0)
                        : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    // The regular expression lets out-of-range parts through, such as month 13, day 31 in a short
    // month or hour 25; QDate and QTime reject them here, giving an invalid QDateTime.
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

int UsunPusteLinie(QStringList& lines, QChar separator)
{
    // A throwaway line-number list as long as the lines lets this overload share the removal code
    // with the one that keeps numbers.
    QVector<int> numery(lines.size());
    return UsunPusteLinie(lines, separator, numery);
}

int UsunPusteLinie(QStringList& lines, QChar separator, QVector<int>& numery)
{
    int usuniete = 0;
    // Walks backwards so that removeAt does not shift lines still to be checked. It stops at index
    // 1, so the header at index 0 is never removed; a line that is fully empty also counts as
    // blank.
    for (qsizetype i = lines.size() - 1; i >= 1; --i) {
        bool pusta = true;
        for (QChar c : lines.at(i))
            if (!c.isSpace() && c != separator && c != u'"') {
                pusta = false;
                break;
            }
        if (pusta) {
            lines.removeAt(i);
            // Guarded so that a numbery shorter than lines only loses the entries it has.
            if (i < numery.size())
                numery.removeAt(i);
            ++usuniete;
        }
    }
    return usuniete;
}

int MagazynZFiltra(const QString& filtr)
{
    // Upper-casing and removing spaces let "trn_MagZrdId = 5)" match as "TRN_MAGZRDID=5)".
    QString f = filtr.toUpper();
    f.remove(u' ');
    static const QRegularExpression re(QStringLiteral(R"(TRN_MAGZRDID[=<>](\d{1,7})\))"));
    const auto m = re.match(f);
    if (!m.hasMatch())
        return 1;
    bool ok = false;
    const int id = m.captured(1).toInt(&ok);
    // A number that does not convert falls back to warehouse 1, the same as a filter without the
    // condition.
    return ok ? id : 1;
}

QString MinutyNaGodziny(qint64 minuty)
{
    const qint64 godziny = minuty / 60;
    const qint64 reszta = minuty % 60;
    // Integer arithmetic for the rounding: 166.66 / 100 is 16666 / 10000.
    const qint64 setne = (reszta * 16666 + 5000) / 10000;
    QString s = QString::number(setne);
    if (s.size() < 2)
        s.prepend(u'0');
    return QString::number(godziny) + "." + s;
}
