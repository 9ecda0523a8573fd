#pragma once
// After a run: the company still keeps every rule the ERP keeps on save
// (platform/erp/regulyfirmy.h, the same check as `optima-sim check`).
#include <QString>

// A test failure naming each record of the company database at `dbPath`
// (a company.db file, or an ADO-style connection string) that breaks a
// rule; `context` says after what (a run, a kill). Returns the number of
// breaches.
int ExpectCompanyRulesHold(const QString& dbPath, const QString& context = QString());

// The company's latest accounting year made the year `rok` (its symbol, name,
// first and last day): for tests whose files are dated in a fixed year, as a
// posting goes only into the year its date lies in. `dbPath` as above.
void RokObrachunkowyFirmy(const QString& dbPath, int rok);
