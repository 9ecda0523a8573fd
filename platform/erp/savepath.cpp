#include "platform/erp/savepath.h"

#include "platform/erp/objectmodel_p.h"
#include "platform/erp/session.h"

#include "core/qzerror.h"

namespace erp {

QString InsertSql(const QString& table, const QStringList& cols)
{
    QString sql;
    sql.reserve(40 + table.size() + cols.size() * 24);
    sql += QLatin1String("insert into ") + table + QLatin1String(" (");
    for (int i = 0; i < cols.size(); ++i) {
        if (i)
            sql += u',';
        sql += cols[i];
    }
    sql += QLatin1String(") values (");
    for (int i = 0; i < cols.size(); ++i)
        sql += i ? QLatin1String(",?") : QLatin1String("?");
    sql += u')';
    return sql;
}

const QString& BusinessObject::Layout::InsertText(const QList<int>& key)
{
    auto it = inserts.constFind(key);
    if (it == inserts.cend()) {
        QStringList cols;
        bool defaults = false;
        for (int k : key) {
            if (k == -1)
                defaults = true;
            else if (k == -2)
                cols << def->parentColumn;
            else
                cols << (defaults ? def->insertDefaults[k].first : names[k]);
        }
        if (inserts.size() >= 256)
            inserts.clear();
        it = inserts.insert(key, InsertSql(def->table, cols));
    }
    return *it;
}

// ---------------------------------------------------------------- Session

void Session::Save()
{
    QList<std::shared_ptr<BusinessObject>> pending;
    for (const auto& o : objects_)
        if (o->IsPending())
            pending << o;
    if (pending.isEmpty())
        return;
    // What the objects to be written were, to put back when the transaction
    // fails (writing changes nothing else in the session).
    QList<std::shared_ptr<BusinessObject::Snap>> before;
    before.reserve(pending.size());
    for (const auto& o : pending)
        before << o->TakeSnap(true);
    db_.Db();
    if (batch_)
        db_.BeginBatch();
    else if (db_.BatchOpen())
        db_.CommitBatch();  // a batch of another session: this Save commits at once
    db_.Begin();
    try {
        QSet<const BusinessObject*> done;
        QString stamp;
        for (const auto& o : pending)
            o->WriteTo(db_, done, &stamp);
        db_.Commit();
    } catch (...) {
        db_.Rollback();
        for (int i = 0; i < pending.size(); ++i)
            pending[i]->RestoreSnap(*before[i]);
        throw;
    }
    const auto saved = objects_;
    objects_.clear();
    savedLines_.clear();
    for (const auto& o : saved) {
        o->AfterCommit();
        if (!o->Detached()) {
            TrackLoaded(o);
            for (const auto& [prop, lines] : o->LinesInUse())
                savedLines_[LoadedKey(o->Def(), o->ID())].append({prop, lines});
        }
    }
    // The lines just written are what the database holds until something
    // writes to it again: an object of the same row opened anew (an import
    // that saves a document every few lines and opens it again) takes them
    // over instead of reading every line back.
    if (!savedLines_.isEmpty() && !db_.ChangeStamp(savedStamp_))
        savedLines_.clear();
    states_.clear();
}

std::shared_ptr<BusinessObject::Lines> Session::TakeSavedLines(const ClassDef* def, qint64 id, const PropDef* prop)
{
    auto it = savedLines_.find(LoadedKey(def, id));
    if (it == savedLines_.end())
        return nullptr;
    for (qsizetype i = 0; i < it->size(); ++i) {
        if (it->at(i).first != prop)
            continue;
        const auto lines = it->at(i).second;
        it->removeAt(i);
        // Only lines no other object holds, as they were saved, with nothing
        // written to the database since.
        QPair<qint64, qint64> now;
        if (lines->Owner() || lines->Pending() || lines->HasTransient() || !db_.ChangeStamp(now) || now != savedStamp_)
            return nullptr;
        return lines;
    }
    return nullptr;
}

// ---------------------------------------------------------------- BusinessObject

void BusinessObject::WriteTo(DbLink& db, QSet<const BusinessObject*>& done, QString* stamp)
{
    if (done.contains(this) || detached_)
        return;
    done.insert(this);
    if (state_ == Deleted) {
        for (const PropDef& p : def_->props)
            if (p.kind == PropKind::Children) {
                const ClassDef* ld = FindClass(p.target);
                db.Exec("delete from " + ld->table + " where " + ld->parentColumn + " = ?", {id_});
            }
        db.Exec("delete from " + def_->table + " where " + def_->idColumn + " = ?", {id_});
        return;
    }
    // Objects this one points at are written first, so their ids exist.
    for (auto it = refObjs_.cbegin(); it != refObjs_.cend(); ++it) {
        auto t = it.value();
        if (t->Detached())
            throw QzError("Powiązany obiekt (" + t->ClassName() + ") został usunięty z sesji", "EOleException");
        t->WriteTo(db, done, stamp);
    }
    if (!refObjs_.isEmpty()) {
        const auto refs = refObjs_;
        refObjs_.clear();
        for (auto it = refs.cbegin(); it != refs.cend(); ++it) {
            if (vals_.size() <= it.key())
                vals_.resize(lay_->names.size());
            vals_[it.key()] = it.value()->ID();
            Changed();
            MarkDirty(it.key());
        }
    }
    const bool insert = state_ == Fresh;
    try {
        RunDerived(db, insert, stamp);
        if (insert) {
            // The columns written: the slots that hold a value, the insert
            // defaults not given, the owner's id for a line that has none.
            // The statement for each such set of columns is made once.
            QList<int> key;
            QVariantList params;
            key.reserve(vals_.size() + def_->insertDefaults.size() + 2);
            params.reserve(key.capacity());
            auto has = [this](int i) { return i >= 0 && i < vals_.size() && vals_[i].isValid() && !vals_[i].isNull(); };
            for (int i = 0; i < vals_.size(); ++i) {
                if (i == lay_->idSlot || !has(i))
                    continue;
                key << i;
                params << vals_[i];
            }
            key << -1;
            QList<int> added;
            for (int k = 0; k < def_->insertDefaults.size(); ++k) {
                const int i = lay_->defaultSlots[k];
                if (!has(i) && !added.contains(i)) {
                    key << k;
                    params << def_->insertDefaults[k].second;
                    added << i;
                }
            }
            if (auto o = Owner()) {
                if (!has(lay_->parentSlot) && !added.contains(lay_->parentSlot)) {
                    key << -2;
                    params << o->ID();
                }
            }
            DbRows q = params.isEmpty() ? db.Exec("insert into " + def_->table + " default values")
                                        : db.Exec(lay_->InsertText(key), params);
            id_ = q.lastInsertId().toLongLong();
            if (id_ <= 0) {
                DbRows r = db.Exec("select max(" + def_->idColumn + ") from " + def_->table);
                id_ = r.next() ? r.value(0).toLongLong() : 0;
            }
            if (vals_.size() <= lay_->idSlot)
                vals_.resize(lay_->names.size());
            vals_[lay_->idSlot] = id_;
            Changed();
        } else if (dirtyAny_) {
            QString sets;
            QVariantList params;
            for (int i = 0; i < dirty_.size(); ++i) {
                if (!dirty_[i] || i == lay_->idSlot)
                    continue;
                if (!sets.isEmpty())
                    sets += QLatin1String(", ");
                sets += lay_->names[i] + QLatin1String(" = ?");
                params << Slot(i);
            }
            params << id_;
            if (!sets.isEmpty())
                db.Exec("update " + def_->table + " set " + sets + " where " + def_->idColumn + " = ?", params);
        }
        for (const QString& st : def_->afterWrite)
            db.Exec(st, QVariantList(st.count(u'?'), id_));
    } catch (const QzError& e) {
        throw QzError("Nie można zapisać obiektu " + def_->className + ": " + e.Message(), "EOleException",
                      "DISP_E_EXCEPTION");
    }
    for (auto it = lines_.cbegin(); it != lines_.cend(); ++it)
        it.value()->Write(db, id_, done, stamp);
}

void BusinessObject::AfterCommit()
{
    if (state_ == Deleted) {
        detached_ = true;
        return;
    }
    state_ = Clean;
    dirty_.clear();
    dirtyAny_ = false;
    for (const auto& l : lines_)
        l->AfterCommit();
}

// ---------------------------------------------------------------- Lines

void BusinessObject::Lines::Write(DbLink& db, qint64 ownerId, QSet<const BusinessObject*>& done, QString* stamp)
{
    for (const auto& l : deleted_)
        db.Exec("delete from " + def_->table + " where " + def_->idColumn + " = ?", {l->ID()});
    // The settled lines are written and numbered already.
    int lp = settled_;
    for (qsizetype i = settled_; i < items_.size(); ++i) {
        const auto& l = items_.at(i);
        ++lp;
        // A position number the caller set is kept; the others follow the order of the lines.
        const bool given = !def_->lpColumn.isEmpty() && l->ColumnChanged(def_->lpColumn) &&
                           l->Column(def_->lpColumn).toInt() > 0;
        if (!def_->lpColumn.isEmpty() && !given && l->Column(def_->lpColumn).toInt() != lp)
            l->SetColumn(def_->lpColumn, lp);
        if (l->IsNew())
            l->SetColumn(def_->parentColumn, ownerId);
        if (l->IsPending())
            l->WriteTo(db, done, stamp);
    }
}

void BusinessObject::Lines::AfterCommit()
{
    deleted_.clear();
    for (qsizetype i = settled_; i < items_.size(); ++i)
        items_.at(i)->AfterCommit();
    // The lines that are now settled join the settled ones (in order, with
    // the sums kept over them).
    const int from = settled_;
    int n = settled_;
    while (n < items_.size() && items_.at(n)->CanSettle(n + 1) &&
           (n > 0 ? items_.at(n)->derivedOwner_ == settledOwner_ : true)) {
        if (n == 0)
            settledOwner_ = items_.at(0)->derivedOwner_;
        items_.at(n)->settled_ = true;
        ++n;
    }
    for (auto& k : settledSums_)
        for (int i = from; i < n; ++i)
            k.second += items_.at(i)->Slot(k.first).toDouble();
    settled_ = n;
}
}  // namespace erp
