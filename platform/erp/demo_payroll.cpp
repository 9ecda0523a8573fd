/*
 * Seeds CRM contacts and payroll in one SeedOnce unit, skipped when CDN.PracKod already holds any
 * row. Everything is dated in the current month through the `at` helper. Rows refer to each other
 * by ids that the `id` helper reads back with lastInsertId: contacts feed their cycle occurrences,
 * and the payroll lists and the category feed each employee's payouts, which in turn feed their
 * elements. The employee P001 created here is the one SeedDemoCashAdvance pays its advance to.
 */
#include "platform/erp/demo_payroll.h"

#include "core/qzerror.h"
#include "platform/erp/dblink.h"

#include <QDate>
#include <QHash>

namespace erp {

void SeedDemoCrmPayroll(const DemoCompany& c)
{
    // The check counts any employee, not just P001 to P003. A company that already has its own
    // employees therefore gets none of this seed, and that includes the CRM rows.
    SeedOnce(c.companyConnStr, "select count(*) from CDN.PracKod", [&](DbLink& db) {
        const QString now = DbNowText();
        const QDate today = QDate::currentDate();
        const int y = today.year();
        const int m = today.month();
        // Runs one insert and returns the id of the new row, which the rows after it refer to.
        auto id = [&](const QString& sql, const QVariantList& p = {}) {
            DbRows r = db.Exec(sql, p);
            return r.lastInsertId().toLongLong();
        };
        // Date-time text for a day of the current month at a given hour; for example, at(10, 10)
        // is the 10th at 10:00. The day must exist in the current month. The callers use at most
        // the 22nd, or `last`.
        auto at = [&](int day, int h) { return DbDateText(QDateTime(QDate(y, m, day), QTime(h, 0))); };

        // The addressee mark of CRM messages.
        db.Exec("insert into CDN.DefAtrybuty (DeA_Kod, DeA_Nazwa, DeA_Typ, DeA_Format) values ('CRM_SMS_ADRESAT', ?, 4, 1)",
                {QStringLiteral("Adresat wiadomości CRM")});

        // Two cyclic contacts with their occurrences of the current month.
        const int last = QDate(y, m, 1).daysInMonth();
        // Both contacts belong to the contractor with the lowest id, or to id 1 when the query
        // returns no row.
        const qint64 knt = [&] {
            DbRows r = db.Exec("select min(Knt_KntId) from CDN.Kontrahenci");
            return r.next() ? r.value(0).toLongLong() : 1;
        }();
        // The first contact is dated on the 1st, with its term from 8:00 to 9:00 on the 1st.
        const qint64 k1 = id("insert into CDN.CrmKontakty (CRK_NumerPelny, CRK_Bufor, CRK_PodmiotTyp, CRK_PodId,"
                             " CRK_DataDok, CRK_Zadanie, CRK_TerminOd, CRK_TerminDo, CRK_Temat, CRK_Opis, CRK_TS_Zal,"
                             " CRK_TS_Mod) values (?, 1, 1, ?, ?, 1, ?, ?, ?, ?, ?, ?)",
                             {QString("CRM/1/%1").arg(y), knt, at(1, 8), at(1, 8), at(1, 9),
                              QStringLiteral("Cotygodniowy przegląd zamówień"),
                              QStringLiteral("Sprawdzić zamówienia otwarte i zaległe płatności."), now, now});
        // The second contact is dated on the 1st at 10:00, and its term runs from 10:00 to 11:00
        // on the 10th.
        const qint64 k2 = id("insert into CDN.CrmKontakty (CRK_NumerPelny, CRK_Bufor, CRK_PodmiotTyp, CRK_PodId,"
                             " CRK_DataDok, CRK_Zadanie, CRK_TerminOd, CRK_TerminDo, CRK_Temat, CRK_Opis, CRK_TS_Zal,"
                             " CRK_TS_Mod) values (?, 1, 1, ?, ?, 1, ?, ?, ?, ?, ?, ?)",
                             {QString("CRM/2/%1").arg(y), knt, at(1, 10), at(10, 10), at(10, 11),
                              QStringLiteral("Telefon do klienta"), QStringLiteral("Potwierdzić dostawę na koniec miesiąca."),
                              now, now});
        for (int d : {1, 8, 15, 22})
            db.Exec("insert into CDN.CrmKontaktyCykl (CRC_CRKId, CRC_TerminOd, CRC_TerminDo, CRC_Aktywny, CRC_Bufor)"
                    " values (?, ?, ?, 1, 1)", {k1, at(d, 8), at(d, 9)});
        // `last` is the month's length, so the final occurrence falls on the 28th, 29th, 30th or
        // 31st.
        for (int d : {10, last})
            db.Exec("insert into CDN.CrmKontaktyCykl (CRC_CRKId, CRC_TerminOd, CRC_TerminDo, CRC_Aktywny, CRC_Bufor)"
                    " values (?, ?, ?, 1, 1)", {k2, at(d, 10), at(d, 11)});

        // Payroll: allowance kinds, employees with their allowances, payout categories.
        const QList<QPair<int, QString>> kinds = {
            {1, QStringLiteral("Wynagrodzenie zasadnicze")}, {52, QStringLiteral("Dodatek stażowy")},
            {68, QStringLiteral("Premia uznaniowa")},       {246, QStringLiteral("Dodatek funkcyjny")},
            {248, QStringLiteral("Dodatek za znajomość języków")}};
        // The short name is the first ten characters of the name; for example, "Wynagrodzenie
        // zasadnicze" becomes "Wynagrodze".
        for (const auto& [twp, nazwa] : kinds)
            db.Exec("insert into CDN.TypWyplata (TWP_TwpId, TWP_Nazwa, TWP_Skrot) values (?, ?, ?)",
                    {twp, nazwa, nazwa.left(10)});
        const qint64 katPlace = id("insert into CDN.Kategorie (Kat_Typ, Kat_KodOgolny, Kat_KodSzczegol, Kat_Opis)"
                                   " values (2, 'PŁACE', 'PŁACE', ?)", {QStringLiteral("Wynagrodzenia")});
        const qint64 katProd = id("insert into CDN.Kategorie (Kat_Typ, Kat_KodOgolny, Kat_KodSzczegol, Kat_Opis)"
                                  " values (2, 'PŁACE', 'PRODUKCJA', ?)", {QStringLiteral("Płace produkcji")});
        const qint64 open = id("insert into CDN.ListyPlac (LPL_NumerPelny, LPL_DataDok) values (?, ?)",
                               {QString("L/%1/%2").arg(m, 2, 10, QChar('0')).arg(y), at(1, 0)});
        // The closed list belongs to the month before. In January this wraps to December of the
        // year before: "L/12/<year-1>". Both lists are dated the 1st of the current month.
        const qint64 closed = id("insert into CDN.ListyPlac (LPL_NumerPelny, LPL_DataDok, Lpl_Zamknieta) values (?, ?, 1)",
                                 {QString("L/%1/%2").arg(m == 1 ? 12 : m - 1, 2, 10, QChar('0')).arg(m == 1 ? y - 1 : y),
                                  at(1, 0)});
        struct Prac {
            const char* kod;
            const char* nazwisko;
            const char* imie;
        };
        const Prac prac[] = {{"P001", "Kowalski", "Jan"}, {"P002", "Nowak", "Anna"}, {"P003", "Wiśniewska", "Zofia"}};
        for (const Prac& p : prac) {
            const QString nazwisko = QString::fromUtf8(p.nazwisko);
            const QString imie = QString::fromUtf8(p.imie);
            // PRA_NazwiskoImie is the surname, a space, then the first name, as in "Kowalski Jan".
            const qint64 pra = id("insert into CDN.PracKod (PRA_Kod, PRA_Nazwisko, PRA_Imie1, PRA_NazwiskoImie)"
                                  " values (?, ?, ?, ?)", {QString(p.kod), nazwisko, imie, nazwisko + " " + imie});
            // PRE_Kod is not set here. SeedDemoCashAdvance later copies PRA_Kod into it wherever
            // it is empty.
            db.Exec("insert into CDN.PracEtaty (PRE_PraId, PRE_Nazwisko, PRE_Imie1, PRE_DataOd) values (?, ?, ?, ?)",
                    {pra, nazwisko, imie, DbDateText(QDate(y - 1, 1, 1))});
            for (const char* dod : {"Premia uznaniowa", "Dodatek funkcyjny", "Dodatek stażowy"})
                db.Exec("insert into CDN.Dodatki (DOD_PraId, DOD_Nazwa) values (?, ?)", {pra, QString::fromUtf8(dod)});
            // Each employee gets one payout on each list, every payout has three elements of 1000,
            // and all payouts use the category "PŁACE". That makes 6 payouts and 18 elements in
            // total.
            for (qint64 lpl : {open, closed}) {
                const qint64 wpl = id("insert into CDN.Wyplaty (WPL_LplID, WPL_PraID, WPL_KatID, WPL_KategoriaOpis)"
                                      " values (?, ?, ?, ?)",
                                      {lpl, pra, katPlace, QStringLiteral("Wynagrodzenia")});
                for (const char* el : {"Wynagrodzenie zasadnicze", "Premia uznaniowa", "Dodatek funkcyjny"})
                    db.Exec("insert into CDN.WypElementy (WPE_WplId, WPE_Nazwa, WPE_Wartosc) values (?, ?, ?)",
                            {wpl, QString::fromUtf8(el), 1000});
            }
        }
        Q_UNUSED(katProd);
    });
}

}  // namespace erp
