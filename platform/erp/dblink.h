#pragma once
// The stand-in's own connection to a company or configuration database,
// opened from an ADO-style connection string through the data layer. Its SQL
// is written for the embedded (SQLite) databases of the stand-in.
#include "platform/db/adoconnection.h"

#include "platform/erp/slotvalue.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

namespace erp {

// The rows of one statement run by DbLink::Exec, read like a forward-only
// QSqlQuery (next, then value by column index). On a shared SQLite
// connection it reads the SQLite statement directly, with the values QtSql's
// SQLite driver would give (integers as qint64, reals as double, text as
// QString, NULL as a null QString); elsewhere it wraps a QSqlQuery.
class DbRows {
public:
    DbRows() = default;
    explicit DbRows(QSqlQuery q) : q_(std::make_unique<QSqlQuery>(std::move(q))), qt_(true) {}
    DbRows(std::shared_ptr<sqlite3_stmt> st, bool row, qint64 lastId);
    ~DbRows();
    DbRows(DbRows&& o) noexcept;
    DbRows& operator=(DbRows&& o) noexcept;
    DbRows(const DbRows&) = delete;
    DbRows& operator=(const DbRows&) = delete;

    bool next();
    QVariant value(int i) const;
    int columnCount() const;
    QString columnName(int i) const;
    // The row id of the row an insert added (null when none).
    QVariant lastInsertId() const;

private:
    // Only for rows read through QtSql: a QSqlQuery made for every native
    // statement run (each insert of a save) costs more than the insert's binding.
    std::unique_ptr<QSqlQuery> q_;
    bool qt_ = false;
    std::shared_ptr<sqlite3_stmt> st_;
    bool pending_ = false;  // the first row, stepped to by Exec, not yet handed out
    bool onRow_ = false;
    qint64 lastId_ = 0;
    quint64 serial_ = 0;  // this run of the statement (a later Exec of the same text takes it over)
    void Release();
};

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
    DbRows Exec(const QString& sql, const QVariantList& params = {});
    // The same with the values where a business object holds them (a
    // statement that returns no rows: an insert, an update), bound as they
    // are held.
    DbRows ExecSlots(const QString& sql, const QList<const SlotValue*>& params);
    // Runs `whole`, "insert into T (cols) select ...", whose select reads T
    // as well: SQLite would copy the select's rows into a temporary table
    // opened anew for every run before inserting them. The same here
    // without it: the rows of `select` (params bound) are read first, then
    // each is inserted by `insert` ("insert into T (cols) values (?,...)").
    // Elsewhere, or when the halves do not fit, `whole` runs as it is.
    void InsertSelect(const QString& whole, const QString& select, const QString& insert, const QVariantList& params);
    // One unit of work: a transaction, or a savepoint inside a transaction
    // already open on the shared connection (TAdoConnection::BeginUnit).
    void Begin();
    void Commit();
    void Rollback();
    // The connection itself (opened on first use; throws QzError), for a
    // unit held by a guard (TJednostkaPracy, platform/db/jednostkapracy.h).
    TAdoConnection& Polaczenie();
    // A batch transaction over several units (TAdoConnection::BeginBatch).
    void BeginBatch();
    void CommitBatch();
    bool BatchOpen() const;
    // TAdoConnection::UnitCache and InUnit of the connection.
    QHash<QString, QVariant>* UnitCache();
    bool InUnit() const;
    // TAdoConnection::TableCache of the connection. Take it before the
    // look-up and remember the answer in that one: asked for again after the
    // look-up, it would take a commit of another program made meanwhile as
    // already seen, and keep the answer from before it.
    QHash<QString, QVariant>* TableCache(const QString& table);
    // The key of a statement's answer in such a cache: what names the
    // statement (its text, or a tag that stands for it alone) and its values.
    static QString TableCacheKey(QStringView statement, const QVariantList& params);
    // TAdoConnection::RowById of the connection.
    TAdoConnection::TRowAnswer RowById(const QString& table, const QString& idColumn, qint64 id, TTableRow& row);
    // A stamp of the database's state: the rows changed through this
    // thread's connection to the file and SQLite's data_version (which moves
    // when another connection commits). Equal stamps mean nothing was
    // written in between. False when the engine does not tell.
    bool ChangeStamp(QPair<qint64, qint64>& stamp);

private:
    QString connStr_;
    std::unique_ptr<TAdoConnection> ado_;
};

// Date and time as the stand-in writes them into date columns (the text the
// data layer binds for a date parameter on SQLite).
QString DbDateText(const QDateTime& dt);
QString DbDateText(const QDate& d);  // midnight of that day
// The local time now, as DbDateText writes it.
QString DbNowText();

}  // namespace erp
