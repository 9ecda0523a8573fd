/*
 * Starts a private dbus-daemon for a test and runs the build's programs against it, with HOME,
 * XDG_DATA_HOME and the session bus address pointing into a temporary folder. TestBus owns the
 * daemon: Start reads the address the daemon prints and opens one named connection, from whose
 * name every further client connection is derived. The destructor kills the holders of the
 * add-on's two names, drops that connection and only then stops the daemon. WindowBus sets
 * QZ_UI_SCRIPT only while its TestBus starts, so the daemon is launched with it in its
 * environment. Before each print it rewrites the script, then waits for QZ.QZ to leave the bus and
 * reads the log.
 */
#include "tests/host/dbus_bus.h"

#include "tests/testsupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/types.h>

namespace {
// Connection names are process-wide in QDBusConnection and connecting under a used name returns
// the existing connection, so each TestBus takes the next number; two buses in one test thus get
// qz-test-bus-1 and qz-test-bus-2.
std::atomic<int> gBusCounter{0};
}

QString QzProgram()
{
    return QString(QZ_BINARY_DIR) + "/bin/qz";
}

QString OptimaSimProgram()
{
    return QString(QZ_BINARY_DIR) + "/bin/optima-sim";
}

// Polls with up to 20 ms of event processing and a 10 ms sleep per round; after expiry pred() is
// asked once more, so a condition that became true in the last sleep still counts.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// The call is asynchronous and a local event loop runs while waiting, so an object registered by
// this same process can still answer. The extra second on the single shot only ends the loop if
// finished never arrives; reply() then returns the call's current state, an error if it did not
// finish.
QDBusMessage CallAndWait(QDBusConnection bus, const QDBusMessage& call, int timeoutMs)
{
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending.reply();
}

TestBus::TestBus()
{
    Start();
}

// shared_ is set before Start, so root(), and with it home() and dataHome(), name the first bus's
// folders; mkpath on folders that already exist succeeds.
TestBus::TestBus(const TestBus& other, int) : shared_(other.root())
{
    Start();
}

void TestBus::Start()
{
    QDir().mkpath(home());
    QDir().mkpath(dataHome());
    QProcessEnvironment e = env();
    // For a new bus address_ is still empty, so env() inserts no address; removing it keeps the
    // daemon off the bus the test itself was started on.
    e.remove("DBUS_SESSION_BUS_ADDRESS");
    daemon_.setProcessEnvironment(e);
    daemon_.setProgram("dbus-daemon");
    // --print-address=1 writes the bus address to standard output, which is read below.
    daemon_.setArguments({"--session", "--nofork", "--print-address=1"});
    // A test that dies takes its bus with it (and the bus the programs it started).
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start();
    if (!daemon_.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(10000);
    QByteArray out;
    // Output arrives in chunks; reading stops once a whole line is in or after ten seconds.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        daemon_.waitForReadyRead(200);
        out += daemon_.readAllStandardOutput();
    }
    // With no address ok() is false and no connection is made, so connName_ stays empty and the
    // destructor skips the disconnect.
    address_ = QString::fromUtf8(out).trimmed().section('\n', 0, 0);
    if (address_.isEmpty())
        return;
    connName_ = QString("qz-test-bus-%1").arg(++gBusCounter);
    QDBusConnection::connectToBus(address_, connName_);
}

TestBus::~TestBus()
{
    // Owner lookups go through the bus, so they are only tried while the daemon still runs.
    if (!address_.isEmpty() && daemon_.state() != QProcess::NotRunning) {
        for (const char* name : {"QZ.QZ", "QZ.OptimaSim"})
            killOwner(name);
    }
    // The test's connection is dropped before the daemon goes away beneath it.
    if (!connName_.isEmpty())
        QDBusConnection::disconnectFromBus(connName_);
    stopDaemon();
}

void TestBus::stopDaemon()
{
    if (daemon_.state() != QProcess::NotRunning) {
        // SIGTERM first; SIGKILL only when the daemon has not ended after five seconds.
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
}

QProcessEnvironment TestBus::env() const
{
    // DISPLAY and WAYLAND_DISPLAY are removed so children use the offscreen platform and never
    // reach a real display.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", home());
    e.insert("XDG_DATA_HOME", dataHome());
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    if (!address_.isEmpty())
        e.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    return e;
}

QDBusConnection TestBus::connection() const
{
    return QDBusConnection(connName_);
}

QDBusConnection TestBus::connect(const QString& name) const
{
    // Names are prefixed with this bus's connection name, so the same `name` on two buses gives
    // two connections; asking twice on one bus returns the same one.
    return QDBusConnection::connectToBus(address_, connName_ + "-" + name);
}

void TestBus::disconnect(const QString& name) const
{
    QDBusConnection::disconnectFromBus(connName_ + "-" + name);
}

// Returns -1 when the program does not start, does not end within timeoutMs or crashes. On a
// timeout the output read so far is still handed back before the kill.
int TestBus::run(const QString& program, const QStringList& args, QString* output, int timeoutMs) const
{
    QProcess p;
    p.setProcessEnvironment(env());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    const bool ended = p.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<QProcess> TestBus::start(const QString& program, const QStringList& args) const
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env());
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    // The start is not checked here; the caller reads the process's state.
    p->waitForStarted(10000);
    return p;
}

bool TestBus::hasOwner(const QString& name) const
{
    QDBusConnection c = connection();
    if (!c.isConnected())
        return false;
    return c.interface()->isServiceRegistered(name).value();
}

qint64 TestBus::ownerPid(const QString& name) const
{
    QDBusConnection c = connection();
    if (!c.isConnected() || !hasOwner(name))
        return 0;
    QDBusReply<uint> pid = c.interface()->servicePid(name);
    return pid.isValid() ? pid.value() : 0;
}

void TestBus::killOwner(const QString& name) const
{
    const qint64 pid = ownerPid(name);
    // The test process may own a name on its own connection; it is never killed.
    if (pid > 0 && pid != QCoreApplication::applicationPid()) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        // Waits until the bus has dropped the name, so the next owner can take it.
        WaitFor([&] { return !hasOwner(name); }, 5000);
    }
}

QStringList TestBus::qzLogLines() const
{
    return ReadLogLines(qzDataDir() + "/log");
}

WindowBus::WindowBus()
{
    // The script file is opened first so its name exists before it goes into the environment.
    if (!script_.open()) {
        ADD_FAILURE() << "no UI script file";
        return;
    }
    qputenv("QZ_UI_SCRIPT", script_.fileName().toUtf8());
    bus_ = std::make_unique<TestBus>();
    qunsetenv("QZ_UI_SCRIPT");
    if (!bus_->ok()) {
        ADD_FAILURE() << "no bus";
        return;
    }
    QString out;
    // qz registers its activation file before optima-sim init runs; out is overwritten each round,
    // so after the loop it holds what init printed.
    for (const auto& [program, args] : {std::pair<QString, QStringList>{QzProgram(), {"-regserverperuser"}},
                                        std::pair<QString, QStringList>{OptimaSimProgram(), {"init"}}}) {
        if (bus_->run(program, args, &out) != 0) {
            ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": " << out.toStdString();
            return;
        }
    }
    init_ = out;
    ok_ = true;
}

WindowBus::WindowBus(WindowBus& other)
{
    if (!script_.open() || !other.ok()) {
        ADD_FAILURE() << "no UI script file or no first bus";
        return;
    }
    qputenv("QZ_UI_SCRIPT", script_.fileName().toUtf8());
    // The second bus shares the first one's root, so init is not run again and init_ is copied.
    bus_ = std::make_unique<TestBus>(other.bus(), 0);
    qunsetenv("QZ_UI_SCRIPT");
    if (!bus_->ok()) {
        ADD_FAILURE() << "no bus";
        return;
    }
    init_ = other.init_;
    ok_ = true;
}

std::unique_ptr<QProcess> WindowBus::StartPrint(const QString& window, const QStringList& args,
                                                const QByteArray& script)
{
    // Truncate, rewind and flush, so the program that reads the script sees exactly this one and
    // none of the previous, longer one.
    script_.resize(0);
    script_.seek(0);
    script_.write(script);
    script_.flush();
    return bus_->start(OptimaSimProgram(), QStringList{"print", "--window", window} + args);
}

QString WindowBus::Finish(QProcess& print)
{
    const bool ended = print.waitForFinished(180000);
    const QString out = QString::fromUtf8(print.readAll());
    EXPECT_TRUE(ended && print.exitStatus() == QProcess::NormalExit && print.exitCode() == 0) << out.toStdString();
    if (!ended) {
        print.kill();
        print.waitForFinished(5000);
    }
    // The add-on must leave QZ.QZ before the next print, or that print would find the old owner.
    EXPECT_TRUE(WaitFor([this] { return !bus_->hasOwner("QZ.QZ"); }, 90000));
    return out;
}

QStringList WindowBus::Print(const QString& window, const QStringList& args, const QByteArray& script)
{
    script_.resize(0);
    script_.seek(0);
    script_.write(script);
    script_.flush();
    QString out;
    EXPECT_EQ(bus_->run(OptimaSimProgram(), QStringList{"print", "--window", window} + args, &out, 180000), 0)
        << out.toStdString();
    // The add-on ends after the print returns; under the sanitizers and a
    // loaded machine its exit (leak check included) can take a while.
    EXPECT_TRUE(WaitFor([this] { return !bus_->hasOwner("QZ.QZ"); }, 90000));
    QStringList t;
    for (const QString& l : bus_->qzLogLines())
        t << l.mid(24);
    // The log grows over all prints on this bus; the last exact "Id=<window>" line starts this
    // run's lines.
    const int id = t.lastIndexOf("Id=" + window);
    if (id < 0) {
        ADD_FAILURE() << "no Id=" << window.toStdString() << " in the log:\n" << t.join('\n').toStdString();
        return {};
    }
    return t.mid(id);
}

void ExpectOpenedAndClosed(const QStringList& lines)
{
    EXPECT_TRUE(lines.filter("QZ Open Window Error").isEmpty()) << lines.join('\n').toStdString();
    // Index 0 is the Id line, so the closing line must come after it.
    EXPECT_GT(lines.indexOf("QZ Window Closed."), 0) << lines.join('\n').toStdString();
}

void ExpectWindowsThroughBus(const QList<BusWindowCase>& cases)
{
    // One bus serves every case in turn, each print waiting for the add-on to end first.
    WindowBus run;
    ASSERT_TRUE(run.ok());
    for (const BusWindowCase& c : cases) {
        SCOPED_TRACE(c.window);
        ExpectOpenedAndClosed(run.Print(c.window, {"--filter", c.filter}, c.script));
    }
}
