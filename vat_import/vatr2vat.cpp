#include "vat_import/vatr2vat.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "platform/db/dberror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/writers.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringBuilder>

namespace {

TVatRLinia Rozbij(const QString& line)
{
    const int n = SplitDelimited(line, ",", SplitFields);
    QStringList f;
    f.reserve(n);
    for (int i = 1; i <= n; ++i)
        f << SplitFields[i];
    return TVatRLinia(f);
}

}  // namespace

TVatRImport::TVatRImport(TWariantVatR wariant)
    : TVatImportEngine(TRegulaOdnowy::IndeksCo20, TPoBledzie::NoweKolekcje), wariant_(wariant)
{
    // The import writes through its session only; its lookups run on the
    // data module's connection, which shares the batch.
    SaveInBatches = true;
}

TVatRLinia TVatRImport::Linia(int i) const
{
    return Rozbij(Linie[i]);
}

void TVatRImport::WczytajPlik(const QString& path)
{
    OutsideFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku \"" + path + "\": " + f.errorString(), "EFOpenError");
    const QByteArray data = ReadOutsideFile(f, OutsideFiles::TextExport);
    Sciezka = path;
    Linie.clear();
    // Lines end with CR LF, LF or CR; a last line end adds no empty line.
    QByteArray converted;
    QString line;
    qsizetype start = 0;
    const qsizetype n = data.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        ConvertPolishChars(QByteArrayView(data).sliced(start, end - start), RowMazovia, RowWindows1250, converted);
        DecodeCodePage(converted, 1, line);
        Linie << line;
        if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    WriteLog("Wczytano plik. Ilość linii:" + QString::number(Linie.size()));
}

bool TVatRImport::SprawdzLiczbePol()
{
    const int n = Linie.isEmpty() ? 0 : SplitDelimited(Linie.first(), ",", SplitFields);
    WriteLog("Ilość pól:" + QString::number(n));
    if (n < VatRMinPol) {
        WriteLog("Zbyt mało pól w pliku VAT_R (powinno być " + QString::number(VatRMinPol) + ")");
        return false;
    }
    return true;
}

QStringList TVatRImport::RejestryWPliku()
{
    QStringList codes;
    for (int i = 0; i < Linie.size(); ++i) {
        if (i % 10 == 0) {
            Progress(i, Linie.size());
            Pump();
        }
        if (STOPFLAGA == 1)
            break;
        if (Linie[i].isEmpty())
            continue;
        SplitDelimited(Linie[i], ",", SplitFields);
        const QString code = SplitFields[2];
        if (!codes.contains(code))
            codes << code;
    }
    return codes;
}

TVatRImport::Wynik TVatRImport::Importuj(const QString& rejestrPliku, const QString& kodRej, int typ, bool blokada,
                                         const TMapaPlatnosci& mapa)
{
    Odnowa().Reset();
    NowyPrzebieg(Sciezka, wariant_ == TWariantVatR::MC ? "MC" : "VAT_R");
    NaPoczatkuPrzebiegu();
    OdnowSesje();
    Wynik wynik = Wynik::Zakonczono;
    PrzebiegWPaczce([&] {
        const int n = LiczbaLinii();
        for (int i = 0; i < n && wynik == Wynik::Zakonczono; ++i) {
            Progress(i, n);
            if (PustaLinia(i))
                continue;
            const TVatRLinia f = Linia(i);
            if (f.Pole(2) != rejestrPliku)
                continue;
            Rozliczenie.Przeczytano();
            WierszDokumentu = i + 1;
            if (!ImportujLinieVatR(i, f, kodRej, typ, blokada, mapa))
                wynik = Wynik::Przerwano;
        }
    });
    if (wynik == Wynik::Zakonczono)
        Progress(LiczbaLinii(), LiczbaLinii());
    return wynik;
}

bool TVatRImport::ImportujLinieVatR(int i, TVatRLinia f, const QString& kodRej, int typ, bool blokada,
                                    const TMapaPlatnosci& mapa)
{
    const bool mc = wariant_ == TWariantVatR::MC;
    QString numer = f.Pole(6);
    QString zmiana;  // the text fields cut at a NUL
    std::shared_ptr<erp::BusinessObject> oVat;
    try {
        OdnowWgReguly(i, "...odnawiam sesję...");
        Progress(i, LiczbaLinii());
        Pump();
        if (STOPFLAGA == 1) {
            WriteLog(VatLog::Przerwano());
            Rozliczenie.Przerwano();
            return false;
        }
        // The one rule for a NUL: a key field refuses the document (a number
        // cut at it could name another one), a name or an address is cut
        // and the document counted as changed.
        {
            // Fields 14 to 18 (names and the address) are texts, the others keys.
            static const std::pair<int, const char*> kPola[] = {
                {6, "numer dokumentu"},     {19, "NIP"},           {3, "data wystawienia"},
                {4, "data sprzedaży"},      {7, "dokument korygowany"}, {13, "kod kontrahenta"},
                {38, "forma płatności"},    {39, "termin płatności"},   {14, "nazwa kontrahenta"},
                {15, "nazwa kontrahenta 2"}, {16, "ulica"},         {17, "kod pocztowy"},
                {18, "miasto"}};
            QStringList wartosci;
            for (const auto& [n, nazwa] : kPola)
                wartosci << f.Pole(n);
            QList<TPoleRekordu> pola;
            for (int k = 0; k < int(std::size(kPola)); ++k)
                pola.append({QString::fromUtf8(kPola[k].second), &wartosci[k],
                             kPola[k].first < 14 || kPola[k].first > 18});
            zmiana = RegulaNul(pola, "linia " + QString::number(i + 1));
            for (int k = 0; k < int(std::size(kPola)); ++k)
                f.UstawPole(kPola[k].first, wartosci[k]);
        }
        // Every line is measured, not only the first: a short line would
        // otherwise be read with fields left over from the line before.
        if (f.Count() < VatRMinPol)
            throw QzError("Zbyt mało pól w linii " + QString::number(i + 1) + " pliku VAT_R (jest " +
                              QString::number(f.Count()) + ", powinno być " + QString::number(VatRMinPol) + ")",
                          "EVatRError");
        const QString rejestr = kodRej;
        QString nip = f.Pole(19);
        nip.remove('-');
        // The document's identity names the tax id of its line, whatever
        // becomes of the contractor below.
        const QString nipPliku = nip;

        if (mc) {
            // The conversion found the contractor by its EAN and wrote its
            // code into field 13: the stores of one chain share a tax id, so
            // the tax id cannot tell them apart, and nothing is created here.
        } else if (nip.isEmpty()) {
            WriteLog("brak NIP - dokument otrzyma kontrahenta \"!NIEOKREŚLONY!\"");
        } else if (!PodmiotZnany(nip)) {
            WriteLog("brak kontrahenta - próbuję dodać...");
            WriteLog("pobrano dane z vat_r");
            UtworzKontrahenta(f.Pole(14), "VAT" + nip, nip,
                              [&f](const std::shared_ptr<erp::BusinessObject>& knt, QString& n) {
                                  knt->Set("Akronim", "VAT" + n);
                                  const QVariant adres = knt->Get("Adres");
                                  erp::SetProperty(adres, "Ulica", f.Pole(16));
                                  erp::SetProperty(adres, "KodPocztowyZKreska", f.Pole(17));
                                  erp::SetProperty(adres, "Miasto", f.Pole(18));
                                  knt->Set("Nazwa1", f.Pole(14));
                                  return UstawNipKontrahenta(knt, n);
                              },
                              "zapisuję...");
        }

        if (mc) {
            WriteLog("      oVat.idx_stawki0 = \"62\"   oVat.stawka0 = \"" + f.Pole(62) + "\"");
            for (int k = 0; 63 + 4 * k <= f.Count(); ++k)
                WriteLog("      oVat.idx_stawki = \"" + QString::number(62 + 4 * k) + "\"   oVat.stawka = \"" +
                         f.Pole(62 + 4 * k) + "\"");
        }
        const QList<TVatRGrupa> grupy = f.Grupy();
        if (mc && !grupy.isEmpty() && (grupy.first().Netto < 0 || grupy.first().VAT < 0)) {
            f.UstawPole(7, "nieznany");
            f.UstawPole(9, "1");
            WriteLog("     sztucznie ustawiono korektę - wykryto wartości ujemne");
        }
        TCurrency sumaBrutto = 0;
        for (const TVatRGrupa& g : grupy)
            sumaBrutto += g.Netto + g.VAT;

        (void)blokada;
        // An MC invoice is its number with its buyer: two stores of one
        // chain (one tax id) may have invoices of one number.
        if (JuzZaimportowany({rejestr, nipPliku, numer, DateFromYY_MM_DD(f.Pole(3)), double(sumaBrutto) / 10000.0,
                              mc ? f.Pole(13) : QString()})) {
            WriteLog(VatLog::Zdublowany(rejestr, nip, numer));
            return true;
        }

        oVat = RejestryVat->AddNew();
        // The document's lines are each made in one piece (no text made per part).
        WriteLog(QStringLiteral("oVat"));
        oVat->Set("Rejestr", rejestr);
        WriteLog(u"      strRejestr = \"" % rejestr % u'"');
        oVat->Set("Typ", typ);
        WriteLog(u"      oVat.typ = \"" % oVat->Get("Typ").toString() % u'"');
        oVat->Set("DataWys", DateFromYY_MM_DD(f.Pole(3)));
        WriteLog(u"      strDATA_WYSTAWIENIA = \"" % f.Pole(3) % u'"');
        oVat->Set("DataOpe", DateFromYY_MM_DD(f.Pole(4)));
        WriteLog(u"      strDATA_SPRZEDAZY = \"" % f.Pole(4) % u'"');
        oVat->Set("DataZap", DateFromYY_MM_DD(f.Pole(3)));
        oVat->Set("Termin", DateFromYY_MM_DD(f.Pole(39)));
        WriteLog(u"      strTERMIN = \"" % f.Pole(39) % u'"');
        if (f.Pole(9) != "0") {
            oVat->Set("Korekta", 1);
            oVat->Set("KorektaDo", f.Pole(7));
        } else {
            oVat->Set("Korekta", 0);
        }
        oVat->Set("Podmiot", erp::ToVariant(mc ? PodmiotPoKodzie(f.Pole(13)) : Podmiot(nip)));
        WriteLog(QStringLiteral("oPodmiot"));
        WriteLog(u"      strNIP = \"" % nip % u'"');
        oVat->Set("Dokument", numer);
        const auto fpl = FormaPlatnosci(f.Pole(38), mapa);
        oVat->Set("FormaPlatnosci", erp::ToVariant(fpl));
        if (mc) {
            // The object the entry now points at: its name as the entry shows it.
            WriteLog("FormaPlatnosci: \"" + f.Pole(38) + "\" -> " + fpl->Get("Nazwa").toString());
        } else {
            WriteLog(u"FormaPlatnosci: \"" % f.Pole(38) % u'"');
        }

        WriteLog(u"      Pozycje (" % QString::number(grupy.size()) % u"):");
        const QVariant elementy = oVat->Get("Elementy");
        for (const TVatRGrupa& g : grupy) {
            const QString stawka = ShortNumber(g.Stawka);
            if (g.Netto == 0 && g.VAT == 0) {
                WriteLog("Uwaga: kwoty netto oraz vat dla stawki \"" + stawka + "\" są zerowe !!! - NIE dodano.");
                continue;
            }
            QVariant el;
            try {
                el = erp::CallMethod(elementy, "AddNew");
                erp::SetProperty(el, "Flaga", g.Flaga);
                erp::SetProperty(el, "Stawka", g.Stawka);
                erp::SetProperty(el, "Netto", KwotaErp(g.Netto));
                erp::SetProperty(el, "NettoSys", KwotaErp(g.Netto));
                erp::SetProperty(el, "VAT", KwotaErp(g.VAT));
                erp::SetProperty(el, "VATSys", KwotaErp(g.VAT));
                QString kwoty;
                if (mc) {
                    erp::SetProperty(el, "Brutto", KwotaErp(g.Netto + g.VAT));
                    erp::SetProperty(el, "BruttoSys", KwotaErp(g.Netto + g.VAT));
                    kwoty = " Kwoty: N:" + ShortNumber(double(g.Netto) / 10000.0) +
                            " V:" + ShortNumber(double(g.VAT) / 10000.0) +
                            " B:" + ShortNumber(erp::GetProperty(el, "Brutto").toDouble());
                }
                WriteLog(u"Dodano \"" % stawka % u"\"  z flagą: " % QString::number(g.Flaga) % u" jako " %
                         ShortNumber(erp::GetProperty(el, "Stawka").toDouble()) % u" z flagą: " %
                         erp::GetProperty(el, "Flaga").toString() % kwoty);
            } catch (const QzError& e) {
                QString stawkaOdcz, flagaOdcz;
                try {
                    stawkaOdcz = ShortNumber(erp::GetProperty(el, "Stawka").toDouble());
                    flagaOdcz = erp::GetProperty(el, "Flaga").toString();
                } catch (...) {
                }
                WriteLog("Błąd dla \"" + stawka + "\" " + " z flagą: " + QString::number(g.Flaga) + " jako " +
                         stawkaOdcz + " z flagą: " + flagaOdcz + " Opis: " + e.Message());
            }
        }
        Pump();
        Pump();
        ZapiszDokument(oVat);
        if (!zmiana.isEmpty())
            Rozliczenie.Zmieniono("dokument " + numer, zmiana, i + 1);
        Pump();
        WriteLog(u"Importowano dokument: " % oVat->Get("NumerPelny").toString());
    } catch (const QzError& e) {
        PoBledzieDokumentu(numer, e.Message(), {oVat});
    } catch (const std::exception& e) {
        PoBledzieDokumentu(numer, QString::fromUtf8(e.what()), {oVat});
    }
    return true;
}

TFrmVatR2VAT::TFrmVatR2VAT(QWidget* parent)
    : TVatImportForm(std::make_unique<TVatRImport>(), TMapaPlatnosci::DomyslneWierszeVatR(), parent)
{
    setObjectName("FrmVatR2VAT");
    setWindowTitle("Import rejestru VAT z pliku VAT_R");
    Button2->setText("Wybierz plik");
    Label1->setText("Dopasowanie form płatności:");
    KodRej->setToolTip("Uwaga: Import będzie dokonany do TEGO rejestru");

    auto* lblPlik = new QLabel("Wybrany plik:", this);
    ed_wyb_plik = new QLineEdit(this);
    ed_wyb_plik->setObjectName("ed_wyb_plik");
    auto* lblRej = new QLabel("Wybierz rejestr znaleziony w pliku:", this);
    cb_rej_pliku = new QComboBox(this);
    cb_rej_pliku->setObjectName("cb_rej_pliku");
    cb_rej_pliku->setEditable(true);
    cb_rej_pliku->setToolTip("Z tego rejestru będą pobrane dane i zaimportowane do wybranego powyżej rejestru OPTIMY");
    cb_blok2import = new QCheckBox("Blokada ponownego importu", this);
    cb_blok2import->setObjectName("cb_blok2import");
    cb_blok2import->setChecked(true);
    Gora()->addWidget(lblPlik, 0, 0);
    Gora()->addWidget(ed_wyb_plik, 0, 1);
    Gora()->addWidget(lblRej, 1, 0);
    Gora()->addWidget(cb_rej_pliku, 1, 1);
    GroupBox1->setTitle("| Opcje |");
    Opcje()->addWidget(cb_blok2import, 4, 0, 1, 2);

    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
}

void TFrmVatR2VAT::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    if (!shown_) {
        shown_ = true;
        PrzygotujPrzyPokazaniu("Nie ustawiono rejestru w Optimie.");
    }
}

void TFrmVatR2VAT::Button2Click()
{
    // The engine's refusals (a file that cannot be read, a directory, an
    // over-long file, no ERP session) end in the window and the log.
    Krok([this] { Wykonaj(); });
}

void TFrmVatR2VAT::Wykonaj()
{
    TVatRImport& engine = Engine();
    engine.TakeLoginFromContext();
    engine.STOPFLAGA = 0;
    QString plik = ed_wyb_plik->text();
    if (plik.isEmpty()) {
        plik = Ui().OpenFile(this, "Import pliku VAT_R do rejestru VAT Comarch Optima", DataDir,
                             "Pliki VAT_R (*.txt)");
        if (plik.isEmpty())
            return;
        ed_wyb_plik->setText(plik);
    }
    Button2->setText("Importuj");
    // A file refused whole is a run of its own that read nothing: it ends
    // with its account and box (the button's guard), not with a log line.
    QString odmowa;
    try {
        engine.WczytajPlik(plik);
        if (!engine.SprawdzLiczbePol())
            odmowa = Engine().Linie.isEmpty() ? "plik jest pusty"
                                              : "zbyt mało pól w pliku VAT_R (powinno być " +
                                                    QString::number(VatRMinPol) + ")";
    } catch (const QzError& e) {
        if (BladZatrzymujePrace(e))
            throw;
        odmowa = e.Message();
    }
    if (!odmowa.isEmpty()) {
        engine.NowyPrzebieg();
        engine.Rozliczenie.NieOdczytano("plik \"" + plik + "\"", odmowa);
        return;
    }
    if (cb_rej_pliku->count() == 0) {
        cb_rej_pliku->addItems(engine.RejestryWPliku());
        return;
    }
    pg->setValue(0);
    if (cb_rej_pliku->currentText().isEmpty()) {
        Ui().Message(this, windowTitle(), "Teraz należy wybrać jakiś rejestr do importu...",
                     UiService::Icon::Information, UiService::Ok);
        return;
    }
    if (!RejestrUstawiony("Nie ustawiono rejestru w Optimie."))
        return;
    engine.Importuj(cb_rej_pliku->currentText(), KodRej->text(), TypRejestru(), cb_blok2import->isChecked(), Mapa());
    ZakonczPrzebieg();
}
