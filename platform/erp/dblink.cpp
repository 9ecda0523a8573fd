#include "platform/erp/dblink.h"

#include "common/core/qzerror.h"

#include <QDateTime>
#include <QSqlError>
#include <QUuid>

namespace erp {

DbLink::DbLink(QString connStr) : connStr_(std::move(connStr)) {}

DbLink::~DbLink() = default;

QSqlDatabase DbLink::Db()
{
    if (!ado_) {
        ado_ = std::make_unique<TAdoConnection>("erp-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
        ado_->SetConnectionString(connStr_);
    }
    return ado_->Database();
}

QSqlQuery DbLink::Exec(const QString& sql, const QVariantList& params)
{
    Db();
    QSqlQuery q = ado_->Prepared(sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        throw QzError(q.lastError().text(), "EOleException");
    return q;
}

void DbLink::Begin()
{
    Db();
    ado_->BeginUnit();
}

void DbLink::Commit()
{
    Db();
    ado_->CommitUnit();
}

void DbLink::Rollback()
{
    if (ado_)
        ado_->RollbackUnit();
}

void DbLink::BeginBatch()
{
    Db();
    ado_->BeginBatch();
}

void DbLink::CommitBatch()
{
    if (ado_)
        ado_->CommitBatch();
}

QHash<QString, QVariant>* DbLink::UnitCache()
{
    return ado_ ? ado_->UnitCache() : nullptr;
}

bool DbLink::BatchOpen() const
{
    return ado_ && ado_->BatchOpen();
}

QString DbDateText(const QDateTime& dt)
{
    return dt.toString("yyyy-MM-dd HH:mm:ss.zzz");
}

}  // namespace erp
