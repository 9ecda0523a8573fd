#pragma once
// A collection of the ERP stand-in's object model ("CDN.Kontrahenci"): the
// objects of one class, looked up by condition, index or column values, and
// the place new objects of that class are added (see session.h).
#include "platform/erp/classdefs.h"
#include "platform/erp/erpobject.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

namespace erp {

class Session;
class BusinessObject;

class Collection : public ErpObject {
public:
    Collection(std::shared_ptr<Session> s, const ClassDef* def, QString filter);
    QString ClassName() const override { return "ICollection"; }
    using ErpObject::Get;
    QVariant Get(const QString& name) override;
    using ErpObject::Call;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    // A new object of the collection, pending in the session.
    std::shared_ptr<BusinessObject> AddNew(const QVariant& clone = QVariant());
    // The first object (lowest id) that meets the condition, or the object at
    // a 0-based index when given a number; throws QzError when none does.
    std::shared_ptr<BusinessObject> Item(const QVariant& conditionOrIndex);
    // The first object whose columns equal the values given (column, value
    // pairs, bound as parameters): the form for values that come from outside
    // (a tax id read from a file), which never become condition syntax.
    // Throws QzError when none does.
    std::shared_ptr<BusinessObject> ItemWhere(const QList<QPair<QString, QVariant>>& equal);
    int Count();
    // Deletes an object (or the one at an index) at the next Save.
    void Delete(const QVariant& objectOrIndex);
    const ClassDef* Def() const { return def_; }

private:
    std::shared_ptr<Session> session_;
    const ClassDef* def_;
    QString filter_;
};
}  // namespace erp
