#pragma once
// The ERP's objects as the add-on sees them through automation: every object
// answers late-bound property reads and writes by name (as a script or an
// OLE variant would), and can travel inside a QVariant the way the ERP's
// objects travel inside OLE variants.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstring>
#include <memory>

namespace erp {

// The name a literal spells, made once per literal and thread: the modules
// name properties by literals, and each call converted the literal into a
// new QString. Known by the literal's address, confirmed by its bytes, so a
// buffer reused for another name is never taken for the one before. A
// copy (sharing the text): a later name may take the entry's place.
QString LiteralName(const char* text, qsizetype size);
template <std::size_t N>
QString LiteralName(const char (&text)[N])
{
    return LiteralName(text, qsizetype(strnlen(text, N)));
}

class ErpObject : public std::enable_shared_from_this<ErpObject> {
public:
    virtual ~ErpObject() = default;
    virtual QString ClassName() const = 0;
    // Late-bound property access. An unknown name throws QzError with
    // class "EOleError" and code "DISP_E_UNKNOWNNAME".
    virtual QVariant Get(const QString& name);
    virtual void Set(const QString& name, const QVariant& value);
    // Late-bound method call (or a property read with arguments, such as an
    // indexed property). Without arguments an unknown method is read as a
    // property, as a script would.
    virtual QVariant Call(const QString& name, const QVariantList& args = {});
    // A property named by a literal (see LiteralName): by its name unless the
    // class finds what the literal names once and keeps it.
    virtual QVariant GetLiteral(const char* text, qsizetype size) { return Get(LiteralName(text, size)); }
    virtual void SetLiteral(const char* text, qsizetype size, const QVariant& value)
    {
        Set(LiteralName(text, size), value);
    }
    // The same with the name as a literal. A class that overrides the above
    // brings these in with `using ErpObject::Get;` etc.
    template <std::size_t N>
    QVariant Get(const char (&name)[N])
    {
        return GetLiteral(name, qsizetype(strnlen(name, N)));
    }
    template <std::size_t N>
    void Set(const char (&name)[N], const QVariant& value)
    {
        SetLiteral(name, qsizetype(strnlen(name, N)), value);
    }
    template <std::size_t N>
    QVariant Call(const char (&name)[N], const QVariantList& args = {})
    {
        return Call(LiteralName(name), args);
    }
};
using ObjectPtr = std::shared_ptr<ErpObject>;

// An object inside a variant, and back (null when the variant holds no object).
QVariant ToVariant(const ObjectPtr& o);
ObjectPtr FromVariant(const QVariant& v);

// Reads a property of the object held by a variant; throws when the variant
// holds no object or the object has no such property.
QVariant GetProperty(const QVariant& obj, const QString& name);
// Writes a property / calls a method of the object held by a variant; throws
// like GetProperty.
void SetProperty(const QVariant& obj, const QString& name, const QVariant& value);
QVariant CallMethod(const QVariant& obj, const QString& name, const QVariantList& args = {});
QVariant GetProperty(const QVariant& obj, const char* text, qsizetype size);
void SetProperty(const QVariant& obj, const char* text, qsizetype size, const QVariant& value);
template <std::size_t N>
QVariant GetProperty(const QVariant& obj, const char (&name)[N])
{
    return GetProperty(obj, name, qsizetype(strnlen(name, N)));
}
template <std::size_t N>
void SetProperty(const QVariant& obj, const char (&name)[N], const QVariant& value)
{
    SetProperty(obj, name, qsizetype(strnlen(name, N)), value);
}
template <std::size_t N>
QVariant CallMethod(const QVariant& obj, const char (&name)[N], const QVariantList& args = {})
{
    return CallMethod(obj, LiteralName(name), args);
}

// Turns a descriptor received over D-Bus into the ERP object it describes:
// kind "session" (company connection string "connection", operator
// "operator") gives a session whose "Login" property is its login;
// kind "object" ("collection", "ID", "connection") gives the business object
// loaded from the company database. A descriptor whose object has no ID gives
// an object without an ID property (reading "ID" throws).
QVariant FromDescriptor(const QVariantMap& descriptor);

}  // namespace erp

Q_DECLARE_METATYPE(erp::ObjectPtr)
