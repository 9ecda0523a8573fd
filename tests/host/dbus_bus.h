#pragma once
// A private D-Bus session bus for tests: its own dbus-daemon (--session), with
// HOME and XDG_DATA_HOME inside a temporary folder, so that activation files
// written there (qz -regserverperuser) are found and every program the bus
// starts keeps its data folder and log in that temporary folder.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <functional>
#include <memory>

class TestBus {
public:
    TestBus();   // starts the daemon; check ok()
    // A second bus for the same user: its programs share `other`'s HOME and
    // data folder (the same company, the same add-on data), as two sessions
    // of one user on one machine.
    explicit TestBus(const TestBus& other, int);
    ~TestBus();  // ends the programs the bus started that still hold a name, then the daemon

    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    QString root() const { return shared_.isEmpty() ? dir_.path() : shared_; }
    QString home() const { return root() + "/home"; }
    QString dataHome() const { return root() + "/data"; }
    // The data folder of the add-on under this bus's user ("<data>/QZ").
    QString qzDataDir() const { return dataHome() + "/QZ"; }
    // The user's activation file of "QZ.QZ".
    QString qzServiceFile() const { return dataHome() + "/dbus-1/services/QZ.QZ.service"; }

    // Environment of child processes: the bus address, HOME, XDG_DATA_HOME,
    // the offscreen window platform.
    QProcessEnvironment env() const;

    // The test's own connection to the bus (one per TestBus).
    QDBusConnection connection() const;
    // A further client connection, named `name` (disconnect it to leave the bus).
    QDBusConnection connect(const QString& name) const;
    void disconnect(const QString& name) const;

    // Runs a program with env() to its end; returns its exit code (-1 when it
    // did not end in time). Standard output and error go to `output`.
    int run(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 30000) const;
    // Starts a program with env() without waiting.
    std::unique_ptr<QProcess> start(const QString& program, const QStringList& args) const;

    // Whether a name has an owner on this bus, and the owner's process id (0: none).
    bool hasOwner(const QString& name) const;
    qint64 ownerPid(const QString& name) const;

    // Ends the owner of a name (a program this bus started), by its id.
    void killOwner(const QString& name) const;

    // Ends the bus daemon now (the bus goes away under its clients).
    void stopDaemon();

    // All lines of the add-on's log under qzDataDir(), in order.
    QStringList qzLogLines() const;

private:
    void Start();
    QTemporaryDir dir_;
    QString shared_;  // the root of the bus whose home this one shares
    QProcess daemon_;
    QString address_;
    QString connName_;
};

// A bus ready for module windows: the program registered, the ERP stand-in's
// company made (optima-sim init), and a UI script (QZ_UI_SCRIPT) that every
// program the bus starts reads anew. Failures of the set-up are reported;
// check ok().
class WindowBus {
public:
    WindowBus();
    // A second window bus of the same user on `other`'s company (no new
    // "init"): two sessions importing into one company at once.
    explicit WindowBus(WindowBus& other);
    bool ok() const { return ok_; }
    TestBus& bus() { return *bus_; }
    // What "optima-sim init" printed (its first line: the company file).
    const QString& InitOutput() const { return init_; }
    // Runs "optima-sim print --window <window> <args>" with that UI script and
    // waits for the program to end; answers the program's log lines (time
    // stamps cut off) from the last "Id=<window>" on, or none (a failure).
    QStringList Print(const QString& window, const QStringList& args, const QByteArray& script);
    // Starts such a print without waiting (see Print); Finish waits for it and
    // for the add-on of this bus to end, and answers the program's output.
    std::unique_ptr<QProcess> StartPrint(const QString& window, const QStringList& args, const QByteArray& script);
    QString Finish(QProcess& print);

private:
    QTemporaryFile script_;
    std::unique_ptr<TestBus> bus_;
    QString init_;
    bool ok_ = false;
};

// The log lines of one window's run: opened without "QZ Open Window Error"
// and closed ("QZ Window Closed.").
void ExpectOpenedAndClosed(const QStringList& lines);

// One module window reached through the bus: its window id, the UI script
// that answers the program (selection window, module window) and the list
// filter the ERP passes.
struct BusWindowCase {
    const char* window;
    const char* script;
    const char* filter;
};
// Each window run by "optima-sim print" on one window bus, in order,
// opened and closed (ExpectOpenedAndClosed).
void ExpectWindowsThroughBus(const QList<BusWindowCase>& cases);

// Processes events until `pred` holds or `timeoutMs` passed; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs);

// A call made without blocking the event loop (so that an object of this
// process can answer it); waits at most `timeoutMs`.
QDBusMessage CallAndWait(QDBusConnection bus, const QDBusMessage& call, int timeoutMs = 25000);

// The programs of the build.
QString QzProgram();
QString OptimaSimProgram();
