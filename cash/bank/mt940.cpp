#include "cash/bank/mt940.h"

#include "core/log.h"

#include <climits>


namespace {

// Where the field's data begins after a tag that opens the text (blanks
// before it allowed): ":", two digits and maybe a letter, or "NS", then ":".
// The tag goes to `tag`; -1 (and `tag` untouched) when the text opens no tag.
// Read by hand: a regular expression on every line of a statement cost more
// than the rest of the line's reading.
qsizetype TagEnd(QStringView text, QStringView& tag)
{
    auto ascii = [](QChar c, char16_t from, char16_t to) { return c.unicode() >= from && c.unicode() <= to; };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || ascii(text[i], u'\t', u'\r')))
        ++i;
    if (i >= n || text[i] != u':')
        return -1;
    const qsizetype from = ++i;
    if (i + 1 < n && ascii(text[i], u'0', u'9') && ascii(text[i + 1], u'0', u'9')) {
        i += 2;
        if (i < n && (ascii(text[i], u'A', u'Z') || ascii(text[i], u'a', u'z')))
            ++i;
    } else if (i + 1 < n && text[i] == u'N' && text[i + 1] == u'S') {
        i += 2;
    } else {
        return -1;
    }
    if (i >= n || text[i] != u':')
        return -1;
    tag = text.mid(from, i - from);
    return i + 1;
}

}  // namespace

void TmtSubfields::clear()
{
    sources_.clear();
    at_.clear();
}

void TmtSubfields::Begin(const QString& text)
{
    sources_.append({text, at_.size(), 0, false});
}

void TmtSubfields::Add(qsizetype at)
{
    // A place that no longer fits 32 bits counts from a new base (no line of
    // a bounded file is that long, but the parser takes any text).
    if (at - sources_.last().base > INT32_MAX)
        sources_.append({sources_.last().text, at_.size(), at, true});
    at_.append(qint32(at - sources_.last().base));
}

void TmtSubfields::append(const TmtSubfields& more)
{
    if (more.isEmpty())
        return;
    const qsizetype n = at_.size();
    for (const Source& s : more.sources_)
        sources_.append({s.text, n + s.first, s.base, s.continues});
    at_.append(more.at_);
}

const TmtSubfields::Source& TmtSubfields::SourceOf(qsizetype i, qsizetype* end) const
{
    // The last source that starts at or before i (lines hold one source each,
    // so this is short).
    qsizetype lo = 0, hi = sources_.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (sources_[mid].first <= i)
            lo = mid;
        else
            hi = mid - 1;
    }
    const Source& s = sources_[lo];
    // It ends where the next one starts when that one is in the same text.
    const bool nextNew = lo + 1 < sources_.size() && sources_[lo + 1].first == i + 1;
    if (i + 1 >= at_.size() || (nextNew && !sources_[lo + 1].continues))
        *end = s.text.size();
    else
        *end = (nextNew ? sources_[lo + 1].base : s.base) + at_[i + 1];
    return s;
}

QStringView TmtSubfields::Code(qsizetype i) const
{
    qsizetype end = 0;
    const Source& s = SourceOf(i, &end);
    const qsizetype at = s.base + at_[i];
    return QStringView(s.text).sliced(at + 1, qMin<qsizetype>(2, s.text.size() - at - 1));
}

QStringView TmtSubfields::Value(qsizetype i) const
{
    qsizetype end = 0;
    const Source& s = SourceOf(i, &end);
    const qsizetype from = qMin<qsizetype>(s.base + at_[i] + 3, s.text.size());
    return QStringView(s.text).sliced(from, qMax<qsizetype>(0, end - from));
}

qsizetype TmtSubfields::IndexOf(QStringView code) const
{
    for (qsizetype i = 0; i < at_.size(); ++i)
        if (Code(i) == code)
            return i;
    return -1;
}

TmtLine TmtSubfields::operator[](qsizetype i) const
{
    TmtLine l;
    l.cmd = Code(i).toString();
    l.data = Value(i).trimmed().toString();
    return l;
}

TmtLine TmtSubfields::const_iterator::operator*() const
{
    return (*s_)[i_];
}

void ParseMtLine(TmtLine& line, const QString& text)
{
    // A new field only where the line starts with the form of a tag
    // (":86:", ":28C:"); any other colon is text of a continuation line
    // ("godz. 10:30:15").
    QChar sep = u'~';
    QStringView tag;
    if (const qsizetype start = TagEnd(text, tag); start >= 0) {
        QStringView raw = QStringView(text).mid(start);
        sep = raw.contains(u'~') ? QChar(u'~') : QChar(u'<');
        if (const qsizetype s = raw.indexOf(sep); s >= 0)
            raw.truncate(s);
        line.data = raw.trimmed().toString();
        line.cmd = tag.toString();
        line.subfields.clear();
    }
    // Each subfield is its separator's place: the code is the two characters
    // after it, the value runs to the next separator after the code.
    qsizetype at = text.indexOf(sep);
    if (at >= 0)
        line.subfields.Begin(text);
    while (at >= 0) {
        line.subfields.Add(at);
        at = text.indexOf(sep, qMin<qsizetype>(at + 3, text.size()));
    }
}

int AddMtLine(TmtLines& lines)
{
    lines.append(TmtLine());
    return int(lines.size()) - 1;
}

int FindMtTag(const TmtLines& lines, const QString& tag)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].cmd == tag)
            return i;
    LogToFile("Nie odnaleziono znacznika \"" + tag + "\"");
    return -1;
}

QString GetMtSubfield(const TmtLine& line, const QString& code)
{
    const qsizetype i = line.subfields.IndexOf(code);
    return i < 0 ? QString() : line.subfields.Value(i).trimmed().toString();
}

bool HasMtSubfield(const TmtLine& line, const QString& code)
{
    return line.subfields.IndexOf(code) >= 0;
}

void LogMtLine(const TmtLine& line)
{
    // One write for the line and its subfields (a write per line was a cost
    // of its own for every operation); each text made in one piece.
    QStringList l;
    l.reserve(line.subfields.size() + 1);
    auto dodaj = [&l](QStringView wciecie, QStringView cmd, QStringView data) {
        QString s;
        s.reserve(wciecie.size() + cmd.size() + 1 + data.size());
        s += wciecie;
        s += cmd;
        s += u':';
        s += data;
        l.append(std::move(s));
    };
    dodaj(QStringView(), line.cmd, line.data);
    for (qsizetype i = 0; i < line.subfields.size(); ++i)
        dodaj(u"   ", line.subfields.Code(i), line.subfields.Value(i).trimmed());
    LogLinesToFile(l);
}
