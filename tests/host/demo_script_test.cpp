// The README's first command on a machine without a display: the demo runs
// the main road by itself (selection, VAT_R window, sample file, "Importuj")
// and lists what it imported; a second run imports nothing new.
#include "platform/db/sqlitecompat.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString RunDemo(const QString& home, const QString& log = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("QZ_UI_SCRIPT");
    env.remove("QT_QPA_PLATFORM");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("QZ_DEMO_SKIP_BUILD", "1");
    env.insert("QZ_BIN", QString(QZ_BINARY_DIR) + "/bin");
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
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    return out;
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

// The first line names the run's log, also when the person named it: the
// log a run writes to is never a guess.
TEST(Demo, FirstLineNamesTheLogGivenOrMade)
{
    QTemporaryDir home;
    const QString log = home.path() + "/moj.log";
    const QString given = RunDemo(home.path(), log);
    EXPECT_EQ(given.section('\n', 0, 0), "Pełny przebieg (pakiety, kompilacja, dziennik dodatku): " + log)
        << given.toStdString();
    EXPECT_EQ(given.count("Pełny przebieg"), 1) << given.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("Rozliczenie importu: przeczytano 3"));

    const QString made = RunDemo(home.path());
    const QString first = made.section('\n', 0, 0);
    ASSERT_TRUE(first.startsWith("Pełny przebieg (pakiety, kompilacja, dziennik dodatku): ")) << made.toStdString();
    EXPECT_TRUE(QFile::exists(first.section(": ", 1))) << first.toStdString();
}
