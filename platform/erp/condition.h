#pragma once
// Conditions of a collection's Item ("Knt_Kod='ABC'", "Trn_TrnId=12",
// "ACC_OOBid =3and  ACC_Numer='201-1'") parsed into column comparisons whose
// values are bound as parameters, never written into SQL. A quoted value runs
// to the apostrophe that ends the condition or comes before the next "and",
// so a key holding an apostrophe ("Knt_Kod='O'Brien'") is read whole.
#include <QList>
#include <QString>
#include <QVariant>

namespace erp {

struct CondTerm {
    QString column;  // as written, without brackets
    QString op;      // "=", "<>", "<", "<=", ">", ">="
    QVariant value;  // text for a quoted value, else a number
};

// Throws QzError ("Niepoprawny warunek: ...") for a text that is not such a
// condition. An empty text gives no terms.
QList<CondTerm> ParseCondition(const QString& text);

}  // namespace erp
