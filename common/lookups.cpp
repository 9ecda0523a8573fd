#include "common/lookups.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/sqlcall.h"
#include "common/sysutils_db.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"

#include <QDateTime>

// A LIKE pattern every stored tax id of that normal form matches: its
// letters and digits in order, anything between ("796-000-34-87",
// "PL 7960003487"). It narrows the rows on any engine; the normal form of
// each candidate then decides, so the look-up needs no function of the
// database and no column of its own.
QString NipLike(const QString& normalny)
{
    QString p = QStringLiteral("%");
    for (QChar c : normalny) {
        p += c;
        p += u'%';
    }
    return p;
}

namespace {

// The ids (column idKol) of the open query's rows whose tax id in one of
// the columns has that normal form.
QStringList IdsZNipem(TAdoQuery& q, const QString& idKol, const QStringList& nipKol, const QString& normalny)
{
    QStringList ids;
    for (q.First(); !q.Eof(); q.Next()) {
        bool rowny = false;
        for (const QString& k : nipKol)
            rowny = rowny || NormalizujNip(q.AsString(k)) == normalny;
        if (rowny)
            ids << QString::number(q.Value(idKol).toLongLong());
    }
    return ids;
}

// Readies the query for the text: a query that ran it last keeps its text
// and parameters, only their values change (the look-ups of a statement's
// import run for every operation).
void TenSamTekst(TAdoQuery& q, const QString& tekst)
{
    q.Close();
    if (q.SQL() != tekst) {
        q.SetSQL(tekst);
        q.ClearParams();
    }
}

}  // namespace

bool SzukajMagazynu(TAdoQuery& q, const QString& symbol)
{
    return OpenSql(q, {" select * from CDN.Magazyny", "    where Mag_Nieaktywny=0 and Mag_Symbol = :kod "}, {{"kod", symbol}});
}

bool SzukajPodmiotuPoRachunku(TAdoQuery& q, const QString& nrKonta)
{
    if (nrKonta.isEmpty())
        return false;
    // An account mostly has no payer or one: the sources are searched
    // through their account indexes and their rows taken as they come
    // ("union all"), without the de-duplicating union's temporary table,
    // which cost SQLite more than the searches. Only several rows need an
    // order: they are read again by the union, which gives them by every column.
    // The texts are made once (the look-up runs for every operation of a statement).
    auto zrodla = [](const char* konto1, const char* laczenie, const char* konto2) {
        return QStringList{
            "select '1' as src, [SPL_PodmiotTyp] as PodmiotTyp ,[SPL_PodmiotID] as PodmiotID",
            "      ,[SPL_RachunekNr0] as RachunekNr0 ,SPL_IBAN as IBAN",
            "      ,SPL_SplId as RachunekLp,SPL_LiczbaPorz as Lp",
            QStringLiteral("FROM [CDN].[SchematPlatnosci] where SPL_RachunekNr0=%1 and SPL_PodmiotTyp=1").arg(konto1),
            laczenie,
            "SELECT '3' as src, [Knt_PodmiotTyp] as PodmiotTyp,[Knt_KntId] as PodmiotID",
            "      ,[Knt_RachunekNr0] as RachunekNr0,[Knt_IBAN] as IBAN",
            "      ,'0' as RachunekLp,'0' as Lp",
            QStringLiteral("FROM [CDN].[Kontrahenci] where Knt_RachunekNr0=%1 and Knt_PodmiotTyp=1").arg(konto2)};
    };
    static const QString kKolejno = zrodla(":nrkonta1", "union all", ":nrkonta2").join(u'\n');
    static const QStringList kUnia = QStringList{"declare @nrkonta as varchar(60)", "set @nrkonta=:nrkonta"} +
                                     zrodla("@nrkonta", "union", "@nrkonta");
    static const QString kNr1 = QStringLiteral("nrkonta1"), kNr2 = QStringLiteral("nrkonta2");
    TenSamTekst(q, kKolejno);
    q.SetParam(kNr1, nrKonta);
    q.SetParam(kNr2, nrKonta);
    q.Open();
    if (q.IsEmpty())
        return false;
    if (q.RecordCount() < 2)
        return true;
    return OpenSql(q, kUnia, {{"nrkonta", nrKonta}});
}

bool SzukajKntPoEan(TAdoQuery& q, const QString& ean)
{
    if (ean.isEmpty())
        return false;
    // An import names the same few contractors by EAN document after
    // document: the ids found are remembered while no contractor changes,
    // and one contractor's row is read by its id (remembered as well).
    const QStringList sql = {" select * from CDN.Kontrahenci", "    where Knt_Nieaktywny=0 and Knt_Ean = :kod"};
    QHash<QString, QVariant>* pamiec = q.Connection() ? q.Connection()->TableCache("CDN.Kontrahenci") : nullptr;
    if (!pamiec)
        return OpenSql(q, sql, {{"kod", ean}});
    const QString klucz = QStringLiteral("ean:") + ean;
    QStringList ids;
    if (auto it = pamiec->constFind(klucz); it != pamiec->cend()) {
        ids = it->toStringList();
    } else {
        OpenSql(q, {" select Knt_KntId from CDN.Kontrahenci", "    where Knt_Nieaktywny=0 and Knt_Ean = :kod"},
                {{"kod", ean}});
        for (q.First(); !q.Eof(); q.Next())
            ids << QString::number(q.Value("Knt_KntId").toLongLong());
        q.Close();
        pamiec->insert(klucz, ids);
    }
    if (ids.isEmpty()) {
        q.Close();
        return false;
    }
    if (ids.size() == 1)
        return q.OpenRowById("CDN.Kontrahenci", "Knt_KntId", ids[0].toLongLong());
    return OpenSql(q, sql, {{"kod", ean}});
}

bool SzukajKntPoEanLubAtrybucie(TAdoQuery& q, const QString& ean, const QString& atrKod)
{
    if (ean.isEmpty())
        return false;
    return OpenSql(q,
                {" select * from CDN.Kontrahenci",
                 "    where Knt_Nieaktywny=0 and Knt_Ean = :kod1",
                 " union ",
                 " select CDN.Kontrahenci.* from CDN.Kontrahenci  ",
                 "  inner join CDN.KntAtrybuty on KnA_PodmiotTyp=1 and KnA_PodmiotId=Knt_KntId  ",
                 "  inner join CDN.DefAtrybuty on DeA_DeAId=KnA_DeAId and DeA_Kod=:atr  ",
                 "  where Knt_Nieaktywny=0 and KnA_WartoscTxt =:kod2  "},
                {{"kod1", ean}, {"atr", atrKod}, {"kod2", ean}});
}

bool SzukajKntPoZezwoleniu(TAdoQuery& q, const QString& zezwolenie)
{
    if (zezwolenie.isEmpty())
        return false;
    static const QString kTekst = QStringLiteral(" select * from CDN.Kontrahenci\n"
                                                 "    where Knt_Nieaktywny=0 and Knt_Zezwolenie = :kod");
    static const QString kKod = QStringLiteral("kod");
    TenSamTekst(q, kTekst);
    q.SetParam(kKod, zezwolenie);
    q.Open();
    return !q.IsEmpty();
}

bool SzukajKntPoKodzie(TAdoQuery& q, const QString& kod)
{
    if (kod.isEmpty())
        return false;
    return OpenSql(q, {" select * from CDN.Kontrahenci", "    where Knt_Nieaktywny=0 and Knt_Kod = :kod"}, {{"kod", kod}});
}

QStringList IdyKntPoNip(TAdoQuery& q, const QString& nip)
{
    // Both sides in one normal form: the id as a file writes it ("PL",
    // dashes, blanks) and as the contractor holds it.
    const QString n = NormalizujNip(nip);
    if (n.isEmpty())
        return {};
    // An import asks for the same few contractors document after document:
    // their ids are remembered for as long as no contractor changes.
    QHash<QString, QVariant>* pamiec = q.Connection() ? q.Connection()->TableCache("CDN.Kontrahenci") : nullptr;
    const QString klucz = QStringLiteral("nip:") + n;
    if (auto it = pamiec ? pamiec->constFind(klucz) : QHash<QString, QVariant>::const_iterator();
        pamiec && it != pamiec->cend())
        return it->toStringList();
    const QString wzor = NipLike(n);
    OpenSql(q,
            {" select Knt_KntId, Knt_Nip, Knt_NipE from CDN.Kontrahenci",
             "    where Knt_Nieaktywny=0 and (Knt_Nip like :wzor1 or Knt_NipE like :wzor2)"},
            {{"wzor1", wzor}, {"wzor2", wzor}});
    const QStringList ids = IdsZNipem(q, "Knt_KntId", {"Knt_Nip", "Knt_NipE"}, n);
    q.Close();
    if (pamiec)
        pamiec->insert(klucz, ids);
    return ids;
}

bool SzukajKntPoNip(TAdoQuery& q, const QString& nip)
{
    if (NormalizujNip(nip).isEmpty())
        return false;  // no key: the query stays as it was
    const QStringList ids = IdyKntPoNip(q, nip);
    if (ids.isEmpty()) {
        q.Close();
        return false;
    }
    // One contractor (the usual case) by its id, remembered by the
    // connection while the contractors are unchanged; several by their ids,
    // the database's own integers.
    if (ids.size() == 1)
        return q.OpenRowById("CDN.Kontrahenci", "Knt_KntId", ids[0].toLongLong());
    return OpenSql(q,
                {" select * from CDN.Kontrahenci",
                 "    where Knt_KntId in (" + ids.join(',') + ")",
                 "   order by Knt_PodatekVat desc, Knt_ZakazDokumentowHaMag asc  "},
                {});
}

bool SzukajGrupyKnt(TAdoQuery& q, const QString& nazwa)
{
    if (nazwa.isEmpty())
        return false;
    return OpenSql(q, {" SELECT * FROM CDN.Grupy where gru_typ=31 ", " and Gru_Nazwa = :kod"}, {{"kod", nazwa}});
}

bool SzukajDokNag(TAdoQuery& q, const QString& numerPelny)
{
    if (numerPelny.isEmpty())
        return false;
    return OpenSql(q, {" select * from CDN.DokNag", "    where DoN_NumerPelny = :kod"}, {{"kod", numerPelny}});
}

bool SzukajDokZeZrodla(TAdoQuery& q, int typDokumentu, const QString& numerObcy, qint64 podmiotId)
{
    if (numerObcy.isEmpty())
        return false;
    return OpenSql(q,
                   {" select TrN_TrNID, TrN_NumerPelny from CDN.TraNag",
                    "    where TrN_TypDokumentu=:typ and TrN_NumerObcy=:obcy and coalesce(TrN_PodID,0)=:pod",
                    "      and TrN_Anulowany=0 order by TrN_TrNID"},
                   {{"typ", typDokumentu}, {"obcy", numerObcy}, {"pod", podmiotId}});
}

bool SzukajTowaruPoKodzie(TAdoQuery& q, const QString& kod)
{
    if (kod.isEmpty())
        return false;
    return OpenSql(q, {" select *,1 as src from CDN.Towary", "    where Twr_NieAktywny=0 and Twr_kod=:kod"}, {{"kod", kod}});
}

bool SzukajTowaruPoEan(TAdoQuery& q, const QString& ean)
{
    if (ean.isEmpty())
        return false;
    return OpenSql(q,
                {" select *,2 as src from CDN.Towary",
                 "    where Twr_NieAktywny=0 and Twr_EAN= :kod1 ",
                 " union ",
                 " select CDN.Towary.*,2 as src from CDN.Towary",
                 "\t      inner join CDN.TwrEan on TwE_TwrId=Twr_TwrId ",
                 "    where Twr_NieAktywny=0 and TwE_EAN= :kod2 "},
                {{"kod1", ean}, {"kod2", ean}});
}

bool SzukajTowaruPoKodzieDostawcy(TAdoQuery& q, const QString& kod)
{
    if (kod.isEmpty())
        return false;
    return OpenSql(q, {" select *,3 as src from CDN.Towary", "    where Twr_NieAktywny=0 and Twr_KodDostawcy= :kod "},
                {{"kod", kod}});
}

namespace {

// The goods table's remembered answers (null where the connection keeps none).
QHash<QString, QVariant>* PamiecTowarow(TAdoQuery& q)
{
    return q.Connection() ? q.Connection()->TableCache("CDN.Towary") : nullptr;
}

}  // namespace

bool JestTowarOKodzie(TAdoQuery& q, const QString& kod)
{
    if (kod.isEmpty())
        return false;
    const QString klucz = QStringLiteral("kod:") + kod;
    QHash<QString, QVariant>* pamiec = PamiecTowarow(q);
    if (pamiec)
        if (auto it = pamiec->constFind(klucz); it != pamiec->cend())
            return it->toBool();
    const bool jest = SzukajTowaruPoKodzie(q, kod);
    if (pamiec)
        pamiec->insert(klucz, jest);
    return jest;
}

QString KodTowaruPoKodzieDostawcy(TAdoQuery& q, const QString& kod)
{
    if (kod.isEmpty())
        return QString();
    const QString klucz = QStringLiteral("dostawcy:") + kod;
    QHash<QString, QVariant>* pamiec = PamiecTowarow(q);
    if (pamiec)
        if (auto it = pamiec->constFind(klucz); it != pamiec->cend())
            return it->toString();
    const QString twr = SzukajTowaruPoKodzieDostawcy(q, kod) ? q.AsString("Twr_Kod") : QString();
    if (pamiec)
        pamiec->insert(klucz, twr);
    return twr;
}

int IdTowaruPoKodzie(TAdoQuery& q, const QString& kod)
{
    if (kod.isEmpty())
        return -1;
    // One search of the code's unique index for every call: the discount
    // sheets that call this name mostly each goods once, and remembering
    // every answer (a key and an entry each) cost more than the search.
    static const QString kSql = QStringLiteral(" select Twr_TwrId from CDN.Towary\n    where Twr_NieAktywny=0 and Twr_kod=:kod");
    q.Close();
    q.SetSQL(kSql);
    q.ClearParams();
    q.SetParam(QStringLiteral("kod"), kod);
    q.Open();
    return q.IsEmpty() ? -1 : q.AsInteger(QStringLiteral("Twr_TwrId"));
}

bool SzukajTowaruPoKodzieDostawcyLubAtrybucie(TAdoQuery& q, const QString& kod, int kntId, const QString& atrKod)
{
    if (kod.isEmpty())
        return false;
    if (SzukajTowaruPoKodzieDostawcy(q, kod))
        return true;
    return OpenSql(q,
                {" SELECT tow.*,4 as src,TKA_WartoscTxt as txt FROM cdn.DefAtrybuty inner join CDN.TwrAtrybuty on "
                 "twa_deaid=dea_deaid and DeA_Zalezny=1 inner join CDN.TwrKntAtrybuty on tka_twaid=TwA_TwAId  inner "
                 "join CDN.Towary tow on (twr_twrid=TwA_TwrId and Twr_NieAktywny=0) where TKA_PodmiotTyp=1 and "
                 "TKA_PodmiotId=:knt and dea_kod=:kuk and  TKA_WartoscTxt=:kod "},
                {{"knt", kntId}, {"kuk", atrKod}, {"kod", kod}});
}

bool SzukajTowaruPoPlu(TAdoQuery& q, const QString& plu)
{
    if (plu.isEmpty())
        return false;
    return OpenSql(q, {" select *,5 as src from CDN.Towary", "    where Twr_NieAktywny=0 and Twr_PLU= :plu"}, {{"plu", plu}});
}

bool SzukajTowaruPoNumerzeKat(TAdoQuery& q, const QString& numerKat)
{
    if (numerKat.isEmpty())
        return false;
    return OpenSql(q, {" select *,6 as src from CDN.Towary", "    where Twr_NieAktywny=0 and Twr_NumerKat= :kod"},
                {{"kod", numerKat}});
}

bool SzukajGrupyTowaru(TAdoQuery& q, const QString& kod)
{
    if (kod.isEmpty())
        return false;
    return OpenSql(q, {" select * from CDN.TwrGrupy", "    where TwG_GIDTyp=-16 and TwG_Kod=:kod"}, {{"kod", kod}});
}

bool SzukajGrupyTowaruPoId(TAdoQuery& q, int gidNumer)
{
    return OpenSql(q, {" select * from CDN.TwrGrupy", "    where TwG_GIDTyp=-16 and TwG_GIDNumer=:id"}, {{"id", gidNumer}});
}

bool SzukajDefAtrybutu(TAdoQuery& q, const QString& kod, int typ)
{
    if (kod.isEmpty())
        return false;
    return OpenSql(q, {" select * from CDN.DefAtrybuty", "    where DeA_Typ=:typ and DeA_kod = :kod"}, {{"typ", typ}, {"kod", kod}});
}

bool SzukajKategorii(TAdoQuery& q, const QString& kodSzczegol, int typ)
{
    if (kodSzczegol.isEmpty())
        return false;
    return OpenSql(q, {" select * from CDN.Kategorie", "    where Kat_Typ=:typ and Kat_KodSzczegol = :kod"},
                {{"typ", typ}, {"kod", kodSzczegol}});
}

QString PozaOkresemObrachunkowym(TAdoQuery& q, qint64 oobId, const QString& dokument, const QDate& data)
{
    q.SetSQL("select OOb_Symbol, OOb_DataOtw, OOb_DataZam, OOb_Zamkniety from CDN.OkresyObrach where OOb_OObID = :id");
    q.SetParam("id", oobId);
    q.Open();
    if (q.IsEmpty())
        return QString();
    const QDate od = q.AsDateTime("OOb_DataOtw").date(), doo = q.AsDateTime("OOb_DataZam").date();
    const QString symbol = q.AsString("OOb_Symbol");
    // A posting without a date lies in no year: no year's date is put in its place.
    if (!data.isValid())
        return "Dekret " + dokument + " nie ma daty - nie można go zaksięgować w okresie obrachunkowym " + symbol + ".";
    // A closed year's books are final: nothing is posted into it any more.
    if (q.AsInteger("OOb_Zamkniety") != 0)
        return "Dekret " + dokument + " z datą " + data.toString("yyyy-MM-dd") + ": okres obrachunkowy " + symbol +
               " jest zamknięty - nie można w nim księgować.";
    if ((!od.isValid() || data >= od) && (!doo.isValid() || data <= doo))
        return QString();
    return "Dekret " + dokument + " z datą " + data.toString("yyyy-MM-dd") +
           " nie należy do wybranego okresu obrachunkowego " + symbol + " (od " +
           od.toString("yyyy-MM-dd") + " do " + doo.toString("yyyy-MM-dd") + ").";
}

bool SzukajDokVat(TAdoQuery& q, const QString& rejestr, const QString& nip, const QString& dokument, TCurrency netto)
{
    // The entry keeps the contractor's tax id as displayed (with dashes or
    // a country prefix): compared in the normal form of both sides.
    const QString n = NormalizujNip(nip);
    if (rejestr.isEmpty() || n.isEmpty() || dokument.isEmpty())
        return false;
    OpenSql(q,
            {" SELECT VaN_VaNID, VaN_KntNipE FROM CDN.VatNag ",
             "     where VaN_Rejestr=:rej and VaN_Dokument=:dok and VaN_RazemNetto=:netto "},
            {{"rej", rejestr}, {"dok", dokument}, {"netto", double(netto) / 10000.0}});
    const QStringList ids = IdsZNipem(q, "VaN_VaNID", {"VaN_KntNipE"}, n);
    if (ids.isEmpty()) {
        q.Close();
        return false;
    }
    return OpenSql(q, {" SELECT VaN_VaNID FROM CDN.VatNag ", "     where VaN_VaNID in (" + ids.join(',') + ")"}, {});
}

int PobierzIdDefAtrybutu(const QString& connStr, const QString& kod, int typ)
{
    if (kod.isEmpty())
        return -1;
    PrivateQuery p(connStr);
    if (!OpenSql(p.q, {" select * from CDN.DefAtrybuty", "    where DeA_Typ=:typ and DeA_kod = :kod"}, {{"typ", typ}, {"kod", kod}}))
        return -1;
    return p.q.AsInteger("DeA_DeaId");
}

int PobierzDefAtrybutu(const QString& connStr, const QString& kod, int typ, int& format)
{
    PrivateQuery p(connStr);
    if (!OpenSql(p.q, {" select * from CDN.DefAtrybuty ", " where DeA_Typ=:DeA_Typ and DeA_Kod=:Kod"}, {{"DeA_Typ", typ}, {"Kod", kod}}))
        return -1;
    format = p.q.AsInteger("DeA_Format");
    return p.q.AsInteger("DeA_DeAId");
}

bool PobierzAtrybutDok(const QString& connStr, const QString& kod, int dokId, QString& wartosc)
{
    if (kod.isEmpty())
        return false;
    PrivateQuery p(connStr);
    p.q.SetSQL(" select * from CDN.DokAtrybuty where DaT_Kod=:kod and DaT_TrNId=:dokid");
    p.q.SetParam("kod", kod);
    p.q.SetParam("dokid", dokId);
    LogToFile(p.q.SQL());
    LogToFile(QueryParamsToText(p.q));
    p.q.Open();
    if (p.q.IsEmpty())
        return false;
    wartosc = p.q.AsString("DaT_WartoscTxt");
    return true;
}

bool SzukajDokHaMag(const QString& connStr, int dokId)
{
    PrivateQuery p(connStr);
    return OpenSql(p.q, {" select * from CDN.TraNag", "    where Trn_TrnID = :kod"}, {{"kod", dokId}});
}

QList<DokumentPoNumerze> SzukajDokPoNumerze(const QString& connStr, const QString& numerPelny, int bufor, int typ)
{
    PrivateQuery p(connStr);
    QList<DokumentPoNumerze> wynik;
    if (!OpenSql(p.q,
                 {" select TrN_TrNID, TrN_DataDok, TrN_PodNazwa1 from CDN.TraNag",
                  "    where TrN_NumerPelny=:kod and TrN_Bufor=:bufor and TrN_TypDokumentu=:typ", " order by TrN_TrNID"},
                 {{"kod", numerPelny}, {"bufor", bufor}, {"typ", typ}}))
        return wynik;
    for (; !p.q.Eof(); p.q.Next()) {
        DokumentPoNumerze d;
        d.id = p.q.AsInteger("TrN_TrNID");
        const QDateTime data = p.q.Value("TrN_DataDok").toDateTime();
        d.data = data.isValid() ? data.date().toString("yyyy-MM-dd") : p.q.AsString("TrN_DataDok");
        d.podmiot = p.q.AsString("TrN_PodNazwa1");
        wynik << d;
    }
    return wynik;
}

void PoprzednieDokBufor(const QString& connStr, int dokId, int bufor, QString& lista)
{
    PrivateQuery p(connStr);
    p.q.SetSQL(QStringList{
        " select stare.* from CDN.TraNag nasz  inner join CDN.TraNag stare on stare.TrN_TS_Zal<=nasz.TrN_TS_Zal  and "
        "stare.TrN_Bufor=:bufor and stare.TrN_TrNID<nasz.TrN_TrNID  and stare.TrN_TypDokumentu=306  where "
        "nasz.TrN_TrNID=:id ",
        " order by stare.TrN_TS_Zal "});
    p.q.SetParam("bufor", bufor);
    p.q.SetParam("id", dokId);
    LogToFile(p.q.SQL());
    LogToFile(QueryParamsToText(p.q));
    p.q.Open();
    int n = 0;
    for (p.q.First(); !p.q.Eof() && n < 6; p.q.Next(), ++n) {
        if (!lista.isEmpty())
            lista += ", ";
        lista += p.q.AsString("Trn_NumerPelny");
    }
}

int SzukajKoduJpkV7(const QString& connStr, const QString& kod, int rodzaj)
{
    PrivateQuery p(connStr);
    QStringList sql{" select * from CDN.KodyJPKV7 ", " where KV7_Kod=:kod"};
    if (rodzaj > 0)
        sql << " and KV7_Rodzaj=:rodzaj";
    p.q.SetSQL(sql);
    p.q.SetParam("kod", kod);
    if (rodzaj > 0)
        p.q.SetParam("rodzaj", rodzaj);
    p.q.Open();
    return p.q.IsEmpty() ? -1 : p.q.AsInteger("KV7_KV7ID");
}

bool PoleRowneWartosci(const TAdoQuery& ds, const QString& field, const QString& valueWhenMissing, const QString& value)
{
    QString text;
    try {
        text = ds.AsString(field);
    } catch (const QzError&) {
        return value == valueWhenMissing;
    }
    return text.trimmed() == value;
}

bool PoleRowne(const TAdoQuery& ds, const QString& field, const QString& valueWhenMissing, const QString& value)
{
    return PoleRowneWartosci(ds, field, valueWhenMissing, value);
}
