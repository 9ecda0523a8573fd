#pragma once
// The demo company of the ERP stand-in: a company database and a configuration
// database (SQLite files) with what the ERP always has in a fresh company.
#include <QMap>
#include <QString>
#include <functional>

namespace erp {

class DbLink;

// One seed of a demo company as one unit of work: `seed` runs unless the
// count `check` selects finds its records there already. Throws QzError;
// nothing of a seed that fails stays.
void SeedOnce(const QString& companyConnStr, const QString& check, const std::function<void(DbLink&)>& seed);

struct DemoCompany {
    QString dir;             // folder holding both files
    QString companyPath;     // dir + "/company.db"
    QString configPath;      // dir + "/config.db" (the company's setting 1002 names it "config")
    QString archivePath;     // dir + "/cdn_wydruki.db", the printout archive
    QString companyConnStr;  // ADO-style connection string of the company database
    QString configConnStr;   // ADO-style connection string of the configuration database
    QString server;          // server name the login reports (Firm.Server)
    QString database;        // company database name the login reports (Firm.Database)
    QString operatorCode;    // the operator account seeded in config.db ("CDNOperator")
};

// Default folder of the stand-in's databases: LocalAppDataFolder() + "/optima-sim".
QString DefaultDemoDir();
// Where "init" leaves the sample source files of a demo company in `dir`: a
// folder beside it ("<dir>-samples"), never inside the folder of the
// databases, so that a file dialog picking a sample does not list them.
QString DemoSamplesDir(const QString& dir);

// The text of a sample job (a file of scripts/demo/, docs/sample-jobs.md)
// with its variables replaced: "$NAME" for every name in `values` (what the
// runner made: SAMPLES, COMPANY, DATA, SMTP_PORT, FALCON_HOST, ...) and
// $YEAR, the accounting year the demo company is seeded with (the current
// one), which the samples are dated in. Both runners of the jobs replace them
// here - scripts/demo.sh through "optima-sim subst", the bus test directly -
// so that a job's checks read the same in both. A value is put in as it is
// (a "$" in it is not read again); "$" before any other name stays.
QString SubstDemoJobText(const QString& text, QMap<QString, QString> values);

// The ADO-style connection string of a SQLite database file.
// Contractors the ERP knows by their EAN (as the MC files and the Falcon
// database name them): two stores of one chain sharing a tax id and a
// wholesale customer; added once.
void SeedChainContractors(const QString& companyConnStr);

QString SqliteConnectionString(const QString& path);

// Creates company.db and config.db in dir (DefaultDemoDir() when empty) with
// the whole schema and the seed rows: the contractor "!NIEOKREŚLONY!", the
// payment forms "gotówka" and "przelew", a warehouse, an accounting year with
// journals, JPK_V7 codes, VAT registers with their groups (ZAKUP,
// SPRZEDAŻ), the countries (Poland, the EU, Norway, Switzerland), a home bank, a tax office with its account, the KP/KW
// definitions of cash/bank records, a PLN bank account "BANK" with an open
// report of the current month, the operator CDNOperator. Files that
// exist already are kept: missing tables and columns are added, seeds go only into empty
// tables. With fresh set, existing files are deleted first.
// Throws QzError when a file cannot be created.
DemoCompany InitDemoCompany(const QString& dir = QString(), bool fresh = false);

// Adds the demo's purchases (done by "optima-sim init"): a farmer "ROLNIK"
// (tax id 8121234567, EAN 2001) with two purchase invoices of this year in the
// register "ZAKUP" and their payments, one of them farmer's with an FRR, the
// other with its VAT entry 12.34 below the invoice. Nothing when the farmer
// is there already. With them the bank definitions "BP"/"BW", a cash
// register "KASA" and the accounts the XLS posting import books on
// ("201-2001", "221-10", "401-001-1234567", "1234567-000-000-0000-0000",
// "490-000-123-000-0000-0000") in the latest accounting year. Throws QzError.
void AddDemoPurchases(const DemoCompany& company);

// Business documents for trying the modules out (optima-sim init): the
// document attribute definition "WYSLANO_EML", contractors
// with e-mail addresses at home, in the EU and outside it (Knt_Export 0, 3,
// 1) and one without an address, sales invoices in PLN, in EUR and with zero
// VAT, a purchase invoice related to a goods receipt. Added once (kept when
// the contractor "KLIENT-PL" exists). Throws QzError.
void SeedDemoDocuments(const DemoCompany& c);

// What the journal posting imports work on (optima-sim init): in the latest
// accounting year the parent accounts "201" and "303" with dictionary
// sub-accounts ("201-1", "201-2", ...) of the contractors "GOSC-HOTEL" (hotel
// code "10000001") and "BIURO-PODROZY" (EAN "5900000000017"), both with a tax
// id; the closing and production accounts "243-04", "243-02", "243-99", "735",
// "739"; ledger accounts "700-01", "700-02", "221", "100"; the currency "EUR".
// Added once (kept when "GOSC-HOTEL" exists). Throws QzError.
void SeedDemoPostings(const DemoCompany& c);

// What the positions tools work on (optima-sim init): the attribute
// definitions "CECHA1" (delivery feature) and "KOD_U_KONTRAHENTA"
// (contractor-dependent goods code), the supplier "HURTOWNIA-KAWY" whose code
// of HERB100 is "HK-HERBATA", stock in "MAGAZYN" (KAWA250 12, HERB100 5.5,
// CUKIER1 0) and the buffered sales invoice "FA/BUFOR/1" with two positions.
// Added once (kept when "HURTOWNIA-KAWY" exists). Throws QzError.
void SeedDemoPozycje(const DemoCompany& c);

}  // namespace erp

namespace erp {

// What the list tools work on (optima-sim init): the attribute definitions
// "SKAN_CZAS" and "SKAN_ID" (document attributes, type 4), "OBDID" and
// "CECHA1" (goods attributes, type 1); the register documents "OBD/1/2024"
// (with one attached file) and "OBD/2/2024" (without files); the contractor
// group "HURTOWNIE" (type 31) and the goods group "SPOZYWCZE"; goods-issue
// documents "WZ/1/2024" and "WZ/2/2024" in the buffer and "WZ/3/2024"
// confirmed. Added once (kept when "OBDID" is defined). Throws QzError.
void SeedDemoListTools(const DemoCompany& c);

}  // namespace erp
