#include "cash/bank/bnkzapis.h"
#include "platform/db/dberror.h"

#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/importyplikow.h"
#include "common/kurswaluty.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "platform/erp/banknumber.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

const TWariantBnk& WariantMBiznes()
{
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

void DoLogu(const std::function<void(const QString&)>& log, const QString& t)
{
    if (log)
        log(t);
}

void Nazwy(TWierszBnk& row, const QString& nazwa, int dlugosc3)
{
    row["BZp_Nazwa1"] = nazwa.mid(0, 50);
    row["BZp_Nazwa2"] = nazwa.mid(50, 50);
    row["BZp_Nazwa3"] = nazwa.mid(100, dlugosc3);
}

// No payer row: the statement's name, no payer id, no address.
void BezPlatnika(TWierszBnk& row, const QString& nazwa, const QString& konto, int dlugosc3)
{
    row["BZp_IBAN"] = 0;
    row["BZp_RachunekNr"] = konto;
    row["BZp_PodmiotID"] = 0;
    row["BZp_PodmiotRachunekLp"] = 0;
    Nazwy(row, nazwa, dlugosc3);
    for (const TKolBnk c : {TKolBnk("BZp_Kraj"), TKolBnk("BZp_Wojewodztwo"), TKolBnk("BZp_Powiat"),
                            TKolBnk("BZp_Gmina"), TKolBnk("BZp_Ulica"), TKolBnk("BZp_NrDomu"), TKolBnk("BZp_NrLokalu"),
                            TKolBnk("BZp_Miasto"), TKolBnk("BZp_KodPocztowy"), TKolBnk("BZp_Poczta")})
        row[c] = QString();
    row["BZp_Adres2"] = QStringLiteral(" ");
}

// The address columns of a payer's row ("Knt_", "Urz_", "BNa_") into the
// record's; the field names are made once per prefix, not on every row.
void Adres(TWierszBnk& row, const char* prefix)
{
    static constexpr const char* kPola[] = {"Kraj",   "Wojewodztwo", "Powiat",      "Gmina",  "Ulica", "NrDomu",
                                            "NrLokalu", "Miasto",    "KodPocztowy", "Poczta", "Adres2"};
    static const TKolBnk kKolumny[] = {"BZp_Kraj",   "BZp_Wojewodztwo", "BZp_Powiat",      "BZp_Gmina",
                                       "BZp_Ulica",  "BZp_NrDomu",      "BZp_NrLokalu",    "BZp_Miasto",
                                       "BZp_KodPocztowy", "BZp_Poczta", "BZp_Adres2"};
    static_assert(std::size(kPola) == std::size(kKolumny));
    static thread_local QHash<const char*, QStringList> nazwy;
    QStringList& pola = nazwy[prefix];
    if (pola.isEmpty())
        for (const char* p : kPola)
            pola << QString::fromLatin1(prefix) + QString::fromLatin1(p);
    TAdoQuery& q = DM->AQSel;
    for (size_t i = 0; i < std::size(kPola); ++i)
        row[kKolumny[i]] = q.AsString(pola[qsizetype(i)]);
}

// A payer's table: its name for the connection's remembered answers and
// the query of one row, made once (a payer is asked for on every operation).
struct TTabelaPlatnika {
    QString pelna;       // "CDN.Kontrahenci"
    QStringList zapytanie;
    TTabelaPlatnika(const char* tabela, const char* idKol, const char* typKol)
        : pelna(QStringLiteral("CDN.") + QLatin1String(tabela)),
          zapytanie{QStringLiteral("select * FROM [CDN].[") + QLatin1String(tabela) + QStringLiteral("]  "),
                    QStringLiteral("  where ") + QLatin1String(idKol) + QStringLiteral("=:id and ") +
                        QLatin1String(typKol) + QStringLiteral("=:typ")}
    {
    }
};

void OtworzPlatnika(const TTabelaPlatnika& t, int id, int typ)
{
    TAdoQuery& q = DM->AQSel;
    q.Close();
    // Operations without a payer ask for the same missing row (id 0) again
    // and again: a miss is remembered for as long as the table is unchanged,
    // and the query is left closed (empty) as a miss leaves it.
    QHash<QString, QVariant>* brak = DM->AC.TableCache(t.pelna);
    char liczby[32];
    char* k = std::to_chars(liczby, liczby + 15, id).ptr;
    *k++ = ':';
    k = std::to_chars(k, liczby + sizeof liczby, typ).ptr;
    QString klucz = QStringLiteral("platnik-brak:");
    klucz += QLatin1String(liczby, k - liczby);
    if (brak && brak->contains(klucz))
        return;
    q.SetSQL(t.zapytanie);
    q.SetParam("id", id);
    q.SetParam("typ", typ);
    q.Open();
    if (q.IsEmpty() && brak)
        brak->insert(klucz, true);
}

const TTabelaPlatnika& Kontrahenci()
{
    static const TTabelaPlatnika t("Kontrahenci", "Knt_KntId", "Knt_PodmiotTyp");
    return t;
}
const TTabelaPlatnika& Urzedy()
{
    static const TTabelaPlatnika t("Urzedy", "Urz_UrzId", "Urz_PodmiotTyp");
    return t;
}
const TTabelaPlatnika& BnkNazwy()
{
    static const TTabelaPlatnika t("BnkNazwy", "Bna_BnaId", "Bna_PodmiotTyp");
    return t;
}

}  // namespace

QString CyfryRachunku(const QString& numer)
{
    QString c;
    c.reserve(numer.size());
    for (const QChar z : numer)
        if (!z.isSpace() && z != QChar(0xA0) && z != u'/' && z != u'-' && z != u';' && z != u'\'' && z != u'"')
            c += z;
    if (c.size() == 28 && c.startsWith(QLatin1String("PL"), Qt::CaseInsensitive))
        c.remove(0, 2);
    return c;
}

QString TTozsamoscBnk::Tekst() const
{
    // The texts as a digest: the record keeps a short text whatever their
    // length, and two operations that differ in any of them differ in it.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& t : teksty) {
        h.addData(t.trimmed().toUtf8());
        h.addData(QByteArrayView("\x1f", 1));
    }
    const QString ktora = !referencja.trimmed().isEmpty() ? "R:" + referencja.trimmed()
                          : maSaldo                       ? "S:" + QString::number(saldoPo)
                                                          : QStringLiteral("-");
    return rodzaj + u'|' + rachunek + u'|' + dzien.toString(Qt::ISODate) + u'|' + QString::number(grosze) + u'|' +
           ktora + u'|' + QString::fromLatin1(h.result().toHex().left(20));
}

bool KwotaDoGrosza(const QString& tekst, double& kwota)
{
    double v = 0;
    if (!TryStrToFloatPl(tekst, v))
        return false;
    const double g = std::round(v * 100.0);
    // A thousandth of a grosz is the reading's own error, not a part of a
    // grosz the file gives.
    if (std::fabs(v * 100.0 - g) > std::max(1e-3, std::fabs(g) * 1e-14) || std::fabs(g) > 1e15)
        return false;
    kwota = g / 100.0;
    return true;
}

QList<TObiektImportu> ObiektyZapisowBnk(int brpId, const QList<int>& lps)
{
    QList<TObiektImportu> o;
    if (lps.isEmpty())
        return o;
    const QSet<int> szukane(lps.cbegin(), lps.cend());
    TAdoQuery q(&DM->AC);
    q.SetSQL("select BZp_BZpID, BZp_BRpLp from CDN.BnkZapisy where BZp_BRpID = :id and BZp_BRpLp >= :od");
    q.SetParam("id", brpId);
    q.SetParam("od", *std::min_element(lps.cbegin(), lps.cend()));
    q.Open();
    for (; !q.Eof(); q.Next())
        if (szukane.contains(q.AsInteger("BZp_BRpLp")))
            o.append({QStringLiteral("CDN.BnkZapisy"), QStringLiteral("BZp_BZpID"), q.AsInteger("BZp_BZpID")});
    return o;
}

bool SzukajPlatnikaPoRachunku(const QString& nrKonta)
{
    TAdoQuery& q = DM->AQSel;
    q.Close();
    // The counter-account is bound, never pasted into the text; the sources
    // are read in a fixed order so the first row is always the same kind.
    // An account mostly has no payer or one: the sources are searched
    // through their account indexes and their rows taken as they come
    // ("union all"), without the de-duplicating union's temporary table and
    // the sort, which cost SQLite more than the searches. Only several rows
    // need the order: they are read again by the union. The texts are made once.
    static const QString kKolejno = QStringList{
        "select '1' as src, [SPL_PodmiotTyp] as PodmiotTyp ,[SPL_PodmiotID] as PodmiotID",
        "      ,[SPL_RachunekNr0] as RachunekNr0 ,SPL_IBAN as IBAN",
        "      ,SPL_SplId as RachunekLp",
        "FROM [CDN].[SchematPlatnosci] where SPL_RachunekNr0=:nrkonta1 and SPL_PodmiotTyp<>1",
        "union all",
        "SELECT '2' as src, '5' as PodmiotTyp ,[URa_UrzId] as PodmiotID",
        "      ,[URa_RachunekNr0] as RachunekNr0 ,URA_IBAN as IBAN",
        "      ,URa_Lp as RachunekLp",
        "FROM [CDN].[UrzRachunki] where Ura_RachunekNr0=:nrkonta2",
        "union all",
        "SELECT '3' as src, [Knt_PodmiotTyp] as PodmiotTyp,[Knt_KntId] as PodmiotID",
        "      ,[Knt_RachunekNr0] as RachunekNr0,[Knt_IBAN] as IBAN",
        "      ,'0' as RachunekLp",
        "FROM [CDN].[Kontrahenci] where Knt_RachunekNr0=:nrkonta3 and Knt_PodmiotTyp<>1"}.join(u'\n');
    static const QString kUporzadkowane = QStringList{
        "select * from (",
        "select '1' as src, [SPL_PodmiotTyp] as PodmiotTyp ,[SPL_PodmiotID] as PodmiotID",
        "      ,[SPL_RachunekNr0] as RachunekNr0 ,SPL_IBAN as IBAN",
        "      ,SPL_SplId as RachunekLp",
        "FROM [CDN].[SchematPlatnosci] where SPL_RachunekNr0=:nrkonta1 and SPL_PodmiotTyp<>1",
        "union",
        "SELECT '2' as src, '5' as PodmiotTyp ,[URa_UrzId] as PodmiotID",
        "      ,[URa_RachunekNr0] as RachunekNr0 ,URA_IBAN as IBAN",
        "      ,URa_Lp as RachunekLp",
        "FROM [CDN].[UrzRachunki] where Ura_RachunekNr0=:nrkonta2",
        "union",
        "SELECT '3' as src, [Knt_PodmiotTyp] as PodmiotTyp,[Knt_KntId] as PodmiotID",
        "      ,[Knt_RachunekNr0] as RachunekNr0,[Knt_IBAN] as IBAN",
        "      ,'0' as RachunekLp",
        "FROM [CDN].[Kontrahenci] where Knt_RachunekNr0=:nrkonta3 and Knt_PodmiotTyp<>1",
        ") p order by src"}.join(u'\n');
    q.SetSQL(kKolejno);
    q.SetParam("nrkonta1", nrKonta);
    q.SetParam("nrkonta2", nrKonta);
    q.SetParam("nrkonta3", nrKonta);
    q.Open();
    if (q.RecordCount() < 2)
        return !q.IsEmpty();
    q.Close();
    q.SetSQL(kUporzadkowane);
    q.Open();
    return !q.IsEmpty();
}

// The contractor of the counter-account by the rule of every import: found,
// refused (held only by an inactive contractor: `odmowa`), or none. Its IBAN
// flag and payment-scheme number from the account's row of that contractor.
static bool SzukajKontrahentaPoRachunku(const QString& nrKonta, qint64& id, int& iban, int& lp, QString& odmowa)
{
    static thread_local std::unique_ptr<TAdoQuery> q;
    if (!q || q->Connection() != &DM->AC)
        q = std::make_unique<TAdoQuery>(&DM->AC);
    TDanePodmiotu d;
    d.Rachunek = nrKonta;
    const TPodmiotImportu p = SzukajPodmiotuImportu(*q, d);
    if (!p.Znaleziony() && !p.Odmowiony())
        return false;
    id = p.Znaleziony() ? p.Id : p.Nieaktywny;
    odmowa = p.Odmowa;
    iban = 0;
    lp = 0;
    if (SzukajPodmiotuPoRachunku(*q, nrKonta))
        for (; !q->Eof(); q->Next())
            if (q->Value("PodmiotID").toLongLong() == id) {
                iban = q->AsInteger("IBAN");
                lp = q->AsInteger("RachunekLp");
                break;
            }
    q->Close();
    return true;
}

void FillKontrahentData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                        const std::function<void(const QString&)>& log)
{
    OtworzPlatnika(Kontrahenci(), id, typ);
    TAdoQuery& q = DM->AQSel;
    if (q.IsEmpty()) {
        BezPlatnika(row, nazwa, konto, 50);
        // A payer nobody knows is the contractor without data, with the
        // statement's names, as every bank's import books it (a contractor
        // of id 0 names none). The query stays empty: nothing of that
        // contractor's is copied.
        if (typ == 1) {
            TAdoQuery szukaj(&DM->AC);
            row["BZp_PodmiotID"] = IdKontrahentaBezDanych(szukaj);
        }
        return;
    }
    DoLogu(log, "Liczba rekordów K: " + QString::number(q.RecordCount()));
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
    OtworzPlatnika(Urzedy(), id, typ);
    TAdoQuery& q = DM->AQSel;
    if (q.IsEmpty()) {
        BezPlatnika(row, nazwa, konto, 250);
        return;
    }
    DoLogu(log, "Liczba rekordów Urz: " + QString::number(q.RecordCount()));
    try {
        row["BZp_RachunekNr"] = konto;
        row["BZp_PodmiotID"] = q.AsInteger("Urz_UrzId");
        row["BZp_PodmiotTyp"] = q.AsInteger("Urz_PodmiotTyp");
        row["BZp_Nazwa1"] = q.AsString("Urz_Nazwa1");
        row["BZp_Nazwa2"] = q.AsString("Urz_Nazwa2");
        row["BZp_Nazwa3"] = QString();
        Adres(row, "Urz_");
    } catch (const QzError& e) {
        DoLogu(log, " błąd kopiowania danych urzędu:" + e.Message());
    }
}

void FillBankData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                  const std::function<void(const QString&)>& log)
{
    OtworzPlatnika(BnkNazwy(), id, typ);
    TAdoQuery& q = DM->AQSel;
    if (q.IsEmpty()) {
        BezPlatnika(row, nazwa, konto, 50);
        return;
    }
    DoLogu(log, "Liczba rekordów Bnk: " + QString::number(q.RecordCount()));
    row["BZp_IBAN"] = 0;
    row["BZp_PodmiotRachunekLp"] = 0;
    row["BZp_RachunekNr"] = QStringLiteral(" ");
    row["BZp_PodmiotID"] = q.AsInteger("BNa_BNaId");
    row["BZp_PodmiotTyp"] = q.AsInteger("BNa_PodmiotTyp");
    row["BZp_Nazwa1"] = q.AsString("BNa_Nazwa1");
    row["BZp_Nazwa2"] = q.AsString("BNa_Nazwa2");
    row["BZp_Nazwa3"] = QStringLiteral(" ");
    Adres(row, "BNa_");
}

// The operation's texts as they may be stored: each up to a NUL of the file.
static TOperacjaBnk BezNul(const TOperacjaBnk& op)
{
    TOperacjaBnk o = op;
    // The names (for the log line of a cut text) made once, not for every operation.
    static const QString kNazwy[] = {"opis",           "opis operacji", "tytuł",     "numer konta",
                                     "nadawca/odbiorca", "numer karty",  "numer obcy"};
    static const QString kSkad = QStringLiteral("wyciąg bankowy");
    QString* const pola[] = {&o.opis,          &o.opisOperacji, &o.tytul,    &o.kontoPrzeciw,
                             &o.nazwaPlatnika, &o.kartaNr,      &o.numerObcy};
    static_assert(std::size(pola) == std::size(kNazwy));
    for (size_t i = 0; i < std::size(pola); ++i)
        *pola[i] = CutAtNul(*pola[i], kNazwy[i], kSkad);
    return o;
}

bool DodajZapisBnk(TRaportKontekst& ctx, const TDefinicjaKB& kp, const TDefinicjaKB& kw, int bankId,
                   const TOperacjaBnk& opPliku, const TWariantBnk& w, const std::function<void(const QString&)>& log,
                   const std::function<bool(const QString&)>& platna)
{
    const TOperacjaBnk op = BezNul(opPliku);
    TWierszBnk row;
    row["BZp_BRpID"] = ctx.brpId;
    row["BZp_BRaID"] = ctx.braId;
    row["BZp_Typ"] = QString::number(ctx.braTyp);
    row["BZp_BRpLp"] = ctx.nextLp++;
    double kwota = op.kwota;
    const bool wplata = kwota >= 0;
    const TDefinicjaKB& def = wplata ? kp : kw;
    row["BZp_DDfID"] = def.id;
    row["BZp_Kierunek"] = wplata ? 1 : -1;
    row["BZp_NumerNr"] = wplata ? ctx.nextKP++ : ctx.nextKW++;
    if (!wplata)
        kwota = -kwota;
    row["BZp_NumerString"] = erp::ExpandBankNumberTemplate(def.numeracja, def.symbol, row["BZp_NumerNr"].toLongLong(),
                                                            ctx.dataDok, ctx.braSymbol);
    if (w.logNumeracji)
        DoLogu(log, "    szablon numeracji: \"" + def.numeracja + "\", symbol: \"" + def.symbol + "\", bra_symbol: \"" +
                        ctx.braSymbol + "\"");
    const QDateTime teraz = ctx.teraz.isValid() ? ctx.teraz : QDateTime::currentDateTime();
    row["BZp_TS_Mod"] = teraz;
    row["BZp_TS_Zal"] = teraz;
    for (const TKolBnk c : {TKolBnk("BZp_OpeModID"), TKolBnk("BZp_OpeZalID"), TKolBnk("BZp_StaZalId"),
                            TKolBnk("BZp_StaModId")})
        row[c] = 1;
    row["BZp_Waluta"] = ctx.braWaluta;
    row["BZp_WalutaDok"] = ctx.braWaluta;
    row["BZp_KursNumer"] = ctx.kursNumer;
    row["BZp_KursL"] = ctx.kursL;
    row["BZp_KursM"] = ctx.kursM;
    kwota = std::round(kwota * 10000.0) / 10000.0;
    // In a currency account the system amount is the amount at the account's
    // rate the record carries (the import refused the statement before any
    // record when the account has none); the amount itself would book euro
    // as złoty.
    TKursWaluty kurs;
    kurs.waluta = ctx.braWaluta;
    kurs.kursL = ctx.kursL;
    kurs.kursM = ctx.kursM > 0 ? ctx.kursM : 1;
    row["BZp_KwotaSys"] = kurs.NaPln(kwota);
    row["BZp_Kwota"] = kwota;
    for (const TKolBnk c : {TKolBnk("BZp_KwotaRozSys"), TKolBnk("BZp_KwotaRoz"), TKolBnk("BZp_KwotaRozSysMW"),
                            TKolBnk("BZp_KwotaRozMW")})
        row[c] = 0;
    row["BZp_Rozliczono"] = 1;
    row["BZp_RozliczonoMW"] = 0;
    row["BZp_Rozliczono2"] = 1;
    row["BZp_Rozliczono2MW"] = 1;
    row["BZp_Opis"] = op.opis;
    // The counter-account is kept whatever payer is found (a payer kind that
    // copies no data would leave it out): a statement read again recognises
    // the operation by it.
    if (!op.kontoPrzeciw.isEmpty())
        row["BZp_RachunekNr"] = op.kontoPrzeciw;
    row["BZp_KartaNr"] = op.kartaNr;
    row["BZp_NumerObcy"] = op.numerObcy;
    row["BZp_Tozsamosc"] = opPliku.tozsamosc;

    int typ = 1;
    int id = 0;
    bool platnikOk = true;
    if (!op.kontoPrzeciw.isEmpty()) {
        try {
            qint64 kntId = 0;
            int iban = 0, lp = 0;
            QString odmowa;
            if (SzukajKontrahentaPoRachunku(op.kontoPrzeciw, kntId, iban, lp, odmowa)) {
                // A contractor held only inactive is never booked on: the
                // operation is refused naming it.
                if (!odmowa.isEmpty()) {
                    DoLogu(log, "ERR: " + odmowa);
                    // Nothing is written: the position and number go to the next record.
                    --ctx.nextLp;
                    --(wplata ? ctx.nextKP : ctx.nextKW);
                    return false;
                }
                id = int(kntId);
                typ = 1;
                row["BZp_IBAN"] = iban;
                row["BZp_PodmiotRachunekLp"] = lp;
            } else if (SzukajPlatnikaPoRachunku(op.kontoPrzeciw)) {
                TAdoQuery& q = DM->AQSel;
                id = q.AsInteger("PodmiotID");
                typ = q.AsInteger("PodmiotTyp");
                row["BZp_IBAN"] = q.AsInteger("IBAN");
                row["BZp_PodmiotRachunekLp"] = q.AsInteger("RachunekLp");
            } else {
                row["BZp_IBAN"] = 0;
                row["BZp_PodmiotRachunekLp"] = 0;
            }
        } catch (const QzError& e) {
            if (w.bladPlatnikaKonczy)
                throw;
            DoLogu(log, " Błąd e5:" + e.Message());
            platnikOk = false;
        }
    } else {
        row["BZp_IBAN"] = 0;
        row["BZp_Opis"] = op.opisOperacji + "\r\n" + op.tytul;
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
            if (typ == 1 || typ == 3) {
                if (typ == 1 && w.logKontr)
                    DoLogu(log, "kontr:" + QString::number(id));
                FillKontrahentData(row, id, typ, op.nazwaPlatnika, op.kontoPrzeciw, log);
                kontrahent = typ == 1 && !DM->AQSel.IsEmpty();
            } else if (typ == 2) {
                FillBankData(row, id, typ, op.nazwaPlatnika, op.kontoPrzeciw, log);
            } else if (typ == 5) {
                FillUrzadData(row, id, typ, op.nazwaPlatnika, op.kontoPrzeciw, log);
            } else if (typ == 4 && w.logTyp4) {
                DoLogu(log, "??4:" + QString::number(id));
            }
        } catch (const QzError& e) {
            if (w.bladPlatnikaKonczy)
                throw;
            DoLogu(log, " Błąd e5:" + e.Message());
        }
    }
    for (const TKolBnk c : {TKolBnk("BZp_ZapisAutomatyczny"), TKolBnk("BZp_AutoOffline"), TKolBnk("BZp_MagazynWalut"),
                            TKolBnk("BZp_WgKursuMW"), TKolBnk("BZp_Wynagrodzenie")})
        row[c] = 0;
    if (w.czyscKontoPrzeciw)
        row["BZp_KontoPrzeciwstawne"] = QString();
    if (kontrahent)
        row["BZp_KontoPrzeciwstawne"] = DM->AQSel.AsString(wplata ? "Knt_KontoOdb" : "Knt_KontoDost");
    row["BZp_DataDok"] = op.data;
    row["BZp_DataKur"] = op.data;

    // The row goes in as one insert with every value bound, each parameter
    // named as its column. The rows of a statement set the same columns: the
    // text is made once per set of columns, and the query (with its
    // parameters) stays from row to row on the data module's connection.
    static thread_local QHash<quint64, QString> teksty;
    static thread_local std::unique_ptr<TAdoQuery> wstaw;
    static thread_local QList<QString> parametry;
    if (parametry.isEmpty())
        for (const std::string_view k : kKolumnyBnk)
            parametry << QString::fromLatin1(k.data(), qsizetype(k.size()));
    const quint64 kolumny = row.Ustawione();
    auto tekst = teksty.constFind(kolumny);
    if (tekst == teksty.cend()) {
        QString k, p;
        for (int i = 0; i < int(kKolumnyBnk.size()); ++i) {
            if (!(kolumny & (quint64(1) << i)))
                continue;
            if (!k.isEmpty()) {
                k += u',';
                p += u',';
            }
            k += parametry[i];
            p += u':';
            p += parametry[i];
        }
        tekst = teksty.insert(kolumny, "insert into CDN.BnkZapisy (" + k + ") values (" + p + ")");
    }
    // Each column's parameter by its handle, found once per query.
    static thread_local std::array<int, kKolumnyBnk.size()> uchwyty;
    if (!wstaw || wstaw->Connection() != &DM->AC) {
        wstaw = std::make_unique<TAdoQuery>(&DM->AC);  // the connection keeps the prepared statement of each text
        for (int i = 0; i < int(kKolumnyBnk.size()); ++i)
            uchwyty[size_t(i)] = wstaw->ParamHandle(parametry[i]);
    }
    TAdoQuery& q = *wstaw;
    try {
        q.SetSQL(*tekst);
        for (int i = 0; i < int(kKolumnyBnk.size()); ++i)
            if (kolumny & (quint64(1) << i))
                q.SetParamAt(uchwyty[size_t(i)], row.Wartosc(i));
        q.ExecSQL();
        return true;
    } catch (const QzError& e) {
        DoLogu(log, "ERR: \"" + e.Message() + "\"");
        // A full disk or a busy company ends the statement's unit: no later
        // record may go in on its own after SQLite rolled the unit back.
        if (BladZatrzymujePrace(e))
            throw;
        return false;
    }
}

namespace {

// The end of a description of a record on the contractor without data that
// holds what a known payer's record keeps elsewhere: " Konto:" and the
// counter-account, or " SIMP:" and the SIMP id. The rest of the text, and
// the value, when it ends so.
bool KoncowkaOpisu(QStringView opis, QLatin1StringView znacznik, QStringView& reszta, QStringView& wartosc)
{
    const qsizetype p = opis.lastIndexOf(znacznik);
    if (p < 0)
        return false;
    const QStringView w = opis.mid(p + znacznik.size());
    if (w.isEmpty())
        return false;
    for (const QChar c : w)
        if (c.isSpace())
            return false;
    reszta = opis.left(p);
    wartosc = w;
    return true;
}

}  // namespace

QString TZapisyRaportu::Klucz(const QString& data, double kwotaZeZnakiem, const QString& konto, const QString& opis,
                              const QString& kto)
{
    // Made for every operation of a statement: one text, its room taken once.
    const QStringView dzien = QStringView(data).left(10);
    QStringView tresc = QStringView(opis).trimmed();
    QStringView rachunek = konto;
    QString simp;
    if (!std::any_of(konto.cbegin(), konto.cend(), [](QChar c) { return c.isLetterOrNumber(); })) {
        // A record without the account in its column: the account or the
        // SIMP id its description ends with is the one a known payer's
        // record holds.
        QStringView reszta, wartosc;
        if (KoncowkaOpisu(tresc, QLatin1StringView(" Konto:"), reszta, wartosc)) {
            rachunek = wartosc;
            tresc = reszta.trimmed();
        } else if (KoncowkaOpisu(tresc, QLatin1StringView(" SIMP:"), reszta, wartosc)) {
            simp = KtoSimp(wartosc.toString());
            tresc = reszta.trimmed();
        }
    }
    char grosze[24];
    const auto r = std::to_chars(grosze, grosze + sizeof grosze, qint64(std::llround(kwotaZeZnakiem * 100.0)));
    QString k;
    k.reserve(dzien.size() + (r.ptr - grosze) + rachunek.size() + tresc.size() + kto.size() + 4);
    k += dzien;
    k += u'|';
    k += QLatin1String(grosze, r.ptr - grosze);
    k += u'|';
    for (const QChar c : rachunek)
        if (c.isLetterOrNumber())
            k += c.toUpper();
    const bool zKontem = !k.endsWith(u'|');
    k += u'|';
    k += tresc;
    if (zKontem)
        return k;  // the account tells the party
    // Without an account, who the party is. The names without their blanks:
    // the record keeps them cut into parts of 50, where a blank may fall at
    // a cut.
    const QString& kim = simp.isEmpty() ? kto : simp;
    bool pierwszy = true;
    for (const QChar c : kim)
        if (!c.isSpace()) {
            if (pierwszy)
                k += u'|';
            pierwszy = false;
            k += c;
        }
    return k;
}

namespace {

// The date as Qt::ISODate writes it ("2025-03-01"; empty when invalid),
// without the general formatter's cost on every operation.
QString DataIso(const QDate& d)
{
    int y = 0, m = 0, dd = 0;
    d.getDate(&y, &m, &dd);
    if (!d.isValid() || y < 0 || y > 9999)
        return d.toString(Qt::ISODate);
    const char16_t t[10] = {char16_t(u'0' + y / 1000),      char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                            char16_t(u'0' + y % 10),        u'-',                           char16_t(u'0' + m / 10),
                            char16_t(u'0' + m % 10),        u'-',                           char16_t(u'0' + dd / 10),
                            char16_t(u'0' + dd % 10)};
    return QString(reinterpret_cast<const QChar*>(t), 10);
}

}  // namespace

TZapisyRaportu::Skrot TZapisyRaportu::SkrotTozsamosci(const QString& tozsamosc)
{
    const QByteArray h = QCryptographicHash::hash(tozsamosc.toUtf8(), QCryptographicHash::Sha256);
    Skrot s;
    std::memcpy(&s.a, h.constData(), sizeof s.a);
    std::memcpy(&s.b, h.constData() + sizeof s.a, sizeof s.b);
    return s;
}

void TZapisyRaportu::Wczytaj(int brpId)
{
    zapisane_.clear();
    tozsamosci_.clear();
    // What the file booked before this reading is in the report now.
    if (!wlasneNowe_.empty()) {
        std::sort(wlasneNowe_.begin(), wlasneNowe_.end());
        const auto srodek = wlasne_.insert(wlasne_.end(), wlasneNowe_.cbegin(), wlasneNowe_.cend());
        std::inplace_merge(wlasne_.begin(), srodek, wlasne_.end());
        std::vector<Skrot>().swap(wlasneNowe_);
    }
    TAdoQuery q(&DM->AC);
    const qint64 bezDanych = IdKontrahentaBezDanych(q);
    q.SetSQL("select Knt_Nazwa1, Knt_Nazwa2, Knt_Nazwa3 from CDN.Kontrahenci where Knt_KntId = :id");
    q.SetParam("id", bezDanych);
    q.Open();
    // The names the ERP gives a record of that contractor saved without any.
    auto bezBialych = [](const QString& t) {
        QString w;
        for (const QChar c : t)
            if (!c.isSpace())
                w += c;
        return w;
    };
    const QString nazwyBezDanych =
        q.IsEmpty() ? QString() : bezBialych(q.AsString("Knt_Nazwa1") + q.AsString("Knt_Nazwa2") + q.AsString("Knt_Nazwa3"));
    q.Close();
    q.SetSQL("select z.BZp_DataDok, z.BZp_Kwota, z.BZp_Kierunek, z.BZp_RachunekNr, z.BZp_Opis, z.BZp_PodmiotTyp,"
             " z.BZp_PodmiotID, z.BZp_Nazwa1, z.BZp_Nazwa2, z.BZp_Nazwa3, z.BZp_NumerObcy, z.BZp_Tozsamosc, k.Knt_Zezwolenie"
             " from CDN.BnkZapisy z left join CDN.Kontrahenci k on k.Knt_KntId = z.BZp_PodmiotID and z.BZp_PodmiotTyp = 1"
             " where z.BZp_BRpID = :id");
    q.ClearParams();
    q.SetParam("id", brpId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // A record with its identity is known by it alone; the key below is
        // for the records booked before identities were kept.
        const QString tozsamosc = q.AsString("BZp_Tozsamosc");
        if (!tozsamosc.isEmpty()) {
            tozsamosci_.push_back(SkrotTozsamosci(tozsamosc));
            continue;
        }
        const QVariant d = q.Value("BZp_DataDok");
        const QString data = d.typeId() == QMetaType::QDateTime ? d.toDateTime().toString(Qt::ISODate)
                             : d.typeId() == QMetaType::QDate   ? d.toDate().toString(Qt::ISODate)
                                                                : d.toString();
        const double kwota = q.Value("BZp_Kwota").toDouble() * (q.AsInteger("BZp_Kierunek") < 0 ? -1 : 1);
        const int typ = q.AsInteger("BZp_PodmiotTyp");
        const qint64 id = q.Value("BZp_PodmiotID").toLongLong();
        // The other party, as an operation without counter-account tells it
        // (Klucz takes it only for a record without one): a payer nobody
        // knows (no id, or the contractor without data) by the names the
        // record holds, a contractor by its SIMP id, any other by itself.
        QString kto;
        const QString simp = q.AsString("BZp_NumerObcy");
        if (typ == 1 && (id == 0 || id == bezDanych)) {
            kto = bezBialych(q.AsString("BZp_Nazwa1") + q.AsString("BZp_Nazwa2") + q.AsString("BZp_Nazwa3"));
            if (id != 0 && kto == nazwyBezDanych)
                kto.clear();
        } else if (typ == 1 && simp.startsWith(QLatin1String("SIMP:"))) {
            // The SIMP id the contractor was found by, kept on the record:
            // whatever the contractor holds now.
            kto = simp;
        } else if (typ == 1 && !q.AsString("Knt_Zezwolenie").trimmed().isEmpty()) {
            // A record of an earlier version, which kept no id: the
            // contractor's SIMP id as it is now.
            kto = KtoSimp(q.AsString("Knt_Zezwolenie").trimmed());
        } else {
            kto = KtoPodmiot(typ, id);
        }
        ++zapisane_[Klucz(data, kwota, q.AsString("BZp_RachunekNr"), q.AsString("BZp_Opis"), kto)];
    }
    std::sort(tozsamosci_.begin(), tozsamosci_.end());
    tozsamosci_.shrink_to_fit();
}

bool TZapisyRaportu::JuzJest(const QString& tozsamosc, const QDate& data, double kwotaZeZnakiem, const QString& konto,
                             const QString& opis, const QString& kto)
{
    // Those recorded before this file, the n-th occurrence in the file
    // compared with them.
    if (!tozsamosci_.empty()) {
        const Skrot t = SkrotTozsamosci(tozsamosc);
        const auto z = std::equal_range(tozsamosci_.cbegin(), tozsamosci_.cend(), t);
        if (z.first != z.second) {
            // Those of this statement are not in the report read before it.
            const auto w = std::equal_range(wlasne_.cbegin(), wlasne_.cend(), t);
            if (++widziane_[t] <= (z.second - z.first) - (w.second - w.first))
                return true;
        }
    }
    // Records without an identity (booked by an earlier version), and only
    // they, are matched by the key that version used.
    if (zapisane_.isEmpty())
        return false;
    const QString k = Klucz(DataIso(data), kwotaZeZnakiem, konto, opis, kto);
    const auto zapisane = zapisane_.constFind(k);
    if (zapisane == zapisane_.cend())
        return false;
    return ++widzianeKlucze_[k] <= *zapisane;
}

void TZapisyRaportu::Zaksiegowana(const QString& tozsamosc)
{
    wlasneNowe_.push_back(SkrotTozsamosci(tozsamosc));
}

QString TZapisyRaportu::Pominieto(const QDate& data, double kwotaZeZnakiem, const QString& konto, const QString& opis)
{
    return "Pominięto operację z dnia " + data.toString("yyyy-MM-dd") + " na kwotę " +
           QString::number(kwotaZeZnakiem, 'f', 2) + (konto.isEmpty() ? QString() : ", konto: " + konto) +
           ", opis: \"" + opis.trimmed() + "\" - jest już zapisana w raporcie.";
}

