// The children of a business object: the collections of its lines (a
// document's positions, a statement's records), loaded when first asked,
// saved and undone with their owner.

#include "platform/erp/businessobject.h"

#include "platform/erp/businessobject_p.h"
#include "platform/erp/objectmodel_p.h"
#include "platform/erp/schema.h"
#include "platform/erp/session.h"

#include "core/qzerror.h"
#include "core/datyczas.h"
#include "core/ostatnie.h"
#include "platform/erp/banknumber.h"
#include "platform/erp/condition.h"
#include "platform/erp/oledecimal.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace erp {


// Looks the property up by name and accepts only a children collection; any other kind, or an
// unknown name, throws a member-not-found error before a collection is made.
std::shared_ptr<BusinessObject::Lines> BusinessObject::Children(const QString& name)
{
    const PropDef* p = def_->Prop(name);
    if (!p || p->kind != PropKind::Children)
        throw QzError("Obiekt " + def_->className + " nie ma kolekcji " + name, "EOleError", "DISP_E_MEMBERNOTFOUND");
    return Children(*p);
}

// Each collection is made once per object and kept in lines_, so repeated calls return the same
// Lines and its loaded, added and deleted lines.
std::shared_ptr<BusinessObject::Lines> BusinessObject::Children(const PropDef& p)
{
    auto it = lines_.constFind(&p);
    if (it != lines_.cend())
        return *it;
    if (settled_)
        Unsettle();  // a settled line has no line collections in use
    auto self = std::static_pointer_cast<BusinessObject>(shared_from_this());
    // The lines of a row this session has just saved are those it wrote:
    // they are taken over instead of read again (see Session::Save).
    std::shared_ptr<Lines> l;
    // Only a clean, attached, stored object that is not itself a line (no collection, no owner)
    // may take over the lines its session kept from a save; every other case gets a fresh
    // collection that reads its rows on first use.
    if (state_ == Clean && !detached_ && id_ > 0 && in_.expired() && owner_.expired())
        if (auto s = session_.lock())
            l = s->TakeSavedLines(def_, id_, &p);
    if (l)
        l->Adopt(self);
    else
        l = std::make_shared<Lines>(self, FindClass(p.target), p.name);
    lines_.insert(&p, l);
    return l;
}

// The owner is copied as well, so Owner() still answers once the collection is gone; the
// collection's destructor sets owner_ the same way. A null collection clears both.
void BusinessObject::SetLines(const std::shared_ptr<Lines>& in)
{
    in_ = in;
    owner_ = in ? in->owner_ : std::weak_ptr<BusinessObject>();
}

// While the collection lives, the owner comes through it; otherwise the kept owner_ is used, which
// may have expired.
std::shared_ptr<BusinessObject> BusinessObject::Owner() const
{
    if (auto c = in_.lock())
        return c->Owner();
    return owner_.lock();
}

// Unsettling a line also unsettles its whole collection, because the cached sums and owner values
// there covered this line.
void BusinessObject::Unsettle()
{
    settled_ = false;
    if (auto c = in_.lock())
        c->Unsettle();
}

// A line may be settled only when nothing can change what its derivations gave: clean, no marked
// changes, no collections or referenced objects in use, pure derivations computed at the present
// change count, and its Lp column, if the class has one, equal to lp. For example, a line whose Lp
// holds 3 passes with lp 3 and fails with lp 2.
bool BusinessObject::CanSettle(int lp) const
{
    if (detached_ || state_ != Clean || dirtyAny_ || !lines_.isEmpty() || !refObjs_.isEmpty())
        return false;
    if (!lay_->derivedReady || !lay_->derivedPure || derivedAt_ != changes_ || derivedInsert_)
        return false;
    return def_->lpColumn.isEmpty() || IntOf(Column(def_->lpColumn)) == lp;
}


// ---------------------------------------------------------------- Lines



BusinessObject::Lines::Lines(std::shared_ptr<BusinessObject> owner, const ClassDef* def, QString parentProp)
    : owner_(owner), def_(def), parentProp_(std::move(parentProp))
{
}

BusinessObject::Lines::~Lines()
{
    // Lines that outlive their collection still know whose they are.
    for (const auto& l : std::as_const(items_))
        l->owner_ = owner_;
    for (const auto& l : std::as_const(deleted_))
        l->owner_ = owner_;
}

// settled_ counts the leading items taken as settled; the bound on items_.size() covers a list
// that has since shrunk. The owner values and sums kept for that prefix go with it.
void BusinessObject::Lines::Unsettle()
{
    for (int i = 0; i < settled_ && i < items_.size(); ++i)
        items_.at(i)->settled_ = false;
    settled_ = 0;
    settledOwner_.clear();
    settledSums_.clear();
}

// Only the lines after the settled prefix are worked out again. The loop runs over a copy, so a
// derivation that changes items_ does not disturb it.
void BusinessObject::Lines::RunDerived(DbLink& db, QString* stamp)
{
    EnsureLoaded();
    // The settled lines were worked out on the owner's values they read.
    if (settled_ > 0 && !OwnerColumnsSame(*LayoutOf(def_), Owner().get(), settledOwner_))
        Unsettle();
    const auto items = items_;
    for (qsizetype i = settled_; i < items.size(); ++i)
        items[i]->RunDerived(db, items[i]->IsNew(), stamp);
}

// Returns false, leaving sum as it was, for an empty collection. With settled_ 2 and slot values
// 1, 2, 4, the first call adds 1 + 2, keeps {slot, 3} and returns 7; later calls start from the
// kept 3 until Unsettle clears it.
bool BusinessObject::Lines::Sum(int slot, double& sum)
{
    EnsureLoaded();
    if (items_.isEmpty())
        return false;
    // Added in the order of the lines, from 0, as one pass over all would.
    double s = 0;
    bool kept = false;
    for (const auto& k : std::as_const(settledSums_))
        if (k.first == slot) {
            s = k.second;
            kept = true;
            break;
        }
    if (!kept) {
        for (int i = 0; i < settled_; ++i)
            s += NumberOf(items_.at(i)->Slot(slot));
        if (settled_ > 0)
            settledSums_.append({slot, s});
    }
    for (qsizetype i = settled_; i < items_.size(); ++i)
        s += NumberOf(items_.at(i)->Slot(slot));
    sum = s;
    return true;
}

QVariant BusinessObject::Lines::Get(const QString& name)
{
    if (Is(name, "Count"))
        return Count();
    return ErpObject::Get(name);
}

// Script calls by name; names not handled here go to the base object.
QVariant BusinessObject::Lines::Call(const QString& name, const QVariantList& args)
{
    if (Is(name, "AddNew"))
        return ToVariant(AddNew());
    if (Is(name, "Item"))
        return ToVariant(Item(Arg(args, 0)));
    if (Is(name, "Delete")) {
        Delete(Arg(args, 0));
        return QVariant();
    }
    return ErpObject::Call(name, args);
}

// loaded_ is set first, so a new owner or a missing session leaves an empty collection that is
// never read again. Rows come ordered by the Lp column and then the id, or by the id alone.
void BusinessObject::Lines::EnsureLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    auto owner = owner_.lock();
    if (!owner || owner->IsNew())
        return;
    auto s = owner->GetSession();
    if (!s)
        return;
    QString order = def_->lpColumn.isEmpty() ? def_->idColumn : def_->lpColumn + ", " + def_->idColumn;
    // All lines in one read: a document reopened after each of many saves
    // would otherwise cost one query per line it already has.
    DbRows q = s->Db().Exec("select * from " + def_->table + " where " + def_->parentColumn + " = ? order by " + order,
                            {owner->ID()});
    int idCol = -1;
    for (int i = 0; i < q.columnCount() && idCol < 0; ++i)
        if (q.columnName(i).compare(def_->idColumn, Qt::CaseInsensitive) == 0)
            idCol = i;
    const auto self = std::static_pointer_cast<Lines>(shared_from_this());
    while (q.next()) {
        auto l = std::make_shared<BusinessObject>(s, def_);
        l->SetLines(self);
        l->LoadFrom(q, q.value(idCol).toLongLong());
        items_ << l;
    }
}

QList<std::shared_ptr<BusinessObject>> BusinessObject::Lines::All()
{
    EnsureLoaded();
    return items_;
}

// A locked owner is refused before anything changes. The new line goes at the end, after any
// settled prefix, so that prefix stays valid.
std::shared_ptr<BusinessObject> BusinessObject::Lines::AddNew()
{
    EnsureLoaded();
    auto owner = owner_.lock();
    if (owner)
        owner->CheckNotLocked();
    auto l = std::make_shared<BusinessObject>(owner ? owner->GetSession() : nullptr, def_);
    l->SetLines(std::static_pointer_cast<Lines>(shared_from_this()));
    items_ << l;
    if (owner)
        owner->MarkChanged();
    return l;
}

// A number is a zero-based index, and one out of range throws. Any other key is parsed as a
// condition, and the first line meeting every term is returned; a condition with no terms matches
// the first line. No match throws.
std::shared_ptr<BusinessObject> BusinessObject::Lines::Item(const QVariant& key)
{
    EnsureLoaded();
    if (IsNumber(key)) {
        const qlonglong i = key.toLongLong();
        if (i < 0 || i >= items_.size())
            throw QzError("Indeks poza zakresem: " + QString::number(i), "EOleException", "DISP_E_BADINDEX");
        return items_.at(int(i));
    }
    const QList<CondTerm> terms = ParseCondition(key.toString());
    for (const auto& l : std::as_const(items_)) {
        bool ok = true;
        for (const CondTerm& t : terms)
            ok = ok && ValueMatches(l->Column(t.column), t);
        if (ok)
            return l;
    }
    throw QzError("Nie znaleziono elementu: " + key.toString(), "EOleException", "DISP_E_EXCEPTION");
}

int BusinessObject::Lines::Count()
{
    EnsureLoaded();
    return int(items_.size());
}

// A stored line moves to deleted_ so a save can remove its row; a new line is simply dropped.
void BusinessObject::Lines::Delete(const QVariant& objectOrIndex)
{
    EnsureLoaded();
    if (auto owner = owner_.lock())
        owner->CheckNotLocked();
    auto o = std::dynamic_pointer_cast<BusinessObject>(FromVariant(objectOrIndex));
    if (!o)
        o = Item(objectOrIndex.toLongLong());
    Unsettle();  // the lines after it move up
    items_.removeAll(o);
    if (!o->IsNew())
        deleted_ << o;
    if (auto owner = owner_.lock())
        owner->MarkChanged();
}

// Settled lines are skipped: settling requires a clean line with no marked changes.
bool BusinessObject::Lines::Pending() const
{
    if (!deleted_.isEmpty())
        return true;
    for (qsizetype i = settled_; i < items_.size(); ++i)
        if (items_.at(i)->IsPending())
            return true;
    return false;
}


}  // namespace erp
