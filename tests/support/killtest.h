#pragma once
// Kill tests of the imports: a small program runs one import on a company
// database in a child process; the test sends it SIGKILL once its log holds a
// given number of success lines and then checks the database against the log.
#include <QString>
#include <QStringList>

namespace killtest {

struct Result {
    bool started = false;
    bool killed = false;       // SIGKILL was sent (the import had not ended yet)
    int exitCode = -1;         // when it ended by itself
    QStringList log;           // the child's log lines, time stamps cut off
};

// Starts `program` with `args`; polls the day logs under `logRoot` and sends
// SIGKILL when `killAfter` lines contain `marker` (0: never). Waits for the
// child to end, at most `timeoutMs` (then it is killed as well).
Result RunAndKill(const QString& program, const QStringList& args, const QString& logRoot, const QString& marker,
                  int killAfter, int timeoutMs = 450000);

// Several imports at once: each child is started (all before any is waited
// for) and runs to its end, at most `timeoutMs` (then it is killed).
// The results come in the children's order.
struct Child {
    QString program;
    QStringList args;
    QString logRoot;
};
QList<Result> RunTogether(const QList<Child>& children, int timeoutMs = 450000);

// The texts that follow `marker` in the log lines that contain it (lines of
// rolled-back work, "(wycofano) ...", left out).
QStringList After(const QStringList& log, const QString& marker);

// For the child: DataDir and LogRoot under `dataDir`, the log folders ready.
void PrepareChild(const QString& dataDir);

// The child's start: when `argumentsOk` is false, `usage` goes to stderr and
// the answer is false (the child ends with 2); else PrepareChild on the
// argument at `dataDirArg` (the data folder).
bool StartChild(const QStringList& args, bool argumentsOk, const char* usage, int dataDirArg = 1);

}  // namespace killtest
