#include "platform/erp/collection.h"

#include "platform/erp/objectmodel_p.h"
#include "platform/erp/session.h"

#include "core/qzerror.h"
#include "platform/erp/condition.h"

#include <QSqlField>
#include <QSqlRecord>
#include <atomic>

namespace erp {

namespace {

// Columns of a table, lower-case, read once per table and connection string.
QSet<QString> TableColumns(DbLink& db, const QString& table)
{
    static QHash<QString, QSet<QString>> cache;
    const QString key = db.ConnectionString() + "|" + table.toLower();
    auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    QSet<QString> cols;
    const QSqlRecord r = db.Db().record(table);
    for (int i = 0; i < r.count(); ++i)
        cols.insert(r.fieldName(i).toLower());
    if (!cols.isEmpty())
        cache.insert(key, cols);
    return cols;
}

// " where a = ? and b = ?" of a condition, its columns checked against the table.
QString WhereOf(DbLink& db, const ClassDef* def, const QList<CondTerm>& terms, QVariantList& params)
{
    if (terms.isEmpty())
        return QString();
    const QSet<QString> cols = TableColumns(db, def->table);
    QStringList parts;
    for (const CondTerm& t : terms) {
        if (!cols.isEmpty() && !cols.contains(t.column.toLower()))
            throw QzError("Nieznana kolumna w warunku: " + t.column, "EOleException", "DISP_E_EXCEPTION");
        parts << t.column + " " + t.op + " ?";
        params << t.value;
    }
    return " where " + parts.join(" and ");
}

}  // namespace

// ---------------------------------------------------------------- Collection

Collection::Collection(std::shared_ptr<Session> s, const ClassDef* def, QString filter)
    : session_(std::move(s)), def_(def), filter_(std::move(filter))
{
}

QVariant Collection::Get(const QString& name)
{
    if (Is(name, "Count"))
        return Count();
    if (Is(name, "Session"))
        return ToVariant(session_);
    return ErpObject::Get(name);
}

QVariant Collection::Call(const QString& name, const QVariantList& args)
{
    if (Is(name, "AddNew"))
        return ToVariant(AddNew(Arg(args, 0)));
    if (Is(name, "Item"))
        return ToVariant(Item(Arg(args, 0)));
    if (Is(name, "Delete")) {
        Delete(Arg(args, 0));
        return QVariant();
    }
    return ErpObject::Call(name, args);
}

std::shared_ptr<BusinessObject> Collection::AddNew(const QVariant&)
{
    auto o = std::make_shared<BusinessObject>(session_, def_);
    session_->Track(o);
    return o;
}

namespace {

// The statements a look-up made, kept per database (the condition's columns
// are checked against its table) and class, by what they were made of.
template <class Query>
QHash<QString, Query>& StatementsOf(DbLink& db, const ClassDef* def)
{
    static thread_local QHash<QString, QHash<const ClassDef*, QHash<QString, Query>>> made;
    auto perDb = made.find(db.ConnectionString());
    if (perDb == made.end()) {
        if (made.size() >= 64)
            made.clear();
        perDb = made.insert(db.ConnectionString(), {});
    }
    return (*perDb)[def];
}

}  // namespace

std::shared_ptr<BusinessObject> Collection::Item(const QVariant& key)
{
    DbLink& db = session_->Db();
    QVariantList params;
    QList<CondTerm> terms = filter_.isEmpty() ? QList<CondTerm>() : ParseCondition(filter_);
    QString sql;
    // The whole row at once: an object not yet in the session is made from it.
    if (IsNumber(key)) {
        const QString where = WhereOf(db, def_, terms, params);
        sql = "select * from " + def_->table + where + " order by " + def_->idColumn +
              " limit 1 offset " + QString::number(qMax<qlonglong>(0, key.toLongLong()));
    } else {
        // The statement of a condition is made once: the same conditions
        // (a tax id, a payment form's name) come back document after document.
        struct Query {
            QString sql;
            QVariantList params;
        };
        const QString text = key.toString();
        const QString k = filter_.isEmpty() ? text : filter_ + QChar(0x1f) + text;
        QHash<QString, Query>& mine = StatementsOf<Query>(db, def_);
        auto it = mine.constFind(k);
        if (it == mine.cend()) {
            terms += ParseCondition(text);
            if (terms.isEmpty())
                throw QzError("Pusty warunek wyszukiwania", "EOleException", "DISP_E_EXCEPTION");
            Query q;
            const QString where = WhereOf(db, def_, terms, q.params);
            q.sql = "select * from " + def_->table + where + " order by " + def_->idColumn + " limit 1";
            if (mine.size() >= 1024)
                mine.clear();
            it = mine.insert(k, q);
        }
        sql = it->sql;
        params = it->params;
    }
    DbRows q = db.Exec(sql, params);
    if (!q.next())
        throw QzError("Nie znaleziono obiektu (" + def_->className + "): " + key.toString(), "EOleException",
                      "DISP_E_EXCEPTION");
    auto o = session_->ObjectFromRow(def_, BusinessObject::RowId(def_, db.ConnectionString(), q), q);
    if (!o)
        throw QzError("Nie znaleziono obiektu (" + def_->className + "): " + key.toString(), "EOleException",
                      "DISP_E_EXCEPTION");
    return o;
}

std::shared_ptr<BusinessObject> Collection::ItemWhere(const QList<QPair<QString, QVariant>>& equal)
{
    if (equal.isEmpty())
        throw QzError("Pusty warunek wyszukiwania", "EOleException", "DISP_E_EXCEPTION");
    DbLink& db = session_->Db();
    auto shown = [&equal] {
        QString text;
        for (const auto& [column, value] : equal) {
            if (!text.isEmpty())
                text += " and ";
            text += column + "=" + value.toString();
        }
        return text;
    };
    // The statement of a set of columns is made once (per database: the
    // columns are checked against its table): an import looks a contractor
    // up by the same column for every document.
    struct Query {
        QString sql;
        QVariantList filterParams;  // the values of the collection's own filter
        // Stands for the statement in the keys of the table's answers: its
        // text was hashed and compared at every look-up. Numbers are never
        // given twice, so a statement made anew after the list was cleared
        // never meets an answer kept for another.
        QString tag;
    };
    QString k = filter_;
    for (const auto& e : equal) {
        k += QChar(0x1f);
        k += e.first;
    }
    QHash<QString, Query>& mine = StatementsOf<Query>(db, def_);
    auto it = mine.constFind(k);
    if (it == mine.cend()) {
        Query q;
        QList<CondTerm> terms = filter_.isEmpty() ? QList<CondTerm>() : ParseCondition(filter_);
        WhereOf(db, def_, terms, q.filterParams);
        for (const auto& [column, value] : equal)
            terms.append(CondTerm{column, "=", value});
        QVariantList all;
        const QString where = WhereOf(db, def_, terms, all);
        q.sql = "select * from " + def_->table + where + " order by " + def_->idColumn + " limit 1";
        static std::atomic<quint64> made{0};
        q.tag = QStringLiteral("\x06where#") + QString::number(++made);
        if (mine.size() >= 1024)
            mine.clear();
        it = mine.insert(k, q);
    }
    const QString sql = it->sql;  // shared, not copied
    const QString tag = it->tag;
    QVariantList params = it->filterParams;
    params.reserve(params.size() + equal.size());
    for (const auto& e : equal)
        params << e.second;
    // Imports look the same few rows up over and over (a contractor by tax
    // id for every document): the id found is remembered for as long as the
    // table is unchanged; the row is then read by its id (the session's own
    // object of it when it holds one).
    QHash<QString, QVariant>* seen = db.TableCache(def_->table);
    const QString key = seen ? DbLink::TableCacheKey(tag, params) : QString();
    std::shared_ptr<BusinessObject> o;
    const auto hit = seen ? seen->constFind(key) : QHash<QString, QVariant>::const_iterator();
    if (seen && hit != seen->cend()) {
        if (hit->toLongLong() > 0)
            o = session_->ObjectById(def_, hit->toLongLong());
        else
            throw QzError("Nie znaleziono obiektu (" + def_->className + "): " + shown(), "EOleException",
                          "DISP_E_EXCEPTION");
    }
    if (!o) {
        DbRows q = db.Exec(sql, params);
        qint64 id = 0;
        if (q.next()) {
            id = BusinessObject::RowId(def_, db.ConnectionString(), q);
            o = session_->ObjectFromRow(def_, id, q);
        }
        if (seen)
            seen->insert(key, o ? id : 0);
    }
    if (!o)
        throw QzError("Nie znaleziono obiektu (" + def_->className + "): " + shown(), "EOleException",
                      "DISP_E_EXCEPTION");
    return o;
}

int Collection::Count()
{
    QVariantList params;
    const QString where = WhereOf(session_->Db(), def_, ParseCondition(filter_), params);
    DbRows q = session_->Db().Exec("select count(*) from " + def_->table + where, params);
    int n = q.next() ? q.value(0).toInt() : 0;
    for (const auto& o : session_->Objects())
        if (o->Def() == def_ && o->IsNew())
            ++n;
    return n;
}

void Collection::Delete(const QVariant& objectOrIndex)
{
    std::shared_ptr<BusinessObject> o = std::dynamic_pointer_cast<BusinessObject>(FromVariant(objectOrIndex));
    if (!o)
        o = Item(objectOrIndex.toLongLong());
    if (o->IsNew())
        session_->RemoveObject(o);
    else
        o->MarkDeleted();
}
}  // namespace erp
