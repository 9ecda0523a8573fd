#include "platform/erp/savepath.h"

#include "platform/db/dberror.h"

#include "platform/db/jednostkapracy.h"
#include "platform/erp/objectmodel_p.h"
#include "platform/erp/session.h"

#include "core/qzerror.h"

#include <QVarLengthArray>
#include <atomic>

namespace erp {

namespace {

// The groups (a cash record's report, its account and direction) whose
// highest value this thread wrote last, per class: a statement's records
// move between a few of them.
constexpr int kRecentGroups = 8;
QStringList& RecentGroups(const ClassDef* def)
{
    thread_local QHash<const ClassDef*, QStringList> recent;
    return recent[def];
}
void RememberRecentGroup(const ClassDef* def, const QString& key)
{
    QStringList& r = RecentGroups(def);
    r.removeOne(key);
    r.prepend(key);
    if (r.size() > kRecentGroups)
        r.removeLast();
}

}  // namespace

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
    if (!lastInsert.isEmpty() && key == lastInsertKey)
        return lastInsert;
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
        if (inserts.size() >= 256) {
            inserts.clear();
        }
        it = inserts.insert(key, InsertSql(def->table, cols));
    }
    // A copy of its own: the key is the caller's list, refilled for every save.
    lastInsertKey = QList<int>(key.cbegin(), key.cend());
    lastInsert = *it;
    return lastInsert;
}

const QString& BusinessObject::Layout::UpdateText(const QList<int>& cols)
{
    if (!lastUpdate.isEmpty() && cols == lastUpdateKey)
        return lastUpdate;
    auto it = updates.constFind(cols);
    if (it == updates.cend()) {
        QString sql = QLatin1String("update ") + def->table + QLatin1String(" set ");
        for (int i = 0; i < cols.size(); ++i) {
            if (i)
                sql += QLatin1String(", ");
            sql += names[cols[i]] + QLatin1String(" = ?");
        }
        sql += QLatin1String(" where ") + def->idColumn + QLatin1String(" = ?");
        if (updates.size() >= 256)
            updates.clear();
        it = updates.insert(cols, sql);
    }
    lastUpdateKey = QList<int>(cols.cbegin(), cols.cend());
    lastUpdate = *it;
    return lastUpdate;
}

// ---------------------------------------------------------------- Session

void Session::Save()
{
    QList<std::shared_ptr<BusinessObject>> pending;
    for (const auto& o : std::as_const(objects_))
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
    TJednostkaPracy jednostka(db_.Polaczenie());
    try {
        const quint64 save = BusinessObject::NextSave();
        QString stamp;
        for (const auto& o : pending)
            o->WriteTo(db_, save, &stamp);
        jednostka.Zatwierdz();
    } catch (...) {
        jednostka.Wycofaj();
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
            o->ForEachLines([&](const PropDef* prop, const std::shared_ptr<BusinessObject::Lines>& lines) {
                savedLines_.append({o->Def(), o->ID(), prop, lines});
            });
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
    for (qsizetype i = 0; i < savedLines_.size(); ++i) {
        const SavedLines& e = savedLines_.at(i);
        if (e.def != def || e.id != id || e.prop != prop)
            continue;
        const auto lines = e.lines;
        savedLines_.removeAt(i);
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

quint64 BusinessObject::NextSave()
{
    static std::atomic<quint64> saves{0};
    return ++saves;
}

void BusinessObject::WriteTo(DbLink& db, quint64 save, QString* stamp)
{
    if (writtenIn_ == save || detached_)
        return;
    writtenIn_ = save;
    if (state_ == Deleted) {
        for (const QString& sql : std::as_const(lay_->deleteLinesSql))
            db.Exec(sql, {id_});
        db.Exec(lay_->deleteSql, {id_});
        return;
    }
    // Objects this one points at are written first, so their ids exist.
    for (auto it = refObjs_.cbegin(); it != refObjs_.cend(); ++it) {
        auto t = it.value();
        if (t->Detached())
            throw QzError("Powiązany obiekt (" + t->ClassName() + ") został usunięty z sesji", "EOleException");
        t->WriteTo(db, save, stamp);
    }
    if (!refObjs_.isEmpty()) {
        const auto refs = refObjs_;
        refObjs_.clear();
        for (auto it = refs.cbegin(); it != refs.cend(); ++it) {
            if (vals_.size() <= it.key())
                vals_.resize(qMax(lay_->names.size(), qsizetype(it.key()) + 1));
            Keep(it.key());
            vals_[it.key()] = it.value()->ID();
            Changed();
            MarkDirty(it.key());
        }
    }
    const bool insert = state_ == Fresh;
    numberKey_.clear();
    nextGiven_.clear();
    // Other groups' highest values, kept across this row's insert.
    QVarLengthArray<std::pair<QString, QVariant>, kRecentGroups> kept;
    try {
        RunDerived(db, insert, stamp);
        if (insert) {
            // The columns written: the slots that hold a value, the insert
            // defaults not given, the owner's id for a line that has none.
            // The statement for each such set of columns is made once; the
            // lists are the class's own, refilled for every save.
            // Filled in place (room for every column, the defaults and the
            // owner's id), then cut to what was written: a row has dozens of
            // columns, and an append each was a call each.
            QList<int>& key = lay_->keyScratch;
            QList<const SlotValue*>& params = lay_->paramScratch;
            const qsizetype most = vals_.size() + def_->insertDefaults.size() + 2;
            key.resize(most);
            params.resize(most);
            int* const keys = key.data();
            const SlotValue** const values = params.data();
            qsizetype nk = 0, nv = 0;
            auto has = [this](int i) {
                const SlotValue* v = i >= 0 && i < vals_.size() ? &std::as_const(vals_)[i] : nullptr;
                return v && v->isValid() && !v->isNull();
            };
            for (int i = 0; i < vals_.size(); ++i) {
                if (i == lay_->idSlot || !has(i))
                    continue;
                keys[nk++] = i;
                values[nv++] = &std::as_const(vals_)[i];
            }
            keys[nk++] = -1;
            QVarLengthArray<int, 8> added;
            for (int k = 0; k < def_->insertDefaults.size(); ++k) {
                const int i = lay_->defaultSlots[k];
                if (!has(i) && !added.contains(i)) {
                    keys[nk++] = k;
                    values[nv++] = &lay_->defaultValues[k];
                    added << i;
                }
            }
            SlotValue ownerId;
            if (auto o = Owner()) {
                if (!has(lay_->parentSlot) && !added.contains(lay_->parentSlot)) {
                    keys[nk++] = -2;
                    ownerId = o->ID();
                    values[nv++] = &ownerId;
                }
            }
            key.resize(nk);
            params.resize(nv);
            // The highest values of the groups this row is not in stay true
            // across its insert, which empties the table's answers: taken
            // aside and put back below (a statement's records alternate
            // between payments in and out, numbered in groups of their own).
            // Only the groups this thread numbered last in this class are
            // looked at: the table's answers hold one such value for every
            // report written so far, and walking them all at every insert
            // made a day of many reports take the square of their number.
            if (!nextGiven_.isEmpty())
                if (const QHash<QString, QVariant>* table = db.TableCache(def_->table))
                    for (const QString& k : std::as_const(RecentGroups(def_)))
                        if (auto it = table->constFind(k); it != table->cend())
                            kept.append({k, *it});
            DbRows q = params.isEmpty() ? db.Exec(lay_->insertDefaultSql) : db.ExecSlots(lay_->InsertText(key), params);
            params.clear();  // the values are not kept past the save
            id_ = q.lastInsertId().toLongLong();
            if (id_ <= 0) {
                DbRows r = db.Exec(lay_->maxIdSql);
                id_ = r.next() ? r.value(0).toLongLong() : 0;
            }
            if (vals_.size() <= lay_->idSlot)
                vals_.resize(lay_->names.size());
            Keep(lay_->idSlot);
            vals_[lay_->idSlot] = id_;
            Changed();
        } else if (!dirtyAny_) {
            numberKey_.clear();
        } else {
            QList<int>& changed = lay_->keyScratch;
            QList<const SlotValue*>& params = lay_->paramScratch;
            changed.clear();
            params.clear();
            for (int i = 0; i < dirty_.size(); ++i) {
                if (!dirty_[i] || i == lay_->idSlot)
                    continue;
                changed << i;
                params << &Slot(i);
            }
            const SlotValue id(id_);
            params << &id;
            if (!changed.isEmpty())
                db.ExecSlots(lay_->UpdateText(changed), params);
            else
                numberKey_.clear();  // nothing written: the number is not in the table
            params.clear();
        }
        // The number given is now the highest of its series (the write
        // emptied the table's cache): the next save of the series needs no
        // query for it.
        if (!numberKey_.isEmpty()) {
            if (QHash<QString, QVariant>* table = db.TableCache(def_->table))
                table->insert(numberKey_, numberGiven_);
            numberKey_.clear();
        }
        // Each group's highest value is then the one a new row was given,
        // when it was written with it and in the group it was worked out for.
        if (insert && !nextGiven_.isEmpty()) {
            if (QHash<QString, QVariant>* table = db.TableCache(def_->table)) {
                // This row's own groups, of every derivation: their values
                // changed (or are known only from what was just given).
                QVarLengthArray<QString, 4> own;
                for (int di = 0; di < def_->derived.size(); ++di)
                    if (def_->derived[di].kind == DeriveKind::NextInGroup) {
                        const NextGiven* g = nullptr;
                        for (const NextGiven& n : std::as_const(nextGiven_))
                            if (n.derived == di)
                                g = &n;
                        const QString k = NextInGroupKey(di);
                        own.append(k);
                        if (g && k == g->key && WholeOf(Slot(lay_->DerivedOf()[di].column)) == g->value) {
                            table->insert(g->key, g->value);
                            RememberRecentGroup(def_, g->key);
                        }
                    }
                for (const auto& [k, v] : std::as_const(kept))
                    if (!own.contains(k) && !table->contains(k))
                        table->insert(k, v);
            }
        }
        nextGiven_.clear();
        for (int i = 0; i < def_->afterWrite.size(); ++i) {
            const Layout::AfterWrite& a = lay_->afterWrite[i];
            if (insert && a.needs >= 0) {
                // What the new row holds in that column: the value written,
                // else the insert default (else the table's default, not
                // known here: the statement runs).
                const SlotValue* w = a.needs < vals_.size() ? &std::as_const(vals_)[a.needs] : nullptr;
                const QVariant& v = w && w->isValid() && !w->isNull() ? *w : a.needsDefault;
                if (IsNumber(v) && v.toDouble() == 0)
                    continue;
            }
            if (a.select.isEmpty())
                db.Exec(def_->afterWrite[i], QVariantList(a.params, id_));
            else
                db.InsertSelect(def_->afterWrite[i], a.select, a.insert, QVariantList(a.params, id_));
        }
    } catch (const QzError& e) {
        // A busy company or a full disk is said as it is: the run stops on it.
        if (BladZatrzymujePrace(e))
            throw;
        throw QzError("Nie można zapisać obiektu " + def_->className + ": " + e.Message(), "EOleException",
                      "DISP_E_EXCEPTION");
    }
    for (auto it = lines_.cbegin(); it != lines_.cend(); ++it)
        it.value()->Write(db, id_, save, stamp);
}

void BusinessObject::AfterCommit()
{
    if (state_ == Deleted) {
        detached_ = true;
        return;
    }
    state_ = Clean;
    undo_ = nullptr;  // committed: nothing of this save is undone
    dirty_.clear();
    dirtyAny_ = false;
    for (const auto& l : std::as_const(lines_))  // shared with the snapshot: no copy
        l->AfterCommit();
}

// ---------------------------------------------------------------- Lines

void BusinessObject::Lines::Write(DbLink& db, qint64 ownerId, quint64 save, QString* stamp)
{
    for (const auto& l : std::as_const(deleted_))
        db.Exec(l->lay_->deleteSql, {l->ID()});
    // The settled lines are written and numbered already.
    int lp = settled_;
    for (qsizetype i = settled_; i < items_.size(); ++i) {
        const auto& l = items_.at(i);
        ++lp;
        // A position number the caller set is kept; the others follow the order of the lines.
        if (const int k = l->lay_->lpSlot; k >= 0) {
            const int now = IntOf(l->Slot(k));
            const bool given = k < l->dirty_.size() && l->dirty_[k] && now > 0;
            if (!given && now != lp)
                l->SetSlot(k, lp);
        }
        if (l->IsNew()) {
            if (l->lay_->parentSlot >= 0)
                l->SetSlot(l->lay_->parentSlot, ownerId);
            else
                l->SetColumn(def_->parentColumn, ownerId);
        }
        if (l->IsPending())
            l->WriteTo(db, save, stamp);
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
            k.second += NumberOf(items_.at(i)->Slot(k.first));
    settled_ = n;
}
}  // namespace erp
