#pragma once
// The full number of a cash/bank record from its document definition's
// numbering template. The ERP numbers the records it saves with it, and the
// add-on's direct writers of bank records use the same routine, so a record
// reads back alike whichever way it was written.
#include <QDate>
#include <QString>

namespace erp {

// Every "@symbol" becomes the definition's symbol, "@numerek" the record's
// number (its BZp_NumerNr), "@rok_kal" the four-digit year and "@miesiac"
// the two-digit month of the report's opening date, "@rejestr" the
// account's symbol; then every "/@brak" and "@brak/" is removed, in this
// order. Other placeholders stay as they are.
QString ExpandBankNumberTemplate(const QString& numeracja, const QString& symbol, qint64 number,
                                 const QDate& reportDate, const QString& accountSymbol);

}  // namespace erp
