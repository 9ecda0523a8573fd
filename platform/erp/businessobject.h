#pragma once
// A business object of the ERP stand-in's object model (a contractor, a
// document, a line of a document) and its lines: values kept by column slot,
// read and written through the class's properties, derived columns worked
// out before a save (see session.h for how a session holds them).
#include "platform/erp/classdefs.h"
#include "platform/erp/dblink.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/slotvalue.h"

#include <QHash>
#include <QMap>
#include <QList>
#include <QPair>
#include <QSet>
#include <memory>

namespace erp {

class Session;

class BusinessObject : public ErpObject {
public:
    BusinessObject(std::shared_ptr<Session> s, const ClassDef* def);
    QString ClassName() const override { return def_->className; }
    using ErpObject::Get;
    QVariant Get(const QString& name) override;
    using ErpObject::Set;
    void Set(const QString& name, const QVariant& value) override;
    QVariant GetLiteral(const char* text, qsizetype size) override;
    void SetLiteral(const char* text, qsizetype size, const QVariant& value) override;
    using ErpObject::Call;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    const ClassDef* Def() const { return def_; }
    qint64 ID() const { return id_; }
    bool IsNew() const { return state_ == Fresh; }
    // Throws QzError when the object (or the object its line belongs to) is
    // saved and locked against changes (see ClassDef::lockedWhenZero).
    void CheckNotLocked() const;
    // The same for an object whose owner (see Owner) the caller has asked for.
    void CheckNotLockedIn(const std::shared_ptr<BusinessObject>& owner) const;
    bool IsPending() const;
    std::shared_ptr<Session> GetSession() const { return session_.lock(); }
    // An object read from the database (or removed from its session) keeps
    // its session alive, as a COM object does; a pending object is kept by
    // its session instead, so the two never keep each other.
    void HoldSession(bool on) { hold_ = on ? session_.lock() : nullptr; }

    // Column values (any case of the name).
    QVariant Column(const QString& column) const;
    // The same by the column's slot in the layout of the object's class.
    const SlotValue& ColumnAt(int slot) const { return Slot(slot); }
    // What a column never set (or set to no value) reads as.
    static const SlotValue kNoValue;
    // The column as the next save would write it when it is derived from
    // this row's own columns (a line's gross from its net and VAT).
    double ColumnNow(const QString& column) const;
    void SetColumn(const QString& column, const QVariant& dbValue);
    // Whether the column was changed since the object was read or saved.
    bool ColumnChanged(const QString& column) const;
    // A property of a sub-object class that views this row.
    QVariant GetVia(const ClassDef* view, const QString& name);
    void SetVia(const ClassDef* view, const QString& name, const QVariant& value);
    QVariant CallVia(const ClassDef* view, const QString& name, const QVariantList& args);

    // Used by the object model.
    struct Snap;
    // forSave: for undoing a failed save, which leaves the settled lines
    // (see Lines) as they are, so they are not copied.
    std::shared_ptr<Snap> TakeSnap(bool forSave = false) const;
    void RestoreSnap(const Snap& s);
    void LoadRow(qint64 id);  // throws when the row does not exist
    void LoadFrom(const DbRows& row, qint64 id);  // a row of "select *" of the table
    void MarkDeleted();
    void Detach()
    {
        detached_ = true;
        HoldSession(true);
    }
    bool Detached() const { return detached_; }
    // `save` tells one Save from another (see NextSave): an object is
    // written once per save, however many objects point at it.
    void WriteTo(DbLink& db, quint64 save, QString* stamp = nullptr);
    static quint64 NextSave();
    void AfterCommit();
    class Lines;
    // A line's collection, and through it the object the line belongs to.
    void SetLines(const std::shared_ptr<Lines>& in);
    std::shared_ptr<BusinessObject> Owner() const;
    std::shared_ptr<Lines> Children(const PropDef& p);
    // The same by the collection's name ("Elementy", the lines of a document);
    // a name the class has no line collection of is refused, not dereferenced.
    std::shared_ptr<Lines> Children(const QString& name);
    // Calls f(property, lines) for each line collection in use.
    template <class F>
    void ForEachLines(F&& f) const
    {
        for (auto it = lines_.cbegin(); it != lines_.cend(); ++it)
            f(it.key(), it.value());
    }
    // The derived columns of the class; `stamp`, when given, is the time
    // text of the save that runs them (one for every object of that save).
    void RunDerived(DbLink& db, bool insert, QString* stamp = nullptr);

    // The columns of a table's objects: every column name met (read from
    // the database or written by a property) has a fixed slot, so an object
    // keeps its values in a plain list instead of a map keyed by name.
    struct Layout;
    static std::shared_ptr<Layout> LayoutOf(const ClassDef* def);
    // The id a row of "select *" of the class's table carries (0 when none).
    static qint64 RowId(const ClassDef* def, const QString& connStr, const DbRows& row);

private:
    // The key of a NextInGroup derivation's group in the table's cache, from the row's values.
    QString NextInGroupKey(int derived);
    enum StateKind { Fresh, Clean, Deleted };
    void Loaded(QList<SlotValue> vals, qint64 id);  // the row's values by slot: the object as stored
    // Every change of the values, of written_ or of what the derivations
    // read: a settled line (see Lines) stops being one.
    void Changed()
    {
        ++changes_;
        if (settled_)
            Unsettle();
    }
    void Unsettle();
    // Whether this line can join the settled lines of its collection at
    // position `lp` (1-based): written, nothing pending, derived values
    // worked out on the current values, numbered in order.
    bool CanSettle(int lp) const;
    void MarkChanged();
    void MarkChangedIn(const std::shared_ptr<BusinessObject>& owner);
    // The price model of the class (ClassDef::priceModel) after the column
    // of that slot was set.
    void PriceModel(int column);
    QVariant ReadProp(const PropDef& p);
    // The object a Ref property points at (null when none).
    std::shared_ptr<BusinessObject> RefObject(const PropDef& p);
    // The object a property's value stands for: a Ref's target, or what
    // another property reads as (through a view too).
    std::shared_ptr<BusinessObject> TargetOf(const PropDef& p);
    void WriteProp(const PropDef& p, const QVariant& v);
    // The value of slot i where the object holds it (no copy: most reads
    // only test or convert it). The reference lasts until the object's
    // values change, so a caller that sets a slot reads before it sets.
    const SlotValue& Slot(int i) const
    {
        if (i < 0 || i >= vals_.size())
            return kNoValue;  // never set
        const SlotValue& v = vals_[i];
        return v.IsNoValue() ? kNoValue : v;  // set to no value
    }
    void SetSlot(int i, SlotValue value);
    void SetSlotFrom(int i, const QVariant& dbValue);  // a value as the database or a caller gives it
    void MarkDirty(int i);
    // Before slot i (its value or change mark) is written: what it held,
    // kept by the save's snapshot under way (see Snap), once per save.
    void Keep(int i) const
    {
        if (undo_)
            KeepNow(i);
    }
    void KeepNow(int i) const;
    void MarkDirtyKept(int i);  // MarkDirty once the slot is kept
    // The save's snapshot takes a copy of the values and stops following.
    void EndJournal() const;
    int PropSlot(const PropDef& p) const;

    std::weak_ptr<Session> session_;
    std::shared_ptr<Session> hold_;
    std::weak_ptr<Lines> in_;              // lines: their collection
    std::weak_ptr<BusinessObject> owner_;  // lines: the owner when the collection is gone
    bool settled_ = false;                 // one of the settled lines of in_
    const ClassDef* def_;
    std::shared_ptr<Layout> lay_;
    qint64 id_ = 0;
    StateKind state_ = Fresh;
    bool detached_ = false;
    bool dirtyAny_ = false;
    quint64 writtenIn_ = 0;  // the save that last wrote (or began to write) it
    // The number NumberIfEmpty gave in the write under way, worked out as
    // the next after the highest of its series: once the row is written it
    // is the highest, remembered in the table's cache (key -> number).
    QString numberKey_;
    int numberGiven_ = 0;
    // The same for NextInGroup: the column's slot and the value given, the
    // highest of its group once the row is written.
    struct NextGiven {
        int derived;
        qint64 value;
        QString key;  // the group it was worked out for
    };
    QVarLengthArray<NextGiven, 2> nextGiven_;
    // The numbers NumberIfEmpty gave this object before its row was written
    // (a document recounted ahead of its save): such a number is checked
    // again when the row is inserted.
    QStringList numbersGiven_;
    // Slots as flags by index: a property set marks one on every line an
    // import writes, where a hashed set allocated a node each time.
    struct SlotSet {
        bool contains(int k) const { return k >= 0 && k < bits.size() && bits[k]; }
        void insert(int k)
        {
            if (k < 0)
                return;
            if (bits.size() <= k)
                bits.resize(k + 1);
            bits[k] = true;
        }
        QList<bool> bits;
    };
    SlotSet written_;  // slots set through their own property (AddUnlessSet keeps them)
    quint64 changes_ = 0;     // counts every change of the values or of written_
    quint64 derivedAt_ = ~quint64(0);  // changes_ after the derivations last ran (pure classes)
    bool derivedInsert_ = false;
    QVariantList derivedOwner_;  // the owner's columns those derivations read
    QList<SlotValue> vals_;  // by slot of lay_; invalid: never set; NoValue: set to no value
    QList<bool> dirty_;     // by slot: changed since loaded or saved
    mutable Snap* undo_ = nullptr;  // the snapshot of the save under way (see Keep)
    QHash<const PropDef*, QVariant> transient_;
    QHash<int, std::shared_ptr<BusinessObject>> refObjs_;  // slot -> unsaved target
    // The line collections in use, by property: an object has one or two, and a hash's walk over its
    // empty buckets (every save walks them several times) cost more than
    // their work. A map holds no more than a pointer while it is empty.
    using LinesInUse = QMap<const PropDef*, std::shared_ptr<Lines>>;
    LinesInUse lines_;
};

// The lines of a business object (its "Elementy").
class BusinessObject::Lines : public ErpObject {
public:
    Lines(std::shared_ptr<BusinessObject> owner, const ClassDef* def, QString parentProp);
    QString ClassName() const override { return "ICollection"; }
    using ErpObject::Get;
    QVariant Get(const QString& name) override;
    using ErpObject::Call;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    std::shared_ptr<BusinessObject> AddNew();
    std::shared_ptr<BusinessObject> Item(const QVariant& indexOrCondition);
    int Count();
    void Delete(const QVariant& objectOrIndex);
    QList<std::shared_ptr<BusinessObject>> All();

    ~Lines() override;
    std::shared_ptr<BusinessObject> Owner() const { return owner_.lock(); }

    // Used by the owner.
    bool Pending() const;
    void Write(DbLink& db, qint64 ownerId, quint64 save, QString* stamp = nullptr);
    void AfterCommit();
    struct Snap;
    std::shared_ptr<Snap> TakeSnap(bool forSave = false) const;
    void RestoreSnap(const Snap& s);
    // The derived columns of the lines that are not settled.
    void RunDerived(DbLink& db, QString* stamp);
    // The sum of a column (by slot) over all lines, added in their order;
    // false when there are no lines.
    bool Sum(int slot, double& sum);
    // Takes the collection over for another object of the same row (the
    // previous one is gone), as a session does after a save.
    void Adopt(const std::shared_ptr<BusinessObject>& owner) { owner_ = owner; }
    void Unsettle();
    bool HasTransient() const { return transient_; }

private:
    friend class BusinessObject;
    void EnsureLoaded();
    std::weak_ptr<BusinessObject> owner_;
    const ClassDef* def_;
    QString parentProp_;
    bool loaded_ = false;
    QList<std::shared_ptr<BusinessObject>> items_;
    QList<std::shared_ptr<BusinessObject>> deleted_;
    // The first settled_ lines are settled: saved, unchanged since, their
    // derived values worked out and their numbers in order. A save neither
    // looks at them nor copies them, so saving a document every few lines
    // costs what the new lines cost, not what the document holds. Any change
    // of one of them (or of their order) unsettles them all; the next save
    // looks at every line again and settles them anew.
    int settled_ = 0;
    QVariantList settledOwner_;  // the owner's columns their derivations read
    QList<QPair<int, double>> settledSums_;  // slot -> sum over the settled lines, in their order
    bool transient_ = false;  // a line was given a value of a property that is not stored
};
}  // namespace erp
