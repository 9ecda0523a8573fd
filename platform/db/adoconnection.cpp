#include "platform/db/adoconnection.h"

#include "common/core/qzerror.h"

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

bool TAdoConnection::Connected() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

void TAdoConnection::Open()
{
    throw QzError("Połączenie z bazą danych nie jest jeszcze obsługiwane", "EOleException");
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
