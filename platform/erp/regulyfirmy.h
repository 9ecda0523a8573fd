#pragma once
// The rules a booked record keeps in the company database, the ones the ERP
// itself keeps when a record is saved: amounts in the system currency equal
// their system amounts and foreign ones agree with their rate, a posting has
// lines and balances, a VAT entry's payments and totals agree with the entry,
// no text holds a control character, every reference points at a record.
// `optima-sim check` prints what breaks them; the tests run it after imports.
// The list of rules: docs/company-rules.md.
#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

class DbLink;

// One record that breaks one rule.
struct TNaruszenie {
    QString tabela;    // "CDN.VatNag"
    qint64 id = 0;     // the record's id
    QString regula;    // the rule's short name ("kwota-systemowa", ...)
    QString wartosci;  // the values that break it, "column=value ..."
    // "CDN.VatNag 12 suma-stawek: VaN_RazemBrutto=1230.00 suma VaT_BruttoSys=1000.00"
    QString Linia() const;
};

// Every breach in the company database of `db` (rule by rule, in the order
// of docs/company-rules.md). Throws QzError when the database cannot be read.
QList<TNaruszenie> SprawdzRegulyFirmy(DbLink& db);
// The same for the company database of this ADO-style connection string,
// opened read-only; a database without the company's tables is refused
// (QzError naming the file) before any rule.
QList<TNaruszenie> SprawdzRegulyFirmy(const QString& companyConnStr);

// The short names of all rules, in their order.
QStringList RegulyFirmy();

}  // namespace erp
