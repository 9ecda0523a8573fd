/*
 * Imports an XML export of a sales and warehouse program into VAT register entries.
 * TWfMagImport::Importuj reads the file three times. The first pass checks that the file is
 * well-formed and counts its elements. The second fills the contractor list clds1 and the article
 * list clds2, with id-to-position hashes. The third streams each document through
 * ImportujDokument. That method may create a contractor, checks that the document is not booked
 * yet, builds the entry with one element per position, commits it and then attaches JPK_V7 codes
 * through DodajKodJpk. TFrmWfmXml2vat loads the register lists on first show, gathers the settings
 * into TWfmUstawienia and starts the engine.
 */
#include "vat_import/wfmxml2vat.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/writers.h"
#include "common/xmldoc.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "vat_import/platnosci.h"
#include "vat_import/vatr_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The text is trimmed, so " 12 " reads as 12. "12a" or an empty text returns false and leaves
// value at 0, which is what toInt gives on failure.
bool CzytajCalkowita(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// Whether the tax id is ten characters whose last is its check digit; a
// foreign one (letters among the digits) is not.
bool PoprawnyNip(const QString& nip)
{
    // The length test comes first, so nip[9] below is always in range. A QzError from the check
    // digit (letters among the digits) counts as not valid rather than failing the document.
    if (nip.size() != 10)
        return false;
    try {
        return NipCheckDigit(nip) == nip[9];
    } catch (const QzError&) {
        return false;
    }
}

}  // namespace

// Only a whole number from 0 to 3000000 is accepted. "12.5", an empty text or a negative number
// throws QzConvertError. For example, "36161" gives 30 December 1899 and "36162" gives 31 December
// 1899.
QDate WfmData(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > 3000000)
        throw QzConvertError("'" + text + "' nie jest poprawną datą");
    return QDate(1899, 12, 30).addDays(n - 36161);
}

TWfMagImport::TWfMagImport() : TVatImportEngine(TRegulaOdnowy::Co16Przejsc, TPoBledzie::OdnowSesje)
{
    // Each document is one unit: its contractor, the check that it is not
    // booked yet and its entry, committed before its JPK_V7 codes, which the
    // data module's writer adds on a connection of its own (it never meets
    // an open unit).
    SaveInBatches = true;
}

TWfMagImport::Wynik TWfMagImport::Importuj(const QString& plik, const TWfmUstawienia& u)
{
    WriteLog("Wybrano plik \"" + plik + "\" do importu");
    WriteLog(u.BezKategorii ? "Kategorie NIE będą importowane" : "Kategorie będą importowane");
    WriteLog(u.BezKontrahentow ? "Kontrahenci NIE będą importowani" : "Kontrahenci będą importowani");
    // This check comes before NowyPrzebieg, so a run without any register is only logged and is
    // never recorded as a run.
    if (u.RejestrSprzedazy.isEmpty() && u.RejestrZakupu.isEmpty()) {
        WriteLog("Nie ustawiono rejestru VAT. Import nie został rozpoczęty.");
        return Wynik::BladPliku;
    }
    NowyPrzebieg(plik, "WF-Mag");
    // Every refusal after the run has started goes through here: the file is noted as unread, with
    // the reason, and the result is BladPliku.
    const auto nieczytelny = [&](const QString& powod) {
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", powod);
        return Wynik::BladPliku;
    };
    // The lists and both hashes are refilled for each file. kntPoId_ and artPoId_ hold positions
    // in clds1 and clds2, so they must be cleared together with them.
    clds1.clear();
    clds2.clear();
    kntPoId_.clear();
    artPoId_.clear();
    Odnowa().Reset();

    static const QString kKnt = "KARTOTEKA_KONTRAHENTOW", kArt = "KARTOTEKA_ARTYKULOW", kDok = "DOKUMENTY";
    const QSet<QString> zejdz{kKnt, kArt, kDok};
    // The file is read one element at a time: once whole, to see that it is
    // well-formed before anything is written; then its lists; then its
    // documents.
    WriteLog("Początek parsowania XML");
    TXmlStrumien::Podsumowanie sum;
    try {
        // Sprawdz throws on a malformed file before anything is written. Its summary gives the
        // element counts (sum.Liczba) and the root's name (sum.Korzen) used below.
        sum = TXmlStrumien::Sprawdz(plik, zejdz);
    } catch (const QzError& e) {
        WriteLog("Błąd pliku XML:" + e.Message());
        return nieczytelny(e.Message());
    }
    WriteLog("Koniec parsowania XML");

    // State shared with the callback. zlyId ends the pass and refuses the file. kntStop and
    // artStop only skip the rest of one list after a stop request.
    bool zlyId = false, kntStop = false, artStop = false;
    QString info[5];
    // The callback gets each child of the two lists and of the root, where INFO_EKSPORTU lies,
    // together with its parent's name. Returning false ends the pass.
    TXmlStrumien::Przejdz(
        plik, zejdz,
        [&](const QString& rodzic, const TXmlNode& k) {
            if (rodzic == kKnt) {
                // Returning true here keeps the pass going, so the article list and the export
                // info are still read after a stop in the contractor list.
                if (kntStop)
                    return true;
                TWfmKontrahent r;
                const QString id = k.PathText("ID_KONTRAHENTA");
                // A contractor id that is not a whole number refuses the whole file, because
                // documents find their payer by this id.
                if (!CzytajCalkowita(id, r.ID_KONTRAHENTA)) {
                    WriteLog("Błędny identyfikator kontrahenta ID_KONTRAHENTA=\"" + id +
                             "\" w kartotece kontrahentów. Koniec przetwarzania.");
                    zlyId = true;
                    return false;
                }
                r.KOD_KONTRAHENTA = id;
                // Each text is cut to its first 255 characters.
                r.NAZWA = k.PathText("NAZWA").left(255);
                r.NIP = k.PathText("NIP").left(255);
                r.KOD_POCZTOWY = k.PathText("KOD_POCZTOWY").left(255);
                r.MIEJSCOWOSC = k.PathText("MIEJSCOWOSC").left(255);
                r.ULICA_LOKAL = k.PathText("ULICA_LOKAL").left(255);
                r.NAZWA_PELNA = k.PathText("NAZWA_PELNA").left(255);
                r.ADRES = k.PathText("ADRES").left(255);
                r.SYMBOL_KRAJU_KONTRAHENTA = k.PathText("SYMBOL_KRAJU_KONTRAHENTA").left(255);
                r.NAZWA_GRUPY = k.PathText("NAZWA_GRUPY").left(255);
                // A missing or non-numeric flag is only logged and stays 0.
                if (!CzytajCalkowita(k.PathText("CZY_KONTRAHENT_UE"), r.CZY_KONTRAHENT_UE))
                    WriteLog("Brak pola \"CZY_KONTRAHENT_UE\"");
                // The position is taken before the append, so it is the new row's index. A
                // repeated id replaces the earlier mapping, so the last row with that id is the
                // one used.
                kntPoId_.insert(r.ID_KONTRAHENTA, int(clds1.size()));
                clds1 << r;
                Pump();
                if (STOPFLAGA == 1) {
                    WriteLog("Przerwano przetwarzanie kartoteki kontrahentów");
                    kntStop = true;
                }
            } else if (rodzic == kArt) {
                if (artStop)
                    return true;
                TWfmArtykul r;
                const QString id = k.PathText("ID_ARTYKULU");
                if (!CzytajCalkowita(id, r.ID_ARTYKULU)) {
                    WriteLog("Błędny identyfikator artykułu ID_ARTYKULU=\"" + id +
                             "\" w kartotece artykułów. Koniec przetwarzania.");
                    zlyId = true;
                    return false;
                }
                r.NAZWA_ARTYKULU = k.PathText("NAZWA_ARTYKULU").left(255);
                r.KOD_KRESKOWY = k.PathText("KOD_KRESKOWY").left(255);
                r.RODZAJ_ARTYKULU = k.PathText("RODZAJ_ARTYKULU").left(255);
                r.INDEKS_KATALOGOWY = k.PathText("INDEKS_KATALOGOWY").left(255);
                r.INDEKS_HANDLOWY = k.PathText("INDEKS_HANDLOWY").left(255);
                // Same indexing as for contractors: a repeated ID_ARTYKULU maps to its last row.
                artPoId_.insert(r.ID_ARTYKULU, int(clds2.size()));
                clds2 << r;
                Pump();
                if (STOPFLAGA == 1) {
                    WriteLog("Przerwano przetwarzanie kartoteki towarów");
                    artStop = true;
                }
            } else if (k.Name() == "INFO_EKSPORTU") {
                const char* pola[5] = {"WERSJA_MAGIKA", "NAZWA_PROGRAMU", "WERSJA_PROGRAMU", "DATA_EKSPORTU",
                                       "GODZINA_EKSPORTU"};
                for (int i = 0; i < 5; ++i)
                    info[i] = k.PathText(pola[i]);
            }
            return true;
        },
        {kKnt, kArt, sum.Korzen});
    // This is checked only after the pass, which has already stopped at the bad row; nothing has
    // been written yet.
    if (zlyId)
        return nieczytelny("błędny identyfikator w kartotece (szczegóły w logu)");
    WriteLog(" Knt lookup ok.");
    WriteLog(" Art lookup ok.");

    // A count of 0 (value() of a missing key is also 0) refuses a file with no documents.
    const int n = sum.Liczba.value(kDok);
    if (n == 0) {
        WriteLog("Brak dokumentów w pliku XML (pusty element <DOKUMENTY>). Koniec przetwarzania.");
        return nieczytelny("brak dokumentów (pusty element <DOKUMENTY>)");
    }
    OdnowSesje();
    WriteLog(" Dane pliku XML: Eksportowano \"Magikiem\": v" + info[0] + ",  z programu: " + info[1] + " wersja: " +
             info[2] + ", dnia " + info[3] + " g." + info[4]);
    Progress(0, n);
    Wynik wynik = Wynik::Zakonczono;
    // Counter of handled documents, shared with the callback. It drives progress, the renewal rule
    // and WierszDokumentu, which counts from 1.
    int i = 0;
    PrzebiegWPaczce([&] {
    TXmlStrumien::Przejdz(
        plik, zejdz,
        [&](const QString&, const TXmlNode& d) {
            if (i == 0)
                WriteLog("Pierwszy " + d.Name() + " " + d.PathText("NAGLOWEK_DOKUMENTU/NUMER"));
            Progress(i, n);
            OdnowWgReguly(i);
            Pump();
            // After a stop the run is recorded as interrupted and the pass ends. wynik stays
            // Przerwano, so the final progress and end message below are skipped.
            if (STOPFLAGA == 1) {
                WriteLog(VatLog::Przerwano());
                Rozliczenie.Przerwano();
                wynik = Wynik::Przerwano;
                return false;
            }
            // The document is counted as read before it is imported, so documents that fail are
            // counted as well.
            Rozliczenie.Przeczytano();
            WierszDokumentu = i + 1;
            // ImportujDokument catches its own errors, so one failing document does not end the
            // pass.
            ImportujDokument(d, u);
            ++i;
            return true;
        },
        {kDok});
    });
    // Only a run that reaches the last document sets full progress and shows the end message.
    if (wynik == Wynik::Zakonczono) {
        Progress(n, n);
        if (OnMemo)
            OnMemo(VatLog::Zakonczono());
    }
    return wynik;
}

// The code's id is looked up by its text and kind (0 for a transaction kind, 3 for a document type
// in the calls below). A negative id is only logged and the entry stays booked. Errors from the
// writer propagate to the caller, which logs them.
void TWfMagImport::DodajKodJpk(int vanId, const QString& kod, int rodzaj, const QString& connStr)
{
    const int kv7 = SzukajKoduJpkV7(connStr, kod, rodzaj);
    if (kv7 < 0) {
        WriteLog("    Nie znaleziono kodu JPKV7: \"" + kod + "\"");
        return;
    }
    // Entry, parent type 2 (a VAT register entry), code, status 0.
    if (DodajKodJpkV7Dok(connStr, vanId, 2, kv7, 0))
        WriteLog("    JPKV7 dodano!");
}

// Builds one entry from one document element. Its dates and amounts are read before the entry
// exists, so unreadable values refuse the document by name. Any QzError or std::exception ends in
// PoBledzieDokumentu with the document's number.
void TWfMagImport::ImportujDokument(const TXmlNode& d, const TWfmUstawienia& u)
{
    const TXmlNode nag = d.Child("NAGLOWEK_DOKUMENTU");
    const QString numer = nag.PathText("NUMER");
    // Declared outside the try, so the handlers can hand an unsaved entry to PoBledzieDokumentu.
    std::shared_ptr<erp::BusinessObject> oVat;
    try {
        ZacznijJednostke();
        // Payer, tax id and list row belong to this document alone.
        const QString platnik = nag.PathText("ID_PLATNIKA");
        // A payer id of "1" marks a document with no determined payer. No list row is read, no
        // contractor is created and nip stays empty.
        const bool nieokreslony = platnik == "1";
        QString nip;
        const TWfmKontrahent* wiersz = nullptr;
        if (!nieokreslony) {
            int id = 0;
            // A payer id that does not read, or that is absent from the list, leaves wiersz null
            // and nip empty. The document still goes on.
            if (CzytajCalkowita(platnik, id) && kntPoId_.contains(id)) {
                wiersz = &clds1[kntPoId_.value(id)];
                // Dashes are removed, so "123-456-78-90" becomes "1234567890". That matches the
                // ten-character check and the "VAT" code built from it.
                nip = wiersz->NIP.trimmed();
                nip.remove('-');
            }
        }
        const QString wysTxt = nag.PathText("DATY/DATA_WYSTAWIENIA");
        const QString sprTxt = nag.PathText("DATY/DATA_SPRZEDAZY");
        const QString terTxt = nag.PathText("DATY/TERMIN_PLATNOSCI");
        const QDate dataWys = DataPola("DATA_WYSTAWIENIA", wysTxt, WfmData);
        const QDate dataSpr = DataPola("DATA_SPRZEDAZY", sprTxt, WfmData);
        const QDate termin = DataPola("TERMIN_PLATNOSCI", terTxt, WfmData);
        const QString forma = nag.PathText("FORMA_PLATNOSCI");

        // A contractor is created only for an unknown tax id, and only when the setting allows it.
        if (!nieokreslony && !PodmiotZnany(nip)) {
            WriteLog(VatLog::BrakKontrahenta(QString(), nip));
            if (!u.BezKontrahentow) {
                // An invalid tax id is cleared, so no contractor is added and the entry below is
                // made with an empty tax id.
                if (!PoprawnyNip(nip)) {
                    WriteLog("  Błędny NIP: \"" + nip + "\" Kontrahent nie zostanie dodany");
                    nip.clear();
                }
                if (!nip.isEmpty() && wiersz) {
                    // A code another contractor holds refuses the document
                    // naming it; so does a contractor that could not be saved.
                    // A code another contractor holds, a contractor that
                    // could not be saved: Podmiot refuses the document.
                    if (const QString przeszkoda = PrzeszkodaNowegoKontrahenta(DM->AQ, "VAT" + nip, nip);
                        !przeszkoda.isEmpty()) {
                        WriteLog("  Kontrahent nie zostanie dodany: " + przeszkoda);
                        NieDodano({nip}, przeszkoda);
                    } else if (!DodajKnt(Kontrahenci, "VAT" + nip, wiersz->NAZWA_PELNA, wiersz->NIP,
                                         wiersz->ULICA_LOKAL, QString(), QString(), wiersz->KOD_POCZTOWY,
                                         wiersz->MIEJSCOWOSC, QString(), QString(), QString())) {
                        NieDodano({nip}, "nie udało się dodać kontrahenta " + OpisKontrahenta("VAT" + nip, nip) +
                                             " - dokument odrzucono");
                    } else {
                        WriteLog("  Dodano kontrahenta  (nip: " + nip + " kod: VAT" + nip + ")");
                    }
                }
            }
        }

        // "S" in either case marks a sale. Anything else, an empty text included, is a purchase.
        const bool sprzedaz = nag.PathText("ZAKUP_SPRZEDAZ").toUpper() == "S";
        const QString rejestr = sprzedaz ? u.RejestrSprzedazy : u.RejestrZakupu;
        // Only documents of the kind with no register fail. Importuj refuses the file only when
        // both registers are empty.
        if (rejestr.isEmpty())
            throw QzError(sprzedaz ? "Nie wybrano rejestru sprzedaży VAT" : "Nie wybrano rejestru zakupu VAT",
                          "EOleException");
        // The gross of all positions is summed for the duplicate check. A position amount that
        // does not read fails the document here, before any entry exists. The sum is in
        // ten-thousandths, so 1234500 is passed as 123.45.
        TCurrency sumaBrutto = 0;
        for (const TXmlNode& p : d.Child("POZYCJE_DOKUMENTU").Children())
            sumaBrutto += KwotaPola("WARTOSC_BRUTTO", p.PathText("WARTOSCI_POZYCJI/WARTOSC_BRUTTO"));
        if (JuzZaimportowany({rejestr, nip, numer, dataWys, double(sumaBrutto) / 10000.0}))
            return;

        oVat = RejestryVat->AddNew();
        WriteLog("oVat");
        // Typ 2 is a sales entry and Typ 1 a purchase entry, matching the registers loaded in
        // showEvent.
        oVat->Set("Typ", sprzedaz ? 2 : 1);
        oVat->Set("Rejestr", rejestr);
        WriteLog("      Rejestr = \"" + rejestr + "\"");
        WriteLog("      Rejestr typ = \"" + oVat->Get("Typ").toString() + "\"");
        // A correction is marked with an unknown original document, "nieznany".
        if (nag.PathText("CZY_DOKUMENT_KOREKTY") == "1") {
            WriteLog("      Dokument typu korekta do:\"nieznany\"");
            oVat->Set("Korekta", 1);
            oVat->Set("KorektaDo", "nieznany");
        }
        oVat->Set("DataWys", dataWys);
        WriteLog("      strDATA_WYSTAWIENIA = \"" + DateToStr(dataWys, FmtDot) + "\"");
        oVat->Set("DataOpe", dataSpr);
        WriteLog("      strDATA_SPRZEDAZY = \"" + DateToStr(dataSpr, FmtDot) + "\"");
        // The DataZap field takes the issue date.
        oVat->Set("DataZap", dataWys);
        oVat->Set("Termin", termin);
        WriteLog("      strTERMIN = \"" + DateToStr(termin, FmtDot) + "\",  oVat.Termin=" +
                 oVat->Get("Termin").toDate().toString("yyyy-MM-dd"));
        const auto podmiot = Podmiot(nip);
        oVat->Set("Podmiot", erp::ToVariant(podmiot));
        WriteLog("   Podmiot:  (nip:\"" + nip + " Akronim: \"" + podmiot->Get("Akronim").toString() + "\" Nazwa: " +
                 podmiot->Get("Nazwa1").toString() + ")");
        oVat->Set("Dokument", numer);
        oVat->Set("FormaPlatnosci", erp::ToVariant(FormaPlatnosci(forma, u.Mapa)));
        // The sales net for a sales entry, the purchase net for a purchase.
        const TCurrency netto =
            KwotaPola(sprzedaz ? "NETTO_SPRZEDAZY" : "NETTO_ZAKUPU",
                      nag.PathText(sprzedaz ? "WARTOSCI_NAGLOWKA/NETTO_SPRZEDAZY" : "WARTOSCI_NAGLOWKA/NETTO_ZAKUPU"));
        WriteLog("      Kw. Netto Dok.: \"" + KrotkiTekstKwoty(netto) + "\"");
        oVat->Set("ImportAppID", "qzptx");
        if (!u.BezKategorii) {
            // The description is cut to 40 characters. A missing OPIS element is only logged.
            const TXmlNode opis = nag.Child("OPIS");
            if (opis)
                oVat->Set("KategoriaOpis", opis.Text().left(40));
            else
                WriteLog("    brak pola OPIS");
        }

        WriteLog("      Pozycje:");
        const QVariant elementy = oVat->Get("Elementy");
        // The positions are walked a second time, now to add one element each.
        for (const TXmlNode& p : d.Child("POZYCJE_DOKUMENTU").Children()) {
            Pump();
            const QString stawka = p.PathText("KOD_VAT").trimmed();
            // "zw" is an exempt sale and "np" one not subject to VAT, not
            // sales taxed at 0 %; a code no reader knows fails the document.
            const TStawkaIFlaga sf = CzytajStawkeVat(stawka);
            // The status is only used for the log line below.
            const QString status = sf.Flaga == 1   ? QStringLiteral("zwolniona")
                                   : sf.Flaga == 4 ? QStringLiteral("nie podlega")
                                   : sf.Flaga == 3 ? QStringLiteral("zaniżona")
                                                   : QStringLiteral("opodatkowana");
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            erp::SetProperty(el, "RodzajZakupu", 1);
            erp::SetProperty(el, "Stawka", sf.Stawka);
            erp::SetProperty(el, "Flaga", sf.Flaga);
            const QString nettoTxt = p.PathText("WARTOSCI_POZYCJI/WARTOSC_NETTO");
            const TCurrency nettoEl = KwotaPola("WARTOSC_NETTO", nettoTxt);
            const TCurrency bruttoEl = KwotaPola("WARTOSC_BRUTTO", p.PathText("WARTOSCI_POZYCJI/WARTOSC_BRUTTO"));
            // VAT is gross minus net, not the rate applied to net. For example, net 100.00 and
            // gross 123.00 give VAT 23.00.
            const TCurrency vat = bruttoEl - nettoEl;
            erp::SetProperty(el, "Netto", KwotaErp(nettoEl));
            erp::SetProperty(el, "NettoSys", KwotaErp(nettoEl));
            erp::SetProperty(el, "VAT", KwotaErp(vat));
            erp::SetProperty(el, "VATSys", KwotaErp(vat));
            WriteLog("        STAWKA_VAT = \"" + stawka + "\"" + " STATUS_VAT" + " = \"" + status + "\"" + " NETTO" +
                     " = \"" + nettoTxt + "\"" + " VAT" + " = \"" + KrotkiTekstKwoty(vat) + "\"" +
                     " Kw.Netto Pozycji: \"" + KrotkiTekstKwoty(nettoEl) + "\"");
            // With categories off, the article lookup below is skipped for every position.
            if (u.BezKategorii)
                continue;
            // The article of this position alone: one missing from the list gets no category.
            int artId = 0;
            // A position whose article id does not read, or is not in the list, keeps its element
            // but gets no category.
            if (!CzytajCalkowita(p.PathText("ID_ARTYKULU"), artId) || !artPoId_.contains(artId)) {
                WriteLog("   Nie odnaleziono twaru w lookup'ie!");
                continue;
            }
            const TWfmArtykul& art = clds2[artPoId_.value(artId)];
            const QString kod = art.INDEKS_HANDLOWY;
            WriteLog("        Idx. Handl. Pozycji: \"" + kod + "\"");
            WriteLog("        Nazwa Pozycji: \"" + art.NAZWA_ARTYKULU + "\"");
            // The element's Typ, as the ERP set it, selects which category may match the code.
            const int typ = erp::GetProperty(el, "Typ").toInt();
            // A category that cannot be found or set is only logged. The position and the document
            // go on.
            try {
                if (JestKategoria(kod, typ))
                    erp::SetProperty(el, "Kategoria", erp::ToVariant(Kategoria(kod)));
                else
                    WriteLog("   Nie znaleziono w systemie kategorii \"" + kod + "\" typ=" + QString::number(typ));
            } catch (const QzError& e) {
                WriteLog("   Nie udało się przypisać kategorii pozycji: \"" + kod + "\" typ=" + QString::number(typ) +
                         " err:\"" + e.Message() + "\"");
            }
        }
        Pump();
        ZapiszDokument(oVat);
        const int vanId = int(oVat->ID());
        const QString numerPelny = oVat->Get("NumerPelny").toString();
        // The id and full number are taken first. Clearing the pointer keeps a later failure from
        // handing the saved entry to PoBledzieDokumentu.
        oVat.reset();
        // JPK_V7 codes are added only after the entry has been committed.
        if (!ZatwierdzDokument())
            return;

        const QString rodzaj = nag.PathText("RODZAJ_TRANSAKCJI_HANDLOWEJ").trimmed();
        // A failure to add a code is only logged. The entry stays booked.
        if (!rodzaj.isEmpty()) {
            try {
                WriteLog("    Dodaję rodzaj transakcji JPKV7: \"" + rodzaj + "\"");
                DodajKodJpk(vanId, rodzaj, 0, u.ConnStr);
            } catch (const QzError& e) {
                WriteLog("    Błąd dodawania rodzaju transakcji JPKV7: " + e.Message());
            }
        }
        // "tak" in either case adds the document type "FP" (kind 3).
        if (nag.PathText("FA_Z_PARAGONU").toLower() == "tak") {
            try {
                WriteLog("    Dodaję Typ dokumentu JPKV7: \"FP\"");
                DodajKodJpk(vanId, "FP", 3, u.ConnStr);
            } catch (const QzError& e) {
                WriteLog("    Błąd dodawania danych z gałęzi <FA_Z_PARAGONU>: " + e.Message());
            }
        }
        Pump();
        WriteLog("    Importowano zapis: " + numerPelny);
    } catch (const QzError& e) {
        PoBledzieDokumentu(numer, e.Message(), {oVat}, "  ");
    } catch (const std::exception& e) {
        PoBledzieDokumentu(numer, QString::fromUtf8(e.what()), {oVat}, "  ");
    }
}

// Both boxes start checked, so categories are not imported and contractors are not created unless
// the user unchecks them. The options sit on rows 4 and 5 of the grid.
TFrmWfmXml2vat::TFrmWfmXml2vat(QWidget* parent)
    : TVatImportListForm(std::make_unique<TWfMagImport>(), TMapaPlatnosci::DomyslneWiersze(), true, parent)
{
    setObjectName("FrmWfmXml2vat");
    setWindowTitle("Import z pliku XML WF-Mag'a win do rejestru VAT Optima");
    Memo2->setMinimumSize(630, 150);
    cb_bez_kat = new QCheckBox("Nie importuj kategorii", this);
    cb_bez_kat->setObjectName("cb_bez_kat");
    cb_bez_kat->setChecked(true);
    cb_bez_knt = new QCheckBox("Nie twórz kontrahentów", this);
    cb_bez_knt->setObjectName("cb_bez_knt");
    cb_bez_knt->setChecked(true);
    EksportujPlatnosci = new QPushButton("Eksportuj Płatności", this);
    EksportujPlatnosci->setObjectName("EksportujPlatnosci");
    EksportujPlatnosci->setVisible(false);
    Opcje()->addWidget(cb_bez_kat, 4, 0, 1, 2);
    Opcje()->addWidget(cb_bez_knt, 5, 0, 1, 2);
    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
    connect(EksportujPlatnosci, &QPushButton::clicked, this, [this] { EksportujPlatnosciClick(); });
}

void TFrmWfmXml2vat::showEvent(QShowEvent* e)
{
    TVatImportListForm::showEvent(e);
    // Register lists are loaded on the first show only. Without DM they stay empty. The numbers
    // passed are the register kinds: 2 for sales, 1 for purchases.
    if (!shown_) {
        shown_ = true;
        PrzygotujOkno();
        if (DM) {
            WczytajRejestry(DM->atRejVat, lkRejVat, 2,
                            "Błąd: nie udało się pobrać listy rejestrów sprzedaży. Opis błędu: \"");
            WczytajRejestry(DM->atRejVatZak, lkRejVatZak, 1,
                            "Błąd: nie udało się pobrać listy rejestrów zakupu. Opis błędu: \"");
        }
    }
}

void TFrmWfmXml2vat::Button2Click()
{
    Krok([this] { Wykonaj(); });
}

// The registers are checked before the file dialog, so no file is asked for when both are missing.
// Without a company object the JPK_V7 connection string stays empty.
void TFrmWfmXml2vat::Wykonaj()
{
    TWfMagImport& engine = Engine();
    engine.TakeLoginFromContext();
    engine.STOPFLAGA = 0;
    TWfmUstawienia u;
    u.RejestrSprzedazy = Rejestr(lkRejVat);
    u.RejestrZakupu = Rejestr(lkRejVatZak);
    if (u.RejestrSprzedazy.isEmpty() && u.RejestrZakupu.isEmpty()) {
        const QString msg = "Nie ustawiono rejestru VAT.";
        engine.WriteLog(msg);
        Ui().Message(this, windowTitle(), msg, UiService::Icon::Warning, UiService::Ok);
        return;
    }
    const QString plik = Ui().OpenFile(this, "Import pliku XML z WF-Mag'a win do rejestru VAT Comarch Optima",
                                       DataDir, "Pliki XML eksportu z WF-MAGa dla Win (*.xml)");
    if (plik.isEmpty())
        return;
    u.BezKategorii = cb_bez_kat->isChecked();
    u.BezKontrahentow = cb_bez_knt->isChecked();
    u.Mapa = Mapa();
    u.ConnStr = OptimaObj ? OptimaObj->AdoConnectionString() : QString();
    UruchomImport([&] { engine.Importuj(plik, u); });
}

void TFrmWfmXml2vat::EksportujPlatnosciClick()
{
    try {
        const QString wynik =
            EksportujPlatnosciZOkna(this, pg, "Zapisz plik z płatnościami", "zaplaty.xml", "Pliki zapłat (*.xml)");
        // An empty result writes nothing. A QzError is only logged, not shown as a message box.
        if (!wynik.isEmpty()) {
            // Straight to the log and the memo: a file is no database change to wait for a commit.
            LogToFile(wynik);
            Silnik().MemoOnly(wynik);
        }
    } catch (const QzError& e) {
        Silnik().WriteLog(e.Message());
    }
}
