#include "tests/support/killtest.h"

#include "core/globals.h"
#include "core/log.h"
#include "tests/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>

namespace killtest {

namespace {
QStringList WithoutStamps(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& l : lines)
        out << l.mid(24);  // "yyyy-mm-dd hh:nn:ss.zzz "
    return out;
}
}  // namespace

Result RunAndKill(const QString& program, const QStringList& args, const QString& logRoot, const QString& marker,
                  int killAfter, int timeoutMs)
{
    Result r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    r.started = p.waitForStarted(30000);
    if (!r.started)
        return r;
    QDeadlineTimer deadline(timeoutMs);
    while (p.state() != QProcess::NotRunning) {
        if (killAfter > 0 && ReadLogLines(logRoot).filter(marker).size() >= killAfter) {
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            r.killed = true;
            break;
        }
        if (deadline.hasExpired()) {
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            break;
        }
        p.waitForFinished(2);
    }
    p.waitForFinished(30000);
    if (!r.killed && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.log = WithoutStamps(ReadLogLines(logRoot));
    return r;
}

QStringList After(const QStringList& log, const QString& marker)
{
    QStringList out;
    for (const QString& l : log) {
        // Lines of work that was rolled back name nothing in the database.
        if (l.startsWith(QStringLiteral("(wycofano) ")))
            continue;
        const int at = l.indexOf(marker);
        if (at >= 0)
            out << l.mid(at + marker.size());
    }
    return out;
}

void PrepareChild(const QString& dataDir)
{
    QDir().mkpath(dataDir);
    DataDir = dataDir;
    LogRoot = DataDir + "/log";
    PrepareLogFolders();
}

bool StartChild(const QStringList& args, bool argumentsOk, const char* usage, int dataDirArg)
{
    if (!argumentsOk) {
        std::fprintf(stderr, "%s\n", usage);
        return false;
    }
    PrepareChild(args.at(dataDirArg));
    return true;
}

}  // namespace killtest
