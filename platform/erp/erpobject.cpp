/*
 * Gives every late-bound object its fallback answers: unknown names throw, and a call without
 * arguments is read as a property. LiteralName keeps one converted name per literal in a
 * per-thread table. The free accessors unwrap the object from a variant through Need, which throws
 * a type mismatch when the variant holds none, and then forward to the object's own Get, Set or
 * Call.
 */
#include "platform/erp/erpobject.h"

#include "core/qzerror.h"

namespace erp {

QString LiteralName(const char* text, qsizetype size)
{
    struct Entry {
        const char* text = nullptr;
        QByteArray bytes;
        QString name;
    };
    // This is a per-thread table of 256 entries with one slot per index. Two literals that hash to
    // the same index push each other out, and the loser is rebuilt the next time it is asked for.
    thread_local Entry entries[256];
    // The index comes from the address with its low three bits dropped. For example, address
    // 0x1008 gives (4104 >> 3) & 255 = 513 & 255 = 1.
    Entry& e = entries[(quintptr(text) >> 3) & 255];
    if (e.text != text || e.bytes.size() != size || std::memcmp(e.bytes.constData(), text, size_t(size)) != 0) {
        e.text = text;
        e.bytes = QByteArray(text, size);
        e.name = QString::fromUtf8(e.bytes);
    }
    return e.name;
}

QVariant ErpObject::Get(const QString& name)
{
    throw QzError("Nieznana nazwa: " + name, "EOleError", "DISP_E_UNKNOWNNAME");
}

void ErpObject::Set(const QString& name, const QVariant&)
{
    throw QzError("Nieznana nazwa: " + name, "EOleError", "DISP_E_UNKNOWNNAME");
}

QVariant ErpObject::Call(const QString& name, const QVariantList& args)
{
    if (args.isEmpty())
        return Get(name);
    throw QzError("Nieznana nazwa: " + name, "EOleError", "DISP_E_UNKNOWNNAME");
}

QVariant ToVariant(const ObjectPtr& o)
{
    return QVariant::fromValue(o);
}

ObjectPtr FromVariant(const QVariant& v)
{
    // An object travels as itself: read where the variant holds it, without
    // asking the meta-type system for a conversion (a module sets each value
    // of a line through the variant that holds the line).
    if (v.metaType() == QMetaType::fromType<ObjectPtr>())
        return *static_cast<const ObjectPtr*>(v.constData());
    return v.canConvert<ObjectPtr>() ? v.value<ObjectPtr>() : nullptr;
}

static ObjectPtr Need(const QVariant& obj)
{
    ObjectPtr o = FromVariant(obj);
    if (!o)
        throw QzError("Wartość nie jest obiektem", "EOleError", "DISP_E_TYPEMISMATCH");
    return o;
}

QVariant GetProperty(const QVariant& obj, const QString& name)
{
    return Need(obj)->Get(name);
}

void SetProperty(const QVariant& obj, const QString& name, const QVariant& value)
{
    Need(obj)->Set(name, value);
}

QVariant GetProperty(const QVariant& obj, const char* text, qsizetype size)
{
    return Need(obj)->GetLiteral(text, size);
}

void SetProperty(const QVariant& obj, const char* text, qsizetype size, const QVariant& value)
{
    Need(obj)->SetLiteral(text, size, value);
}

QVariant CallMethod(const QVariant& obj, const QString& name, const QVariantList& args)
{
    return Need(obj)->Call(name, args);
}

}  // namespace erp
