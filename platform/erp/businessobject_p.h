#pragma once
// What the pieces of BusinessObject (its values and slots, its derived
// values, its children and its undo journal, a file each) share inside.
// Not for use outside platform/erp.
#include "platform/erp/businessobject.h"
#include "platform/erp/condition.h"
#include "platform/erp/objectmodel_p.h"
#include "platform/erp/slotvalue.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace erp {

// Whether a value reads as an empty text, without formatting numbers into
// text to find out (a number never reads as empty).
template <class V>
bool TextEmpty(const V& v)
{
    if (v.typeId() == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->isEmpty();
    if (IsNumber(v) || v.typeId() == QMetaType::Bool)
        return false;
    return v.toString().isEmpty();
}

// A value as a caller or the database gives it, as a slot holds it: a
// text is a text even when the variant holding it is null.
inline SlotValue SlotOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return SlotValue(*static_cast<const QString*>(v.constData()));
    return SlotValue(v);
}

// A payer (Podmiot) is a contractor or an employee, told apart by the type
// column beside the id column ("BZp_PodmiotTyp" beside "BZp_PodmiotID").
constexpr int kPodmiotPracownik = 3;

// A date column read back from what the database holds.
QDateTime DateFromDb(const QVariant& v);
QDateTime DateFromDb(const SlotValue& v);
// A text with its dashes and blanks left out.
QString DigitsOnly(const QString& s);
// Whether a value meets one term of a collection's filter.
bool ValueMatches(const QVariant& have, const CondTerm& t);
// Whether the owner's columns a line's derivations read still hold `was`.
bool OwnerColumnsSame(BusinessObject::Layout& lay, const BusinessObject* owner, const QVariantList& was);
// What those columns hold now, into `into` (its room reused).
void OwnerColumnsReadInto(BusinessObject::Layout& lay, const BusinessObject* owner, QVariantList& into);

}  // namespace erp
