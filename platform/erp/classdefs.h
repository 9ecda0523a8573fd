#pragma once
// The business-object classes of the stand-in as data: for every collection
// its table, id column and a table of property -> column (with the kind of
// value), sub-objects that view columns of the same row (an address, a tax
// number), child collections stored in their own table (document lines),
// columns derived at save, and simple methods. A new collection is a new
// entry here, not new code.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace erp {

enum class PropKind {
    Text,       // text column
    Int,        // whole number column (flags included)
    Float,      // floating-point column (rates, quantities)
    Money,      // amount column; takes OleDecimal, numbers or "." text
    Date,       // date/time column
    Ref,        // id column of another collection's object (target: its collection)
    Sub,        // a sub-object viewing columns of this row (target: its class)
    Children,   // a collection of lines in their own table (target: the line class)
    ReadOnly,   // a column that can be read only (set at save)
    OwnerValue, // lines: a column of the owner's row, read only
    Transient,  // a value kept on the object only, never written
    Via,        // read only: column `column` of the object that Ref property `target` points at
};

struct PropDef {
    QString name;    // property name as the modules use it
    PropKind kind;
    QString column;  // column of the row ("" for Sub, Children, Transient)
    QString target;  // Ref: collection; Sub/Children: class name
    // Ref only: a class viewing columns of this row that the referenced object
    // is read through; its properties (a document's own copy of the
    // recipient's name) are read and written on this row, every other name
    // goes to the referenced object, which is never changed that way.
    QString view = {};
};

enum class DeriveKind {
    Digits,       // column := column `a` with "-" and blanks removed
    Concat,       // column := column `a` + column `b` (texts)
    Add,          // column := column `a` + column `b` (numbers)
    AddUnlessSet, // as Add, unless the column's own property was set on the object
    Diff,         // column := column `a` - column `b` (numbers)
    FromRef,      // column := column `b` of the object that Ref property `a` points at
    FromRefIfEmpty, // the same, only while the column is empty (a value set by the caller stays)
    FromRefUnlessSet, // as FromRef, unless the column's own property was set on the object
    SumChildren,  // column := sum of column `b` over the children of property `a`
    IfSet,        // column := column `b` when column `a` holds a value, else 0
    Stamp,        // column := the time of the save (every save)
    StampInsert,  // column := the time of the first save
    Sign,         // column := 1 when column `a` is 0 or more, else -1
    Abs,          // column := the absolute value of column `a`
    NextInGroup,  // when 0 or empty: 1 + the highest value of the column among the rows whose
                  // columns `a` (names separated by ";") equal this row's
    BankNumber,   // when empty: the numbering template of the definition that Ref property `a` points
                  // at, expanded for the report and the account of Ref properties `b` and the record's
                  // number in column `b` ("report;account;numberColumn")
    NumberIfEmpty, // when empty: prefix + "/" + running number + "/" + year of date column `b`;
                   // the prefix is column `a`'s value, or the text after "'" when `a` starts with "'";
                   // "column|TEXT" takes TEXT when the column is empty
    LookupIfEmpty, // when empty and column `a` holds a value: the value column of the first row of
                   // another table whose key column equals it; `b` is "table|keyColumn|valueColumn"
    ProductOnInsert, // on insert, when not set: column `a` * column `b`, rounded to 2 decimals
    GrossOnInsert,   // on insert, when not set: column `a` * (1 + column `b` / 100), rounded to 2 decimals
    NetOfGrossOnInsert, // on insert, when not set and column `a` (a gross value) is: a / (1 + column `b` / 100),
                        // rounded to 2 decimals
    CopyIfEmpty,     // when empty: column := column `a`
    AtOwnerRate,     // unless the column's own property was set: column := column `a` times the owner's
                     // rate, its columns `b` "multiplier;divisor" (a divisor of 0 counts as 1), rounded
                     // to 2 decimals (a line's amount in PLN from its amount in the document's currency)
    AtRowRate,       // when column `b` (the row's own rate) is neither 0 nor 1: column := column `a`
                     // times it, rounded to 2 decimals (a document's PLN total from its total in its
                     // currency; a PLN document keeps what the derivations before gave it)
    MustExist,       // the save fails unless a row of table `a` has key column `b` equal to the column
    SignedUnlessSet, // unless the column's own property was set, and only when column `b`'s was:
                     // column := column `b` with the sign of column `a` (a direction -1 or 1)
    GrossPriced,     // lines of an owner whose column `a` is 2 (priced gross): unless set through its
                     // own property, the column (gross value) := quantity * price rounded to 2 decimals,
                     // and the net value := gross / (1 + rate / 100); `b` is "quantity;price;rate;net"
    CoveringReport,  // when 0 or empty: the id of the cash/bank report of the account in column `a`
                     // whose dates cover the date in column `b`; the save fails when there is none
    ReportNumber,    // when empty: "RKB/" + the report's number among the reports of its account
                     // (Ref property `a`) opened in the year of date column `b` + "/" + the account's
                     // symbol + "/" + that year; the next free one
    ListPriceIfEmpty // on insert, when the line was given no price (the column and the columns `a`
                     // names after the first hold none set through their properties, the column
                     // no value but 0): the price of the goods in column `a`'s first part from the
                     // price list. `a` is "goods;rate;other price and value columns...", `b` is
                     // "owner's net/gross column;currency column;document type column|query": the
                     // query takes the document type and the goods id and answers the price, its kind (2 gross, else net) and its
                     // currency. A price in another currency than the owner's is not taken; a
                     // gross price on a line priced net (or the other way) goes through the rate,
                     // to one grosz.
};

struct DeriveDef {
    QString column;
    DeriveKind kind;
    QString a;
    QString b;
};

// A method that writes its arguments, in order, into the given columns.
struct MethodDef {
    QString name;
    QStringList columns;
};

// Lines that price themselves as the ERP's document positions do: the
// quantity, the initial price, the price after discount, the discount in
// percent and the net and gross values hang together. Setting the quantity or
// a price recomputes the values (to one grosz); setting a value derives the
// price (to 1/10000) and the discount; setting the discount derives the price
// (to one grosz) and the values. Whether the price is net or gross follows the
// owner's column `ownerTypNB` (1 net). Setting a goods key (`goodsKeys`: line
// column -> goods column) fills `goodsFill` (line column -> goods column) from
// the goods table at once, so the rate is known before the save.
struct PriceModelDef {
    QString ilosc, cena0, cena, rabat, netto, brutto, stawka, ownerTypNB;
    QString goodsTable;
    QList<QPair<QString, QString>> goodsKeys;
    QList<QPair<QString, QString>> goodsFill;
    bool On() const { return !ilosc.isEmpty(); }
};

struct ClassDef {
    QString collection;    // "CDN.Kontrahenci"; empty for sub-object and line classes
    QString className;     // "Kontrahent"
    QString table;         // "CDN.Kontrahenci"; empty for sub-objects and for free-standing
                           // objects made by name ("CDN.Adres"), which are never stored
    QString idColumn;      // "Knt_KntId"
    QString parentColumn;  // line classes: column holding the owner's id
    QString lpColumn;      // line classes: position number (1, 2, ...)
    QList<PropDef> props;
    QList<QPair<QString, QVariant>> insertDefaults;  // columns written on insert when unset
    QList<DeriveDef> derived;
    QList<MethodDef> methods;
    QString recomputeMethod;  // name of a method that runs the derived columns now
    // A saved object whose column holds 0 refuses every change (a trade
    // document confirmed out of the buffer), with its lines.
    QString lockedWhenZero;
    // Statements run after the object's row is written (each "?" is its id):
    // what the ERP does of its own accord when such an object is saved.
    QStringList afterWrite;
    // By afterWrite (may be shorter): a column without whose non-zero value
    // the statement selects nothing (empty: none). A new row that holds 0 or
    // no value there is not followed by that statement.
    QStringList afterWriteNeeds;
    PriceModelDef priceModel;

    const PropDef* Prop(const QString& name) const;      // case-insensitive
    const MethodDef* Method(const QString& name) const;  // case-insensitive

    // Filled once when the classes are built: names as written and in lower
    // case -> position in props / methods (names are asked for on every
    // property access).
    QHash<QString, int> propIndex;
    QHash<QString, int> propIndexLower;
    QHash<QString, int> methodIndexLower;
};

// The class of a collection name ("CDN.Kontrahenci", any case); null if unknown.
const ClassDef* FindCollection(const QString& collection);
// A class by its class name; null if unknown.
const ClassDef* FindClass(const QString& className);

}  // namespace erp
