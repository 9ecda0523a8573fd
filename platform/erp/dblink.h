#pragma once
// The stand-in's own connection to a company or configuration database,
// opened from an ADO-style connection string through the data layer. Its SQL
// is written for the embedded (SQLite) databases of the stand-in.
#include "platform/db/adoconnection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

namespace erp {

class DbLink {
public:
    explicit DbLink(QString connStr);
    ~DbLink();
    DbLink(const DbLink&) = delete;
    DbLink& operator=(const DbLink&) = delete;

    const QString& ConnectionString() const { return connStr_; }
    // The open connection (opened on first use); throws QzError.
    QSqlDatabase Db();
    // Prepares (once per text and connection), binds (in order) and runs one
    // statement; throws QzError with the database's message when it fails.
    // Read the rows of a statement before the same text runs again.
    QSqlQuery Exec(const QString& sql, const QVariantList& params = {});
    // One unit of work: a transaction, or a savepoint inside a transaction
    // already open on the shared connection (TAdoConnection::BeginUnit).
    void Begin();
    void Commit();
    void Rollback();
    // A batch transaction over several units (TAdoConnection::BeginBatch).
    void BeginBatch();
    void CommitBatch();
    bool BatchOpen() const;
    // TAdoConnection::UnitCache of the connection.
    QHash<QString, QVariant>* UnitCache();

private:
    QString connStr_;
    std::unique_ptr<TAdoConnection> ado_;
};

// Date and time as the stand-in writes them into date columns (the text the
// data layer binds for a date parameter on SQLite).
QString DbDateText(const QDateTime& dt);

}  // namespace erp
