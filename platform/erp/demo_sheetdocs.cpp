/*
 * Seeds, in one SeedOnce unit keyed on the contractor "PODWYKONAWCA-01", the definitions,
 * attributes, contractors and goods that the sheet and time-clock imports look up. The card code
 * "00012345" ties three values together: the worker's KOD_DODATKOWY, the card goods item's code
 * suffix, and its EAN. The subcontractor and its service item share the EAN 2000000000107.
 */
#include "platform/erp/demo_sheetdocs.h"

#include "core/qzerror.h"
#include "platform/erp/dblink.h"

namespace erp {

void SeedDemoSheetDocuments(const DemoCompany& c)
{
    SeedOnce(c.companyConnStr, "select count(*) from CDN.Kontrahenci where Knt_Kod = 'PODWYKONAWCA-01'", [&](DbLink& db) {
        const QString now = DbNowText();
        const QList<std::tuple<QString, QString, int>> defs = {{"PW", "Przyjęcie wewnętrzne", 303},
                                                                {"PA", "Paragon", 305}};
        // A definition is skipped when any definition of the same class exists, whatever its
        // symbol, so a company's own PW or PA series keeps being the one used.
        for (const auto& [sym, nazwa, klasa] : defs)
            db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa)"
                    " select ?, ?, ? where not exists (select 1 from CDN.DokDefinicje where DDf_Klasa = ?)",
                    {sym, nazwa, klasa, klasa});
        const QList<std::tuple<QString, QString, int>> atr = {{"KOD_DODATKOWY", "Kod dodatkowy (karta RCP)", 2},
                                                               {"SN", "Numer seryjny", 1}};
        // An attribute is skipped only when both its code and its type match an existing one.
        for (const auto& [kod, nazwa, typ] : atr)
            db.Exec("insert into CDN.DefAtrybuty (DeA_Kod, DeA_Nazwa, DeA_Typ, DeA_Format)"
                    " select ?, ?, ?, 1 where not exists (select 1 from CDN.DefAtrybuty where DeA_Kod = ? and DeA_Typ = ?)",
                    {kod, nazwa, typ, kod, typ});
        // Inserts a contractor and returns its id by looking it up by code; the result is 0 when
        // no row is found.
        auto knt = [&](const QString& kod, const QString& nazwa, const QString& ean) {
            db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean, Knt_KrajISO,"
                    " Knt_PodatekVat, Knt_TS_Zal, Knt_TS_Mod) values (1, ?, ?, ?, 'PL', 1, ?, ?)",
                    {kod, nazwa, ean, now, now});
            DbRows q = db.Exec("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = ?", {kod});
            return q.next() ? q.value(0).toLongLong() : 0;
        };
        const qint64 pracownik = knt("PRACOWNIK-01", "Jan Kowalski (karta RCP)", "");
        // The attribute value is inserted through a select on the definition, so no row is added
        // when KOD_DODATKOWY is not defined.
        db.Exec("insert into CDN.KntAtrybuty (KnA_DeAId, KnA_PodmiotTyp, KnA_PodmiotId, KnA_WartoscTxt)"
                " select DeA_DeAId, 1, ?, '00012345' from CDN.DefAtrybuty where DeA_Kod = 'KOD_DODATKOWY'",
                {pracownik});
        knt("PODWYKONAWCA-01", "Usługi Montażowe Nowak", "2000000000107");
        auto twr = [&](const QString& kod, const QString& nazwa, const QString& ean, int typ, int kosztTyp,
                       double koszt) {
            db.Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_Stawka, Twr_Typ,"
                    " Twr_KosztUslugiTyp, Twr_KosztUslugi, Twr_TS_Zal, Twr_TS_Mod) values (?, ?, ?, 'godz.', 23, ?, ?, ?, ?, ?)",
                    {kod, nazwa, ean, typ, kosztTyp, koszt, now, now});
        };
        twr("KARTA-00012345", "Roboczogodzina - karta 00012345", "00012345", 0, 0, 0.0);
        // Cost type 1 with 50.0 is the "cost of service by amount" the header describes.
        twr("USLUGA-PODW-01", "Usługa montażowa (godz.)", "2000000000107", 0, 1, 50.0);
    });
}

}  // namespace erp
