#pragma once
// ADO connection strings: parsing, masking for the log, and the mapping of a
// string to the QtSql driver that opens it.
//
// Forms understood (keys are case-insensitive, values may be quoted with " or
// ', a doubled quote inside a quoted value stands for one; the last of
// repeated keys wins):
//
//  - Embedded SQLite (the default of this system):
//      "Provider=QZSQLite;Data Source=/path/CDN_Firma.db;"
//    or, with the database named apart from its folder,
//      "Provider=QZSQLite;Data Source=/path/folder;Initial Catalog=CDN_Firma;"
//    (file /path/folder/CDN_Firma.db; a default database set on the connection
//    replaces Initial Catalog). The file must exist (an empty file is an empty
//    database). It is attached under the name CDN, so "CDN.Kontrahenci" and
//    "[CDN].[Kontrahenci]" name its tables; "Schema=dbo" attaches it under
//    that name instead (a plain name), for a foreign database whose SQL names
//    its tables "dbo.Dok" (the point-of-sale database). "Mode=Read" (ADO's
//    read-only mode) opens the file read-only: nothing of it is changed,
//    its journal mode neither. Other entries (User ID, Password,
//    Extended Properties, ...) are accepted and not used, so the host may
//    append its entries to such a string.
//  - SQL Server ("Provider=SQLOLEDB.1", "SQLNCLI*", "MSOLEDBSQL*"): ODBC through
//    FreeTDS with Data Source (host, "host,port" or "host\instance"),
//    Initial Catalog, User ID and Password.
//  - ODBC ("Provider=MSDASQL*" or no provider with "DSN="/"Driver="): the ODBC
//    entries (or the quoted Extended Properties) handed to the driver manager.
//  - PostgreSQL ("Provider=PostgreSQL*", "PGNP*", "Npgsql"): Data Source/Host/
//    Server, Port, Initial Catalog/Database, User ID and Password.
#include <QList>
#include <QString>

struct TConnStrEntry {
    QString key;    // as written (trimmed)
    QString value;  // unquoted
};

// Throws QzError on an unterminated quoted value.
QList<TConnStrEntry> ParseConnectionString(const QString& s);
// The value of a key (case-insensitive, last occurrence); empty when absent.
QString ConnStrValue(const QList<TConnStrEntry>& entries, const QString& key);
bool ConnStrHas(const QList<TConnStrEntry>& entries, const QString& key);

// A value as it may stand in a connection string: unchanged when plain,
// otherwise in double quotes (a quote inside doubled), so that a ";" or a
// quote in it can never add entries of its own.
QString QuoteConnStrValue(const QString& v);

// The string with the value of every password entry (Password, Pwd, also
// inside quoted nested strings) replaced by "***", for the log.
QString MaskConnectionString(const QString& s);

enum class TDbKind { SQLite, SqlServer, Odbc, PostgreSql };

struct TDbTarget {
    TDbKind kind = TDbKind::SQLite;
    QString driver;        // QtSql driver name
    QString databaseName;  // SQLite: the file; ODBC: the ODBC connection string; PostgreSQL: the database
    QString hostName;
    int port = -1;
    QString userName;
    QString password;
    QString connectOptions;
    QString schema = "CDN";  // SQLite: the name the file is attached under
    bool readOnly = false;   // SQLite: "Mode=Read", the file opened read-only
};

// Throws QzError (Polish message) when the string names no usable database.
TDbTarget MapConnectionString(const QString& connStr, const QString& defaultDatabase = QString());
