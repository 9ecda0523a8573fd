// The README's first command on a machine without a display: the demo runs
// the main road by itself (selection, VAT_R window, sample file, "Importuj")
// and lists what it imported; a second run imports nothing new.
#include "platform/db/sqlitecompat.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The demo's first command as a person runs it without a display, with
// `home` as HOME; `dataHome` as XDG_DATA_HOME, none when empty (the data
// folder then follows HOME, which is not the login home); `log` as
// QZ_DEMO_LOG, none when empty (the script then makes one). Answers its
// output; `exitCode` is the code expected.
QString RunDemo(const QString& home, const QString& dataHome, const QString& log,
                const QString& bin = QString(QZ_BINARY_DIR) + "/bin", int exitCode = 0)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("QZ_UI_SCRIPT");
    env.remove("QT_QPA_PLATFORM");
    env.remove("XDG_DATA_HOME");
    env.insert("HOME", home);
    if (!dataHome.isEmpty())
        env.insert("XDG_DATA_HOME", dataHome);
    env.insert("QZ_DEMO_SKIP_BUILD", "1");
    env.insert("QZ_BIN", bin);
    env.remove("QZ_DEMO_LOG_NAMED");
    if (log.isEmpty())
        env.remove("QZ_DEMO_LOG");
    else
        env.insert("QZ_DEMO_LOG", log);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", {QString(QZ_SOURCE_DIR) + "/scripts/demo.sh"});
    EXPECT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), exitCode) << out.toStdString();
    return out;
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
