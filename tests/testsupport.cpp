/*
 * Points the program's global data folder and log settings at a private temporary folder for one
 * test and puts them back afterwards, and reads back every log line written under a folder.
 * TempDataDir saves the five globals in its constructor and restores them in its destructor, so
 * code that logs must finish before it goes.
 */
#include "tests/testsupport.h"

#include "core/globals.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <algorithm>

TempDataDir::TempDataDir()
    : oldData_(DataDir), oldRoot_(LogRoot), oldLogDir_(LogDir), oldLogFile_(LogFileName), oldLogDate_(LogDate)
{
    DataDir = dir_.path();
    LogRoot = DataDir + "/log";
    LogDir.clear();
    LogFileName.clear();
    LogDate.clear();
}

TempDataDir::~TempDataDir()
{
    DataDir = oldData_;
    LogRoot = oldRoot_;
    LogDir = oldLogDir_;
    LogFileName = oldLogFile_;
    LogDate = oldLogDate_;
}

QStringList TempDataDir::LogLines() const
{
    return ReadLogLines(dir_.path());
}

QStringList ReadLogLines(const QString& logRoot)
{
    QStringList files;
    // Day files in any subfolder count, so a log kept in dated subfolders under the root is still
    // found.
    QDirIterator it(logRoot, {"log*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Directory iteration order is not fixed: sorting the full paths gives files in name order.
    std::sort(files.begin(), files.end());
    QStringList lines;
    for (const QString& f : files) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (QByteArray l : file.readAll().split('\n')) {
            // A CRLF line keeps its CR after the split on LF, so it is chopped here; blank lines,
            // such as the one after a final newline, are dropped.
            if (l.endsWith('\r'))
                l.chop(1);
            if (!l.isEmpty())
                lines << QString::fromUtf8(l);
        }
    }
    return lines;
}

QString FixturePath(const QString& relative)
{
    return QString(QZ_SOURCE_DIR) + "/tests/fixtures/" + relative;
}
