#pragma once
// What the pieces of the object model (session.cpp, collection.cpp,
// businessobject*.cpp, savepath.cpp) share inside: the errors of late-bound
// access, the small readers of names and arguments, and the column layout of
// a class's objects. Not for use outside platform/erp.
#include "platform/erp/businessobject.h"

#include "core/qzerror.h"
#include "platform/db/namecache.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <memory>

namespace erp {

[[noreturn]] inline void UnknownName(const QString& name)
{
    throw QzError("Nieznana nazwa: " + name, "EOleError", "DISP_E_UNKNOWNNAME");
}

[[noreturn]] inline void TypeMismatch(const QString& what)
{
    throw QzError("Niezgodność typów: " + what, "EOleError", "DISP_E_TYPEMISMATCH");
}

// `b` is a literal: its length is known where this is inlined, and most
// names asked about are not it, which their length tells at once.
inline bool Is(const QString& a, const char* b)
{
    const QLatin1String l(b);
    return a.size() == l.size() && a.compare(l, Qt::CaseInsensitive) == 0;
}

inline QVariant Arg(const QVariantList& args, int i)
{
    return i < args.size() ? args[i] : QVariant();
}

// These read a QVariant or a SlotValue alike.
template <class V>
inline bool IsNumber(const V& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A column's number read where the variant holds it when it is held as a
// double, a whole number or an int (the kinds a row is made of); any other
// kind (a text, a decimal, a boolean, no value) goes through QVariant's own
// conversion, whose way through the meta-type system every value paid.
template <class V>
inline double NumberOf(const V& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return *static_cast<const double*>(v.constData());
    case QMetaType::LongLong:
        return double(*static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Int:
        return *static_cast<const int*>(v.constData());
    default:
        return v.toDouble();
    }
}

template <class V>
inline qint64 WholeOf(const V& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(v.constData());
    case QMetaType::Int:
        return *static_cast<const int*>(v.constData());
    default:
        return v.toLongLong();
    }
}

// A whole number that does not fit an int goes QVariant's way too.
template <class V>
inline int IntOf(const V& v)
{
    const int t = v.typeId();
    if (t == QMetaType::Int || t == QMetaType::LongLong)
        if (const qint64 x = WholeOf(v); x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max())
            return int(x);
    return v.toInt();
}

struct BusinessObject::Layout {
    struct Derived {
        int column = -1;
        int a = -1;               // this row's slot of `a` (Digits, Concat, Add, Diff, NumberIfEmpty)
        int b = -1;               // this row's slot of `b`, or the target's slot (FromRef, SumChildren)
        const PropDef* prop = nullptr;  // FromRef, SumChildren, BankNumber, ReportNumber: the property `a`
        QList<const PropDef*> partProps;  // BankNumber: the Ref properties `b` names (report, account)
        QStringList parts;  // GrossPriced: `b` split at ";"; LookupIfEmpty: at "|"
        QList<int> partSlots;  // GrossPriced: this row's slot of each part; NextInGroup: of each group column
        const ClassDef* refClass = nullptr;  // FromRef: the class of the collection `a` points into
        // NumberIfEmpty: the key head of the unit's remembered numbers, and
        // the statements that check one number and read the numbers used;
        // NextInGroup: the key head of the group's remembered highest value.
        QString numberKey, numberCountSql, numberRangeSql;
    };
    struct RowMap {
        QList<int> columnSlots;  // slot of each column of the row
        int idColumn = -1;  // the row's column holding the id
    };

    const ClassDef* def = nullptr;
    QStringList names;                   // slot -> column name (the first spelling met)
    QHash<QString, int> byName;          // every spelling met -> slot
    TNameCache<64> recent;               // in front of byName
    QHash<QString, int> byLower;         // lower-case name -> slot
    QHash<const PropDef*, int> byProp;   // property (of the class or of a view of its row) -> slot
    // In front of byProp: every value set or read asks it, mostly for the
    // same few properties.
    struct PropHit {
        const PropDef* prop = nullptr;
        int slot = -1;
    };
    PropHit propHits[32];
    QHash<QString, RowMap> rowMaps;      // connection string -> columns of "select *" of the table
    // The last rows the connections gave by id (see LoadRow) and their values by slot.
    struct LoadedRow {
        QList<QVariant> row;
        QList<SlotValue> vals;
    };
    static constexpr int kLoadedRows = 512;
    QHash<const void*, LoadedRow> loadedRows;  // by where the row's values are
    QList<Derived> derived;
    // The owner's columns the derivations of a line class read (GrossPriced,
    // ListPriceIfEmpty), in the order they are compared; made once.
    QStringList ownerColumns;
    bool ownerColumnsReady = false;
    // Their slots in the layout of the owner's class last met.
    const ClassDef* ownerColumnsOf = nullptr;
    QList<int> ownerColumnSlots;
    bool derivedReady = false;
    // Every derivation of the class is worked out from the row's own values
    // (and the owner's columns GrossPriced reads), so running them again on
    // unchanged values changes nothing.
    bool derivedPure = false;
    QList<const PropDef*> children;  // the class's line collections
    int idSlot = -1;
    int parentSlot = -1;
    QList<int> defaultSlots;  // slots of the class's insert defaults
    QList<SlotValue> defaultValues;  // and their values
    QHash<QList<int>, QString> inserts;  // columns written (see WriteTo) -> insert statement
    QHash<QList<int>, QString> updates;  // columns changed -> update statement
    // The statements and plans of the save path, made once per class so that
    // a save builds no statement text and looks no name up.
    int lpSlot = -1;                 // lines: the position number's slot
    int lockedSlot = -1;             // ClassDef::lockedWhenZero's slot, once asked for
    QString deleteSql;               // the row by its id
    QString insertDefaultSql;        // a row of defaults only
    QString maxIdSql;                // the highest id (when the engine tells no row id)
    QStringList deleteLinesSql;      // by `children`: the lines of one owner
    // By ClassDef::afterWrite: how many "?" (the id) it takes, and for an
    // "insert into T (...) select ..." whose select reads T its two halves
    // (see DbLink::InsertSelect).
    struct AfterWrite {
        int params = 0;
        QString select, insert;
        int needs = -1;  // ClassDef::afterWriteNeeds: its slot
        QVariant needsDefault;  // its insert default, if it has one
    };
    QList<AfterWrite> afterWrite;
    // The last statement used of each kind, in front of the hashes (one
    // import writes rows of the same columns again and again).
    QList<int> lastInsertKey, lastUpdateKey;
    QString lastInsert, lastUpdate;
    // Reused by every save of the class instead of lists made per save.
    QList<int> keyScratch;
    QList<const SlotValue*> paramScratch;  // the values of one statement, where they are held
    // A Ref property's targets, resolved once.
    struct Ref {
        const ClassDef* target = nullptr;     // the class of its collection
        const ClassDef* employees = nullptr;  // the employees' class (payers)
        const ClassDef* view = nullptr;       // the class of its view, if any
        int payerSlot = -1;  // a payer's type column (see PayerTypeColumn), or -1
    };
    QHash<const PropDef*, Ref> refs;
    const Ref& RefOf(const PropDef& p);
    // The slots of the price model's columns (ClassDef::priceModel), and
    // the goods look-up of its goods keys, worked out once.
    struct Price {
        int ilosc = -1, cena0 = -1, cena = -1, rabat = -1, netto = -1, brutto = -1, stawka = -1;
        QList<int> keys;      // slot of each goods key's line column
        QStringList keySql;   // the goods row look-up of each key
        QList<int> fill;      // slot of each goods column copied into the line
        // The head of each key's entries in the goods table's answers: short
        // (the statement's text made the key of every line long to make, hash
        // and compare), and unlike any statement's text, which other entries
        // of those answers begin with.
        QStringList keyHead;
        // The owner's slot of its net-or-gross column, for the owner's class.
        const ClassDef* ownerDef = nullptr;
        int ownerTypNB = -1;
    };
    std::unique_ptr<Price> price;

    // The slot of the price model's net-or-gross column in the owner's
    // class, found once per owner class.
    int PriceOwnerSlot(const ClassDef* owner)
    {
        PriceOf();
        if (owner != price->ownerDef) {
            price->ownerTypNB = LayoutOf(owner)->Slot(def->priceModel.ownerTypNB);
            price->ownerDef = owner;
        }
        return price->ownerTypNB;
    }

    const Price& PriceOf()
    {
        if (price)
            return *price;
        const PriceModelDef& m = def->priceModel;
        auto p = std::make_unique<Price>();
        p->ilosc = Slot(m.ilosc);
        p->cena0 = Slot(m.cena0);
        p->cena = Slot(m.cena);
        p->rabat = Slot(m.rabat);
        p->netto = Slot(m.netto);
        p->brutto = Slot(m.brutto);
        p->stawka = Slot(m.stawka);
        QStringList cols;
        for (const auto& f : m.goodsFill) {
            cols << f.second;
            p->fill << Slot(f.first);
        }
        for (const auto& [lineCol, goodsCol] : m.goodsKeys) {
            p->keys << Slot(lineCol);
            p->keySql << "select " + cols.join(',') + " from " + m.goodsTable + " where " + goodsCol + " = ? order by 1 limit 1";
            p->keyHead << QStringLiteral("\x05goods|") + def->className + u'|' + lineCol + u'|';
        }
        price = std::move(p);
        return *price;
    }

    // The insert statement for that set of columns (see WriteTo), made once.
    const QString& InsertText(const QList<int>& key);
    // The update statement for that set of changed columns, made once.
    const QString& UpdateText(const QList<int>& changed);

    int Slot(const QString& column)
    {
        if (const int r = recent.Find(column); r >= 0)
            return r;
        auto it = byName.constFind(column);
        if (it != byName.cend()) {
            recent.Remember(column, *it);
            return *it;
        }
        const QString lower = column.toLower();
        auto l = byLower.constFind(lower);
        int i;
        if (l != byLower.cend()) {
            i = *l;
        } else {
            i = int(names.size());
            names << column;
            byLower.insert(lower, i);
        }
        byName.insert(column, i);
        recent.Remember(column, i);
        return i;
    }

    const RowMap& MapOf(const QString& connStr, const DbRows& row)
    {
        return MapOf(connStr, row.columnCount(), [&row](int i) { return row.columnName(i); });
    }
    const RowMap& MapOf(const QString& connStr, const QStringList& columns)
    {
        return MapOf(connStr, int(columns.size()), [&columns](int i) { return columns[i]; });
    }
    template <class NameOf>
    const RowMap& MapOf(const QString& connStr, int columnCount, NameOf nameOf)
    {
        auto it = rowMaps.constFind(connStr);
        if (it != rowMaps.cend() && it->columnSlots.size() == columnCount)
            return *it;
        RowMap m;
        for (int i = 0; i < columnCount; ++i) {
            const int s = Slot(nameOf(i));
            m.columnSlots << s;
            if (s == idSlot)
                m.idColumn = i;
        }
        return *rowMaps.insert(connStr, m);
    }

    const QList<Derived>& DerivedOf()
    {
        if (derivedReady)
            return derived;
        derivedReady = true;
        derivedPure = true;
        for (const DeriveDef& d : def->derived) {
            switch (d.kind) {
            case DeriveKind::Digits:
            case DeriveKind::Concat:
            case DeriveKind::Add:
            case DeriveKind::AddUnlessSet:
            case DeriveKind::Diff:
            case DeriveKind::IfSet:
            case DeriveKind::Sign:
            case DeriveKind::Abs:
            case DeriveKind::SignedUnlessSet:
            case DeriveKind::GrossPriced:
            case DeriveKind::ProductOnInsert:
            case DeriveKind::GrossOnInsert:
            case DeriveKind::NetOfGrossOnInsert:
            case DeriveKind::CopyIfEmpty:
            case DeriveKind::AtOwnerRate:
            case DeriveKind::AtRowRate:
            case DeriveKind::LookupIfEmpty:  // fills an empty column once; a filled one stays
            case DeriveKind::ListPriceIfEmpty:
                break;
            default:
                derivedPure = false;
            }
            Derived x;
            x.column = Slot(d.column);
            switch (d.kind) {
            case DeriveKind::FromRef:
            case DeriveKind::FromRefIfEmpty:
            case DeriveKind::FromRefUnlessSet:
            case DeriveKind::SumChildren: {
                x.prop = def->Prop(d.a);
                const ClassDef* t = !x.prop ? nullptr
                                    : d.kind != DeriveKind::SumChildren ? FindCollection(x.prop->target)
                                                                    : FindClass(x.prop->target);
                if (t)
                    x.b = LayoutOf(t)->Slot(d.b);
                else
                    x.prop = nullptr;
                x.refClass = t;
                break;
            }
            case DeriveKind::NextInGroup:
                // The key head and the slots of the group's columns, for the
                // key every save of a record makes (twice).
                x.numberKey = QStringLiteral("\x02next|") + d.column;
                for (const QString& g : d.a.split(u';', Qt::SkipEmptyParts))
                    x.partSlots << Slot(g);
                break;
            case DeriveKind::BankNumber: {
                // `a` names the definition's Ref property; `b` the report's and
                // the account's, and the column of the record's own number.
                x.prop = def->Prop(d.a);
                const QStringList refs = d.b.split(u';');
                x.partProps << def->Prop(refs.value(0)) << def->Prop(refs.value(1));
                if (refs.size() > 2)
                    x.a = Slot(refs[2]);
                break;
            }
            case DeriveKind::ReportNumber:
                x.prop = def->Prop(d.a);
                x.b = Slot(d.b);
                break;
            case DeriveKind::NumberIfEmpty:
                if (!d.a.startsWith('\''))
                    x.a = Slot(d.a.section('|', 0, 0));
                x.b = Slot(d.b);
                x.numberKey = "number|" + def->table + "|" + d.column + "|";
                x.numberCountSql = "select count(*) from " + def->table + " where " + d.column + " = ?";
                // The range bounds every text that begins with the prefix in
                // the column's collation, so an index on the column serves it.
                x.numberRangeSql = "select " + d.column + " from " + def->table + " where " + d.column + " >= ? and " +
                                   d.column + " < ? and " + d.column + " like ?";
                break;
            case DeriveKind::LookupIfEmpty:
                x.a = Slot(d.a);
                x.parts = d.b.split('|');
                break;
            case DeriveKind::ListPriceIfEmpty:
                // `a` names columns of the row, `b` the owner's columns and the query.
                for (const QString& c : d.a.split(u';'))
                    x.partSlots << Slot(c);
                x.parts = d.b.split(u'|');
                if (x.parts.size() == 2)
                    x.parts = x.parts[0].split(u';') << x.parts[1];
                break;
            case DeriveKind::GrossPriced:
                // `a` names the owner's column, `b` several columns of the row.
                x.parts = d.b.split(u';');
                for (const QString& c : std::as_const(x.parts))
                    x.partSlots << Slot(c);
                break;
            case DeriveKind::AtOwnerRate:
                // `a` names a column of the row, `b` the owner's rate columns.
                x.a = Slot(d.a);
                x.parts = d.b.split(u';');
                break;
            case DeriveKind::MustExist:
                break;  // `a` and `b` name another table
            default:
                if (!d.a.isEmpty())
                    x.a = Slot(d.a);
                if (!d.b.isEmpty())
                    x.b = Slot(d.b);
            }
            derived << x;
        }
        return derived;
    }
};

}  // namespace erp
