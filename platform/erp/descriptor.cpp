// Descriptors received over D-Bus become the ERP objects they describe.
#include "core/qzerror.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/session.h"

namespace erp {
namespace {

// An object the stand-in does not model (or one without an ID): its
// descriptor's entries are its properties.
class DescribedObject : public ErpObject {
public:
    // Holds the class name and the entries exactly as given. Set is not overridden, so any write
    // falls to ErpObject::Set and throws unknown name.
    DescribedObject(QString cls, QVariantMap props) : cls_(std::move(cls)), props_(std::move(props)) {}
    QString ClassName() const override { return cls_; }
    QVariant Get(const QString& name) override
    {
        // The entries are searched case-insensitively, so "id" finds "ID". A name that matches no
        // entry falls to the base Get, which throws DISP_E_UNKNOWNNAME.
        for (auto it = props_.cbegin(); it != props_.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return ErpObject::Get(name);
    }

private:
    QString cls_;
    QVariantMap props_;
};

// A missing key gives an invalid QVariant, and its toString() is empty. So a descriptor without
// "kind" reaches the final throw.
QVariant Value(const QVariantMap& d, const QString& key)
{
    for (auto it = d.cbegin(); it != d.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

}  // namespace

QVariant FromDescriptor(const QVariantMap& d)
{
    const QString kind = Value(d, "kind").toString();
    const QString conn = Value(d, "connection").toString();
    const QString oper = Value(d, "operator").toString();
    if (kind == "session") {
        // A session needs a connection string. An empty operator is passed on as it is.
        if (conn.isEmpty())
            throw QzError("Brak połączenia z bazą firmy w opisie sesji", "EOleError", "DISP_E_TYPEMISMATCH");
        return ToVariant(Login::Create(conn, oper)->CreateSession());
    }
    if (kind == "object") {
        const QString collection = Value(d, "collection").toString();
        const QVariant id = Value(d, "ID");
        const ClassDef* def = FindCollection(collection);
        // The object is loaded from the database only when all three are present: an ID, a known
        // collection and a connection. Otherwise the descriptor itself becomes the object.
        if (id.isValid() && def && !conn.isEmpty()) {
            auto session = Login::Create(conn, oper)->CreateSession();
            auto o = session->ObjectById(def, id.toLongLong());
            if (!o)
                throw QzError("Nie znaleziono obiektu " + collection + " o ID " + id.toString(), "EOleException",
                              "DISP_E_EXCEPTION");
            return ToVariant(o);
        }
        QVariantMap props = d;
        // Only the routing keys are removed, in any spelling; an "ID" entry stays readable. keys()
        // returns a copy, so removing entries while looping over it is allowed.
        for (const char* k : {"kind", "connection", "operator", "collection"})
            for (const QString& key : props.keys())
                if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
                    props.remove(key);
        return ToVariant(std::make_shared<DescribedObject>(collection.isEmpty() ? QStringLiteral("object") : collection,
                                                           props));
    }
    throw QzError("Nieznany rodzaj obiektu: " + kind, "EOleError", "DISP_E_TYPEMISMATCH");
}

}  // namespace erp
