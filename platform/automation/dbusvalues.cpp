#include "platform/automation/dbusvalues.h"

#include "common/core/qzerror.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QVariantList>
#include <QVariantMap>

namespace automation {

QString ErrorName(const QString& prefix, const QString& code)
{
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
        return Demarshall(a.asVariant());
    case QDBusArgument::VariantType: {
        QDBusVariant dv;
        a >> dv;
        return Demarshall(dv.variant());
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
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
            map.insert(key.toString(), value);
        }
        a.endMap();
        return map;
    }
    default:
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
    while (inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (inner.userType() == qMetaTypeId<QDBusArgument>())
        return qvariant_cast<QDBusArgument>(inner).currentType() == QDBusArgument::MapType;
    return inner.userType() == QMetaType::QVariantMap;
}

}  // namespace automation
