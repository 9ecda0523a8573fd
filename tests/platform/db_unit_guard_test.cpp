// A unit of work held by a guard: what a scope keeps is what it committed,
// however it is left, and a commit that fails leaves nothing behind.
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/jednostkapracy.h"
#include "tests/support/emptyfile.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh company file in its own temporary directory, with the three tables that
// the cases write or reference.
class UnitGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conn.SetConnectionString("Provider=QZSQLite;Data Source=" + EmptyCompanyFile(dir) + ";");
        // The foreign key on Platnosci is deferred. An insert naming a missing invoice therefore
        // passes at once and is refused only when the transaction commits, which is what the
        // second test relies on.
        conn.ExecScript(R"(
            CREATE TABLE CDN.Wplaty (Wpl_Id INTEGER PRIMARY KEY, Wpl_Opis TEXT NOT NULL);
            CREATE TABLE CDN.Faktury (Fak_Id INTEGER PRIMARY KEY);
            CREATE TABLE CDN.Platnosci (Pla_FakId INTEGER REFERENCES Faktury(Fak_Id) DEFERRABLE INITIALLY DEFERRED);
            PRAGMA foreign_keys = ON;
        )");
    }
    // Goes through conn, so the row joins whatever unit is open on that connection at the time.
    void Wplata(const QString& opis)
    {
        TAdoQuery q(&conn);
        q.SetSQL("insert into CDN.Wplaty (Wpl_Opis) values (:o)");
        q.SetParam("o", opis);
        q.ExecSQL();
    }
    // Ordered by Wpl_Id, which is insertion order, so the result compares element by element with
    // a case's kept list.
    QStringList Wplaty()
    {
        TAdoQuery q(&conn);
        q.SetSQL("select Wpl_Opis from CDN.Wplaty order by Wpl_Id");
        q.Open();
        QStringList all;
        for (; !q.Eof(); q.Next())
            all << q.AsString("Wpl_Opis");
        return all;
    }
    QTemporaryDir dir;
    TAdoConnection conn;
};

TEST_F(UnitGuard, WhatAScopeKeepsIsWhatItCommitted)
{
    // scope runs on the connection and gets an insert callback, throws tells whether a QzError
    // must escape it, and kept is the exact list of rows expected afterwards.
    struct Case {
        const char* how;
        std::function<void(TAdoConnection&, const std::function<void(const QString&)>&)> scope;
        bool throws;
        QStringList kept;
    };
    const Case cases[] = {
        {"committed",
         [](TAdoConnection& c, const auto& wplata) {
             TJednostkaPracy j(c);
             wplata("KP/1");
             wplata("KP/2");
             j.Zatwierdz();
         },
         false, {"KP/1", "KP/2"}},
        {"left without a commit",
         [](TAdoConnection& c, const auto& wplata) {
             TJednostkaPracy j(c);
             wplata("KP/1");
         },
         false, {}},
        {"left by an error",
         [](TAdoConnection& c, const auto& wplata) {
             TJednostkaPracy j(c);
             wplata("KP/1");
             // The empty kept list means the guard must undo KP/1 while this error unwinds the
             // scope.
             throw QzError("błąd zapisu", "EOleException");
         },
         true, {}},
        {"rolled back on purpose",
         [](TAdoConnection& c, const auto& wplata) {
             TJednostkaPracy j(c);
             wplata("KP/1");
             j.Wycofaj();
             EXPECT_FALSE(j.Otwarta());
         },
         false, {}},
        {"an inner unit rolled back, the outer committed",
         [](TAdoConnection& c, const auto& wplata) {
             // Only the inner units' own rows, KP/2 and KP/3, are undone, whether by rollback or
             // by error. The outer commit then keeps KP/1 and KP/4.
             TJednostkaPracy zewn(c);
             wplata("KP/1");
             {
                 TJednostkaPracy wewn(c);
                 wplata("KP/2");
                 wewn.Wycofaj();
             }
             try {
                 TJednostkaPracy wewn(c);
                 wplata("KP/3");
                 throw QzError("błąd zapisu", "EOleException");
             } catch (const QzError&) {
             }
             wplata("KP/4");
             zewn.Zatwierdz();
         },
         false, {"KP/1", "KP/4"}},
        {"an inner unit committed, the outer left by an error",
         [](TAdoConnection& c, const auto& wplata) {
             // An inner commit does not reach the file by itself: when the outer unit is left by
             // an error, KP/1 goes too.
             TJednostkaPracy zewn(c);
             {
                 TJednostkaPracy wewn(c);
                 wplata("KP/1");
                 wewn.Zatwierdz();
             }
             throw QzError("błąd zapisu", "EOleException");
         },
         true, {}},
    };
    for (const Case& c : cases) {
        // Clears the previous case's rows so that each comparison sees only what this scope kept.
        conn.ExecScript("delete from CDN.Wplaty");
        bool threw = false;
        try {
            c.scope(conn, [this](const QString& opis) { Wplata(opis); });
        } catch (const QzError&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.how;
        // However the scope ended, no unit may be left open on the connection.
        EXPECT_FALSE(conn.InUnit()) << c.how;
        EXPECT_EQ(Wplaty(), c.kept) << c.how;
    }
}

TEST_F(UnitGuard, ACommitThatFailsIsRolledBackAndTheConnectionGoesOn)
{
    // A payment of an invoice that is not there: the database refuses the commit.
    bool threw = false;
    try {
        TJednostkaPracy j(conn);
        Wplata("KP/1");
        // Invoice 7 does not exist. Because the key is deferred, this insert succeeds and
        // Zatwierdz fails instead.
        conn.ExecScript("insert into CDN.Platnosci (Pla_FakId) values (7)");
        j.Zatwierdz();
    } catch (const QzError&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_FALSE(conn.InUnit());
    EXPECT_TRUE(Wplaty().isEmpty());
    // Nothing of it waits for the next unit's commit.
    TJednostkaPracy next(conn);
    Wplata("KP/2");
    next.Zatwierdz();
    EXPECT_EQ(Wplaty(), QStringList{"KP/2"});
}

}  // namespace
