#include "cash/shop/pcmarket.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/logjednostki.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/importyplikow.h"
#include "common/transakcjaodczytu.h"
#include "platform/db/connstr.h"
#include "platform/db/dberror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"
#include "core/outsidefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

const char* const kKasa =
    "case when kk.Numer > 2000 and kk.Numer < 4000 then '2' when kk.Numer > 4000 and kk.Numer < 6000 then '3' else '1' end";

QString Zmienne(const QStringList& names)
{
    QString s;
    for (const QString& n : names)
        s += "DECLARE @" + n + " VARCHAR(50);\n";
    for (const QString& n : names)
        s += "SET @" + n + " = :" + n + ";\n";
    return s;
}

// Older layout: reports (53) of tills with the day's withdrawals (54).
// Every report of the day is listed: a list cut to its first rows left the
// others of a large chain's day out of every run, the next run listing the
// same first ones again (already booked, so skipped).
QString ListaStaraRaporty(bool zKontrahentem, bool filtrSklepu)
{
    QStringList vars = {"tdok1", "tdok2", "data"};
    if (filtrSklepu)
        vars << "all_stores" << "tylko_sklep";
    return Zmienne(vars) +
           "select td.Data as DATA, kk.Numer as NR_SKLEPU, " + kKasa +
           " as NR_KASY,\n"
           " td.Razem - td.Kwota8 as SPRZEDAZ_GOTOWKA, td.Kwota8 as SPRZEDAZ_KARTA, wy.WYPLATA as WYPLATA,\n"
           " wy.nrwyplaty as nrwyplaty, td.DokId as dokid, td.NrDok as nrdok, kk.Nazwa as snazwa, td.Razem as SPRZEDAZ,\n"
           " kk.MagId as magid" +
           (zKontrahentem ? ", '' as NIP, '' as knazwa" : "") +
           "\n from %pfx%Dok td\n"
           " inner join %pfx%DokKasa dk on dk.DokId = td.DokId\n"
           " inner join %pfx%Kasa kk on kk.KasaId = dk.KasaId\n"
           " left join (select w.Data as wdata, wk.KasaId as wkasa, sum(w.Razem) as WYPLATA, min(w.NrDok) as nrwyplaty\n"
           "   from %pfx%Dok w inner join %pfx%DokKasa wk on wk.DokId = w.DokId\n"
           "   where w.TypDok = @tdok2 group by w.Data, wk.KasaId) wy on wy.wdata = td.Data and wy.wkasa = dk.KasaId\n"
           " where td.TypDok = @tdok1 and td.Data = @data" +
           (filtrSklepu ? " and (@all_stores = 1 or kk.Numer = @tylko_sklep)" : "") +
           "\n order by kk.MagId, kk.Numer";
}

QString ListaStaraFaktury()
{
    return Zmienne({"tdok1", "data", "all_stores", "tylko_sklep"}) +
           "select td.Data as DATA, kk.Numer as NR_SKLEPU, " + kKasa +
           " as NR_KASY,\n"
           " td.Razem - td.Kwota8 as SPRZEDAZ_GOTOWKA, td.Kwota8 as SPRZEDAZ_KARTA, '0' as WYPLATA, '' as nrwyplaty,\n"
           " td.DokId as dokid, td.NrDok as nrdok, kk.Nazwa as snazwa, td.Razem as SPRZEDAZ, kk.MagId as magid,\n"
           " knt.NIP as NIP, knt.Nazwa as knazwa, knt.Ulica as Ulica, knt.NrDomu as NrDomu, knt.NrLokalu as NrLokalu,\n"
           " knt.Kod as Kod, knt.Miasto as Miasto, knt.Poczta as Poczta, knt.Telefon as Telefon, knt.EMail as EMail\n"
           " from %pfx%Dok td\n"
           " inner join %pfx%DokKasa dk on dk.DokId = td.DokId\n"
           " inner join %pfx%Kasa kk on kk.KasaId = dk.KasaId\n"
           " inner join %pfx%DokKontr dkn on dkn.DokId = td.DokId\n"
           " inner join %pfx%Kontrahent knt on knt.KontrId = dkn.KontrId\n"
           " where td.TypDok = @tdok1 and td.Data = @data and (@all_stores = 1 or kk.Numer = @tylko_sklep)\n"
           " order by kk.MagId, kk.Numer";
}

QString ListaNowaRaporty()
{
    return Zmienne({"tdok1", "tdok2", "data", "all_stores", "tylko_sklep"}) +
           "select sd.Data as DATA, s.NrSklepu as NR_SKLEPU, sk.Numer as NR_KASY,\n"
           " sd.Razem - sd.Kwota8 as SPRZEDAZ_GOTOWKA, sd.Kwota8 as SPRZEDAZ_KARTA, wy.WYPLATA as WYPLATA,\n"
           " wy.nrwyplaty as nrwyplaty, sd.SklepDokId as dokid, sd.NrDok as nrdok, sa.Nazwa as snazwa,\n"
           " sd.Razem as SPRZEDAZ, sk.SklepMagId as magid, '' as NIP, '' as knazwa, sd.SklepId as sklepid\n"
           " from dbo.SklepDok sd\n"
           " inner join dbo.Sklep s on s.SklepId = sd.SklepId\n"
           " inner join dbo.SklepKasa sk on sk.SklepId = sd.SklepId and sk.KasaId = sd.KasaId and sk.Aktywny = 1\n"
           " inner join dbo.SklepKontr sa on sa.SklepId = sd.SklepId and sa.KontrId = sd.SklepId\n"
           " left join (select w.SklepId as wsklep, w.KasaId as wkasa, w.Data as wdata, sum(w.Razem) as WYPLATA,\n"
           "   min(w.NrDok) as nrwyplaty from dbo.SklepDok w where w.TypDok = @tdok2 and w.Aktywny = 1\n"
           "   group by w.SklepId, w.KasaId, w.Data) wy on wy.wsklep = sd.SklepId and wy.wkasa = sd.KasaId and wy.wdata = sd.Data\n"
           " where sd.Aktywny = 1 and sd.TypDok = @tdok1 and sd.Data = @data and (@all_stores = 1 or s.NrSklepu = @tylko_sklep)\n"
           " order by sk.SklepMagId, s.NrSklepu, sk.Numer";
}

QString ListaNowaFaktury()
{
    return Zmienne({"tdok1", "data", "all_stores", "tylko_sklep"}) +
           "select sd.Data as DATA, s.NrSklepu as NR_SKLEPU, sk.Numer as NR_KASY,\n"
           " sd.Razem - sd.Kwota8 as SPRZEDAZ_GOTOWKA, sd.Kwota8 as SPRZEDAZ_KARTA, '0' as WYPLATA, '' as nrwyplaty,\n"
           " sd.SklepDokId as dokid, sd.NrDok as nrdok, sa.Nazwa as snazwa, sd.Razem as SPRZEDAZ, sk.SklepMagId as magid,\n"
           " knt.NIP as NIP, knt.Nazwa as knazwa, knt.Ulica as Ulica, knt.NrDomu as NrDomu, knt.NrLokalu as NrLokalu,\n"
           " knt.Kod as Kod, knt.Miasto as Miasto, knt.Poczta as Poczta, knt.Telefon as Telefon, knt.EMail as EMail,\n"
           " sd.SklepId as sklepid\n"
           " from dbo.SklepDok sd\n"
           " inner join dbo.Sklep s on s.SklepId = sd.SklepId\n"
           " inner join dbo.SklepKasa sk on sk.SklepId = sd.SklepId and sk.KasaId = sd.KasaId and sk.Aktywny = 1\n"
           " inner join dbo.SklepKontr sa on sa.SklepId = sd.SklepId and sa.KontrId = sd.SklepId\n"
           " left join dbo.SklepKontr knt on knt.SklepId = sd.SklepId and knt.KontrId = sd.SklepKontrId\n"
           " where sd.Aktywny = 1 and sd.TypDok = @tdok1 and sd.Data = @data and (@all_stores = 1 or s.NrSklepu = @tylko_sklep)\n"
           " order by sk.SklepMagId, s.NrSklepu";
}

// The report's lines one by one, ordered by the terms they are grouped by
// (GrupujPozycje): the code, day, store, till, warehouse and the rate as
// stored (StawkaPozycji, which tells apart lines of one shown rate).
// Grouped by the database, SQLite sorted every report's lines into a
// temporary tree to group them and again to order the groups.
QString PozycjeStare()
{
    const QString kod = "case when tt.AsId <> 320 then '1' else tt.Kod end";
    // An invoice's lines are those of its own document: two invoices of one
    // till and day each hold only their own goods (a receipts report, with
    // all_documents 1, holds every receipt of the till and day).
    return Zmienne({"tdok1", "data", "nrsklepu", "nrkasy", "all_documents", "nrdokumentu"}) +
           "select td.Data as DATA, kk.Numer as NR_SKLEPU, " + QString(kKasa) + " as NR_KASY, pd.Stawka/100 as Stawka,\n " +
           kod +
           " as Kod, pd.IloscPlus as ilosc, pd.Wartosc as WartoscNetto,\n"
           " cast(pd.Wartosc*(100+(pd.Stawka/100))/100 as decimal(8,2)) as WartoscBrutto,\n"
           " case when tt.AsId <> 320 then N'Odzież' else tt.Nazwa end as Nazwa, kk.MagId as Magid,\n"
           " pd.Stawka as StawkaPozycji\n"
           // From the till to its documents to their positions: started at
           // the day's documents, each report's query read the documents of
           // every till of that day (the day's reports read in the square of
           // their number). SQLite keeps the order of a cross join; a
           // server plans it by its statistics as before (the conditions
           // are those of the inner joins, the rows the same).
           " from %pfx%Kasa kk\n"
           " cross join %pfx%DokKasa dk\n"
           " cross join %pfx%Dok td\n"
           " cross join %pfx%PozDok pd\n"
           " cross join %pfx%Towar tt\n"
           " where dk.KasaId = kk.KasaId and td.DokId = dk.DokId and pd.DokId = td.DokId and tt.TowId = pd.TowId\n"
           " and td.TypDok = @tdok1 and td.Data = @data and kk.Numer = @nrsklepu and " +
           kKasa +
           " = @nrkasy and (@all_documents = 1 or td.DokId = @nrdokumentu)\n"
           " order by " +
           kod + ", td.Data, kk.Numer, " + kKasa + ", kk.MagId, pd.Stawka";
}

QString PozycjeNowe()
{
    const QString kod = "case when tt.AsId not in (%LISTA_ASORT_NIE_ODZIEZ%) then '1' else tt.Kod end";
    // The store's id as well as its number: document ids are numbered per
    // store, so an invoice's lines are those of its own store's document.
    return Zmienne({"tdok1", "data", "nrsklepu", "nrkasy", "all_documents", "nrdokumentu", "sklepid"}) +
           "select sd.Data as DATA, s.NrSklepu as NR_SKLEPU, sk.Numer as NR_KASY, pd.Stawka/100 as Stawka,\n " + kod +
           " as Kod, pd.IloscPlus as ilosc, pd.Wartosc as WartoscNetto,\n"
           " cast(pd.Wartosc*(100+(pd.Stawka/100))/100 as decimal(8,2)) as WartoscBrutto,\n"
           " case when tt.AsId not in (%LISTA_ASORT_NIE_ODZIEZ%) then N'Odzież' else tt.Nazwa end as Nazwa,\n"
           " sk.SklepMagId as Magid, pd.Stawka as StawkaPozycji\n"
           " from dbo.SklepPozDok pd\n"
           " inner join dbo.SklepDok sd on sd.SklepId = pd.SklepId and sd.SklepDokId = pd.SklepDokId\n"
           " inner join dbo.Sklep s on s.SklepId = sd.SklepId\n"
           " inner join dbo.SklepKasa sk on sk.SklepId = sd.SklepId and sk.KasaId = sd.KasaId\n"
           " inner join dbo.SklepTowar st on st.SklepId = pd.SklepId and st.SklepTowId = pd.SklepTowId\n"
           " inner join dbo.Towar tt on tt.TowId = st.TowId\n"
           " where sd.TypDok = @tdok1 and sd.Data = @data and s.NrSklepu = @nrsklepu\n"
           "   and (@all_documents = 1 or sd.SklepDokId = @nrdokumentu) and sk.Numer = @nrkasy\n"
           "   and sd.SklepId = @sklepid\n"
           " order by " +
           kod + ", sd.Data, s.NrSklepu, sk.Numer, sk.SklepMagId, pd.Stawka";
}

// A sum as the databases' sum() gives it: nothing for no value, whole
// numbers summed as such, otherwise every value as a double in the order
// read.
class TSumaPola {
public:
    void Dodaj(const QVariant& v)
    {
        if (v.isNull())
            return;
        if (ile_++ == 0)
            pierwsza_ = v;
        const int typ = v.metaType().id();
        const bool calkowita = typ == QMetaType::Int || typ == QMetaType::LongLong || typ == QMetaType::UInt ||
                               typ == QMetaType::ULongLong;
        calkowite_ = calkowite_ && calkowita;
        if (calkowita)
            i_ += v.toLongLong();
        r_ += v.toDouble();
    }
    QVariant Wynik() const
    {
        if (ile_ <= 1)
            return pierwsza_;  // one value: itself, as read
        return calkowite_ ? QVariant(i_) : QVariant(r_);
    }

private:
    int ile_ = 0;
    QVariant pierwsza_;
    bool calkowite_ = true;
    qint64 i_ = 0;
    double r_ = 0;
};

// The report's lines (PozycjeStare, PozycjeNowe) grouped: one row per run
// of lines equal in the terms they are ordered by, with the quantity and
// values summed and the least name, in the columns the grouped query gave
// (without StawkaPozycji). A line alone in its group is the group's row as
// read. A dataset without those columns stays as read.
void GrupujPozycje(TAdoQuery& q)
{
    const QStringList pola = q.FieldNames();
    const auto nr = [&pola](const char* n) {
        for (int i = 0; i < pola.size(); ++i)
            if (pola[i].compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // The code first: lines of different goods differ there.
    const int klucz[] = {nr("Kod"), nr("StawkaPozycji"), nr("DATA"), nr("NR_SKLEPU"), nr("NR_KASY"), nr("Magid")};
    const int sumowane[] = {nr("ilosc"), nr("WartoscNetto"), nr("WartoscBrutto")};
    const int nazwa = nr("Nazwa");
    const int stawkaPozycji = klucz[1];
    for (int k : klucz)
        if (k < 0)
            return;
    for (int k : sumowane)
        if (k < 0)
            return;
    if (nazwa < 0)
        return;
    QStringList wynikowe = pola;
    wynikowe.removeAt(stawkaPozycji);
    QVector<QVector<QVariant>> wiersze = q.TakeRows();
    // The sums of the open group, made when a second line joins it.
    bool wiele = false;
    TSumaPola sumy[3];
    QVariant najmniejsza;
    qsizetype n = 0;  // rows kept: wiersze[n - 1] is the open group
    const auto zamknij = [&] {
        if (n == 0)
            return;
        QVector<QVariant>& g = wiersze[n - 1];
        if (wiele) {
            for (int i = 0; i < 3; ++i)
                g[sumowane[i]] = sumy[i].Wynik();
            g[nazwa] = najmniejsza;
        }
        g.removeAt(stawkaPozycji);
    };
    for (qsizetype i = 0; i < wiersze.size(); ++i) {
        QVector<QVariant>& w = wiersze[i];
        bool taSama = n > 0;
        for (int k = 0; taSama && k < 6; ++k)
            taSama = wiersze[n - 1][klucz[k]] == w[klucz[k]];
        if (!taSama) {
            zamknij();
            if (n != i)
                wiersze[n] = std::move(w);
            ++n;
            wiele = false;
            continue;
        }
        const QVector<QVariant>& g = wiersze[n - 1];
        if (!wiele) {
            for (int k = 0; k < 3; ++k) {
                sumy[k] = TSumaPola();
                sumy[k].Dodaj(g[sumowane[k]]);
            }
            najmniejsza = g[nazwa];
            wiele = true;
        }
        for (int k = 0; k < 3; ++k)
            sumy[k].Dodaj(w[sumowane[k]]);
        // The least text, as min() compares texts: by their characters.
        const QVariant& t = w[nazwa];
        if (!t.isNull() && (najmniejsza.isNull() || t.toString().compare(najmniejsza.toString()) < 0))
            najmniejsza = t;
    }
    zamknij();
    wiersze.resize(n);
    q.ReplaceRows(wynikowe, std::move(wiersze));
}

bool ZapiszLinie(const QString& plik, const QStringList& linie, QString& blad)
{
    // The settings hold the point-of-sale database's login and password.
    return WriteOwnerOnlyFile(plik, (linie.join("\r\n") + "\r\n").toUtf8(), &blad);
}

void UstawParam(TAdoQuery& q, const QString& name, const QVariant& v)
{
    for (const QString& p : q.ParamNames())
        if (p.compare(name, Qt::CaseInsensitive) == 0) {
            q.SetParam(p, v);
            return;
        }
}

}  // namespace

int PcmNumerSklepu(int nrSklepu, bool redukuj)
{
    int n = nrSklepu;
    while (redukuj && n > 2000)
        n -= 2000;
    return n;
}

QString PcmSymbolKasy(int sklep)
{
    return "NR" + QString::number(sklep).rightJustified(3, '0');
}

QString PcmWypelnijSzablon(const QString& szablon, const QString& pwd, const QString& usr, const QString& base,
                           const QString& server)
{
    QString s = szablon;
    const std::pair<const char*, QString> pary[] = {
        {"%PWD%", pwd}, {"%USR%", usr}, {"%BASE%", base}, {"%SERVER%", server}};
    for (const auto& [ph, v] : pary) {
        const int i = s.indexOf(QLatin1String(ph));
        if (i >= 0)
            s.replace(i, int(qstrlen(ph)), QuoteConnStrValue(v));
    }
    return s;
}

bool PcmPoprawnaListaAsort(const QString& lista)
{
    static const QRegularExpression re("^\\s*(\\d+\\s*(,\\s*\\d+\\s*)*)?$");
    return re.match(lista).hasMatch();
}

bool PcmPoprawnyPrefiks(const QString& prefiks)
{
    static const QRegularExpression re("^[A-Za-z_][A-Za-z0-9_]{0,62}\\.$");
    return re.match(prefiks).hasMatch();
}

TPcmImport::TPcmImport(TPcmWariant w) : Wariant(w), aCon("pcmarket")
{
    aq1.SetConnection(&aCon);
    aq2.SetConnection(&aCon);
    aqInternet_.SetConnection(&aCon);
}

QString TPcmImport::DomyslnySzablon()
{
    return "Provider=SQLOLEDB.1;Password=%PWD%;Persist Security Info=True;User ID=%USR%;Initial Catalog=%BASE%;Data "
           "Source=%SERVER%";
}

QString TPcmImport::Nazwa() const
{
    switch (Wariant) {
    case TPcmWariant::VaRar2: return "VaRar2";
    case TPcmWariant::VaRar3: return "VaRar3";
    default: return "Pcm2RapKas";
    }
}

QString TPcmImport::PlikUstawien() const
{
    switch (Wariant) {
    case TPcmWariant::VaRar2: return DataDir + "/pa2_cfg.txt";
    case TPcmWariant::VaRar3: return DataDir + "/pa3_cfg.txt";
    default: return DataDir + "/pcm2rapkas_cfg.txt";
    }
}

void TPcmImport::Zanotuj(const QString& text)
{
    if (!wWierszu_)
        return;
    if (text.startsWith(QLatin1String("Uwaga:")) || text.startsWith(QStringLiteral("Błąd")) ||
        text.startsWith(QStringLiteral("Nie udało")) || text.startsWith(QStringLiteral("Wystąpiły")))
        powodWiersza_ = text;
}

void TPcmImport::WriteLog(const QString& text)
{
    Zanotuj(text);
    LogToFile(text);
    if (Ladowanie)
        return;
    Memo2 += text + "\n";
    if (OnLog)
        OnLog(text);
}

TShopMemo TPcmImport::Memo()
{
    return [this](const QString& s) {
        Zanotuj(s);
        Memo2 += s + "\n";
        if (OnLog)
            OnLog(s);
    };
}

void TPcmImport::Pump()
{
    if (OnPump)
        OnPump();
}

void TPcmImport::WczytajUstawienia()
{
    const QString p = PlikUstawien();
    WriteLog("Wczytuję konfigurację z \"" + p + "\"");
    Pump();
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) {
        WriteLog("Błąd: nie udało się wczytać konfiguracji. Opis błędu: " + Cytat(FileErrorText(f)));
        if (Szablon.trimmed().isEmpty())
            Szablon = DomyslnySzablon();
        return;
    }
    const QStringList l = LinieTekstu(QString::fromUtf8(f.readAll()), SamotneCR::ZostajeWLinii);
    if (l.isEmpty()) {
        WriteLog("Uwaga - pusty plik konfiguracji ");
    } else {
        auto v = [&l](int n) { return l.value(n - 1); };
        if (Wariant == TPcmWariant::RapKas) {
            eserwer = v(1);
            ebaza = v(2);
            euser = v(3);
            epwd = UnscrambleStr(v(4));
            ekarty = v(5);
            Szablon = v(6);
        } else {
            ktow = v(1);
            ckg = v(2);
            eserwer = v(3);
            ebaza = v(4);
            euser = v(5);
            epwd = UnscrambleStr(v(6));
            Szablon = v(7);
            ekarty = v(8);
            if (Wariant == TPcmWariant::VaRar3) {
                edtAsort_NieOdziez = v(9).trimmed();
                const QString dom[3] = {"TOWARY HANDLOWE_CH", "TOWAR_HANDLWY_OUTLET", QStringLiteral("Grupa Główna")};
                ListaGrup.clear();
                for (int i = 0; i < 3; ++i) {
                    const QString g = v(10 + i).trimmed();
                    ListaGrup << (g.isEmpty() ? dom[i] : g);
                }
            }
        }
    }
    if (Szablon.trimmed().isEmpty())
        Szablon = DomyslnySzablon();
    WriteLog("Wczytano konfigurację z " + Cytat(p));
    if (Wariant == TPcmWariant::VaRar3)
        WriteLog("   ktow=" + Cytat(ktow) + " ckg=" + Cytat(ckg));
}

void TPcmImport::ZapiszUstawienia()
{
    QStringList l;
    if (Wariant == TPcmWariant::RapKas) {
        l << eserwer << ebaza << euser << ScrambleStr(epwd) << ekarty << Szablon;
    } else {
        l << ktow << ckg << eserwer << ebaza << euser << ScrambleStr(epwd) << Szablon << ekarty;
        if (Wariant == TPcmWariant::VaRar3) {
            l << edtAsort_NieOdziez;
            for (int i = 0; i < 3; ++i)
                l << ListaGrup.value(i);
        }
    }
    Pump();
    const QString p = PlikUstawien();
    WriteLog("Zapisuję konfigurację do " + Cytat(p));
    QString blad;
    if (!ZapiszLinie(p, l, blad)) {
        WriteLog("Błąd: nie udało się zapisać konfiguracji. Opis błędu: " + Cytat(blad));
        return;
    }
    WriteLog("Zapisano konfigurację do " + Cytat(p));
}

QString TPcmImport::ConnStr() const
{
    const QString szablon = Szablon.trimmed().isEmpty() ? DomyslnySzablon() : Szablon;
    return PcmWypelnijSzablon(szablon, epwd, euser, ebaza, eserwer);
}

bool TPcmImport::Polacz()
{
    try {
        if (Szablon.trimmed().isEmpty())
            Szablon = DomyslnySzablon();
        aCon.Close();
        aCon.SetConnectionString(ConnStr());
        if (DebugLevel >= 2)
            WriteLog(MaskConnectionString(ConnStr()));
        aCon.Open();
        WriteLog("ACpcm.connected!");
        return true;
    } catch (const QzError& e) {
        WriteLog("Błąd: nie udało się połączyć z bazą PCMarket. Opis błędu: " + Cytat(e.Message()));
        return false;
    }
}

QString TPcmImport::Prefiks() const
{
    const QString p = epfx.trimmed();
    return p.isEmpty() ? QString("dbo.") : p;
}

QString TPcmImport::SqlListy() const
{
    switch (Wariant) {
    case TPcmWariant::VaRar2: return Rodzaj == 302000 ? ListaStaraFaktury() : ListaStaraRaporty(true, true);
    case TPcmWariant::VaRar3: return Rodzaj == 302000 ? ListaNowaFaktury() : ListaNowaRaporty();
    default: return ListaStaraRaporty(false, false).replace("%pfx%", "dbo.");
    }
}

QString TPcmImport::SqlPozycji() const
{
    return Wariant == TPcmWariant::VaRar3 ? PozycjeNowe() : PozycjeStare();
}

QString TPcmImport::SqlInternet()
{
    return "SELECT trim(tt.tekst) as txt,kk.numer,kk.magid as magid FROM %pfx%TekstDok tt  inner join %pfx%Dok td on "
           "tt.DokId=td.DokId   inner join %pfx%DokKasa dk on dk.DokId=td.dokId   inner join %pfx%Kasa kk on "
           "dk.KasaId=kk.KasaId   where tt.znaczenie=1000   and tt.tekst like '%[;]%[;]%[;]3;%'   and td.typdok=21 and "
           "td.Data=:data and kk.numer=:sklep ";
}

void TPcmImport::Odswiez()
{
    QString pfx = "dbo.";
    if (Wariant == TPcmWariant::VaRar2) {
        pfx = Prefiks();
        // The prefix goes into the SQL text: only a name and "." are taken.
        if (!PcmPoprawnyPrefiks(pfx)) {
            WriteLog("Błąd: nieprawidłowy prefiks nazwy tabel źródłowych " + Cytat(pfx) +
                     " - dozwolona jest nazwa zakończona kropką, np. \"dbo.\".");
            return;
        }
        if (pfx != "dbo.")
            WriteLog("Uwaga, ustawiono prefiks nazwy tabel źródłowych na " + Cytat(pfx));
        else
            WriteLog("Domyślny prefiks nazwy tabel źródłowych: " + Cytat(pfx));
    }
    aq1.Close();
    aq2.Close();
    QString sql = SqlListy();
    sql.replace("%pfx%", pfx);
    aq1.SetSQL(sql);
    const bool raporty = Wariant == TPcmWariant::RapKas || Rodzaj != 302000;
    UstawParam(aq1, "tdok1", raporty ? 53 : 36);
    if (raporty)
        UstawParam(aq1, "tdok2", 54);
    UstawParam(aq1, "data", edata.trimmed());
    const QString sklep = tylko_sklep.trimmed();
    bool num = false;
    const int nr = sklep.toInt(&num);
    UstawParam(aq1, "all_stores", sklep.isEmpty() ? 1 : 0);
    UstawParam(aq1, "tylko_sklep", sklep.isEmpty() ? QVariant(0) : num ? QVariant(nr) : QVariant(sklep));
    if (Wariant == TPcmWariant::VaRar3 && DebugLevel >= 2)
        WriteLog(aq1.SQL());
    aq1.Open();
    if (Wariant == TPcmWariant::RapKas)
        WriteLog("Liczba elementów do importu:" + QString::number(aq1.RecordCount()));
    else
        WriteLog("Liczba elementów do importu: " + QString::number(aq1.RecordCount()) + ". Data: " + edata);
    if (Wariant != TPcmWariant::RapKas)
        PobierzPozycje();
    if (OnLista)
        OnLista();
}

bool TPcmImport::PobierzPozycje()
{
    aq2.Close();
    try {
        // The text is made (and its parts checked) again only when the
        // variant, prefix or assortment list changed, not for every report.
        const QString pfx = Wariant == TPcmWariant::VaRar2 ? Prefiks() : QString("dbo.");
        const QString lista = Wariant == TPcmWariant::VaRar3 ? edtAsort_NieOdziez.trimmed() : QString();
        const QString klucz = QString::number(int(Wariant)) + u'\n' + pfx + u'\n' + lista;
        if (klucz != sqlPozycjiKlucz_) {
            QString sql = SqlPozycji();
            sql.replace("%pfx%", pfx);
            if (Wariant == TPcmWariant::VaRar2 && !PcmPoprawnyPrefiks(pfx))
                throw QzError("nieprawidłowy prefiks nazwy tabel źródłowych " + Cytat(pfx));
            if (Wariant == TPcmWariant::VaRar3) {
                // The assortment ids go into the SQL text: digits and commas only.
                if (!PcmPoprawnaListaAsort(lista))
                    throw QzError("nieprawidłowa lista asortymentów " + Cytat(lista) +
                                  " - dozwolone są numery oddzielone przecinkami");
                sql.replace("%LISTA_ASORT_NIE_ODZIEZ%", lista.isEmpty() ? QString("-1") : lista);
            }
            sqlPozycji_ = sql;
            sqlPozycjiKlucz_ = klucz;
        }
        if (!aq1.Active() || aq1.IsEmpty() || aq1.Eof())
            return false;
        aq2.SetSQL(sqlPozycji_);
        QDateTime data;
        DataZTekstu(aq1.AsString("DATA"), data);
        QDate d = data.date();
        if (wczorajszy_raport) {
            d = d.addDays(-1);
            WriteLog("UWAGA: pozycje dla raportu " + Cytat(aq1.AsString("nrdok")) + " zostaną pobrane z dnia " +
                     d.toString("yyyy-MM-dd"));
        }
        UstawParam(aq2, "tdok1", Rodzaj == 302000 ? 36 : 21);
        UstawParam(aq2, "data", d.toString("yyyy-MM-dd"));
        UstawParam(aq2, "nrsklepu", aq1.AsInteger("NR_SKLEPU"));
        UstawParam(aq2, "nrkasy", aq1.AsString("NR_KASY"));
        UstawParam(aq2, "all_documents", Rodzaj == 302000 ? 0 : 1);
        UstawParam(aq2, "nrdokumentu", Rodzaj == 302000 ? aq1.AsInteger("dokid") : 0);
        UstawParam(aq2, "sklepid", aq1.HasField("sklepid") ? aq1.AsInteger("sklepid") : 0);
        if (Wariant == TPcmWariant::VaRar3 && DebugLevel >= 2)
            WriteLog(aq2.SQL());
        aq2.Open();
        GrupujPozycje(aq2);
        return true;
    } catch (const QzError& e) {
        WriteLog("Błąd pobierania pozycji raportu: " + e.Message());
        return false;
    }
}

void TPcmImport::NaWiersz(int recNo)
{
    if (!aq1.Active() || recNo < 1)
        return;
    aq1.First();
    while (aq1.RecNo() < recNo && !aq1.Eof())
        aq1.Next();
    if (Wariant != TPcmWariant::RapKas)
        PobierzPozycje();
    if (OnLista)
        OnLista();
}

void TPcmImport::Nastepny()
{
    aq1.Next();
    if (Wariant != TPcmWariant::RapKas)
        PobierzPozycje();
    if (OnLista)
        OnLista();
}

double TPcmImport::GetInternetSell(const QString& data, int numerSklepu)
{
    double suma = 0;
    try {
        // Asked for every report: the text is made (and the prefix checked)
        // again only when the prefix changed, and one query object runs it.
        const QString pfx = Prefiks();
        if (pfx != sqlInternetPfx_ || sqlInternet_.isEmpty()) {
            if (!PcmPoprawnyPrefiks(pfx))
                throw QzError("nieprawidłowy prefiks nazwy tabel źródłowych " + Cytat(pfx));
            sqlInternet_ = SqlInternet();
            sqlInternet_.replace("%pfx%", pfx);
            sqlInternetPfx_ = pfx;
        }
        TAdoQuery& q = aqInternet_;
        q.Close();
        q.SetSQL(sqlInternet_);
        q.SetParam("data", data);
        q.SetParam("sklep", numerSklepu);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            TSplitFields f;
            SplitDelimited(q.AsString("txt"), ";", f, true);
            double v = 0;
            if (!KwotaZTekstu(f[3], v))
                throw QzError("'" + f[3] + "' nie jest poprawną liczbą", "EConvertError");
            suma += v;
        }
        q.Close();
    } catch (const QzError& e) {
        aqInternet_.Close();
        WriteLog(" get internet sell error:" + e.Message());
    }
    return std::round(suma * 10000.0) / 10000.0;
}

void TPcmImport::Importuj()
{
    Rozliczenie.Wyczysc();
    tylko_sklep = tylko_sklep.trimmed();
    if (Wariant == TPcmWariant::VaRar3) {
        WriteLog("Import:    ktow=" + Cytat(ktow) + " ckg=" + Cytat(ckg) + "  kntk=" + Cytat(ekarty) + " skl=" +
                 Cytat(tylko_sklep));
        if (aq1.Active() && !aq1.Eof())
            WriteLog("Wartość nagłówka: " + aq1.AsString("SPRZEDAZ"));
    }
    STOPFLAGA = 0;
    const auto uwagi = [this] {
        wczorajszy_raport = false;
        if (Wariant == TPcmWariant::VaRar3 && (Memo2.contains("Uwaga:") || Memo2.contains(QStringLiteral("Błąd"))) &&
            OnWarning)
            OnWarning("Wykryto uwagi lub błędy importu. Przejrzyj uważnie raport z przebiegu operacji...");
    };
    try {
        ImportujListe();
    } catch (...) {
        uwagi();  // also when an error ended the run
        throw;
    }
    if (Wariant == TPcmWariant::RapKas)
        WriteLog("Przetwarzanie zakończone");
    uwagi();
}

void TPcmImport::ImportujListe()
{
    TShopLookupCache cache;
    rejestrGotowy_ = false;
    if (!aq1.Active())
        Rozliczenie.NieOdczytano(QStringLiteral("lista raportów"),
                                 QStringLiteral("lista nie została pobrana z bazy PCMarket - odśwież listę"));
    if (aq1.Active() && !aq1.IsEmpty() && !aq1.Eof()) {
        // Several reports go into one transaction (a commit per report was a
        // cost of its own): each report stays a unit of its own inside it,
        // and the log lines of a batch are written once it committed, so the
        // log never names a document that a kill left out of the database.
        constexpr int kBatchReports = 50;
        constexpr qint64 kBatchMs = 200;
        std::optional<TLogJednostki> logPartii;
        // The source database is read in one read transaction per batch:
        // each report's positions query (and its internet sales) took and
        // let go of the file's lock and checked its cache on its own. The
        // batch's end lets go of it, so a point-of-sale program writing the
        // file waits no longer than a batch.
        std::optional<TTransakcjaOdczytu> odczytZrodla;
        QElapsedTimer czasPartii;
        int wPartii = 0;
        int zaksiegowaneWPartii = 0;  // reports of the batch booked, counted once it committed
        int pierwszyWPartii = 0;      // the list's row the batch began at
        auto zatwierdz = [&] {
            odczytZrodla.reset();
            const int n = zaksiegowaneWPartii;
            zaksiegowaneWPartii = 0;
            if (!logPartii) {
                Rozliczenie.Zaksiegowano(n);
                return;
            }
            try {
                Baza->CommitBatch();
            } catch (const QzError& e) {
                logPartii.reset();  // its lines are written as rolled back
                WriteLog("Nie udało się zatwierdzić zaimportowanych raportów - zmiany wycofano. Opis: " + Cytat(e.Message()));
                Rozliczenie.Cofnieto(n, "nie udało się zatwierdzić zaimportowanych raportów: " + e.Message());
                if (BladZatrzymujePrace(e)) {
                    // The run ends here; the list goes back to the batch's
                    // first report, so the next run begins with what this
                    // batch did not keep.
                    NaWiersz(pierwszyWPartii);
                    throw;
                }
                return;
            }
            logPartii->Zatwierdz();
            logPartii.reset();
            Rozliczenie.Zaksiegowano(n);
        };
        int ile = cbAutomat ? aq1.RecordCount() : 1;
        // The stop as the loop met it: the program's flag reads as set only
        // while it closes the windows, which may be over when the loop ends.
        bool przerwany = false, przezOsobe = false;
        try {
            while (!aq1.Eof() && ile > 0) {
                if (STOPFLAGA != 0) {
                    przerwany = true;
                    przezOsobe = STOPFLAGA.UstawionaWOknie();
                    break;
                }
                --ile;
                if (!logPartii && Baza) {
                    logPartii.emplace();
                    pierwszyWPartii = aq1.RecNo();
                    try {
                        Baza->BeginBatch();
                    } catch (const QzError& e) {
                        // The company held by another program or a disk
                        // without room: no report would fare better.
                        if (BladZatrzymujePrace(e)) {
                            logPartii.reset();
                            throw;
                        }
                        // Without a batch every report commits by itself, as its unit.
                        WriteLog("Błąd: " + e.Message());
                    }
                    czasPartii.start();
                    wPartii = 0;
                }
                if (!odczytZrodla)
                    odczytZrodla.emplace(&aCon);
                Rozliczenie.Przeczytano();
                const QString co = (Rodzaj == 302000 && Wariant != TPcmWariant::RapKas ? "faktura " : "raport ") +
                                   Cytat(aq1.AsString("nrdok")) + " (sklep " + aq1.AsString("NR_SKLEPU") + ", kasa " +
                                   aq1.AsString("NR_KASY") + ", ID PCMarket " + aq1.AsString("dokid") + ")";
                TWynikWiersza wynik = TWynikWiersza::Odrzucony;
                powodWiersza_.clear();
                wWierszu_ = true;
                QString juzBylo;
                try {
                    wynik = ImportujWiersz();
                    juzBylo = powodWiersza_;
                } catch (const QzError& e) {
                    // An error no later report escapes stops the run here
                    // (the report's unit was rolled back); the window says so.
                    if (BladZatrzymujePrace(e))
                        throw;
                    WriteLog("Błąd: " + e.Message());
                }
                wWierszu_ = false;
                if (wynik == TWynikWiersza::Zaksiegowany) {
                    ++zaksiegowaneWPartii;
                } else if (wynik == TWynikWiersza::JuzByl) {
                    Rozliczenie.JuzByl(co, juzBylo);
                } else {
                    Rozliczenie.Odrzucono(co, powodWiersza_.isEmpty()
                                                  ? QStringLiteral("dokumenty raportu nie zostały utworzone - szczegóły w logu")
                                                  : powodWiersza_);
                }
                Nastepny();
                Pump();
                if (wynik != TWynikWiersza::Odrzucony) {
                    WriteLog("Przetwarzanie zakończone");
                    if (!cbAutomat)
                        break;
                } else {
                    WriteLog("Błąd przetwarzania dokumentu");
                }
                if (++wPartii >= kBatchReports || czasPartii.elapsed() >= kBatchMs)
                    zatwierdz();
            }
        } catch (...) {
            wWierszu_ = false;
            // The reports before stay imported; a batch that cannot be
            // committed either ends the run with its own error.
            zatwierdz();
            throw;
        }
        zatwierdz();
        if (przerwany) {
            // The person's "Przerwij", or the program closing the window.
            WriteLog(przezOsobe ? QStringLiteral("Import przerwany przez użytkownika.") : TekstPrzerwania());
            Rozliczenie.Przerwano();
        }
    }
}

QString TPcmImport::KluczWiersza() const
{
    if (Wariant == TPcmWariant::VaRar3)
        return ebaza + ":" + aq1.AsString("sklepid") + ":" + aq1.AsString("dokid");
    return ebaza + ":" + aq1.AsString("dokid");
}

QString TPcmImport::ModulRejestru() const
{
    return Nazwa() + "/" + QString::number(Rodzaj);
}

bool TPcmImport::ZarejestrowanyWiersz(TRejestrImportowPlikow& rejestr, QString& gdzieKiedy,
                                      QList<qint64>* zastepowane)
{
    const QString nrdok = aq1.AsString("nrdok");
    if (const std::optional<TWpisImportu> w =
            rejestr.Wpisy({TozsamoscZrodla(KluczWiersza())}, QString(), zastepowane).value(0)) {
        gdzieKiedy = "zaimportowano już " + w->kiedy.toString("yyyy-MM-dd HH:mm:ss") + " z bazy " + Cytat(ebaza);
        return true;
    }
    QDateTime kiedy;
    QString dokumenty;
    // An older version keyed the newer layout's reports by the document id
    // alone (numbered per store) and recorded the report's number with it:
    // such a record stands for the report of that id and number.
    if (Wariant == TPcmWariant::VaRar3 &&
        rejestr.Wpis(TozsamoscZrodla(ebaza + ":" + aq1.AsString("dokid")), QString(), kiedy, dokumenty) &&
        dokumenty == nrdok) {
        gdzieKiedy = "zaimportowano już " + kiedy.toString("yyyy-MM-dd HH:mm:ss") + " z bazy " + Cytat(ebaza) +
                     " (zapis wcześniejszej wersji programu)";
        return true;
    }
    return false;
}

TPcmImport::TWynikWiersza TPcmImport::ImportujWiersz()
{
    if (!NowaSesja || !Baza) {
        WriteLog("Błąd: brak sesji Optimy - import nie jest możliwy.");
        return TWynikWiersza::Odrzucony;
    }
    // A report row booked before (the same day run again, a run after a
    // crash) is recognised by its identity in the point-of-sale database;
    // the record is written with the row's documents, in the same unit, and
    // names them, so a report whose documents were deleted in the ERP may be
    // booked again. The check is made inside the unit, under its write lock.
    const QString nrdok = aq1.AsString("nrdok");
    TRejestrImportowPlikow rejestr(*Baza, ModulRejestru());
    const auto juzByl = [&](const QString& gdzieKiedy) {
        const QString co = Rodzaj == 302000 && Wariant != TPcmWariant::RapKas ? "Faktura " : "Raport ";
        WriteLog(co + Cytat(nrdok) + " już zaimportowany (" + gdzieKiedy.mid(QStringLiteral("zaimportowano już ").size()) +
                 ") - pomijam, nie zostanie zaimportowany ponownie.");
        powodWiersza_ = gdzieKiedy;
        return TWynikWiersza::JuzByl;
    };
    // Asked outside a unit for the run's first row (the register's table is
    // made there, not in a unit that a failing report rolls back); every row
    // is asked inside its unit, where the answer holds.
    QString gdzieKiedy;
    if (!rejestrGotowy_) {
        const bool byl = ZarejestrowanyWiersz(rejestr, gdzieKiedy);
        rejestrGotowy_ = true;
        if (byl)
            return juzByl(gdzieKiedy);
    }
    // The row's documents and records are one unit: all or nothing; its log
    // lines are written once it committed.
    TLogJednostki logJednostki;
    TJednostkaPracy jednostka(*Baza);
    // The records of the row's key whose booked rows were all deleted, as
    // this look-up found them: its new record replaces them without reading
    // the register again.
    QList<qint64> zastepowane;
    if (ZarejestrowanyWiersz(rejestr, gdzieKiedy, &zastepowane)) {
        jednostka.Wycofaj();
        // Nothing was written in the unit: the line that says so is the run's.
        logJednostki.Zatwierdz();
        return juzByl(gdzieKiedy);
    }
    QList<TObiektImportu> obiekty;
    auto sesja = NowaSesja();
    const bool ok =
        Wariant == TPcmWariant::RapKas ? WierszRaportu(sesja, obiekty) : WierszDokumentow(sesja, obiekty);
    if (!ok) {
        jednostka.Wycofaj();
        return TWynikWiersza::Odrzucony;
    }
    rejestr.ZapiszWiele({{TozsamoscZrodla(KluczWiersza()), QString(), nrdok, obiekty}}, &zastepowane);
    jednostka.Zatwierdz();
    logJednostki.Zatwierdz();
    return TWynikWiersza::Zaksiegowany;
}

bool TPcmImport::WierszDokumentow(const std::shared_ptr<erp::Session>& sesja, QList<TObiektImportu>& obiekty)
{
    const int sklep = PcmNumerSklepu(aq1.AsInteger("NR_SKLEPU"), Wariant == TPcmWariant::VaRar2);
    const QString symbol = PcmSymbolKasy(sklep);
    const QString nrdok = aq1.AsString("nrdok");
    // The internet sales of the report's own till: looked up by the store
    // number, the sales of till 1 would be booked again with every other
    // till's report of that store.
    const double internet =
        Wariant == TPcmWariant::VaRar2 && Rodzaj == 305000 ? GetInternetSell(edata, aq1.AsInteger("NR_SKLEPU")) : 0;
    TSumaRaportu suma;
    TAdoQuery lookup(Baza);
    const TShopMemo memo = Memo();
    bool ok = true;
    struct TPlan {
        QString uwagi, kod, grupa;
    };
    QList<TPlan> plan;
    if (Wariant == TPcmWariant::VaRar2) {
        plan << TPlan{nrdok + " - chemia", QString(), QString()};
    } else {
        for (int i = 0; i < 3 && i < ListaGrup.size(); ++i) {
            const QString g = ListaGrup[i].trimmed();
            if (!g.isEmpty())
                plan << TPlan{nrdok + " - " + g, QString(), g};
        }
    }
    plan << TPlan{nrdok + QStringLiteral(" - odzież"), "1", QString()};
    // The last document with positions closes the report: its receipts add up to the till's total.
    int zamykajacy = -1;
    for (int i = 0; i < plan.size(); ++i)
        if (PozycjeDokumentu(lookup, aq2, plan[i].kod, plan[i].grupa) > 0)
            zamykajacy = i;
    for (int i = 0; i < plan.size() && ok; ++i)
        ok = DodajDokumentZeSklepu(sesja, aq1, Rodzaj, QStringLiteral("gotówka"), plan[i].uwagi, aq2, plan[i].kod,
                                   plan[i].grupa, lookup, ktow, ckg, suma, i == zamykajacy, memo, &obiekty);
    if (!ok || Rodzaj != 305000)
        return ok;

    QDateTime data;
    if (!DataZTekstu(aq1.AsString("DATA"), data)) {
        WriteLog("Brak pola \"DATA\" - przyjmuję datę bieżącą");
        data = QDateTime::currentDateTime();
    }
    // KW records only with the documents they belong to.
    const QString karta = aq1.AsString("SPRZEDAZ_KARTA").trimmed();
    double kwota = 0;
    if (!karta.isEmpty() && !KwotaZTekstu(karta, kwota)) {
        WriteLog("Błąd konwersji kwoty na KW: " + Cytat(karta) + " nie jest poprawną liczbą");
        return false;
    }
    if (kwota > 0) {
        WriteLog(QStringLiteral("KW na kwotę \"SPRZEDAŻ_KARTA\": ") + Cytat(karta));
        if (!DodajZapisKB(sesja, lookup, symbol, -1, kwota, nrdok, data, ekarty, memo, &obiekty))
            return false;
    }
    if (internet > 0 && !karta.isEmpty()) {
        WriteLog("KW na kwotę \"Internet sell\": " + Cytat(KwotaTekst(internet)));
        if (!DodajZapisKB(sesja, lookup, symbol, -1, internet, "IS:" + nrdok, data, ekarty, memo, &obiekty))
            return false;
    }
    // A report without withdrawals has none to book: no KW and no error.
    const QString wyplata = aq1.AsString("WYPLATA").trimmed();
    if (!wyplata.isEmpty()) {
        double w = 0;
        if (!KwotaZTekstu(wyplata, w)) {
            WriteLog("Błąd konwersji kwoty wypłaty: " + Cytat(wyplata) + " nie jest poprawną liczbą");
            return false;
        }
        WriteLog("wypłata: " + Cytat(wyplata));
        if (!DodajZapisKB(sesja, lookup, symbol, -1, w, nrdok, data, QString(), memo, &obiekty))
            return false;
    }
    return true;
}

bool TPcmImport::WierszRaportu(const std::shared_ptr<erp::Session>& sesja, QList<TObiektImportu>& obiekty)
{
    const int sklep = PcmNumerSklepu(aq1.AsInteger("NR_SKLEPU"), true);
    const QString symbol = PcmSymbolKasy(sklep);
    TAdoQuery lookup(Baza);
    QDateTime data;
    if (!DataZTekstu(aq1.AsString("DATA"), data)) {
        WriteLog("Brak pola \"DATA\" - przyjmuję datę bieżącą");
        data = QDateTime::currentDateTime();
    }
    if (!DodajRaportKB(sesja, symbol, data.date(), data.date())) {
        WriteLog("Błąd: nie utworzono raportu kasowego dla rachunku " + Cytat(symbol));
        return false;
    }
    const QString nrdok = aq1.AsString("nrdok");
    const QString gotowka = aq1.AsString("SPRZEDAZ_GOTOWKA").trimmed();
    WriteLog(QStringLiteral("KP na kwotę \"SPRZEDAŻ_GOTÓWKA\": ") + Cytat(gotowka) + "/" + Cytat(nrdok));
    if (!gotowka.isEmpty()) {
        double v = 0;
        if (!KwotaZTekstu(gotowka, v)) {
            WriteLog("Błąd konwersji kwoty na KP: " + Cytat(gotowka) + " nie jest poprawną liczbą");
            return false;
        }
        if (!DodajZapisKB(sesja, lookup, symbol, 1, v, nrdok, data, QString(), Memo(), &obiekty))
            return false;
    }
    const QString wyplata = aq1.AsString("WYPLATA").trimmed();
    const QString nrwyplaty = aq1.AsString("nrwyplaty");
    WriteLog("KW na kwotę \"WYPLATA\": " + Cytat(wyplata) + "/" + Cytat(nrwyplaty));
    if (!wyplata.isEmpty()) {
        double v = 0;
        if (!KwotaZTekstu(wyplata, v)) {
            WriteLog("Błąd konwersji kwoty wypłaty: " + Cytat(wyplata) + " nie jest poprawną liczbą");
            return false;
        }
        if (!DodajZapisKB(sesja, lookup, symbol, -1, v, nrwyplaty, data, QString(), Memo(), &obiekty))
            return false;
    }
    return true;
}
