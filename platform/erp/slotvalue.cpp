/*
 * Converts between QVariant and SlotValue and compares two slot values. From stores the four plain
 * kinds and an explicit nullptr in the union, marks a null text variant as kNullText and boxes
 * every other value. ToVariant reverses each of these cases. Same compares two values of one kind
 * directly and otherwise falls back to comparing them as variants.
 */
#include "platform/erp/slotvalue.h"

namespace erp {

// A null QString, which constData hands out for kNullText.
const QString SlotValue::kNoText;

void SlotValue::From(const QVariant& v)
{
    // A variant made null with a kind (what a driver gives for NULL) keeps
    // that kind: it stays boxed, as it came.
    if (!v.data_ptr().is_null) {
        switch (v.typeId()) {
        case QMetaType::Int:
            n_ = *static_cast<const int*>(v.constData());
            type_ = QMetaType::Int;
            return;
        case QMetaType::LongLong:
            i_ = *static_cast<const qlonglong*>(v.constData());
            type_ = QMetaType::LongLong;
            return;
        case QMetaType::Double:
            d_ = *static_cast<const double*>(v.constData());
            type_ = QMetaType::Double;
            return;
        case QMetaType::QString:
            // Placement new, because no QString lives in the union yet. The constructor calls From
            // after only zeroing i_.
            new (&s_) QString(*static_cast<const QString*>(v.constData()));
            type_ = QMetaType::QString;
            return;
        case QMetaType::Nullptr:
            type_ = QMetaType::Nullptr;
            return;
        default:
            break;
        }
    }
    // An invalid variant leaves type_ as UnknownType, that is, never set.
    if (!v.isValid())
        return;
    // Reached only for a null variant, so this marks a null of kind text.
    if (v.typeId() == QMetaType::QString) {
        type_ = kNullText;
        return;
    }
    // Every other kind, null non-text variants included, goes into a heap copy that Clear deletes.
    o_ = new QVariant(v);
    type_ = kBoxed;
}

QVariant SlotValue::ToVariant() const
{
    switch (type_) {
    case QMetaType::Int:
        return n_;
    case QMetaType::LongLong:
        return qlonglong(i_);
    case QMetaType::Double:
        return d_;
    case QMetaType::QString:
        return s_;
    case QMetaType::Nullptr:
        return QVariant::fromValue(nullptr);
    case kBoxed:
        return *o_;
    case kNullText:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant();
    }
}

bool SlotValue::Same(const SlotValue& o) const
{
    // A never-set value is never the same as anything, not even another never-set value.
    if (type_ == QMetaType::UnknownType)
        return false;
    if (type_ == o.type_) {
        switch (type_) {
        case QMetaType::QString:
            return s_ == o.s_;
        case QMetaType::Double:
            return d_ == o.d_;
        case QMetaType::LongLong:
            return i_ == o.i_;
        case QMetaType::Int:
            return n_ == o.n_;
        case QMetaType::Nullptr:
        case kNullText:
            return true;
        default:
            break;
        }
    }
    const QVariant a = ToVariant(), b = o.ToVariant();
    // Example: Int 2 against Double 2.0 gives equal variants that are both non-null, so the result
    // is true.
    return a == b && a.isNull() == b.isNull();
}

}  // namespace erp
