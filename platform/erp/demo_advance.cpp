/*
 * Seeds the cash-advance demo in two steps. First, inside one TJednostkaPracy on a direct company
 * link, it fills the employees' and tax offices' codes, makes sure the register "KASA" and an open
 * report covering today exist, and adds three payment-schedule entries. Then, through a login
 * session and the ERP's business objects, it books a KW of 200 to employee P001 in that report.
 * Existing() is both the "already seeded" check and the result that is returned. The first block
 * is confirmed and its link closed before the session opens, because the session finds the
 * register and the report through its own connection.
 */
#include "platform/erp/demo_advance.h"

#include "core/qzerror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/dblink.h"
#include "platform/erp/session.h"

#include <QDate>

namespace erp {

namespace {

// The advance is identified only by this description. If it changes, a rerun no longer finds the
// earlier advance and adds a second one.
constexpr const char* kOpis = "Zaliczka na zakupy biurowe";

// Returns the advance with the lowest id that carries kOpis, plus every schedule entry whose
// foreign number starts with "FV/PP/", in id order. zapisId stays 0 when no advance matches, and
// the caller reads that as "not seeded yet".
DemoCashAdvance Existing(DbLink& db)
{
    DemoCashAdvance r;
    DbRows q = db.Exec("select BZp_BZpID, BZp_NumerString from CDN.BnkZapisy where BZp_Opis = ? order by BZp_BZpID",
                       {QString::fromUtf8(kOpis)});
    if (q.next()) {
        r.zapisId = q.value(0).toLongLong();
        r.numer = q.value(1).toString();
    }
    // The entries are matched only by their number pattern, so any other "FV/PP/" entries in the
    // company are listed as well.
    DbRows z = db.Exec("select BZd_BZdID from CDN.BnkZdarzenia where BZd_NumerObcy like 'FV/PP/%' order by BZd_BZdID");
    while (z.next())
        r.zdarzenia << z.value(0).toLongLong();
    return r;
}

}  // namespace

DemoCashAdvance SeedDemoCashAdvance(const DemoCompany& c)
{
    {
        DbLink db(c.companyConnStr);
        const DemoCashAdvance have = Existing(db);
        // When the advance already exists, nothing below runs, including the schedule entries.
        if (have.zapisId)
            return have;
        TJednostkaPracy jednostka(db.Polaczenie());
        // The employees' codes as the payer lists show them, the tax
        // offices' codes beside their short names.
        db.Exec("update CDN.PracEtaty set PRE_Kod = (select PRA_Kod from CDN.PracKod where PRA_PraId = PRE_PraId)"
                " where PRE_Kod = ''");
        // Codes are filled only where they are empty, so codes already set are kept on every run.
        db.Exec("update CDN.Urzedy set Urz_Kod = Urz_Akronim where Urz_Kod = ''");
        // The "where not exists" guard keeps this insert idempotent. If the select after it finds
        // no row, kasa stays 0.
        db.Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta) select 'KASA', 'Kasa', 1, 'PLN'"
                " where not exists (select 1 from CDN.BnkRachunki where BRa_Symbol = 'KASA')");
        DbRows kq = db.Exec("select BRa_BRaID from CDN.BnkRachunki where BRa_Symbol = 'KASA'");
        const qint64 kasa = kq.next() ? kq.value(0).toLongLong() : 0;
        // first and last bound the current month. For example, the 15th of a 30-day month gives
        // the 1st and the 30th.
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        const QDate last = first.addMonths(1).addDays(-1);
        // Counts the open KASA reports whose span contains today. Only when there are none is a
        // report for the whole month added, numbered like "RK/04/KASA/<year>" for April.
        DbRows rq = db.Exec("select count(*) from CDN.BnkRaporty where BRp_BRaID = ? and BRp_DataDok <= ?"
                            " and BRp_DataZam >= ? and BRp_Zamkniety = 0",
                            {kasa, DbDateText(today), DbDateText(today)});
        if (rq.next() && rq.value(0).toInt() == 0) {
            const QString now = DbNowText();
            db.Exec("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam, BRp_Zamkniety,"
                    " BRp_TS_Zal, BRp_TS_Mod) values (?, ?, ?, ?, 0, ?, ?)",
                    {kasa, QString("RK/%1/KASA/%2").arg(today.month(), 2, 10, QChar('0')).arg(today.year()),
                     DbDateText(first), DbDateText(last), now, now});
        }
        // Three payments of a purchase invoice in the schedule, to a contractor.
        DbRows nq = db.Exec("select min(Knt_KntId) from CDN.Kontrahenci");
        const qint64 knt = nq.next() ? nq.value(0).toLongLong() : 1;
        const QString y = QString::number(today.year());
        // Entry i has amount 100·i and is due today + 7·i days: 100, 200 and 300, due in 7, 14 and
        // 21 days. Each is dated the 1st, numbered "ZAK/i/<year>" with foreign number
        // "FV/PP/i/<year>" (which Existing() matches), and has direction -1.
        for (int i = 1; i <= 3; ++i)
            db.Exec("insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys, BZd_Termin,"
                    " BZd_DataDok, BZd_DataReal, BZd_NumerPelny, BZd_NumerObcy, BZd_PodmiotTyp, BZd_PodmiotID,"
                    " BZd_Waluta, BZd_BRaID) values (2, -1, ?, ?, ?, ?, ?, ?, ?, 1, ?, 'PLN', ?)",
                    {100.0 * i, 100.0 * i, DbDateText(today.addDays(7 * i)), DbDateText(first),
                     DbDateText(today.addDays(7 * i)), QString("ZAK/%1/%2").arg(i).arg(y),
                     QString("FV/PP/%1/%2").arg(i).arg(y), knt, kasa});
        // The block's inserts are confirmed here, before the session below reads them.
        jednostka.Zatwierdz();
    }
    // The advance itself, made through the ERP's objects as a cashier makes
    // it: a KW of the register's open report to the employee P001.
    auto login = Login::Create(c.companyConnStr, c.operatorCode);
    auto s = login->CreateSession();
    auto prac = s->CreateObject("CDN.Pracownicy")->ItemWhere({{"PRA_Kod", "P001"}});
    auto rach = s->CreateObject("CDN.Rachunki")->ItemWhere({{"BRa_Symbol", "KASA"}});
    // The loop keeps the last report in list order whose open and close dates contain today. If
    // several qualify, the later one wins.
    auto raporty = s->CreateObject("CDN.RaportyKB", "BRp_BRaID=" + QString::number(rach->ID()));
    std::shared_ptr<BusinessObject> raport;
    for (int i = 0, n = raporty->Count(); i < n; ++i) {
        auto r = raporty->Item(i);
        const QDate d = QDate::currentDate();
        if (r->Get("DataOtw").toDateTime().date() <= d && r->Get("DataZam").toDateTime().date() >= d)
            raport = r;
    }
    // Thrown when no KASA report spans today, for example when an open report of the month was
    // closed by hand.
    if (!raport)
        throw QzError("Brak raportu kasowego KASA w bieżącym miesiącu", "EOleException");
    auto z = s->CreateObject("CDN.ZapisyKB")->AddNew();
    z->Set("Rachunek", ToVariant(rach));
    z->Set("RaportKB", ToVariant(raport));
    z->Set("DefinicjaDokumentu", ToVariant(s->CreateObject("CDN.DefinicjeDokumentow")->ItemWhere({{"DDf_Symbol", "KW"}})));
    // Direction -1 with the KW definition makes this a payout of 200 from the register.
    z->Set("Kierunek", -1);
    z->Set("Kwota", 200.0);
    z->Set("Podmiot", ToVariant(prac));
    // The payee's name is copied from the employee: first name into Nazwa1, surname into Nazwa2.
    z->Set("Nazwa1", prac->Get("Imie1"));
    z->Set("Nazwa2", prac->Get("Nazwisko"));
    z->Set("DataDok", QDateTime(QDate::currentDate(), QTime(0, 0)));
    z->Set("Opis", QString::fromUtf8(kOpis));
    s->Save();
    // A fresh link reads the record back, so the returned id and number are the ones the ERP
    // stored on Save.
    DbLink db(c.companyConnStr);
    return Existing(db);
}

}  // namespace erp
