// Several writers on one company file: a unit or batch holds the write lock
// from its begin, a busy file is waited for and then refused with a Polish
// sentence, a full disk stops a batch with nothing of it left behind, and
// the engine's English never reaches the person.
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/dberror.h"
#include "platform/erp/demo.h"
#include "tests/support/otherprogram.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

struct ErrorCase {
    int rc;
    const char* library;
    const char* polishStart;
    const char* cls;
};

TEST(DbErrors, EngineTextsBecomePolishSentencesThatSayWhatToDo)
{
    const ErrorCase cases[] = {
        {SQLITE_BUSY, "database is locked", "Baza danych firmy jest zajęta przez inny program", kBladBazyZajetej},
        {SQLITE_BUSY_SNAPSHOT, "database is locked", "Baza danych firmy jest zajęta przez inny program",
         kBladBazyZajetej},
        {SQLITE_LOCKED, "database table is locked", "Baza danych firmy jest zajęta przez inny program",
         kBladBazyZajetej},
        {SQLITE_FULL, "database or disk is full", "Brak miejsca na dysku z bazą danych firmy", kBladBrakMiejsca},
        {SQLITE_IOERR_WRITE, "disk I/O error", "Błąd zapisu lub odczytu pliku bazy danych firmy", kBladDyskuBazy},
        {SQLITE_READONLY, "attempt to write a readonly database", "Plik bazy danych firmy jest tylko do odczytu",
         kBladDyskuBazy},
        {SQLITE_CORRUPT, "database disk image is malformed", "Plik bazy danych firmy jest uszkodzony",
         kBladDyskuBazy},
    };
    for (const ErrorCase& c : cases) {
        const QzError e = BladBazy(c.rc, c.library, "Nie można zatwierdzić transakcji");
        EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.polishStart))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(c.library)) << e.Message().toStdString();
        EXPECT_EQ(e.ClassName(), c.cls);
        EXPECT_TRUE(BladZatrzymujePrace(e));
    }
    // The busy sentence says what to do; the full one, how to go on.
    EXPECT_TRUE(BladBazy(SQLITE_BUSY, "database is locked").Message().contains("uruchom import ponownie"));
    EXPECT_TRUE(BladBazy(SQLITE_FULL, "database or disk is full").Message().contains("Zwolnij miejsce na dysku"));
    // Errors of a statement itself keep the engine's words after what was done.
    const QzError other = BladBazy(SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: T.x", "Błąd SQL");
    EXPECT_EQ(other.Message(), "Błąd SQL: UNIQUE constraint failed: T.x");
    EXPECT_FALSE(BladZatrzymujePrace(other));
}

class DbWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        demo_ = erp::InitDemoCompany(tmp_.path());
        c_.SetConnectionString(demo_.companyConnStr);
        waitWas_ = CzasCzekaniaNaBaze();
    }
    void TearDown() override
    {
        c_.Close();
        UstawCzasCzekaniaNaBaze(waitWas_);
    }
    // Another program's connection to the company file, without any wait.
    sqlite3* Other()
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(demo_.companyPath).constData(), &h), SQLITE_OK);
        EXPECT_EQ(RegisterSqlServerFunctions(h, nullptr), SQLITE_OK);
        return h;
    }
    void Exec(const QString& sql)
    {
        QSqlQuery q(c_.Database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    int Count(const QString& sql)
    {
        QSqlQuery q(c_.Database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir tmp_;
    erp::DemoCompany demo_;
    TAdoConnection c_;
    int waitWas_ = 0;
};

TEST_F(DbWriters, AUnitAndABatchHoldTheWriteLockFromTheirBegin)
{
    // A unit that has only read so far ("is the document there?") already
    // keeps every other writer out, so its insert cannot be overtaken.
    sqlite3* other = Other();
    for (const bool batch : {false, true}) {
        if (batch)
            c_.BeginBatch();
        else
            c_.BeginUnit();
        EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'OBCY'"), 0);
        EXPECT_EQ(sqlite3_exec(other, "insert into Kontrahenci (Knt_Kod) values ('OBCY')", nullptr, nullptr, nullptr),
                  SQLITE_BUSY)
            << (batch ? "batch" : "unit");
        if (batch)
            c_.CommitBatch();
        else
            c_.CommitUnit();
    }
    EXPECT_EQ(sqlite3_exec(other, "insert into Kontrahenci (Knt_Kod) values ('OBCY')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // A read batch holds a snapshot only: others write meanwhile, and a unit
    // begun in it writes what it finds then.
    c_.BeginReadBatch();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'OBCY'"), 1);
    EXPECT_EQ(otherprogram::Exec(demo_.companyPath, "insert into Kontrahenci (Knt_Kod) values ('OBCY2')"), "");
    c_.BeginUnit();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod like 'OBCY%'"), 2);
    Exec("insert into CDN.Kontrahenci (Knt_Kod) values ('NASZ')");
    c_.CommitUnit();
    EXPECT_TRUE(c_.BatchOpen());
    c_.CommitBatch();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod in ('OBCY', 'OBCY2', 'NASZ')"), 3);
}

TEST_F(DbWriters, ABusyCompanyIsWaitedForThenRefusedInPolish)
{
    UstawCzasCzekaniaNaBaze(3000);
    sqlite3* other = Other();
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    // Let go within the wait: the unit begins once the other program commits.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "insert into Kontrahenci (Knt_Kod) values ('OBCY'); commit", nullptr, nullptr, nullptr);
    });
    c_.BeginUnit();
    release.join();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'OBCY'"), 1);
    Exec("insert into CDN.Kontrahenci (Knt_Kod) values ('NASZ')");
    c_.CommitUnit();

    // Held past the wait: a Polish error that names the cause, nothing begun.
    UstawCzasCzekaniaNaBaze(200);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const bool batch : {false, true}) {
        try {
            if (batch)
                c_.BeginBatch();
            else
                c_.BeginUnit();
            ADD_FAILURE() << "began on a busy company";
        } catch (const QzError& e) {
            EXPECT_EQ(e.ClassName(), kBladBazyZajetej);
            EXPECT_TRUE(e.Message().startsWith("Baza danych firmy jest zajęta przez inny program"))
                << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains("locked"));
        }
        EXPECT_FALSE(c_.InUnit());
        EXPECT_FALSE(c_.BatchOpen());
    }
    // A write outside any unit waits as long and says the same.
    try {
        QSqlQuery q = c_.Prepared("insert into CDN.Kontrahenci (Knt_Kod) values ('POZA')");
        EXPECT_FALSE(q.exec());
    } catch (const QzError&) {
    }
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    c_.BeginUnit();
    c_.CommitUnit();
}

TEST_F(DbWriters, AFullDiskFailsTheBatchWholeAndWhatWasCommittedStays)
{
    c_.BeginBatch();
    Exec("insert into CDN.Kontrahenci (Knt_Kod) values ('PRZED')");
    c_.CommitBatch();
    // The file may grow by a few pages only (SQLite's limit of the file's
    // size stands for the disk that has no more room).
    const int pages = Count("pragma CDN.page_count");
    Exec(QString("pragma CDN.max_page_count = %1").arg(pages + 2));
    c_.BeginBatch();
    QString failed;
    int n = 0;
    try {
        for (; n < 5000; ++n) {
            c_.BeginUnit();
            QSqlQuery q = c_.Prepared("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values (?, ?)");
            q.addBindValue(QString("PELNY%1").arg(n));
            q.addBindValue(QString(300, QChar('x')));
            if (!q.exec())
                throw BladBazy(q.lastError(), true);
            c_.CommitUnit();
        }
        c_.CommitBatch();
    } catch (const QzError& e) {
        failed = e.Message();
        EXPECT_EQ(e.ClassName(), kBladBrakMiejsca);
        c_.RollbackUnit();
        try {
            c_.CommitBatch();
        } catch (const QzError&) {
        }
    }
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 5000);
    EXPECT_TRUE(failed.startsWith("Brak miejsca na dysku")) << failed.toStdString();
    // The rows committed before stay; those of the failed batch are not
    // left waiting for a later commit.
    c_.BeginBatch();
    c_.CommitBatch();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'PRZED'"), 1);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod like 'PELNY%'"), 0);
    EXPECT_FALSE(c_.BatchOpen());
    // Room again: the same work goes in.
    Exec("pragma CDN.max_page_count = 1073741823");
    c_.BeginBatch();
    Exec("insert into CDN.Kontrahenci (Knt_Kod) values ('PO')");
    c_.CommitBatch();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'PO'"), 1);
}

}  // namespace
