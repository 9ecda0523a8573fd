#include "platform/db/adoconnection.h"

#include "common/core/qzerror.h"
#include "platform/db/sqlitecompat.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TAdoConnection::TAdoConnection(QString name)
    : name_(name.isEmpty() ? "ado-" + QUuid::createUuid().toString(QUuid::WithoutBraces) : std::move(name))
{
}

TAdoConnection::~TAdoConnection()
{
    Close();
}

void TAdoConnection::SetConnectionString(const QString& s)
{
    if (s != connStr_)
        Close();
    connStr_ = s;
}

void TAdoConnection::SetDefaultDatabase(const QString& db)
{
    if (db != defaultDb_)
        Close();
    defaultDb_ = db;
}

bool TAdoConnection::Connected() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

TDbKind TAdoConnection::Kind() const
{
    try {
        return MapConnectionString(connStr_, defaultDb_).kind;
    } catch (const QzError&) {
        return TDbKind::SQLite;
    }
}

TSqlDialect TAdoConnection::Dialect() const
{
    switch (Kind()) {
    case TDbKind::SQLite: return TSqlDialect::SQLite;
    case TDbKind::PostgreSql: return TSqlDialect::PostgreSql;
    default: return TSqlDialect::SqlServer;
    }
}

void TAdoConnection::Open()
{
    if (Connected())
        return;
    Close();
    if (connStr_.trimmed().isEmpty())
        throw QzError("Brak parametrów połączenia z bazą danych", "EOleException");
    const TDbTarget t = MapConnectionString(connStr_, defaultDb_);
    if (t.kind == TDbKind::SQLite && !QFileInfo(t.databaseName).isFile())
        throw QzError("Plik bazy danych nie istnieje: " + t.databaseName, "EOleException");

    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(t.driver, name_);
        if (!db.isValid()) {
            error = "Brak sterownika bazy danych " + t.driver;
        } else {
            if (t.kind == TDbKind::SQLite) {
                // The company file is attached as CDN so that the ERP's schema-qualified names resolve.
                db.setDatabaseName(":memory:");
            } else {
                db.setDatabaseName(t.databaseName);
                db.setHostName(t.hostName);
                if (t.port > 0)
                    db.setPort(t.port);
                db.setUserName(t.userName);
                db.setPassword(t.password);
                db.setConnectOptions(t.connectOptions);
            }
            if (!db.open()) {
                error = db.lastError().text();
            } else if (t.kind == TDbKind::SQLite) {
                try {
                    RegisterSqlServerCompat(db);
                    QSqlQuery q(db);
                    q.prepare("ATTACH DATABASE ? AS CDN");
                    q.addBindValue(t.databaseName);
                    if (!q.exec())
                        error = q.lastError().text();
                } catch (const QzError& e) {
                    error = e.Message();
                }
            }
            if (!error.isEmpty())
                db.close();
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(name_);
        throw QzError("Nie można połączyć się z bazą danych: " + error, "EOleException");
    }
}

void TAdoConnection::Close()
{
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

QSqlDatabase TAdoConnection::Database()
{
    if (!Connected())
        Open();
    return QSqlDatabase::database(name_, false);
}

void TAdoConnection::ExecScript(const QString& script)
{
    QSqlDatabase db = Database();
    for (const QString& st : TranslateSqlBatch(script, Dialect())) {
        QSqlQuery q(db);
        if (!q.exec(st))
            throw QzError("Błąd SQL: " + q.lastError().text() + "\n" + st.trimmed(), "EOleException");
    }
}
