// The three CSV statement kinds: header checks against the open report and
// the row loop that hands each operation to DodajZapisBnk.
#include "cash/bank/razoziz.h"
#include "common/zatrzymanie.h"
#include "platform/db/dberror.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/importyplikow.h"
#include "common/kurswaluty.h"
#include "platform/db/jednostkapracy.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

const QString kBanerA = QStringLiteral("mBank Bankowość Detaliczna BRE Banku SA;");
const QString kBanerB = QStringLiteral("mBank S.A. Bankowość Detaliczna;");
const QString kPodsumowanie = QStringLiteral("#Podsumowanie obrotów na rachunku;#Liczba operacji;#Wartość operacji");
const QString kKolumnyMBiznes = QStringLiteral(
    "#Data księgowania;#Data operacji;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;#Saldo po operacji;");
const QString kKolumnyMultiPlus = QStringLiteral(
    "#Data operacji;#Data księgowania;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;#Saldo po operacji;");
const QString kKolumnySantander = QStringLiteral(
    "Osoba    ;Karta1;KartaFull        ;Kwota;Kod1   ;Adres         ;Data               ;Kod2;Kod3;Puste1;Sklep;Puste2");

// Gives an empty string for an index past either end. A short or truncated file then fails the
// header comparisons with a message instead of reading out of range.
QString Linia(const QStringList& l, int i)
{
    return i >= 0 && i < l.size() ? l[i] : QString();
}

// Only the exact dd.MM.yyyy form is accepted. Any other text throws QzConvertError quoting the
// text, and the header checks turn that into a Stop.
QDate Dzien(const QString& t)
{
    const QDate d = QDate::fromString(t, "dd.MM.yyyy");
    if (!d.isValid())
        throw QzConvertError("'" + t + "' nie jest poprawną datą");
    return d;
}

// Column names of a header: the 1-based slot of each name.
struct TKolumny {
    QStringList nazwy;
    // SplitDelimited numbers its fields from 1. Field i goes to list position i-1, and ColumnIndex
    // adds the 1 back.
    void Ustaw(const QString& naglowek)
    {
        TSplitFields f;
        const int n = SplitDelimited(naglowek, ";", f);
        nazwy.clear();
        for (int i = 1; i <= n; ++i)
            nazwy << f[i];
    }
    // Gives the 1-based slot that SplitDelimited uses for the name, or 0 when the name is absent,
    // since indexOf gives -1. For example, a name at list position 6 has slot 7.
    int ColumnIndex(const QString& nazwa) const { return int(nazwy.indexOf(nazwa)) + 1; }
};

// The field of a row at a column's slot (0: no such column).
QString PoleWiersza(const TSplitFields& f, int i)
{
    // Slot 0 means the column is missing from the heading, and it yields an empty field rather
    // than reading f[0].
    return i > 0 ? f[i] : QString();
}

QString Daty(const QDate& d)
{
    return DateToStr(d, FmtDot);
}

// The end of an mBank statement's operations: an empty line, or a line of
// the footer ("#Saldo końcowe", also after empty fields).
bool KoniecOperacji(const QString& linia)
{
    // Separators and blanks are skipped, and the first other character decides. A '#' (a footer
    // heading) ends the operations, and anything else is an operation. For example ";;" and
    // ";#Saldo końcowe" both end the operations, but a line starting with a date does not.
    for (const QChar c : linia) {
        if (c == u';' || c.isSpace())
            continue;
        return c == u'#';
    }
    return true;
}

// Why a text is no amount of a statement (KwotaDoGrosza refused it).
QString NieKwota(const QString& t)
{
    // Tells KwotaDoGrosza's two refusals apart by parsing the text again. A text that parses was
    // refused for a fraction of a grosz (for example "1,005"), and one that does not parse is no
    // number at all.
    double v = 0;
    return TryStrToFloatPl(t, v) ? QStringLiteral("ma część grosza (więcej niż dwa miejsca po przecinku)")
                                 : QStringLiteral("nie jest poprawną liczbą");
}

}  // namespace

TTozsamoscBnk TozsamoscMBank(const QString& rachunek, const TOperacjaBnk& op, const QDate& dataOperacji, qint64 saldoPo)
{
    TTozsamoscBnk t;
    t.rodzaj = QStringLiteral("MBANK");
    t.rachunek = CyfryRachunku(rachunek);
    t.dzien = op.data;
    // The amount becomes whole grosze by rounding, so -12.34 gives -1234 and float noise in the
    // double cannot change the identity.
    t.grosze = std::llround(op.kwota * 100.0);
    t.maSaldo = true;
    t.saldoPo = saldoPo;
    // The operation date, titles, payer and counter-account digits go into the texts that Tekst()
    // hashes. Two operations that share day, amount and balance still differ if any of these
    // differ.
    t.teksty = {dataOperacji.toString(Qt::ISODate), op.opisOperacji, op.tytul, op.nazwaPlatnika,
                CyfryRachunku(op.kontoPrzeciw)};
    return t;
}

TTozsamoscBnk TozsamoscSantander(const QString& rachunek, const TOperacjaBnk& op, const QStringList& pola)
{
    TTozsamoscBnk t;
    t.rodzaj = QStringLiteral("SANTANDER");
    t.rachunek = CyfryRachunku(rachunek);
    t.dzien = op.data;
    // No balance is set here, so maSaldo keeps its default. The identity then rests on every field
    // of the row passed in pola.
    t.grosze = std::llround(op.kwota * 100.0);
    t.teksty = pola;
    return t;
}

// Range of the file's period against the report's; false (logged) when they
// do not meet.
static bool Zakres(TRaZozIz& e, const QDate& od, const QDate& do_, const QString& ostrzezenie, bool zPlikiemDo)
{
    const QDate& ro = e.Ctx.dataDok;
    const QDate& rz = e.Ctx.dataZam;
    // Refuses only a reversed file range or one that does not meet the report at all. For example,
    // a file from day 1 to 31 against a report from day 15 to 45 overlaps and passes, with only
    // the warning below.
    if (!(od <= do_ && od <= rz && ro <= do_)) {
        e.LogDebug("Błąd zakresu dat w stosunku do raportu.");
        e.LogDebug("plik data początkowa:   " + Daty(od));
        if (zPlikiemDo)
            e.LogDebug("plik data końcowa:      " + Daty(do_));
        e.LogDebug("raport data początkowa: " + Daty(ro));
        e.LogDebug("raport data końcowa:    " + Daty(rz));
        return false;
    }
    // Overlapping but wider ranges are accepted with a warning. The rows outside the report are
    // marked pozaRaportem later and skipped, not booked.
    if (od < ro || do_ > rz)
        e.LogDebug(ostrzezenie);
    return true;
}

// Returns the summary's operation count on success, or whatever Stop or Odmowa return on failure;
// ImportCsv treats any result below 1 as a failed header. The checks after this point read lines
// at fixed positions, so they depend on the removals made first.
int TRaZozIz::SprawdzNaglowekMBiznes()
{
    QStringList& l = Lista;
    // A leading line holding only ";" is dropped and counted in usuniete_. This keeps the fixed
    // positions below valid and lets wierszPliku still report the file's own line numbers.
    if (!l.isEmpty() && l[0] == ";") {
        l.removeFirst();
        ++usuniete_;
    }
    if (Linia(l, 0) != kBanerA && Linia(l, 0) != kBanerB) {
        return Stop("Błąd nagłówka.");
    }
    if (Linia(l, 13) == "#Za okres:;" && l.size() > 6) {
        l.removeAt(6);
        ++usuniete_;
    }
    if (Linia(l, 12) != "#Za okres:;") {
        return Stop("Brak zakresu dat.");
    }
    try {
        csvOd_ = Dzien(Linia(l, 13).mid(0, 10));
        csvDo_ = Dzien(Linia(l, 13).mid(11, 10));
    } catch (const QzError& ex) {
        // Without both days there is no range to check: the check stops.
        return Stop("Błąd konwersji daty nagłówka:" + ex.Message());
    }
    if (!Zakres(*this, csvOd_, csvDo_,
                "Uwaga - wyciąg z większym zakresem dat niż raport - nie wszystkie zapisy mogą zostać importowane.",
                true))
        return Odmowa("Błąd zakresu dat w stosunku do raportu.");
    if (Linia(l, 16) != "#Waluta;") {
        return Stop("Brak podanej waluty.");
    }
    const QString waluta = Linia(l, 17).left(3);
    if (waluta != Ctx.WalutaRaportu()) {
        return Stop("UWAGA: Waluta inna na wyciągu (" + waluta + ") niż w raporcie (" + Ctx.WalutaRaportu() + ").");
    }
    if (Linia(l, 18) != "#Numer rachunku;") {
        return Stop("Brak numeru rachunku.");
    }
    // A statement of another account stops the import: compared by the 26 digits.
    if (const QString inny = InnyRachunek(Linia(l, 19)); !inny.isEmpty()) {
        LogDebug("UWAGA: Wyciąg dla innego konta (" + CyfryRachunku(Linia(l, 19)) + ") niż w raporcie (" +
                 CyfryRachunku(Ctx.braRachunekNr) + ").");
        return Odmowa(inny);
    }
    if (Linia(l, 29) != kPodsumowanie) {
        return Stop("Brak podsumowania ilości operacji.");
    }
    const QString l32 = Linia(l, 32);
    if (l32.left(8) != QStringLiteral("Łącznie;")) {
        return Stop("Błąd w podsumowaniu ilości operacji.");
    }
    QString t = l32.mid(8, 22);
    t = t.left(t.indexOf(u';') >= 0 ? t.indexOf(u';') : t.size());
    bool ok = false;
    int ile = t.toInt(&ok);
    if (!ok)
        ile = -1;
    if (ile < 1) {
        return Stop("Błąd: ilość operacji równa 0.");
    }
    LogDebug("Ilość operacji: " + QString::number(ile));
    if (Linia(l, 36) != kKolumnyMBiznes) {
        return Stop("Błąd: Nastąpiła zmiana formatu eksportu po stronie mBanku. Wymagana aktualizacja modułu QZ.");
    }
    return ile;
}

// Keeps the same line positions as SprawdzNaglowekMBiznes but is looser. The first line is dropped
// when it holds only separators, and most labels are matched as prefixes.
int TRaZozIz::SprawdzNaglowekMultiPlus()
{
    QStringList& l = Lista;
    if (!l.isEmpty() && QString(l[0]).remove(u';').isEmpty()) {
        l.removeFirst();
        ++usuniete_;
    }
    if (!Linia(l, 0).startsWith(QStringLiteral("mBank S.A. Bankowość Detaliczna"))) {
        return Stop("Błąd nagłówka mBank MultiPlus.");
    }
    if (Linia(l, 11).startsWith(QStringLiteral("Elektroniczne zestawienie operacji;")) && l.size() > 6) {
        l.removeAt(6);
        ++usuniete_;
    }
    if (!Linia(l, 10).startsWith(QStringLiteral("Elektroniczne zestawienie operacji;")) ||
        Linia(l, 12) != "#Za okres:;") {
        return Stop("Brak lub niewłaściwy zakres dat.");
    }
    try {
        csvOd_ = Dzien(Linia(l, 13).mid(0, 10));
        csvDo_ = Dzien(Linia(l, 13).mid(11, 10));
    } catch (const QzError& ex) {
        return Stop("Błąd konwersji daty nagłówka:" + ex.Message());
    }
    if (!Zakres(*this, csvOd_, csvDo_,
                "Uwaga - wyciąg z większym zakresem dat - nie wszystkie zapisy mogą zostac importowane.", true))
        return Odmowa("Błąd zakresu dat w stosunku do raportu.");
    // mid(1, 6) skips the line's first character, the '#', before comparing with "Waluta".
    if (Linia(l, 16).mid(1, 6) != "Waluta") {
        return Stop("Brak podanej waluty.");
    }
    if (Linia(l, 17).left(3) != Ctx.WalutaRaportu()) {
        return Stop("UWAGA: Waluta na wyciągu inna niż w raporcie.");
    }
    if (Linia(l, 18).mid(1, 14) != "Numer rachunku") {
        return Stop("Brak numeru rachunku.");
    }
    if (const QString inny = InnyRachunek(Linia(l, 19)); !inny.isEmpty()) {
        LogDebug("UWAGA: Wyciąg dla innego konta niż w raporcie.");
        return Odmowa(inny);
    }
    if (!Linia(l, 29).startsWith(kPodsumowanie)) {
        return Stop("Brak podsumowania ilości operacji.");
    }
    const QString l32 = Linia(l, 32);
    // Only the seven letters are compared. The count is still taken from character 8 on, which
    // assumes one separator after the label.
    if (l32.left(7) != QStringLiteral("Łącznie")) {
        return Stop("Błąd w podsumowaniu ilości operacji.");
    }
    QString t = l32.mid(8, 22);
    t = t.left(t.indexOf(u';') >= 0 ? t.indexOf(u';') : t.size());
    // Blanks are removed so a grouped count such as "1 234" reads as 1234.
    t.remove(u' ');
    bool ok = false;
    int ile = t.toInt(&ok);
    if (!ok)
        ile = -1;
    if (ile < 1) {
        return Stop("Błąd: ilość operacji równa 0.");
    }
    LogDebug("Ilość operacji: " + QString::number(ile));
    if (!Linia(l, 36).startsWith(kKolumnyMultiPlus)) {
        return Stop("Błąd: Nastąpiła zmiana formatu eksportu po stronie mBanku. Wymagana aktualizacja modułu QZ.");
    }
    return ile;
}

// The first line carries the row count in field 1 and the total amount in field 2. The count must
// equal the number of lines after the first, and the amounts in column 4 of those lines must sum
// to the total.
int TRaZozIz::SprawdzNaglowekSantander()
{
    const QStringList& l = Lista;
    TSplitFields f;
    SplitDelimited(Linia(l, 0), ";", f);
    bool ok = false;
    int ile = f[1].toInt(&ok);
    if (!ok)
        ile = 0;
    double suma = 0;
    double razem = 0;
    if (!TryStrToFloatPl(f[2], razem))
        razem = 0;
    // For example, a count of 3 passes only for a file of exactly 4 lines.
    if (ile != l.size() - 1) {
        return Stop("Błąd ilości wierszy w pliku importu Santander Euronet.(" + QString::number(ile) + "/" +
                 QString::number(l.size() - 1) + ")");
    }
    for (int i = 1; i <= ile; ++i) {
        TSplitFields r;
        SplitDelimited(l[i], ";", r);
        double k = 0;
        // An amount that cannot be read (or holds part of a grosz) leaves
        // no sum to check: the reading of the rows refuses the statement,
        // naming the operation.
        if (!KwotaDoGrosza(r[4], k))
            return ile;
        suma += k;
    }
    // The sum is rounded to four decimals to drop float drift before the 0.00005 comparison. A
    // total of 0, which includes an unreadable total, always stops the import.
    suma = std::round(suma * 10000.0) / 10000.0;
    if (std::fabs(suma - razem) > 0.00005 || razem == 0) {
        return Stop("Błąd nagłówka lub sumy kwot Santander Euronet. (" + FloatToStr(razem, FmtDot) + "/" +
                 FloatToStr(suma, FmtDot) + ")");
    }
    return ile;
}

// The header check is called through the member pointer after Lista is filled. The check may
// remove lines from Lista, and WierszeCsv then reads the list at fixed positions, so this order is
// required.
bool TRaZozIz::ImportCsv(const QString& plik, int (TRaZozIz::*sprawdzNaglowek)(), const TWariantBnk& wariant)
{
    QByteArray b;
    if (!ZaladujPlik(plik, b)) {
        if (OnShowLog)
            OnShowLog();
        if (!OnKoniec && OnWarning)
            OnWarning("Import się nie powiódł, wystąpił błąd...");
        return false;
    }
    Lista = WczytajCsv(b);
    const int ile = (this->*sprawdzNaglowek)();
    if (ile < 1) {
        Niepowodzenie(plik);
        return false;
    }
    return WierszeCsv(wariant, ile, plik);
}

bool TRaZozIz::ImportMBiznes(const QString& plik)
{
    NowyPrzebieg();
    return ImportCsv(plik, &TRaZozIz::SprawdzNaglowekMBiznes, WariantMBiznes());
}

bool TRaZozIz::ImportMultiPlus(const QString& plik)
{
    NowyPrzebieg();
    return ImportCsv(plik, &TRaZozIz::SprawdzNaglowekMultiPlus, WariantMultiPlus());
}

bool TRaZozIz::ImportSantander(const QString& plik)
{
    NowyPrzebieg();
    LogDebug("Sprawdzam nagłówek...");
    return ImportCsv(plik, &TRaZozIz::SprawdzNaglowekSantander, WariantSantander());
}

bool TRaZozIz::WierszeCsv(const TWariantBnk& w, int ile, const QString& plik)
{
    if (!Ctx.ok) {
        LogDebug("UWAGA: Import niemożliwy. Brak raportu.");
        Niepowodzenie(plik, QStringLiteral("brak raportu kasowo-bankowego, do którego można importować"));
        return false;
    }
    // The variant is recognised by the address of the static objects returned by WariantMBiznes
    // and WariantSantander. A copy of either would be read here as the remaining variant.
    const bool mbiznes = &w == &WariantMBiznes();
    const bool santander = &w == &WariantSantander();
    TKolumny kol;
    kol.Ustaw(santander ? kKolumnySantander : QString(Linia(Lista, 36)).remove(mbiznes ? QString() : QString("#")));
    const TDefinicjaKB kp = WybranyKP >= 0 ? DefinicjeKP.value(WybranyKP) : TDefinicjaKB();
    const TDefinicjaKB kw = WybranyKW >= 0 ? DefinicjeKW.value(WybranyKW) : TDefinicjaKB();
    const QString p = mbiznes ? "#" : "";
    // The columns' slots, found once for the statement.
    const int cDataKs = kol.ColumnIndex(mbiznes ? "#Data księgowania" : "Data księgowania");
    const int cData = kol.ColumnIndex("Data");
    const int cKwota = kol.ColumnIndex(p + "Kwota");
    const int cDataOp = kol.ColumnIndex(p + "Data operacji"), cSaldo = kol.ColumnIndex(p + "Saldo po operacji");
    const int cOsoba = kol.ColumnIndex("Osoba"), cKarta1 = kol.ColumnIndex("Karta1"), cKod1 = kol.ColumnIndex("Kod1"),
              cKod3 = kol.ColumnIndex("Kod3"), cSklep = kol.ColumnIndex("Sklep");
    const int cTytul = kol.ColumnIndex(p + "Tytuł"), cOpis = kol.ColumnIndex(p + "Opis operacji"),
              cKonto = kol.ColumnIndex(p + "Numer konta"), cNadawca = kol.ColumnIndex(p + "Nadawca/Odbiorca");
    // Operations begin right after the 37 header lines, or after the single summary line of a
    // Santander file.
    const int pierwsza = santander ? 1 : 37;  // the memo's line of the first operation

    // The operations the file holds: the summary's count must be theirs.
    int wierszy = ile;
    // For the header formats, lines are counted until KoniecOperacji sees an empty line or the
    // footer. The Santander count was already checked against the file's line count by its header
    // check.
    if (!santander) {
        wierszy = 0;
        while (pierwsza + wierszy < Lista.size() && !KoniecOperacji(Lista[pierwsza + wierszy]))
            ++wierszy;
    }
    auto wierszPliku = [&](int i) { return pierwsza + i + usuniete_ + 1; };
    // Any disagreement refuses the whole statement before a single row is parsed, and each counted
    // operation is logged as refused.
    if (wierszy != ile) {
        const QString t = "Liczba operacji w pliku (" + QString::number(wierszy) + ") inna niż w podsumowaniu wyciągu (" +
                          QString::number(ile) + ") - wyciąg odrzucony w całości, nic nie zaksięgowano.";
        LogDebug(t);
        Rozliczenie.Przeczytano(wierszy);
        for (int i = 0; i < wierszy; ++i)
            Rozliczenie.Odrzucono("operacja " + QString::number(i + 1), t, wierszPliku(i));
        // With no operation lines at all, the file itself is reported as unread.
        if (wierszy == 0)
            Rozliczenie.NieOdczytano(plik, t);
        if (OnShowLog)
            OnShowLog();
        if (!OnKoniec && OnWarning)
            OnWarning(t);
        return false;
    }

    // Every operation read before anything is booked: one that cannot be
    // read refuses the statement whole.
    struct TWiersz {
        TOperacjaBnk op;
        // Set for a row whose booking date falls outside the report. Such a row is skipped at
        // booking, without refusing the statement.
        bool pozaRaportem = false;
        // The operation's label (number, date, amount, start of description), used in every later
        // report line about it.
        QString co;
    };
    QList<TWiersz> wiersze;
    wiersze.reserve(ile);
    // A statement's operations fall on a few days: each date text is read once.
    QHash<QString, QDate> daty;
    // Parses with yyyy-MM-dd. An invalid result is cached too, so a bad text is refused on every
    // row that holds it.
    auto data = [&daty](const QString& t) {
        auto it = daty.constFind(t);
        if (it == daty.cend())
            it = daty.insert(t, QDate::fromString(t, QStringLiteral("yyyy-MM-dd")));
        return *it;
    };
    Rozliczenie.Przeczytano(ile);
    int zla = -1;
    QString blad;
    // Parsing stops at the first unreadable row. zla holds its index and blad the reason.
    for (int i = 0; i < ile && zla < 0; ++i) {
        QString linia = Linia(Lista, pierwsza + i);
        // Apostrophes are removed from the header formats' rows before the row is split into
        // fields.
        if (!santander)
            linia.remove(u'\'');
        TSplitFields f;
        const int n = SplitDelimited(linia, ";", f);
        TWiersz r;
        TOperacjaBnk& op = r.op;
        if (n == 0) {
            zla = i;
            blad = QStringLiteral("pusty wiersz operacji");
            break;
        }
        // Santander's single date column holds the day in its first 10 characters, followed by a
        // time. MultiPlus dates are cut to 10 characters, while MBiznes dates must be dates in
        // full.
        const QString td = santander ? PoleWiersza(f, cData).left(10) : PoleWiersza(f, cDataKs);
        op.data = data(mbiznes ? td : td.left(10));
        if (!op.data.isValid()) {
            zla = i;
            blad = "Błąd konwersji daty księgowania(" + td + "):'" + td + "' nie jest poprawną datą";
            break;
        }
        // Santander's payment time after its day: a time, or nothing.
        if (santander) {
            // The part after the day may be empty or a time as HH:mm:ss or HH:mm. Anything else
            // refuses the statement.
            const QString czas = PoleWiersza(f, cData).mid(10).trimmed();
            if (!czas.isEmpty() && !QTime::fromString(czas, QStringLiteral("HH:mm:ss")).isValid() &&
                !QTime::fromString(czas, QStringLiteral("HH:mm")).isValid()) {
                zla = i;
                blad = "Błąd konwersji czasu operacji(" + PoleWiersza(f, cData) + "):'" + czas +
                       "' nie jest poprawną godziną";
                break;
            }
        }
        QDate dataOperacji;
        double saldoPo = 0;
        if (!santander) {
            const QString to = PoleWiersza(f, cDataOp);
            dataOperacji = data(mbiznes ? to : to.left(10));
            if (!dataOperacji.isValid()) {
                zla = i;
                blad = "Błąd konwersji daty operacji(" + to + "):'" + to + "' nie jest poprawną datą";
                break;
            }
            // The balance after the operation tells it from an equal one of
            // another statement: read exactly, as the amount is.
            const QString ts = PoleWiersza(f, cSaldo);
            if (!KwotaDoGrosza(ts, saldoPo)) {
                zla = i;
                blad = (mbiznes ? "Błąd konwersji pola #Saldo po operacji(" : "Błąd konwersji pola Saldo po operacji(") +
                       ts + "):'" + ts + "' " + NieKwota(ts);
                break;
            }
        }
        // Santander rows are never marked here and are booked whatever their date.
        if (!santander && (op.data < Ctx.dataDok || op.data > Ctx.dataZam))
            r.pozaRaportem = true;
        const QString tk = PoleWiersza(f, cKwota);
        double kwota = 0;
        if (!KwotaDoGrosza(tk, kwota)) {
            zla = i;
            blad = (mbiznes ? "Błąd konwersji pola #Kwota(" : "Błąd konwersji pola Kwota(") + tk + "):'" + tk + "' " +
                   NieKwota(tk);
            break;
        }
        op.kwota = kwota;
        if (santander) {
            op.opis = QStringList{PoleWiersza(f, cOsoba), PoleWiersza(f, cKarta1), PoleWiersza(f, cKod1),
                                  PoleWiersza(f, cKod3), PoleWiersza(f, cSklep)}
                          .join(u';');
            op.kartaNr = PoleWiersza(f, cKarta1);
            op.numerObcy = PoleWiersza(f, cSklep);
            op.kontoPrzeciw = SantanderKonto;
            op.nazwaPlatnika = PoleWiersza(f, cOsoba);
            op.opisOperacji = op.opis;
            QStringList pola;
            for (int k = 1; k <= n; ++k)
                pola << f[k];
            op.tozsamosc = TozsamoscSantander(Ctx.braRachunekNr, op, pola).Tekst();
        } else {
            op.tytul = PoleWiersza(f, cTytul);
            op.opisOperacji = PoleWiersza(f, cOpis);
            // The title becomes the description only when it is longer than 4 characters.
            // Otherwise the operation's own description is used.
            op.opis = op.tytul.size() > 4 ? op.tytul : op.opisOperacji;
            op.kontoPrzeciw = PoleWiersza(f, cKonto);
            if (!mbiznes)
                op.kontoPrzeciw.remove(u'\'').remove(u' ');
            op.nazwaPlatnika = PoleWiersza(f, cNadawca);
            op.tozsamosc =
                TozsamoscMBank(Ctx.braRachunekNr, op, dataOperacji, std::llround(saldoPo * 100.0)).Tekst();
        }
        r.co = "operacja " + QString::number(i + 1) + " z dnia " + op.data.toString("yyyy-MM-dd") + " na " +
               KwotaWyciagu(op.kwota) + " (" + op.opis.left(40) + ")";
        wiersze.append(std::move(r));
    }
    // The unreadable row is refused with its reason and every other row is refused naming it.
    // Nothing has been written to the database yet.
    if (zla >= 0) {
        const QString t = "Operacja " + QString::number(zla + 1) + " (wiersz " + QString::number(wierszPliku(zla)) +
                          ") nie daje się odczytać: " + blad + " - wyciąg odrzucony w całości, nic nie zaksięgowano.";
        LogDebug(t);
        Rozliczenie.Odrzucono("operacja " + QString::number(zla + 1), t, wierszPliku(zla));
        for (int i = 0; i < ile; ++i)
            if (i != zla)
                Rozliczenie.Odrzucono("operacja " + QString::number(i + 1),
                                      "wyciąg odrzucony w całości z powodu operacji " + QString::number(zla + 1),
                                      wierszPliku(i));
        if (OnShowLog)
            OnShowLog();
        // The end box names it; without one, a box of its own.
        if (!OnKoniec && OnWarning)
            OnWarning(t);
        return false;
    }

    // A currency account's records take its rate: an account that keeps
    // none refuses the statement before anything of it is booked.
    {
        TKursWaluty kurs;
        // KursRachunku returns a non-empty reason when the account has no rate for the report's
        // currency and first day. Every operation is then refused before any booking.
        const QString bez = KursRachunku(DM->AC, Ctx.braId, Ctx.WalutaRaportu(), Ctx.dataDok, kurs);
        if (!bez.isEmpty()) {
            LogDebug(bez);
            for (int i = 0; i < ile; ++i)
                Rozliczenie.Odrzucono(wiersze[i].co, bez, wierszPliku(i));
            if (OnShowLog)
                OnShowLog();
            if (!OnKoniec && OnWarning)
                OnWarning(bez);
            return false;
        }
        // A non-system rate is copied into Ctx, where DodajZapisBnk takes the record's rate
        // columns and converts amounts with it.
        if (!kurs.Systemowa()) {
            Ctx.kursNumer = kurs.typ;
            Ctx.kursL = kurs.kursL;
            Ctx.kursM = kurs.kursM;
        }
    }

    const TTozsamoscPliku tozsamosc = TozsamoscPliku(plik);
    TRejestrImportowPlikow rejestr(DM->AC, QStringLiteral("RaZozIz"));
    QString komunikat;
    auto juzZaimportowany = [&] {
        LogDebug(komunikat);
        for (int i = 0; i < ile; ++i)
            Rozliczenie.JuzByl(wiersze[i].co, komunikat, wierszPliku(i));
        if (OnShowLog)
            OnShowLog();
        return true;
    };
    // A file the registry already knows has all its operations reported as already present. The
    // run counts as a success and books nothing.
    if (rejestr.Sprawdz(plik, tozsamosc, QString(), komunikat))
        return juzZaimportowany();

    QString bladZapisu;
    // Keeps the last "ERR:" line DodajZapisBnk logs, so a failed row can be reported with its own
    // reason.
    auto log = [this, &bladZapisu](const QString& t) {
        if (t.startsWith(QLatin1String("ERR:")))
            bladZapisu = t;
        LogDebug(t);
    };
    auto platna = [this](const QString& t) { return IsPlatnaOperacja(t); };
    if (OnProgress)
        OnProgress(0, ile);
    QVector<Wynik> wyniki(ile);
    QList<int> zapisane;
    bool wRejestrze = false;
    TZapisyRaportu wRaporcie;
    // One statement is one transaction: an error that ends the import leaves nothing of it.
    TJednostkaPracy jednostka(DM->AC);
    // A snapshot taken before the numbering is read inside the unit. Restoring it after a rollback
    // returns the position and document counters that the discarded rows used.
    const TRaportKontekst przed = Ctx;
    CzytajNumeracje();
    // The records of the statement go in together: one creation time for
    // all of them (the time of day is not asked for again on every row).
    Ctx.teraz = QDateTime::currentDateTime();
    try {
        // Asked again inside the unit: another program may have booked it meanwhile.
        wRejestrze = rejestr.Zaimportowany(tozsamosc);
        if (!wRejestrze) {
            // Loads the report's existing records once. JuzJest then matches each operation
            // against them by identity, or by the older key.
            wRaporcie.Wczytaj(Ctx.brpId);
            for (int i = 0; i < ile; ++i) {
                if (OnProgress)
                    OnProgress(i + 1, ile);
                if (OnPump)
                    OnPump();
                const TOperacjaBnk& op = wiersze[i].op;
                Wynik& x = wyniki[i];
                if (wiersze[i].pozaRaportem) {
                    LogDebug("Pominięto zapis - data spoza raportu");
                    x.powod = "data księgowania poza zakresem raportu " + Daty(Ctx.dataDok) + " - " + Daty(Ctx.dataZam);
                } else {
                    // What the record's description will be (DodajZapisBnk's rule).
                    const QString opisZapisu =
                        op.kontoPrzeciw.isEmpty() ? op.opisOperacji + "\r\n" + op.tytul : op.opis;
                    // Without a counter-account the payer tells two operations
                    // of one day, amount and title apart: the home bank of a
                    // fee, else the payer's names as the record keeps them.
                    const QString kto = !op.kontoPrzeciw.isEmpty() ? QString()
                                        : IsPlatnaOperacja(op.opisOperacji)
                                            ? TZapisyRaportu::KtoPodmiot(2, BankId)
                                            : op.nazwaPlatnika.left(op.nazwaPlatnika.indexOf(QChar(0))).left(150);
                    if (wRaporcie.JuzJest(op.tozsamosc, op.data, op.kwota, op.kontoPrzeciw, opisZapisu, kto)) {
                        LogDebug(TZapisyRaportu::Pominieto(op.data, op.kwota, op.kontoPrzeciw, opisZapisu));
                        x.los = Los::JuzByla;
                        x.powod = "jest już zapisana w raporcie " + Ctx.numerPelny;
                    } else {
                        // The position is read before DodajZapisBnk advances nextLp, so x.lp is
                        // the position this record takes.
                        const int lp = Ctx.nextLp;
                        // Cleared so that a failure reports this row's error and not an earlier
                        // row's.
                        bladZapisu.clear();
                        if (DodajZapisBnk(Ctx, kp, kw, BankId, op, w, log, platna)) {
                            x.los = Los::Zaksiegowana;
                            x.lp = lp;
                            zapisane << lp;
                        } else {
                            x.powod = "błąd zapisu: " + bladZapisu;
                        }
                    }
                }
                // Checked after each row. The EAbort thrown here is caught below, which rolls back
                // every record of the statement.
                if (STOPFLAGA)
                    throw QzError("Przerwano import.", "EAbort");
            }
        }
        // With nothing booked, the unit is rolled back and the counters restored, so the report's
        // numbering is left unchanged.
        if (zapisane.isEmpty()) {
            jednostka.Wycofaj();
            Ctx = przed;  // the rows went back, so do the numbers
        } else {
            // The source is remembered only when every operation of it is in
            // the report: one refused now may be booked by a later run.
            const bool calosc =
                std::all_of(wyniki.cbegin(), wyniki.cend(), [](const Wynik& x) { return x.los != Los::Odrzucona; });
            if (calosc)
                rejestr.Zapisz(tozsamosc, QString(), LiczbaPoPolsku(zapisane.size(), "zapis", "zapisy", "zapisów") + " w raporcie " + Ctx.numerPelny,
                               ObiektyZapisowBnk(Ctx.brpId, zapisane));
            jednostka.Zatwierdz();
        }
        // Cleared so a later DodajZapisBnk call outside a statement takes the current time again.
        Ctx.teraz = QDateTime();
    } catch (const QzError& e) {
        // Any error undoes the whole unit. Errors that BladZatrzymujePrace accepts leave this
        // function, and an abort is reported as interrupted, not as refused.
        jednostka.WycofajPoBledzie();
        Ctx = przed;  // the rows went back, so do the numbers
        if (BladZatrzymujePrace(e))
            throw;
        if (e.ClassName() == QLatin1String("EAbort")) {
            LogDebug(TekstPrzerwania());
            Rozliczenie.Przerwano();
            return false;
        }
        LogDebug("Błąd importu: " + e.Message());
        LogDebug("Nie zapisano żadnego zapisu z tego wyciągu.");
        // Every operation is reported as refused, including rows that had been written, since the
        // rollback removed them.
        for (int i = 0; i < ile; ++i)
            Rozliczenie.Odrzucono(wiersze[i].co, "błąd zapisu: " + e.Message() + " - nic z wyciągu nie zaksięgowano",
                                  wierszPliku(i));
        Niepowodzenie(plik, "błąd zapisu: " + e.Message());
        return false;
    }
    if (wRejestrze) {
        // Called again only to fill komunikat, after the check made inside the unit found the file
        // already imported.
        rejestr.Sprawdz(plik, tozsamosc, QString(), komunikat);
        return juzZaimportowany();
    }
    // Named only once the statement is in the database.
    RozliczWyciag(wyniki, [&](int i) { return wiersze[i].co; }, wierszPliku);
    if (OnShowLog)
        OnShowLog();
    LogDebug("Import zakończony.");
    // The window closes after a run that booked or found everything; with
    // anything refused it stays on its "Log" page.
    if (Rozliczenie.Czyste() && OnFinished)
        OnFinished();
    return true;
}
