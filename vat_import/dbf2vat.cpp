#include "vat_import/dbf2vat.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/writers.h"
#include "platform/db/connstr.h"
#include "platform/db/filetable.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "vat_import/vatr_format.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A date field of a record; an empty or unreadable one refuses the record
// naming the field, no date is put in its place.
QDate DataIso(const QString& iso, const char* pole)
{
    const QDate d = QDate::fromString(iso.trimmed(), Qt::ISODate);
    if (!d.isValid())
        throw QzError(QString("nieprawidłowa data w polu %1: \"%2\"").arg(QLatin1String(pole), iso), "EConvertError");
    return d;
}

}  // namespace

void TDbf2VatImport::TRekordDbf::UstawPola(const QStringList& nazwy)
{
    pola = nazwy;
    indeks.clear();
    ostatnie.Clear();
    for (int i = 0; i < pola.size(); ++i)
        indeks.insert(pola[i].toUpper(), i);
}

QString TDbf2VatImport::TRekordDbf::AsString(const QString& pole) const
{
    // Every value of every record is asked for by name: the field's place is
    // found in the table of the header's names, not by a scan of them, and
    // the few names a record is asked for are known without hashing them.
    int i = ostatnie.Find(pole);
    if (i < 0) {
        if (const auto it = indeks.constFind(pole); it != indeks.cend()) {
            i = *it;
            ostatnie.Remember(pole, i);
        }
    }
    if (i >= 0)
        return i < komorki.size() ? komorki[i] : QString();
    for (int k = 0; k < pola.size(); ++k)
        if (pola[k].compare(pole, Qt::CaseInsensitive) == 0)
            return k < komorki.size() ? komorki[k] : QString();
    throw QzError("Pole '" + pole + "' nie istnieje", "EDatabaseError");
}

bool TDbf2VatImport::TRekordDbf::HasField(const QString& pole) const
{
    return ostatnie.Find(pole) >= 0 || indeks.contains(pole) || pola.contains(pole, Qt::CaseInsensitive);
}

TDbf2VatImport::TDbf2VatImport()
    : TVatImportEngine(TRegulaOdnowy::IndeksCo10, TPoBledzie::NoweKolekcje)
{
    // The import writes through its session only (the look-ups run on the
    // data module's connection, which shares the batch): the documents of a
    // session go to the database in one transaction, committed when the
    // session is renewed, and their lines are logged after that commit.
    SaveInBatches = true;
}

QString TDbf2VatImport::ConnectionStringDla(const QString& plik)
{
    // The folder is quoted when it holds a ";" or a quote, so a folder name
    // can never add entries of its own to the string.
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnStrValue(QFileInfo(plik).absolutePath()) +
           ";Extended Properties=dBASE IV;User ID=Admin;Password=";
}

QString TDbf2VatImport::TabelaDla(const QString& plik)
{
    const QString name = QFileInfo(plik).fileName();
    const int p = name.toUpper().indexOf(".DBF");
    return p < 0 ? name : name.left(p);
}

TDbf2VatImport::Wynik TDbf2VatImport::Importuj(const QString& plik, const QString& kodRej, const QString& dfv,
                                               const QString& dkfv, const TMapaPlatnosci& mapa)
{
    STOPFLAGA = 0;
    NowyPrzebieg(plik, "Kamsoft DBF");
    // The records are read one at a time straight from the file table (the
    // data module's table would hold the whole file).
    std::unique_ptr<TFileTable> t;
    try {
        DM->atDBF.Close();
        DM->ACJet.Close();
        DM->ACJet.SetConnectionString(ConnectionStringDla(plik));
        DM->ACJet.Open();
        t = TFileTable::Open(MapFileTableConnStr(DM->ACJet.ConnectionString()), TabelaDla(plik));
    } catch (const QzError& e) {
        if (OnMemo)
            OnMemo("Błąd połączenia z bazą DBF Kamsoft'u:\n" + e.Message());
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", e.Message());
        return Wynik::BladPliku;
    }
    rekord_.UstawPola(t->FieldNames());

    // The register is looked up once: a code that names no register stops
    // the run before anything is written.
    TAdoQuery& r = DM->atRejVat;
    r.Close();
    r.SetTableName(QString());
    r.SetSQL(" SELECT * FROM CDN.Grupy where Gru_Typ in (1,2) and Gru_Nazwa=:vr");
    r.SetParam("vr", kodRej);
    r.Open();
    if (r.IsEmpty()) {
        WriteLog("NIE odnaleziono rejestru sprzedaży VAT: \"" + kodRej + "\"");
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", "nie odnaleziono rejestru VAT \"" + kodRej + "\"");
        return Wynik::BrakRejestru;
    }
    if (r.RecordCount() > 1)
        WriteLog("Niejednoznaczna nazwa rejestru VAT: \"" + kodRej + "\"");
    const int typ = r.AsInteger("Gru_Typ");

    Odnowa().Reset();
    OdnowSesje();
    const int n = t->RecordCount();
    Progress(0, n);
    Wynik wynik = Wynik::Zakonczono;
    PrzebiegWPaczce([&] {
        for (int i = 0;; ++i) {
            try {
                if (!t->Next(rekord_.komorki))
                    break;
            } catch (const QzError& e) {
                WriteLog("Błąd odczytu pliku DBF: " + e.Message());
                Rozliczenie.NieOdczytano("rekord " + QString::number(i + 1) + " i dalsze pliku \"" + plik + "\"",
                                         e.Message());
                wynik = Wynik::BladPliku;
                return;
            }
            Progress(i, n);
            const QString typd = rekord_.AsString("TYPD");
            const bool faktura = dfv.isEmpty() || typd.startsWith(dfv);
            const bool korekta = !dkfv.isEmpty() && typd.startsWith(dkfv);
            QString numer = rekord_.AsString("NDOK");
            Rozliczenie.Przeczytano();
            WierszDokumentu = i + 1;
            if (!faktura && !korekta) {
                // A record of a kind the window leaves out is read and
                // passed over, named with its kind: never lost in silence.
                QStringList wybrane;
                for (const QString& r : {dfv, dkfv})
                    if (!r.isEmpty())
                        wybrane << r;
                const QString powod = "rodzaj dokumentu \"" + typd.trimmed() + "\" spoza wybranych (" +
                                      wybrane.join(", ") + ")";
                WriteLog("Pomijam dokument \"" + numer + "\": " + powod);
                Rozliczenie.Pominieto("dokument " + numer, powod, WierszDokumentu);
                continue;
            }
            try {
                OdnowWgReguly(i);
            } catch (const QzError& e) {
                PoBledzieDokumentu(numer, e.Message(), {});
                continue;
            }
            Pump();
            if (STOPFLAGA == 1) {
                WriteLog(VatLog::Przerwano());
                Rozliczenie.Przerwano();
                wynik = Wynik::Przerwano;
                return;
            }
            ImportujRekord(i, kodRej, typ, dkfv, mapa);
        }
    });
    if (wynik != Wynik::Zakonczono)
        return wynik;
    Progress(n, n);
    return Wynik::Zakonczono;
}

void TDbf2VatImport::ImportujRekord(int, const QString& kodRej, int typ, const QString& dkfv,
                                    const TMapaPlatnosci& mapa)
{
    const TRekordDbf& t = rekord_;
    const QString numer = t.AsString("NDOK");
    std::shared_ptr<erp::BusinessObject> oVat;
    try {
        // The one rule for a NUL: the number, tax id and kind refuse the
        // document; the name and the address are cut and it counts as changed.
        auto pole = [&t](const char* p) { return t.HasField(p) ? t.AsString(p) : QString(); };
        QString numerPola = numer, typd = pole("TYPD"), korygowany = pole("NDKR");
        QString nip = t.AsString("NIPK");
        QString nazwa = pole("NZWK"), adres = pole("ADRK"), kodp = pole("KODP");
        const QString zmiana = RegulaNul({{"NDOK", &numerPola, true},
                                          {"NIPK", &nip, true},
                                          {"TYPD", &typd, true},
                                          {"NDKR", &korygowany, true},
                                          {"NZWK", &nazwa, false},
                                          {"ADRK", &adres, false},
                                          {"KODP", &kodp, false}},
                                         "rekord " + QString::number(WierszDokumentu));
        nip.remove('-');
        // The document's identity names the tax id of its record, whatever
        // becomes of the contractor below (one that cannot be made leaves
        // the entry on the contractor without data).
        const QString nipPliku = nip;
        if (nip.isEmpty()) {
            WriteLog("brak NIP - dokument otrzyma kontrahenta \"!NIEOKREŚLONY!\"");
        } else {
            // Only whether there is one (a contractor created from a prefixed
            // tax id keeps the prefix apart, the look-up knows it): Podmiot
            // below takes the contractor by the same rule.
            if (!PodmiotZnany(nip)) {
                WriteLog("brak kontrahenta - próbuję dodać...");
                WriteLog("pobrano dane z Jet'a");
                UtworzKontrahenta(nazwa, "VAT" + nip, nip,
                                  [&](const std::shared_ptr<erp::BusinessObject>& knt, QString& n) {
                                      knt->Set("Akronim", "VAT" + n);
                                      const QVariant a = knt->Get("Adres");
                                      erp::SetProperty(a, "Ulica", adres);
                                      erp::SetProperty(a, "KodPocztowyZKreska", kodp);
                                      knt->Set("Nazwa1", nazwa);
                                      return UstawNipKontrahenta(knt, n);
                                  },
                                  "zapisuję...");
            }
        }

        // Amounts, read exactly from the fields' digits.
        auto kw = [&t](const char* pole) {
            const QString v = t.AsString(QLatin1String(pole));
            return CurrencyFromDotText(v.isEmpty() ? QStringLiteral("0") : v);
        };
        const TCurrency p51 = kw("P51"), p61 = kw("P61"), p52 = kw("P52"), p62 = kw("P62"), p53 = kw("P53"),
                        p63 = kw("P63"), p12 = kw("P12"), p13 = kw("P13"), p11 = kw("P11");
        // Two further amount pairs have no rate this import could give them:
        // a record that uses them would lose those amounts in the register.
        const TCurrency p04 = t.HasField("P04") ? kw("P04") : 0, p09 = t.HasField("P09") ? kw("P09") : 0,
                        p05 = t.HasField("P05") ? kw("P05") : 0, p10 = t.HasField("P10") ? kw("P10") : 0;
        if (p04 != 0 || p09 != 0 || p05 != 0 || p10 != 0)
            throw QzError("kwoty bez stawki w polach P04/P09/P05/P10: " + TekstKwotyDwaMiejsca(p04) + "/" +
                              TekstKwotyDwaMiejsca(p09) + " " + TekstKwotyDwaMiejsca(p05) + "/" +
                              TekstKwotyDwaMiejsca(p10) + " - dokument nie został zapisany",
                          "EDbfError");
        if (p51 + p52 + p53 != p12 || p61 + p62 + p63 != p13)
            throw QzError("pozycje nie sumują się do razem: netto " + TekstKwotyDwaMiejsca(p51 + p52 + p53) + " <> " +
                              TekstKwotyDwaMiejsca(p12) + ", vat " + TekstKwotyDwaMiejsca(p61 + p62 + p63) + " <> " +
                              TekstKwotyDwaMiejsca(p13),
                          "EDbfError");

        const QString dta2 = t.AsString("DTA2"), dta4 = t.AsString("DTA4");
        const QDate wystawiony = DataIso(dta2, "DTA2"), termin = DataIso(dta4, "DTA4");
        if (JuzZaimportowany({kodRej, nipPliku, numer, wystawiony, double(p12 + p13) / 10000.0}))
            return;

        oVat = RejestryVat->AddNew();
        WriteLog("oVat");
        oVat->Set("Rejestr", kodRej);
        oVat->Set("Typ", typ);
        WriteLog("Przypisano typu rejestru VAT: " + QString::number(typ));
        oVat->Set("DataWys", wystawiony);
        WriteLog("      strDATA_WYSTAWIENIA = \"" + dta2 + "\"");
        oVat->Set("DataOpe", wystawiony);
        WriteLog("      strDATA_SPRZEDAZY = \"" + dta2 + "\"");
        oVat->Set("DataZap", wystawiony);
        oVat->Set("Termin", termin);
        WriteLog("      strTERMIN = \"" + dta4 + "\"");
        oVat->Set("Korekta", 0);
        if (!dkfv.isEmpty() && t.AsString("TYPD").startsWith(dkfv)) {
            oVat->Set("Korekta", 1);
            oVat->Set("KorektaDo", t.AsString("NDKR"));
        }
        oVat->Set("Podmiot", erp::ToVariant(Podmiot(nip)));
        WriteLog("oPodmiot");
        WriteLog("      strNIP = \"" + nip + "\"");
        oVat->Set("Dokument", numer);
        const QString platnosc = "przelew";
        oVat->Set("FormaPlatnosci", erp::ToVariant(FormaPlatnosci(platnosc, mapa)));
        WriteLog("FormaPlatnosci: \"" + platnosc + "\"");
        WriteLog("      Pozycje:");
        if (p11 != p12 + p13)
            WriteLog("Błąd kwot: n+v<>b n=" + TekstKwotyDwaMiejsca(p12) + "  v=" + TekstKwotyDwaMiejsca(p13) +
                     "  b=" + TekstKwotyDwaMiejsca(p11) + "  spr=" + TekstKwotyDwaMiejsca(p12 + p13));
        const QVariant elementy = oVat->Get("Elementy");
        const struct {
            int stawka;
            TCurrency netto, vat;
        } stawki[] = {{23, p51, p61}, {8, p52, p62}, {5, p53, p63}};
        for (const auto& s : stawki) {
            if (s.netto == 0 && s.vat == 0)
                continue;
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            erp::SetProperty(el, "Flaga", 2);
            erp::SetProperty(el, "Stawka", double(s.stawka));
            erp::SetProperty(el, "Netto", KwotaErp(s.netto));
            erp::SetProperty(el, "NettoSys", KwotaErp(s.netto));
            erp::SetProperty(el, "VAT", KwotaErp(s.vat));
            erp::SetProperty(el, "VATSys", KwotaErp(s.vat));
            WriteLog("Dodano " + QString::number(s.stawka) + "%");
        }
        Pump();
        ZapiszDokument(oVat);
        if (!zmiana.isEmpty())
            Rozliczenie.Zmieniono("dokument " + numer, zmiana, WierszDokumentu);
        WriteLog("Importowano dokument: " + oVat->Get("NumerPelny").toString());
    } catch (const QzError& e) {
        PoBledzieDokumentu(numer, e.Message(), {oVat});
    } catch (const std::exception& e) {
        PoBledzieDokumentu(numer, QString::fromUtf8(e.what()), {oVat});
    }
}

TFrmDBF2VAT::TFrmDBF2VAT(QWidget* parent)
    : TVatImportForm(std::make_unique<TDbf2VatImport>(), TMapaPlatnosci::DomyslneWiersze(), parent)
{
    setObjectName("FrmDBF2VAT");
    setWindowTitle("Import rejestru VAT z pliku DBF");
    LblKodRej->setText("Kod rejestru:");
    auto* lblDfv = new QLabel("Dokumenty FV:", this);
    DFV = new QLineEdit("FZV", this);
    DFV->setObjectName("DFV");
    auto* lblDkfv = new QLabel("Dokumenty korekt FV:", this);
    DKFV = new QLineEdit("KZV", this);
    DKFV->setObjectName("DKFV");
    GroupBox1->setTitle("| Opcje |");
    Opcje()->addWidget(lblDfv, 4, 0);
    Opcje()->addWidget(DFV, 4, 1);
    Opcje()->addWidget(lblDkfv, 5, 0);
    Opcje()->addWidget(DKFV, 5, 1);
    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
}

void TFrmDBF2VAT::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    if (!shown_) {
        shown_ = true;
        PrzygotujPrzyPokazaniu("Nie ustawiono rejestru w Optimie.");
    }
}

void TFrmDBF2VAT::Button2Click()
{
    if (!RejestrUstawiony("Nie ustawiono rejestru w Optimie."))
        return;
    TDbf2VatImport& engine = Engine();
    engine.TakeLoginFromContext();
    engine.STOPFLAGA = 0;
    const QString plik = Ui().OpenFile(this, "Import pliku DBF z Kamsoft do rejestru VAT Comarch Optima", DataDir,
                                       "Pliki DBF eksport z programu Kamsoft (*.dbf *.DBF)");
    if (plik.isEmpty())
        return;
    Button2->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        engine.Importuj(plik, KodRej->text().trimmed(), DFV->text(), DKFV->text(), Mapa());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        Button2->setEnabled(true);
        throw;
    }
    QApplication::restoreOverrideCursor();
    Button2->setEnabled(true);
    ZakonczPrzebieg();
}
