#pragma once
// A company file opened as a plain SQLite file, with the SQL Server functions
// and collations the stand-in registers, for checking what an import left in
// it (after a kill). The connection is removed when this goes.
#include "platform/db/sqlitecompat.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

}  // namespace killtest
