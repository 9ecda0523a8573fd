#include "core/globals.h"
#include "core/log.h"
#include "core/logjednostki.h"
#include "tests/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The process's file size limit lowered for as long as it lives: a write
// past `bytes` fails with EFBIG, as one on a full disk fails (the signal the
// kernel sends with it ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (pred())
            return true;
        ::usleep(10000);
    }
    return pred();
}

struct ClockGuard {
    explicit ClockGuard(QDateTime* t) { SetLogClock([t] { return *t; }); }
    ~ClockGuard() { SetLogClock({}); }
};

// A data folder of its own on the 14th of March, and the handler of a log
// that cannot be written recording what it is told.
struct FailingLogDay {
    TempDataDir d;
    QDateTime t{QDate(2025, 3, 14), QTime(8, 0)};
    ClockGuard g{&t};
    QStringList told;
    FailingLogDay() { SetLogWriteFailedHandler([this](const QString& opis) { told << opis; }); }
    ~FailingLogDay() { SetLogWriteFailedHandler({}); }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Log, LinesGoToDayFilesInYearAndMonthFoldersAcrossRollovers)
{
    TempDataDir d;
    QDateTime t(QDate(2024, 12, 31), QTime(23, 59, 59, 998));
    ClockGuard g(&t);
    PrepareLogFolders();
    EXPECT_EQ(LogFileName, "log.txt");  // start-up call: no day yet
    LogToFile("ostatnia linia roku zażółć");
    LogToFile("");
    t = QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 5));
    LogToFile("nowy rok");
    t = QDateTime(QDate(2025, 2, 1), QTime(0, 0, 1, 0));
    LogToFile("nowy miesiąc");
    t = QDateTime(QDate(2025, 2, 2), QTime(12, 0, 0, 0));
    LogToFile("nowy dzień");

    EXPECT_EQ(readAll(d.path() + "/log/2024/12/log241231.txt"),
              QByteArray("2024-12-31 23:59:59.998 ostatnia linia roku za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n"
                         "2024-12-31 23:59:59.998 \r\n"));
    EXPECT_EQ(readAll(d.path() + "/log/2025/01/log250101.txt"), QByteArray("2025-01-01 00:00:00.005 nowy rok\r\n"));
    EXPECT_TRUE(QFileInfo::exists(d.path() + "/log/2025/02/log250201.txt"));
    EXPECT_TRUE(QFileInfo::exists(d.path() + "/log/2025/02/log250202.txt"));
    EXPECT_EQ(LogDate, "250202");
}

TEST(Log, OldLogIsRenamedWhenTheTreeIsFirstMade)
{
    TempDataDir d;
    QFile old(d.path() + "/log.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stary log");
    old.close();
    PrepareLogFolders();
    EXPECT_FALSE(QFileInfo::exists(d.path() + "/log.txt"));
    EXPECT_EQ(readAll(d.path() + "/old_log.txt"), QByteArray("stary log"));
    EXPECT_TRUE(QFileInfo(LogRoot).isDir());
}

TEST(Log, EmptyLogDirFallsBackToProgramFolderUnderAppData)
{
    TempDataDir d;
    LogRoot = "/nonexistent-root/for/sure";  // folders cannot be made
    QDateTime t(QDate(2025, 3, 14), QTime(8, 0));
    ClockGuard g(&t);
    LogToFile("lost");  // LogDir points into the unreachable tree: the line is lost, nothing raises
    LogDir.clear();
    LogFileName.clear();
    LogDate = "250314";  // same day: no new folders
    LogToFile("fallback");
    QString expected = LocalAppDataFolder() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + "/log.txt";
    EXPECT_TRUE(readAll(expected).endsWith("fallback\r\n")) << expected.toStdString();
    QFile::remove(expected);
}

TEST(Log, UnwritableLogFileReturnsNormally)
{
    TempDataDir d;
    QDateTime t(QDate(2025, 3, 14), QTime(8, 0));
    ClockGuard g(&t);
    LogToFile("first");
    QString file = LogDir + "/" + LogFileName;
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    QFile(LogDir).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    LogToFile("second");  // lost (or written when running as root), never throws
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile(LogDir).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    LogToFile("third");
    EXPECT_TRUE(readAll(file).endsWith("third\r\n"));
}

// The day's file on a disk without room (the process's file size limit set
// to the file's present size, so that every append fails as on a full disk):
// the lines are lost, and the handler hears of it once for the whole spell,
// with the file and the reason; once writing works again the next spell is
// told again.
TEST(Log, AFullDiskIsToldOnceForEachSpellOfFailure)
{
    FailingLogDay day;
    QStringList& told = day.told;
    LogToFile("pierwsza");
    const QString file = LogDir + "/" + LogFileName;
    {
        FileSizeLimit full(QFileInfo(file).size());
        for (int i = 0; i < 5; ++i)
            LogToFile("utracona " + QString::number(i));
        LogLinesToFile({"a", "b"});
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Nie można zapisać dziennika programu (plik \"" + file + "\"): brak miejsca na "
                                   "dysku.")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("Zwolnij miejsce na dysku.")) << told[0].toStdString();
    EXPECT_FALSE(readAll(file).contains("utracona"));
    // Room again: written, and a later spell is told once more.
    LogToFile("znowu zapisana");
    EXPECT_TRUE(readAll(file).endsWith("znowu zapisana\r\n"));
    {
        FileSizeLimit full(QFileInfo(file).size());
        LogToFile("utracona");
        LogToFile("utracona");
    }
    EXPECT_EQ(told.size(), 2);
}

// Something other than a file at the day's file's name (a FIFO, which
// would hold a blocking open until a reader came, a device, a folder) is
// never opened for the log nor written to: the line is lost at once and the
// handler hears that no regular file stands there, naming what does. Once
// it is gone the log is written again. A device keeps its own mode.
TEST(Log, ANameThatIsNoRegularFileIsRefusedAtOnce)
{
    struct Przypadek {
        const char* co;
        std::function<bool(const QString&)> zrob;
        const char* rodzaj;
    } przypadki[] = {
        {"FIFO", [](const QString& f) { return ::mkfifo(QFile::encodeName(f).constData(), 0600) == 0; }, "kolejka FIFO"},
        {"dowiązanie do /dev/full", [](const QString& f) { return QFile::link("/dev/full", f); }, "urządzenie"},
        {"folder", [](const QString& f) { return QDir().mkdir(f); }, "folder"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.co);
        FailingLogDay day;
        QStringList& told = day.told;
        LogToFile("pierwsza");
        const QString file = LogDir + "/" + LogFileName;
        ASSERT_TRUE(QFile::remove(file));
        struct stat before {};
        ASSERT_EQ(::stat("/dev/full", &before), 0);
        ASSERT_TRUE(p.zrob(file));

        // On its own thread: an open that waits for a reader of the FIFO is
        // let go by one (opened here) and counted as a failure.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            LogToFile("utracona");
            LogToFile("utracona");
            done = true;
        });
        const bool inTime = WaitUntil([&] { return done.load(); }, 20000);
        int reader = -1;
        if (!inTime)
            reader = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (reader >= 0)
            ::close(reader);
        EXPECT_TRUE(inTime) << "the log waited at the FIFO";

        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].startsWith("Nie można zapisać dziennika programu (plik \"" + file +
                                       "\"): pod tą nazwą nie ma zwykłego pliku (" + QString::fromUtf8(p.rodzaj) + ")"))
            << told[0].toStdString();
        struct stat after {};
        ASSERT_EQ(::stat("/dev/full", &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);

        // Gone: the log is written again.
        if (QFileInfo(file).isDir())
            QDir().rmdir(file);
        else
            QFile::remove(file);
        LogToFile("znowu zapisana");
        EXPECT_EQ(readAll(file).count("\r\n"), 1);
        EXPECT_TRUE(readAll(file).endsWith("znowu zapisana\r\n"));
    }
}

// A text from outside cannot make lines of its own: every control character
// is escaped, and an overlong text is cut with a visible mark.
TEST(Log, ControlCharactersAreEscapedAndLongTextsCut)
{
    TempDataDir d;
    QDateTime t(QDate(2025, 3, 4), QTime(5, 6, 7, 8));
    ClockGuard g(&t);
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"a\r\n2025-03-04 05:06:07.008 QZ Window Closed.", "a\\r\\n2025-03-04 05:06:07.008 QZ Window Closed."},
        {QString::fromUtf8("x\0y\tz\x1b[31m\x7f", 11), "x\\x00y\\tz\\x1B[31m\\x7F"},
        {QString::fromUtf16(u"n\u0085l\u2028p\u2029"), "n\\u0085l\\u2028p\\u2029"},
        {QString::fromUtf8("zażółć \\ \"ok\""), QString::fromUtf8("zażółć \\ \"ok\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogLineText(c.in), c.out) << c.in.toStdString();

    // Exactly the limit: kept whole; one more: cut with the count of what was left out.
    const QString full(LogLineMaxChars, u'a');
    EXPECT_EQ(LogLineText(full), full);
    EXPECT_EQ(LogLineText(full + "bcd"), full + QString::fromUtf8("…[obcięto 3 znaki]"));
    // An escape or a surrogate pair is never split by the cut.
    const QString nearly(LogLineMaxChars - 2, u'a');
    EXPECT_EQ(LogLineText(nearly + "\n"), nearly + "\\n");
    EXPECT_EQ(LogLineText(nearly + "b\n"), nearly + "b" + QString::fromUtf8("…[obcięto 1 znak]"));
    const QString emoji = QString::fromUtf8("😀");
    EXPECT_EQ(LogLineText(QString(LogLineMaxChars - 1, u'a') + emoji),
              QString(LogLineMaxChars - 1, u'a') + QString::fromUtf8("…[obcięto 2 znaki]"));

    // Through the log file: one CR LF line per call, the forged line inside the first.
    const QString forged = QString("Set_Filtr:\"x\r\n2025-03-04 05:06:07.008 QZ Window Closed.") + QChar(0) + "\""
                           + QString(70000, u'f');
    LogToFile(forged);
    LogToFile("druga");
    const QByteArray bytes = readAll(d.path() + "/log/2025/03/log250304.txt");
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest after the last line end
    EXPECT_TRUE(lines[0].startsWith(
        "2025-03-04 05:06:07.008 Set_Filtr:\"x\\r\\n2025-03-04 05:06:07.008 QZ Window Closed.\\x00\"fff"));
    // 8192 units of text (three escapes made it 5 units longer) and the mark.
    const qsizetype kept = LogLineMaxChars - 5;
    EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8("ff…[obcięto %1 znaków]\r").arg(forged.size() - kept).toUtf8()))
        << lines[0].right(40).toStdString();
    EXPECT_EQ(lines[1], "2025-03-04 05:06:07.008 druga\r");
    EXPECT_FALSE(bytes.contains('\0'));
    EXPECT_EQ(bytes.count('\r'), 2);
}

TEST(Log, LinesOfAUnitAreWrittenWhenItCommitsAndMarkedWhenItRollsBack)
{
    TempDataDir d;
    PrepareLogFolders();
    {
        TLogJednostki u;
        LogToFile("Utworzono dokument: PA/1");
        EXPECT_TRUE(d.LogLines().filter("PA/1").isEmpty());  // not before the commit
        {
            TLogJednostki wewn;  // nested: handed to the outer one
            LogToFile("KB.Id=7");
            wewn.Zatwierdz();
        }
        EXPECT_TRUE(d.LogLines().filter("KB.Id=7").isEmpty());
        u.Zatwierdz();
    }
    EXPECT_EQ(d.LogLines().filter("Utworzono dokument: PA/1").size(), 1);
    EXPECT_EQ(d.LogLines().filter("KB.Id=7").size(), 1);
    {
        TLogJednostki u;
        LogToFile("Utworzono dokument: PA/2");
    }  // left without a commit: rolled back
    const QStringList l = d.LogLines();
    EXPECT_EQ(l.filter("Wycofano niezapisane zmiany").size(), 1);
    ASSERT_EQ(l.filter("PA/2").size(), 1);
    EXPECT_TRUE(l.filter("PA/2")[0].contains("(wycofano) Utworzono dokument: PA/2"));
    LogToFile("linia bez wstrzymania");
    EXPECT_EQ(d.LogLines().filter("linia bez wstrzymania").size(), 1);  // no hold left behind
}

namespace {

// Files of the temporary folder this program holds open: named ones, and
// those of no name (their link reads "... (deleted)" or "/#..." ).
QStringList OtwartePlikiW(const QString& folder)
{
    QStringList l;
    const QString kanon = QFileInfo(folder).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString cel = fd.symLinkTarget();
        if (cel.startsWith(kanon + "/"))
            l << cel;
    }
    return l;
}

}  // namespace

// The lines of a long unit wait in a temporary file of no name, not in
// memory: none is left in the temporary folder (a kill leaves nothing of
// them behind), and they come back whole and in order, rolled back
// (marked) or handed over.
TEST(Log, ALongUnitsLinesWaitInAFileOfNoName)
{
    TempDataDir d;
    PrepareLogFolders();
    QTemporaryDir tmp;
    const QByteArray bylo = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const int n = 60000;
    auto linia = [](int i) { return "wiersz " + QString::number(i) + " opisu operacji wyciągu bankowego ŁÓDŹ"; };
    {
        TLogJednostki u;
        for (int i = 0; i < n; ++i)
            LogToFile(linia(i));
        const QStringList otwarte = OtwartePlikiW(tmp.path());
        EXPECT_EQ(otwarte.size(), 1) << otwarte.join(", ").toStdString();
        EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }  // rolled back
    EXPECT_TRUE(OtwartePlikiW(tmp.path()).isEmpty());
    const QStringList l = d.LogLines().filter("opisu operacji wyciągu bankowego ŁÓDŹ");
    ASSERT_EQ(l.size(), n);
    for (int i = 0; i < n; i += 997)
        EXPECT_TRUE(l[i].contains("(wycofano) " + linia(i))) << l[i].toStdString();
    EXPECT_TRUE(l.last().contains("(wycofano) " + linia(n - 1)));
    {
        TLogJednostki u;
        for (int i = 0; i < n; ++i)
            LogToFile(linia(i));
        const QStringList przejete = u.Przejmij();
        ASSERT_EQ(przejete.size(), n);
        for (int i = 0; i < n; i += 997)
            EXPECT_EQ(przejete[i], linia(i));
        EXPECT_EQ(przejete.last(), linia(n - 1));
    }
    EXPECT_EQ(d.LogLines().filter("opisu operacji wyciągu bankowego ŁÓDŹ").size(), n);  // handed over: not written
    if (bylo.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", bylo);
}

// A long unit's lines (several megabytes of them) are written whole and in
// their order when it commits, though not as one piece.
TEST(Log, ALongUnitIsWrittenWholeAndInOrder)
{
    TempDataDir d;
    PrepareLogFolders();
    const int n = 60000;
    {
        TLogJednostki u;
        for (int i = 0; i < n; ++i)
            LogToFile("wiersz " + QString::number(i) + " opisu operacji wyciągu bankowego ŁÓDŹ");
        u.Zatwierdz();
    }
    const QStringList l = d.LogLines().filter("opisu operacji wyciągu bankowego ŁÓDŹ");
    ASSERT_EQ(l.size(), n);
    for (int i = 0; i < n; i += 997)
        EXPECT_TRUE(l[i].contains("wiersz " + QString::number(i) + " opisu")) << l[i].toStdString();
    EXPECT_TRUE(l.last().contains("wiersz " + QString::number(n - 1) + " opisu"));
}
