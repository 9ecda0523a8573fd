/*
 * Turns exceptions into D-Bus error replies and values received from the bus into plain Qt values.
 * ErrorReply takes a code and message from DescribeException and builds a valid error name with
 * ErrorName. Demarshall and readValue call each other recursively to unwrap variants and walk
 * arrays, structures and maps. IsDictionary only checks the type of a received value, and TextSize
 * measures a demarshalled value's text, stopping early once a limit is passed.
 */
#include "platform/automation/dbusvalues.h"

#include "core/qzerror.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QVariantList>
#include <QVariantMap>

namespace automation {

QString ErrorName(const QString& prefix, const QString& code)
{
    // Every character outside ASCII letters, digits and "_" becomes "_", and a leading digit gets
    // "_" in front, because a name element may not begin with one. For example, "404-x" becomes
    // "_404_x".
    QString c = code.isEmpty() ? QStringLiteral("E_UNEXPECTED") : code;
    for (QChar& ch : c)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != '_')
            ch = '_';
    if (c.front().isDigit())
        c.prepend('_');
    return prefix + "." + c;
}

QDBusMessage ErrorReply(const QDBusMessage& call, const QString& prefix, std::exception_ptr e)
{
    const ErrorInfo info = DescribeException(e);
    return call.createErrorReply(ErrorName(prefix, info.code), info.message);
}

namespace {

QVariant readValue(const QDBusArgument& a)
{
    switch (a.currentType()) {
    case QDBusArgument::BasicType:
        // A basic value can still be an object path or a signature, so Demarshall converts it
        // further.
        return Demarshall(a.asVariant());
    case QDBusArgument::VariantType: {
        QDBusVariant dv;
        a >> dv;
        return Demarshall(dv.variant());
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
        // Arrays and structures both become lists, with their elements in order.
        a.beginArray();
        while (!a.atEnd())
            list << readValue(a);
        a.endArray();
        return list;
    }
    case QDBusArgument::StructureType: {
        QVariantList list;
        a.beginStructure();
        while (!a.atEnd())
            list << readValue(a);
        a.endStructure();
        return list;
    }
    case QDBusArgument::MapType: {
        QVariantMap map;
        a.beginMap();
        while (!a.atEnd()) {
            a.beginMapEntry();
            const QVariant key = readValue(a);
            const QVariant value = readValue(a);
            a.endMapEntry();
            // Keys are stored as text, so the integer 1 and the string "1" collide, and the later
            // value wins.
            map.insert(key.toString(), value);
        }
        a.endMap();
        return map;
    }
    default:
        // Any other type yields an invalid QVariant.
        return {};
    }
}

}  // namespace

QVariant Demarshall(const QVariant& v)
{
    const int t = v.userType();
    if (t == qMetaTypeId<QDBusArgument>())
        return readValue(qvariant_cast<QDBusArgument>(v));
    if (t == qMetaTypeId<QDBusVariant>())
        return Demarshall(qvariant_cast<QDBusVariant>(v).variant());
    if (t == qMetaTypeId<QDBusObjectPath>())
        return qvariant_cast<QDBusObjectPath>(v).path();
    if (t == qMetaTypeId<QDBusSignature>())
        return qvariant_cast<QDBusSignature>(v).signature();
    return v;
}

bool IsDictionary(const QVariant& v)
{
    QVariant inner = v;
    // Unwraps any nesting of variants, then checks only the current type of a wire value.
    while (inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (inner.userType() == qMetaTypeId<QDBusArgument>())
        return qvariant_cast<QDBusArgument>(inner).currentType() == QDBusArgument::MapType;
    return inner.userType() == QMetaType::QVariantMap;
}

namespace {

qsizetype Utf8Size(QStringView s, qsizetype stopAbove)
{
    qsizetype n = 0;
    // Counting stops once n exceeds stopAbove, so the result can end up slightly above the limit.
    for (qsizetype i = 0; i < s.size() && n <= stopAbove; ++i) {
        const char16_t c = s[i].unicode();
        // Each surrogate half counts 2, so a pair counts 4. For example, "aé€" counts 1+2+3 = 6.
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : QChar::isSurrogate(c) ? 2 : 3;  // a pair: 4 bytes
    }
    return n;
}

}  // namespace

qsizetype TextSize(const QVariant& plain, qsizetype stopAbove)
{
    switch (plain.userType()) {
    case QMetaType::QString:
        return Utf8Size(plain.toString(), stopAbove);
    case QMetaType::QByteArray:
        // A byte array is counted whole, with no early stop.
        return plain.toByteArray().size();
    case QMetaType::QStringList: {
        qsizetype n = 0;
        for (const QString& s : plain.toStringList()) {
            // Each string is given only the budget that remains, so the total stops growing soon
            // after it passes the limit.
            n += Utf8Size(s, stopAbove - n);
            if (n > stopAbove)
                break;
        }
        return n;
    }
    case QMetaType::QVariantList: {
        qsizetype n = 0;
        for (const QVariant& v : plain.toList()) {
            n += TextSize(v, stopAbove - n);
            if (n > stopAbove)
                break;
        }
        return n;
    }
    case QMetaType::QVariantMap: {
        qsizetype n = 0;
        const QVariantMap m = plain.toMap();
        for (auto it = m.cbegin(); it != m.cend() && n <= stopAbove; ++it) {
            n += Utf8Size(it.key(), stopAbove - n);
            n += TextSize(it.value(), stopAbove - n);
        }
        return n;
    }
    default:
        // Numbers and other non-text values count 0.
        return 0;
    }
}

}  // namespace automation
