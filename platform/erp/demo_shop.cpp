/*
 * Seeds a shop, keyed on the register "NR089". It adds two till registers with open reports for
 * the previous and current month, a shop warehouse, payment forms, the receipt definition, a
 * card-settlement contractor, and goods filed in groups. WriteDemoPcMarket builds a separate
 * pcmarket_19.db in the company folder, holding yesterday's demo reports and invoices. On the 1st
 * of a month, that data belongs in the previous month's report created here.
 */
#include "platform/erp/demo_shop.h"

#include "platform/erp/dblink.h"
#include "platform/erp/pcmarket.h"

#include <QDir>

namespace erp {

void SeedDemoShop(const DemoCompany& c)
{
    SeedOnce(c.companyConnStr, "select count(*) from CDN.BnkRachunki where BRa_Symbol = 'NR089'", [&](DbLink& db) {
        const QString now = DbNowText();
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        for (const QString& sym : QStringList{QStringLiteral("NR089"), QStringLiteral("NR007")}) {
            DbRows ins = db.Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta) values (?, ?, 1, 'PLN')",
                                 {sym, "Kasa sklepu " + sym});
            // Each register's own id, read back here, is what its two reports are tied to.
            const qint64 id = ins.lastInsertId().toLongLong();
            // The previous month's report too: yesterday's till reports land there on the 1st.
            for (const QDate& od : {first.addMonths(-1), first})
                db.Exec("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam, BRp_Zamkniety,"
                        " BRp_TS_Zal, BRp_TS_Mod) values (?, ?, ?, ?, 0, ?, ?)",
                        {id, QString("RKB/%1/%2/%3").arg(od.month(), 2, 10, QChar('0')).arg(sym).arg(od.year()),
                         DbDateText(od), DbDateText(od.addMonths(1).addDays(-1)), now, now});
        }
        db.Exec("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values (?, ?, 1, 0)",
                {QStringLiteral("MAGAZYN SKLEP NR 89"), QStringLiteral("Magazyn sklepu nr 89")});
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values ('SK-89', 1, 0)");
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values ('karta', 3, 0)");
        // Unlike the sheet-documents seed, which checks by class 305, this one checks by the
        // symbol "PA".
        db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa) select 'PA', ?, 305"
                " where not exists (select 1 from CDN.DokDefinicje where DDf_Symbol = 'PA')",
                {QStringLiteral("Paragon")});
        // The card-settlement contractor "KARTY" is stored with Knt_PodatekVat 0 and Knt_Finalny
        // 1.
        db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_KrajISO, Knt_PodatekVat,"
                " Knt_Finalny, Knt_TS_Zal, Knt_TS_Mod) values (1, 'KARTY', ?, 'PL', 0, 1, ?, ?)",
                {QStringLiteral("Rozliczenia kart płatniczych"), now, now});
        // Groups: a row of type -16 per group, a row of type 16 per goods in it.
        const QList<std::pair<int, QString>> groups = {{8901, QStringLiteral("TOWARY HANDLOWE_CH")},
                                                       {8902, QStringLiteral("TOWAR_HANDLWY_OUTLET")},
                                                       {8903, QStringLiteral("Grupa Główna")}};
        // Each group header row has type -16, with its group number in TwG_GIDNumer and 0 in
        // TwG_GrONumer.
        for (const auto& g : groups)
            db.Exec("insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod, TwG_Nazwa) values (-16, ?, 0, ?, ?)",
                    {g.first, g.second, g.second});
        struct Twr {
            const char* kod;
            const char* nazwa;
            const char* ean;
            const char* jm;
            int grupa;
        };
        const Twr twr[] = {{"T999", "Odzież używana na wagę", "", "kg", 8903},
                           {"MYDLO", "Mydło", "5900000000011", "szt.", 8901},
                           {"PROSZEK", "Proszek do prania", "5900000000028", "szt.", 8902}};
        // Each goods row carries its group number. It is then filed into that group by a type-16
        // row whose TwG_GIDNumer is the new goods id. "T999" goes in with an empty EAN.
        for (const Twr& t : twr) {
            DbRows ins = db.Exec("insert into CDN.Towary (Twr_Typ, Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_TwGGIDNumer,"
                                 " Twr_Stawka, Twr_Flaga, Twr_NieAktywny) values (1, ?, ?, ?, ?, ?, 23, 2, 0)",
                                 {QString::fromUtf8(t.kod), QString::fromUtf8(t.nazwa), QString::fromUtf8(t.ean),
                                  QString::fromUtf8(t.jm), t.grupa});
            db.Exec("insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod, TwG_Nazwa) values (16, ?, ?, ?, ?)",
                    {ins.lastInsertId(), t.grupa, QString::fromUtf8(t.kod), QString::fromUtf8(t.nazwa)});
        }
    });
}

// Creates the file in the company folder, writes yesterday's day into it (the demo reports
// followed by the demo invoices), and returns its path.
QString WriteDemoPcMarket(const DemoCompany& c)
{
    const QString path = QDir(c.dir).filePath("pcmarket_19.db");
    CreatePcMarketDatabase(path);
    WritePcMarketDay(path, QDate::currentDate().addDays(-1), PcMarketDemoReports() + PcMarketDemoInvoices());
    return path;
}

}  // namespace erp
