#include "common/core/log.h"

#include "common/core/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace {

// The installer's worker thread logs beside the main thread; one lock keeps
// the shared folder and file names consistent.
std::recursive_mutex& logMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::function<QDateTime()>& logClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime now()
{
    auto& c = logClock();
    return c ? c() : QDateTime::currentDateTime();
}

void makeDir(const QString& path)
{
    if (!QFileInfo::exists(path))
        QDir().mkdir(path);  // one level; a failure shows up as a lost line later
}

QString programBaseName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    int exe = name.indexOf(".exe", 0, Qt::CaseInsensitive);
    return exe >= 0 ? name.left(exe) : name;
}

void prepareLogFoldersAt(const QDateTime& t)
{
    if (!QFileInfo::exists(LogRoot)) {
        QDir().mkdir(LogRoot);
        const QString old = DataDir + "/log.txt";
        if (QFileInfo::exists(old))
            QFile::rename(old, DataDir + "/old_log.txt");  // fails silently when old_log.txt exists
    }
    LogDir = LogRoot + "/" + t.toString("yyyy");
    makeDir(LogDir);
    LogDir += "/" + t.toString("MM");
    makeDir(LogDir);
    LogFileName = "log" + LogDate + ".txt";
}

// Text from outside (a filter, a file's field) must not start a line of its
// own nor make a line without end: line breaks and every other control
// character are written as escapes, and a text is cut after a fixed length.
void AppendEscaped(QString& out, char16_t c)
{
    switch (c) {
    case u'\r': out += QLatin1String("\\r"); return;
    case u'\n': out += QLatin1String("\\n"); return;
    case u'\t': out += QLatin1String("\\t"); return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F)
        out += QString::asprintf("\\x%02X", unsigned(c));
    else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029)  // C1 controls (NEL) and Unicode line breaks
        out += QString::asprintf("\\u%04X", unsigned(c));
    else
        out += QChar(c);
}

bool NeedsEscape(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString LogLineText(const QString& text)
{
    QString out;
    out.reserve(qMin(text.size(), LogLineMaxChars) + 32);
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const qsizetype before = out.size();
        if (NeedsEscape(c)) {
            AppendEscaped(out, c);
        } else {
            out += QChar(c);
            // A surrogate pair stays whole.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                out += text[++i];
        }
        if (out.size() > LogLineMaxChars) {
            // The last character did not fit: back to the text before it.
            if (out.size() - before == 2 && QChar::isHighSurrogate(c))
                --i;
            out.truncate(before);
            break;
        }
    }
    if (i < text.size())
        out += QString("\u2026[obcięto %1 znaków]").arg(text.size() - i);
    return out;
}

void SetLogClock(std::function<QDateTime()> clock)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    logClock() = std::move(clock);
}

void PrepareLogFolders()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    try {
        prepareLogFoldersAt(now());
    } catch (...) {
    }
}

void LogToFile(const QString& text)
{
    LogLinesToFile({text});
}

void LogLinesToFile(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    try {
        std::lock_guard<std::recursive_mutex> lock(logMutex());
        const QDateTime t = now();
        const QString day = t.toString("yyMMdd");
        if (day != LogDate) {
            LogDate = day;
            prepareLogFoldersAt(t);
        }
        if (LogDir.trimmed().isEmpty())
            LogDir = LocalAppDataFolder() + "/" + programBaseName();
        makeDir(LogDir);
        if (LogFileName.trimmed().isEmpty())
            LogFileName = "log.txt";
        QFile f(LogDir + "/" + LogFileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QString stamp = t.toString("yyyy-MM-dd hh:mm:ss.zzz ");
        QByteArray block;
        for (const QString& text : lines)
            block += (stamp + LogLineText(text)).toUtf8() + "\r\n";
        f.write(block);
        f.close();
    } catch (...) {
        // The log is the error sink of the whole program: it never fails.
    }
}
