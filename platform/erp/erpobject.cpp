#include "platform/erp/erpobject.h"

#include "common/core/qzerror.h"

namespace erp {

QVariant ErpObject::Get(const QString& name)
{
    throw QzError("Nieznana nazwa: " + name, "EOleError", "DISP_E_UNKNOWNNAME");
}

void ErpObject::Set(const QString& name, const QVariant&)
{
    throw QzError("Nieznana nazwa: " + name, "EOleError", "DISP_E_UNKNOWNNAME");
}

QVariant ToVariant(const ObjectPtr& o)
{
    return QVariant::fromValue(o);
}

ObjectPtr FromVariant(const QVariant& v)
{
    return v.canConvert<ObjectPtr>() ? v.value<ObjectPtr>() : nullptr;
}

QVariant GetProperty(const QVariant& obj, const QString& name)
{
    ObjectPtr o = FromVariant(obj);
    if (!o)
        throw QzError("Wartość nie jest obiektem", "EOleError", "DISP_E_TYPEMISMATCH");
    return o->Get(name);
}

}  // namespace erp
