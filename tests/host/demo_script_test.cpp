// The README's first command on a machine without a display: the demo runs
// the main road by itself (selection, VAT_R window, sample file, "Importuj")
// and lists what it imported; a second run imports nothing new.
#include "platform/db/sqlitecompat.h"
#include "tests/testsupport.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One run of the demo script: which script (the source tree's, or a copy
// with jobs of a test's own), its arguments and the environment differing
// from a person's without a display.
struct DemoRun {
    QString script = QString(QZ_SOURCE_DIR) + "/scripts/demo.sh";
    QStringList args;
    QString home;
    QString dataHome;  // XDG_DATA_HOME, none when empty
    QString log;       // QZ_DEMO_LOG, none when empty
    QString bin = QString(QZ_BINARY_DIR) + "/bin";
    QMap<QString, QString> env;
    int exitCode = 0;
};

// Runs it; answers its output (the exit code is checked).
QString RunScript(const DemoRun& r)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QZ_UI_SCRIPT", "QT_QPA_PLATFORM",
                          "XDG_DATA_HOME", "XDG_CONFIG_HOME", "QZ_DEMO_LOG_NAMED", "QZ_DEMO_LOG", "QZ_DEMO_VERDICT", "QZ_DEMO_INNER",
                          "QZ_DEMO_OWN_COMPANY"})
        env.remove(v);
    env.insert("HOME", r.home);
    if (!r.dataHome.isEmpty())
        env.insert("XDG_DATA_HOME", r.dataHome);
    env.insert("QZ_DEMO_SKIP_BUILD", "1");
    env.insert("QZ_BIN", r.bin);
    if (!r.log.isEmpty())
        env.insert("QZ_DEMO_LOG", r.log);
    for (auto it = r.env.constBegin(); it != r.env.constEnd(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", QStringList{r.script} + r.args);
    // Generous: the add-on and its bus under the sanitizers on a busy machine.
    EXPECT_TRUE(p.waitForFinished(400000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), r.exitCode) << out.toStdString();
    return out;
}

// A copy of the demo script with the sample jobs named, in a folder of its
// own (the script works in the folder above its own): a job changed by a
// test, and what a run writes beside the script, stay there.
QString DemoTree(const QString& root, const QStringList& jobs)
{
    const QString src = QString(QZ_SOURCE_DIR) + "/scripts";
    EXPECT_TRUE(QDir().mkpath(root + "/scripts/demo"));
    EXPECT_TRUE(QFile::copy(src + "/demo.sh", root + "/scripts/demo.sh"));
    for (const QString& j : jobs)
        EXPECT_TRUE(QFile::copy(src + "/demo/" + j, root + "/scripts/demo/" + j)) << j.toStdString();
    return root + "/scripts/demo.sh";
}

void WriteProgram(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The lines of the output beginning with "---" (the verdict is the last).
QStringList Marks(const QString& out)
{
    QStringList m;
    for (const QString& l : out.split('\n'))
        if (l.startsWith("---"))
            m << l;
    return m;
}

// The demo's first command as a person runs it without a display, with
// `home` as HOME; `dataHome` as XDG_DATA_HOME, none when empty (the data
// folder then follows HOME, which is not the login home); `log` as
// QZ_DEMO_LOG, none when empty (the script then makes one). Answers its
// output; `exitCode` is the code expected.
QString RunDemo(const QString& home, const QString& dataHome, const QString& log,
                const QString& bin = QString(QZ_BINARY_DIR) + "/bin", int exitCode = 0)
{
    DemoRun r;
    r.home = home;
    r.dataHome = dataHome;
    r.log = log;
    r.bin = bin;
    r.exitCode = exitCode;
    return RunScript(r);
}

QString RunDemo(const QString& home)
{
    return RunDemo(home, home + "/data", home + "/demo.log");
}

}  // namespace

TEST(Demo, HeadlessRunImportsTheSampleAndListsIt)
{
    QTemporaryDir home;
    const QString first = RunDemo(home.path());
    EXPECT_TRUE(first.contains("Rozliczenie importu: przeczytano 3, zaksięgowano 3, już były 0, odrzucono 0")) << first.toStdString();
    for (const char* doc : {"FS/1/03/2025", "FS/2/03/2025", "FSK/1/03/2025"})
        EXPECT_TRUE(first.contains(doc)) << doc << "\n" << first.toStdString();
    EXPECT_TRUE(first.contains("Gospodarstwo Łąka Śląska")) << first.toStdString();
    EXPECT_TRUE(first.contains("zadanie wykonane")) << first.toStdString();

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo-check");
        db.setDatabaseName(home.path() + "/data/optima-sim/company.db");
        ASSERT_TRUE(db.open());
        RegisterSqlServerCompat(db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select count(*), sum(VaN_RazemNetto), sum(VaN_RazemVAT) from VatNag "
                           "where VaN_Dokument in ('FS/1/03/2025', 'FS/2/03/2025', 'FSK/1/03/2025')"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1850.0);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 380.5);
    }
    QSqlDatabase::removeDatabase("demo-check");

    const QString second = RunDemo(home.path());
    EXPECT_TRUE(second.contains("Rozliczenie importu: przeczytano 3, zaksięgowano 0, już były 3, odrzucono 0")) << second.toStdString();
    EXPECT_TRUE(second.contains("zadanie wykonane")) << second.toStdString();
}

// HOME a folder of its own (a test home, sudo -E, a container) and no
// XDG_DATA_HOME: the bus the demo starts finds the add-on where the add-on
// registers itself, under that HOME, and the second run books nothing.
TEST(Demo, RunsWithAHomeThatIsNotTheLoginHome)
{
    QTemporaryDir home;
    const QString first = RunDemo(home.path(), QString(), home.path() + "/demo.log");
    EXPECT_TRUE(first.contains("Rozliczenie importu: przeczytano 3, zaksięgowano 3, już były 0, odrzucono 0")) << first.toStdString();
    EXPECT_TRUE(first.contains("--- zadanie wykonane")) << first.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/.local/share/dbus-1/services/QZ.QZ.service"));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/.local/share/optima-sim/company.db"));

    const QString second = RunDemo(home.path(), QString(), home.path() + "/demo.log");
    EXPECT_TRUE(second.contains("Rozliczenie importu: przeczytano 3, zaksięgowano 0, już były 3, odrzucono 0")) << second.toStdString();
    EXPECT_TRUE(second.contains("--- zadanie wykonane")) << second.toStdString();
}

// An add-on the bus cannot start (here: a program that registers nothing):
// the screen says so in one Polish line with the cause, and no check of the
// job's data follows.
TEST(Demo, AnAddOnTheBusCannotStartIsSaidOnTheScreen)
{
    QTemporaryDir home;
    const QString bin = home.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    const QDir real(QString(QZ_BINARY_DIR) + "/bin");
    for (const QString& f : real.entryList({"optima-sim", "qz_sqlite*"}, QDir::Files))
        ASSERT_TRUE(QFile::link(real.filePath(f), bin + "/" + f)) << f.toStdString();
    {
        QFile qz(bin + "/qz");
        ASSERT_TRUE(qz.open(QIODevice::WriteOnly));
        qz.write("#!/bin/sh\nexit 0\n");
        qz.close();
        ASSERT_TRUE(qz.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString out = RunDemo(home.path(), QString(), home.path() + "/demo.log", bin, 1);
    const QStringList lines = out.split('\n');
    const QStringList said = lines.filter("Nie udało się uruchomić dodatku przez magistralę sesji: magistrala nie zna usługi QZ.QZ");
    ASSERT_EQ(said.size(), 1) << out.toStdString();
    EXPECT_LT(lines.indexOf(said.first()), lines.indexOf("--- zadanie NIE wykonane")) << out.toStdString();
    EXPECT_FALSE(out.contains("SPRAWDZENIE")) << out.toStdString();
    EXPECT_FALSE(out.contains("ROZLICZENIE")) << out.toStdString();
}

// The first line names the run's log, also when the person named it: the
// log a run writes to is never a guess.
TEST(Demo, FirstLineNamesTheLogGivenOrMade)
{
    QTemporaryDir home;
    const QString log = home.path() + "/moj.log";
    const QString given = RunDemo(home.path(), home.path() + "/data", log);
    EXPECT_EQ(given.section('\n', 0, 0), "Pełny przebieg (pakiety, kompilacja, dziennik dodatku): " + log)
        << given.toStdString();
    EXPECT_EQ(given.count("Pełny przebieg"), 1) << given.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("Rozliczenie importu: przeczytano 3"));

    const QString made = RunDemo(home.path(), home.path() + "/data", QString());
    const QString first = made.section('\n', 0, 0);
    ASSERT_TRUE(first.startsWith("Pełny przebieg (pakiety, kompilacja, dziennik dodatku): ")) << made.toStdString();
    EXPECT_TRUE(QFile::exists(first.section(": ", 1))) << first.toStdString();
}

// Every run ends with its verdict, and one that cannot go on says why:
// a check whose answer is long (the shell's first-line reading ended the
// demo by a broken pipe), a check the database refuses, a stand-in that
// cannot make the company.
TEST(Demo, EveryRunEndsWithItsVerdict)
{
    struct Case {
        const char* name;
        QByteArray extraCheck;  // appended to the job's header
        bool brokenStandIn;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {"a long answer", "# check: WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                          "SELECT i, 'wiersz ' || i FROM n => 1|wiersz 1\n",
         false, 0, "sprawdzenie: 1|wiersz 1 - zgodne"},
        {"a refused query", "# check: SELECT x FROM CDN.BrakTakiejTabeli => 1\n", false, 1,
         "SPRAWDZENIE NIEZGODNE: oczekiwano \"1\", w bazie \"Error: in prepare, no such table"},
        {"a broken stand-in", "", true, 1, "Nie udało się przygotować firmy demonstracyjnej (optima-sim init)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        DemoRun r;
        r.script = DemoTree(dir.path() + "/tree", {"20100-8.ui"});
        // The job's header ends where its script begins: a check goes first.
        const QString job = dir.path() + "/tree/scripts/demo/20100-8.ui";
        {
            QFile f(job);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray text = c.extraCheck + f.readAll();
            f.close();
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        r.home = dir.path() + "/home";
        r.dataHome = dir.path() + "/data";
        r.log = dir.path() + "/demo.log";
        r.exitCode = c.exitCode;
        if (c.brokenStandIn) {
            r.bin = dir.path() + "/bin";
            ASSERT_TRUE(QDir().mkpath(r.bin));
            ASSERT_TRUE(QFile::link(QString(QZ_BINARY_DIR) + "/bin/qz", r.bin + "/qz"));
            WriteProgram(r.bin + "/optima-sim", "#!/bin/sh\necho 'optima-sim: nie można zapisać firmy' >&2\nexit 1\n");
        }
        const QString out = RunScript(r);
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.said))) << out.toStdString();
        const QStringList marks = Marks(out);
        ASSERT_FALSE(marks.isEmpty()) << out.toStdString();
        EXPECT_EQ(marks.last(), c.exitCode == 0 ? "--- zadanie wykonane" : "--- zadanie NIE wykonane")
            << out.toStdString();
        EXPECT_EQ(marks.filter("--- zadanie").size(), 1) << out.toStdString();
    }
}

// A job that adds to an open document on purpose ("# repeat:") is done on
// every run, as in the test of the sample jobs: each on a company of its own.
TEST(Demo, AJobThatAddsOnPurposeIsDoneOnEveryRun)
{
    QTemporaryDir dir;
    DemoRun r;
    r.script = DemoTree(dir.path() + "/tree", {"25004-2.ui"});
    r.args = QStringList{"25004", "2"};
    r.home = dir.path() + "/home";
    r.dataHome = dir.path() + "/data";
    r.log = dir.path() + "/demo.log";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const QString out = RunScript(r);
        EXPECT_EQ(Marks(out), QStringList{"--- zadanie wykonane"}) << out.toStdString();
        EXPECT_TRUE(out.contains("na nowej firmie demonstracyjnej")) << out.toStdString();
    }
    // The person's own demo company is not where the job added, and the
    // person's settings name no company of the job's.
    EXPECT_FALSE(QFileInfo::exists(r.dataHome + "/optima-sim/company.db"));
    EXPECT_FALSE(QFileInfo::exists(r.home + "/.config/QZ/registry.ini"));
}

// Every sample job ("wszystkie") on a fresh tree, here over the one whose
// checks name the seeded year ($YEAR): the demo replaces the job's
// variables where the bus test does, so the job is done; and the person's
// settings are as they were (each job's company is removed after it, and
// the settings named it).
TEST(Demo, EveryJobIsDoneAndLeavesThePersonsSettingsAsTheyWere)
{
    QTemporaryDir dir;
    DemoRun r;
    r.script = DemoTree(dir.path() + "/tree", {"20100-5.ui"});
    r.args = QStringList{"wszystkie"};
    r.home = dir.path() + "/home";
    r.dataHome = dir.path() + "/data";
    r.log = dir.path() + "/demo.log";
    const QString registry = r.home + "/.config/QZ/registry.ini";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(registry).absolutePath()));
    const QByteArray own = "[SOFTWARE]\nCDN\\CDN%20Opt!ma\\CDN%20Opt!ma\\Login\\KonfigConnectStr=\"NET:config,"
                           "/home/jan/.local/share/optima-sim,NT=0\"\n";
    {
        QFile f(registry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(own);
    }
    const QString out = RunScript(r);
    EXPECT_TRUE(out.contains(QRegularExpression("^20100-5 +wykonane ", QRegularExpression::MultilineOption)))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8("Zadania przykładowe: wykonane 1, niewykonane 0, pominięte 0")))
        << out.toStdString();
    QFile f(registry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), own);
    // The job's own lines (in the log): its checks with the year put in.
    QFile log(r.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QString("sprawdzenie: FV/ROL/11 jak VAT %1 ZAK").arg(QDate::currentDate().year())))
        << text.toStdString();
}

// A relative XDG_DATA_HOME is invalid under the XDG rule and taken as unset
// by the script, the add-on and the stand-in: nothing is written under the
// folder they were started in, and the demo reaches the add-on.
TEST(Demo, ARelativeDataHomeIsTakenAsUnset)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    const QString shared = home + "/.local/share";
    {
        DemoRun r;
        r.script = DemoTree(dir.path() + "/tree", {"20100-8.ui"});
        r.home = home;
        r.dataHome = "dane-wzgledne";
        r.log = dir.path() + "/demo.log";
        const QString out = RunScript(r);
        EXPECT_EQ(Marks(out), QStringList{"--- zadanie wykonane"}) << out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/tree/dane-wzgledne"));
        EXPECT_TRUE(QFileInfo::exists(shared + "/optima-sim/company.db"));
        EXPECT_TRUE(QFileInfo::exists(shared + "/QZ/log"));
    }
    // Each program by itself, started in a folder of its own.
    const QString work = dir.path() + "/praca";
    ASSERT_TRUE(QDir().mkpath(work));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path() + "/home2");
    env.insert("XDG_DATA_HOME", "dane-wzgledne");
    for (const QStringList& cmd : {QStringList{"optima-sim", "init"}, QStringList{"qz", "-regserverperuser"}}) {
        SCOPED_TRACE(cmd.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString(QZ_BINARY_DIR) + "/bin/" + cmd[0], cmd.mid(1));
        ASSERT_TRUE(p.waitForFinished(300000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(work + "/dane-wzgledne"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/home2/.local/share/optima-sim/company.db"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/home2/.local/share/QZ/qz_host.ini"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/home2/.local/share/dbus-1/services/QZ.QZ.service"));
}

// Two demos started in the same second (the clock stopped at one second by
// a `date` of the test's own) each get a log of their own.
TEST(Demo, TwoDemosInTheSameSecondGetLogsOfTheirOwn)
{
    QTemporaryDir dir;
    const QString fake = dir.path() + "/zegar";
    ASSERT_TRUE(QDir().mkpath(fake));
    const QString date = QStandardPaths::findExecutable("date");
    ASSERT_FALSE(date.isEmpty());
    WriteProgram(fake + "/date", "#!/bin/sh\nif [ \"$1\" = \"+%Y%m%d-%H%M%S\" ]; then echo 20261216-124947; exit 0; fi\nexec " +
                                     date.toUtf8() + " \"$@\"\n");
    const QString script = DemoTree(dir.path() + "/tree", {"20100-8.ui"});
    QStringList logs;
    for (const char* who : {"pierwsza", "druga"}) {
        DemoRun r;
        r.script = script;
        r.home = dir.path() + "/" + who;
        r.dataHome = r.home + "/data";
        r.env.insert("PATH", fake + ":" + qEnvironmentVariable("PATH"));
        const QString out = RunScript(r);
        const QString first = out.section('\n', 0, 0);
        ASSERT_TRUE(first.startsWith("Pełny przebieg (pakiety, kompilacja, dziennik dodatku): ")) << out.toStdString();
        logs << first.section(": ", 1);
    }
    EXPECT_EQ(logs[0], dir.path() + "/tree/build/demo-20261216-124947.log");
    EXPECT_NE(logs[0], logs[1]);
    for (int i = 0; i < 2; ++i) {
        QFile f(logs[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << logs[i].toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_EQ(text.count("Firma demonstracyjna: "), 1) << logs[i].toStdString();
        EXPECT_TRUE(text.contains("Firma demonstracyjna: " + dir.path() + "/" + (i ? "druga" : "pierwsza")))
            << text.toStdString();
    }
}
