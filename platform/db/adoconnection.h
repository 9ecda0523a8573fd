#pragma once
// A database connection configured by an ADO connection string, as the ERP
// hands it over. The string is parsed and mapped to a QtSql driver when the
// connection opens (embedded SQLite file, ODBC, PostgreSQL); the forms are
// described in platform/db/connstr.h.
//
// SQLite files: every TAdoConnection of one thread that opens the same file
// uses one shared SQLite connection (so the ERP sessions and the data module
// see each other's uncommitted work and no connection is opened per session).
// The file runs in WAL mode with synchronous=NORMAL: a commit survives a
// crash of the program, and at worst the last commits are lost on a power
// failure, never the file.
#include "platform/db/connstr.h"
#include "platform/db/sqldialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct TSharedSqlite;
struct sqlite3_stmt;

// Statements of the SQLite API bound and read the way QtSql's SQLite driver
// does (the same rows written, the same values read): integers as qint64,
// reals as double, text as QString, NULL as a null QString.
int SqliteBind(sqlite3_stmt* st, int pos1, const QVariant& v);  // SQLite result code
// The same, but a text that fits is converted into `room` (advanced past it)
// and bound without SQLite's own copy: for a statement that returns no rows,
// run and reset (and its bindings cleared) while the room still stands.
int SqliteBindInRoom(sqlite3_stmt* st, int pos1, const QVariant& v, char*& room, const char* roomEnd);
// A text bound the same way (a null text as NULL), for a caller that holds it as a text.
int SqliteBindTextInRoom(sqlite3_stmt* st, int pos1, const QString& s, char*& room, const char* roomEnd);
QVariant SqliteValue(sqlite3_stmt* st, int col);
QString SqliteColumnName(sqlite3_stmt* st, int col);

// One row of a table as "select *" gives it: its columns' names and values.
struct TTableRow {
    QStringList columns;  // empty: there is no such row
    QList<QVariant> values;
};
Q_DECLARE_METATYPE(TTableRow)

class TAdoConnection {
public:
    explicit TAdoConnection(QString name = QString());
    ~TAdoConnection();
    TAdoConnection(const TAdoConnection&) = delete;
    TAdoConnection& operator=(const TAdoConnection&) = delete;

    const QString& ConnectionString() const { return connStr_; }
    // Setting the string closes an open connection; it opens again on first use.
    void SetConnectionString(const QString& s);
    // The database to use in place of the string's Initial Catalog (ADO's
    // DefaultDatabase); setting it closes an open connection.
    const QString& DefaultDatabase() const { return defaultDb_; }
    void SetDefaultDatabase(const QString& db);
    bool Connected() const;
    void Open();   // throws QzError when the string cannot be used or the database cannot be opened
    void Close();
    // The open QtSql connection (opens on demand).
    QSqlDatabase Database();
    const QString& Name() const { return name_; }

    // The engine behind the connection (from the string; the connection need not be open).
    TDbKind Kind() const;
    TSqlDialect Dialect() const;

    // Runs a script of statements separated by ";" (schema files and the
    // like), translated for the engine; throws QzError naming the failing statement.
    void ExecScript(const QString& script);

    // Units of work. A unit opened while no transaction is open on the
    // database is a transaction of its own; opened inside one (a batch, or a
    // transaction of the caller) it is a savepoint of it, so rolling it back
    // undoes only that unit and committing it leaves the decision to the
    // enclosing transaction. Units nest. Throw QzError.
    void BeginUnit();
    void CommitUnit();
    void RollbackUnit();
    // A batch: one transaction that holds the units run until CommitBatch
    // (SQLite files; on other engines every unit commits at once). Opening
    // a batch while one is open on the shared connection joins it. Throw QzError.
    //
    // On SQLite a unit or batch that is a transaction of its own takes the
    // file's write lock when it begins (BEGIN IMMEDIATE): a check made in it
    // ("is this document booked already?") and the insert that follows are
    // one step no other program can come between. A file another program
    // writes to is waited for (CzasCzekaniaNaBaze, platform/db/dberror.h),
    // then the begin fails with the Polish error of a busy company.
    void BeginBatch();
    // A batch that only reads: one snapshot for a run of look-ups, no write
    // lock. A unit begun in it ends the read and runs as a transaction of
    // its own; the read begins again after it.
    void BeginReadBatch();
    // Commits the batch; when the commit fails the batch is rolled back
    // (nothing of it is left for a later commit) and the error thrown.
    void CommitBatch();
    bool BatchOpen() const;
    // Values worked out by this connection and valid for as long as no other
    // connection commits to the file (SQLite's data_version tells) and no unit
    // rolls back: forgotten then. Null when the engine is not SQLite. A value
    // remembered outside a unit may belong to work never saved: InUnit tells
    // the caller which checks it owes.
    QHash<QString, QVariant>* UnitCache();
    bool InUnit() const;
    // Look-up results over one table (its name without the schema), kept
    // for as long as the table is unchanged: forgotten when this connection
    // writes a row of it (SQLite's pre-update hook sees every row, also
    // those a trigger or a replace writes), when anything rolls back on this
    // connection, and when another connection commits to the file (SQLite's
    // data_version). Null when the connection is not a shared SQLite one.
    QHash<QString, QVariant>* TableCache(const QString& table);
    // The row of a table whose idColumn holds id ("select * from <table>
    // where <idColumn> = ?"), remembered in TableCache(table) for as long as
    // that table is unchanged: imports read the same contractors and payment
    // forms by id document after document. The row handed out is a copy
    // (changing it changes nothing remembered). Found or Missing answer
    // for the database as it is now; NotKept where the connection keeps no
    // such cache (not a shared SQLite one, a table outside the company
    // file): the caller reads the row itself. Throws QzError when the read fails.
    enum class TRowAnswer { Found, Missing, NotKept };
    TRowAnswer RowById(const QString& table, const QString& idColumn, qint64 id, TTableRow& row);

    // A prepared statement for the SQL text, kept by the shared SQLite
    // connection and reused by later calls with the same text (elsewhere
    // prepared anew). A cached statement is reset when it is handed out
    // again, so its rows must be read before the same text runs again.
    // Throws QzError with the database's message (and the text when
    // withSqlInMessage) when the text does not prepare.
    QSqlQuery Prepared(const QString& sql, bool withSqlInMessage = true);
    // The same for the shared SQLite connection, as a statement of the SQLite
    // API itself (reset, bindings cleared), for callers that bind and read
    // values without QtSql's records; null when the connection is not a
    // shared SQLite one. Finalized when the shared connection closes: let go
    // of it before that.
    // clearBindings false: the caller binds every parameter anew.
    std::shared_ptr<sqlite3_stmt> NativePrepared(const QString& sql, bool withSqlInMessage = true,
                                                 bool clearBindings = true);
    // The column names of an executed statement from Prepared(sql), kept with
    // the cached statement.
    QStringList ColumnNames(const QString& sql, const QSqlQuery& executed);
    // The same for a statement from NativePrepared(sql).
    QStringList NativeColumnNames(const QString& sql, sqlite3_stmt* st);

private:
    void Begin(bool read);
    // Throws the lost-connection error when the company file was moved or
    // deleted under the open connection.
    void NiePrzeniesiona();
    std::shared_ptr<TSharedSqlite> shared_;  // SQLite: the shared connection while open
    int ownUnits_ = 0;                        // units of other engines open on this connection
    bool fileOpen_ = false;                   // a file-table string was connected
    mutable int kind_ = -1;                   // Kind() of the current string, worked out once
    QString name_;
    QString connStr_;
    QString defaultDb_;
};
