// Provisional: descriptors become plain property bags until the ERP object model
// turns them into real sessions and business objects.
#include "common/core/qzerror.h"
#include "platform/erp/erpobject.h"

namespace erp {
namespace {
class PropertyBag : public ErpObject {
public:
    PropertyBag(QString cls, QVariantMap props) : cls_(std::move(cls)), props_(std::move(props)) {}
    QString ClassName() const override { return cls_; }
    QVariant Get(const QString& name) override
    {
        for (auto it = props_.cbegin(); it != props_.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return ErpObject::Get(name);
    }
    void Set(const QString& name, const QVariant& value) override { props_[name] = value; }

private:
    QString cls_;
    QVariantMap props_;
};
}  // namespace

QVariant FromDescriptor(const QVariantMap& d)
{
    const QString kind = d.value("kind").toString();
    if (kind == "session" || kind == "object") {
        QVariantMap props = d;
        props.remove("kind");
        return ToVariant(std::make_shared<PropertyBag>(kind, props));
    }
    throw QzError("Nieznany rodzaj obiektu: " + kind, "EOleError", "DISP_E_TYPEMISMATCH");
}
}  // namespace erp
