/*
 * Tests the platform helpers against real processes and files. It covers window lookup and message
 * posting over D-Bus, registry reads backed by QSettings INI files, special folders and version
 * fields, appending to files, inserting into a QIODevice, delays that keep processing events,
 * running console programs with captured output and a time limit, and owner-only file permissions.
 * A global gtest environment starts a private dbus-daemon before any test and points
 * DBUS_SESSION_BUS_ADDRESS at it. FakeErp then publishes a window list on that bus and records
 * every posted message, so tests compare the recorded posts with expected tuples.
 */
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "qz_version.h"
#include "tests/testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <sys/prctl.h>
#include <tuple>

// ---------------------------------------------------------------------------
// A private session bus for the whole test program, so that no test touches
// the user's own bus, and a stand-in for the ERP's window service on it.

namespace {

// Starts a dbus-daemon as a child process and keeps the bus address it prints; SetUp runs once
// before the first test and TearDown once after the last.
class PrivateSessionBus : public ::testing::Environment {
public:
    void SetUp() override
    {
        daemon_ = new QProcess;
        daemon_->setProgram("dbus-daemon");
        daemon_->setArguments({"--session", "--nofork", "--print-address=1"});
        // PR_SET_PDEATHSIG makes the kernel send SIGTERM to the daemon if the test process dies
        // without reaching TearDown.
        daemon_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon_->start();
        if (daemon_->waitForStarted(5000)) {
            QElapsedTimer t;
            t.start();
            // --print-address=1 writes the address as one line on standard output; this waits up
            // to 5 s for that line, polling in 100 ms steps.
            while (!daemon_->canReadLine() && t.elapsed() < 5000)
                daemon_->waitForReadyRead(100);
            address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
        }
        // If no address was read, the variable is left as it was, and the first Windows test fails
        // on the empty address_.
        if (!address_.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    void TearDown() override
    {
        if (daemon_) {
            daemon_->terminate();
            daemon_->waitForFinished(3000);
            delete daemon_;
            daemon_ = nullptr;
        }
    }
    // Public so that tests can assert that the private bus exists.
    static QString address_;

private:
    QProcess* daemon_ = nullptr;
};
QString PrivateSessionBus::address_;
// Registering during static initialisation makes gtest set up this environment before any test
// runs; gtest takes ownership of the object.
[[maybe_unused]] const auto* const kBusEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

}  // namespace

// One window as the fake service reports it: handle, title and class name, all as strings.
struct ErpWindow {
    QString handle, title, className;
};
Q_DECLARE_METATYPE(ErpWindow)

QDBusArgument& operator<<(QDBusArgument& a, const ErpWindow& w)
{
    // The three fields go out as one D-Bus structure, in the same order that operator>> reads them
    // back.
    a.beginStructure();
    a << w.handle << w.title << w.className;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, ErpWindow& w)
{
    a.beginStructure();
    a >> w.handle >> w.title >> w.className;
    a.endStructure();
    return a;
}

using Post = std::tuple<QString, uint, qlonglong, qlonglong>;

// Exports its public slots under the D-Bus interface named in Q_CLASSINFO. ListWindows returns the
// fixed list; PostMessage records every call, known handle or not, and returns whether the handle
// is in the list.
class FakeErpWindows : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QZ.OptimaSim.Windows")
public:
    // Set before the object moves to its thread and only read afterwards, so it is not locked.
    QList<ErpWindow> windows;
    QList<Post> Posts() const
    {
        // The lock is needed because PostMessage runs on FakeErp's thread while the test thread
        // reads the posts.
        QMutexLocker l(&m_);
        return posts_;
    }

public slots:
    QList<ErpWindow> ListWindows() { return windows; }
    bool PostMessage(const QString& handle, uint msg, qlonglong wParam, qlonglong lParam)
    {
        QMutexLocker l(&m_);
        // The call is recorded before the handle check, so posts to unknown handles also appear in
        // Posts().
        posts_ << Post{handle, msg, wParam, lParam};
        for (const ErpWindow& w : windows)
            if (w.handle == handle)
                return true;
        return false;
    }

private:
    mutable QMutex m_;
    QList<Post> posts_;
};

namespace {

// The ERP's window service on a connection of its own, answered by a thread
// of its own (the caller blocks on its calls).
class FakeErp {
public:
    // The meta types are registered before the object is exported, so the ErpWindow list can be
    // marshalled. The service sits on a separate named connection, so calls from the code under
    // test cross the bus.
    explicit FakeErp(QList<ErpWindow> windows)
    {
        qDBusRegisterMetaType<ErpWindow>();
        qDBusRegisterMetaType<QList<ErpWindow>>();
        obj_ = new FakeErpWindows;
        obj_->windows = std::move(windows);
        // Because the object moves before the thread starts, its slots run on thread_, and that
        // thread can answer while the test thread blocks in a D-Bus call.
        obj_->moveToThread(&thread_);
        thread_.start();
        QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-erp");
        // The && chain stops at the first failure, and any failure leaves ok_ false.
        ok_ = c.isConnected() && c.registerObject("/Windows", obj_, QDBusConnection::ExportAllSlots) &&
              c.registerService("QZ.OptimaSim");
    }
    // Teardown runs in reverse order: the name and object leave the bus, the connection closes,
    // the thread stops, and only then is the object deleted, once nothing can call into it.
    ~FakeErp()
    {
        {
            // Scoped so that this handle is released before disconnectFromBus runs.
            QDBusConnection c(QString("fake-erp"));
            c.unregisterService("QZ.OptimaSim");
            c.unregisterObject("/Windows");
        }
        QDBusConnection::disconnectFromBus("fake-erp");
        thread_.quit();
        thread_.wait();
        delete obj_;
    }
    bool ok() const { return ok_; }
    QList<Post> Posts() const { return obj_->Posts(); }

private:
    QThread thread_;
    FakeErpWindows* obj_ = nullptr;
    bool ok_ = false;
};

// Only 202 has the ERP main-window title, 101 is a list window, and 303 has an empty title, which
// an exact-title search for an empty string finds.
const QList<ErpWindow> kErpWindows = {
    {"101", QString::fromUtf8("Lista dokumentów"), "TfrmLista"},
    {"303", "", "TApplication"},
    {"202", "[Firma Demo] Comarch ERP Optima", "TfrmMain"},
};

}  // namespace

TEST(Windows, WithoutTheErpOnTheBusNoErpWindowIsFound)
{
    // Stops here if the private daemon did not start, so the test never reaches the user's own
    // session bus.
    ASSERT_FALSE(PrivateSessionBus::address_.isEmpty()) << "dbus-daemon did not start";
    TempDataDir d;
    EXPECT_FALSE(FindWindowByTitlePart("optima"));
    PostToOptimaWindow(5, 7);
    ASSERT_FALSE(d.LogLines().isEmpty());
    // The log prefix "SOW[5:7]" carries both arguments, and the line says that no message was
    // sent.
    EXPECT_TRUE(d.LogLines().last().endsWith("SOW[5:7]:nie znaleziono okna Comarch ERP Optima - komunikat nie został wysłany"));
}

TEST(Windows, FindsOwnAndErpWindowsByTitle)
{
    FakeErp erp(kErpWindows);
    ASSERT_TRUE(erp.ok());
    QWidget own;
    own.setWindowTitle(QString::fromUtf8("Import dokumentów - QZ"));

    // The match is on part of the title and ignores case, so "optima" finds window 202.
    const TWindowRef optima = FindWindowByTitlePart("optima");
    EXPECT_EQ(optima.erpHandle, "202");
    EXPECT_EQ(optima.className, "TfrmMain");
    // An empty text matches nothing, and an unknown text gives a reference that tests false.
    EXPECT_FALSE(FindWindowByTitlePart(""));
    EXPECT_FALSE(FindWindowByTitlePart("nie ma takiego okna"));
    const TWindowRef mine = FindWindowByTitlePart(QString::fromUtf8("IMPORT DOKUMENTÓW"));
    // This program's own widgets are searched too; a hit fills widget and leaves erpHandle empty.
    EXPECT_EQ(mine.widget.data(), &own);
    EXPECT_TRUE(mine.erpHandle.isEmpty());

    // With true, the text may be any part of the title. With false, the whole title must match,
    // ignoring case, so "lista" misses, while an empty text finds window 303, whose title is
    // empty.
    EXPECT_EQ(FindTopWindow("] comarch erp optima", true).erpHandle, "202");
    EXPECT_FALSE(FindTopWindow("", true));
    EXPECT_EQ(FindTopWindow(QString::fromUtf8("lista dokumentów"), false).erpHandle, "101");
    EXPECT_FALSE(FindTopWindow("lista", false));
    EXPECT_EQ(FindTopWindow("", false).erpHandle, "303");
}

TEST(Windows, PostToOptimaWindowPostsTheMessageThenMaximises)
{
    TempDataDir d;
    FakeErp erp(kErpWindows);
    ASSERT_TRUE(erp.ok());
    // Each call posts twice to window 202: first message 0x1000, then a fixed second message. The
    // first argument becomes lParam and only the low 32 bits of the second become wParam, so
    // 2^32+7 arrives as 7.
    PostToOptimaWindow(5, (qint64(1) << 32) + 7);
    PostToOptimaWindow(-1, 3);
    const QList<Post> expected = {
        Post{"202", 0x1000u, 7, 5},  Post{"202", 0x0112u, 0xF030, 0},
        Post{"202", 0x1000u, 3, -1}, Post{"202", 0x0112u, 0xF030, 0},
    };
    EXPECT_EQ(erp.Posts(), expected);
    // No "SOW[" line is logged when the window is found.
    EXPECT_TRUE(d.LogLines().filter("SOW[").isEmpty());
    // A window of this program takes no window messages.
    QWidget own;
    own.setWindowTitle("Okno");
    TWindowRef ref;
    ref.widget = &own;
    EXPECT_FALSE(PostWindowMessage(ref, 0x1000, 1, 2));
}

TEST(Windows, FrontAndCaption)
{
    // A null window throws QzError; a real widget does not.
    EXPECT_THROW(UstawNaPierwszymPlanie(nullptr), QzError);
    QWidget w;
    w.setWindowTitle("Import XML");
    EXPECT_NO_THROW(UstawNaPierwszymPlanie(&w));
    DopiszWersjeDoTytulu(&w);
    // The version is appended after five spaces and a "v".
    EXPECT_EQ(w.windowTitle(), QString("Import XML     v") + QZ_VERSION_STRING);
}

// ---------------------------------------------------------------------------

TEST(Registry, ReadsValuesThroughSettingsIgnoringCase)
{
    TempDataDir d;
    // Redirects user-scope INI settings into the data folder, so the registry file being read
    // belongs to this test's TempDataDir.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, d.path() + "/config");
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "QZ", "registry");
        // The key is written with '/' between groups, while the code under test is queried with
        // backslash paths.
        s.setValue("SOFTWARE/CDN/CDN Opt!ma/CDN Opt!ma/Login/KonfigConnectStr", "NET:CDN_KNF_Konfiguracja,SERWER\\OPTIMA");
        s.sync();
    }
    // The file written above is the one that RegistryFilePath names for the current user.
    EXPECT_TRUE(QFile::exists(RegistryFilePath(TRegRoot::CurrentUser)));
    EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, "SOFTWARE\\CDN\\CDN Opt!ma\\CDN Opt!ma\\Login", "KonfigConnectStr"),
              "NET:CDN_KNF_Konfiguracja,SERWER\\OPTIMA");
    // Both the key path and the value name match regardless of case.
    EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, "software\\cdn\\cdn opt!ma\\CDN OPT!MA\\login", "konfigconnectstr"),
              "NET:CDN_KNF_Konfiguracja,SERWER\\OPTIMA");
    const int lines = d.LogLines().size();
    // A missing value under an existing key gives an empty string and logs nothing; a missing key
    // also gives empty but logs "not found".
    EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, "SOFTWARE\\CDN\\CDN Opt!ma\\CDN Opt!ma\\Login", "Brak"), "");
    EXPECT_EQ(d.LogLines().size(), lines);
    EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, "SOFTWARE\\Nie\\Ma", "X"), "");
    EXPECT_TRUE(d.LogLines().last().endsWith("Key \"SOFTWARE\\Nie\\Ma\" not found!"));
}

TEST(SpecialFoldersAndVersion, Fields)
{
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), LocalAppDataFolder());
    // The folder path has no trailing slash, and the unknown id 99 gives an empty string.
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA).endsWith('/'));
    EXPECT_EQ(GetSpecialFolderPath(99), "");

    // Field 3 of this test program's own version data equals QZ_VERSION_STRING, both through the
    // executable shortcut and through the path form.
    EXPECT_EQ(GetExeVersionField(3), QZ_VERSION_STRING);
    EXPECT_EQ(GetFileVersionField(QCoreApplication::applicationFilePath(), 3), QZ_VERSION_STRING);
    // Field numbers run from 1 to 11; 0 and 12 give an empty string.
    EXPECT_EQ(GetExeVersionField(0), "");
    EXPECT_EQ(GetExeVersionField(12), "");
    // A file with no version data gives the same Polish placeholder for every valid field.
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(GetFileVersionField("/bin/sh", k), "Brak tej informacji...") << k;
    EXPECT_EQ(VersionKeyName(3), "FileVersion");
    EXPECT_EQ(VersionKeyName(11), "ReleaseDate");
}

TEST(Files, AppendWithoutLineEndsAndSwallowErrors)
{
    TempDataDir d;
    const QString p = d.path() + "/pwd.txt";
    // Text is written as UTF-8, and no line end is added between calls.
    AppendToFile(p, QString::fromUtf8("Zażółć"));
    AppendToFile(p, "1");
    // The bytes are written as given, so B9 and CR LF are stored without translation.
    AppendToFileAnsi(p, QByteArray("\xB9\r\n", 3));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QString::fromUtf8("Zażółć1").toUtf8() + QByteArray("\xB9\r\n", 3));
    // A missing folder, and a path that is a directory, both fail silently instead of throwing.
    EXPECT_NO_THROW(AppendToFile(d.path() + "/brak/folderu/x.txt", "a"));
    EXPECT_NO_THROW(AppendToFileAnsi(d.path(), "a"));
}

TEST(Streams, InsertKeepsThePosition)
{
    QBuffer b;
    b.setData("hello");
    ASSERT_TRUE(b.open(QIODevice::ReadWrite));
    // The position before any insert is 2, and it must still be 2 at the end.
    b.seek(2);
    StreamInsertStr(b, 0, "ab");
    EXPECT_EQ(b.data(), "abhello");
    // An offset past the end appends.
    StreamInsertStr(b, 100, "!");
    EXPECT_EQ(b.data(), "abhello!");
    StreamInsertStr(b, 4, "XY");
    EXPECT_EQ(b.data(), "abheXYllo!");
    // A negative offset inserts at the start.
    StreamInsertStr(b, -3, "<");
    EXPECT_EQ(b.data(), "<abheXYllo!");
    // The position stays at byte 2 by number and does not follow its old text: reading 3 bytes
    // from 2 in "<abheXYllo!" gives "bhe".
    EXPECT_EQ(b.pos(), 2);
    EXPECT_EQ(b.read(3), "bhe");
}

TEST(Waiting, DelayAndYieldProcessEvents)
{
    QElapsedTimer t;
    t.start();
    // Zero and negative delays return at once.
    DelayMs(0);
    DelayMs(-5);
    EXPECT_LT(t.elapsed(), 50);

    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    t.restart();
    // The wait runs the event loop, so the zero-length timer queued before it fires within the 60
    // ms.
    DelayMs(60);
    EXPECT_GE(t.elapsed(), 59);
    EXPECT_TRUE(fired);

    fired = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { fired = true; }, Qt::QueuedConnection);
    // Handles events that are already queued, here a queued lambda, and then returns.
    YieldMessages();
    EXPECT_TRUE(fired);
}

// ---------------------------------------------------------------------------
// Console programs

namespace {

// Saves the global ProgramDir when created and restores it when destroyed, so a test that changes
// it leaves later tests unaffected.
struct ProgramDirGuard {
    QString old = ProgramDir;
    ~ProgramDirGuard() { ProgramDir = old; }
};

// Writes an sh script and adds execute permission for its owner.
QString WriteScript(const QString& dir, const QString& name, const QByteArray& body)
{
    const QString p = dir + "/" + name;
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return p;
}

}  // namespace

TEST(RunAndCapture, CapturesWholeLinesOfBothStreams)
{
    TempDataDir d;
    // The lines are: 600 bytes; 254 'a's, then a two-byte UTF-8 character whose bytes end at byte
    // 256, then CR LF; a line on standard error; a line with a NUL byte; and a last line with no
    // newline.
    const QString script = WriteScript(d.path(), "prog.sh",
                                       "head -c 600 /dev/zero | tr '\\0' x; echo\n"
                                       "head -c 254 /dev/zero | tr '\\0' a; printf '\\305\\274\\r\\n'\n"
                                       "echo 'błąd' >&2\n"
                                       "printf 'a\\000b\\n'\n"
                                       "printf 'bez końca'\n");
    // Output is appended, so the line already in the list stays first.
    QStringList out{"stara linia"};
    bool timedOut = true;
    ASSERT_TRUE(RunAndCapture(script, {}, out, 10000, &timedOut));
    EXPECT_FALSE(timedOut);
    const QStringList expected{"stara linia", QString(600, 'x'), QString(254, 'a') + QString::fromUtf8("ż"),
                               QString::fromUtf8("błąd"), "ab", QString::fromUtf8("bez końca")};
    // Standard error is merged in order, the CR is dropped, the NUL byte vanishes, and the
    // unterminated last line is kept.
    EXPECT_EQ(out, expected);
}

TEST(RunAndCapture, ArgumentsGoVerbatimAndTheProgramStartsInDataDir)
{
    TempDataDir d;
    // pwd -P prints the canonical working directory, then each argument on its own line.
    const QString script = WriteScript(d.path(), "args.sh", "pwd -P\nprintf '%s\\n' \"$@\"\n");
    QStringList out;
    // Spaces, quotes, $HOME, an empty string and * must reach the script unchanged, so no shell
    // may interpret them.
    const QStringList args{"a b", "\"; echo zle", "$HOME", "", "*"};
    ASSERT_TRUE(RunAndCapture(script, args, out, 10000));
    // One line for the directory plus one for each argument, the empty one included.
    ASSERT_EQ(out.size(), 6);
    // Comparing canonical paths stays correct even when the temporary folder's path passes through
    // a symlink.
    EXPECT_EQ(out[0], QDir(d.path()).canonicalPath());
    EXPECT_EQ(out.mid(1), args);
}

TEST(RunAndCapture, ProgramsAreLookedForInTheProgramFolderOnly)
{
    TempDataDir d;
    ProgramDirGuard g;
    ProgramDir = d.path();
    QStringList out{"stara linia"};
    // A missing full path, a missing name in the program folder, a name found only on PATH and an
    // empty name all fail and add no lines.
    EXPECT_FALSE(RunAndCapture(d.path() + "/nie_ma.exe", {}, out));
    EXPECT_FALSE(RunAndCapture("232_read.exe", {}, out));
    EXPECT_FALSE(RunAndCapture("sh", {"-c", "echo z PATH"}, out));  // on the search path, not in the program folder
    EXPECT_FALSE(RunAndCapture("", {}, out));
    EXPECT_EQ(out, QStringList{"stara linia"});
    WriteScript(d.path(), "232_read.exe", "echo odczyt \"$1\"\n");
    // Once the script exists in ProgramDir, the same bare name runs, and its argument is passed
    // through.
    EXPECT_TRUE(RunAndCapture("232_read.exe", {"dane.txt"}, out));
    EXPECT_EQ(out, (QStringList{"stara linia", "odczyt dane.txt"}));
    // A file that is not executable cannot be started.
    QFile plain(d.path() + "/plain.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // plain.txt exists in the program folder but lacks execute permission.
    EXPECT_FALSE(RunAndCapture("plain.txt", {}, out));
}

TEST(RunAndCapture, AHangingProgramIsEndedWithItsChildrenAndTheWindowStaysResponsive)
{
    TempDataDir d;
    // The script starts a 30 s sleep in the background, saves its pid, prints one line and waits,
    // so ending only the shell would leave the sleep running.
    const QString script = WriteScript(d.path(), "hang.sh", "sleep 30 &\necho $! > child.pid\necho start\nwait\n");
    int ticks = 0;
    QTimer tick;
    // The 10 ms timer counts event-loop turns; at least 10 during the 400 ms limit shows that
    // events keep being processed.
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QStringList out;
    bool timedOut = false;
    QElapsedTimer t;
    t.start();
    // A timeout still returns true; the flag tells the cases apart, and output printed before the
    // program was ended is kept.
    ASSERT_TRUE(RunAndCapture(script, {}, out, 400, &timedOut));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(out, QStringList{"start"});
    EXPECT_GE(ticks, 10);
    // The log gives the limit in seconds: 400 ms appears as "0.4 s".
    EXPECT_TRUE(d.LogLines().last().contains("nie zakończył pracy w ciągu 0.4 s"));

    QFile pidFile(d.path() + "/child.pid");
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t child = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(child, 0);
    bool gone = false;
    // Polls 100 times at 20 ms intervals; the child counts as ended once its /proc entry is gone
    // or its state is Z, a zombie.
    for (int i = 0; i < 100 && !gone; ++i) {
        QFile stat(QString("/proc/%1/stat").arg(child));
        gone = !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        if (!gone)
            QThread::msleep(20);
    }
    EXPECT_TRUE(gone) << "the program's child is still running";
}

TEST(RunAndCapture, QuickWorkIsNotTimedOut)
{
    TempDataDir d;
    const QString script = WriteScript(d.path(), "quick.sh", "sleep 0.2\necho gotowe\nexit 3\n");
    QStringList out;
    bool timedOut = true;
    // A nonzero exit status (3) still returns true, and 0.2 s is well within the 10 s limit.
    EXPECT_TRUE(RunAndCapture(script, {}, out, 10000, &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(out, QStringList{"gotowe"});
}

#include "sysutils_test.moc"

// A file for secrets is owner-only from its creation on, whatever the umask,
// and an existing one readable by others is restricted before it is written.
TEST(SysUtils, OwnerOnlyFiles)
{
    QTemporaryDir d;
    // Under umask 022 new files would be 0644, so a 0600 result can only come from the code under
    // test.
    const mode_t oldMask = ::umask(022);
    const QString fresh = d.path() + "/pwd.txt";
    AppendToOwnerOnlyFile(fresh, "0A10B2");
    const QString old = d.path() + "/stary.cfg";
    {
        QFile o(old);  // 0644 under this umask
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write("a");
    }
    // The existing 0644 file is restricted to 0600 and then appended to, keeping its old content.
    AppendToOwnerOnlyFile(old, "b");
    ::umask(oldMask);
    for (const QString& p : {fresh, old}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << p.toStdString();
    }
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "ab");
    // Returns false when the folder does not exist instead of creating it.
    EXPECT_FALSE(PrepareOwnerOnlyFile(d.path() + "/brak/folderu/x.txt"));
}

// Company data under umask 022: the log (its day file and folders), a file
// appended to, and the folders made for data are the owner's alone; the
// process-wide measure makes every new file and folder so.
TEST(SysUtils, CompanyDataIsOwnerOnlyWhateverTheUmask)
{
    // Returns the permission bits; a failed stat is reported through the EXPECT and yields 0 from
    // the zeroed struct.
    const auto mode = [](const QString& p) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        return st.st_mode & 0777;
    };
    // The inner block destroys TempDataDir before the umask is restored.
    const mode_t oldMask = ::umask(022);
    {
        TempDataDir data;
        PrepareLogFolders();
        LogToFile("Kontrahent ABC, NIP 5260250274, 123,45 zł");
        ASSERT_TRUE(QFileInfo::exists(LogDir + "/" + LogFileName)) << LogDir.toStdString();
        EXPECT_EQ(mode(LogDir + "/" + LogFileName), 0600u);
        // The log's day folder, its parent and LogRoot are each 0700, not only the log file.
        EXPECT_EQ(mode(LogDir), 0700u);
        EXPECT_EQ(mode(QFileInfo(LogDir).path()), 0700u);
        EXPECT_EQ(mode(LogRoot), 0700u);

        // Plain AppendToFile also creates new files as 0600.
        AppendToFile(data.path() + "/tmplista.txt", "FA 1/2025");
        EXPECT_EQ(mode(data.path() + "/tmplista.txt"), 0600u);
        // Every level the call creates is 0700, and a second call on the existing path still
        // returns true.
        ASSERT_TRUE(MakeOwnerOnlyPath(data.path() + "/firma/dane"));
        EXPECT_EQ(mode(data.path() + "/firma"), 0700u);
        EXPECT_EQ(mode(data.path() + "/firma/dane"), 0700u);
        EXPECT_TRUE(MakeOwnerOnlyPath(data.path() + "/firma/dane"));

        // After this call, files and folders made with plain Qt calls come out 0600 and 0700
        // despite umask 022.
        RestrictNewFilesToOwner();
        QFile f(data.path() + "/wydruk.pdf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        EXPECT_EQ(mode(f.fileName()), 0600u);
        ASSERT_TRUE(QDir().mkdir(data.path() + "/kasa"));
        EXPECT_EQ(mode(data.path() + "/kasa"), 0700u);
    }
    ::umask(oldMask);
}
