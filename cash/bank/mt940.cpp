#include "cash/bank/mt940.h"

#include "core/log.h"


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
    qsizetype at = text.indexOf(sep);
    while (at >= 0) {
        TmtLine sub;
        sub.cmd = text.mid(at + 1, 2);
        const qsizetype from = at + 1 + sub.cmd.size();
        const qsizetype next = text.indexOf(sep, from);
        sub.data = QStringView(text).mid(from, next < 0 ? -1 : next - from).trimmed().toString();
        line.subfields.append(std::move(sub));
        at = next;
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
    for (const TmtLine& s : line.subfields)
        if (s.cmd == code)
            return s.data;
    return QString();
}

bool HasMtSubfield(const TmtLine& line, const QString& code)
{
    for (const TmtLine& s : line.subfields)
        if (s.cmd == code)
            return true;
    return false;
}

void LogMtLine(const TmtLine& line)
{
    // One write for the line and its subfields (a write per line was a cost
    // of its own for every operation); each text made in one piece.
    QStringList l;
    l.reserve(line.subfields.size() + 1);
    auto dodaj = [&l](QStringView wciecie, const TmtLine& t) {
        QString s;
        s.reserve(wciecie.size() + t.cmd.size() + 1 + t.data.size());
        s += wciecie;
        s += t.cmd;
        s += u':';
        s += t.data;
        l.append(std::move(s));
    };
    dodaj(QStringView(), line);
    for (const TmtLine& s : line.subfields)
        dodaj(u"   ", s);
    LogLinesToFile(l);
}
