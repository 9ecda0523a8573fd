// A business object's values and slots: its class's column layout, reading
// and writing properties by name, references to other objects and loading
// its row. Its derived values, its children (lines) and its undo journal are
// in businessobject_derived.cpp, businessobject_lines.cpp and
// businessobject_journal.cpp.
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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

// The type column of a payer reference (see kPodmiotPracownik); empty for
// any other reference.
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
            else if (d.kind == DeriveKind::AtOwnerRate)
                lay.ownerColumns << d.b.split(u';');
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

}  // namespace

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
            return std::round((ColumnNow(d.a) + ColumnNow(d.b)) * 10000.0) / 10000.0;
        if (d.kind == DeriveKind::AtOwnerRate && !written_.contains(k)) {
            const QStringList rate = d.b.split(u';');
            const auto owner = Owner();
            double r = 1.0;
            if (owner && rate.size() == 2) {
                const double l = NumberOf(owner->Column(rate[0]));
                const double m = NumberOf(owner->Column(rate[1]));
                if (l > 0)
                    r = l / (m > 0 ? m : 1.0);
            }
            return std::round(NumberOf(Column(d.a)) * r * 100.0) / 100.0;
        }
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


}  // namespace erp
