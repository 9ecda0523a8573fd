#pragma once
// A database connection configured by an ADO connection string, as the ERP
// hands it over. The string is parsed and mapped to a QtSql driver when the
// connection opens (embedded SQLite file, ODBC, PostgreSQL).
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
    bool Connected() const;
    void Open();   // throws QzError when the string cannot be used or the database cannot be opened
    void Close();
    // The open QtSql connection (opens on demand).
    QSqlDatabase Database();

private:
    QString name_;
    QString connStr_;
};
