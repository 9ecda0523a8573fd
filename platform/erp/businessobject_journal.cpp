// The undo journal of business objects: what a save or a failed unit puts
// back. A snapshot taken for a save copies no values; the object keeps, slot
// by slot, what it held before the save first wrote it (KeepNow), and a
// snapshot of a document holds those of its lines.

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


struct BusinessObject::Snap {
    qint64 id;
    int state;
    bool detached;
    bool dirtyAny;
    QList<SlotValue> vals;
    QList<bool> dirty;
    QHash<const PropDef*, QVariant> transient;
    QHash<int, std::shared_ptr<BusinessObject>> refObjs;
    LinesInUse lines;
    QList<std::pair<std::shared_ptr<Lines>, std::shared_ptr<Lines::Snap>>> lineSnaps;  // of `lines`
    // A save's snapshot copies no values: a copy of the list would be made
    // anyway at the save's first write (the list is shared), costing a copy
    // of every column per object saved. Instead the object keeps, while this
    // snapshot is its undo_, what each slot held (value and change mark)
    // before the save first wrote it.
    struct Was {
        int slot;
        SlotValue val;
        bool dirty;
    };
    bool journal = false;
    QVarLengthArray<Was, 16> was;
    const BusinessObject* of = nullptr;
    ~Snap()
    {
        if (of && of->undo_ == this)
            of->undo_ = nullptr;
    }
};

void BusinessObject::KeepNow(int i) const
{
    Snap* s = undo_;
    if (i < 0)
        return;
    for (const Snap::Was& w : std::as_const(s->was))
        if (w.slot == i)
            return;
    s->was.append({i, i < vals_.size() ? std::as_const(vals_)[i] : SlotValue(), i < dirty_.size() && dirty_[i]});
}

void BusinessObject::EndJournal() const
{
    // The values are about to be replaced whole: the snapshot takes the
    // values from before the save (the present ones with the kept slots put
    // back) and stops following the object.
    Snap* s = undo_;
    if (!s)
        return;
    undo_ = nullptr;
    s->vals = vals_;
    s->dirty = dirty_;
    for (const Snap::Was& w : std::as_const(s->was)) {
        if (w.slot < s->vals.size())
            s->vals[w.slot] = w.val;
        if (w.slot < s->dirty.size())
            s->dirty[w.slot] = w.dirty;
    }
    s->was.clear();
    s->journal = false;
}


std::shared_ptr<BusinessObject::Snap> BusinessObject::TakeSnap(bool forSave) const
{
    auto s = std::make_shared<Snap>();
    s->id = id_;
    s->state = state_;
    s->detached = detached_;
    s->dirtyAny = dirtyAny_;
    if (forSave) {
        EndJournal();  // an undo of an earlier save not ended is replaced
        s->journal = true;
        s->of = this;
        undo_ = s.get();
    } else {
        s->vals = vals_;
        s->dirty = dirty_;
    }
    s->transient = transient_;
    s->refObjs = refObjs_;
    s->lines = lines_;
    if (!lines_.isEmpty()) {
        s->lineSnaps.reserve(lines_.size());
        for (auto it = lines_.cbegin(); it != lines_.cend(); ++it)
            s->lineSnaps.append({it.value(), it.value()->TakeSnap(forSave)});
    }
    return s;
}

void BusinessObject::RestoreSnap(const Snap& s)
{
    id_ = s.id;
    state_ = StateKind(s.state);
    detached_ = s.detached;
    dirtyAny_ = s.dirtyAny;
    if (s.journal) {
        for (const Snap::Was& w : s.was) {
            if (w.slot < vals_.size())
                vals_[w.slot] = w.val;
            if (w.slot < dirty_.size())
                dirty_[w.slot] = w.dirty;
        }
        if (undo_ == &s)
            undo_ = nullptr;
    } else {
        EndJournal();
        vals_ = s.vals;
        dirty_ = s.dirty;
    }
    Changed();
    transient_ = s.transient;
    refObjs_ = s.refObjs;
    lines_ = s.lines;
    for (const auto& [lines, snap] : s.lineSnaps)
        lines->RestoreSnap(*snap);
}


struct BusinessObject::Lines::Snap {
    bool loaded;
    bool transient;
    QList<std::shared_ptr<BusinessObject>> items;
    QList<std::shared_ptr<BusinessObject>> deleted;
    // The lines looked at (of `items`, then of `deleted`) with what they were.
    QList<std::pair<std::shared_ptr<BusinessObject>, std::shared_ptr<BusinessObject::Snap>>> snaps;
};

std::shared_ptr<BusinessObject::Lines::Snap> BusinessObject::Lines::TakeSnap(bool forSave) const
{
    auto s = std::make_shared<Snap>();
    s->loaded = loaded_;
    s->transient = transient_;
    s->items = items_;
    s->deleted = deleted_;
    // A save leaves the settled lines as they are.
    const qsizetype from = forSave ? qMin(qsizetype(settled_), items_.size()) : 0;
    s->snaps.reserve(items_.size() - from + deleted_.size());
    for (qsizetype i = from; i < items_.size(); ++i)
        s->snaps.append({items_.at(i), items_.at(i)->TakeSnap(forSave)});
    for (const auto& l : deleted_)
        s->snaps.append({l, l->TakeSnap(forSave)});
    return s;
}

void BusinessObject::Lines::RestoreSnap(const Snap& s)
{
    Unsettle();
    loaded_ = s.loaded;
    transient_ = s.transient;
    items_ = s.items;
    deleted_ = s.deleted;
    // Each of them is one of the items or deleted lines just put back.
    for (const auto& [l, snap] : s.snaps)
        l->RestoreSnap(*snap);
}


}  // namespace erp
