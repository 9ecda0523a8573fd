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

}  // namespace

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
            block += (stamp + text).toUtf8() + "\r\n";
        f.write(block);
        f.close();
    } catch (...) {
        // The log is the error sink of the whole program: it never fails.
    }
}
