/*
 * Runs kill-test children as separate processes and reads their logs back. RunAndKill polls the
 * day logs with MarkedLines while one child runs and sends SIGKILL once enough marked lines
 * appear. RunTogether starts several children first and then waits for each under one shared
 * deadline. Both hand back the log with time stamps cut by WithoutStamps, and After pulls out the
 * marked texts a test checks against the database. PrepareChild and StartChild are the child's
 * side: they point the process-wide DataDir and LogRoot at its data folder.
 */
#include "tests/support/killtest.h"

#include "core/globals.h"
#include "core/log.h"
#include "tests/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <memory>
#include <vector>
#include <cstdio>

namespace killtest {

namespace {
// Cuts the first 24 characters of every line, which are the time stamp and its space; a shorter
// line becomes empty.
QStringList WithoutStamps(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& l : lines)
        out << l.mid(24);  // "yyyy-mm-dd hh:nn:ss.zzz "
    return out;
}

// The lines of the day logs under `logRoot` that hold `marker`, counted in
// the bytes: the poll below runs every few milliseconds beside the child, and
// reading every line into text would take the core the child needs.
qsizetype MarkedLines(const QString& logRoot, const QByteArray& marker)
{
    qsizetype n = 0;
    // Every log*.txt in any subfolder of logRoot counts; a file that cannot be opened is skipped.
    QDirIterator it(logRoot, {"log*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = f.readAll();
        // After a match the search goes on from that line's end, so a line holding the marker
        // twice counts once. A match on a last line without a newline is counted and ends that
        // file's scan.
        for (qsizetype at = all.indexOf(marker); at >= 0;) {
            ++n;
            const qsizetype eol = all.indexOf('\n', at);
            if (eol < 0)
                break;
            at = all.indexOf(marker, eol);
        }
    }
    return n;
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
    // The deadline starts only once the child is running, so its start-up time is not charged to
    // timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    const QByteArray markerBytes = marker.toUtf8();
    while (p.state() != QProcess::NotRunning) {
        // A killAfter of 0 or less never kills. This check comes before the deadline's, so a child
        // that reaches its count just as time runs out is reported as killed.
        if (killAfter > 0 && MarkedLines(logRoot, markerBytes) >= killAfter) {
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            r.killed = true;
            break;
        }
        // A timeout kills the child as well but leaves killed false, so the result shows killed
        // false and exitCode -1.
        if (deadline.hasExpired()) {
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            break;
        }
        // Each pass waits at most 2 ms, which sets how often the logs are counted.
        p.waitForFinished(2);
    }
    // Reaps the child, whether it was killed or ended by itself, before its log is read.
    p.waitForFinished(30000);
    // exitCode is set only for a child that ended normally on its own; a killed or crashed child
    // keeps -1.
    if (!r.killed && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.log = WithoutStamps(ReadLogLines(logRoot));
    return r;
}

QList<Result> RunTogether(const QList<Child>& children, int timeoutMs)
{
    std::vector<std::unique_ptr<QProcess>> ps;
    QList<Result> results;
    for (const Child& c : children) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(c.program);
        p->setArguments(c.args);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start();
        ps.push_back(std::move(p));
    }
    // One deadline serves all the children: each one gets what the earlier waits left. qMax keeps
    // every wait at least 1 ms once that time is used up.
    QDeadlineTimer deadline(timeoutMs);
    for (qsizetype i = 0; i < children.size(); ++i) {
        QProcess& p = *ps[size_t(i)];
        Result r;
        r.started = p.waitForStarted(30000);
        if (r.started) {
            // A child not finished within the remaining time is killed and marked killed, unlike a
            // timeout in RunAndKill.
            if (!p.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())))) {
                ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                r.killed = true;
                p.waitForFinished(30000);
            } else if (p.exitStatus() == QProcess::NormalExit) {
                r.exitCode = p.exitCode();
            }
        }
        // The log is read even for a child that never started.
        r.log = WithoutStamps(ReadLogLines(children[i].logRoot));
        results << r;
    }
    return results;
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
    // Overwrites the process-wide DataDir and LogRoot; LogRoot becomes dataDir/log.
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
    // Precondition: args has an entry at dataDirArg whenever argumentsOk is true.
    PrepareChild(args.at(dataDirArg));
    return true;
}

}  // namespace killtest
