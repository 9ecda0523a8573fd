// "optima-sim print --mark ID,ID": the records a user marks in the ERP's list
// reach the add-on as the ERP hands them over (the selection table under a
// new key, the list's filter naming the key); the ERP forgets the selection
// once the print has ended.
#include "platform/db/sqlitecompat.h"
#include "tests/host/dbus_bus.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Runs one query on the company database over a named SQLite connection and returns the first
// column of the first row as an int. It returns -1 when the database cannot be opened or the query
// gives no row.
int Count(const QString& companyDb, const QString& sql)
{
    int n = -1;
    {
        // The inner scope destroys db and q before removeDatabase, so the named connection is no
        // longer in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "mark-check");
        db.setDatabaseName(companyDb);
        if (db.open()) {
            RegisterSqlServerCompat(db);
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase("mark-check");
    return n;
}

TEST(MarkedRecordsThroughBus, TheWindowGetsTheMarkedRecordsAndTheSelectionIsForgottenAfterwards)
{
    ASSERT_TRUE(QFileInfo::exists(OptimaSimProgram()));
    WindowBus run;
    ASSERT_TRUE(run.ok());
    // The first line of the init output is taken as the path of the company database.
    const QString companyDb = run.InitOutput().split('\n').value(0).trimmed();
    // Record 3 is marked twice; the expected count of 2 shows that a duplicate folds into one.
    const QStringList log = run.Print("20200", {"--mark", "2,3,3"}, "wait 800\nclose\n");
    const QString shown = log.join('\n');
    EXPECT_FALSE(log.filter("filtr:RpZ2_GUID = '{").isEmpty()) << shown.toStdString();
    EXPECT_FALSE(log.filter("znaleziono zaznaczenia w ilości: 2").isEmpty()) << "a record marked twice counts once\n"
                                                                                << shown.toStdString();
    ExpectOpenedAndClosed(log);
    // No selection rows may be left once the print has ended.
    EXPECT_EQ(Count(companyDb, "select count(*) from RptZaznaczenia2"), 0);
}

TEST(MarkedRecordsThroughBus, AMarkingThatCannotBeMadeIsRefusedBeforeTheAddOnStarts)
{
    WindowBus run;
    ASSERT_TRUE(run.ok());
    const QString companyDb = run.InitOutput().split('\n').value(0).trimmed();
    struct Case {
        QStringList args;
        const char* message;
    };
    // Each case must exit with code 1 and its message before the add-on takes its bus name.
    const Case cases[] = {
        {{"--mark", "2", "--filter", "Knt_KntId = 1"}, "--mark i --filter wykluczają się"},
        {{"--mark", "2,x"}, "--mark wymaga identyfikatorów"},
        {{"--mark", "0"}, "--mark wymaga identyfikatorów"},
        {{"--mark", "2;delete from Kontrahenci"}, "--mark wymaga identyfikatorów"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString out;
        EXPECT_EQ(run.bus().run(OptimaSimProgram(), QStringList{"print", "--window", "20200"} + c.args, &out), 1);
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.message))) << out.toStdString();
        EXPECT_FALSE(run.bus().hasOwner("QZ.QZ"));
    }
    EXPECT_EQ(Count(companyDb, "select count(*) from RptZaznaczenia2"), 0);
    // The id list with an appended statement is refused, and record 2 still exists afterwards.
    EXPECT_EQ(Count(companyDb, "select count(*) from Kontrahenci where Knt_KntId = 2"), 1);
}

}  // namespace
