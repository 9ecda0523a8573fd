/*
 * Finds the contractor of an import record by trying the keys of TDanePodmiotu in a fixed order.
 * Each key becomes a query on CDN.Kontrahenci whose rows turn into candidates, and Wybierz either
 * picks one active candidate or builds a refusal naming an inactive one. Candidate lists are kept
 * per key in the connection's table cache for CDN.Kontrahenci, except for attribute lookups.
 * ZnajdzLubDodajKontrahenta runs the search, then the checks of PrzeszkodaNowegoKontrahenta, then
 * the caller's add callback, then a second search, so an added contractor is returned only when
 * the same rule finds it again. Every function opens and closes the one TAdoQuery it is given, in
 * turn.
 */
#include "common/podmiotimportu.h"

#include "common/lookups.h"
#include "common/sqlcall.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "platform/db/adoconnection.h"
#include "platform/db/dberror.h"
#include "platform/db/adodataset.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace {

// Code of the catch-all contractor: Kandydaci drops its rows from every key, and
// IdKontrahentaBezDanych looks it up by this exact code.
const QString kOgolny = QStringLiteral("!NIEOKREŚLONY!");

// One contractor holding a key, as the choice among several needs it.
struct TKandydat {
    qint64 id = 0;
    QString kod, nip;
    bool aktywny = true;
    // Raw values of Knt_PodatekVat and Knt_ZakazDokumentowHaMag; Wybierz ranks a higher vat first
    // and a lower zakaz first.
    int vat = 1, zakaz = 0;
};

// Prefers the EU form of the tax id and adds the country code unless it is already there. NipE
// "123456789" with country "DE" gives "DE123456789", NipE "DE123456789" is kept as it is, and an
// empty NipE falls back to the trimmed Knt_Nip.
QString NipKandydata(const TAdoQuery& q)
{
    const QString e = q.AsString("Knt_NipE").trimmed();
    const QString kraj = q.AsString("Knt_NipKraj").trimmed();
    if (!e.isEmpty())
        return kraj.isEmpty() || e.startsWith(kraj, Qt::CaseInsensitive) ? e : kraj + e;
    return q.AsString("Knt_Nip").trimmed();
}

// The candidates are remembered by the connection, one list of texts per key
// (id, code, tax id, active, VAT payer, barred), for as long as no
// contractor changes: an import asks for the same few parties record after
// record.
QVariant DoPamieci(const QList<TKandydat>& k)
{
    QVariantList l;
    for (const TKandydat& c : k)
        l << QStringList{QString::number(c.id), c.kod, c.nip, c.aktywny ? "1" : "0", QString::number(c.vat),
                         QString::number(c.zakaz)};
    return l;
}

// Expects exactly the six texts per entry that DoPamieci writes, in the order of the TKandydat
// fields, because the brace initialisation fills the fields by position.
QList<TKandydat> ZPamieci(const QVariant& v)
{
    QList<TKandydat> k;
    for (const QVariant& e : v.toList()) {
        const QStringList s = e.toStringList();
        k.append({s[0].toLongLong(), s[1], s[2], s[3] == QLatin1String("1"), s[4].toInt(), s[5].toInt()});
    }
    return k;
}

// The shared select head: each caller appends its own where lines, and these columns are the ones
// Kandydaci and NipKandydata read.
const QStringList& Kolumny()
{
    static const QStringList k = {
        " select Knt_KntId, Knt_Kod, Knt_Nip, Knt_NipE, Knt_NipKraj, Knt_Nieaktywny, Knt_PodatekVat,",
        "        Knt_ZakazDokumentowHaMag from CDN.Kontrahenci"};
    return k;
}

// The candidates of one key: `czytaj` opens the query; `pasuje` keeps a row
// (the tax id's normal form, which no pattern of the database decides).
QList<TKandydat> Kandydaci(TAdoQuery& q, const QString& klucz, const std::function<void()>& czytaj,
                           const std::function<bool(const TAdoQuery&)>& pasuje = nullptr, bool pamietaj = true)
{
    // The cache is consulted only when remembering is asked for and the query has a connection;
    // otherwise every call runs the query.
    QHash<QString, QVariant>* pamiec =
        pamietaj && q.Connection() ? q.Connection()->TableCache("CDN.Kontrahenci") : nullptr;
    // The key of the cache entry, e.g. "Knt_Ean:590" becomes "podmiot:Knt_Ean:590"; the prefix
    // keeps these entries apart from "podmiot-bez-danych".
    const QString k = QStringLiteral("podmiot:") + klucz;
    if (pamiec)
        if (auto it = pamiec->constFind(k); it != pamiec->cend())
            return ZPamieci(*it);
    // Runs only on a cache miss. An empty list is cached too, so a key that no contractor holds is
    // not queried again while the entry lives.
    czytaj();
    QList<TKandydat> wynik;
    for (q.First(); !q.Eof(); q.Next()) {
        // The row filter runs before the catch-all check and decides on the raw columns of the
        // row.
        if (pasuje && !pasuje(q))
            continue;
        if (q.AsString("Knt_Kod").compare(kOgolny, Qt::CaseInsensitive) == 0)
            continue;
        wynik.append({q.Value("Knt_KntId").toLongLong(), q.AsString("Knt_Kod"), NipKandydata(q),
                      q.AsInteger("Knt_Nieaktywny") == 0, q.AsInteger("Knt_PodatekVat"),
                      q.AsInteger("Knt_ZakazDokumentowHaMag")});
    }
    // The query is closed before returning so that the next key, or the next function, can reopen
    // the same TAdoQuery.
    q.Close();
    if (pamiec)
        pamiec->insert(k, DoPamieci(wynik));
    return wynik;
}

QList<TKandydat> PoNip(TAdoQuery& q, const QString& nip)
{
    // A tax id whose normal form is empty yields no candidates and runs no query.
    const QString n = NormalizujNip(nip);
    if (n.isEmpty())
        return {};
    // A foreign id keeps its country apart ("DE" and "123456789"): the
    // number alone narrows the rows, the whole id then decides.
    const bool kraj = n.size() > 2 && n[0].isLetter() && n[1].isLetter();
    // wzorBez drops a two-letter country, so "DE123456789" also narrows to rows whose NipE holds
    // only "123456789"; the row filter then compares whole normal forms.
    const QString wzor = NipLike(n), wzorBez = NipLike(kraj ? n.mid(2) : n);
    return Kandydaci(
        q, "nip:" + n,
        [&] {
            OpenSql(q, Kolumny() + QStringList{"    where Knt_Nip like :w1 or Knt_NipE like :w2 or Knt_NipE like :w3"},
                    {{"w1", wzor}, {"w2", wzor}, {"w3", wzorBez}});
        },
        [&n](const TAdoQuery& r) {
            const QString e = NormalizujNip(r.AsString("Knt_NipE"));
            // A row matches by Knt_Nip alone, by NipE alone, or by country code plus NipE, each
            // taken in normal form.
            return NormalizujNip(r.AsString("Knt_Nip")) == n || e == n ||
                   (!e.isEmpty() && NormalizujNip(r.AsString("Knt_NipKraj") + e) == n);
        });
}

QList<TKandydat> PoKoncie(TAdoQuery& q, const QString& konto)
{
    // As the company keeps it (the ERP's comparison, letter case aside):
    // the account columns are the index the statements search by.
    const QString nr = konto.trimmed();
    if (nr.isEmpty())
        return {};
    // The same account is bound under two parameter names, one for each place it appears in the
    // statement.
    return Kandydaci(q, "konto:" + nr, [&] {
        OpenSql(q,
                Kolumny() + QStringList{"    where Knt_PodmiotTyp = 1 and (Knt_RachunekNr0 = :nr1 or Knt_KntId in (",
                                        "      select SPL_PodmiotID from CDN.SchematPlatnosci",
                                        "       where SPL_PodmiotTyp = 1 and SPL_RachunekNr0 = :nr2))"},
                {{"nr1", nr}, {"nr2", nr}});
    });
}

QList<TKandydat> PoKolumnie(TAdoQuery& q, const char* kolumna, const QString& wartosc)
{
    const QString w = wartosc.trimmed();
    if (w.isEmpty())
        return {};
    const QString kol = QString::fromLatin1(kolumna);
    // The column name is spliced into the SQL text, while the value is bound. The shown callers
    // pass only the literals Knt_Zezwolenie, Knt_Ean and Knt_Kod.
    return Kandydaci(q, kol + ':' + w, [&] { OpenSql(q, Kolumny() + QStringList{"    where " + kol + " = :w"}, {{"w", w}}); });
}

QList<TKandydat> PoAtrybucie(TAdoQuery& q, const QString& atrybut, const QString& wartosc)
{
    const QString w = wartosc.trimmed();
    if (w.isEmpty() || atrybut.trimmed().isEmpty())
        return {};
    // Not remembered: an attribute changes without a contractor changing.
    return Kandydaci(
        q, QString(),
        [&] {
            OpenSql(q,
                    Kolumny() + QStringList{"    where Knt_KntId in (select KnA_PodmiotId from CDN.KntAtrybuty",
                                            "      join CDN.DefAtrybuty on DeA_DeAId = KnA_DeAId and DeA_Kod = :atr",
                                            "     where KnA_PodmiotTyp = 1 and KnA_WartoscTxt = :w)"},
                    {{"atr", atrybut.trimmed()}, {"w", w}});
        },
        nullptr, false);
}

// Expects a non-empty list, because the inactive path reads k.first(). Active candidates are
// ranked by vat descending, then zakaz ascending, then id ascending: {id 7, vat 1} beats {id 3,
// vat 0} even though 3 is older.
TPodmiotImportu Wybierz(QList<TKandydat> k, const QString& klucz, const QString& wartosc)
{
    TPodmiotImportu p;
    p.Klucz = klucz;
    QList<TKandydat> aktywni;
    for (const TKandydat& c : k)
        if (c.aktywny)
            aktywni << c;
    if (aktywni.isEmpty()) {
        std::sort(k.begin(), k.end(), [](const TKandydat& a, const TKandydat& b) { return a.id < b.id; });
        const TKandydat& c = k.first();
        p.Kod = c.kod;
        p.Nip = c.nip;
        // Id stays 0, so the result is not Znaleziony but is Odmowiony, and it names the oldest
        // inactive contractor by id.
        p.Nieaktywny = c.id;
        p.Odmowa = klucz + " " + wartosc + " ma w Optimie tylko nieaktywny kontrahent " + OpisKontrahenta(c.kod, c.nip) +
                   " - zapis nie zostanie zaksięgowany ani nie powstanie drugi kontrahent; przywróć kontrahenta "
                   "do aktywnych albo popraw dane w pliku";
        return p;
    }
    std::sort(aktywni.begin(), aktywni.end(), [](const TKandydat& a, const TKandydat& b) {
        if (a.vat != b.vat)
            return a.vat > b.vat;
        if (a.zakaz != b.zakaz)
            return a.zakaz < b.zakaz;
        return a.id < b.id;
    });
    p.Id = aktywni.first().id;
    p.Kod = aktywni.first().kod;
    p.Nip = aktywni.first().nip;
    return p;
}

}  // namespace

QString OpisKontrahenta(const QString& kod, const QString& nip)
{
    // kod "ABC" with a blank tax id gives "\"ABC\" (bez NIP)"; with "123" it gives "\"ABC\" (NIP
    // 123)".
    return "\"" + kod + "\"" + (nip.trimmed().isEmpty() ? QStringLiteral(" (bez NIP)") : " (NIP " + nip + ")");
}

qint64 IdKontrahentaBezDanych(TAdoQuery& q)
{
    // A separate cache key holds this single id. A 0 is stored as well, so a company without the
    // catch-all contractor is not asked again.
    QHash<QString, QVariant>* pamiec = q.Connection() ? q.Connection()->TableCache("CDN.Kontrahenci") : nullptr;
    static const QString kKlucz = QStringLiteral("podmiot-bez-danych");
    if (pamiec)
        if (auto it = pamiec->constFind(kKlucz); it != pamiec->cend())
            return it->toLongLong();
    // Matches the code exactly as kOgolny is written, and takes the first row returned.
    OpenSql(q, {" select Knt_KntId from CDN.Kontrahenci where Knt_Kod = :kod"}, {{"kod", kOgolny}});
    const qint64 id = q.IsEmpty() ? 0 : q.Value("Knt_KntId").toLongLong();
    q.Close();
    if (pamiec)
        pamiec->insert(kKlucz, id);
    return id;
}

TPodmiotImportu SzukajPodmiotuImportu(TAdoQuery& q, const TDanePodmiotu& d)
{
    // Both-keys mode needs both values present; no single key is tried as a fallback.
    if (d.RachunekINip) {
        if (d.Rachunek.trimmed().isEmpty() || NormalizujNip(d.Nip).isEmpty())
            return {};
        // Only the ids from the tax-id search are kept; the candidates themselves, with their
        // data, come from the account search.
        QSet<qint64> poNip;
        for (const TKandydat& c : PoNip(q, d.Nip))
            poNip.insert(c.id);
        QList<TKandydat> oba;
        for (const TKandydat& c : PoKoncie(q, d.Rachunek))
            if (poNip.contains(c.id))
                oba << c;
        // An empty intersection means neither found nor refused, even when each key on its own has
        // contractors.
        if (oba.isEmpty())
            return {};
        return Wybierz(oba, QStringLiteral("rachunek"), d.Rachunek.trimmed() + " i NIP " + d.Nip.trimmed());
    }
    struct TKlucz {
        QString nazwa;
        QString wartosc;
        std::function<QList<TKandydat>()> szukaj;
    };
    // The order of the array is the order of the keys. The first key whose list is non-empty
    // decides even if all its contractors are inactive, and then Wybierz refuses rather than
    // trying a later key.
    const TKlucz klucze[] = {
        {QStringLiteral("identyfikator SIMP"), d.Simp, [&] { return PoKolumnie(q, "Knt_Zezwolenie", d.Simp); }},
        {QStringLiteral("rachunek"), d.Rachunek, [&] { return PoKoncie(q, d.Rachunek); }},
        {QStringLiteral("EAN"), d.Ean, [&] { return PoKolumnie(q, "Knt_Ean", d.Ean); }},
        {"atrybut " + d.AtrybutKod.trimmed(), d.AtrybutKod.trimmed().isEmpty() ? QString() : d.Atrybut,
         [&] { return PoAtrybucie(q, d.AtrybutKod, d.Atrybut); }},
        {QStringLiteral("NIP"), d.Nip, [&] { return PoNip(q, d.Nip); }},
        {QStringLiteral("kod"), d.Kod, [&] { return PoKolumnie(q, "Knt_Kod", d.Kod); }},
    };
    for (const TKlucz& k : klucze) {
        // The attribute entry carries an empty value when AtrybutKod is blank, so it is skipped
        // here.
        if (k.wartosc.trimmed().isEmpty())
            continue;
        const QList<TKandydat> c = k.szukaj();
        if (!c.isEmpty())
            return Wybierz(c, k.nazwa, k.wartosc.trimmed());
    }
    return {};
}

QString PrzeszkodaNowegoKontrahenta(TAdoQuery& q, const QString& kod, const QString& nip)
{
    // The tax id is checked before the code, so a held tax id is reported in place of a code
    // clash.
    if (!nip.trimmed().isEmpty()) {
        const QList<TKandydat> c = PoNip(q, nip);
        if (!c.isEmpty()) {
            // Wybierz supplies the inactive-only refusal text; otherwise the message names the
            // active contractor it would choose.
            const TPodmiotImportu p = Wybierz(c, QStringLiteral("NIP"), nip.trimmed());
            return p.Odmowiony() ? p.Odmowa
                                 : "NIP " + nip.trimmed() + " ma już w Optimie kontrahent " + OpisKontrahenta(p.Kod, p.Nip);
        }
    }
    if (kod.trimmed().isEmpty())
        return QStringLiteral("kontrahent bez kodu nie zostanie dodany");
    // The code is unique in the company in any letter case; the catch-all
    // contractor holds its code as well.
    OpenSql(q, Kolumny() + QStringList{"    where Knt_Kod = :kod"}, {{"kod", kod.trimmed()}});
    // Any row means the code is taken. Unlike Kandydaci, this check does not leave out the
    // catch-all contractor.
    if (q.IsEmpty()) {
        q.Close();
        return {};
    }
    // The message describes the first row, with its tax id formed as NipKandydata forms it.
    const QString jest = OpisKontrahenta(q.AsString("Knt_Kod"), NipKandydata(q));
    q.Close();
    return "kod \"" + kod.trimmed() + "\" ma już w Optimie kontrahent " + jest + " - kontrahent o NIP " + nip.trimmed() +
           " nie zostanie dodany, zapis odrzucono; popraw NIP albo kod kontrahenta w Optimie";
}

TPodmiotImportu ZnajdzLubDodajKontrahenta(TAdoQuery& q, const TDanePodmiotu& d, const QString& kod,
                                          const std::function<void()>& dodaj)
{
    TPodmiotImportu p = SzukajPodmiotuImportu(q, d);
    // No add is tried when the party is found, when it is refused, when no callback is given, or
    // when the tax id normalises to empty.
    if (p.Znaleziony() || p.Odmowiony() || !dodaj || NormalizujNip(d.Nip).isEmpty())
        return p;
    // A code or tax-id clash becomes the refusal, and dodaj is never called.
    if (const QString przeszkoda = PrzeszkodaNowegoKontrahenta(q, kod, d.Nip); !przeszkoda.isEmpty()) {
        p.Odmowa = przeszkoda;
        return p;
    }
    try {
        // Only QzError is caught; a stopping error is rethrown, and any other error becomes a
        // refusal.
        dodaj();
    } catch (const QzError& e) {
        // A company that cannot be written at all ends the run as it is.
        if (BladZatrzymujePrace(e))
            throw;
        // The database's own text stays in the program's log; the person
        // reads what failed in Polish.
        LogToFile("Dodawanie kontrahenta \"" + kod + "\": " + e.Message());
        p.Odmowa = "nie udało się dodać kontrahenta " + OpisKontrahenta(kod, d.Nip.trimmed()) +
                   " - zapis odrzucono (szczegóły w logu programu)";
        return p;
    }
    // The party is searched for again by the same rule. If that search neither finds nor refuses
    // it, the add counts as failed and the record is refused.
    p = SzukajPodmiotuImportu(q, d);
    if (!p.Znaleziony() && !p.Odmowiony())
        p.Odmowa = "dodany kontrahent " + OpisKontrahenta(kod, d.Nip.trimmed()) +
                   " nie jest widoczny w Optimie - zapis odrzucono";
    return p;
}
