/*
 * Two windows that add bank (cash) events to purchase-VAT entries through the Optima session:
 * difference payments, or deductions for the fruit-and-vegetable promotion fund. A
 * TRodzajPlatnosciRVat picks the kind: its texts, its list columns and whether the fund path
 * applies. On the first show the window connects (PolaczZbazami), fills the KP and KW definition
 * lists from AQc1 and AQc2, and PokazVat opens the list query on DM->AQvatnag for the grid. Once
 * both definitions are chosen, Generuj walks AQvatnag and calls Wiersz for each row. Wiersz writes
 * each row in its own work unit on DM->AC, using AQc3 for direct updates, and keeps the session in
 * sesja_ between rows.
 */
#include "vat_import/rvat_platnosci.h"

#include "common/orvform.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/writers.h"
#include "platform/db/connstr.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "vat_import/vatr_format.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

TCurrency Curr(const QVariant& v)
{
    // Rounds to the nearest ten-thousandth, so 12.345 gives 123450; a null or non-numeric value
    // reads as 0.
    return static_cast<TCurrency>(std::llround(v.toDouble() * 10000.0));
}

void Log(const QString& t)
{
    LogToFile(t);
}

// The system currency; an event or entry without a symbol is in it.
const QString kPLN = QStringLiteral("PLN");
// Symbols are compared trimmed and in upper case, so " eur " and "EUR" are the same currency, and
// an empty symbol counts as PLN.
QString Waluta(const QString& symbol)
{
    const QString s = symbol.trimmed();
    return s.isEmpty() ? kPLN : s.toUpper();
}

// An amount of one currency in another at the rate `kwota` : `kwotaSys` of
// an event, rounded to the grosz.
TCurrency WgKursu(TCurrency sys, TCurrency kwota, TCurrency kwotaSys)
{
    // With sys 100.00 (1000000) and an event of 50.00 EUR for 215.00 zł, 1000000 × 500000 /
    // 2150000 is 232558.1; dividing by 100 and rounding gives 2326 grosze, so the result is 232600
    // (23.26 EUR). Callers reach this only after kursIstn has ruled out a zero or sign-mismatched
    // pair.
    const double v = double(sys) * double(kwota) / double(kwotaSys);
    return static_cast<TCurrency>(std::llround(v / 100.0)) * 100;
}

}  // namespace

const TRodzajPlatnosciRVat& RodzajPPL()
{
    // Built once on first use; each column pair names a field the list query selects and its
    // header, and the grid and LinieListy keep this order.
    static const TRodzajPlatnosciRVat r = {
        "TFrmRVAT_PPL",
        "Quzant OPT!MA: Płatności różnicowe do Rejestru VAT Zakupu",
        "Button1",
        "Wygeneruj płatności różnicowe",
        "ShowVat",
        "BtnVATgen",
        {{"VaN_Rejestr", "Rejestr"},
         {"Knt_Kod", "Kod kontrahenta"},
         {"TrN_PodNazwa1", "Nazwa Kontrahenta"},
         {"Trn_NumerPelny", "Faktura zakupu"},
         {"VaN_Dokument", "Dokument Obcy"},
         {"VaN_RazemBrutto", "Razem Brutto (RVAT)"},
         {"TrN_RazemBrutto", "Razem Brutto (FA)"},
         {"vat_fa_diff", "Różnica RV-FA"},
         {"bz_vat_diff", "Różnica RV-PŁ"}},
        false,
        true,
    };
    return r;
}

const TRodzajPlatnosciRVat& RodzajFuPrOWa()
{
    // The fund kind: its columns include the FRR number and the deduction, and its empty
    // generation marker means Generuj logs no marker line.
    static const TRodzajPlatnosciRVat r = {
        "TFrmRVAT_FuPrOWa",
        "Quzant OPT!MA: Płatności dodatkowe do Rejestru VAT zakupu na FUndusz PRomocji Owoców i WArzyw",
        "BtnGenPot",
        "Wygeneruj potrącenia",
        "   Pvc...",
        QString(),
        {{"VaN_Rejestr", "Rejestr"},
         {"Knt_Kod", "Kod kontrahenta"},
         {"TrN_PodNazwa1", "Nazwa Kontrahenta"},
         {"Trn_NumerPelny", "Faktura zakupu"},
         {"VaN_Dokument", "Dokument Obcy"},
         {"Numer_FRR", "Numer FRR"},
         {"VaN_RazemBrutto", "Razem Brutto (RVAT)"},
         {"Fundusz", "Potrącenie"}},
        true,
        false,
    };
    return r;
}

namespace rvat {

// Rounds to whole złoty, with an exact half going to the even złoty and the sign handled on the
// magnitude: 12.50 gives 12.00, 13.50 gives 14.00, -13.50 gives -14.00, and 12.5001 gives 13.00.
TCurrency ZaokraglijDoZlotych(TCurrency c)
{
    const bool neg = c < 0;
    const TCurrency a = neg ? -c : c;
    TCurrency whole = a / 10000;
    const TCurrency rem = a % 10000;
    if (rem > 5000 || (rem == 5000 && whole % 2 == 1))
        ++whole;
    return (neg ? -whole : whole) * 10000;
}

}  // namespace rvat

using rvat::ZaokraglijDoZlotych;

void TRVatPlatnosciEngine::PolaczZbazami()
{
    Log("Polacz z Bazami...");
    // Without the Optima object nothing is opened, and the later queries run on whatever
    // connection DM already holds.
    if (!OptimaObj)
        return;
    // The connection is closed before its string is replaced; an empty string keeps the previous
    // one.
    DM->AC.Close();
    if (DebugLevel > 1)
        Log("ACStr:" + MaskConnectionString(OptimaObj->AdoConnectionString()));
    if (!OptimaObj->AdoConnectionString().isEmpty())
        DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
    DM->AC.Open();
    // The text after the first '=' of the filter sets the record id: "X = 123" gives 123 and "X =
    // abc" gives uint32_t(-1), while a filter without '=' or ending in it leaves the id unchanged.
    const QString f = OptimaObj->Filtr();
    const int p = int(f.indexOf('='));
    if (p >= 0 && p < f.size() - 1) {
        bool ok = false;
        const qint64 v = f.mid(p + 1).trimmed().toLongLong(&ok);
        OptimaObj->SetrecID(ok ? uint32_t(v) : uint32_t(-1));
    }
    // AQc1 holds the KP definitions and AQc2 the KW ones (the two KierunekOrg values); the window
    // fills dbKP and dbKW from them.
    DM->AQc1.Close();
    DM->AQc1.SetTableName(QString());
    DM->AQc1.SetSQL(QStringList{"select * FROM [CDN].[DokDefinicje]  ",
                                "  where (DDf_Klasa=201 or DDf_Klasa=202) and DDF_KierunekOrg=1"});
    DM->AQc1.Open();
    DM->AQc2.Close();
    DM->AQc2.SetTableName(QString());
    DM->AQc2.SetSQL(QStringList{"select * FROM [CDN].[DokDefinicje]  ",
                                "  where (DDf_Klasa=201 or DDf_Klasa=202) and DDF_KierunekOrg=-1"});
    DM->AQc2.Open();
}

// The list filter is a condition the ERP writes; it reaches the program over
// the bus, so it is taken only as one condition: no statement separator and no
// comment outside its quoted texts, quotes balanced.
bool FiltrJestWarunkiem(const QString& f)
{
    // A doubled quote inside a text toggles twice, so it keeps the state: "a='x;y'" passes, "a=1;
    // x" and "a='x" fail, and an empty filter passes.
    bool wTekscie = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'\'') {
            wTekscie = !wTekscie;
            continue;
        }
        if (wTekscie)
            continue;
        if (c == u';' || (c == u'-' && i + 1 < f.size() && f[i + 1] == u'-') ||
            (c == u'/' && i + 1 < f.size() && f[i + 1] == u'*'))
            return false;
    }
    return !wTekscie;
}

QString TRVatPlatnosciEngine::ZapytanieListy() const
{
    // An empty filter adds nothing.
    const QString filtr = OptimaObj ? OptimaObj->Filtr().trimmed() : QString();
    // A filter that fails the check throws before any query is touched, so the list already open
    // stays as it was.
    if (!FiltrJestWarunkiem(filtr))
        throw QzError("Filtr listy Optimy nie jest pojedynczym warunkiem: \"" + filtr + "\"", "EOleException");
    QStringList l;
    // The difference path lists invoices whose gross differs from their VAT entry and where the
    // events still leave a lack in the entry's currency.
    if (!r_.Fundusz) {
        // What the schedule lacks in the entry's own currency: an event in
        // that currency counts with its amount, an event in another one with
        // its system amount at the entry's rate (in a system-currency entry:
        // as it is). Amounts of different currencies are never added as
        // they stand.
        const QString wKwocieWpisu =
            "(select sum(Bzd_Kierunek*case when coalesce(nullif(BZd_Waluta,''),'PLN')=coalesce(nullif(VaN_Waluta,''),"
            "'PLN') then BZd_Kwota when coalesce(nullif(VaN_Waluta,''),'PLN')='PLN' then BZd_KwotaSys else "
            "BZd_KwotaSys*1.0*VaN_RazemBruttoWal/nullif(VaN_RazemBrutto,0) end) from CDN.BnkZdarzenia where "
            "BZd_DokumentID=TrN_TrNID and BZd_DokumentTyp=1)";
        // bz_vat_diff is the direction-signed sum of the events' system amounts plus the entry's
        // gross: events summing to -100.00 against an entry of 123.00 give 23.00, which Wiersz
        // pays with the KW definition.
        l << "SELECT TrN_TrNID,Knt_Kod,TrN_PodNazwa1,TrN_VaNId,trn_datadok,  cast(VaN_RazemBrutto-TrN_RazemBrutto as "
             "decimal(9,2)) as vat_fa_diff ,cast(VaN_RazemBruttoWal-TrN_RazemBruttoWal as decimal(9,2)) as "
             "vat_fa_diff_wal,cast((select sum(BZd_KwotaSys*Bzd_Kierunek) from CDN.BnkZdarzenia where "
             "BZd_DokumentID=TrN_TrNID  and BZd_DokumentTyp=1)+Van_RazemBrutto as decimal(9,2)) as bz_vat_diff,  "
             "cast(" + wKwocieWpisu + "+Van_RazemBruttoWal as decimal(9,2)) as bz_vat_diff_wal,     Van_Waluta, "
             "Trn_Waluta,Trn_NumerPelny  ,TrN_RazemBrutto,VaN_VaNID,VaN_Rejestr,VaN_Dokument,VaN_RazemBrutto "
          << "FROM [CDN].[TraNag] inner join [CDN].[VatNag]"
          << "  on  (VaN_VaNID=[TrN_VaNId] and TrN_TypDokumentu='301'"
          << "  and [TrN_RazemBrutto]<>[VaN_RazemBrutto])"
          << "  inner join [CDN].[Kontrahenci] on TrN_PodID=Knt_KntId"
          << "where cast(" + wKwocieWpisu + "+[Van_RazemBruttoWal] as decimal(9,2))<>0";
        if (!filtr.isEmpty())
            l << "  and " + filtr;
        l << "order by TrN_trNID";
    } else {
        // Fundusz is the net times 0.001 rounded to two places, so a net of 12345.67 gives 12.35;
        // each row pairs the invoice with its linked FRR document.
        l << "SELECT ffa.[TrN_TrNID],Knt_Kod,ffa.TrN_PodNazwa1,ffa.[TrN_VaNId],ffa.trn_datadok,"
          << "ffa.[TrN_RazemNetto],CAST(ROUND(ffa.[TrN_RazemNetto]*0.001, 2) AS MONEY) as Fundusz"
          << " ,Van_Waluta, ffa.Trn_Waluta,ffa.Trn_NumerPelny"
          << ",ffa.[TrN_RazemBrutto],[VaN_VaNID],[VaN_Rejestr],[VaN_Dokument],[VaN_RazemBrutto],"
          << " frr.TrN_NumerPelny as Numer_FRR"
          << "FROM [CDN].[TraNag] ffa inner join [CDN].[VatNag]"
          << "  on  (VaN_VaNID=ffa.[TrN_VaNId] and ffa.TrN_TypDokumentu='301' and [VaN_Rolnik]=1)"
          << "  inner join [CDN].[Kontrahenci] on ffa.TrN_PodID=Knt_KntId"
          << "  inner join [CDN].[TraNag] frr on (frr.TrN_TypDokumentu=350 and frr.TrN_FaId=ffa.trn_TrNID)";
        // An entry that already carries its FRR number was deducted, whatever
        // that number begins with.
        l << "  where " + (filtr.isEmpty() ? QString() : "(" + filtr + ") and ") + "[VaN_Dokument] not like 'FRR%'"
          << "  and [VaN_Dokument] <> frr.TrN_NumerPelny"
          << "order by ffa.TrN_TrNID";
    }
    // Each piece ends without a space, so the newline is the only thing that separates "Numer_FRR"
    // from "FROM" and "TrN_PodID=Knt_KntId" from "where".
    return l.join('\n');
}

void TRVatPlatnosciEngine::PokazVat()
{
    Log(r_.ZnacznikListy);
    // The query text is built before the query is closed, so a refused filter leaves the previous
    // list open.
    const QString sql = ZapytanieListy();
    TAdoQuery& q = DM->AQvatnag;
    q.Close();
    q.SetTableName(QString());
    q.SetSQL(sql);
    Log(sql);
    q.Open();
}

QStringList TRVatPlatnosciEngine::LinieListy()
{
    TAdoQuery& q = DM->AQvatnag;
    QStringList out;
    // An inactive or empty list gives no lines at all, not even the header.
    if (!q.Active() || q.IsEmpty())
        return out;
    QStringList t;
    for (const auto& k : r_.Kolumny)
        t << k.second;
    out << t.join(';');
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList l;
        for (const auto& k : r_.Kolumny)
            l << q.AsString(k.first);
        out << l.join(';');
    }
    // Leaves the cursor on the last row.
    q.Last();
    return out;
}

void TRVatPlatnosciEngine::Blad(const QString& tekst, QString& podsumowanie)
{
    Log(tekst);
    // Each message goes to the log and on its own line of the summary the window shows at the end.
    podsumowanie += "\n" + tekst;
}

QString TRVatPlatnosciEngine::Generuj(const QString& kp, const QString& kw, bool uzyjPLN)
{
    if (!r_.ZnacznikGenerowania.isEmpty())
        Log(r_.ZnacznikGenerowania);
    QString podsumowanie;
    // The stop text is cleared on every run, so a stop from an earlier run is not reported again.
    przerwanie_.clear();
    TAdoQuery& q = DM->AQvatnag;
    const int wszystkie = q.RecordCount();
    int zrobione = 0;
    bool przerwano = false;
    for (q.First(); !q.Eof(); q.Next()) {
        // The flag is tested before each row, so the row in progress always finishes;
        // YieldMessages after each row is what lets a stop click arrive.
        if (STOPFLAGA) {
            przerwano = true;
            break;
        }
        ++zrobione;
        // A failing row is recorded in the summary and the walk goes on; the result of Wiersz is
        // not used.
        try {
            Wiersz(kp, kw, uzyjPLN, podsumowanie);
        } catch (const QzError& e) {
            Blad("Błąd przetwarzania dokumentu \"" + q.AsString("VaN_Dokument") + "\". Opis: \"" + e.Message() + "\"",
                 podsumowanie);
        }
        YieldMessages();
    }
    // Each row is its own unit: a stopped run names the rows it reached.
    if (przerwano && zrobione < wszystkie)
        przerwanie_ = KoniecPrzerwanego(TekstPrzerwania(), zrobione, wszystkie, QStringLiteral("wpisów"),
                                        "Zakończono przetwarzanie " + LiczbaPoPolsku(zrobione, "wpisu", "wpisów", "wpisów") + ".",
                                        [](const QString& l) { Log(l); }, QStringLiteral("wpisu"));
    return podsumowanie;
}

bool TRVatPlatnosciEngine::Wiersz(const QString& kp, const QString& kw, bool uzyjPLN, QString& podsumowanie)
{
    TAdoQuery& q = DM->AQvatnag;
    // The session is taken once and kept across rows; the error handler drops it so that the next
    // row takes it afresh.
    if (!sesja_)
        sesja_ = OptimaObj ? erp::SessionOf(OptimaObj->Sesja()) : nullptr;
    if (!sesja_)
        throw QzError("Brak sesji Optimy", "EOleException");
    const qint64 trn = q.Value("TrN_TrNID").toLongLong();
    const qint64 van = q.Value("VaN_VaNID").toLongLong();
    const QString vanDok = q.AsString("VaN_Dokument");

    TCurrency kwotaSys = 0, kwota = 0, roznica = 0, roznicaWal = 0;
    QString frr;
    // In the fund path both amounts are the fund rounded to whole złoty, so a fund of 12.35
    // becomes 12.00.
    if (r_.Fundusz) {
        const TCurrency fundusz = Curr(q.Value("Fundusz"));
        kwota = kwotaSys = ZaokraglijDoZlotych(fundusz);
        Log(KrotkiTekstKwoty(fundusz) + " => " + KrotkiTekstKwoty(kwota));
        frr = q.AsString("Numer_FRR");
    } else {
        roznica = Curr(q.Value("bz_vat_diff"));
        roznicaWal = Curr(q.Value("bz_vat_diff_wal"));
        // The difference path keeps the signed lacks for the direction and the description, and
        // takes their sizes as the amounts.
        kwotaSys = std::abs(roznica);
        kwota = std::abs(roznicaWal);
    }

    // The new event, the reduction of the existing one and the renaming of
    // the entry are one unit: all of them or none, so a failed row stays in
    // the list for the next run and no money is counted twice.
    auto zmienNazwe = [&] {
        const QString sql = "update [CDN].[VatNag] set [VaN_Dokument]=:frr \n  where van_vanid=:van";
        Log(sql + " [" + frr + ", " + QString::number(van) + "]");
        DM->AQc3.Close();
        DM->AQc3.SetTableName(QString());
        DM->AQc3.SetSQL(sql);
        DM->AQc3.SetParam("frr", frr);
        DM->AQc3.SetParam("van", van);
        if (DM->AQc3.ExecSQL() < 1)
            throw QzError("nie zmieniono numeru dokumentu w rejestrze VAT", "EOleException");
    };
    // A fund that rounds to nothing (0.40 gives 0.00) adds no event: the entry only takes the FRR
    // number, in a unit of its own, so it drops out of the list.
    if (r_.Fundusz && kwota <= 0) {
        TJednostkaPracy jednostka(DM->AC);
        zmienNazwe();
        jednostka.Zatwierdz();
        return true;
    }

    std::shared_ptr<erp::BusinessObject> istn;
    try {
        // Only the invoice's own events: ids of other document kinds can be the same number.
        istn = sesja_->CreateObject("CDN.ZdarzeniaKB")->ItemWhere({{"BZd_DokumentID", trn}, {"BZd_DokumentTyp", 1}});
    } catch (const QzError& e) {
        // Logged and the row skipped before any unit or session state exists, so nothing needs
        // undoing.
        Blad("Nie udało się pobrać informacji o zdarzeniu dla Bzd_DokumentID=\"" + QString::number(trn) +
                 "\". Opis: \"" + e.Message() + "\"",
             podsumowanie);
        return false;
    }

    std::shared_ptr<erp::BusinessObject> nowe;
    // Outside the try: the handler rolls the unit back before it puts the session back.
    std::optional<TJednostkaPracy> jednostka;
    // Records whether SaveState ran, so the handler restores only a state that was actually saved.
    bool stan = false;
    try {
        int kierunek;
        QString symbol;
        // The currency of the new event, and its amount in that currency:
        // an amount of one currency is never written as another's. The
        // existing event's amounts give its rate.
        const QString walutaIstn = Waluta(erp::GetProperty(istn->Get("Waluta"), "Symbol").toString());
        // The new event is in PLN when that option is chosen, and otherwise in the existing
        // event's currency.
        const QString walutaNowego = uzyjPLN ? kPLN : walutaIstn;
        const TCurrency kwotaIstn = Curr(istn->Get("Kwota"));
        const TCurrency kwotaSysIstn = Curr(istn->Get("KwotaSys"));
        auto kursIstn = [&] {
            // A rate cannot be taken from a zero amount or from amounts of opposite signs, for
            // example 0 EUR against 215.00 zł.
            if (kwotaIstn == 0 || kwotaSysIstn == 0 || (kwotaIstn < 0) != (kwotaSysIstn < 0))
                throw QzError("zdarzenie w walucie " + walutaIstn + " nie ma kursu (kwota " +
                                  KrotkiTekstKwoty(kwotaIstn) + ", w PLN " + KrotkiTekstKwoty(kwotaSysIstn) +
                                  ") - nie da się przeliczyć kwoty",
                              "EOleException");
        };
        TCurrency potracenieIstn = 0;  // the fund deduction in the existing event's currency
        if (r_.Fundusz) {
            // The direction follows the sign of the existing event's Kierunek: positive gives 1
            // (KP), anything else gives -1 (KW).
            kierunek = istn->Get("Kierunek").toInt() > 0 ? 1 : -1;
            // The deduction is in złoty; the event it comes off keeps its own currency.
            potracenieIstn = kwotaSys;
            if (walutaIstn != kPLN) {
                kursIstn();
                // 12.00 zł taken off an event of 50.00 EUR for 215.00 zł comes to 2.79 EUR, which
                // is what bzd_Kwota is reduced by.
                potracenieIstn = WgKursu(kwotaSys, kwotaIstn, kwotaSysIstn);
            }
            kwota = walutaNowego == kPLN ? kwotaSys : potracenieIstn;
            const TCurrency rozliczono = Curr(istn->Get("KwotaRozSys"));
            // The reduced event may not fall below its settled part: 215.00 with 210.00 settled
            // and a deduction of 12.00 would leave 203.00, so the row is refused.
            if (kwotaSysIstn - kwotaSys < rozliczono)
                throw QzError("potrącenie " + KrotkiTekstKwoty(kwotaSys) +
                                  " zmniejszyłoby zdarzenie poniżej jego rozliczonej części " +
                                  KrotkiTekstKwoty(rozliczono),
                              "EOleException");
        } else {
            // A positive lack gives direction -1 and so the KW definition; a negative one gives 1
            // and KP.
            kierunek = roznica >= 0 ? -1 : 1;
            const QString walutaWpisu = Waluta(q.AsString("Van_Waluta"));
            // Three cases: in PLN the amount is the system one; in the entry's currency it is that
            // currency's lack; in any other currency it is the system amount at the existing
            // event's rate.
            if (walutaNowego == kPLN) {
                kwota = kwotaSys;
            } else if (walutaNowego == walutaWpisu) {
                // The schedule's lack in the entry's currency and in złoty
                // must point the same way, or one event cannot make it up.
                if (roznicaWal == 0 || roznica == 0 || (roznicaWal < 0) != (roznica < 0))
                    throw QzError("brak w harmonogramie w walucie " + walutaWpisu + " (" + KrotkiTekstKwoty(roznicaWal) +
                                      ") i w PLN (" + KrotkiTekstKwoty(roznica) +
                                      ") nie dają jednej płatności - wybierz walutę PLN lub popraw harmonogram",
                                  "EOleException");
                kwota = std::abs(roznicaWal);
            } else {
                kursIstn();
                kwota = WgKursu(kwotaSys, kwotaIstn, kwotaSysIstn);
            }
        }
        // A zero amount refuses the row before the session state is saved or the unit opened.
        if (kwota == 0 || kwotaSys == 0)
            throw QzError("kwota płatności w walucie " + walutaNowego + " wynosi 0 - płatność nie zostanie dodana",
                          "EOleException");
        symbol = kierunek > 0 ? kp : kw;
        // The session state is saved before the unit opens, and the handler undoes the two in the
        // reverse order.
        sesja_->SaveState();
        stan = true;
        jednostka.emplace(DM->AC);
        const QString nazwaFpl = erp::GetProperty(istn->Get("FormaPlatnosci"), "Nazwa").toString();
        const auto fpl = sesja_->CreateObject("CDN.FormyPlatnosci")->ItemWhere({{"FPl_Nazwa", nazwaFpl}});
        nowe = sesja_->CreateObject("CDN.ZdarzeniaKB")->AddNew();
        nowe->Set("DokumentTyp", 0);
        // Only valid dates are copied, so an event without a term keeps the new event's default.
        for (const char* p : {"Termin", "DataDok", "DataReal"}) {
            const QDateTime d = istn->Get(p).toDateTime();
            if (d.isValid())
                nowe->Set(p, d);
        }
        nowe->Set("DokumentID", istn->Get("DokumentID"));
        nowe->Set("Stan", 1);
        erp::SetProperty(nowe->Get("Waluta"), "Symbol",
                         uzyjPLN ? QVariant(kPLN) : erp::GetProperty(istn->Get("Waluta"), "Symbol"));
        nowe->Set("Kierunek", kierunek);
        // A failed account lookup goes into the summary and the event is still saved without an
        // account.
        try {
            const qint64 bra = erp::GetProperty(istn->Get("Rachunek"), "ID").toLongLong();
            nowe->Set("Rachunek", erp::ToVariant(sesja_->CreateObject("CDN.Rachunki")->ItemWhere({{"BRa_BRaID", bra}})));
        } catch (const QzError& e) {
            Blad("Nie udało się pobrać informacji o zdarzeniu dla Bzd_DokumentID=\"" + QString::number(trn) +
                     "\". Opis: \"" + e.Message() + "\"",
                 podsumowanie);
        }
        nowe->Set("DefinicjaDokumentu",
                  erp::ToVariant(sesja_->CreateObject("CDN.DefinicjeDokumentow")->ItemWhere({{"DDf_Symbol", symbol}})));
        nowe->Set("FormaPlatnosci", erp::ToVariant(fpl));
        nowe->Set("KwotaSys", KwotaErp(kwotaSys));
        nowe->Set("Kwota", KwotaErp(kwota));
        nowe->Set("Podmiot", istn->Get("Podmiot"));
        nowe->Set("DokumentTyp", 1);
        const QString obcy = r_.Fundusz ? frr : vanDok;
        nowe->Set("NumerObcy", obcy);
        // Both events carry the same foreign number, the FRR number for a deduction and otherwise
        // the entry's document.
        istn->Set("NumerObcy", obcy);
        const QString waluta = erp::GetProperty(nowe->Get("Waluta"), "Symbol").toString();
        QString opis;
        if (r_.Fundusz) {
            istn->Set("ElixirO1", "Zapłata za " + frr);
            opis = "Potrącenie na Fundusz Promocji Owoców i Warzyw z rejestru VAT zakupu do dokumentu: " + frr +
                   " na kwotę " + KrotkiTekstKwoty(kwota) + " " + waluta;
        } else {
            // The amount in the event's own currency, signed as the schedule's lack.
            opis = "Płatność różnicowa wygenerowana na podstawie dodatkowej pozycji w zapisie w rej. VAT na kwotę " +
                   KrotkiTekstKwoty(roznica < 0 ? -kwota : kwota) + " " + waluta;
            Log(opis);
        }
        nowe->Set("Opis", opis);
        // The session saves the new event inside the open unit, so the later updates and the
        // commit decide whether it stays.
        sesja_->Save();
        if (r_.Fundusz) {
            // The existing event loses the deduction in its own currency (potracenieIstn) and in
            // złoty (kwotaSys), matched by both its id and its invoice.
            const QString sql = "update [CDN].[BnkZdarzenia] set bzd_Kwota=bzd_Kwota-:kw , \n"
                                " bzd_KwotaSys=bzd_KwotaSys-:kws\n  where bzd_bzdid=:id and Bzd_DokumentID=:dok";
            Log(sql + " [" + KrotkiTekstKwoty(potracenieIstn) + ", " + KrotkiTekstKwoty(kwotaSys) + ", " +
                QString::number(istn->ID()) + "]");
            DM->AQc3.Close();
            DM->AQc3.SetTableName(QString());
            DM->AQc3.SetSQL(sql);
            DM->AQc3.SetParam("kw", double(potracenieIstn) / 10000.0);
            DM->AQc3.SetParam("kws", double(kwotaSys) / 10000.0);
            DM->AQc3.SetParam("id", istn->ID());
            DM->AQc3.SetParam("dok", istn->Get("DokumentID"));
            // No row changed throws, which rolls back the new event together with it.
            if (DM->AQc3.ExecSQL() < 1)
                throw QzError("nie zmniejszono istniejącego zdarzenia", "EOleException");
            // The renaming comes after the reduction, so an entry carries the FRR number only when
            // its deduction was written.
            zmienNazwe();
        }
        // Only this commit makes the new event, the reduction and the renaming stay together.
        jednostka->Zatwierdz();
        return true;
    } catch (const QzError& e) {
        // The unit is rolled back first; each later step has its own try, so one failing step does
        // not skip the others.
        if (jednostka)
            jednostka->WycofajPoBledzie();
        // Nothing of the row stays in the session: the new event leaves it
        // and the existing one is read again.
        try {
            if (stan)
                sesja_->RestoreState(0);
        } catch (...) {
        }
        try {
            if (nowe)
                sesja_->RemoveObject(nowe);
        } catch (...) {
        }
        try {
            sesja_->Resync();
        } catch (...) {
        }
        // The session is dropped after a failure; the next row takes it again from the Optima
        // object.
        sesja_.reset();
        Blad("Błąd przetwarzania dokumentu \"" + vanDok + "\". Opis: \"" + e.Message() + "\"", podsumowanie);
        return false;
    }
}

// ---------------------------------------------------------------- window

TFrmRVAT_Platnosci::TFrmRVAT_Platnosci(const TRodzajPlatnosciRVat& rodzaj, QWidget* parent)
    : QDialog(parent), engine_(rodzaj)
{
    // The object name is the class name without its first letter: "TFrmRVAT_PPL" becomes
    // "FrmRVAT_PPL".
    setObjectName(rodzaj.Klasa.mid(1));
    setWindowTitle(rodzaj.Tytul);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto named = [](auto* w, const QString& name) {
        w->setObjectName(name);
        return w;
    };
    dbgRejVat = named(new QTableWidget(this), "dbgRejVat");
    dbgRejVat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgRejVat->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbKP = named(new QComboBox(this), "dbKP");
    dbKW = named(new QComboBox(this), "dbKW");
    UzyjPLN = named(new QRadioButton("Użyj waluty PLN", this), "UzyjPLN");
    UzyjPLN->setChecked(true);
    PobierzWalutezPreliminarza =
        named(new QRadioButton("Pobierz walutę z Preliminarza", this), "PobierzWalutezPreliminarza");
    Generuj = named(new QPushButton(rodzaj.PrzyciskTekst, this), rodzaj.PrzyciskNazwa);
    // Generuj stays off until Wybrano has seen both definitions chosen.
    Generuj->setEnabled(false);
    PowodNieaktywnego(Generuj, QStringLiteral("Dostępny po wybraniu definicji dokumentów KP i KW."));
    Kopiuj = named(new QPushButton("Kopiuj listę do schowka", this), "BtnClip");
    PokazVat = named(new QPushButton("PokazVat", this), "PokazVat");
    PokazVat->setVisible(false);
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    // The hidden memo holds the copied text on its way to the clipboard, and the fund query text.
    Memo1->setVisible(false);

    auto* opcje = new QGridLayout;
    opcje->addWidget(new QLabel("Definicja KP:", this), 0, 0);
    opcje->addWidget(dbKP, 0, 1);
    opcje->addWidget(new QLabel("Definicja KW:", this), 1, 0);
    opcje->addWidget(dbKW, 1, 1);
    opcje->addWidget(UzyjPLN, 0, 2);
    opcje->addWidget(PobierzWalutezPreliminarza, 1, 2);
    auto* przyciski = new QHBoxLayout;
    przyciski->addWidget(Generuj);
    przyciski->addWidget(Kopiuj);
    przyciski->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(dbgRejVat, 1);
    main->addLayout(opcje);
    main->addLayout(przyciski);
    resize(900, 480);

    DopiszWersjeDoTytulu(this);
    connect(PokazVat, &QPushButton::clicked, this, [this] { PokazVatClick(); });
    // activated is emitted only on a choice the person makes, so the setCurrentIndex(-1) in
    // showEvent does not count as one.
    connect(dbKP, qOverload<int>(&QComboBox::activated), this, [this](int) { Wybrano(true); });
    connect(dbKW, qOverload<int>(&QComboBox::activated), this, [this](int) { Wybrano(false); });
    connect(Kopiuj, &QPushButton::clicked, this, [this] { KopiujClick(); });
    connect(Generuj, &QPushButton::clicked, this, [this] { GenerujClick(); });
}

void TFrmRVAT_Platnosci::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (polaczono_)
        return;
    // The flag is set before connecting, so a failed connection is not tried again when the window
    // is shown again.
    polaczono_ = true;
    const bool ppl = engine_.Rodzaj().LogujWiecej;
    if (ppl)
        Log("Try to connect...");
    try {
        engine_.PolaczZbazami();
        dbKP->clear();
        for (DM->AQc1.First(); !DM->AQc1.Eof(); DM->AQc1.Next())
            dbKP->addItem(DM->AQc1.AsString("DDf_Symbol"), DM->AQc1.Value("DDf_DDfID"));
        dbKW->clear();
        for (DM->AQc2.First(); !DM->AQc2.Eof(); DM->AQc2.Next())
            dbKW->addItem(DM->AQc2.AsString("DDf_Symbol"), DM->AQc2.Value("DDf_DDfID"));
        // No definition is preselected, so both have to be chosen before Generuj becomes
        // available.
        dbKP->setCurrentIndex(-1);
        dbKW->setCurrentIndex(-1);
        PokazVatClick();
    } catch (const QzError& ex) {
        Log(ex.Message());
        Ui().Message(this, windowTitle(), ex.Message(), UiService::Icon::Critical, UiService::Ok);
    }
    if (ppl)
        Log("VAT shown.");
}

void TFrmRVAT_Platnosci::PokazVatClick()
{
    engine_.PokazVat();
    if (engine_.Rodzaj().Fundusz)
        Memo1->appendPlainText(engine_.ZapytanieListy());
    const auto& kol = engine_.Rodzaj().Kolumny;
    TAdoQuery& q = DM->AQvatnag;
    dbgRejVat->clear();
    // The grid is rebuilt from the query each time, with columns in the kind's order and one row
    // per record.
    dbgRejVat->setColumnCount(int(kol.size()));
    QStringList t;
    for (const auto& k : kol)
        t << k.second;
    dbgRejVat->setHorizontalHeaderLabels(t);
    FitColumnsToHeaders(dbgRejVat);
    dbgRejVat->setRowCount(q.RecordCount());
    int r = 0;
    // Amounts in the one form every grid shows them in ("1500,00", "-12,34").
    static const QSet<QString> kwoty = {"VaN_RazemBrutto", "TrN_RazemBrutto", "vat_fa_diff", "bz_vat_diff", "Fundusz"};
    for (q.First(); !q.Eof(); q.Next(), ++r)
        for (int c = 0; c < kol.size(); ++c) {
            const QString& pole = kol[c].first;
            // Amount columns are formatted as amounts and all other fields, including null
            // amounts, are shown as text.
            const QString tekst =
                kwoty.contains(pole) && !q.IsNull(pole) ? KwotaDlaOsoby(q.AsFloat(pole)) : q.AsString(pole);
            dbgRejVat->setItem(r, c, new QTableWidgetItem(tekst));
        }
    // Leaves the cursor on the first row.
    q.First();
}

void TFrmRVAT_Platnosci::Wybrano(bool kp)
{
    if (engine_.Rodzaj().LogujWiecej)
        Log(kp ? "dbKPcloseup" : "dbKWcloseup");
    (kp ? kp_ : kw_) = true;
    // Both combos must have been chosen by the person and both must still have a current item
    // before the button is enabled.
    if (kp_ && kw_ && dbKP->currentIndex() >= 0 && dbKW->currentIndex() >= 0)
        Generuj->setEnabled(true);
}

void TFrmRVAT_Platnosci::KopiujClick()
{
    const QStringList l = engine_.LinieListy();
    // With nothing listed, nothing is copied and no box is shown.
    if (l.isEmpty())
        return;
    if (engine_.Rodzaj().LogujWiecej) {
        Log("BtnClip");
        for (const QString& s : l)
            Log(s);
    }
    Memo1->setPlainText(l.join('\n'));
    QApplication::clipboard()->setText(Memo1->toPlainText());
    Ui().Message(this, windowTitle(), "Skopiowano do schowka.", UiService::Icon::Information, UiService::Ok);
}

void TFrmRVAT_Platnosci::GenerujClick()
{
    const bool ppl = engine_.Rodzaj().LogujWiecej;
    // With no list the window says so and closes.
    if (!DM->AQvatnag.Active() || DM->AQvatnag.IsEmpty()) {
        if (ppl)
            Log("Brak dokumentów do przetwarzania...");
        Ui().Message(this, windowTitle(), "Brak dokumentów do przetwarzania...", UiService::Icon::Information,
                     UiService::Ok);
        close();
        return;
    }
    // The button stays disabled because the window closes after every run.
    Generuj->setEnabled(false);
    const QString podsumowanie = engine_.Generuj(dbKP->currentText(), dbKW->currentText(), UzyjPLN->isChecked());
    // A stopped run shows a warning with the stop text first and the row errors after it.
    if (!engine_.Przerwanie().isEmpty()) {
        // The stop lines are logged already; the box says the same first.
        Ui().Message(this, windowTitle(), engine_.Przerwanie() + podsumowanie, UiService::Icon::Warning,
                     UiService::Ok);
        close();
        return;
    }
    const QString tekst = "Przetwarzanie zakończone." + podsumowanie;
    if (ppl)
        Log(tekst);
    Ui().Message(this, windowTitle(), tekst, UiService::Icon::Information, UiService::Ok);
    close();
}
