/*
 * Turns a shop's sales reports into ERP records: receipt or invoice documents, cash records and
 * cash reports, each built in a session the caller passes. Helpers format and parse amounts and
 * dates and classify each report position by its EAN, so the count and the build passes pick the
 * same positions. While a TShopLookupCache lives, a thread-local cache serves EAN, goods,
 * warehouse and per-session object lookups; without one, each lookup queries the database again. A
 * report's documents pass a TSumaRaportu along so the one that closes the row can be checked
 * against the report's sale total. Errors come as QzError: those BladZatrzymujePrace says stop the
 * work are rethrown, and the others are logged, the half-built object is removed and the call
 * returns false.
 */
#include "cash/shop/shopsales.h"

#include "core/datyczas.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "common/kurswaluty.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "common/writers.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/erp/session.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace {

// Every text goes to the log file; the window's log gets it only when toMemo is set and a memo is
// given.
void Log(const TShopMemo& memo, const QString& text, bool toMemo = true)
{
    LogToFile(text);
    if (toMemo && memo)
        memo(text);
}

// Lets the window handle pending events between slow ERP calls; with no application instance it
// does nothing.
void Pump()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Rounds half away from zero at four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
double R4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// Folds store numbers above 2000 down by 2000 steps: "2003" gives 3 and "4005" gives 5. 2000
// itself stays 2000, and text that is not a number gives 0.
int NumerSklepuZ(const QString& nr)
{
    int n = nr.trimmed().toInt();
    while (n > 2000)
        n -= 2000;
    return n;
}

// The contractor code that messages name when no contractor can be found.
QString NieOkreslony()
{
    return QStringLiteral("!NIEOKREŚLONY!");
}

}  // namespace

QString Cytat(const QString& s)
{
    // Built in one allocation: quoted values go into the log lines of every
    // document, and the quotes as texts of their own cost a conversion each.
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    out += s;
    out += u'"';
    return out;
}

// Always four decimals with the trailing zeros cut: 12.5 becomes "12.5000" and then "12.5"; 3
// becomes "3.0000", then "3.", then "3".
QString KwotaTekst(double v)
{
    v = R4(v);
    if (v == 0)
        v = 0;  // no "-0"
    // Below 1e11 the fifteen significant digits hold all four decimals: the
    // text is the four decimals without their trailing zeros, made without
    // QString::number's general formatter (several amounts per position).
    if (std::fabs(v) < 1e11) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
        if (r.ec == std::errc()) {
            const char* e = r.ptr;
            // Fixed format with four decimals always writes a dot followed by digits, so this loop
            // stops at the dot at the latest.
            while (e[-1] == '0')
                --e;
            if (e[-1] == '.')
                --e;
            return QString::fromLatin1(buf, e - buf);
        }
    }
    // Reached for magnitudes of 1e11 and up, or when to_chars fails: fifteen significant digits in
    // general form.
    return QString::number(v, 'g', 15);
}

// Accepts an optional sign, digits and one decimal mark, either comma or dot ("1,5", ".5", "5.").
// Exponents, thousands separators and inner spaces are refused. When the pattern fails, v is left
// untouched.
bool KwotaZTekstu(const QString& text, double& v)
{
    QString t = text.trimmed();
    t.replace(',', '.');
    static const QRegularExpression num("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$");
    if (!num.match(t).hasMatch())
        return false;
    bool ok = false;
    v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v);
}

bool DataZTekstu(const QString& text, QDateTime& v)
{
    const QString t = text.trimmed();
    {
        QDate d;
        QTime tm;
        // When the shared ISO reader accepts the text, its answer is final. An invalid date or
        // time then gives false without trying the patterns below.
        if (DataCzasIsoZTekstu(t, d, tm)) {
            if (!d.isValid() || !tm.isValid())
                return false;
            // Whole seconds, as the expressions below read them.
            v = QDateTime(d, QTime(tm.hour(), tm.minute(), tm.second()));
            return true;
        }
    }
    // The fallback forms are yyyy-MM-dd with an optional hh:mm[:ss[.fff]], where the fraction is
    // dropped, or d.M.yyyy. A matched form that names no real day, such as month 13, gives an
    // invalid QDate and so false.
    static const QRegularExpression iso("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,3})?)?)?$");
    static const QRegularExpression pl("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$");
    QDate d;
    // Midnight for forms that carry no time. Text that matches neither pattern leaves d null, and
    // the call returns false.
    QTime tm(0, 0);
    if (const auto m = iso.match(t); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!m.captured(4).isEmpty())
            tm = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    } else if (const auto p = pl.match(t); p.hasMatch()) {
        d = QDate(p.captured(3).toInt(), p.captured(2).toInt(), p.captured(1).toInt());
    }
    if (!d.isValid() || !tm.isValid())
        return false;
    v = QDateTime(d, tm);
    return true;
}

namespace {

// One EAN's lookup result: whether it was found, the goods code and group id, and the group code,
// fetched only when a group filter first asks for it (grupaKnown).
struct TowarEan {
    bool found = false;
    QString kod;
    int gid = 0;
    bool grupaKnown = false;
    QString grupa;
};
struct ShopCache {
    // Holds every EAN asked in the run, misses included, so an unknown EAN is looked up only once.
    QHash<QString, TowarEan> ean;
    // Found once in the run: contractor codes, goods codes, warehouse ids by
    // symbol (what was not found is looked up again each time).
    QSet<QString> towaryKody;
    QHash<QString, int> magazyny;
    // The contractor, payment form, definitions and accounts a report's
    // documents and records take, found once in the report's session (each
    // report has one of its own; its documents and records name the same
    // few, and the session forgets an object nothing holds). Let go of when
    // the next report's session asks, or at the end of the run.
    std::weak_ptr<erp::Session> sesja;
    QHash<QString, std::shared_ptr<erp::BusinessObject>> obiekty;
};
// One cache per thread, present only while a TShopLookupCache lives on it. tCache points into
// tShop's EAN table, and both are null otherwise.
thread_local ShopCache* tShop = nullptr;
thread_local QHash<QString, TowarEan>* tCache = nullptr;

// The contractor without data (0: the company has none), found as every
// import finds it.
qint64 KntBezDanych(TAdoQuery& lookup)
{
    return IdKontrahentaBezDanych(lookup);
}

// The contractor of a code the settings name (the e-card operator, the
// catch-all when none is named): by the rule of every import, so a code
// held only by an inactive contractor refuses the record naming it. Throws
// QzError with the Polish reason.
qint64 KntPoKodzie(TAdoQuery& lookup, const QString& kod)
{
    // An empty code falls back to the contractor without data; an id of 0 means the company has
    // none, and the code throws.
    if (kod.trimmed().isEmpty()) {
        if (const qint64 id = KntBezDanych(lookup))
            return id;
        throw QzError("brak w Optimie kontrahenta " + Cytat(NieOkreslony()), "EShopError");
    }
    const TPodmiotImportu p = SzukajPodmiotuImportu(lookup, TDanePodmiotu::PoKodzie(kod));
    if (p.Odmowiony())
        throw QzError(p.Odmowa, "EShopError");
    if (!p.Znaleziony())
        throw QzError("brak w Optimie kontrahenta o kodzie " + Cytat(kod.trimmed()), "EShopError");
    return p.Id;
}

// Only codes that were found are remembered, so a missing code is asked again each time.
bool TowarPoKodzie(TAdoQuery& lookup, const QString& kod)
{
    if (tShop && tShop->towaryKody.contains(kod))
        return true;
    const bool found = SzukajTowaruPoKodzie(lookup, kod);
    if (found && tShop)
        tShop->towaryKody.insert(kod);
    return found;
}

// The session's object of the collection whose column has that value (its
// ItemWhere); throws QzError when there is none.
std::shared_ptr<erp::BusinessObject> ObiektSesji(const std::shared_ptr<erp::Session>& sesja, const QString& kolekcja,
                                                 const QString& kolumna, const QVariant& wartosc)
{
    if (!tShop)
        return sesja->CreateObject(kolekcja)->ItemWhere({{kolumna, wartosc}});
    // The two owner_before calls are both false only when both pointers share one session. A
    // different or expired session empties the object table first, so no object of an earlier
    // session is handed out.
    if (tShop->sesja.owner_before(sesja) || sesja.owner_before(tShop->sesja) || tShop->sesja.expired()) {
        tShop->obiekty.clear();
        tShop->sesja = sesja;
    }
    // The key joins collection, column and value with newlines, for example
    // "CDN.Kontrahenci\nKnt_KntId\n42".
    const QString klucz = kolekcja + u'\n' + kolumna + u'\n' + wartosc.toString();
    if (auto o = tShop->obiekty.value(klucz))
        return o;
    auto o = sesja->CreateObject(kolekcja)->ItemWhere({{kolumna, wartosc}});
    tShop->obiekty.insert(klucz, o);
    return o;
}

// The warehouse's id, or -1 when there is none of that symbol.
int MagazynPoSymbolu(TAdoQuery& lookup, const QString& symbol)
{
    if (tShop) {
        auto it = tShop->magazyny.constFind(symbol);
        if (it != tShop->magazyny.cend())
            return *it;
    }
    if (!SzukajMagazynu(lookup, symbol))
        return -1;
    const int id = lookup.AsInteger("Mag_MagId");
    if (tShop)
        tShop->magazyny.insert(symbol, id);
    return id;
}

}  // namespace

// Only the first instance on a thread creates the cache, and later ones reuse it.
TShopLookupCache::TShopLookupCache()
{
    if (!tShop) {
        tShop = new ShopCache();
        tCache = &tShop->ean;
    }
}

TShopLookupCache::~TShopLookupCache()
{
    // Deletes the thread's cache whichever instance made it, so from here on lookups on this
    // thread query the database.
    delete tShop;
    tShop = nullptr;
    tCache = nullptr;
}

// Gives 1 when the position belongs to the document the filters describe, and 0 otherwise. It
// fills kodTowaru only for a known EAN or for the "1" pair, and counts unknown EANs in brakujace.
int KlasyfikujPozycjeEan(const TShopMemo& memo, TAdoQuery& lookup, const QString& tylkoDlaKodu,
                         const QString& tylkoDlaGrupy, const QString& kod, int& brakujace, QString& kodTowaru,
                         bool loguj)
{
    kodTowaru.clear();
    const QLatin1String jeden("1");
    // Code "1" and filter "1" only match each other: a "1" document takes only "1" positions and
    // every other document skips them. Neither case makes a lookup or counts as missing.
    if (kod == jeden || tylkoDlaKodu == jeden) {
        if (kod == jeden && tylkoDlaKodu == jeden) {
            kodTowaru = "1";
            return 1;
        }
        return 0;
    }
    TowarEan local;
    TowarEan* t = &local;
    if (tCache) {
        auto it = tCache->find(kod);
        if (it == tCache->end()) {
            it = tCache->insert(kod, TowarEan());
            if (SzukajTowaruPoEan(lookup, kod))
                *it = TowarEan{true, lookup.AsString("Twr_Kod"), lookup.AsInteger("Twr_TwGGIDNumer"), false, {}};
        }
        // t points into the cache, so a group code found lazily below stays there for later
        // positions with the same EAN.
        t = &*it;
    } else if (SzukajTowaruPoEan(lookup, kod)) {
        local = TowarEan{true, lookup.AsString("Twr_Kod"), lookup.AsInteger("Twr_TwGGIDNumer"), false, {}};
    }
    if (!t->found) {
        ++brakujace;
        if (loguj)
            Log(memo, "Uwaga: brak w Optimie towaru o kodzie EAN " + Cytat(kod));
        return 0;
    }
    kodTowaru = t->kod;
    // The code filter compares the EAN, not the goods code, and an empty filter takes every known
    // EAN.
    const bool kodPasuje = tylkoDlaKodu.isEmpty() || tylkoDlaKodu == kod;
    if (!tylkoDlaGrupy.isEmpty()) {
        if (!t->grupaKnown) {
            t->grupa = SzukajGrupyTowaruPoId(lookup, t->gid) ? lookup.AsString("TwG_Kod") : QString();
            t->grupaKnown = true;
        }
        return t->grupa == tylkoDlaGrupy && kodPasuje ? 1 : 0;
    }
    return kodPasuje ? 1 : 0;
}

// Counts the positions a document would take under the same filters, with no logging. Unknown EANs
// are neither reported nor counted, and the cursor is left at the end.
int PozycjeDokumentu(TAdoQuery& lookup, TAdoQuery& pozycje, const QString& tylkoDlaKodu, const QString& tylkoDlaGrupy)
{
    int n = 0, brakujace = 0;
    QString kodTowaru;
    const QString kodPola = QStringLiteral("Kod");
    for (pozycje.First(); !pozycje.Eof(); pozycje.Next())
        if (KlasyfikujPozycjeEan({}, lookup, tylkoDlaKodu, tylkoDlaGrupy, pozycje.AsString(kodPola).trimmed(),
                                 brakujace, kodTowaru, false) == 1 &&
            !kodTowaru.isEmpty())
            ++n;
    return n;
}

// Builds a contractor from the given fields, with the city passed twice, and saves it through the
// new object's session. Errors that do not stop the work give false.
bool DodajKntProsty(const std::shared_ptr<erp::Collection>& kontrahenci, const QString& kod, const QString& nazwa,
                    const QString& email, const QString& telefon2, const QString& telefon, const QString& miasto,
                    const QString& kodPocztowy, const QString& nrLokalu, const QString& nrDomu, const QString& ulica,
                    const QString& nip)
{
    try {
        const QVariant k = NowyKontrahent(erp::ToVariant(kontrahenci), {kod, nazwa, nip, QString(), ulica, nrDomu, nrLokalu,
                                                                        kodPocztowy, miasto, miasto, telefon, telefon2,
                                                                        email, QString(), false});
        auto s = std::dynamic_pointer_cast<erp::BusinessObject>(erp::FromVariant(k))->GetSession();
        s->Resync();
        s->Save();
        return true;
    } catch (const QzError& e) {
        if (BladZatrzymujePrace(e))
            throw;
        return false;
    }
}

// Returns true when the document was saved or when no position matched, and false when it was
// refused. suma changes only after a save, so a refused document leaves the running total and the
// tolerance as they were.
bool DodajDokumentZeSklepu(const std::shared_ptr<erp::Session>& sesja, TAdoQuery& naglowek, int rodzaj,
                           const QString& platnosc, const QString& uwagi, TAdoQuery& pozycje,
                           const QString& tylkoDlaKodu, const QString& tylkoDlaGrupy, TAdoQuery& lookup,
                           const QString& kodTowaruOdziez, const QString& cenaZaKg, TSumaRaportu& suma,
                           bool zamyka, const TShopMemo& memo, QList<TObiektImportu>* obiekty)
{
    const double skumulowane = suma.skumulowane;
    // A local copy: the tolerance each line adds is stored back only after the save.
    double tolerancja = suma.tolerancja;
    const QString nrDok = naglowek.HasField("NrDok") ? naglowek.AsString("NrDok") : QString();
    // 1. The clothing goods.
    if (tylkoDlaKodu == QLatin1String("1") && !TowarPoKodzie(lookup, kodTowaruOdziez)) {
        // A "1" document books every position as kodTowaruOdziez, so without those goods it is
        // refused outright.
        Log(memo, "Uwaga: brak w Optimie towaru dla Odzieży o kodzie " + Cytat(kodTowaruOdziez) +
                      " - import nie zostanie dokonany.");
        return false;
    }
    // 2-4. Which positions belong here; unknown EANs stop the document.
    int brakujace = 0;
    int pasujace = 0;
    QString kodTowaru;
    const QString kodPola = QStringLiteral("Kod");
    // First pass: an unknown EAN refuses the whole document even when its position would not pass
    // the filters, since it is counted before the filters apply.
    for (pozycje.First(); !pozycje.Eof(); pozycje.Next())
        pasujace += KlasyfikujPozycjeEan(memo, lookup, tylkoDlaKodu, tylkoDlaGrupy, pozycje.AsString(kodPola).trimmed(),
                                         brakujace, kodTowaru);
    if (brakujace > 0) {
        Log(memo, "Wystąpiły błędy braku kodów EAN w bazie optimy (Ilość: " + QString::number(brakujace) + "). " +
                      "NrDok:" + Cytat(nrDok) + ", " + "dokument nie zostanie dodany. ");
        return false;
    }
    // Not an error: nothing belongs here, so the caller sees true and suma is unchanged.
    if (pasujace == 0) {
        Log(memo, "Brak pozycji dla warunków: NrDok:" + Cytat(nrDok) + ", " + "TylkoDlaKodu:" + Cytat(tylkoDlaKodu) +
                      ", " + "TylkoDlaGrupy:" + Cytat(tylkoDlaGrupy) + ", " + "dokument nie zostanie dodany. ");
        return true;
    }

    std::shared_ptr<erp::BusinessObject> dok;
    try {
        // 5. The contractor.
        auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
        std::shared_ptr<erp::BusinessObject> knt;
        const QString kntKod = NieOkreslony();
        // Only rodzaj 302000 takes its buyer from the header's NIP; every other rodzaj takes the
        // contractor without data.
        if (rodzaj == 302000) {
            const QString nip = naglowek.AsString("NIP").trimmed();
            // The rule of every import (common/podmiotimportu.h) finds the
            // buyer and adds it: a tax id held only by an inactive
            // contractor, a code another holds, a contractor that could not
            // be saved refuse the invoice with why.
            auto pole = [&naglowek](const char* f) {
                return naglowek.HasField(f) ? naglowek.AsString(f).trimmed() : QString();
            };
            // The lambda is what adds a missing buyer under the code "KNT_" plus the NIP. When the
            // save fails, its QzError carries the refusal out.
            const TPodmiotImportu p =
                ZnajdzLubDodajKontrahenta(lookup, TDanePodmiotu::PoNip(nip), "KNT_" + nip, [&] {
                    Log(memo, "Brak kontrahenta z NIP:" + Cytat(nip) + ", dodaję...");
                    if (!DodajKntProsty(kontrahenci, "KNT_" + nip, pole("knazwa"), pole("EMail"), QString(),
                                        pole("Telefon"), pole("Miasto"), pole("Kod"), pole("NrLokalu"), pole("NrDomu"),
                                        pole("Ulica"), nip))
                        throw QzError("kontrahent nie został zapisany");
                });
            if (p.Odmowiony())
                throw QzError(p.Odmowa, "EShopError");
            // A buyer neither found nor refused falls back to the contractor without data. If the
            // company has none either, knt stays null and Podmiot and Odbiorca are left empty.
            if (p.Znaleziony())
                knt = kontrahenci->ItemWhere({{"Knt_KntId", p.Id}});
            else if (const qint64 id = KntBezDanych(lookup))
                knt = ObiektSesji(sesja, "CDN.Kontrahenci", "Knt_KntId", id);
        } else if (const qint64 id = KntBezDanych(lookup)) {
            knt = ObiektSesji(sesja, "CDN.Kontrahenci", "Knt_KntId", id);
        } else {
            Log(memo, "Brak kontrahenta: " + Cytat(kntKod));
        }

        // 6. The document.
        dok = sesja->CreateObject("CDN.DokumentyHaMag")->AddNew();
        dok->Set("Bufor", 1);
        dok->Set("Rodzaj", rodzaj);
        // The type is rodzaj in thousands: 305000 gives 305.
        dok->Set("TypDokumentu", rodzaj / 1000);
        dok->Set("Podmiot", knt ? erp::ToVariant(knt) : QVariant());
        dok->Set("Odbiorca", knt ? erp::ToVariant(knt) : QVariant());

        // 7-8. Store, payment form, warehouse, numbering.
        const int sklep = NumerSklepuZ(naglowek.AsString("NR_SKLEPU"));
        Log(memo, "typ dokumentu: " + Cytat(QString::number(rodzaj)) + "...");
        if (rodzaj == 305000 || rodzaj == 302000) {
            if (!platnosc.isEmpty()) {
                try {
                    // "gotówka" maps to the store's own form, so store "2003" takes "SK-3". Any
                    // other name is looked up as given.
                    const QString nazwa = platnosc == QStringLiteral("gotówka") ? "SK-" + QString::number(sklep) : platnosc;
                    Pump();
                    dok->Set("FormaPlatnosci", erp::ToVariant(ObiektSesji(sesja, "CDN.FormyPlatnosci", "FPl_Nazwa", nazwa)));
                    Log(memo, "Ustawiono platność: " + Cytat(nazwa));
                } catch (const QzError& e) {
                    // The document keeps the default payment form.
                    if (BladZatrzymujePrace(e))
                        throw;
                }
            }
            // For store 3 the symbol is "MAGAZYN SKLEP NR 3". A missing warehouse is only logged
            // to the file, and the document keeps its default.
            const QString magazyn = "MAGAZYN SKLEP NR " + QString::number(sklep);
            const int magId = MagazynPoSymbolu(lookup, magazyn);
            if (magId >= 0)
                dok->Set("MagazynZrodlowyID", magId);
            else
                LogToFile("Nie znaleziono magazynu o symbolu " + Cytat(magazyn));
            // Numbering takes definition PA for 305000 and FA for 302000. Any other rodzaj skips
            // this whole block and keeps the session's defaults.
            const QVariant numerator = dok->Get("Numerator");
            erp::SetProperty(numerator, "DefinicjaDokumentu",
                             erp::ToVariant(ObiektSesji(sesja, "CDN.DefinicjeDokumentow", "DDf_Symbol",
                                                        rodzaj == 305000 ? "PA" : "FA")));
        }
        // 9-12. Category description, currency, dates.
        if (naglowek.HasField("NR_KASY")) {
            const QString kasa = naglowek.AsString("NR_KASY");
            dok->Set("KategoriaOpis", kasa);
            LogToFile("Ustawiono Opis Kat na " + Cytat(kasa));
        } else {
            LogToFile("Brak pola \"NR_KASY\"");
        }
        dok->Set("WalutaSymbol", "PLN");
        QDateTime data;
        // A missing or unreadable DATA field dates the document now rather than refusing it.
        if (!naglowek.HasField("DATA") || !DataZTekstu(naglowek.AsString("DATA"), data)) {
            LogToFile("Brak pola \"DATA\" - przyjmuję datę bieżącą");
            data = QDateTime::currentDateTime();
        }
        dok->Set("DataWys", data);
        dok->Set("DataSprzedazy", data);
        dok->Set("DataDok", data);
        // The due date is read back from the sale date as the document holds it.
        dok->Set("Termin", dok->Get("DataSprzedazy"));
        dok->Set("TypNB", 2);

        // 13. The elements. The names of the fields and properties a line
        // reads and sets are made once for the document, not converted from
        // their C strings for each line.
        const QString fKod = QStringLiteral("Kod"), fStawka = QStringLiteral("Stawka"),
                      fIlosc = QStringLiteral("ilosc"), fNetto = QStringLiteral("WartoscNetto"),
                      fBrutto = QStringLiteral("WartoscBrutto");
        const QString pTowarKod = QStringLiteral("TowarKod"), pStawka = QStringLiteral("Stawka"),
                      pIloscJM = QStringLiteral("IloscJM"), pCenaT = QStringLiteral("CenaT"),
                      pBruttoWal = QStringLiteral("WartoscBruttoWal"), mVerify = QStringLiteral("Verify");
        auto elementy = erp::FromVariant(dok->Get("Elementy"));
        auto lines = std::dynamic_pointer_cast<erp::BusinessObject::Lines>(elementy);
        std::shared_ptr<erp::BusinessObject> ostatni;
        // Second pass, with the same classification: lookups now come from the cache, and brak is
        // only a throwaway counter.
        for (pozycje.First(); !pozycje.Eof(); pozycje.Next()) {
            const QString kod = pozycje.AsString(fKod).trimmed();
            int brak = 0;
            if (KlasyfikujPozycjeEan(memo, lookup, tylkoDlaKodu, tylkoDlaGrupy, kod, brak, kodTowaru) != 1 ||
                kodTowaru.isEmpty())
                continue;
            auto el = lines->AddNew();
            ostatni = el;
            // For ordinary goods, each of rate, quantity and price catches its own conversion
            // error and logs it. The element then keeps its earlier value for that field, and the
            // next step still runs.
            if (kodTowaru != QLatin1String("1")) {
                el->Set(pTowarKod, kodTowaru);
                double stawka = 0;
                try {
                    stawka = pozycje.AsFloat(fStawka);
                    el->Set(pStawka, stawka);
                } catch (const QzError& e) {
                    LogToFile("Błąd konwersji stawki:" + e.Message());
                }
                try {
                    el->Set(pIloscJM, pozycje.AsFloat(fIlosc));
                } catch (const QzError& e) {
                    LogToFile("Błąd konwersji ilości: " + e.Message());
                }
                try {
                    const double ilosc = el->Get(pIloscJM).toDouble();
                    // A zero quantity would divide by zero, so the price is skipped and only the
                    // file log notes it.
                    if (ilosc == 0)
                        throw QzError("Dzielenie przez zero", "EZeroDivide");
                    // The unit gross price is net times (1 + rate/100) divided by the quantity, at
                    // four decimals: net 100, rate 23 and quantity 3 give 123 / 3 = 41.
                    el->Set(pCenaT, R4(pozycje.AsFloat(fNetto) * (1.0 + stawka / 100.0) / ilosc));
                } catch (const QzError& e) {
                    LogToFile("Błąd konwersji ceny:" + e.Message());
                }
                // Verify lets the element settle its own values; quantity, gross value and price
                // are then read back from it, not from the report.
                el->Call(mVerify);
                // The line's values as the element holds them after Verify,
                // each read once; its log line built in one string.
                const double iloscJM = el->Get(pIloscJM).toDouble();
                // Each line widens the allowed rounding gap by 0.01 plus 0.00005 per unit. Lines
                // of 3 and 10 units add 0.01015 + 0.0105 = 0.02065.
                tolerancja += 0.01 + 0.00005 * std::fabs(iloscJM);
                QString linia = QStringLiteral("wartość brutto: \"");
                linia += KwotaTekst(el->Get(pBruttoWal).toDouble());
                linia += QLatin1String("\" ilosc: \"");
                linia += KwotaTekst(iloscJM);
                linia += QLatin1String("\" cena: \"");
                linia += KwotaTekst(el->Get(pCenaT).toDouble());
                linia += u'"';
                Log(memo, linia);
            } else {
                // A clothing line is priced per kg from the settings, and its quantity is gross
                // value divided by price: 25.50 at 8.50 gives 3. With an unreadable price text the
                // element keeps its own price, and a zero price leaves the quantity unset.
                el->Set(pTowarKod, kodTowaruOdziez);
                if (!cenaZaKg.isEmpty()) {
                    double c = 0;
                    if (KwotaZTekstu(cenaZaKg, c))
                        el->Set(pCenaT, c);
                    else
                        Log(memo, "Błąd konwersji ceny:" + Cytat(cenaZaKg) + " nie jest poprawną liczbą");
                }
                const double cena = el->Get(pCenaT).toDouble();
                if (cena == 0)
                    Log(memo, "Błąd konwersji ceny: Dzielenie przez zero");
                else
                    el->Set(pIloscJM, pozycje.AsFloat(fBrutto) / cena);
                const double iloscJM = el->Get(pIloscJM).toDouble();
                tolerancja += 0.01 + 0.00005 * std::fabs(iloscJM);
                Log(memo, "kod: " + Cytat(kodTowaruOdziez) + ", kwota: " + Cytat(KwotaTekst(pozycje.AsFloat(fBrutto))) +
                              " ilosc: " + Cytat(KwotaTekst(iloscJM)) + " cena: " + Cytat(KwotaTekst(cena)));
            }
        }
        // 14. Remarks and totals.
        const QString sprzedazTxt = naglowek.AsString("SPRZEDAZ");
        // The caller's remarks, a CRLF, then the report's sale total as text.
        dok->Set("Uwagi", uwagi + "\r\nSuma: " + sprzedazTxt);
        Log(memo, "Ustawiono Uwagi na " + Cytat(uwagi));
        Pump();
        // Totals must be recomputed before RazemBruttoWal is read below.
        dok->Call("PrzeliczAgregaty", {0});

        // 15. The last document of the row closes it: the receipts add up
        // to the till's report. Rounding differences go on its last
        // element; anything larger is an error.
        if (zamyka) {
            // An unreadable SPRZEDAZ leaves the sale at 0. Example: 200.00 already saved, this
            // document 99.97 and a sale of 300.00 give a computed 299.97 and a difference of
            // -0.03.
            double sprzedaz = 0;
            KwotaZTekstu(sprzedazTxt, sprzedaz);
            const double wyliczona = std::round((dok->Get("RazemBruttoWal").toDouble() + skumulowane) * 100.0) / 100.0;
            const double roznica = std::round((wyliczona - sprzedaz) * 100.0) / 100.0;
            LogToFile("wyliczona sprzedaż: " + KwotaTekst(wyliczona));
            LogToFile("ew. różnica: " + KwotaTekst(roznica));
            if (roznica != 0) {
                // The 1e-9 absorbs binary error in the sums. With a tolerance of 0.02065, a gap of
                // 0.03 throws; with 0.05, the last element is raised by 0.03.
                const double dozwolona = tolerancja + 1e-9;
                if (std::fabs(roznica) > dozwolona || !ostatni)
                    throw QzError("różnica " + KwotaTekst(roznica) + " między sumą dokumentów a sprzedażą raportu " +
                                  KwotaTekst(sprzedaz) + " jest większa niż zaokrąglenia pozycji (dopuszczalna " +
                                  KwotaTekst(std::floor(tolerancja * 100.0) / 100.0) + ")");
                // Subtracting the signed difference moves the document's total onto the report's
                // sale, and the totals are recomputed to match.
                ostatni->Set("WartoscBruttoWal", ostatni->Get("WartoscBruttoWal").toDouble() - roznica);
                dok->Call("PrzeliczAgregaty", {0});
                Log(memo, " ALL diff = " + KwotaTekst(roznica) + " - skorygowano na ostatniej pozycji dokumentu");
            }
        }
        // 16. Save.
        sesja->Save();
        const double razem = dok->Get("RazemBruttoWal").toDouble();
        Log(memo, "Skumulowane RazemBruttoWal: " + KwotaTekst(skumulowane) + " --> " +
                      Cytat(KwotaTekst(skumulowane + razem)));
        // The running total is kept at four decimals so each next document's check starts from the
        // same figure the log shows.
        suma.skumulowane = R4(skumulowane + razem);
        suma.tolerancja = tolerancja;
        LogToFile("Utworzono dokument: " + dok->Get("NumerPelny").toString());
        if (obiekty)
            obiekty->append({QStringLiteral("CDN.TraNag"), QStringLiteral("TrN_TrNID"), dok->ID()});
        return true;
    } catch (const QzError& e) {
        // The unsaved document is taken out of the session before the error is rethrown or logged.
        if (dok)
            sesja->RemoveObject(dok);
        if (BladZatrzymujePrace(e))
            throw;
        Log(memo, "Nie udało się utworzyć dokumentu dla kontrahenta \"\". Błąd: " + Cytat(e.Message()));
        return false;
    }
}

// Makes one cash record of the given direction, amount and date against the account with that
// symbol. Returns true once saved and false when it is refused.
bool DodajZapisKB(const std::shared_ptr<erp::Session>& sesja, TAdoQuery& lookup, const QString& symbol, int kierunek,
                  double kwota, const QString& opis, const QDateTime& dataDok, const QString& kntKod,
                  const TShopMemo& memo, QList<TObiektImportu>* obiekty)
{
    std::shared_ptr<erp::BusinessObject> zapis;
    try {
        // The contractor is found before the record exists, so a missing or refused contractor
        // leaves nothing to remove.
        auto knt = ObiektSesji(sesja, "CDN.Kontrahenci", "Knt_KntId", KntPoKodzie(lookup, kntKod));
        zapis = sesja->CreateObject("CDN.ZapisyKB")->AddNew();
        zapis->Set("Stan", 1);
        erp::SetProperty(zapis->Get("Waluta"), "Symbol", "PLN");
        zapis->Set("DataDok", dataDok);
        if (!opis.isEmpty())
            zapis->Set("Opis", opis);
        // Direction 1 is an incoming record, +1 with definition KP; any other value is outgoing,
        // -1 with KW.
        const QString ddf = kierunek == 1 ? "KP" : "KW";
        zapis->Set("Kierunek", kierunek == 1 ? 1 : -1);
        try {
            auto rachunek = ObiektSesji(sesja, "CDN.Rachunki", "BRa_Symbol", symbol);
            // The amounts of a shop are złoty: an account kept in another
            // currency would hold them at the placeholder rate 1.
            TKursWaluty kurs;
            // A non-empty answer is the reason the account cannot take złoty amounts. The record
            // is then dropped without being saved.
            const QString bez = KursRejestru("Rachunek " + symbol, rachunek->Get("Waluta").toString(), "PLN",
                                             rachunek->Get("KursNumer").toInt(), rachunek->Get("KursL").toDouble(),
                                             rachunek->Get("KursM").toInt(), dataDok.date(), kurs);
            if (!bez.isEmpty()) {
                Log(memo, "Zapis KB nie został dodany: " + bez);
                sesja->RemoveObject(zapis);
                return false;
            }
            zapis->Set("Rachunek", erp::ToVariant(rachunek));
        } catch (const QzError& e) {
            if (BladZatrzymujePrace(e))
                throw;
            // A record without its account would land nowhere: it is not made.
            Log(memo, "Nie udało się pobrać informacji o rachunku dla Symbolu " + Cytat(symbol) + ". Opis: " +
                          Cytat(e.Message()));
            sesja->RemoveObject(zapis);
            return false;
        }
        zapis->Set("DefinicjaDokumentu",
                   erp::ToVariant(ObiektSesji(sesja, "CDN.DefinicjeDokumentow", "DDf_Symbol", ddf)));
        zapis->Set("Podmiot", erp::ToVariant(knt));
        // The amount is stored at four decimals, whatever its sign; the direction carries the
        // sign.
        zapis->Set("Kwota", R4(kwota));
        zapis->GetSession()->Save();
        LogToFile("KB.Id=" + QString::number(zapis->ID()));
        if (obiekty)
            obiekty->append({QStringLiteral("CDN.BnkZapisy"), QStringLiteral("BZp_BZpID"), zapis->ID()});
        return true;
    } catch (const QzError& e) {
        if (zapis)
            sesja->RemoveObject(zapis);
        if (BladZatrzymujePrace(e))
            throw;
        Log(memo, "Błąd podczas dodawania zapisu KB: " + e.Message());
        return false;
    }
}

// Opens a cash report for the account from dataOtw to dataZam, both at midnight, unless one
// already covers that range. Returns true when a report exists or was saved, and false when the
// account cannot be read or the save fails.
bool DodajRaportKB(const std::shared_ptr<erp::Session>& sesja, const QString& symbol, const QDate& dataOtw,
                   const QDate& dataZam)
{
    std::shared_ptr<erp::BusinessObject> raport;
    try {
        auto raporty = sesja->CreateObject("CDN.RaportyKB");
        const QString od = dataOtw.toString("yyyy-MM-dd");
        const QString doo = dataZam.toString("yyyy-MM-dd");
        LogToFile("Nowy raport dla " + Cytat(symbol) + " w zakresie: " + od + " - " + doo);
        std::shared_ptr<erp::BusinessObject> rach;
        try {
            // An account that cannot be read ends the call before any report object exists.
            rach = sesja->CreateObject("CDN.Rachunki")->ItemWhere({{"BRa_Symbol", symbol}});
        } catch (const QzError& e) {
            if (BladZatrzymujePrace(e))
                throw;
            LogToFile("Nie udało się pobrać informacji o rachunku dla Symbolu " + Cytat(symbol) +
                      " podczas tworzenia raportu KB.\r\n Opis: " + Cytat(e.Message()) + "\r\nNie utworzono raportu!");
            return false;
        }
        // A report exists when it covers the whole range; a later report of
        // the account does not stand for this one.
        try {
            // Item throws when no report matches; an error that does not stop the work is read as
            // "none", and a new report is made.
            auto jest = raporty->Item("BRp_BRaID=" + QString::number(rach->ID()) + " and BRp_DataDok<='" + od +
                                      " 23:59:59' and BRp_DataZam>='" + doo + "'");
            LogToFile("Raport KB o ID=" + QString::number(jest->ID()) + " dla " + Cytat(symbol) + " w zakresie: " +
                      jest->Get("DataOtw").toDateTime().toString("yyyy-MM-dd") + " - " +
                      jest->Get("DataZam").toDateTime().toString("yyyy-MM-dd") + " już istnieje !");
            return true;
        } catch (const QzError& e) {
            // None found.
            if (BladZatrzymujePrace(e))
                throw;
        }
        // Only reached when no covering report exists, so a call repeated for the same range adds
        // nothing.
        raport = raporty->AddNew();
        raport->Set("Rachunek", erp::ToVariant(rach));
        raport->Set("DataOtw", QDateTime(dataOtw, QTime(0, 0)));
        raport->Set("DataZam", QDateTime(dataZam, QTime(0, 0)));
        raport->GetSession()->Save();
        LogToFile("RKB.Id=" + QString::number(raport->ID()));
        return true;
    } catch (const QzError& e) {
        if (raport)
            sesja->RemoveObject(raport);
        if (BladZatrzymujePrace(e))
            throw;
        LogToFile("Błąd podczas dodawania raportu KB: " + e.Message());
        return false;
    }
}
