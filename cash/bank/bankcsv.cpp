// The three CSV statement kinds: header checks against the open report and
// the row loop that hands each operation to DodajZapisBnk.
#include "cash/bank/razoziz.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"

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

QString Linia(const QStringList& l, int i)
{
    return i >= 0 && i < l.size() ? l[i] : QString();
}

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
    void Ustaw(const QString& naglowek)
    {
        TSplitFields f;
        const int n = SplitDelimited(naglowek, ";", f);
        nazwy.clear();
        for (int i = 1; i <= n; ++i)
            nazwy << f[i];
    }
    int ColumnIndex(const QString& nazwa) const { return int(nazwy.indexOf(nazwa)) + 1; }
};

// The field of a row at a column's slot (0: no such column).
QString Pole(const TSplitFields& f, int i)
{
    return i > 0 ? f[i] : QString();
}

QString Daty(const QDate& d)
{
    return DateToStr(d, FmtDot);
}

}  // namespace

// Range of the file's period against the report's; false (logged) when they
// do not meet.
static bool Zakres(TRaZozIz& e, const QDate& od, const QDate& do_, const QString& ostrzezenie, bool zPlikiemDo)
{
    const QDate& ro = e.Ctx.dataDok;
    const QDate& rz = e.Ctx.dataZam;
    if (!(od <= do_ && od <= rz && ro <= do_)) {
        e.LogDebug("Błąd zakresu dat w stosunku do raportu.");
        e.LogDebug("plik data początkowa:   " + Daty(od));
        if (zPlikiemDo)
            e.LogDebug("plik data końcowa:      " + Daty(do_));
        e.LogDebug("raport data początkowa: " + Daty(ro));
        e.LogDebug("raport data końcowa:    " + Daty(rz));
        return false;
    }
    if (od < ro || do_ > rz)
        e.LogDebug(ostrzezenie);
    return true;
}

int TRaZozIz::SprawdzNaglowekMBiznes()
{
    QStringList& l = Lista;
    if (!l.isEmpty() && l[0] == ";")
        l.removeFirst();
    if (Linia(l, 0) != kBanerA && Linia(l, 0) != kBanerB) {
        LogDebug("Błąd nagłówka.");
        return 0;
    }
    if (Linia(l, 13) == "#Za okres:;" && l.size() > 6)
        l.removeAt(6);
    if (Linia(l, 12) != "#Za okres:;") {
        LogDebug("Brak zakresu dat.");
        return 0;
    }
    try {
        csvOd_ = Dzien(Linia(l, 13).mid(0, 10));
        csvDo_ = Dzien(Linia(l, 13).mid(11, 10));
    } catch (const QzError& ex) {
        // Without both days there is no range to check: the check stops.
        LogDebug("Błąd konwersji daty nagłówka:" + ex.Message());
        return 0;
    }
    if (!Zakres(*this, csvOd_, csvDo_,
                "Uwaga - wyciąg z większym zakresem dat niż raport - nie wszystkie zapisy mogą zostać importowane.",
                true))
        return 0;
    if (Linia(l, 16) != "#Waluta;") {
        LogDebug("Brak podanej waluty.");
        return 0;
    }
    const QString waluta = Linia(l, 17).left(3);
    if (waluta != Ctx.WalutaRaportu()) {
        LogDebug("UWAGA: Waluta inna na wyciągu (" + waluta + ") niż w raporcie (" + Ctx.WalutaRaportu() + ").");
        return 0;
    }
    if (Linia(l, 18) != "#Numer rachunku;") {
        LogDebug("Brak numeru rachunku.");
        return 0;
    }
    QString konto = Linia(l, 19);
    konto.remove(u';').remove(u' ').remove(QChar(0xA0)).remove(u'-');
    const QString kontoRap = QString(Ctx.braRachunekNr).remove(u' ').remove(u'-');
    if (konto != kontoRap)
        LogDebug("UWAGA: Wyciąg dla innego konta (" + konto + ") niż w raporcie (" + kontoRap + ").");
    if (Linia(l, 29) != kPodsumowanie) {
        LogDebug("Brak podsumowania ilości operacji.");
        return 0;
    }
    const QString l32 = Linia(l, 32);
    if (l32.left(8) != QStringLiteral("Łącznie;")) {
        LogDebug("Błąd w podsumowaniu ilości operacji.");
        return 0;
    }
    QString t = l32.mid(8, 22);
    t = t.left(t.indexOf(u';') >= 0 ? t.indexOf(u';') : t.size());
    bool ok = false;
    int ile = t.toInt(&ok);
    if (!ok)
        ile = -1;
    if (ile < 1) {
        LogDebug("Błąd: ilość operacji równa 0.");
        return 0;
    }
    LogDebug("Ilość operacji: " + QString::number(ile));
    if (Linia(l, 36) != kKolumnyMBiznes) {
        LogDebug("Błąd: Nastąpiła zmiana formatu eksportu po stronie mBanku. Wymagana aktualizacja modułu QZ.");
        return 0;
    }
    return ile;
}

int TRaZozIz::SprawdzNaglowekMultiPlus()
{
    QStringList& l = Lista;
    if (!l.isEmpty() && QString(l[0]).remove(u';').isEmpty())
        l.removeFirst();
    if (!Linia(l, 0).startsWith(QStringLiteral("mBank S.A. Bankowość Detaliczna"))) {
        LogDebug("Błąd nagłówka mBank MultiPlus.");
        return 0;
    }
    if (Linia(l, 11).startsWith(QStringLiteral("Elektroniczne zestawienie operacji;")) && l.size() > 6)
        l.removeAt(6);
    if (!Linia(l, 10).startsWith(QStringLiteral("Elektroniczne zestawienie operacji;")) ||
        Linia(l, 12) != "#Za okres:;") {
        LogDebug("Brak lub niewłaściwy zakres dat.");
        return 0;
    }
    try {
        csvOd_ = Dzien(Linia(l, 13).mid(0, 10));
        csvDo_ = Dzien(Linia(l, 13).mid(11, 10));
    } catch (const QzError& ex) {
        LogDebug("Błąd konwersji daty nagłówka:" + ex.Message());
        return 0;
    }
    if (!Zakres(*this, csvOd_, csvDo_,
                "Uwaga - wyciąg z większym zakresem dat - nie wszystkie zapisy mogą zostac importowane.", true))
        return 0;
    if (Linia(l, 16).mid(1, 6) != "Waluta") {
        LogDebug("Brak podanej waluty.");
        return 0;
    }
    if (Linia(l, 17).left(3) != Ctx.WalutaRaportu()) {
        LogDebug("UWAGA: Waluta na wyciągu inna niż w raporcie.");
        return 0;
    }
    if (Linia(l, 18).mid(1, 14) != "Numer rachunku") {
        LogDebug("Brak numeru rachunku.");
        return 0;
    }
    QString konto = Linia(l, 19);
    konto.remove(u' ').remove(u'-').remove(u';').remove(u'\'').remove(u'"');
    if (konto != QString(Ctx.braRachunekNr).remove(u' ').remove(u'-'))
        LogDebug("UWAGA: Wyciąg dla innego konta niż w raporcie.");
    if (!Linia(l, 29).startsWith(kPodsumowanie)) {
        LogDebug("Brak podsumowania ilości operacji.");
        return 0;
    }
    const QString l32 = Linia(l, 32);
    if (l32.left(7) != QStringLiteral("Łącznie")) {
        LogDebug("Błąd w podsumowaniu ilości operacji.");
        return 0;
    }
    QString t = l32.mid(8, 22);
    t = t.left(t.indexOf(u';') >= 0 ? t.indexOf(u';') : t.size());
    t.remove(u' ');
    bool ok = false;
    int ile = t.toInt(&ok);
    if (!ok)
        ile = -1;
    if (ile < 1) {
        LogDebug("Błąd: ilość operacji równa 0.");
        return 0;
    }
    LogDebug("Ilość operacji: " + QString::number(ile));
    if (!Linia(l, 36).startsWith(kKolumnyMultiPlus)) {
        LogDebug("Błąd: Nastąpiła zmiana formatu eksportu po stronie mBanku. Wymagana aktualizacja modułu QZ.");
        return 0;
    }
    return ile;
}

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
    const double razem = StrToFloatDef(f[2], 0, FmtDot);
    if (ile != l.size() - 1) {
        LogDebug("Błąd ilości wierszy w pliku importu Santander Euronet.(" + QString::number(ile) + "/" +
                 QString::number(l.size() - 1) + ")");
        return 0;
    }
    for (int i = 1; i <= ile; ++i) {
        TSplitFields r;
        SplitDelimited(l[i], ";", r);
        suma += StrToFloatDef(r[4], 0, FmtDot);
    }
    suma = std::round(suma * 10000.0) / 10000.0;
    if (std::fabs(suma - razem) > 0.00005 || razem == 0) {
        LogDebug("Błąd nagłówka lub sumy kwot Santander Euronet. (" + FloatToStr(razem, FmtDot) + "/" +
                 FloatToStr(suma, FmtDot) + ")");
        return 0;
    }
    return ile;
}

bool TRaZozIz::ImportCsv(const QString& plik, int (TRaZozIz::*sprawdzNaglowek)(), const TWariantBnk& wariant)
{
    QByteArray b;
    if (!ZaladujPlik(plik, b)) {
        Niepowodzenie();
        return false;
    }
    Lista = WczytajCsv(b);
    const int ile = (this->*sprawdzNaglowek)();
    if (ile < 1) {
        Niepowodzenie();
        return false;
    }
    return WierszeCsv(wariant, ile);
}

bool TRaZozIz::ImportMBiznes(const QString& plik)
{
    return ImportCsv(plik, &TRaZozIz::SprawdzNaglowekMBiznes, WariantMBiznes());
}

bool TRaZozIz::ImportMultiPlus(const QString& plik)
{
    return ImportCsv(plik, &TRaZozIz::SprawdzNaglowekMultiPlus, WariantMultiPlus());
}

bool TRaZozIz::ImportSantander(const QString& plik)
{
    LogDebug("Sprawdzam nagłówek...");
    return ImportCsv(plik, &TRaZozIz::SprawdzNaglowekSantander, WariantSantander());
}

bool TRaZozIz::WierszeCsv(const TWariantBnk& w, int ile)
{
    if (!Ctx.ok) {
        LogDebug("UWAGA: Import niemożliwy. Brak raportu.");
        Niepowodzenie();
        return false;
    }
    const bool mbiznes = &w == &WariantMBiznes();
    const bool santander = &w == &WariantSantander();
    TKolumny kol;
    kol.Ustaw(santander ? kKolumnySantander : QString(Linia(Lista, 36)).remove(mbiznes ? QString() : QString("#")));
    const TDefinicjaKB kp = WybranyKP >= 0 ? DefinicjeKP.value(WybranyKP) : TDefinicjaKB();
    const TDefinicjaKB kw = WybranyKW >= 0 ? DefinicjeKW.value(WybranyKW) : TDefinicjaKB();
    const QString p = mbiznes ? "#" : "";
    const TRaportKontekst przed = Ctx;
    // The columns' slots, found once for the statement.
    const int cDataKs = kol.ColumnIndex(mbiznes ? "#Data księgowania" : "Data księgowania");
    const int cData = kol.ColumnIndex("Data");
    const int cKwota = kol.ColumnIndex(p + "Kwota");
    const int cOsoba = kol.ColumnIndex("Osoba"), cKarta1 = kol.ColumnIndex("Karta1"), cKod1 = kol.ColumnIndex("Kod1"),
              cKod3 = kol.ColumnIndex("Kod3"), cSklep = kol.ColumnIndex("Sklep");
    const int cTytul = kol.ColumnIndex(p + "Tytuł"), cOpis = kol.ColumnIndex(p + "Opis operacji"),
              cKonto = kol.ColumnIndex(p + "Numer konta"), cNadawca = kol.ColumnIndex(p + "Nadawca/Odbiorca");
    auto log = [this](const QString& t) { LogDebug(t); };
    auto platna = [this](const QString& t) { return IsPlatnaOperacja(t); };
    if (OnProgress)
        OnProgress(0, ile);
    // One statement is one transaction: an error that ends the import leaves nothing of it.
    QList<int> zapisane;
    TZapisyRaportu wRaporcie;
    // A statement's operations fall on a few days: each date text is read once.
    QHash<QString, QDate> daty;
    auto data = [&daty](const QString& t) {
        auto it = daty.constFind(t);
        if (it == daty.cend())
            it = daty.insert(t, QDate::fromString(t, QStringLiteral("yyyy-MM-dd")));
        return *it;
    };
    DM->AC.BeginUnit();
    // The records of the statement go in together: one creation time for
    // all of them (the time of day is not asked for again on every row).
    Ctx.teraz = QDateTime::currentDateTime();
    try {
        wRaporcie.Wczytaj(Ctx.brpId);
        for (int i = 1; i <= ile; ++i) {
            QString linia = Linia(Lista, santander ? i : 36 + i);
            if (!santander)
                linia.remove(u'\'');
            TSplitFields f;
            const int n = SplitDelimited(linia, ";", f);
            if (OnProgress)
                OnProgress(i, ile);
            if (OnPump)
                OnPump();
            if (n == 0)
                continue;
            TOperacjaBnk op;
            if (mbiznes) {
                const QString td = Pole(f, cDataKs);
                op.data = data(td);
                if (!op.data.isValid()) {
                    LogDebug("Błąd konwersji daty księgowania(" + td + "):'" + td + "' nie jest poprawną datą");
                    continue;
                }
                if (op.data < Ctx.dataDok || op.data > Ctx.dataZam) {
                    LogDebug("Pominięto zapis - data spoza raportu");
                    continue;
                }
            } else if (!santander) {
                const QString td = Pole(f, cDataKs);
                op.data = data(td.left(10));
                if (!op.data.isValid())
                    throw QzConvertError("'" + td + "' nie jest poprawną datą");
                if (op.data < Ctx.dataDok || op.data > Ctx.dataZam) {
                    LogDebug("Pominięto zapis - data spoza raportu");
                    continue;
                }
            } else {
                const QString td = Pole(f, cData).left(10);
                op.data = data(td);
                if (!op.data.isValid())
                    throw QzConvertError("'" + td + "' nie jest poprawną datą");
            }
            const QString tk = QString(Pole(f, cKwota)).remove(santander ? QString() : QString(" "));
            double kwota = 0;
            if (!TryStrToFloat(tk, kwota, santander ? FmtDot : FmtComma)) {
                if (mbiznes) {
                    LogDebug("Błąd konwersji pola #Kwota(" + tk + "):'" + tk + "' nie jest poprawną liczbą");
                    continue;
                }
                throw QzConvertError("'" + tk + "' nie jest poprawną liczbą");
            }
            op.kwota = kwota;
            if (santander) {
                op.opis = QStringList{Pole(f, cOsoba), Pole(f, cKarta1), Pole(f, cKod1),
                                      Pole(f, cKod3), Pole(f, cSklep)}
                              .join(u';');
                op.kartaNr = Pole(f, cKarta1);
                op.numerObcy = Pole(f, cSklep);
                op.kontoPrzeciw = SantanderKonto;
                op.nazwaPlatnika = Pole(f, cOsoba);
                op.opisOperacji = op.opis;
            } else {
                op.tytul = Pole(f, cTytul);
                op.opisOperacji = Pole(f, cOpis);
                op.opis = op.tytul.size() > 4 ? op.tytul : op.opisOperacji;
                op.kontoPrzeciw = Pole(f, cKonto);
                if (!mbiznes)
                    op.kontoPrzeciw.remove(u'\'').remove(u' ');
                op.nazwaPlatnika = Pole(f, cNadawca);
            }
            // What the record's description will be (DodajZapisBnk's rule).
            const QString opisZapisu = op.kontoPrzeciw.isEmpty() ? op.opisOperacji + "\r\n" + op.tytul : op.opis;
            if (wRaporcie.JuzJest(op.data, op.kwota, op.kontoPrzeciw, opisZapisu)) {
                LogDebug(TZapisyRaportu::Pominieto(op.data, op.kwota, op.kontoPrzeciw, opisZapisu));
                continue;
            }
            const int lp = Ctx.nextLp;
            if (DodajZapisBnk(Ctx, kp, kw, BankId, op, w, log, platna))
                zapisane << lp;
            if (STOPFLAGA)
                throw QzError("Przerwano import.", "EAbort");
        }
        DM->AC.CommitUnit();
        Ctx.teraz = QDateTime();
    } catch (const QzError& e) {
        DM->AC.RollbackUnit();
        Ctx = przed;  // the rows went back, so do the numbers
        LogDebug("Błąd importu: " + e.Message());
        LogDebug("Nie zapisano żadnego zapisu z tego wyciągu.");
        Niepowodzenie();
        return false;
    }
    // Named only once the statement is in the database.
    for (int lp : zapisane)
        LogDebug("Zaimportowano zapis: " + QString::number(lp));
    if (OnShowLog)
        OnShowLog();
    LogDebug("Import zakończony.");
    if (OnFinished)
        OnFinished();
    return true;
}
