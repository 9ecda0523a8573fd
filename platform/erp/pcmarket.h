#pragma once
// The point-of-sale program's database (PCMarket) as the stand-in keeps it:
// an SQLite file with the tables and columns of both of its layouts (the
// older one of tills, the newer, store-aware one). The add-on opens it
// through a QZSQLite connection string with "Schema=dbo", so its SQL names
// the tables "dbo.Dok" as on the customer's SQL Server.
#include <QDate>
#include <QList>
#include <QString>

namespace erp {

// The DDL of both layouts.
QString PcMarketSchemaSql();

// Creates (overwrites) the file with the empty tables. Throws QzError.
void CreatePcMarketDatabase(const QString& path);

// A connection template for such a file: %SERVER% is its folder, %BASE% its
// name without ".db".
QString PcMarketSqliteTemplate();

// What one till report is made of, for writing a day into the file.
struct TPcmPozycja {
    QString ean;        // goods code (EAN)
    QString nazwa;
    int asortyment = 320;  // PCMarket assortment id
    double ilosc = 1;
    double netto = 0;      // net value
    int stawka = 2300;     // rate in hundredths of a percent
};
struct TPcmRaport {
    int sklep = 89;       // newer layout: the store number
    int kasa = 89;        // older layout: the till number (store, +2000 for till 2...); newer: till number 1, 2...
    QString nrdok;        // the report's number
    double karta = 0;     // card sales (Kwota8)
    QList<double> wyplaty;  // withdrawals of that till and day
    QList<TPcmPozycja> pozycje;  // the day's receipts of that till (one receipt each)
    QStringList teksty;   // receipt texts of meaning 1000 (internet sales "a;b;12,50;3;")
    double razem = -1;    // the report's total; -1: the gross sum of the positions
    // An invoice (PCMarket type 36) instead of a till report: its positions
    // are its own, the buyer is given.
    bool faktura = false;
    QString nip, knazwa, ulica, nrDomu, miasto, kod;
};

// Writes the reports of one day into both layouts of the file (the file
// must exist). Throws QzError.
void WritePcMarketDay(const QString& path, const QDate& day, const QList<TPcmRaport>& reports);

// The demo day of "optima-sim init": tills 89 and 2089 of store 89 and till
// 7 of store 7, with goods the demo company knows, clothing and withdrawals.
QList<TPcmRaport> PcMarketDemoReports();

// The demo invoice of that day (PCMarket type 36, store 89, a buyer the
// demo company does not know yet, soap and clothing), for the sales-invoice
// import. Written after the reports, so their ids stay as they are.
QList<TPcmRaport> PcMarketDemoInvoices();

// Gross value of a position as the point-of-sale queries work it out.
double PcmBrutto(const TPcmPozycja& p);

}  // namespace erp
