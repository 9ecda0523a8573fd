#pragma once
// Helpers shared by the tests.
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// How test output and test names show a QString (as text, not as bytes).
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

// Points DataDir, LogRoot and the log at a fresh temporary folder for one test
// and restores the previous values afterwards.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    QString path() const { return dir_.path(); }
    // All lines written to the log so far (every day file under LogRoot), in order.
    QStringList LogLines() const;

private:
    QTemporaryDir dir_;
    QString oldData_, oldRoot_, oldLogDir_, oldLogFile_, oldLogDate_;
};

// All lines of the day logs under a log root, files in name order.
QStringList ReadLogLines(const QString& logRoot);

// Path of a file under tests/fixtures of the source tree.
QString FixturePath(const QString& relative);
