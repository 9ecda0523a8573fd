#pragma once
// The ERP's objects as the add-on sees them through automation: every object
// answers late-bound property reads and writes by name (as a script or an
// OLE variant would), and can travel inside a QVariant the way the ERP's
// objects travel inside OLE variants.
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace erp {

class ErpObject : public std::enable_shared_from_this<ErpObject> {
public:
    virtual ~ErpObject() = default;
    virtual QString ClassName() const = 0;
    // Late-bound property access. An unknown name throws QzError with
    // class "EOleError" and code "DISP_E_UNKNOWNNAME".
    virtual QVariant Get(const QString& name);
    virtual void Set(const QString& name, const QVariant& value);
};
using ObjectPtr = std::shared_ptr<ErpObject>;

// An object inside a variant, and back (null when the variant holds no object).
QVariant ToVariant(const ObjectPtr& o);
ObjectPtr FromVariant(const QVariant& v);

// Reads a property of the object held by a variant; throws when the variant
// holds no object or the object has no such property.
QVariant GetProperty(const QVariant& obj, const QString& name);

// Turns a descriptor received over D-Bus into the ERP object it describes:
// kind "session" (company connection string, operator) gives a session,
// kind "object" (collection, ID) a business object. A descriptor whose
// object has no ID gives an object without an ID property.
QVariant FromDescriptor(const QVariantMap& descriptor);

}  // namespace erp

Q_DECLARE_METATYPE(erp::ObjectPtr)
