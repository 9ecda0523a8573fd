#pragma once
// A company file opened as a plain SQLite file, with the SQL Server functions
// and collations the stand-in registers, for checking what an import left in
// it (after a kill). The connection is removed when this goes.
#include "platform/db/sqlitecompat.h"
#include "tests/support/companyrules.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <gtest/gtest.h>

namespace killtest {

class RawDb {
public:
    explicit RawDb(const QString& path) : name_("raw-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase::addDatabase("QSQLITE", name_).setDatabaseName(path);
    }
    ~RawDb()
    {
        Close();
        QSqlDatabase::removeDatabase(name_);
    }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool Open()
    {
        QSqlDatabase db = Db();
        if (!db.open())
            return false;
        RegisterSqlServerCompat(db);
        return true;
    }
    void Close() { Db().close(); }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    // The first value of the statement's first row (null when it has none),
    // `args` bound in order; a statement that fails fails the test.
    QVariant Scalar(const QString& sql, const QVariantList& args = {}) const
    {
        QSqlQuery q(Db());
        q.prepare(sql);
        for (const QVariant& v : args)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString name_;
};

// Every contractor that a kill test's log calls added (the texts after
// "Dodano kontrahenta ", naming the code as Kod: "X") is in the database once.
inline void ExpectContractorsAdded(const RawDb& db, const QStringList& added)
{
    for (const QString& a : added) {
        const QString kod = a.section("Kod: \"", 1).chopped(1);
        EXPECT_EQ(db.Scalar("select count(*) from Kontrahenci where Knt_Kod = ?", {kod}).toInt(), 1)
            << a.toStdString();
    }
}

// SQLite's own check finds the file sound after the kill, and what the
// import left keeps the ERP's own rules (no half-written record).
inline void ExpectIntact(const RawDb& db)
{
    EXPECT_EQ(db.Scalar("pragma integrity_check").toString(), "ok");
    ExpectCompanyRulesHold(db.Db().databaseName(), "po przerwaniu");
}

}  // namespace killtest
