#include "cash/bank/mt940.h"

#include "core/log.h"

#include <QRegularExpression>

void ParseMtLine(TmtLine& line, const QString& text)
{
    // A new field only where the line starts with the form of a tag
    // (":86:", ":28C:"); any other colon is text of a continuation line
    // ("godz. 10:30:15").
    static const QRegularExpression tag(QStringLiteral("^\\s*:([0-9]{2}[A-Za-z]?|NS):"));
    QChar sep = u'~';
    if (const QRegularExpressionMatch m = tag.match(text); m.hasMatch()) {
        QString raw = text.mid(m.capturedEnd(0));
        sep = raw.contains(u'~') ? QChar(u'~') : QChar(u'<');
        const int s = raw.indexOf(sep);
        if (s >= 0)
            raw.truncate(s);
        line.data = raw.trimmed();
        line.cmd = m.captured(1);
        line.subfields.clear();
    }
    int at = text.indexOf(sep);
    while (at >= 0) {
        TmtLine sub;
        sub.cmd = text.mid(at + 1, 2);
        const int from = at + 1 + int(sub.cmd.size());
        const int next = text.indexOf(sep, from);
        sub.data = (next < 0 ? text.mid(from) : text.mid(from, next - from)).trimmed();
        line.subfields.append(sub);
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
    // of its own for every operation).
    QStringList l{line.cmd + ":" + line.data};
    for (const TmtLine& s : line.subfields)
        l << "   " + s.cmd + ":" + s.data;
    LogLinesToFile(l);
}
