/*
 * Imports till reports, each a text file of six lines: date, shop number, till number, cash sales,
 * card sales and withdrawal. Odswiez lists the folder's .txt files into clds1. It skips files the
 * company's import register already holds, moving them to "imported", and in automatic runs it
 * skips files whose import failed before. Importuj takes the chosen file and checks the register
 * both outside and inside one work unit, by file and by shop, till and day. It then books a cash
 * receipt, a card receipt and a KW for the withdrawal, records the report with its amounts,
 * commits and moves the file. Tick chains the two; nieudane_, nieodczytane_, juzByly_ and
 * nieprzeniesione_ carry what one call leaves to the next.
 */
#include "cash/shop/tillreport.h"

#include "cash/shop/shopsales.h"
#include "core/textutils.h"
#include "core/codepages.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/logjednostki.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "common/importyplikow.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"
#include "trade/documents/pliki.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

QString DekodujRaportTxt(const QByteArray& bytes)
{
    return DecodeTextAuto(bytes, RowWindows1250);
}

// True only when the decoded text splits into exactly six lines, the fields DATA to WYPLATA in
// that order; `linie` is filled even when false.
bool LinieRaportuTxt(const QByteArray& bytes, QStringList& linie)
{
    linie = LinieTekstu(DekodujRaportTxt(bytes));
    return linie.size() == 6;
}

// Leading zeros go before toInt, so " 007 " gives 7. "000" becomes an empty text and gives 0, as
// do "" and "abc"; Importuj refuses a report whose shop number is 0 or less.
int NumerSklepuTxt(const QString& nrSklepu)
{
    QString t = nrSklepu.trimmed();
    while (t.startsWith('0'))
        t.remove(0, 1);
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : 0;
}

// The stamp goes before the first occurrence of the last extension: "raport.txt" gives
// "raport_yyyyMMdd_HHmmss.txt", and "x.txt.txt" gives "x_yyyyMMdd_HHmmss.txt". A name without a
// dot gets the stamp at its end.
QString NazwaPoImporcie(const QString& nazwaPliku, const QDateTime& teraz)
{
    const int kropka = nazwaPliku.lastIndexOf('.');
    const QString rozsz = kropka >= 0 ? nazwaPliku.mid(kropka) : QString();
    const int pierwsze = rozsz.isEmpty() ? -1 : nazwaPliku.indexOf(rozsz);
    const QString rdzen = pierwsze >= 0 ? nazwaPliku.left(pierwsze) : nazwaPliku;
    return rdzen + teraz.toString("_yyyyMMdd_HHmmss") + rozsz;
}

TVaRar::TVaRar() = default;

void TVaRar::Zanotuj(const QString& text)
{
    // Only while a report is being imported (wRaporcie_), the last warning, error or failure line
    // is kept in powod_, which Importuj gives as the reason the report was refused.
    if (wRaporcie_ && (text.startsWith(QLatin1String("Uwaga:")) || text.startsWith(QStringLiteral("Błąd")) ||
                       text.startsWith(QStringLiteral("Nie udało"))))
        powod_ = text;
}

void TVaRar::WriteLog(const QString& text)
{
    // Every line reaches the log file; OnLog sees it only when Ladowanie is false.
    Zanotuj(text);
    LogToFile(text);
    if (!Ladowanie && OnLog)
        OnLog(text);
}

void TVaRar::Pump()
{
    if (OnPump)
        OnPump();
}

QString TVaRar::PlikSciezki() const
{
    return DataDir + "/sciezka_pa.txt";
}

QString TVaRar::PlikKonfiguracji() const
{
    return DataDir + "/pa_cfg.txt";
}

namespace {

// The whole file is read as UTF-8 and split with SamotneCR::ZostajeWLinii; on an open failure
// `blad` holds the path and the device's error text.
bool CzytajLinie(const QString& plik, QStringList& linie, QString& blad)
{
    OutsideFile f(plik);
    if (!f.open(QIODevice::ReadOnly)) {
        blad = "Nie można otworzyć pliku " + plik + ": " + f.errorString();
        return false;
    }
    linie = LinieTekstu(QString::fromUtf8(f.readAll()), SamotneCR::ZostajeWLinii);
    return true;
}

}  // namespace

// Only the first line is taken as the path; a missing, unreadable or empty file leaves sciezkatxt
// as it was.
void TVaRar::WczytajSciezke()
{
    const QString p = PlikSciezki();
    WriteLog("Wczytuję ścieżkę z " + Cytat(p));
    QStringList l;
    QString blad;
    if (!QFileInfo::exists(p)) {
        WriteLog("Brak pliku ścieżki " + Cytat(p) + QStringLiteral(" - wpisz folder raportów w polu „Ścieżka importu:”."));
        return;
    }
    if (!CzytajLinie(p, l, blad)) {
        WriteLog("Błąd: nie udało się wczytać ścieżki. Opis błędu: " + Cytat(blad));
        return;
    }
    if (l.isEmpty())
        WriteLog("Uwaga - pusty plik ścieżki ");
    else
        sciezkatxt = l[0];
    WriteLog("Wczytano ścieżkę z " + Cytat(p));
}

// Line one is the goods code of the receipts and line two the price per kg; a file of one line
// sets ckg to an empty text, since value() gives one for a missing line.
void TVaRar::WczytajKonfiguracje()
{
    const QString p = PlikKonfiguracji();
    WriteLog("Wczytuję konfigurację z " + Cytat(p));
    QStringList l;
    QString blad;
    if (!QFileInfo::exists(p)) {
        // Not yet saved: the window's defaults stand, and the person is told which.
        WriteLog("Brak pliku konfiguracji " + Cytat(p) + " - przyjęto towar " + Cytat(ktow) + " i cenę " + Cytat(ckg) +
                 QStringLiteral(" zł za 1 kg (zmiana: pola „Towar na paragonie:” i „Cena [zł] za 1kg:”, potem "
                                "„Zapisz konfigurację”)."));
        return;
    }
    if (!CzytajLinie(p, l, blad)) {
        WriteLog("Błąd: nie udało się wczytać konfiguracji. Opis błędu: " + Cytat(blad));
        return;
    }
    if (l.isEmpty()) {
        WriteLog("Uwaga - pusty plik konfiguracji ");
    } else {
        ktow = l.value(0);
        ckg = l.value(1);
    }
    WriteLog("Wczytano konfigurację z " + Cytat(p));
}

// Writes the two values in UTF-8, each ended by CRLF, in the order WczytajKonfiguracje reads them
// back.
void TVaRar::ZapiszKonfiguracje()
{
    const QString p = PlikKonfiguracji();
    WriteLog("Zapisuję konfigurację do " + Cytat(p));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        WriteLog("Błąd: nie udało się zapisać konfiguracji. Opis błędu: " + Cytat(FileErrorText(f)));
        return;
    }
    f.write((ktow + "\r\n" + ckg + "\r\n").toUtf8());
    f.close();
    WriteLog("Zapisano konfigurację do " + Cytat(p));
}

// Keys a report by what it is rather than by its file: shop 7, till " 2 " gives "raport TXT: sklep
// 7, kasa 2, dzień " followed by the day as yyyy-MM-dd.
QString TVaRar::KluczRaportu(int sklep, const QString& nrKasy, const QDate& dzien)
{
    return "raport TXT: sklep " + QString::number(sklep) + ", kasa " + nrKasy.trimmed() + ", dzień " +
           dzien.toString("yyyy-MM-dd");
}

void TVaRar::Odswiez(bool automatycznie)
{
    // sciezkatxt is kept ending in '/', and an empty path is left empty.
    if (!sciezkatxt.isEmpty() && !sciezkatxt.endsWith('/'))
        sciezkatxt += '/';
    QStringList pliki;
    ListaPlikow(pliki, sciezkatxt, "*.txt");
    // What an earlier refresh found booked (and moved) stays owed to the next
    // import's account: a second refresh no longer sees those files.
    nieodczytane_.clear();
    automatycznie_ = automatycznie;
    clds1.clear();
    Biezacy = 0;
    // Each file has its size checked first; then already-registered files are skipped, automatic
    // runs skip earlier failures, and the rest are read into clds1. Unreadable ones wait in
    // nieodczytane_ for the next Importuj's account.
    for (const QString& p : pliki) {
        try {
            CheckOutsideFileSize(p, OutsideFiles::TillReport);
            QString kiedy;
            if (Zaimportowany(p, &kiedy)) {
                WriteLog("Pomijam plik " + Cytat(p) + " - raport był już zaimportowany.");
                // Once, also when its move failed and each refresh finds it.
                const QPair<QString, QString> juz{"raport " + Cytat(QFileInfo(p).fileName()), kiedy};
                if (!juzByly_.contains(juz))
                    juzByly_.append(juz);
                // Booked, but its move failed or a crash came first: it goes now.
                if (!nieprzeniesione_.contains(p) && !PrzeniesDoImported(p))
                    nieprzeniesione_.insert(p);
                continue;
            }
            // Failures are keyed by the file identity's Skrot, which Importuj stores in nieudane_
            // on a refusal. zgloszone_ makes the notice appear once per file, and a manual refresh
            // lists such files again.
            if (automatycznie && !nieudane_.isEmpty()) {
                const TTozsamoscPliku t = TozsamoscPliku(p);
                if (const auto it = nieudane_.constFind(t.Skrot); it != nieudane_.cend()) {
                    if (!zgloszone_.contains(t.Skrot))
                        WriteLog("Import automatyczny pomija plik " + Cytat(p) + " - jego import nie powiódł się (" +
                                 *it + "). Po usunięciu przyczyny zaimportuj go przyciskiem \"Importuj raport\".");
                    zgloszone_.insert(t.Skrot);
                    continue;
                }
            }
            if (!PobierzNaglowek(p))
                nieodczytane_.append({p, QStringLiteral("niepoprawny plik raportu - liczba linii różna od 6")});
        } catch (const QzError& e) {
            // The company's record cannot be read or made: no file would fare
            // better, and a report listed unchecked could be booked twice.
            if (BladZatrzymujePrace(e)) {
                clds1.clear();
                if (OnLista)
                    OnLista();
                throw;
            }
            WriteLog("Błąd podczas przetwarzania pliku " + Cytat(p) + ". Opis:" + Cytat(e.Message()));
            nieodczytane_.append({p, e.Message()});
        }
    }
    // Wybrano lets Importuj take clds1[Biezacy]; an empty folder leaves the flag as it was.
    if (!pliki.isEmpty())
        Wybrano = true;
    if (OnLista)
        OnLista();
}

// An open failure throws; a wrong line count gives false. Otherwise one TRaportTxt holding the
// file path is appended to clds1.
bool TVaRar::PobierzNaglowek(const QString& plik)
{
    if (plik.isEmpty())
        return false;
    WriteLog("PobierzNaglowek(" + Cytat(plik) + ")");
    OutsideFile f(plik);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku: " + f.errorString());
    QStringList l;
    if (!LinieRaportuTxt(ReadOutsideFile(f, OutsideFiles::TillReport), l)) {
        WriteLog("Niepoprawny plik raportu: " + Cytat(plik) + " - liczba linii<>6");
        return false;
    }
    // A report with a NUL in a field is not listed: a shop or till number
    // cut short could book its money to another one.
    static const char* const pola[] = {"DATA", "NR_SKLEPU", "NR_KASY", "SPRZEDAZ_GOTOWKA", "SPRZEDAZ_KARTA", "WYPLATA"};
    for (int i = 0; i < 6; ++i)
        RefuseNul(l[i], QString::fromLatin1(pola[i]), "raport " + plik);
    clds1 << TRaportTxt{l[0], l[1], l[2], l[3], l[4], l[5], plik};
    return true;
}

// Builds one document for one payment kind, with a single line of goods ktow. Its quantity is the
// sales amount divided by the price: 45 sold at a ckg of "15" gives a quantity of 3.
bool TVaRar::UtworzParagon(const std::shared_ptr<erp::Session>& sesja, const TRaportTxt& r, const QString& platnosc,
                           int rodzaj, TAdoQuery& lookup, QList<TObiektImportu>* obiekty)
{
    std::shared_ptr<erp::BusinessObject> dok;
    try {
        // A receipt of the day's sales is the contractor without data's, as
        // every import finds it.
        std::shared_ptr<erp::BusinessObject> knt;
        if (const qint64 id = IdKontrahentaBezDanych(lookup))
            knt = sesja->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", id}});
        else
            WriteLog("Brak kontrahenta: " + Cytat(QStringLiteral("!NIEOKREŚLONY!")));
        dok = sesja->CreateObject("CDN.DokumentyHaMag")->AddNew();
        dok->Set("Bufor", 1);
        dok->Set("Rodzaj", rodzaj);
        // The document type is the kind divided by 1000: 305000 gives 305.
        dok->Set("TypDokumentu", rodzaj / 1000);
        dok->Set("TypNB", 2);
        dok->Set("Podmiot", knt ? erp::ToVariant(knt) : QVariant());
        dok->Set("Odbiorca", knt ? erp::ToVariant(knt) : QVariant());
        const int sklep = NumerSklepuTxt(r.NR_SKLEPU);
        WriteLog("typ dokumentu: " + Cytat(QString::number(rodzaj)) + "...");
        if (rodzaj == 305000) {
            try {
                // Cash receipts use the payment form named "SK-" plus the shop number (shop 7
                // gives "SK-7"); card receipts look up the name "karta" as it is.
                const QString nazwa = platnosc == QStringLiteral("gotówka") ? "SK-" + QString::number(sklep) : platnosc;
                Pump();
                dok->Set("FormaPlatnosci",
                         erp::ToVariant(sesja->CreateObject("CDN.FormyPlatnosci")->ItemWhere({{"FPl_Nazwa", nazwa}})));
                WriteLog("Ustawiono platność: " + Cytat(nazwa));
            } catch (const QzError& e) {
                // Optima's default payment form stays.
                if (BladZatrzymujePrace(e))
                    throw;
            }
            // The warehouse name carries the shop number without padding, e.g. "MAGAZYN SKLEP NR
            // 7". When it is not found this is logged and MagazynZrodlowyID is left unset.
            const QString magazyn = "MAGAZYN SKLEP NR " + QString::number(sklep);
            if (SzukajMagazynu(lookup, magazyn))
                dok->Set("MagazynZrodlowyID", lookup.AsInteger("Mag_MagId"));
            else
                WriteLog("Nie znaleziono magazynu o symbolu " + Cytat(magazyn));
            erp::SetProperty(dok->Get("Numerator"), "DefinicjaDokumentu",
                             erp::ToVariant(sesja->CreateObject("CDN.DefinicjeDokumentow")->ItemWhere({{"DDf_Symbol", "PA"}})));
        }
        dok->Set("KategoriaOpis", r.NR_KASY);
        WriteLog("Ustawiono Opis Kat na " + Cytat(r.NR_KASY));
        dok->Set("WalutaSymbol", "PLN");
        QDateTime data;
        if (!DataZTekstu(r.DATA, data)) {
            WriteLog("Brak pola \"DATA\" - przyjmuję datę bieżącą");
            data = QDateTime::currentDateTime();
        }
        dok->Set("DataWys", data);
        dok->Set("DataSprzedazy", data);
        dok->Set("DataDok", data);
        // Termin is read back from DataSprzedazy after that is set, so the due date equals the
        // sale date.
        dok->Set("Termin", dok->Get("DataSprzedazy"));
        // Goods Optima does not know make no receipt: a line with an
        // unknown code would be booked as nothing.
        if (!SzukajTowaruPoKodzie(lookup, ktow)) {
            WriteLog("Uwaga: brak w Optimie towaru o kodzie " + Cytat(ktow) + " - pozycja NIE zostanie dodana.");
            sesja->RemoveObject(dok);
            return false;
        }
        auto lines = std::dynamic_pointer_cast<erp::BusinessObject::Lines>(erp::FromVariant(dok->Get("Elementy")));
        auto el = lines->AddNew();
        el->Set("TowarKod", ktow);
        double kwota = 0;
        const QString tekst = platnosc == QStringLiteral("gotówka") ? r.SPRZEDAZ_GOTOWKA : r.SPRZEDAZ_KARTA;
        double cena = 0;
        // When ckg is empty or no number, the line keeps whatever CenaT it already holds; a zero
        // price leaves the quantity unset and only logs the fact.
        if (!ckg.isEmpty() && KwotaZTekstu(ckg, cena))
            el->Set("CenaT", cena);
        // An empty amount counts as 0; text that is no number throws, and the catch below removes
        // the document and returns false.
        if (!tekst.trimmed().isEmpty() && !KwotaZTekstu(tekst, kwota))
            throw QzError("Nieprawidłowa kwota sprzedaży " + Cytat(tekst));
        cena = el->Get("CenaT").toDouble();
        if (cena == 0)
            WriteLog("Błąd konwersji ceny");
        else
            el->Set("IloscJM", kwota / cena);
        WriteLog(platnosc + ": " + Cytat(KwotaTekst(kwota)) + " ilosc: " + Cytat(KwotaTekst(el->Get("IloscJM").toDouble())) +
                 " cena: " + Cytat(KwotaTekst(cena)));
        Pump();
        dok->Call("PrzeliczAgregaty", {0});
        sesja->Save();
        // The full number is read after Save; utworzone_ gathers it for the register entry
        // Importuj writes, or for the list of documents withdrawn on a rollback.
        utworzone_ << dok->Get("NumerPelny").toString();
        if (obiekty)
            obiekty->append({QStringLiteral("CDN.TraNag"), QStringLiteral("TrN_TrNID"), dok->ID()});
        WriteLog("Utworzono dokument: " + utworzone_.last());
        return true;
    } catch (const QzError& e) {
        // The unsaved document leaves the session, so a later Save of the same session does not
        // carry it.
        if (dok)
            sesja->RemoveObject(dok);
        // Not the report's fault: the caller stops the run with it.
        if (BladZatrzymujePrace(e))
            throw;
        WriteLog("Nie udało się utworzyć dokumentu dla kontrahenta \"\". Błąd: " + Cytat(e.Message()));
        return false;
    }
}

bool TVaRar::Importuj()
{
    Rozliczenie.Wyczysc();
    // Files an earlier refresh found already booked are reported now, each as read and already
    // booked; the list is then emptied.
    for (const auto& [co, gdzie] : std::as_const(juzByly_)) {
        Rozliczenie.Przeczytano();
        Rozliczenie.JuzByl(co, gdzie);
    }
    juzByly_.clear();
    for (const auto& [plik, powod] : std::as_const(nieodczytane_)) {
        // Files gone since the refresh are dropped, and in automatic runs each unreadable file is
        // reported only once.
        if (!QFileInfo::exists(plik) || (automatycznie_ && zgloszoneNieodczytane_.contains(plik)))
            continue;
        if (automatycznie_)
            zgloszoneNieodczytane_.insert(plik);
        Rozliczenie.NieOdczytano("raport " + Cytat(QFileInfo(plik).fileName()), powod + " - plik pozostaje w folderze");
    }
    nieodczytane_.clear();
    // A bounds-checked Biezacy picks the listed file; otherwise plikdoimportu keeps its earlier
    // value. clds1 is then refilled with that file's header alone, so clds1[0] is the report.
    if (Wybrano && !clds1.isEmpty() && Biezacy >= 0 && Biezacy < clds1.size() && !clds1[Biezacy].PLIK.isEmpty())
        plikdoimportu = clds1[Biezacy].PLIK;
    clds1.clear();
    Biezacy = 0;
    bool czytelny = true;
    try {
        if (!plikdoimportu.isEmpty()) {
            Rozliczenie.Przeczytano();
            if (!PobierzNaglowek(plikdoimportu))
                Rozliczenie.Odrzucono("plik " + Cytat(plikdoimportu),
                                      QStringLiteral("niepoprawny plik raportu - liczba linii różna od 6"));
        }
    } catch (const QzError& e) {
        czytelny = false;
        WriteLog("Błąd podczas przetwarzania pliku " + Cytat(plikdoimportu) + ". Opis:" + Cytat(e.Message()));
        Rozliczenie.Odrzucono("plik " + Cytat(plikdoimportu), e.Message());
    }
    if (OnLista)
        OnLista();
    if (clds1.isEmpty() || !czytelny)
        return false;
    const TRaportTxt r = clds1[0];
    const QString co = "raport " + Cytat(QFileInfo(r.PLIK).fileName()) + " (sklep " + r.NR_SKLEPU.trimmed() +
                       ", kasa " + r.NR_KASY.trimmed() + ", dzień " + r.DATA.trimmed() + ")";
    if (!NowaSesja || !Baza) {
        WriteLog("Błąd: brak sesji Optimy - import nie jest możliwy.");
        Rozliczenie.Odrzucono(co, QStringLiteral("brak sesji Optimy"));
        return false;
    }
    // The same report booked before (its move failed, or a crash came between
    // the commit and the move, or the same bytes came again under another
    // name) is not booked again: the company database records it with its
    // documents.
    const TTozsamoscPliku tozsamosc = TozsamoscPliku(r.PLIK);
    TRejestrImportowPlikow rejestr(*Baza, ModulRejestru());
    // Shared ending for a report found booked: it is counted as already booked, its file moved and
    // plikdoimportu cleared, and false is returned.
    auto juzByl = [&](const QString& komunikat) {
        WriteLog(komunikat);
        Rozliczenie.JuzByl(co, komunikat);
        PrzeniesDoImported(r.PLIK);
        plikdoimportu.clear();
        Biezacy = 1;
        return false;
    };
    try {
        QString komunikat;
        if (rejestr.Sprawdz(r.PLIK, tozsamosc, QString(), komunikat))
            return juzByl(komunikat);
    } catch (const QzError& e) {
        if (BladZatrzymujePrace(e))
            throw;  // the report was not touched: the next run takes it
        WriteLog("Błąd: " + e.Message());
        Rozliczenie.Odrzucono(co, e.Message());
        return false;
    }

    bool ok = true;
    wRaporcie_ = true;
    powod_.clear();
    // An empty DATA falls back to the current time, while a malformed one refuses the report; a
    // shop number of 0 or less refuses it too.
    const int sklep = NumerSklepuTxt(r.NR_SKLEPU);
    QDateTime data;
    if (r.DATA.trimmed().isEmpty()) {
        WriteLog("Brak pola \"DATA\" - przyjmuję datę bieżącą");
        data = QDateTime::currentDateTime();
    } else if (!DataZTekstu(r.DATA, data)) {
        WriteLog("Błąd: nieprawidłowa data raportu " + Cytat(r.DATA) + " - raport nie zostanie zaimportowany.");
        ok = false;
    }
    if (ok && sklep <= 0) {
        WriteLog("Błąd: nieprawidłowy numer sklepu " + Cytat(r.NR_SKLEPU) + " - raport nie zostanie zaimportowany.");
        ok = false;
    }
    // What the report is: a report of that store, till and day booked from
    // another file (the same report exported again) is not booked twice.
    const TTozsamoscPliku raport = TozsamoscZrodla(KluczRaportu(sklep, r.NR_KASY, data.date()));
    // Its amounts, recorded with it: a report of that store, till and day
    // with other amounts is another report (or a corrected one), never
    // taken for the one booked.
    auto kwotaRaportu = [](const QString& t) {
        double v = 0;
        return t.trimmed().isEmpty() ? QStringLiteral("0.00")
               : KwotaZTekstu(t, v)  ? QString::number(v, 'f', 2)
                                     : t.trimmed();
    };
    const QString kwotyRaportu = "kwoty: gotówka " + kwotaRaportu(r.SPRZEDAZ_GOTOWKA) + ", karta " +
                                 kwotaRaportu(r.SPRZEDAZ_KARTA) + ", wypłata " + kwotaRaportu(r.WYPLATA);
    QString innyRaport;  // why the report is refused as another of the same store, till and day

    // One report is one unit: both receipts, the KW and the records of the
    // file, or nothing. Its log lines are written once it committed.
    std::optional<TJednostkaPracy> jednostka;
    bool bylWczesniej = false;
    std::optional<QzError> zatrzymanie;  // an error no later report escapes
    QString komunikatWczesniej;
    TLogJednostki logJednostki;
    try {
        if (ok) {
            jednostka.emplace(*Baza);
            // Asked again inside the unit, under its write lock: another
            // window may have booked it meanwhile.
            QDateTime kiedy;
            QString dokumenty;
            if (rejestr.Sprawdz(r.PLIK, tozsamosc, QString(), komunikatWczesniej)) {
                bylWczesniej = true;
            } else if (rejestr.Wpis(raport, QString(), kiedy, dokumenty)) {
                const QString raportu = "Raport sklepu " + QString::number(sklep) + ", kasy " + r.NR_KASY.trimmed() +
                                        " z dnia " + data.date().toString("yyyy-MM-dd") + " zaimportowano już " +
                                        kiedy.toString("yyyy-MM-dd HH:mm:ss") +
                                        (dokumenty.isEmpty() ? QString() : " (" + dokumenty + ")");
                // A record of an earlier version holds no amounts: it stands
                // for the report of that store, till and day.
                const qsizetype k = dokumenty.lastIndexOf(QLatin1String("kwoty: "));
                // The register text written below ends with kwotyRaportu, so the part from its
                // last "kwoty: " equals it exactly when the amounts match.
                if (k >= 0 && dokumenty.mid(k) != kwotyRaportu) {
                    innyRaport = raportu + ", a plik " + Cytat(r.PLIK) + " ma inne " + kwotyRaportu +
                                 " - nie został zaimportowany; sprawdź oba raporty i zaksięguj różnicę ręcznie";
                } else {
                    bylWczesniej = true;
                    komunikatWczesniej = raportu + " - plik " + Cytat(r.PLIK) + " nie zostanie zaimportowany ponownie.";
                }
            }
            // Nothing will be booked, so the unit is rolled back before any session is made.
            if (bylWczesniej || !innyRaport.isEmpty())
                jednostka->Wycofaj();
        }
        if (ok && !bylWczesniej && innyRaport.isEmpty()) {
            auto sesja = NowaSesja();
            TAdoQuery lookup(Baza);
            QList<TObiektImportu> obiekty;
            // The cash receipt comes first and the card receipt second; && stops at the first
            // failure, and both add to the same obiekty and utworzone_.
            ok = UtworzParagon(sesja, r, QStringLiteral("gotówka"), Rodzaj, lookup, &obiekty) &&
                 UtworzParagon(sesja, r, QStringLiteral("karta"), Rodzaj, lookup, &obiekty);
            if (ok) {
                const QString wyplata = r.WYPLATA.trimmed();
                double kwota = 0;
                if (wyplata.isEmpty()) {
                    WriteLog("wypłata: " + Cytat(wyplata));
                    WriteLog("Błąd konwersji kwoty wypłaty: " + Cytat(wyplata) + " nie jest poprawną liczbą");
                    powod_.clear();  // a report without a withdrawal has none to book
                } else if (!KwotaZTekstu(wyplata, kwota)) {
                    WriteLog("Błąd konwersji kwoty wypłaty: " + Cytat(wyplata) + " nie jest poprawną liczbą");
                    ok = false;
                } else {
                    WriteLog("wypłata: " + Cytat(wyplata));
                    // The cash account symbol is "NR" plus the shop number padded to three digits:
                    // 7 gives "NR007", while 1234 stays "NR1234". A kierunek of -1 makes a KW.
                    const QString symbol = "NR" + QString::number(sklep).rightJustified(3, '0');
                    ok = DodajZapisKB(sesja, lookup, symbol, -1, kwota, QFileInfo(r.PLIK).fileName(), data, QString(),
                                      [this](const QString& s) {
                                          Zanotuj(s);
                                          if (OnLog)
                                              OnLog(s);
                                      },
                                      &obiekty);
                }
            }
            if (ok) {
                const QString dokumenty = utworzone_.join(", ");
                // Both the file identity and the report key are recorded before Zatwierdz, so they
                // commit or vanish together with the documents.
                rejestr.Zapisz(tozsamosc, QString(), dokumenty, obiekty);
                rejestr.Zapisz(raport, QString(),
                               dokumenty + (dokumenty.isEmpty() ? "" : "; ") + "plik " + QFileInfo(r.PLIK).fileName() +
                                   "; " + kwotyRaportu,
                               obiekty);
                jednostka->Zatwierdz();
                logJednostki.Zatwierdz();
            }
        }
    } catch (const QzError& e) {
        if (BladZatrzymujePrace(e))
            zatrzymanie = e;
        else
            WriteLog("Błąd: " + e.Message());
        ok = false;
    }
    // Any path that left the unit open is rolled back here. An error in that rollback is only
    // logged, so the outcome already reached stands.
    if (jednostka && jednostka->Otwarta()) {
        try {
            jednostka->Wycofaj();
        } catch (const QzError& e) {
            WriteLog("Błąd: " + e.Message());
        }
    }
    wRaporcie_ = false;
    logJednostki.Wycofaj();
    // The documents named were saved into the session but rolled back with the unit; utworzone_ is
    // emptied for the next report.
    if (!ok && !utworzone_.isEmpty())
        WriteLog("Raport nie został zapisany - wycofano dokumenty: " + utworzone_.join(", "));
    utworzone_.clear();
    if (zatrzymanie) {
        // Not the report's fault: it is not passed over as failed, and it
        // stays the file the next import takes.
        WriteLog("Raport " + Cytat(r.PLIK) + " nie został zaimportowany i niczego nie zaksięgowano.");
        throw *zatrzymanie;
    }
    if (bylWczesniej)
        return juzByl(komunikatWczesniej);
    // Biezacy 1 lies past the single entry clds1 now holds, so another Importuj without a refresh
    // does not take this file from the list again.
    Biezacy = 1;
    if (!innyRaport.isEmpty()) {
        // Refused by name; the file stays in the folder for the person to look at.
        WriteLog(innyRaport + ".");
        Rozliczenie.Odrzucono(co, innyRaport);
        // A refused identity goes into nieudane_, so automatic runs skip the file until an import
        // succeeds and removes it.
        if (tozsamosc.Ok())
            nieudane_.insert(tozsamosc.Skrot, innyRaport);
        plikdoimportu.clear();
        return false;
    }

    if (!ok) {
        const QString powod = powod_.isEmpty() ? QStringLiteral("dokumenty raportu nie zostały utworzone - szczegóły w logu")
                                               : powod_;
        WriteLog("Błąd przetwarzania pliku");
        WriteLog("Raport " + Cytat(r.PLIK) +
                 " nie został zaimportowany i niczego nie zaksięgowano - po usunięciu przyczyny można go zaimportować "
                 "ponownie.");
        Rozliczenie.Odrzucono(co, powod);
        if (tozsamosc.Ok())
            nieudane_.insert(tozsamosc.Skrot, powod);
        plikdoimportu.clear();
        return false;
    }
    Rozliczenie.Zaksiegowano();
    nieudane_.remove(tozsamosc.Skrot);
    WriteLog("Przetwarzanie zakończone poprawnie");
    // A file left in nieprzeniesione_ is not moved again by Odswiez, which only reports it as
    // already booked.
    if (!PrzeniesDoImported(r.PLIK))
        nieprzeniesione_.insert(r.PLIK);
    plikdoimportu.clear();
    return true;
}

bool TVaRar::Zaimportowany(const QString& plik, QString* komunikat)
{
    // Without a database connection no file counts as imported.
    if (!Baza)
        return false;
    TRejestrImportowPlikow rejestr(*Baza, ModulRejestru());
    QString k;
    const bool juz = rejestr.Sprawdz(plik, TozsamoscPliku(plik), QString(), k);
    if (komunikat)
        *komunikat = k;
    return juz;
}

bool TVaRar::PrzeniesDoImported(const QString& plik)
{
    // The target is an "imported" folder beside the file, made when missing; the stamped name uses
    // Zegar's time when Zegar is set, otherwise the current time.
    const QString folder = QFileInfo(plik).absolutePath() + "/imported";
    const QString cel =
        folder + "/" + NazwaPoImporcie(QFileInfo(plik).fileName(), Zegar ? Zegar() : QDateTime::currentDateTime());
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    if (PrzeniesBezNadpisania(plik, cel)) {
        WriteLog("Przeniesiono: " + Cytat(plik) + " do " + Cytat(cel));
        return true;
    }
    WriteLog("Błąd przenoszenia: " + Cytat(plik) + " do " + Cytat(cel));
    return false;
}

void TVaRar::Tick()
{
    // An automatic refresh sets Biezacy to 0, so the import takes the first listed file; Pump runs
    // after each step.
    Odswiez(true);
    Pump();
    Importuj();
    Pump();
}
