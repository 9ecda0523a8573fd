#pragma once
// The demo company of the ERP stand-in: a company database and a configuration
// database (SQLite files) with what the ERP always has in a fresh company.
#include <QString>

namespace erp {

struct DemoCompany {
    QString dir;             // folder holding both files
    QString companyPath;     // dir + "/company.db"
    QString configPath;      // dir + "/config.db"
    QString companyConnStr;  // ADO-style connection string of the company database
    QString configConnStr;   // ADO-style connection string of the configuration database
    QString server;          // server name the login reports (Firm.Server)
    QString database;        // company database name the login reports (Firm.Database)
    QString operatorCode;    // the operator account seeded in config.db ("CDNOperator")
};

// Default folder of the stand-in's databases: LocalAppDataFolder() + "/optima-sim".
QString DefaultDemoDir();

// The ADO-style connection string of a SQLite database file.
QString SqliteConnectionString(const QString& path);

// Creates company.db and config.db in dir (DefaultDemoDir() when empty) with
// the whole schema and the seed rows: the contractor "!NIEOKREŚLONY!", the
// payment forms "gotówka" and "przelew", a warehouse, an accounting year with
// journals, JPK_V7 codes, VAT registers, the countries (Poland, the EU, Norway,
// Switzerland), the operator CDNOperator. Files that
// exist already are kept: missing tables are added, seeds go only into empty
// tables. With fresh set, existing files are deleted first.
// Throws QzError when a file cannot be created.
DemoCompany InitDemoCompany(const QString& dir = QString(), bool fresh = false);

// Adds the demo's purchases (done by "optima-sim init"): a farmer "ROLNIK"
// (tax id 8121234567, EAN 2001) with two purchase invoices of this year in the
// register "ZAKUP" and their payments, one of them farmer's with an FRR, the
// other with its VAT entry 12.34 below the invoice. Nothing when the farmer
// is there already. Throws QzError.
void AddDemoPurchases(const DemoCompany& company);

}  // namespace erp
