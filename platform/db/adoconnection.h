#pragma once
// A database connection configured by an ADO connection string, as the ERP
// hands it over. The string is parsed and mapped to a QtSql driver when the
// connection opens (embedded SQLite file, ODBC, PostgreSQL); the forms are
// described in platform/db/connstr.h.
#include "platform/db/connstr.h"
#include "platform/db/sqldialect.h"

#include <QSqlDatabase>
#include <QString>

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

private:
    QString name_;
    QString connStr_;
    QString defaultDb_;
};
