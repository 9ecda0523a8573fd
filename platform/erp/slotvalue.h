#pragma once
// A column's value as a business object holds it in its slot: a whole
// number, a real or a text in its own form (a date is a text, as the
// database keeps it), "never set" and "set to no value" told apart. Copying,
// comparing and reading one are plain code here, where a variant went
// through the meta-type system for each. Values of any other kind (a blob,
// a value a caller gave as it was) are kept boxed in a variant.
//
// It reads as a QVariant reads (typeId, constData, isValid, isNull, the
// to... conversions), so that the code reading slots is the same for both,
// and turns into one where a variant is wanted.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstring>
#include <new>
#include <utility>

namespace erp {

class SlotValue {
public:
    SlotValue() noexcept : i_(0) {}
    SlotValue(int v) noexcept : i_(0), type_(QMetaType::Int) { n_ = v; }
    SlotValue(qint64 v) noexcept : i_(v), type_(QMetaType::LongLong) {}
    SlotValue(double v) noexcept : d_(v), type_(QMetaType::Double) {}
    SlotValue(const QString& s) : type_(QMetaType::QString) { new (&s_) QString(s); }
    SlotValue(QString&& s) noexcept : type_(QMetaType::QString) { new (&s_) QString(std::move(s)); }
    explicit SlotValue(const QVariant& v) : i_(0) { From(v); }
    // Set to no value (a column set to nothing, not one never set).
    static SlotValue NoValue() noexcept
    {
        SlotValue v;
        v.type_ = QMetaType::Nullptr;
        return v;
    }

    SlotValue(const SlotValue& o) : i_(0) { CopyFrom(o); }
    SlotValue(SlotValue&& o) noexcept : i_(0) { MoveFrom(o); }
    SlotValue& operator=(const SlotValue& o)
    {
        if (this != &o) {
            if (type_ == QMetaType::QString && o.type_ == QMetaType::QString) {
                s_ = o.s_;
                return *this;
            }
            Clear();
            CopyFrom(o);
        }
        return *this;
    }
    SlotValue& operator=(SlotValue&& o) noexcept
    {
        if (this != &o) {
            Clear();
            MoveFrom(o);
        }
        return *this;
    }
    ~SlotValue() { Clear(); }

    int typeId() const { return type_ == kBoxed ? o_->typeId() : type_ == kNullText ? int(QMetaType::QString) : type_; }
    const void* constData() const
    {
        switch (type_) {
        case QMetaType::Int:
            return &n_;
        case QMetaType::LongLong:
            return &i_;
        case QMetaType::Double:
            return &d_;
        case QMetaType::QString:
            return &s_;
        case kBoxed:
            return o_->constData();
        case kNullText:
            return &kNoText;
        default:
            return nullptr;
        }
    }
    bool isValid() const noexcept { return type_ != QMetaType::UnknownType; }
    // As a variant says it: a text (even a null one) or a number is not null.
    bool isNull() const
    {
        switch (type_) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QString:
            return false;
        case kBoxed:
            return o_->isNull();
        default:
            return true;
        }
    }
    // Whether it is set to no value (see NoValue).
    bool IsNoValue() const noexcept { return type_ == QMetaType::Nullptr; }
    // The text when it holds one, else null.
    const QString* Text() const noexcept { return type_ == QMetaType::QString ? &s_ : nullptr; }
    // Whether it is a database's NULL read as a text's (see From).
    bool IsNullText() const noexcept { return type_ == kNullText; }
    // A boxed value, else null.
    const QVariant* Boxed() const noexcept { return type_ == kBoxed ? o_ : nullptr; }

    QString toString() const
    {
        if (type_ == QMetaType::QString)
            return s_;
        if (type_ == kNullText)
            return QString();
        return ToVariant().toString();
    }
    double toDouble() const
    {
        switch (type_) {
        case QMetaType::Double:
            return d_;
        case QMetaType::LongLong:
            return double(i_);
        case QMetaType::Int:
            return n_;
        default:
            return ToVariant().toDouble();
        }
    }
    qint64 toLongLong() const
    {
        switch (type_) {
        case QMetaType::LongLong:
            return i_;
        case QMetaType::Int:
            return n_;
        default:
            return ToVariant().toLongLong();
        }
    }
    int toInt() const
    {
        switch (type_) {
        case QMetaType::Int:
            return n_;
        case QMetaType::LongLong:
            return int(i_);  // as a variant narrows it
        default:
            return ToVariant().toInt();
        }
    }

    // The same value as a variant (no value: a variant holding nullptr).
    QVariant ToVariant() const;
    operator QVariant() const { return ToVariant(); }

    // Whether setting `o` over this changes nothing: values of one kind
    // compare as they are; a whole number equals the same real; other pairs
    // compare as variants compare them.
    bool Same(const SlotValue& o) const;

private:
    static constexpr int kBoxed = -1;
    // A text's kind made null, as a database's NULL is read: reads as such a
    // variant reads (a null of kind text) without a variant of its own.
    static constexpr int kNullText = -2;
    static const QString kNoText;
    void From(const QVariant& v);
    void Clear() noexcept
    {
        if (type_ == QMetaType::QString)
            s_.~QString();
        else if (type_ == kBoxed)
            delete o_;
        type_ = QMetaType::UnknownType;
    }
    void CopyFrom(const SlotValue& o)
    {
        switch (o.type_) {
        case QMetaType::QString:
            new (&s_) QString(o.s_);
            break;
        case kBoxed:
            o_ = new QVariant(*o.o_);
            break;
        default:
            std::memcpy(&i_, &o.i_, sizeof i_);  // the number's whole room
        }
        type_ = o.type_;
    }
    // A text (as any value here) moves as its bytes: Qt's texts may be
    // relocated so, and the moved-from value is left never set.
    void MoveFrom(SlotValue& o) noexcept
    {
        std::memcpy(static_cast<void*>(&s_), static_cast<const void*>(&o.s_), sizeof s_);
        type_ = o.type_;
        o.type_ = QMetaType::UnknownType;
    }

    union {  // as large as its text
        int n_;
        qint64 i_;
        double d_;
        QString s_;
        QVariant* o_;
    };
    int type_ = QMetaType::UnknownType;
};

}  // namespace erp

Q_DECLARE_TYPEINFO(erp::SlotValue, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(QList<erp::SlotValue>)
static_assert(sizeof(QString) >= sizeof(qint64) && sizeof(QString) >= sizeof(QVariant*));
