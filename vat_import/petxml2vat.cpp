/*
 * Imports the Petrax XML export into one Optima VAT register, and lets the same window write a
 * payments file back for Petrax. The window gathers the settings (register, its type, the "no
 * categories" box, the payment-form map), asks for a file and runs TPetraxImport::Importuj.
 * Importuj reads the file twice. The first pass only checks it. The second pass hands each
 * document to ImportujDokument, renewing the session by the rule and honouring the stop flag
 * between documents. ImportujDokument checks all the lines of a document, skips it when it was
 * already imported, and then builds and saves the entry with its lines.
 */
#include "vat_import/petxml2vat.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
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
#include <QProgressBar>
#include <QPushButton>

namespace {

// The first Symfonia account of the document whose amount equals `kwota`;
// an amount that is not a number matches nothing.
bool KontoDlaKwoty(const TXmlNode& d, TCurrency kwota, QString& konto, QString& opis)
{
    // Only POZYCJA siblings count, and other elements between them are passed over; the first
    // match ends the search, so two accounts with the same amount always give the earlier one.
    for (TXmlNode p = d.Path("KONTA_SYMFONIA/POZYCJA"); p; p = p.NextSibling()) {
        if (p.Name() != "POZYCJA")
            continue;
        try {
            // CurrencyFromDotText throws QzError on a text that is not a number, which this catch
            // turns into "no match" for that line alone.
            if (CurrencyFromDotText(p.PathText("KWOTA")) != kwota)
                continue;
        } catch (const QzError&) {
            continue;
        }
        // The outputs are written only on a match; on false they keep whatever the caller passed
        // in.
        konto = p.PathText("KONTO");
        opis = p.PathText("OPIS");
        return true;
    }
    return false;
}

}  // namespace

TPetraxImport::TPetraxImport() : TVatImportEngine(TRegulaOdnowy::Co16Przejsc, TPoBledzie::NoweKolekcje)
{
    // Nothing but the session writes during the run (the lookups read on the
    // data module's connection, which shares the batch), so the documents
    // between two renewals go in one commit, their lines logged after it.
    SaveInBatches = true;
}

TPetraxImport::Wynik TPetraxImport::Importuj(const QString& plik, const TPetraxUstawienia& u)
{
    Odnowa().Reset();
    NowyPrzebieg(plik, "Petrax");
    // Every early exit goes through this lambda, so the summary records the file as unread with
    // its reason and the caller always gets BladPliku.
    const auto nieczytelny = [&](const QString& powod) {
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", powod);
        return Wynik::BladPliku;
    };
    // The file is read twice, one document at a time: once to see that it is
    // whole and well-formed (nothing is written from a broken file), then to
    // import it.
    TXmlStrumien::Podsumowanie sum;
    try {
        // A malformed or cut-off file throws here, before the session is renewed or anything is
        // created, and the message becomes the reason given for the unread file.
        sum = TXmlStrumien::Sprawdz(plik);
    } catch (const QzError& e) {
        WriteLog("Błąd pliku XML:" + e.Message());
        return nieczytelny(e.Message());
    }
    if (sum.Korzen != "ROOT") {
        WriteLog("Błąd pliku XML: brak elementu <ROOT>. Koniec przetwarzania.");
        return nieczytelny("brak elementu <ROOT>");
    }
    // n is the document count the check pass recorded under ROOT; it is both the refusal test for
    // an empty file and the progress maximum.
    const int n = sum.Liczba.value("ROOT");
    if (n == 0) {
        WriteLog("Brak dokumentów w pliku XML (pusty element <ROOT>). Koniec przetwarzania.");
        return nieczytelny("brak dokumentów (pusty element <ROOT>)");
    }
    // The session is renewed only after the file has passed its checks, so a refused file never
    // touches it.
    OdnowSesje();
    Progress(0, n);
    Wynik wynik = Wynik::Zakonczono;
    // i counts the documents already handed on; it is the index given to the renewal rule and the
    // progress bar, and i + 1 is the 1-based document number.
    int i = 0;
    // Przejdz calls the lambda once per document in file order, and a false return stops the walk;
    // PrzebiegWPaczce wraps the whole pass so that the batched saves set up in the constructor
    // apply to it.
    PrzebiegWPaczce([&] {
        TXmlStrumien::Przejdz(plik, {}, [&](const QString&, const TXmlNode& d) {
            if (i == 0)
                WriteLog("Pierwszy element:" + d.Name());
            Progress(i, n);
            OdnowWgReguly(i);
            // Pump lets a stop click set STOPFLAGA; the flag is tested before a document starts,
            // so a stop never leaves one half-built.
            Pump();
            if (STOPFLAGA == 1) {
                WriteLog(VatLog::Przerwano());
                Rozliczenie.Przerwano();
                wynik = Wynik::Przerwano;
                return false;
            }
            // Counted as read before the import, so a document that is later refused or skipped as
            // a duplicate still counts as read.
            Rozliczenie.Przeczytano();
            WierszDokumentu = i + 1;
            // ImportujDokument handles its own errors, so one bad document does not end the walk.
            ImportujDokument(d, u);
            ++i;
            return true;
        });
    });
    // Only a walk that ran to the end moves the bar to n and writes the finished line; a stopped
    // run returns Przerwano with the bar where it stopped.
    if (wynik == Wynik::Zakonczono) {
        Progress(n, n);
        if (OnMemo)
            OnMemo(VatLog::Zakonczono());
    }
    return wynik;
}

void TPetraxImport::ImportujDokument(const TXmlNode& d, const TPetraxUstawienia& u)
{
    const TXmlNode nag = d.Child("NAGLOWEK");
    // The number is read outside the try so that the error handler can name the document even when
    // a later field fails.
    const QString numer = nag.PathText("NUMER_PELNY");
    // Declared outside the try so that PoBledzieDokumentu receives the entry created so far, or
    // null when the failure came before AddNew.
    std::shared_ptr<erp::BusinessObject> oVat;
    try {
        const QString typDok = nag.PathText("TYP_DOKUMENTU").toLower();
        const QString detal = nag.PathText("DETAL");
        const QString kod = nag.PathText("PLATNIK/KOD");
        QString nip = nag.PathText("PLATNIK/NIP");
        // The tax id is compared without hyphens, so "123-456-78-90" and "1234567890" are the same
        // id.
        nip.remove('-');
        const QString dataWysTxt = nag.PathText("DATA_WYSTAWIENIA");
        QString dataOpeTxt = nag.PathText("DATA_OPERACJI");
        const QString forma = nag.PathText("PLATNOSC_DOKUMENTU/FORMA_PLATNOSCI");
        const QString termin = nag.PathText("PLATNOSC_DOKUMENTU/TERMIN_PLATNOSCI");
        const QString korekta = nag.PathText("KOREKTA");
        const QString korektaDo = nag.PathText("NR_DOKUMENTU_KORYGOWANEGO");
        // An empty operation date takes the issue date, and the text itself is replaced so the log
        // below shows the date actually used.
        if (dataOpeTxt.isEmpty()) {
            dataOpeTxt = dataWysTxt;
            WriteLog("Pusta data operacji - przyjmuję datę wystawienia jako datę operacji.");
        }
        const QDate dataWys = DateFromText(dataWysTxt);
        const QDate dataOpe = DateFromText(dataOpeTxt);

        // A payer the company lacks gets the contractor without data; the
        // entry keeps the tax id the file names (the document's identity).
        const QString nipPliku = kod == "!NIEOKREŚLONY!" ? QString() : nip;
        // The "!NIEOKREŚLONY!" code clears both ids; a payer the company lacks clears only the id
        // used for the contractor, so nip is empty in both cases when Podmiot(nip) is called
        // below.
        if (kod == "!NIEOKREŚLONY!") {
            nip.clear();
        } else if (!PodmiotZnany(nip)) {
            WriteLog(VatLog::BrakKontrahenta(QString(), nip));
            nip.clear();
        }

        // Every rate line before anything is booked: a rate word carries its
        // own status ("np" not subject, "zw" exempt), and a flag that does not
        // say the same (taxed "0", an unknown flag taken as taxed, another
        // status) contradicts it: the document is refused, never booked at 0 %.
        TCurrency sumaBrutto = 0;
        // A 1-based line counter, used only to name the line in refusal messages (for example
        // "pozycji 3").
        int pozycja = 0;
        for (TXmlNode p = d.Path("POZYCJE/POZYCJA"); p; p = p.NextSibling()) {
            if (p.Name() != "POZYCJA")
                continue;
            ++pozycja;
            // The register is kept to the grosz: a net or gross with a part
            // of a grosz refuses the document by name, never rounded away.
            for (const char* pole : {"WARTOSC_NETTO", "WARTOSC_BRUTTO"}) {
                // Amounts are held in ten-thousandths, so a net of "12.345" is 123450, which is
                // not a whole number of grosze; KwotaPonizejGrosza then returns the named text and
                // the document is refused.
                const QString grosz =
                    KwotaPonizejGrosza("kwota " + QString::fromLatin1(pole) + " pozycji " + QString::number(pozycja),
                                       CurrencyFromDotText(p.PathText(QString::fromLatin1(pole))));
                if (!grosz.isEmpty())
                    throw QzError("Błąd: " + grosz + " - dokument odrzucono.", "EVatAmountError");
            }
            const QString stawka = p.PathText("STAWKA_VAT/STAWKA");
            const QString flaga = p.PathText("STAWKA_VAT/FLAGA");
            // The returned rate is not used here; the call is made so that an unknown rate throws
            // before any entry exists.
            CzytajStawkeVat(stawka);  // unknown text fails the document
            const QString status = flaga == "0" ? QStringLiteral("opodatkowana") : flaga;
            // A silent logger is passed because this pass only needs the flag; the booking loop
            // below repeats the call and logs it.
            const int flagaStatusu = UstawRodzajIFlageVat("towary", status, [](const QString&) {}).Flaga;
            if (const QString blad = SprzecznyStatusStawki(stawka, flagaStatusu); !blad.isEmpty())
                throw QzError("Błąd: stawka \"" + stawka + "\" z flagą \"" + flaga +
                                  (flaga == "0" ? QStringLiteral("\" (opodatkowana)") : QStringLiteral("\"")) +
                                  " - sprzeczne dane (" + blad + "), dokument odrzucono.",
                              "EVatRateError");
            // The gross is summed in ten-thousandths for the duplicate key, so a line of "123.00"
            // adds 1230000.
            sumaBrutto += CurrencyFromDotText(p.PathText("WARTOSC_BRUTTO"));
        }
        // The duplicate key uses the file's tax id (nipPliku), not the cleared one, and the gross
        // in złoty, so 1230000 is passed as 123.0; a match returns with nothing created or logged
        // as an error.
        if (JuzZaimportowany({u.Rejestr, nipPliku, numer, dataWys, double(sumaBrutto) / 10000.0}))
            return;

        // From here on an exception reaches PoBledzieDokumentu together with this new entry.
        oVat = RejestryVat->AddNew();
        WriteLog("oVat");
        oVat->Set("Rejestr", u.Rejestr);
        oVat->Set("Typ", u.Typ);
        WriteLog("      Rejestr: \"" + oVat->Get("Rejestr").toString() + "\", typ" + " = \"" +
                 oVat->Get("Typ").toString() + "\"");
        // A receipt or DETAL "1" marks the entry as both fiscal and retail.
        if (typDok == "paragon" || detal == "1") {
            WriteLog("      Dokument typu detal");
            oVat->Set("Fiskalna", 1);
            oVat->Set("Detal", 1);
        }
        if (korekta == "1") {
            WriteLog("      Dokument typu korekta do:\"" + korektaDo + "\"");
            oVat->Set("Korekta", 1);
            oVat->Set("KorektaDo", korektaDo);
        }
        oVat->Set("DataWys", dataWys);
        WriteLog("      strDATA_WYSTAWIENIA = \"" + dataWysTxt + "\"");
        oVat->Set("DataOpe", dataOpe);
        WriteLog("      strDATA_SPRZEDAZY = \"" + dataOpeTxt + "\"");
        // The payment date is set to the issue date, not to the operation date.
        oVat->Set("DataZap", dataWys);
        oVat->Set("Podmiot", erp::ToVariant(Podmiot(nip)));
        oVat->Set("Dokument", numer);
        // A document without a payment form is looked up in the map as "<BRAK>".
        oVat->Set("FormaPlatnosci", erp::ToVariant(FormaPlatnosci(forma.isEmpty() ? "<BRAK>" : forma, u.Mapa)));
        // The term is a day count added to the operation date: "14" gives dataOpe + 14, while a
        // text that is not a number adds 0 and gives the operation date itself.
        if (!termin.isEmpty()) {
            bool ok = false;
            const int dni = termin.trimmed().toInt(&ok);
            const QDate t = dataOpe.addDays(ok ? dni : 0);
            oVat->Set("Termin", t);
            WriteLog("      strTERMIN. = \"" + termin + "\", oVat.Termin=" + t.toString("yyyy-MM-dd"));
        }
        // A header net that is not a number throws and refuses the document; the value is used
        // only for the log and the document's category lookup.
        const TCurrency razemNetto = CurrencyFromDotText(nag.PathText("KWOTY/RAZEM_NETTO"));
        WriteLog("      Kw.Netto Dokumentu: \"" + KrotkiTekstKwoty(razemNetto) + "\"");
        // This tag is what the payments export selects entries by (VaN_ImportAppId = 'qzptx').
        oVat->Set("ImportAppID", "qzptx");

        // The type is read back from the entry after it was set, and it is the type the document's
        // category must exist for.
        const int typ = oVat->Get("Typ").toInt();
        if (!u.BezKategorii) {
            QString konto, opis;
            // The document's category comes from the account whose amount equals the header net.
            if (KontoDlaKwoty(d, razemNetto, konto, opis)) {
                WriteLog("      Konto Netto Dokumentu: \"" + konto + "\"");
                WriteLog("      Konto Netto Dokumentu Opis: \"" + opis + "\"");
                // A failed category lookup is logged and the document is still imported without
                // that category.
                try {
                    if (JestKategoria(konto, typ))
                        oVat->Set("Kategoria", erp::ToVariant(Kategoria(konto)));
                    else
                        WriteLog("  Nie znaleziono w systemie konta \"" + konto + "\" typ= " + QString::number(typ));
                } catch (const QzError& e) {
                    WriteLog("  Nie udało się przypisać kategorii zapisu: \"" + konto + "\" typ=" +
                             QString::number(typ) + " err:\"" + e.Message() + "\"");
                }
                // The description is set whenever an account matched, even when no category was
                // found for it.
                oVat->Set("KategoriaOpis", opis);
            } else {
                WriteLog("     Nie znaleziono konta Symfonii przypisanego do kwoty netto dokumentu");
            }
        }

        WriteLog("      Pozycje:");
        // The line collection is fetched once; each AddNew below appends to it.
        const QVariant elementy = oVat->Get("Elementy");
        for (TXmlNode p = d.Path("POZYCJE/POZYCJA"); p; p = p.NextSibling()) {
            if (p.Name() != "POZYCJA")
                continue;
            // Keeps the window responsive during documents with many lines.
            Pump();
            const QString stawka = p.PathText("STAWKA_VAT/STAWKA");
            const QString flaga = p.PathText("STAWKA_VAT/FLAGA");
            const QString status = flaga == "0" ? QStringLiteral("opodatkowana") : flaga;
            const QString nettoTxt = p.PathText("WARTOSC_NETTO");
            const double stawkaLiczba = CzytajStawkeVat(stawka).Stawka;  // unknown text fails the document
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            erp::SetProperty(el, "RodzajZakupu", 1);
            erp::SetProperty(el, "Stawka", stawkaLiczba);
            WriteLog("        STAWKA_VAT = \"" + stawka + "\"");
            // Called again, this time with logging, to get the flag and kind that the line
            // actually stores.
            const TRodzajIFlaga rf =
                UstawRodzajIFlageVat("towary", status, [this](const QString& l) { WriteLog(l); }, "     ", "  ");
            erp::SetProperty(el, "Flaga", rf.Flaga);
            WriteLog("        STATUS_VAT = \"" + status + "\"");
            // The VAT is the difference of the two texts in whole
            // ten-thousandths; a gross that is not a number fails the
            // document instead of giving a VAT of minus the net.
            const TCurrency netto = CurrencyFromDotText(nettoTxt);
            const TCurrency brutto = CurrencyFromDotText(p.PathText("WARTOSC_BRUTTO"));
            erp::SetProperty(el, "Netto", KwotaErp(netto));
            WriteLog("        NETTO = \"" + nettoTxt + "\"");
            erp::SetProperty(el, "NettoSys", KwotaErp(netto));
            // The VAT of a line is gross minus net: a net of 100.00 (1000000) and a gross of
            // 123.00 (1230000) give 230000, which is 23.00.
            const TCurrency vat = brutto - netto;
            erp::SetProperty(el, "VAT", KwotaErp(vat));
            WriteLog("        VAT = \"" + KrotkiTekstKwoty(vat) + "\"");
            erp::SetProperty(el, "VATSys", KwotaErp(vat));
            WriteLog("        Kw.Netto Pozycji: \"" + KrotkiTekstKwoty(netto) + "\"");
            if (u.BezKategorii)
                continue;
            QString konto, opis;
            // The category must exist for the line's own type, which is read from the new element.
            const int typEl = erp::GetProperty(el, "Typ").toInt();
            // A line's category comes from the account whose amount equals that line's net.
            if (KontoDlaKwoty(d, netto, konto, opis)) {
                WriteLog("          Konto Netto Pozycji: \"" + konto + "\"");
                WriteLog("          Konto Netto Pozycji Opis: \"" + opis + "\"");
                try {
                    if (JestKategoria(konto, typEl)) {
                        // The line carries the description; the ERP's category stays as it is.
                        erp::SetProperty(el, "Kategoria", erp::ToVariant(Kategoria(konto)));
                        erp::SetProperty(el, "KatOpis", opis);
                    } else {
                        WriteLog("   Nie znaleziono w systemie konta \"" + konto + "\" typ= " + QString::number(typEl));
                    }
                } catch (const QzError& e) {
                    WriteLog("   Nie udało się przypisać kategorii pozycji: \"" + konto + "\" typ=" +
                             QString::number(typEl) + " err:\"" + e.Message() + "\"");
                }
            } else {
                WriteLog("    Nie znaleziono konta Symfonii przypisanego do kwoty netto pozycji");
            }
        }
        Pump();
        // Pump runs before and after the save, so a stop clicked during a long save is seen by the
        // next document's check.
        ZapiszDokument(oVat);
        Pump();
        WriteLog("    Importowano zapis: " + oVat->Get("NumerPelny").toString());
    } catch (const QzError& e) {
        // Both QzError and any std::exception end this document alone, handing over the number and
        // the entry so far; the walk then goes on with the next document.
        PoBledzieDokumentu(numer, e.Message(), {oVat}, "  ");
    } catch (const std::exception& e) {
        PoBledzieDokumentu(numer, QString::fromUtf8(e.what()), {oVat}, "  ");
    }
}

TFrmPetXml2vat::TFrmPetXml2vat(QWidget* parent)
    : TVatImportListForm(std::make_unique<TPetraxImport>(), TMapaPlatnosci::DomyslneWiersze(), false, parent)
{
    setObjectName("FrmPetXml2vat");
    setWindowTitle("Import z pliku XML Petrax do rejestru VAT Optima");
    cb_bez_kat = new QCheckBox("Nie importuj kategorii", this);
    cb_bez_kat->setObjectName("cb_bez_kat");
    // Checked by default, which agrees with the default BezKategorii = true in the settings.
    cb_bez_kat->setChecked(true);
    EksportujPlatnosci = new QPushButton("Eksportuj Płatności", this);
    EksportujPlatnosci->setObjectName("EksportujPlatnosci");
    Opcje()->addWidget(cb_bez_kat, 4, 0, 1, 2);
    Gora()->addWidget(EksportujPlatnosci, 1, 1, Qt::AlignRight);
    // Button2 starts a run through Button2Click.
    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
    connect(EksportujPlatnosci, &QPushButton::clicked, this, [this] { EksportujPlatnosciClick(); });
}

void TFrmPetXml2vat::showEvent(QShowEvent* e)
{
    TVatImportListForm::showEvent(e);
    // Preparation happens on the first show only, so showing the window again keeps the person's
    // choices.
    if (!shown_) {
        shown_ = true;
        PrzygotujOkno();
        RejestrZFiltraNaLiscie();
    }
}

void TFrmPetXml2vat::Button2Click()
{
    // The run goes through Krok.
    Krok([this] { Wykonaj(); });
}

void TFrmPetXml2vat::Wykonaj()
{
    TPetraxImport& engine = Engine();
    engine.TakeLoginFromContext();
    TPetraxUstawienia u;
    // All settings are taken from the window before the file dialog opens; without a register no
    // file is asked for.
    u.Rejestr = Rejestr(lkRejVat);
    if (u.Rejestr.isEmpty()) {
        const QString msg = "Nie ustawiono rejestru VAT.";
        engine.WriteLog(msg);
        Ui().Message(this, windowTitle(), msg, UiService::Icon::Warning, UiService::Ok);
        return;
    }
    u.Typ = TypRejestruListy(lkRejVat);
    u.BezKategorii = cb_bez_kat->isChecked();
    u.Mapa = Mapa();
    // The stop flag is cleared before every run; a stop left over from an earlier run would
    // otherwise end the new one at its first document.
    engine.STOPFLAGA = 0;
    const QString plik = Ui().OpenFile(this, "Import pliku XML z Petrax do rejestru VAT Comarch Optima", DataDir,
                                       "Pliki XML Petrax (*.xml)");
    // A cancelled dialog ends the click with nothing logged.
    if (plik.isEmpty())
        return;
    UruchomImport([&] { engine.Importuj(plik, u); });
}

void TFrmPetXml2vat::EksportujPlatnosciClick()
{
    try {
        // The call returns empty when the save dialog was cancelled, and then nothing is logged.
        const QString wynik = EksportujPlatnosciZOkna(this, pg, "Zapisz plik z płatnościami do Petraxa",
                                                      "petrax_zaplaty.xml", "Pliki zapłat Petrax (*.xml)");
        if (!wynik.isEmpty()) {
            // Straight to the log and the memo: a file is no database change to wait for a commit.
            LogToFile(wynik);
            Silnik().MemoOnly(wynik);
        }
    } catch (const QzError& e) {
        // Errors go to the engine's log only; no message box is shown.
        Silnik().WriteLog(e.Message());
    }
}
