/*
 * Builds one row for the ERP table CDN.BnkZapisy from a parsed bank operation and inserts it.
 * DodajZapisBnk fills the report fields from the context, numbers the entry as a receipt or a
 * payment, and looks for the payer by counter-account; without one it can mark the parent bank as
 * payer when the description is a paid operation. One of the Fill functions then copies name and
 * address. Every payer look-up uses the shared query DM->AQSel, so each one replaces the previous
 * result, and later reads see whatever was opened last. The variant functions give per-bank
 * switches for logging, clearing the counter-account and whether payer errors end the import.
 */
#include "cash/bnkzapis.h"

#include "common/core/qzerror.h"
#include "common/dm.h"
#include "platform/erp/banknumber.h"

#include <QDateTime>
#include <cmath>

const TWariantBnk& WariantMBiznes()
{
    // Built once, on first call, and returned by reference, so callers may keep the reference.
    static const TWariantBnk w{"mBank MBiznes", true, true, false, true, false};
    return w;
}
const TWariantBnk& WariantMultiPlus()
{
    static const TWariantBnk w{"mBank MultiPlus", false, false, true, false, false};
    return w;
}
const TWariantBnk& WariantSantander()
{
    static const TWariantBnk w{"Santander Euronet", false, false, true, false, true};
    return w;
}

namespace {

// The logger is optional; an empty function is skipped.
void Log(const std::function<void(const QString&)>& log, const QString& t)
{
    if (log)
        log(t);
}

// The name is cut into 50-character pieces. Example: 120 characters go to Nazwa1 (0-49), Nazwa2
// (50-99) and Nazwa3 (100-119, if dlugosc3 is at least 20). Anything past 100+dlugosc3 is dropped.
void Nazwy(TWierszBnk& row, const QString& nazwa, int dlugosc3)
{
    row["BZp_Nazwa1"] = nazwa.mid(0, 50);
    row["BZp_Nazwa2"] = nazwa.mid(50, 50);
    row["BZp_Nazwa3"] = nazwa.mid(100, dlugosc3);
}

// No payer row: the statement's name, no payer id, no address.
void BezPlatnika(TWierszBnk& row, const QString& nazwa, const QString& konto, int dlugosc3)
{
    // Payer id, account number on the payer and IBAN flag are zero, and the address fields are
    // emptied; only the statement's name and account number remain.
    row["BZp_IBAN"] = 0;
    row["BZp_RachunekNr"] = konto;
    row["BZp_PodmiotID"] = 0;
    row["BZp_PodmiotRachunekLp"] = 0;
    Nazwy(row, nazwa, dlugosc3);
    for (const char* c : {"BZp_Kraj", "BZp_Wojewodztwo", "BZp_Powiat", "BZp_Gmina", "BZp_Ulica", "BZp_NrDomu",
                          "BZp_NrLokalu", "BZp_Miasto", "BZp_KodPocztowy", "BZp_Poczta"})
        row[c] = QString();
    row["BZp_Adres2"] = QStringLiteral(" ");
}

void Adres(TWierszBnk& row, const QString& prefix)
{
    // Reads the current row of DM->AQSel, so it must run right after that query is opened on the
    // payer. The prefix "Knt_" maps Knt_Kraj to BZp_Kraj, and so on.
    TAdoQuery& q = DM->AQSel;
    for (const char* c : {"Kraj", "Wojewodztwo", "Powiat", "Gmina", "Ulica", "NrDomu", "NrLokalu", "Miasto",
                          "KodPocztowy", "Poczta", "Adres2"})
        row[QString("BZp_") + c] = q.AsString(prefix + c);
}

void OtworzPlatnika(const QString& tabela, const QString& idKol, const QString& typKol, int id, int typ)
{
    TAdoQuery& q = DM->AQSel;
    q.Close();
    // Table and column names are pasted into the text, so callers pass fixed names; only the id
    // and type are bound.
    q.SetSQL({"select * FROM [CDN].[" + tabela + "]  ", "  where " + idKol + "=:id and " + typKol + "=:typ"});
    q.SetParam("id", id);
    q.SetParam("typ", typ);
    q.Open();
}

}  // namespace

// True when any source has a matching account. AQSel is then left on the first row, which is the
// payment schema (src 1), then tax offices (2), then contractors (3).
bool SzukajPlatnikaPoRachunku(const QString& nrKonta)
{
    TAdoQuery& q = DM->AQSel;
    q.Close();
    // The counter-account is bound, never pasted into the text; the sources
    // are read in a fixed order so the first row is always the same kind.
    q.SetSQL({"select * from (",
              "select '1' as src, [SPL_PodmiotTyp] as PodmiotTyp ,[SPL_PodmiotID] as PodmiotID",
              "      ,[SPL_RachunekNr0] as RachunekNr0 ,SPL_IBAN as IBAN",
              "      ,SPL_SplId as RachunekLp",
              "FROM [CDN].[SchematPlatnosci] where SPL_RachunekNr0=:nrkonta1",
              "union",
              "SELECT '2' as src, '5' as PodmiotTyp ,[URa_UrzId] as PodmiotID",
              "      ,[URa_RachunekNr0] as RachunekNr0 ,URA_IBAN as IBAN",
              "      ,URa_Lp as RachunekLp",
              "FROM [CDN].[UrzRachunki] where Ura_RachunekNr0=:nrkonta2",
              "union",
              "SELECT '3' as src, [Knt_PodmiotTyp] as PodmiotTyp,[Knt_KntId] as PodmiotID",
              "      ,[Knt_RachunekNr0] as RachunekNr0,[Knt_IBAN] as IBAN",
              "      ,'0' as RachunekLp",
              "FROM [CDN].[Kontrahenci] where Knt_RachunekNr0=:nrkonta3",
              ") p order by src"});
    // One parameter per subquery, all with the same value.
    q.SetParam("nrkonta1", nrKonta);
    q.SetParam("nrkonta2", nrKonta);
    q.SetParam("nrkonta3", nrKonta);
    q.Open();
    return !q.IsEmpty();
}

void FillKontrahentData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                        const std::function<void(const QString&)>& log)
{
    OtworzPlatnika("Kontrahenci", "Knt_KntId", "Knt_PodmiotTyp", id, typ);
    TAdoQuery& q = DM->AQSel;
    if (q.IsEmpty()) {
        // If no contractor is found, the statement's name is used, with Nazwa3 up to 50
        // characters.
        BezPlatnika(row, nazwa, konto, 50);
        return;
    }
    Log(log, "Liczba rekordów K: " + QString::number(q.RecordCount()));
    row["BZp_RachunekNr"] = konto;
    row["BZp_PodmiotID"] = q.AsInteger("Knt_KntId");
    row["BZp_PodmiotTyp"] = q.AsInteger("Knt_PodmiotTyp");
    row["BZp_Nazwa1"] = q.AsString("Knt_Nazwa1");
    row["BZp_Nazwa2"] = q.AsString("Knt_Nazwa2");
    row["BZp_Nazwa3"] = q.AsString("Knt_Nazwa3");
    Adres(row, "Knt_");
}

void FillUrzadData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                   const std::function<void(const QString&)>& log)
{
    OtworzPlatnika("Urzedy", "Urz_UrzId", "Urz_PodmiotTyp", id, typ);
    TAdoQuery& q = DM->AQSel;
    if (q.IsEmpty()) {
        // If no office is found, Nazwa3 may take up to 250 characters of the name.
        BezPlatnika(row, nazwa, konto, 250);
        return;
    }
    Log(log, "Liczba rekordów Urz: " + QString::number(q.RecordCount()));
    // A copy error is logged, not thrown; the row keeps the fields set before the failure.
    try {
        row["BZp_RachunekNr"] = konto;
        row["BZp_PodmiotID"] = q.AsInteger("Urz_UrzId");
        row["BZp_PodmiotTyp"] = q.AsInteger("Urz_PodmiotTyp");
        row["BZp_Nazwa1"] = q.AsString("Urz_Nazwa1");
        row["BZp_Nazwa2"] = q.AsString("Urz_Nazwa2");
        row["BZp_Nazwa3"] = QString();
        Adres(row, "Urz_");
    } catch (const QzError& e) {
        Log(log, " błąd kopiowania danych urzędu:" + e.Message());
    }
}

void FillBankData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                  const std::function<void(const QString&)>& log)
{
    OtworzPlatnika("BnkNazwy", "Bna_BnaId", "Bna_PodmiotTyp", id, typ);
    TAdoQuery& q = DM->AQSel;
    if (q.IsEmpty()) {
        BezPlatnika(row, nazwa, konto, 50);
        return;
    }
    Log(log, "Liczba rekordów Bnk: " + QString::number(q.RecordCount()));
    row["BZp_IBAN"] = 0;
    row["BZp_PodmiotRachunekLp"] = 0;
    // The bank payer gets a single space as account number instead of the statement's account.
    row["BZp_RachunekNr"] = QStringLiteral(" ");
    row["BZp_PodmiotID"] = q.AsInteger("BNa_BNaId");
    row["BZp_PodmiotTyp"] = q.AsInteger("BNa_PodmiotTyp");
    row["BZp_Nazwa1"] = q.AsString("BNa_Nazwa1");
    row["BZp_Nazwa2"] = q.AsString("BNa_Nazwa2");
    row["BZp_Nazwa3"] = QStringLiteral(" ");
    Adres(row, "BNa_");
}

bool DodajZapisBnk(TRaportKontekst& ctx, const TDefinicjaKB& kp, const TDefinicjaKB& kw, int bankId,
                   const TOperacjaBnk& op, const TWariantBnk& w, const std::function<void(const QString&)>& log,
                   const std::function<bool(const QString&)>& platna)
{
    TWierszBnk row;
    row["BZp_BRpID"] = ctx.brpId;
    row["BZp_BRaID"] = ctx.braId;
    row["BZp_Typ"] = QString::number(ctx.braTyp);
    row["BZp_BRpLp"] = ctx.nextLp++;
    double kwota = op.kwota;
    // Zero counts as a receipt (KP).
    const bool wplata = kwota >= 0;
    const TDefinicjaKB& def = wplata ? kp : kw;
    row["BZp_DDfID"] = def.id;
    row["BZp_Kierunek"] = wplata ? 1 : -1;
    // KP and KW keep separate counters; only the one used advances.
    row["BZp_NumerNr"] = wplata ? ctx.nextKP++ : ctx.nextKW++;
    if (!wplata)
        kwota = -kwota;
    row["BZp_NumerString"] = erp::ExpandBankNumberTemplate(def.numeracja, def.symbol, row["BZp_NumerNr"].toLongLong(),
                                                            ctx.dataDok, ctx.braSymbol);
    if (w.logNumeracji)
        Log(log, "    szablon numeracji: \"" + def.numeracja + "\", symbol: \"" + def.symbol + "\", bra_symbol: \"" +
                     ctx.braSymbol + "\"");
    const QDateTime teraz = QDateTime::currentDateTime();
    row["BZp_TS_Mod"] = teraz;
    row["BZp_TS_Zal"] = teraz;
    for (const char* c : {"BZp_OpeModID", "BZp_OpeZalID", "BZp_StaZalId", "BZp_StaModId"})
        row[c] = 1;
    row["BZp_Waluta"] = ctx.braWaluta;
    row["BZp_WalutaDok"] = ctx.braWaluta;
    row["BZp_KursNumer"] = ctx.kursNumer;
    row["BZp_KursL"] = ctx.kursL;
    row["BZp_KursM"] = ctx.kursM;
    // Rounded to four decimal places: 12.345678 becomes 12.3457.
    kwota = std::round(kwota * 10000.0) / 10000.0;
    row["BZp_KwotaSys"] = kwota;
    row["BZp_Kwota"] = kwota;
    for (const char* c : {"BZp_KwotaRozSys", "BZp_KwotaRoz", "BZp_KwotaRozSysMW", "BZp_KwotaRozMW"})
        row[c] = 0;
    row["BZp_Rozliczono"] = 1;
    row["BZp_RozliczonoMW"] = 0;
    row["BZp_Rozliczono2"] = 1;
    row["BZp_Rozliczono2MW"] = 1;
    row["BZp_Opis"] = op.opis;
    row["BZp_KartaNr"] = op.kartaNr;
    row["BZp_NumerObcy"] = op.numerObcy;

    // By default the payer is a contractor (type 1) with id 0. If that is never changed, the
    // contractor look-up finds nothing and the statement's name is used.
    int typ = 1;
    int id = 0;
    bool platnikOk = true;
    if (!op.kontoPrzeciw.isEmpty()) {
        try {
            if (SzukajPlatnikaPoRachunku(op.kontoPrzeciw)) {
                TAdoQuery& q = DM->AQSel;
                id = q.AsInteger("PodmiotID");
                typ = q.AsInteger("PodmiotTyp");
                // The IBAN flag and account number come from whichever source matched first.
                row["BZp_IBAN"] = q.AsInteger("IBAN");
                row["BZp_PodmiotRachunekLp"] = q.AsInteger("RachunekLp");
            } else {
                row["BZp_IBAN"] = 0;
                row["BZp_PodmiotRachunekLp"] = 0;
            }
        } catch (const QzError& e) {
            // The variant decides whether a look-up error ends the import. Otherwise it is logged
            // and the payer data is skipped.
            if (w.bladPlatnikaKonczy)
                throw;
            Log(log, " Błąd e5:" + e.Message());
            platnikOk = false;
        }
    } else {
        row["BZp_IBAN"] = 0;
        // Without a counter-account, the description becomes the operation's description, CR LF,
        // then the title, in place of op.opis.
        row["BZp_Opis"] = op.opisOperacji + "\r\n" + op.tytul;
        // If the paid-operation test matches, the parent bank chosen in the dialog becomes the
        // payer (type 2).
        if (platna && platna(op.opisOperacji)) {
            typ = 2;
            id = bankId;
            row["BZp_PodmiotRachunekLp"] = 0;
        }
    }
    row["BZp_PodmiotTyp"] = typ;
    bool kontrahent = false;
    if (platnikOk) {
        try {
            // Types 1 and 3 are read as contractors, 2 as a bank and 5 as an office. Type 4 is
            // only logged, and any other type gets no payer data.
            if (typ == 1 || typ == 3) {
                if (typ == 1 && w.logKontr)
                    Log(log, "kontr:" + QString::number(id));
                FillKontrahentData(row, id, typ, op.nazwaPlatnika, op.kontoPrzeciw, log);
                // True only for a type-1 contractor actually found, whose row is still current in
                // AQSel for the posting account read below.
                kontrahent = typ == 1 && !DM->AQSel.IsEmpty();
            } else if (typ == 2) {
                FillBankData(row, id, typ, op.nazwaPlatnika, op.kontoPrzeciw, log);
            } else if (typ == 5) {
                FillUrzadData(row, id, typ, op.nazwaPlatnika, op.kontoPrzeciw, log);
            } else if (typ == 4 && w.logTyp4) {
                Log(log, "??4:" + QString::number(id));
            }
        } catch (const QzError& e) {
            if (w.bladPlatnikaKonczy)
                throw;
            Log(log, " Błąd e5:" + e.Message());
        }
    }
    for (const char* c : {"BZp_ZapisAutomatyczny", "BZp_AutoOffline", "BZp_MagazynWalut", "BZp_WgKursuMW",
                          "BZp_Wynagrodzenie"})
        row[c] = 0;
    // Cleared first, then overwritten for a found contractor.
    if (w.czyscKontoPrzeciw)
        row["BZp_KontoPrzeciwstawne"] = QString();
    if (kontrahent)
        row["BZp_KontoPrzeciwstawne"] = DM->AQSel.AsString(wplata ? "Knt_KontoOdb" : "Knt_KontoDost");
    row["BZp_DataDok"] = op.data;
    row["BZp_DataKur"] = op.data;

    // The row goes in as one insert with every value bound; the report's
    // records (AQA) are read again when the statement ends.
    QStringList kolumny, parametry;
    int n = 0;
    // Columns and parameters follow the row's key order. Both loops walk the same unchanged row,
    // so p0..pn line up with the columns.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        kolumny << it.key();
        parametry << ":p" + QString::number(n++);
    }
    // A separate query on the connection, so AQSel and its payer row stay as they were.
    TAdoQuery q(&DM->AC);  // the connection keeps the prepared statement of each text
    try {
        q.SetSQL("insert into CDN.BnkZapisy (" + kolumny.join(", ") + ") values (" + parametry.join(", ") + ")");
        n = 0;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            q.SetParam("p" + QString::number(n++), it.value());
        q.ExecSQL();
        return true;
    } catch (const QzError& e) {
        Log(log, "ERR: \"" + e.Message() + "\"");
        return false;
    }
}
