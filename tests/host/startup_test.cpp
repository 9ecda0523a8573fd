// Start-up: switches, activation files, the decimal separator, the hidden
// main window, and the program started by hand or in install mode.
#include "core/globals.h"
#include "core/qzerror.h"
#include "common/optimaobj.h"
#include "host/comserver.h"
#include "host/dummy.h"
#include "host/startup.h"
#include "platform/automation/activation.h"
#include "qz_version.h"
#include "tests/host/dbus_bus.h"
#include "tests/support/readonly.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sstream>

namespace {

QStringList Texts(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << l.mid(24);
    return out;
}

TEST(StartMode, SwitchesAreReadWithSlashOrDashInAnyCase)
{
    const struct {
        QStringList args;
        TStartMode mode;
    } cases[] = {
        {{}, TStartMode::Normal},
        {{"install"}, TStartMode::Normal},
        {{"regserver"}, TStartMode::Normal},  // a switch needs its "/" or "-"
        {{"/regserver"}, TStartMode::RegServer},
        {{"-REGSERVER"}, TStartMode::RegServer},
        {{"/UnRegServer"}, TStartMode::UnregServer},
        {{"-regserverperuser"}, TStartMode::RegServerPerUser},
        {{"/UNREGSERVERPERUSER"}, TStartMode::UnregServerPerUser},
        {{"-Embedding"}, TStartMode::Automation},
        {{"/automation"}, TStartMode::Automation},
        {{"x", "-Embedding"}, TStartMode::Automation},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(ParseStartMode(c.args)), static_cast<int>(c.mode)) << c.args.join(' ').toStdString();
}

TEST(ActivationFile, ExecLineQuotesWhatTheBusWouldSplit)
{
    EXPECT_EQ(automation::ServiceFileText("QZ.QZ", "/opt/qz/bin/qz", {"-Embedding"}),
              "[D-BUS Service]\nName=QZ.QZ\nExec=/opt/qz/bin/qz -Embedding\n");
    EXPECT_EQ(automation::QuoteExecArgument("/home/jan/Moje programy/qz"), "'/home/jan/Moje programy/qz'");
    EXPECT_EQ(automation::QuoteExecArgument("/tmp/it's/qz"), "'/tmp/it'\\''s/qz'");
    EXPECT_EQ(automation::QuoteExecArgument("/tmp/$HOME;x"), "'/tmp/$HOME;x'");
    EXPECT_EQ(automation::QuoteExecArgument(""), "''");

    EXPECT_EQ(automation::ServicesFolder(false, "/usr/bin/qz"), "/usr/share/dbus-1/services");
    EXPECT_EQ(automation::ServicesFolder(false, "/usr/local/bin/qz"), "/usr/local/share/dbus-1/services");
    EXPECT_EQ(automation::ServicesFolder(false, "/opt/qz/qz"), "/usr/local/share/dbus-1/services");
    EXPECT_EQ(automation::ServicesFolder(true, "/usr/bin/qz"),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/dbus-1/services");
}

TEST(ActivationFile, PerUserFileIsWrittenAndRemoved)
{
    const QString path = automation::ServiceFilePath("QZ.Test", true, "/opt/qz");
    QFile::remove(path);
    automation::WriteServiceFile("QZ.Test", "/opt/q z/qz", {"-Embedding"}, true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "[D-BUS Service]\nName=QZ.Test\nExec='/opt/q z/qz' -Embedding\n");
    f.close();
    EXPECT_TRUE(automation::RemoveServiceFile("QZ.Test", true, "/opt/qz"));
    EXPECT_FALSE(automation::RemoveServiceFile("QZ.Test", true, "/opt/qz"));
    EXPECT_THROW(automation::WriteServiceFile("QZ.Test", "qz", {}, true), QzError);
}

// The machine-wide activation file is read by the bus of every user: the
// file readable by all and its folders open to all, also under the
// program's umask (its own files are owner-only), also where an earlier
// registration left the folders owner-only; a per-user file stays the user's.
TEST(ActivationFile, MachineWideFileIsReadableByAllPerUserStaysOwnerOnly)
{
    QTemporaryDir dir;
    const mode_t old = ::umask(077);
    const auto mode = [](const QString& p) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        return st.st_mode & 07777;
    };
    const QString share = dir.path() + "/share";
    automation::WriteServiceFileIn(share + "/dbus-1/services", "QZ.Test", "/opt/qz/qz", {"-Embedding"}, true);
    EXPECT_EQ(mode(share + "/dbus-1/services/QZ.Test.service"), 0644u);
    for (const QString& d : {share, share + "/dbus-1", share + "/dbus-1/services"})
        EXPECT_EQ(mode(d), 0755u) << d.toStdString();

    const QString earlier = dir.path() + "/earlier/dbus-1/services";
    ASSERT_TRUE(QDir().mkpath(earlier));  // owner-only under this umask
    automation::WriteServiceFileIn(earlier, "QZ.Test", "/opt/qz/qz", {"-Embedding"}, true);
    EXPECT_EQ(mode(earlier + "/QZ.Test.service"), 0644u);
    EXPECT_EQ(mode(earlier), 0755u);
    EXPECT_EQ(mode(dir.path() + "/earlier/dbus-1"), 0755u);

    const QString own = dir.path() + "/own/dbus-1/services";
    automation::WriteServiceFileIn(own, "QZ.Test", "/opt/qz/qz", {"-Embedding"}, false);
    EXPECT_EQ(mode(own + "/QZ.Test.service"), 0600u);
    EXPECT_EQ(mode(own), 0700u);
    ::umask(old);
}

TEST(DecimalSeparator, ProcessDefaultsUseAPointWhateverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_EQ(QLocale().toString(1.5), "1,5");
    SetProcessDecimalSeparator();
    EXPECT_EQ(QLocale().toString(1.5), "1.5");
    bool ok = false;
    EXPECT_DOUBLE_EQ(QLocale().toDouble("2.25", &ok), 2.25);
    EXPECT_TRUE(ok);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 3.75);
    EXPECT_STREQ(buf, "3.75");
    std::ostringstream os;
    os << 4.5;
    EXPECT_EQ(os.str(), "4.5");
}

class HiddenWindow : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete OptimaObj;
        OptimaObj = nullptr;
    }
    TempDataDir data;
};

TEST_F(HiddenWindow, CreationLogsVersionAndMachineAndStaysHidden)
{
    auto* w = new TDummy();
    const QStringList t = Texts(data.LogLines());
    ASSERT_GE(t.size(), 2);
    EXPECT_EQ(t[0], "QZ v" QZ_VERSION_STRING);
    EXPECT_TRUE(QRegularExpression("^INFO: comp name: [^|]*\\| ip:[0-9.]*\\| v:[0-9]*\\| osname:[^|]*\\| "
                                   "osbuild:[0-9]+\\.[0-9]+\\|[^|]*\\| dateformat: [^|]*\\| datesep: [^|]?\\| "
                                   "decimalsep: .$")
                    .match(t[1])
                    .hasMatch())
        << t[1].toStdString();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "QZ     v" QZ_VERSION_STRING);
    EXPECT_EQ(w->size(), QSize(300, 130));
    EXPECT_FALSE(w->Button5->isVisibleTo(w));
    EXPECT_FALSE(w->sendWCO->isVisibleTo(w));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 3000);
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_EQ(w->Memo3->toPlainText().size(), InstalledScriptText().size() - 23);  // CR LF shown as one line end

    // With a context the timer does not count; without one it counts, and
    // acts only at the second tick.
    OptimaObj = new TOptimaObj();
    w->Timer1Timer();
    EXPECT_EQ(DummyTicks, 0);
    delete OptimaObj;
    OptimaObj = nullptr;
    w->Timer1Timer();
    EXPECT_EQ(DummyTicks, 1);
    EXPECT_FALSE(w->isVisible());
    w->Timer1->stop();

    delete w;
    EXPECT_EQ(Texts(data.LogLines()).last(), "dummy destroyed");
}

TEST(InstalledScript, TextIsTheLaunchingScriptOfTheScriptPrint)
{
    const QString s = InstalledScriptText();
    EXPECT_EQ(s.size(), 543);
    const QStringList lines = s.split("\r\n");
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines[23], "");
    EXPECT_EQ(lines[0], "[SQL]");
    EXPECT_EQ(lines[3], "@PAR ?@HS250|Filtr|Filtr:\"\"@? PAR@ ");
    EXPECT_EQ(lines[9], "rApp = new ActiveXObject('QZ.QZ'); ");
    EXPECT_EQ(lines[15], "try \\{");
    EXPECT_EQ(lines[16], "   rApp.UstawObiekt(CurrentObject);");
    EXPECT_EQ(lines[22], "rApp.PokazOkno('x');");
}

// "install" (any case, first argument) registers the server for the user and
// ends without showing anything.
TEST(Program, InstallModeRegistersForTheUserAndEnds)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    QString out;
    EXPECT_EQ(bus.run(QzProgram(), {"Install"}, &out, 20000), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(bus.qzServiceFile()));
    const QStringList t = Texts(bus.qzLogLines());
    EXPECT_EQ(t.filter(QRegularExpression("^try to dllregserver at start h\\.\\d+$")).size(), 1) << t.join('\n').toStdString();
    EXPECT_EQ(t.filter("self.visible").size(), 0);
    EXPECT_EQ(t.last(), "dummy destroyed");
}

// Without a display (no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM, or
// a display that cannot be reached): registration needs none and goes
// through; a start that needs windows says so in Polish on its error output
// and ends with a status of its own - never Qt's abort.
TEST(Program, WithoutADisplayRegistersAndOtherwiseSaysWhy)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    QProcessEnvironment bezEkranu = bus.env();
    bezEkranu.remove("QT_QPA_PLATFORM");
    QProcessEnvironment zlyEkran = bezEkranu;
    zlyEkran.insert("DISPLAY", ":97");  // no X server answers there
    const struct {
        const char* co;
        QProcessEnvironment env;
        QStringList args;
        int status;
        bool zarejestrowany;  // the user's activation file after the run
    } przypadki[] = {
        {"rejestracja", bezEkranu, {"-regserverperuser"}, 0, true},
        {"wyrejestrowanie", bezEkranu, {"-unregserverperuser"}, 0, false},
        {"install", bezEkranu, {"INSTALL"}, 0, true},
        {"wywołanie z Optimy", bezEkranu, {"-Embedding"}, kBezEkranu, true},
        {"uruchomienie ręczne", bezEkranu, {}, kBezEkranu, true},
        {"ekran nieosiągalny", zlyEkran, {"-Embedding"}, kBezEkranu, true},
        // A display named but unreachable (a stale SSH forwarding):
        // registration never touches it.
        {"wyrejestrowanie, ekran nieosiągalny", zlyEkran, {"-unregserverperuser"}, 0, false},
        {"rejestracja, ekran nieosiągalny", zlyEkran, {"-regserverperuser"}, 0, true},
        {"wyrejestrowanie przed install", bezEkranu, {"-unregserverperuser"}, 0, false},
        {"install, ekran nieosiągalny", zlyEkran, {"INSTALL"}, 0, true},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.co);
        QProcess p;
        p.setProcessEnvironment(c.env);
        p.start(QzProgram(), c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), c.status) << err.toStdString();
        EXPECT_EQ(QFileInfo::exists(bus.qzServiceFile()), c.zarejestrowany) << err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(err.contains(QString::fromUtf8("QZ: brak ekranu"))) << err.toStdString();
            EXPECT_FALSE(err.contains("This application failed to start")) << err.toStdString();
        } else {
            EXPECT_FALSE(err.contains("platform plugin")) << err.toStdString();
            EXPECT_FALSE(err.contains("could not connect to display")) << err.toStdString();
        }
    }
}

// A second add-on started by the bus while another holds the name (the bus
// does not queue it): it ends at once, and its log says that another
// running QZ has the name - it never stays without a name, waiting.
TEST(Program, ASecondAddOnWhileTheNameIsTakenEndsAndSaysWhy)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    std::unique_ptr<QProcess> first = bus.start(QzProgram(), {"-Embedding"});
    ASSERT_TRUE(WaitFor([&] { return bus.hasOwner("QZ.QZ"); }, 30000));
    const qint64 owner = bus.ownerPid("QZ.QZ");
    std::unique_ptr<QProcess> second = bus.start(QzProgram(), {"-Embedding"});
    // Well within the wait of a started add-on for its first call (30 s).
    const bool ended = second->waitForFinished(15000);
    EXPECT_TRUE(ended) << "the second add-on stays without the name";
    if (ended) {
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_NE(second->exitCode(), 0);
    }
    const QStringList t = Texts(bus.qzLogLines());
    EXPECT_EQ(t.filter(QString::fromUtf8("QZ: nazwa QZ.QZ na magistrali sesji jest zajęta przez inny działający "
                                         "program QZ (proces %1) - wywołania Optimy obsługuje tamten program, ten "
                                         "kończy pracę.")
                           .arg(owner))
                  .size(),
              1)
        << t.join('\n').toStdString();
    // The first one still answers.
    EXPECT_EQ(bus.ownerPid("QZ.QZ"), owner);
    second->kill();
    second->waitForFinished(10000);
    first->kill();
    first->waitForFinished(10000);
}

// Started by hand, with no call arriving: the second tick of the hidden
// window's timer shows it, starts the program again with "install" (which
// registers the server for the user) and runs the installation. Without a
// session bus the server cannot be registered; that is logged and start-up
// goes on.
TEST(Program, StartedByHandRegistersThroughItsWorkerAndEnds)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    QProcess p;
    QProcessEnvironment env = bus.env();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.root() + "/no-bus");
    // Nobody answers the installation dialog: an empty UI script closes it.
    QFile script(bus.root() + "/ui-script.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("close\n");
    script.close();
    env.insert("QZ_UI_SCRIPT", script.fileName());
    p.setProcessEnvironment(env);
    // The copy started by the worker inherits these; they stay open after
    // the first program ended.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QzProgram(), {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(bus.qzServiceFile()); }, 15000))
        << bus.qzLogLines().join(QChar(10)).toStdString();
    ASSERT_TRUE(WaitFor([&] { return Texts(bus.qzLogLines()).count("dummy destroyed") == 2; }, 15000));

    const QStringList t = Texts(bus.qzLogLines());
    auto at = [&](const QString& prefix) {
        for (int i = 0; i < t.size(); ++i)
            if (t[i].startsWith(prefix))
                return i;
        return -1;
    };
    EXPECT_GE(at("QZ:Init:ComServer creation failed"), 0) << t.join('\n').toStdString();
    EXPECT_GT(at("self.visible..."), at("QZ:Init:ComServer creation failed"));
    EXPECT_GT(at("try to run regserver thread. h."), at("self.visible..."));
    EXPECT_GT(at("try to install in O! h."), at("try to run regserver thread. h."));
    EXPECT_GE(at("try to regserver. h."), 0);
    EXPECT_GE(at("try to dllregserver at start h."), 0);
    EXPECT_EQ(t.filter("DllRegisterServer nie powiodło się.").size(), 0);
}

// A log that cannot be written at start-up (its folder read-only, a FIFO at
// the day's file's name) never keeps the add-on off the bus: it takes its
// name at once and answers the ERP's calls, with the warning box held for
// the window the call opens (nobody answers a box here: one shown before
// the name would hold the program there for ever). The FIFO is never
// opened for the log, so it holds nothing either.
TEST(Program, ALogThatCannotBeWrittenNeverKeepsTheAddOnOffTheBus)
{
    struct Przypadek {
        const char* co;
        std::function<bool(const TestBus&, std::unique_ptr<ReadOnly>&)> zrob;
    } przypadki[] = {
        {"folder dziennika tylko do odczytu",
         [](const TestBus& bus, std::unique_ptr<ReadOnly>& ro) {
             const QString log = bus.qzDataDir() + "/log";
             if (!QDir().mkpath(log))
                 return false;
             ro = std::make_unique<ReadOnly>(log);
             return ro->ok();
         }},
        {"kolejka FIFO w miejscu pliku dziennika",
         [](const TestBus& bus, std::unique_ptr<ReadOnly>&) {
             const QDate d = QDate::currentDate();
             const QString folder = bus.qzDataDir() + "/log/" + d.toString("yyyy") + "/" + d.toString("MM");
             return QDir().mkpath(folder) &&
                    ::mkfifo(QFile::encodeName(folder + "/log" + d.toString("yyMMdd") + ".txt").constData(), 0600) == 0;
         }},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.co);
        TestBus bus;
        ASSERT_TRUE(bus.ok());
        std::unique_ptr<ReadOnly> ro;
        if (!c.zrob(bus, ro)) {
            std::printf("pominięto: %s - nie da się tu tego przygotować\n", c.co);
            continue;
        }
        std::unique_ptr<QProcess> qz = bus.start(QzProgram(), {"-Embedding"});
        const bool onBus = WaitFor([&] { return bus.hasOwner("QZ.QZ"); }, 30000);
        EXPECT_TRUE(onBus) << "the add-on did not take its name on the bus";
        if (onBus) {
            const QDBusMessage reply = CallAndWait(
                bus.connection(), QDBusMessage::createMethodCall("QZ.QZ", "/QZ", "QZ.ClassFactory", "CreateObject"), 20000);
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        }
        qz->kill();
        qz->waitForFinished(10000);
        ro.reset();
    }
}

// A termination signal (SIGTERM from the system, SIGINT from a terminal,
// SIGHUP at the session's end) ends the add-on cleanly, its log saying
// which signal ended it: with no window, and with a module window open
// (closed as a later call from the ERP closes it).
TEST(Program, ATerminationSignalEndsTheAddOnAndItsLogSaysWhich)
{
    struct {
        int sygnal;
        const char* nazwa;
        bool okno;
    } const przypadki[] = {
        {SIGTERM, "SIGTERM", false},
        {SIGINT, "SIGINT", false},
        {SIGHUP, "SIGHUP", false},
        {SIGTERM, "SIGTERM", true},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(std::string(c.nazwa) + (c.okno ? " z otwartym oknem" : ""));
        std::unique_ptr<WindowBus> okna;
        std::unique_ptr<TestBus> wlasna;
        std::unique_ptr<QProcess> wydruk, qz;
        TestBus* bus = nullptr;
        qint64 pid = 0;
        if (c.okno) {
            okna = std::make_unique<WindowBus>();
            ASSERT_TRUE(okna->ok());
            bus = &okna->bus();
            // The till reports' window, left open by the person.
            wydruk = okna->StartPrint("29045", {}, "wait 300\nselect 3\nwait 60000\nclose\n");
            ASSERT_TRUE(WaitFor([&] { return bus->qzLogLines().join('\n').contains("VaRar running..."); }, 60000))
                << bus->qzLogLines().join('\n').toStdString();
            pid = bus->ownerPid("QZ.QZ");
        } else {
            wlasna = std::make_unique<TestBus>();
            ASSERT_TRUE(wlasna->ok());
            bus = wlasna.get();
            qz = bus->start(QzProgram(), {"-Embedding"});
            ASSERT_TRUE(WaitFor([&] { return bus->hasOwner("QZ.QZ"); }, 30000));
            const QDBusMessage reply = CallAndWait(
                bus->connection(), QDBusMessage::createMethodCall("QZ.QZ", "/QZ", "QZ.ClassFactory", "CreateObject"),
                30000);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            pid = bus->ownerPid("QZ.QZ");
        }
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), c.sygnal), 0);
        EXPECT_TRUE(WaitFor([&] { return !bus->hasOwner("QZ.QZ"); }, 30000));
        if (!qz) {
            ASSERT_TRUE(WaitFor([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 30000))
                << "the add-on did not end";
        }
        // The ERP's print is answered; its window was closed, not lost.
        if (wydruk) {
            EXPECT_TRUE(wydruk->state() == QProcess::NotRunning || wydruk->waitForFinished(30000));
        }
        if (qz) {
            // Ended by the program itself, not by the signal.
            ASSERT_TRUE(qz->state() == QProcess::NotRunning || qz->waitForFinished(30000));
            EXPECT_EQ(qz->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(qz->exitCode(), 0);
        }
        const QStringList t = Texts(bus->qzLogLines());
        const QString wszystko = t.join('\n');
        const QString otrzymano = QString::fromUtf8("Otrzymano sygnał ") + c.nazwa + " - program kończy pracę";
        int i = -1;
        for (int k = 0; k < t.size() && i < 0; ++k)
            if (t[k].startsWith(otrzymano))
                i = k;
        ASSERT_GE(i, 0) << wszystko.toStdString();
        EXPECT_EQ(t.last(), QString::fromUtf8("Program zakończony sygnałem ") + c.nazwa + ".") << wszystko.toStdString();
        EXPECT_GT(t.lastIndexOf("dummy destroyed"), i) << wszystko.toStdString();
        if (c.okno) {
            EXPECT_GT(t.lastIndexOf("QZ Window Closed."), i) << wszystko.toStdString();
        }
    }
}

}  // namespace
