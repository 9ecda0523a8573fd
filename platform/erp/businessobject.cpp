#include "platform/erp/businessobject.h"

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

namespace {

// Whether a value reads as an empty text, without formatting numbers into
// text to find out (a number never reads as empty).
template <class V>
bool TextEmpty(const V& v)
{
    if (v.typeId() == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->isEmpty();
    if (IsNumber(v) || v.typeId() == QMetaType::Bool)
        return false;
    return v.toString().isEmpty();
}

double ToAmount(const QVariant& v, const QString& prop)
{
    if (v.typeId() == qMetaTypeId<OleDecimal>())
        return OleDecimalToDouble(v.value<OleDecimal>());
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    double d = IsNumber(v) || v.typeId() == QMetaType::Bool ? v.toDouble(&ok)
                                                            : v.toString().trimmed().replace(',', '.').toDouble(&ok);
    if (!ok)
        TypeMismatch(prop);
    return std::round(d * 10000.0) / 10000.0;
}

QString DateToDb(const QVariant& v, const QString& prop)
{
    if (!v.isValid() || v.isNull())
        return QString();
    QDateTime dt;
    switch (v.typeId()) {
    case QMetaType::QDate:
        // A date alone is midnight of that day, written without a trip
        // through the local time zone.
        if (!v.toDate().isValid())
            TypeMismatch(prop);
        return DbDateText(v.toDate());
    case QMetaType::QDateTime:
        dt = v.toDateTime();
        break;
    default:
        if (IsNumber(v)) {
            // An OLE date: days since 1899-12-30, the time as the fraction.
            // Worked out on the fields: added to a local midnight, the hours
            // of a clock-change day would move by the change.
            QDate day;
            QTime time;
            if (!DataCzasZLiczby(v.toDouble(), day, time))
                TypeMismatch(prop);
            return TekstDatyCzasu(day, time);
        } else {
            const QString s = v.toString().trimmed();
            for (const char* f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"}) {
                dt = QDateTime::fromString(s, QString::fromLatin1(f));
                if (dt.isValid())
                    break;
            }
        }
    }
    if (!dt.isValid())
        TypeMismatch(prop);
    return DbDateText(dt);
}

QDateTime DateFromDb(const QVariant& v);
QDateTime DateFromDb(const SlotValue& v)
{
    return DateFromDb(v.ToVariant());
}

QDateTime DateFromDb(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    // The stand-in's own forms ("yyyy-MM-dd", with " hh:mm:ss" and ".zzz")
    // are read digit by digit: QDateTime::fromString parses its format text
    // on every call, and dates are read for every line saved. Whatever this
    // does not take whole goes the long way (a "T" between day and time
    // too). An import reads the same few dates row after row, and each local
    // date and time made asks the system's time zone (a look at the zone
    // file): the last texts read are kept with what they gave.
    thread_local TOstatnie<QString, QDateTime> seen;
    if (const QDateTime* known = seen.Znajdz(s))
        return *known;
    auto keep = [&s](const QDateTime& dt) { return seen.Zachowaj(s, dt); };
    const qsizetype len = s.size();
    QDate date;
    QTime time;
    if ((len == 10 || ((len == 19 || len == 23) && s[10] == u' ')) && DataCzasIsoZTekstu(s, date, time) &&
        date.isValid() && time.isValid()) {
        QDateTime dt(date, time);
        // A local time that does not exist (a clock change) is left to fromString.
        if (dt.isValid() && dt.date() == date && dt.time() == time)
            return keep(dt);
    }
    for (const char* f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

// A value as a caller or the database gives it, as a slot holds it: a
// text is a text even when the variant holding it is null.
SlotValue SlotOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return SlotValue(*static_cast<const QString*>(v.constData()));
    return SlotValue(v);
}

SlotValue ToDb(const PropDef& p, const QVariant& v)
{
    switch (p.kind) {
    case PropKind::Text:
        return v.isNull() ? QString() : v.toString();
    case PropKind::Int: {
        if (!v.isValid() || v.isNull())
            return SlotValue(qint64(0));
        if (v.typeId() == QMetaType::Bool)
            return SlotValue(qint64(v.toBool() ? 1 : 0));
        bool ok = false;
        const qlonglong n = IsNumber(v) ? qlonglong(std::llround(v.toDouble(&ok))) : v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            TypeMismatch(p.name);
        return SlotValue(qint64(n));
    }
    case PropKind::Float: {
        if (!v.isValid() || v.isNull())
            return SlotValue(0.0);
        bool ok = false;
        const double d = IsNumber(v) ? v.toDouble(&ok) : v.toString().trimmed().replace(',', '.').toDouble(&ok);
        if (!ok)
            TypeMismatch(p.name);
        return SlotValue(d);
    }
    case PropKind::Money:
        return SlotValue(ToAmount(v, p.name));
    case PropKind::Date: {
        QString s = DateToDb(v, p.name);
        return s.isEmpty() ? SlotValue() : SlotValue(std::move(s));
    }
    default:
        return SlotOf(v);
    }
}

QVariant FromDb(const PropDef& p, const QVariant& v)
{
    switch (p.kind) {
    case PropKind::Text:
        return v.isNull() ? QString() : v.toString();
    case PropKind::Int:
        return v.isNull() ? 0 : v.toInt();
    case PropKind::Float:
    case PropKind::Money:
        return v.isNull() ? 0.0 : v.toDouble();
    case PropKind::Date:
        return DateFromDb(v);
    default:
        return v;
    }
}

QString DigitsOnly(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c != u'-' && !c.isSpace())
            r += c;
    return r;
}

bool ValueMatches(const QVariant& have, const CondTerm& t)
{
    int cmp;
    if (t.value.typeId() == QMetaType::QString) {
        cmp = QString::compare(have.toString().trimmed(), t.value.toString().trimmed(), Qt::CaseInsensitive);
    } else {
        const double a = have.toDouble();
        const double b = t.value.toDouble();
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    }
    if (t.op == "=") return cmp == 0;
    if (t.op == "<>") return cmp != 0;
    if (t.op == "<") return cmp < 0;
    if (t.op == "<=") return cmp <= 0;
    if (t.op == ">") return cmp > 0;
    return cmp >= 0;
}

// A sub-object (an address, a tax number) that views columns of its owner's row.
class SubObject : public ErpObject {
public:
    SubObject(std::shared_ptr<BusinessObject> owner, const ClassDef* def) : owner_(std::move(owner)), def_(def) {}
    QString ClassName() const override { return def_->className; }
    QVariant Get(const QString& name) override { return owner_->GetVia(def_, name); }
    void Set(const QString& name, const QVariant& value) override { owner_->SetVia(def_, name, value); }
    QVariant Call(const QString& name, const QVariantList& args) override { return owner_->CallVia(def_, name, args); }

private:
    std::shared_ptr<BusinessObject> owner_;
    const ClassDef* def_;
};

// The object a Ref property with a view points at: the view's names are
// columns of the owner's row, every other name is the referenced object's.
class RefView : public ErpObject {
public:
    RefView(std::shared_ptr<BusinessObject> owner, const ClassDef* view, ObjectPtr target)
        : owner_(std::move(owner)), view_(view), target_(std::move(target))
    {
    }
    QString ClassName() const override { return target_ ? target_->ClassName() : view_->className; }
    QVariant Get(const QString& name) override
    {
        if (view_->Prop(name) || !target_)
            return owner_->GetVia(view_, name);
        return target_->Get(name);
    }
    void Set(const QString& name, const QVariant& value) override
    {
        // Only the document's own copy changes; the referenced record stays as it is.
        if (!view_->Prop(name))
            throw QzError("Właściwości nie można zmienić: " + name, "EOleError", "DISP_E_MEMBERNOTFOUND");
        owner_->SetVia(view_, name, value);
    }
    const ObjectPtr& Target() const { return target_; }

private:
    std::shared_ptr<BusinessObject> owner_;
    const ClassDef* view_;
    ObjectPtr target_;
};

// The business object a Ref property's value stands for (through a view too).
std::shared_ptr<BusinessObject> RefTarget(const QVariant& v)
{
    ObjectPtr o = FromVariant(v);
    if (auto view = std::dynamic_pointer_cast<RefView>(o))
        o = view->Target();
    return std::dynamic_pointer_cast<BusinessObject>(o);
}

// A payer (Podmiot) is a contractor or an employee, told apart by the type
// column beside the id column ("BZp_PodmiotTyp" beside "BZp_PodmiotID");
// empty for any other reference.
constexpr int kPodmiotPracownik = 3;
QString PayerTypeColumn(const PropDef& p)
{
    if (!p.column.endsWith(QLatin1String("_PodmiotID"), Qt::CaseInsensitive))
        return QString();
    return p.column.left(p.column.size() - 2) + "Typ";
}

// The owner's columns the derivations of a line class read (GrossPriced,
// ListPriceIfEmpty), and their slots in the owner's class. Their names are
// worked out once per class: a save of a document asks for them for every
// line, several times.
void OwnerColumnsReady(BusinessObject::Layout& lay, const BusinessObject* owner)
{
    if (!lay.ownerColumnsReady) {
        for (const DeriveDef& d : lay.def->derived) {
            if (d.kind == DeriveKind::GrossPriced)
                lay.ownerColumns << d.a;
            else if (d.kind == DeriveKind::ListPriceIfEmpty)
                lay.ownerColumns << d.b.section(u'|', 0, 0).split(u';');
        }
        lay.ownerColumnsReady = true;
    }
    // The owner's slots of those columns, found once for the owner's class.
    if (owner && owner->Def() != lay.ownerColumnsOf) {
        const std::shared_ptr<BusinessObject::Layout> ol = BusinessObject::LayoutOf(owner->Def());
        lay.ownerColumnSlots.clear();
        for (const QString& c : std::as_const(lay.ownerColumns))
            lay.ownerColumnSlots << ol->Slot(c);
        lay.ownerColumnsOf = owner->Def();
    }
}

// Whether those columns hold what `was` holds (as OwnerColumnsReadInto gives
// them, compared as lists of variants compare), read where the owner holds
// them: most asks find them unchanged, and a list made for each cost more.
bool OwnerColumnsSame(BusinessObject::Layout& lay, const BusinessObject* owner, const QVariantList& was)
{
    OwnerColumnsReady(lay, owner);
    if (was.size() != lay.ownerColumns.size())
        return false;
    for (qsizetype i = 0; i < was.size(); ++i)
        if (!(was[i] == (owner ? owner->ColumnAt(lay.ownerColumnSlots[i]) : BusinessObject::kNoValue)))
            return false;
    return true;
}

// What those columns hold now, into `into` (its room reused).
void OwnerColumnsReadInto(BusinessObject::Layout& lay, const BusinessObject* owner, QVariantList& into)
{
    OwnerColumnsReady(lay, owner);
    into.resize(lay.ownerColumns.size());
    for (qsizetype i = 0; i < lay.ownerColumns.size(); ++i)
        into[i] = owner ? owner->ColumnAt(lay.ownerColumnSlots[i]) : QVariant();
}

}  // namespace

// ---------------------------------------------------------------- BusinessObject

const SlotValue BusinessObject::kNoValue;

std::shared_ptr<BusinessObject::Layout> BusinessObject::LayoutOf(const ClassDef* def)
{
    // The object model lives on one thread; the layouts of that thread's
    // classes are kept for its whole life.
    static thread_local QHash<const ClassDef*, std::shared_ptr<Layout>> all;
    auto it = all.constFind(def);
    if (it != all.cend())
        return *it;
    auto l = std::make_shared<Layout>();
    l->def = def;
    all.insert(def, l);
    // The table's columns first, in its order: a row of "select *" of it is
    // then the object's values as they are (see LoadRow).
    for (const QString& c : TableColumns(def->table))
        l->Slot(c);
    if (!def->idColumn.isEmpty())
        l->idSlot = l->Slot(def->idColumn);
    if (!def->parentColumn.isEmpty())
        l->parentSlot = l->Slot(def->parentColumn);
    for (const auto& d : def->insertDefaults) {
        l->defaultSlots << l->Slot(d.first);
        l->defaultValues << SlotOf(d.second);
    }
    for (const PropDef& p : def->props)
        if (p.kind == PropKind::Children) {
            l->children << &p;
            const ClassDef* ld = FindClass(p.target);
            l->deleteLinesSql << (ld ? "delete from " + ld->table + " where " + ld->parentColumn + " = ?" : QString());
        }
    if (!def->lpColumn.isEmpty())
        l->lpSlot = l->Slot(def->lpColumn);
    if (!def->table.isEmpty()) {
        l->deleteSql = "delete from " + def->table + " where " + def->idColumn + " = ?";
        l->insertDefaultSql = "insert into " + def->table + " default values";
        l->maxIdSql = "select max(" + def->idColumn + ") from " + def->table;
    }
    static const QRegularExpression insertSelect(
        R"(^\s*(insert\s+into\s+(\S+)\s*\(([^()]*)\))\s*(select\s.*)$)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (qsizetype w = 0; w < def->afterWrite.size(); ++w) {
        const QString& st = def->afterWrite[w];
        Layout::AfterWrite a;
        a.params = int(st.count(u'?'));
        if (const QString needs = def->afterWriteNeeds.value(w); !needs.isEmpty()) {
            a.needs = l->Slot(needs);
            for (const auto& d : def->insertDefaults)
                if (l->Slot(d.first) == a.needs) {
                    a.needsDefault = d.second;
                    break;
                }
        }
        if (const auto m = insertSelect.match(st); m.hasMatch()) {
            const QString table = m.captured(2).section(u'.', -1);
            if (m.captured(4).contains(table, Qt::CaseInsensitive)) {
                const int cols = int(m.captured(3).count(u',')) + 1;
                a.select = m.captured(4);
                a.insert = m.captured(1) + " values (?" + QString(",?").repeated(cols - 1) + ")";
            }
        }
        l->afterWrite << a;
    }
    return l;
}

const BusinessObject::Layout::Ref& BusinessObject::Layout::RefOf(const PropDef& p)
{
    auto it = refs.constFind(&p);
    if (it != refs.cend())
        return *it;
    Ref r;
    r.target = FindCollection(p.target);
    r.employees = FindCollection("CDN.Pracownicy");
    if (!p.view.isEmpty())
        r.view = FindClass(p.view);
    if (const QString payer = PayerTypeColumn(p); !payer.isEmpty())
        r.payerSlot = Slot(payer);
    return *refs.insert(&p, r);
}

qint64 BusinessObject::RowId(const ClassDef* def, const QString& connStr, const DbRows& row)
{
    const Layout::RowMap& m = LayoutOf(def)->MapOf(connStr, row);
    return m.idColumn < 0 ? 0 : row.value(m.idColumn).toLongLong();
}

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

BusinessObject::BusinessObject(std::shared_ptr<Session> s, const ClassDef* def)
    : session_(s), def_(def), lay_(LayoutOf(def))
{
}

bool BusinessObject::IsPending() const
{
    if (detached_)
        return false;
    if (state_ != Clean || dirtyAny_)
        return true;
    for (const auto& l : lines_)
        if (l->Pending())
            return true;
    return false;
}

void BusinessObject::MarkChanged()
{
    MarkChangedIn(Owner());
}

void BusinessObject::MarkChangedIn(const std::shared_ptr<BusinessObject>& owner)
{
    if (settled_)
        Unsettle();
    if (owner) {
        owner->MarkChanged();
        return;
    }
    // Values are set one after another on the object the session tracked last.
    if (auto s = session_.lock(); s && !s->TracksLast(this))
        s->Track(std::static_pointer_cast<BusinessObject>(shared_from_this()));
}

int BusinessObject::PropSlot(const PropDef& p) const
{
    Layout::PropHit& h = lay_->propHits[(quintptr(&p) / sizeof(PropDef)) & 31];
    if (h.prop == &p)
        return h.slot;
    auto it = lay_->byProp.constFind(&p);
    int i;
    if (it != lay_->byProp.cend()) {
        i = *it;
    } else {
        i = lay_->Slot(p.column);
        lay_->byProp.insert(&p, i);
    }
    h = {&p, i};
    return i;
}

QVariant BusinessObject::Column(const QString& column) const
{
    return Slot(lay_->Slot(column));
}

double BusinessObject::ColumnNow(const QString& column) const
{
    const int k = lay_->Slot(column);
    for (const DeriveDef& d : def_->derived) {
        if (d.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (d.kind == DeriveKind::Add || (d.kind == DeriveKind::AddUnlessSet && !written_.contains(k)))
            return std::round((NumberOf(Column(d.a)) + NumberOf(Column(d.b))) * 10000.0) / 10000.0;
    }
    return NumberOf(Slot(k));
}

void BusinessObject::SetColumn(const QString& column, const QVariant& value)
{
    SetSlotFrom(lay_->Slot(column), value);
}

bool BusinessObject::ColumnChanged(const QString& column) const
{
    const int k = lay_->Slot(column);
    return k < dirty_.size() && dirty_[k];
}

void BusinessObject::MarkDirty(int i)
{
    Keep(i);
    MarkDirtyKept(i);
}

void BusinessObject::MarkDirtyKept(int i)
{
    if (dirty_.size() <= i)
        dirty_.resize(lay_->names.size());
    dirty_[i] = true;
    dirtyAny_ = true;
}

void BusinessObject::SetSlot(int i, SlotValue v)
{
    if (!refObjs_.isEmpty())
        refObjs_.remove(i);
    // An empty text is written as an empty text, not as NULL. No value at
    // all is kept as a mark of its own (read back as no value), so that a
    // column set to nothing differs from one never set: setting it to
    // nothing again changes nothing.
    if (const QString* t = v.Text(); (t && t->isNull()) || v.IsNullText())
        v = QStringLiteral("");
    else if (!v.isValid())
        v = SlotValue::NoValue();
    if (i < vals_.size()) {
        // No copy of the values a snapshot shares when nothing changes.
        if (std::as_const(vals_)[i].Same(v))
            return;
    } else {
        vals_.resize(qMax(lay_->names.size(), qsizetype(i) + 1));
    }
    Keep(i);
    vals_[i] = std::move(v);
    Changed();
    MarkDirtyKept(i);
}

void BusinessObject::SetSlotFrom(int i, const QVariant& value)
{
    SetSlot(i, SlotOf(value));
}

QVariant BusinessObject::Get(const QString& name)
{
    if (Is(name, "ID"))
        return id_;
    if (Is(name, "Session"))
        return ToVariant(session_.lock());
    const PropDef* p = def_->Prop(name);
    if (!p)
        UnknownName(name);
    return ReadProp(*p);
}

void BusinessObject::Set(const QString& name, const QVariant& value)
{
    const PropDef* p = def_->Prop(name);
    if (!p)
        UnknownName(name);
    WriteProp(*p, value);
}

namespace {

// The property a literal names in a class, found once per literal and class
// (and thread): the modules set a document's values by literal names, and
// each value made the literal's text and looked it up in the class again.
// Known by the literal's address and class, confirmed by its bytes (a
// buffer reused for another name is never taken for the one before); a
// name the class does not have is not kept. Each literal may sit in either
// of a pair of entries, the one met last in front: two literals a line
// sets one after the other whose addresses fell on one entry put each
// other out at every value.
const PropDef* PropOfLiteral(const ClassDef* def, const char* text, qsizetype size)
{
    struct Entry {
        const char* text = nullptr;
        const ClassDef* def = nullptr;
        const PropDef* prop = nullptr;
        QByteArray bytes;
        bool Is(const ClassDef* d, const char* t, qsizetype n) const
        {
            return text == t && def == d && bytes.size() == n && std::memcmp(bytes.constData(), t, size_t(n)) == 0;
        }
    };
    thread_local Entry entries[256];
    // The address's and class's bits mixed over the whole word, the top
    // ones taken: nearby literals spread over the pairs.
    const quint64 h = (quint64(quintptr(text)) ^ (quint64(quintptr(def)) * 31u)) * 0x9E3779B97F4A7C15ull;
    Entry* pair = &entries[(h >> 56) & 254];
    if (pair[0].Is(def, text, size))
        return pair[0].prop;
    if (pair[1].Is(def, text, size)) {
        std::swap(pair[0], pair[1]);
        return pair[0].prop;
    }
    const PropDef* p = def->Prop(LiteralName(text, size));
    if (p) {
        std::swap(pair[0], pair[1]);  // the one in front stays, second
        Entry& e = pair[0];
        e.text = text;
        e.def = def;
        e.prop = p;
        e.bytes = QByteArray(text, size);
    }
    return p;
}

// The names an object answers before its class's properties (see Get).
bool OwnName(const char* text, qsizetype size)
{
    return (size == 2 && qstrnicmp(text, "ID", 2) == 0) || (size == 7 && qstrnicmp(text, "Session", 7) == 0);
}

}  // namespace

QVariant BusinessObject::GetLiteral(const char* text, qsizetype size)
{
    if (!OwnName(text, size))
        if (const PropDef* p = PropOfLiteral(def_, text, size))
            return ReadProp(*p);
    return Get(LiteralName(text, size));
}

void BusinessObject::SetLiteral(const char* text, qsizetype size, const QVariant& value)
{
    if (const PropDef* p = PropOfLiteral(def_, text, size)) {
        WriteProp(*p, value);
        return;
    }
    Set(LiteralName(text, size), value);
}

QVariant BusinessObject::Call(const QString& name, const QVariantList& args)
{
    if (!def_->recomputeMethod.isEmpty() && name.compare(def_->recomputeMethod, Qt::CaseInsensitive) == 0) {
        if (auto s = session_.lock())
            RunDerived(s->Db(), state_ == Fresh);
        return QVariant();
    }
    if (def_->Method(name))
        return CallVia(def_, name, args);
    return ErpObject::Call(name, args);
}

std::shared_ptr<BusinessObject> BusinessObject::RefObject(const PropDef& p)
{
    const int k = PropSlot(p);
    if (!refObjs_.isEmpty())
        if (std::shared_ptr<BusinessObject> t = refObjs_.value(k))
            return t;
    const Layout::Ref& r = lay_->RefOf(p);
    const qint64 id = WholeOf(Slot(k));
    auto s = session_.lock();
    const ClassDef* target = r.payerSlot >= 0 && IntOf(Slot(r.payerSlot)) == kPodmiotPracownik ? r.employees : r.target;
    return s && target ? s->ObjectById(target, id) : nullptr;
}

std::shared_ptr<BusinessObject> BusinessObject::TargetOf(const PropDef& p)
{
    return p.kind == PropKind::Ref ? RefObject(p) : RefTarget(ReadProp(p));
}

QVariant BusinessObject::ReadProp(const PropDef& p)
{
    switch (p.kind) {
    case PropKind::Transient:
        return transient_.value(&p);
    case PropKind::Sub: {
        const ClassDef* sub = FindClass(p.target);
        return ToVariant(std::make_shared<SubObject>(std::static_pointer_cast<BusinessObject>(shared_from_this()), sub));
    }
    case PropKind::Children:
        return ToVariant(Children(p));
    case PropKind::Ref: {
        const std::shared_ptr<BusinessObject> t = RefObject(p);
        if (!p.view.isEmpty() && t)
            return ToVariant(std::make_shared<RefView>(std::static_pointer_cast<BusinessObject>(shared_from_this()),
                                                       lay_->RefOf(p).view, t));
        return t ? ToVariant(t) : QVariant();
    }
    case PropKind::ReadOnly: {
        // A total over the lines reads what the lines hold now, saved or not.
        for (const DeriveDef& d : def_->derived) {
            if (d.kind != DeriveKind::SumChildren || d.column.compare(p.column, Qt::CaseInsensitive) != 0)
                continue;
            const PropDef* lines = def_->Prop(d.a);
            if (!lines)
                break;
            const auto items = Children(*lines)->All();
            if (items.isEmpty())
                break;
            double sum = 0;
            for (const auto& l : items)
                sum += l->ColumnNow(d.b);
            return std::round(sum * 10000.0) / 10000.0;
        }
        return Slot(PropSlot(p));
    }
    case PropKind::OwnerValue: {
        auto o = Owner();
        return o ? o->Column(p.column) : QVariant();
    }
    case PropKind::Via: {
        const PropDef* ref = def_->Prop(p.target);
        if (!ref || ref->kind != PropKind::Ref)
            return QVariant();
        auto t = RefObject(*ref);
        return t ? t->Column(p.column) : QVariant();
    }
    default:
        return FromDb(p, Slot(PropSlot(p)));
    }
}

void BusinessObject::CheckNotLocked() const
{
    CheckNotLockedIn(Owner());
}

void BusinessObject::CheckNotLockedIn(const std::shared_ptr<BusinessObject>& owner) const
{
    if (owner) {
        owner->CheckNotLocked();
        return;
    }
    if (def_->lockedWhenZero.isEmpty() || state_ != Clean)
        return;
    if (lay_->lockedSlot < 0)
        lay_->lockedSlot = lay_->Slot(def_->lockedWhenZero);
    const int k = lay_->lockedSlot;
    const SlotValue& v = Slot(k);
    const bool changed = k < dirty_.size() && dirty_[k];
    if (v.isValid() && !v.isNull() && IntOf(v) == 0 && !changed)
        throw QzError("Obiekt " + def_->className + " o ID " + QString::number(id_) +
                          " jest zatwierdzony (poza buforem) i nie może być zmieniony",
                      "EOleException", "DISP_E_EXCEPTION");
}

void BusinessObject::WriteProp(const PropDef& p, const QVariant& value)
{
    Changed();
    if (p.kind == PropKind::Transient) {
        transient_.insert(&p, value);
        if (auto c = in_.lock())
            c->transient_ = true;
        return;
    }
    // The object a line belongs to, asked once for the lock and the change mark.
    const std::shared_ptr<BusinessObject> owner = Owner();
    CheckNotLockedIn(owner);
    switch (p.kind) {
    case PropKind::Sub:
    case PropKind::Children:
    case PropKind::ReadOnly:
    case PropKind::OwnerValue:
    case PropKind::Via:
        throw QzError("Właściwości nie można zmienić: " + p.name, "EOleError", "DISP_E_MEMBERNOTFOUND");
    case PropKind::Ref: {
        const int k = PropSlot(p);
        if (value.isNull() || !value.isValid()) {
            SetSlot(k, SlotValue());
        } else {
            auto t = std::dynamic_pointer_cast<BusinessObject>(FromVariant(value));
            const Layout::Ref& r = lay_->RefOf(p);
            const bool employee = t && r.payerSlot >= 0 && t->Def() == r.employees;
            if (!t || (t->Def() != r.target && !employee))
                TypeMismatch(p.name);
            if (r.payerSlot >= 0)
                SetSlot(r.payerSlot, employee ? kPodmiotPracownik : 1);
            if (t->IsNew()) {
                SetSlot(k, SlotValue());
                refObjs_.insert(k, t);
            } else {
                SetSlot(k, t->ID());
            }
        }
        MarkChangedIn(owner);
        return;
    }
    default: {
        const int k = PropSlot(p);
        SetSlot(k, ToDb(p, value));
        written_.insert(k);
        if (def_->priceModel.On())
            PriceModel(k);
        MarkChangedIn(owner);
    }
    }
}

namespace {
double Round2(double v) { return std::round(v * 100.0) / 100.0; }
double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }
}  // namespace

void BusinessObject::PriceModel(int column)
{
    const PriceModelDef& m = def_->priceModel;
    const Layout::Price& ps = lay_->PriceOf();
    // Slots are one per column name in any case: the same slot is the same column.
    auto is = [column](int slot) { return column == slot; };
    auto has = [this](int slot) {
        const SlotValue& v = Slot(slot);
        return v.isValid() && !v.isNull() && !TextEmpty(v);
    };
    auto num = [this](int slot) { return NumberOf(Slot(slot)); };

    // A goods key fills the goods' data in at once (the rate prices the gross value).
    for (int g = 0; g < ps.keys.size(); ++g) {
        if (!is(ps.keys[g]))
            continue;
        auto s = session_.lock();
        const SlotValue& key = Slot(ps.keys[g]);
        if (!s || !key.isValid() || key.isNull())
            break;
        // An import names the same few goods line after line: what a key
        // found (or that it found nothing) is remembered, as slot values, for
        // as long as the goods table is unchanged. The key's kind is part of
        // the entry's key, as the statement's parameter would bind it.
        QHash<QString, QVariant>* seen = s->Db().TableCache(m.goodsTable);
        QString k;
        if (seen) {
            const QString text = key.toString();
            k.reserve(ps.keyHead[g].size() + 4 + text.size());
            k += ps.keyHead[g];
            k += QString::number(key.typeId());
            k += u':';
            k += text;
            if (auto it = seen->constFind(k); it != seen->cend() && it->metaType() == QMetaType::fromType<QList<SlotValue>>()) {
                const QList<SlotValue>* row = static_cast<const QList<SlotValue>*>(it->constData());
                for (int i = 0; i < ps.fill.size() && i < row->size(); ++i)
                    SetSlot(ps.fill[i], row->at(i));
                break;
            }
        }
        QList<SlotValue> row;
        DbRows q = s->Db().Exec(ps.keySql[g], {key.ToVariant()});
        if (q.next()) {
            row.reserve(ps.fill.size());
            for (int i = 0; i < ps.fill.size(); ++i) {
                row << SlotOf(q.value(i));
                SetSlot(ps.fill[i], row.back());
            }
        }
        if (seen)
            seen->insert(k, QVariant::fromValue(row));
        break;
    }

    // Only the price columns below move one another: a line's other columns
    // (its name, unit, goods key...) are done here.
    if (!is(ps.ilosc) && !is(ps.stawka) && !is(ps.cena) && !is(ps.cena0) && !is(ps.rabat) && !is(ps.netto) &&
        !is(ps.brutto))
        return;
    auto owner = Owner();
    const SlotValue& nb = owner ? owner->ColumnAt(lay_->PriceOwnerSlot(owner->Def())) : kNoValue;
    const bool odNetto = !nb.isValid() || nb.isNull() || IntOf(nb) == 1;
    const bool stawkaZnana = has(ps.stawka);
    const double st = num(ps.stawka);
    const double q = num(ps.ilosc);
    auto cena0 = [&]() { return has(ps.cena0) && num(ps.cena0) != 0 ? num(ps.cena0) : num(ps.cena); };
    // The other value from one value through the rate (only once the rate is known).
    auto drugaWartosc = [&](bool zNetto) {
        if (!stawkaZnana)
            return;
        if (zNetto)
            SetSlot(ps.brutto, Round2(num(ps.netto) * (1.0 + st / 100.0)));
        else
            SetSlot(ps.netto, Round2(num(ps.brutto) / (1.0 + st / 100.0)));
    };
    auto wartosciZCeny = [&]() {
        if (!has(ps.ilosc) || !has(ps.cena))
            return;
        const double w = Round2(q * num(ps.cena));
        SetSlot(odNetto ? ps.netto : ps.brutto, w);
        drugaWartosc(odNetto);
    };
    auto rabatZCeny = [&]() {
        const double c0 = cena0();
        if (c0 != 0)
            SetSlot(ps.rabat, Round2((1.0 - num(ps.cena) / c0) * 100.0));
    };

    if (is(ps.ilosc) || is(ps.stawka)) {
        wartosciZCeny();
    } else if (is(ps.cena)) {
        if (has(ps.cena0))
            rabatZCeny();
        wartosciZCeny();
    } else if (is(ps.cena0)) {
        SetSlot(ps.cena, Round2(num(ps.cena0) * (1.0 - num(ps.rabat) / 100.0)));
        wartosciZCeny();
    } else if (is(ps.rabat)) {
        // Kept to hundredths of a percent, as the ERP stores it.
        SetSlot(ps.rabat, Round2(num(ps.rabat)));
        const double c0 = cena0();
        if (!has(ps.cena0))
            SetSlot(ps.cena0, c0);
        SetSlot(ps.cena, Round2(c0 * (1.0 - num(ps.rabat) / 100.0)));
        wartosciZCeny();
    } else if (is(ps.netto) || is(ps.brutto)) {
        const bool zNetto = is(ps.netto);
        drugaWartosc(zNetto);
        if (q != 0) {
            if (!has(ps.cena0) && has(ps.cena))
                SetSlot(ps.cena0, num(ps.cena));
            SetSlot(ps.cena, Round4(num(odNetto ? ps.netto : ps.brutto) / q));
            rabatZCeny();
        }
    }
}

QVariant BusinessObject::GetVia(const ClassDef* view, const QString& name)
{
    const PropDef* p = view->Prop(name);
    if (!p)
        UnknownName(name);
    return ReadProp(*p);
}

void BusinessObject::SetVia(const ClassDef* view, const QString& name, const QVariant& value)
{
    const PropDef* p = view->Prop(name);
    if (!p)
        UnknownName(name);
    WriteProp(*p, value);
}

QVariant BusinessObject::CallVia(const ClassDef* view, const QString& name, const QVariantList& args)
{
    const MethodDef* m = view->Method(name);
    if (!m) {
        if (args.isEmpty())
            return GetVia(view, name);
        UnknownName(name);
    }
    CheckNotLocked();
    for (int i = 0; i < m->columns.size() && i < args.size(); ++i)
        SetColumn(m->columns[i], args[i].isNull() ? QString() : args[i].toString());
    MarkChanged();
    return QVariant();
}

std::shared_ptr<BusinessObject::Lines> BusinessObject::Children(const QString& name)
{
    const PropDef* p = def_->Prop(name);
    if (!p || p->kind != PropKind::Children)
        throw QzError("Obiekt " + def_->className + " nie ma kolekcji " + name, "EOleError", "DISP_E_MEMBERNOTFOUND");
    return Children(*p);
}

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

void BusinessObject::SetLines(const std::shared_ptr<Lines>& in)
{
    in_ = in;
    owner_ = in ? in->owner_ : std::weak_ptr<BusinessObject>();
}

std::shared_ptr<BusinessObject> BusinessObject::Owner() const
{
    if (auto c = in_.lock())
        return c->Owner();
    return owner_.lock();
}

void BusinessObject::Unsettle()
{
    settled_ = false;
    if (auto c = in_.lock())
        c->Unsettle();
}

bool BusinessObject::CanSettle(int lp) const
{
    if (detached_ || state_ != Clean || dirtyAny_ || !lines_.isEmpty() || !refObjs_.isEmpty())
        return false;
    if (!lay_->derivedReady || !lay_->derivedPure || derivedAt_ != changes_ || derivedInsert_)
        return false;
    return def_->lpColumn.isEmpty() || IntOf(Column(def_->lpColumn)) == lp;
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

void BusinessObject::LoadRow(qint64 id)
{
    auto s = session_.lock();
    if (!s)
        throw QzError("Obiekt nie należy do sesji", "EOleException");
    // An import reads the same few rows (its documents' contractor, payment
    // form) by id over and over: the connection remembers them while their
    // table is unchanged.
    TTableRow row;
    const auto answer = s->Db().RowById(def_->table, def_->idColumn, id, row);
    if (answer == TAdoConnection::TRowAnswer::Found) {
        // The slot values made of each of the last few rows are kept with
        // the row's values they were made of, and shared until the object
        // changes one. Holding the row's values keeps them where they are:
        // a row read anew (after a write to its table) is never at the same
        // place while the one before is kept, so it is never taken for it.
        const void* at = row.values.constData();
        if (auto it = lay_->loadedRows.constFind(at); it != lay_->loadedRows.cend() && it->row.size() == row.values.size()) {
            Loaded(it->vals, id);
            return;
        }
        const Layout::RowMap& m = lay_->MapOf(s->Db().ConnectionString(), row.columns);
        QList<SlotValue> vals(lay_->names.size());
        for (int i = 0; i < m.columnSlots.size(); ++i)
            vals[m.columnSlots[i]] = SlotValue(row.values.at(i));
        // Bounded as the connection bounds its rows.
        if (lay_->loadedRows.size() >= Layout::kLoadedRows)
            lay_->loadedRows.clear();
        lay_->loadedRows.insert(at, {row.values, vals});
        Loaded(std::move(vals), id);
        return;
    }
    DbRows q;
    if (answer == TAdoConnection::TRowAnswer::NotKept)
        q = s->Db().Exec("select * from " + def_->table + " where " + def_->idColumn + " = ?", {id});
    if (answer == TAdoConnection::TRowAnswer::Missing || !q.next())
        throw QzError("Nie znaleziono obiektu (" + def_->className + ") o ID " + QString::number(id), "EOleException");
    LoadFrom(q, id);
}

void BusinessObject::LoadFrom(const DbRows& q, qint64 id)
{
    auto s = session_.lock();
    if (!s)
        throw QzError("Obiekt nie należy do sesji", "EOleException");
    const Layout::RowMap& m = lay_->MapOf(s->Db().ConnectionString(), q);
    // Of two columns of one name (in any case) the later wins.
    QList<SlotValue> vals(lay_->names.size());
    for (int i = 0; i < m.columnSlots.size(); ++i)
        vals[m.columnSlots[i]] = SlotValue(q.value(i));
    Loaded(std::move(vals), id);
}

void BusinessObject::Loaded(QList<SlotValue> vals, qint64 id)
{
    EndJournal();
    vals_ = std::move(vals);
    Changed();
    dirty_.clear();
    dirtyAny_ = false;
    refObjs_.clear();
    lines_.clear();
    id_ = id;
    state_ = Clean;
}

void BusinessObject::MarkDeleted()
{
    state_ = Deleted;
    MarkChanged();
}

QString BusinessObject::NextInGroupKey(int derived)
{
    const Layout::Derived& x = lay_->DerivedOf()[derived];
    QString key;
    key.reserve(x.numberKey.size() + 24 * x.partSlots.size());  // one allocation for the key
    key += x.numberKey;
    for (const int g : x.partSlots) {
        const SlotValue& v = Slot(g);
        key += u'|';
        if (!v.isValid() || v.isNull()) {
            key += u'\x03';
            continue;
        }
        // The kinds a group column holds, written as toString() writes them
        // without the trip through the meta-type system.
        const int t = v.typeId();
        if (t == QMetaType::LongLong || t == QMetaType::Int) {
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, v.toLongLong());
            key += QLatin1StringView(digits, r.ptr - digits);
            continue;
        }
        switch (t) {
        case QMetaType::QString:
            key += *static_cast<const QString*>(v.constData());
            break;
        default:
            key += v.toString();
        }
    }
    return key;
}

void BusinessObject::RunDerived(DbLink& db, bool insert, QString* stamp)
{
    // Lines first: the owner's sums read them.
    // Only line collections already in use can hold changes; one never
    // touched is not read for this (a contractor's representatives,
    // attributes and receivers stay unread when the contractor is saved).
    for (const auto& lines : std::as_const(lines_))
        lines->RunDerived(db, stamp);
    // A line is worked out several times before it is written (Verify, the
    // owner's recount, the save): on values unchanged since the last time
    // the result is the same.
    const QList<Layout::Derived>& columnSlots = lay_->DerivedOf();
    if (lay_->derivedPure) {
        const std::shared_ptr<BusinessObject> owner = Owner();
        if (derivedAt_ == changes_ && derivedInsert_ == insert && OwnerColumnsSame(*lay_, owner.get(), derivedOwner_))
            return;
        // The owner's columns the derivations read, kept in place (a list
        // made for every line cost more than the comparison); until the
        // derivations have run through, the values are not taken as worked
        // out on them.
        derivedAt_ = ~quint64(0);
        OwnerColumnsReadInto(*lay_, owner.get(), derivedOwner_);
    }
    // The time stamp is read once, and only by the classes that write one.
    QString now;
    QString& when = stamp ? *stamp : now;
    auto timeText = [&when]() -> const QString& {
        if (when.isEmpty())
            when = DbNowText();
        return when;
    };
    // Each object pointed at is read once for all the columns taken from it.
    QVarLengthArray<std::pair<const PropDef*, std::shared_ptr<BusinessObject>>, 4> targets;
    QHash<QString, QHash<QString, QVariant>> lookupRows;
    for (int di = 0; di < def_->derived.size(); ++di) {
        const DeriveDef& d = def_->derived[di];
        const Layout::Derived& x = columnSlots[di];
        switch (d.kind) {
        case DeriveKind::Digits:
            SetSlot(x.column, DigitsOnly(Slot(x.a).toString()));
            break;
        case DeriveKind::Concat:
            SetSlot(x.column, Slot(x.a).toString() + Slot(x.b).toString());
            break;
        case DeriveKind::AddUnlessSet:
            if (written_.contains(x.column))
                break;
            [[fallthrough]];
        case DeriveKind::Add:
            SetSlot(x.column, std::round((NumberOf(Slot(x.a)) + NumberOf(Slot(x.b))) * 10000.0) / 10000.0);
            break;
        case DeriveKind::Diff:
            SetSlot(x.column, std::round((NumberOf(Slot(x.a)) - NumberOf(Slot(x.b))) * 10000.0) / 10000.0);
            break;
        case DeriveKind::FromRef:
        case DeriveKind::FromRefIfEmpty: {
            if (!x.prop)
                break;
            if (d.kind == DeriveKind::FromRefIfEmpty && !TextEmpty(Slot(x.column)))
                break;
            const std::shared_ptr<BusinessObject>* t = nullptr;
            for (const auto& e : targets)
                if (e.first == x.prop)
                    t = &e.second;
            // A saved row that no object of the session holds gives its
            // column from the row the connection remembers, as the object
            // read for it would (a document saved every few lines takes its
            // contractor's name at each save, and that object would be made
            // and dropped each time).
            if (!t && x.prop->kind == PropKind::Ref) {
                const int k = PropSlot(*x.prop);
                const Layout::Ref& r = lay_->RefOf(*x.prop);
                const ClassDef* target =
                    r.payerSlot >= 0 && IntOf(Slot(r.payerSlot)) == kPodmiotPracownik ? r.employees : r.target;
                const qint64 id = WholeOf(Slot(k));
                auto s = session_.lock();
                if (s && target && !(!refObjs_.isEmpty() && refObjs_.contains(k)) &&
                    (id <= 0 || !s->Find(target, id))) {
                    if (id <= 0 || target != x.refClass)
                        break;  // no object, or one of another kind: nothing taken
                    TTableRow row;
                    const auto answer = s->Db().RowById(target->table, target->idColumn, id, row);
                    if (answer == TAdoConnection::TRowAnswer::Missing)
                        break;
                    if (answer == TAdoConnection::TRowAnswer::Found) {
                        // Of two columns of one name (in any case) the later, as an object's slot.
                        QVariant v;
                        for (qsizetype i = 0; i < row.columns.size(); ++i)
                            if (row.columns[i].compare(d.b, Qt::CaseInsensitive) == 0)
                                v = row.values.value(i);
                        SetSlotFrom(x.column, v);
                        break;
                    }
                }
            }
            if (!t) {
                targets.append({x.prop, TargetOf(*x.prop)});
                t = &targets.back().second;
            }
            // A payer of another kind (an employee) has none of the contractor's columns.
            if (*t && (*t)->Def() == x.refClass)
                SetSlot(x.column, (*t)->Slot(x.b));
            break;
        }
        case DeriveKind::SumChildren: {
            if (!x.prop)
                break;
            double sum = 0;
            if (!Children(*x.prop)->Sum(x.b, sum))
                break;
            SetSlot(x.column, std::round(sum * 10000.0) / 10000.0);
            break;
        }
        case DeriveKind::IfSet:
            SetSlot(x.column, Slot(x.a).isValid() ? Slot(x.b) : SlotValue(0));
            break;
        case DeriveKind::Sign:
            // A direction set through its own property stays (a record of 0 is still a KW).
            if (!written_.contains(x.column))
                SetSlot(x.column, NumberOf(Slot(x.a)) >= 0 ? 1 : -1);
            break;
        case DeriveKind::Abs:
            if (!written_.contains(x.column))
                SetSlot(x.column, std::round(std::fabs(NumberOf(Slot(x.a))) * 10000.0) / 10000.0);
            break;
        case DeriveKind::SignedUnlessSet:
            if (!written_.contains(x.column) && written_.contains(x.b)) {
                const double v = std::fabs(NumberOf(Slot(x.b)));
                SetSlot(x.column, std::round((NumberOf(Slot(x.a)) < 0 ? -v : v) * 10000.0) / 10000.0);
            }
            break;
        case DeriveKind::GrossPriced: {
            const auto owner = Owner();
            if (!owner || IntOf(owner->Column(d.a)) != 2)
                break;
            const QList<int>& c = x.partSlots;
            if (c.size() != 4)
                break;
            const int net = c[3];
            double gross = NumberOf(Slot(x.column));
            if (!written_.contains(x.column)) {
                gross = std::round(NumberOf(Slot(c[0])) * NumberOf(Slot(c[1])) * 100.0) / 100.0;
                SetSlot(x.column, gross);
            }
            if (!written_.contains(net))
                SetSlot(net, std::round(gross / (1.0 + NumberOf(Slot(c[2])) / 100.0) * 100.0) / 100.0);
            break;
        }
        case DeriveKind::CoveringReport: {
            const SlotValue& cur = Slot(x.column);
            if (cur.isValid() && !cur.isNull() && cur.toLongLong() != 0)
                break;
            const QVariant acc = Slot(x.a);
            const QString day = DbDateText(DateFromDb(Slot(x.b))).left(10);
            DbRows q = db.Exec("select BRp_BRpID from CDN.BnkRaporty where BRp_BRaID = ? and substr(BRp_DataDok, 1, 10) <= ?"
                               " and substr(BRp_DataZam, 1, 10) >= ? order by BRp_DataDok desc, BRp_BRpID desc limit 1",
                               {acc.isValid() && !acc.isNull() ? acc : QVariant(qlonglong(0)), day, day});
            if (!q.next())
                throw QzError("Brak raportu kasowo-bankowego obejmującego datę " + day + " dla rachunku zapisu",
                              "EOleException", "DISP_E_EXCEPTION");
            SetSlotFrom(x.column, q.value(0));
            break;
        }
        case DeriveKind::NextInGroup: {
            const SlotValue& cur = Slot(x.column);
            if (cur.isValid() && !cur.isNull() && cur.toLongLong() != 0)
                break;
            // The highest value of the group as this connection wrote it last
            // is remembered with the table's answers (forgotten at any write
            // to the table, a rollback or another connection's commit): the
            // records of a statement follow one another without a query each.
            QHash<QString, QVariant>* table = db.TableCache(def_->table);
            const QString key = NextInGroupKey(di);
            qint64 last = 0;
            if (auto it = table ? table->constFind(key) : QHash<QString, QVariant>::const_iterator();
                table && it != table->cend()) {
                last = it->toLongLong();
            } else {
                QString sql = "select max(" + d.column + ") from " + def_->table + " where ";
                QVariantList params;
                const QStringList group = d.a.split(u';', Qt::SkipEmptyParts);
                for (int g = 0; g < group.size(); ++g) {
                    sql += (g ? " and " : "") + group[g] + " = ?";
                    params << Column(group[g]);
                }
                DbRows r = db.Exec(sql, params);
                last = r.next() ? r.value(0).toLongLong() : 0;
            }
            SetSlot(x.column, last + 1);
            nextGiven_.append({di, last + 1, key});
            break;
        }
        case DeriveKind::BankNumber: {
            if (!TextEmpty(Slot(x.column)))
                break;
            auto target = [this](const PropDef* p) -> std::shared_ptr<BusinessObject> {
                return p ? TargetOf(*p) : nullptr;
            };
            const auto ddf = target(x.prop);
            if (!ddf)
                break;
            const auto rap = target(x.partProps.value(0));
            const auto acc = target(x.partProps.value(1));
            const QDateTime opened = rap ? DateFromDb(rap->Column(QStringLiteral("BRp_DataDok"))) : QDateTime();
            // The number of the record itself (derived before this column).
            const qint64 numer = x.a >= 0 ? WholeOf(Slot(x.a)) : 0;
            SetSlot(x.column, ExpandBankNumberTemplate(ddf->Column(QStringLiteral("DDf_Numeracja")).toString(),
                                                       ddf->Column(QStringLiteral("DDf_Symbol")).toString(), numer,
                                                       opened.isValid() ? opened.date() : QDate::currentDate(),
                                                       acc ? acc->Column(QStringLiteral("BRa_Symbol")).toString()
                                                           : QString()));
            break;
        }
        case DeriveKind::ReportNumber: {
            if (!TextEmpty(Slot(x.column)))
                break;
            const auto acc = x.prop ? TargetOf(*x.prop) : nullptr;
            if (!acc)
                break;
            const QDateTime opened = DateFromDb(Slot(x.b));
            const int year = (opened.isValid() ? opened.date() : QDate::currentDate()).year();
            const QString symbol = acc->Column(QStringLiteral("BRa_Symbol")).toString();
            DbRows c = db.Exec("select count(*) from CDN.BnkRaporty where BRp_BRaID = ? and substr(BRp_DataDok, 1, 4) = ?",
                               {acc->Column(QStringLiteral("BRa_BRaID")), QString::number(year)});
            qint64 n = c.next() ? c.value(0).toLongLong() + 1 : 1;
            auto tekst = [&](qint64 k) { return "RKB/" + QString::number(k) + "/" + symbol + "/" + QString::number(year); };
            for (;; ++n) {
                DbRows f = db.Exec("select count(*) from CDN.BnkRaporty where BRp_NumerPelny = ?", {tekst(n)});
                if (!f.next() || f.value(0).toLongLong() == 0)
                    break;
            }
            SetSlot(x.column, tekst(n));
            break;
        }
        case DeriveKind::Stamp:
            SetSlot(x.column, timeText());
            break;
        case DeriveKind::LookupIfEmpty: {
            const SlotValue& cur = Slot(x.column);
            const QVariant key = Slot(x.a);
            if ((cur.isValid() && !cur.isNull() && !TextEmpty(cur)) || !key.isValid() || key.isNull() || TextEmpty(key))
                break;
            const QStringList& t = x.parts;
            if (t.size() != 3)
                break;
            // Several columns of a line are taken from the same row (the goods
            // of a document line): the row is read once per run, and used when
            // it is the only row of that key (else each column by its own query).
            const QString rk = t[0] + "|" + t[1] + "|" + key.toString();
            auto row = lookupRows.find(rk);
            if (row == lookupRows.end()) {
                QHash<QString, QVariant> m;
                DbRows all = db.Exec("select * from " + t[0] + " where " + t[1] + " = ? limit 2", {key});
                int n = 0;
                while (all.next() && ++n == 1)
                    for (int c = 0; c < all.columnCount(); ++c)
                        m.insert(all.columnName(c).toLower(), all.value(c));
                if (n != 1)
                    m.clear();
                m.insert(QStringLiteral("\x01rows"), n);
                row = lookupRows.insert(rk, m);
            }
            const int rows = row->value(QStringLiteral("\x01rows")).toInt();
            if (rows == 1 && row->contains(t[2].toLower())) {
                SetSlotFrom(x.column, row->value(t[2].toLower()));
            } else if (rows > 1) {
                DbRows q = db.Exec("select " + t[2] + " from " + t[0] + " where " + t[1] + " = ? order by 1 limit 1", {key});
                if (q.next())
                    SetSlotFrom(x.column, q.value(0));
            }
            break;
        }
        case DeriveKind::ListPriceIfEmpty: {
            const QList<int>& c = x.partSlots;  // goods, rate, then the other price and value columns
            const QStringList& t = x.parts;  // owner's net/gross, currency and document type, query
            if (!insert || c.size() < 2 || t.size() != 4 || written_.contains(x.column))
                break;
            bool dano = false;
            for (int i = 2; i < c.size(); ++i)
                dano = dano || written_.contains(c[i]);
            const SlotValue& cur = Slot(x.column);
            const SlotValue& twr = Slot(c[0]);
            if (dano || (cur.isValid() && !cur.isNull() && cur.toDouble() != 0) || !twr.isValid() || twr.isNull() ||
                twr.toLongLong() <= 0)
                break;
            const auto owner = Owner();
            DbRows q = db.Exec(t[3], {owner ? owner->Column(t[2]) : QVariant(), twr});
            if (!q.next() || q.value(0).toDouble() == 0)
                break;
            const QString waluta = owner ? owner->Column(t[1]).toString().trimmed() : QString();
            const QString walutaCeny = q.value(2).toString().trimmed();
            if (!waluta.isEmpty() && !walutaCeny.isEmpty() && waluta.compare(walutaCeny, Qt::CaseInsensitive) != 0)
                break;
            const QVariant nb = owner ? owner->Column(t[0]) : QVariant();
            const bool liniaBrutto = nb.isValid() && !nb.isNull() && nb.toInt() == 2;
            const bool cenaBrutto = q.value(1).toInt() == 2;
            const double st = NumberOf(Slot(c[1]));
            double cena = q.value(0).toDouble();
            if (cenaBrutto && !liniaBrutto)
                cena = std::round(cena / (1.0 + st / 100.0) * 100.0) / 100.0;
            else if (!cenaBrutto && liniaBrutto)
                cena = std::round(cena * (1.0 + st / 100.0) * 100.0) / 100.0;
            SetSlot(x.column, cena);
            break;
        }
        case DeriveKind::ProductOnInsert:
        case DeriveKind::GrossOnInsert: {
            const SlotValue& cur = Slot(x.column);
            const SlotValue& a = Slot(x.a);
            const SlotValue& b = Slot(x.b);
            if (!insert || (cur.isValid() && !cur.isNull()) || !a.isValid() || a.isNull() || !b.isValid() || b.isNull())
                break;
            const double v = d.kind == DeriveKind::ProductOnInsert ? a.toDouble() * b.toDouble()
                                                                   : a.toDouble() * (1.0 + b.toDouble() / 100.0);
            SetSlot(x.column, std::round(v * 100.0) / 100.0);
            break;
        }
        case DeriveKind::NetOfGrossOnInsert: {
            const SlotValue& cur = Slot(x.column);
            const SlotValue& a = Slot(x.a);
            const SlotValue& b = Slot(x.b);
            if (!insert || (cur.isValid() && !cur.isNull()) || !a.isValid() || a.isNull())
                break;
            const double rate = b.isValid() && !b.isNull() ? b.toDouble() : 0.0;
            SetSlot(x.column, std::round(a.toDouble() / (1.0 + rate / 100.0) * 100.0) / 100.0);
            break;
        }
        case DeriveKind::CopyIfEmpty: {
            const SlotValue& cur = Slot(x.column);
            const SlotValue& src = Slot(x.a);
            if ((!cur.isValid() || cur.isNull() || TextEmpty(cur)) && src.isValid() && !src.isNull())
                SetSlot(x.column, src);
            break;
        }
        case DeriveKind::MustExist: {
            const SlotValue& v = Slot(x.column);
            DbRows q = db.Exec("select count(*) from " + d.a + " where " + d.b + " = ?",
                               {v.isValid() && !v.isNull() ? v : QVariant(qlonglong(0))});
            if (!q.next() || q.value(0).toLongLong() == 0)
                throw QzError("Brak rekordu " + d.a + " o " + d.b + "=" + v.toString() + " (" + d.column + ")",
                              "EOleException", "DISP_E_EXCEPTION");
            break;
        }
        case DeriveKind::StampInsert:
            if (insert)
                SetSlot(x.column, timeText());
            break;
        case DeriveKind::NumberIfEmpty: {
            if (!TextEmpty(Slot(x.column))) {
                // A number this object gave itself before its save (a
                // document recounted ahead of it) may since have gone to
                // another document saved in between, of this save or of
                // another program: the row is then numbered anew, as a
                // number the caller set is never.
                if (!insert || !db.InUnit() || numbersGiven_.isEmpty())
                    break;
                const SlotValue& v = Slot(x.column);
                if (v.typeId() != QMetaType::QString || !numbersGiven_.contains(*static_cast<const QString*>(v.constData())))
                    break;
                DbRows f = db.Exec(x.numberCountSql, {v});
                if (f.next() && f.value(0).toInt() == 0)
                    break;
            }
            QString prefix = x.a < 0 ? d.a.mid(1) : Slot(x.a).toString();
            if (prefix.isEmpty() && x.a >= 0)
                prefix = d.a.section('|', 1);
            // The year of the date column: its first four digits as the stand-in writes dates.
            const SlotValue& dv = Slot(x.b);
            QString year;
            if (dv.typeId() == QMetaType::QString) {
                const QString& dtext = *static_cast<const QString*>(dv.constData());
                int y = 0;
                bool digits = dtext.size() >= 10 && dtext[4] == u'-';
                for (int i = 0; digits && i < 4; ++i) {
                    const char16_t c = dtext[i].unicode();
                    digits = c >= u'0' && c <= u'9';
                    y = y * 10 + (c - u'0');
                }
                if (digits && y > 0)
                    year = QString::number(y);
                else if (!digits && dtext.size() >= 10 && dtext[4] == u'-' && dtext.left(4).toInt() > 0)
                    year = QString::number(dtext.left(4).toInt());  // not four digits ("+999-")
            }
            if (year.isEmpty()) {
                QDateTime dt = DateFromDb(dv);
                if (!dt.isValid())
                    dt = QDateTime::currentDateTime();
                year = QString::number(dt.date().year());
            }
            // The next number after the highest one of this prefix and year.
            // The last number given is remembered while no other connection
            // commits (reading every number of the series for each document
            // made an import of many documents quadratic); it is used when
            // the next number is indeed still free, else the numbers are read
            // again. Outside a unit (a document recounted before its save) the
            // number remembered must also be in the table: one given to a
            // document never saved would otherwise leave a gap.
            const QString head = prefix % u'/';
            const QString key = x.numberKey % head.toLower() % year;
            // The highest number of the series as this connection wrote it
            // last: while no row of the table is written (and nothing rolled
            // back, no other connection committed) the next one is free.
            // Only while it is also the last number given: one given to a
            // document recounted before its save is not in the table yet.
            QHash<QString, QVariant>* table = db.TableCache(def_->table);
            QHash<QString, QVariant>* cache = db.UnitCache();
            int n = -1;
            bool highest = false;
            if (table) {
                if (auto it = table->constFind(key); it != table->cend()) {
                    const int written = it->toInt();
                    if (!cache || cache->value(key, written).toInt() == written) {
                        n = written;
                        highest = true;
                    }
                }
            }
            if (cache && n < 0) {
                if (auto it = cache->constFind(key); it != cache->cend()) {
                    const int last = it->toInt();
                    auto count = [&](int number) {
                        DbRows f = db.Exec(x.numberCountSql, {head + QString::number(number) + u'/' + year});
                        return f.next() ? f.value(0).toInt() : -1;
                    };
                    if (count(last + 1) == 0 && (db.InUnit() || count(last) > 0))
                        n = last;
                }
            }
            if (n < 0) {
                n = 0;
                highest = true;
                DbRows q = db.Exec(x.numberRangeSql, {head, head + QChar(0xFFFF), head + "%/" + year});
                while (q.next()) {
                    const QString v = q.value(0).toString();
                    if (v.size() > prefix.size() + year.size() + 2 && v.startsWith(head, Qt::CaseInsensitive) &&
                        v.endsWith("/" + year))
                        n = qMax(n, v.mid(prefix.size() + 1, v.size() - prefix.size() - year.size() - 2).toInt());
                }
            }
            if (cache)
                cache->insert(key, n + 1);
            if (highest) {
                numberKey_ = key;
                numberGiven_ = n + 1;
            }
            SetSlot(x.column, QString(prefix % u'/' % QString::number(n + 1) % u'/' % year));
            if (!db.InUnit())
                numbersGiven_ << Slot(x.column).toString();
            break;
        }
        }
    }
    if (lay_->derivedPure) {
        derivedAt_ = changes_;
        derivedInsert_ = insert;
    }
}

// ---------------------------------------------------------------- Lines

struct BusinessObject::Lines::Snap {
    bool loaded;
    bool transient;
    QList<std::shared_ptr<BusinessObject>> items;
    QList<std::shared_ptr<BusinessObject>> deleted;
    // The lines looked at (of `items`, then of `deleted`) with what they were.
    QList<std::pair<std::shared_ptr<BusinessObject>, std::shared_ptr<BusinessObject::Snap>>> snaps;
};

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

void BusinessObject::Lines::Unsettle()
{
    for (int i = 0; i < settled_ && i < items_.size(); ++i)
        items_.at(i)->settled_ = false;
    settled_ = 0;
    settledOwner_.clear();
    settledSums_.clear();
}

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

bool BusinessObject::Lines::Pending() const
{
    if (!deleted_.isEmpty())
        return true;
    for (qsizetype i = settled_; i < items_.size(); ++i)
        if (items_.at(i)->IsPending())
            return true;
    return false;
}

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
