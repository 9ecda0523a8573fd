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
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw QzError(q.lastError().text() + " [" + sql + "]", "EOleException");
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw QzError(q.lastError().text(), "EOleException");
    return q;
}

void DbLink::Begin()
{
    QSqlDatabase db = Db();
    if (!db.transaction())
        throw QzError("Nie można rozpocząć transakcji: " + db.lastError().text(), "EOleException");
}

void DbLink::Commit()
{
    QSqlDatabase db = Db();
    if (!db.commit())
        throw QzError("Nie można zatwierdzić transakcji: " + db.lastError().text(), "EOleException");
}

void DbLink::Rollback()
{
    Db().rollback();
}

QString DbDateText(const QDateTime& dt)
{
    return dt.toString("yyyy-MM-dd HH:mm:ss.zzz");
}

}  // namespace erp
