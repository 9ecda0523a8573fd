#include "vat_import/epp2vat.h"

#include "core/globals.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "platform/db/dberror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/writers.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "vat_import/vatr_format.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <cmath>

namespace {

QDate DataPola(const QString& pole)
{
    return DateFromYYYYMMDD(pole.left(8));
}

constexpr int kPolaNaglowka = 35;  // the last header field the import reads
constexpr int kPolaPozycji = 4;    // the last rate-line field it reads

// The rate of a rate line from its symbol (field 1) and its rate (field 2).
// "zw" is exempt, "np" and "oo" not subject, both at 0 %; a numeric symbol
// must be the rate itself. A symbol that contradicts the rate (a "zw" line at
// 23 %, a "23" line at 8 %) fails the document: booking either would misstate
// the tax. A symbol of letters only ("A", "B": the seller's own rate codes)
// says nothing of the rate.
TStawkaIFlaga StawkaZSymbolem(const QString& symbol, const QString& stawka)
{
    TStawkaIFlaga sf = CzytajStawkeVat(stawka);
    const QString sym = symbol.trimmed().toLower();
    auto sprzeczne = [&] {
        return QzError("Błąd: symbol stawki \"" + symbol + "\" przeczy stawce \"" + stawka +
                           "\" - dokument odrzucono.",
                       "EVatRateError");
    };
    if (sym == "zw" || sym == "np" || sym == "oo") {
        const int flaga = sym == "zw" ? 1 : 4;
        if (sf.Stawka != 0 || (sf.Flaga != 2 && sf.Flaga != flaga))
            throw sprzeczne();
        sf.Flaga = flaga;
        sf.Stawka = 0;
        return sf;
    }
    TStawkaIFlaga zSymbolu;
    if (!sym.isEmpty() && sym[0].isDigit() && TryCzytajStawkeVat(sym, zSymbolu)) {
        if ((sf.Flaga != 2 && sf.Flaga != 3) || std::abs(zSymbolu.Stawka - sf.Stawka) >= 0.005)
            throw sprzeczne();
    }
    return sf;
}

}  // namespace

TEppImport::TEppImport(TEppProfil profil)
    : TVatImportEngine(profil == TEppProfil::Lotos ? TRegulaOdnowy::IndeksCo10 : TRegulaOdnowy::IndeksCo20,
                       profil == TEppProfil::Lotos ? TPoBledzie::StopPrzyBledziePolaczenia : TPoBledzie::NoweKolekcje),
      profil_(profil)
{
    // Subiekt GT: the documents go to the database in batches of at most
    // DokumentowNaPaczke, as the other registers' (the renewal follows list
    // positions, which may skip its turns for long, so the count of
    // documents commits too), their lines written once the batch is
    // committed; batches of 20 spent a sixth of the run in their commits.
    // PetroRetail/Lotos: each document is a unit of its own
    // (its check, its contractor and its entry, committed together), so the
    // count of documents a stopped file committed is the count its log
    // shows, and the file is taken up after exactly those.
    SaveInBatches = true;
}

bool TEppImport::WczytajPlik(const QString& path, int typRejestru)
{
    Rekordy.clear();
    WriteLog("Wczytuję plik danych \"" + path + "\"...");
    try {
        CheckOutsideFileSize(path, OutsideFiles::Epp);
    } catch (const QzError& e) {
        WriteLog(e.Message());
        Rozliczenie.NieOdczytano("plik \"" + path + "\"", e.Message());
        return false;
    }
    OutsideFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        WriteLog("Nie można odczytać pliku \"" + path + "\": " + f.errorString());
        Rozliczenie.NieOdczytano("plik \"" + path + "\"", "nie można otworzyć pliku");
        return false;
    }
    QStringList lista = TEppCzytnik::Dekoduj(f);
    f.close();
    WriteLog("Analizuję plik...");

    TEppCzytnik cz(profil_, typRejestru, BezParagonow);
    cz.Log = [this](const QString& l) { WriteLog(l); };
    cz.Memo = [this](const QString& l) { MemoOnly(l); };
    cz.Postep = [this](int p, int m) { Progress(p, m); };
    cz.Pump = [this] { Pump(); };
    cz.Stop = [this] { return STOPFLAGA == 1; };
    if (!cz.SprawdzNaglowek(lista)) {
        Rozliczenie.NieOdczytano("plik \"" + path + "\"", "nagłówek pliku EPP nie do odczytania (szczegóły w logu)");
        return false;
    }
    QStringList lista2 = cz.Przebieg1(std::move(lista));
    // Kept for diagnosis only; nothing reads it back.
    QSaveFile tmp(DataDir + "/tmplista.txt");
    if (tmp.open(QIODevice::WriteOnly)) {
        for (const QString& l : lista2)
            tmp.write(l.toUtf8() + "\n");
        if (!tmp.commit())
            WriteLog("Nie udało się zapisać pliku \"" + tmp.fileName() + "\": " + tmp.errorString());
    }
    WriteLog("koniec tmplista.txt");
    Rekordy = cz.Przebieg2(std::move(lista2));
    return true;
}

TEppImport::Wynik TEppImport::Importuj(const QString& kodRej, int typ, const TMapaPlatnosci& mapa, int od)
{
    typ_ = typ;
    Zaimportowane = 0;
    PozycjaWznowienia = 0;
    PrzerwanoPrzezBladPolaczenia = false;
    wPaczce_ = 0;
    const TEppCzytnik cz(profil_, typ, BezParagonow);
    const int n = int(Rekordy.size());
    Wynik wynik = Wynik::Zakonczono;
    PrzebiegWPaczce([&] {
        OdnowSesje();
        Progress(0, n);
        for (int w = qMax(od, 0); w < n - 1 && wynik == Wynik::Zakonczono; ++w) {
            const TEppRekord& r = Rekordy[w];
            if (!r.Naglowek || !cz.Przyjety(r.Pole(1)))
                continue;
            Rozliczenie.Przeczytano();
            WierszDokumentu = w + 1;
            if (!ImportujDokument(w, kodRej, typ, mapa))
                wynik = Wynik::Przerwano;
        }
    });
    if (wynik == Wynik::Zakonczono)
        Progress(n, n);
    return wynik;
}

bool TEppImport::ImportujDokument(int& w, const QString& kodRej, int typ, const TMapaPlatnosci& mapa)
{
    const bool lotos = profil_ == TEppProfil::Lotos;
    const int poz = w;
    const int n = int(Rekordy.size());
    const TEppRekord& h = Rekordy[w];
    const TEppRekord* czytany = &h;  // the record whose data a failure shows
    std::shared_ptr<erp::BusinessObject> oVat;
    auto koniecPliku = [&] {
        WriteLog("Przerwano import pliku: utracono połączenie z bazą danych firmy.");
        PozycjaWznowienia = poz;
        return false;
    };
    // A refused purchase names the supplier's number too (field 5): the
    // number its entry is booked and looked for under.
    const QString dostawcy = typ == 1 && !h.Pole(5).isEmpty() && h.Pole(5) != h.Pole(7)
                                 ? " (dokument dostawcy \"" + h.Pole(5) + "\")"
                                 : QString();
    auto blad = [&](const QString& opis) {
        PoBledzieDokumentu(h.Pole(7), opis + dostawcy, {oVat}, QString(), {czytany->Dane()});
        if (PrzerwanoPrzezBladPolaczenia)
            return koniecPliku();
        return true;
    };
    try {
        if (lotos)
            OdnowWgReguly(Zaimportowane, "...nowa sesja...");
        else
            OdnowWgReguly(w, "...odnawiam sesję...");
        Progress(w, n);
        Pump();
        if (STOPFLAGA == 1) {
            WriteLog(VatLog::Przerwano());
            Rozliczenie.Przerwano();
            PozycjaWznowienia = poz;
            return false;
        }
        // A short record keeps no data of the document before it: it fails.
        if (h.Count() < kPolaNaglowka)
            throw QzError("Nagłówek dokumentu ma tylko " + LiczbaPoPolsku(h.Count(), "pole", "pola", "pól") + " (wymagane co najmniej " +
                              QString::number(kPolaNaglowka) + ")",
                          "EEppError");
        // The one rule for a NUL: a key field (number, tax id, date, amount,
        // kind) refuses the document; a name, an address or a description is
        // cut at it and the document counted as changed once booked, whether
        // the entry stores that text or not. A rate line holds only codes and
        // amounts. (A field's name is put together only for a field that
        // holds a NUL.)
        QString nazwa = h.Pole(14), kodPocztowy = h.Pole(16), ulica = h.Pole(17);
        QStringList inneTeksty;  // the other texts with a NUL: cut for the account only
        QList<int> inneNumery;
        for (int p = 1; p <= h.Count(); ++p) {
            const QString pole = h.Pole(p);
            if (!pole.contains(QChar(0)))
                continue;
            if (!PoleTekstoweNaglowkaEpp(p))
                RefuseNul(pole, QString::number(p) + " nagłówka dokumentu", "plik EPP");
            else if (p != 14 && p != 16 && p != 17) {
                inneTeksty << pole;
                inneNumery << p;
            }
        }
        for (int k = w + 1; k < n && !Rekordy[k].Naglowek; ++k)
            for (int p = 1; p <= Rekordy[k].Count(); ++p)
                if (const QString pole = Rekordy[k].Pole(p); pole.contains(QChar(0))) {
                    czytany = &Rekordy[k];
                    RefuseNul(pole, QString::number(p) + " pozycji dokumentu", "plik EPP");
                }
        QList<TPoleRekordu> teksty = {{"14 nagłówka dokumentu", &nazwa, false},
                                      {"16 nagłówka dokumentu", &kodPocztowy, false},
                                      {"17 nagłówka dokumentu", &ulica, false}};
        for (int k = 0; k < inneTeksty.size(); ++k)
            teksty.append({QString::number(inneNumery[k]) + " nagłówka dokumentu", &inneTeksty[k], false});
        const QString zmiana = RegulaNul(teksty, "plik EPP");
        QString nip = h.Pole(18);
        nip.remove('-');
        if (!lotos)
            WriteLog(h.Dane());
        ZacznijJednostke();

        // A document already in the register (a run after a crash, the same
        // file picked again, a longer file) is skipped by its identity:
        // register, tax id, number, issue date and gross total.
        {
            QString numerDok = h.Pole(7);
            if (typ == 1)
                numerDok = lotos && h.Pole(5).isEmpty() ? h.Pole(7) : h.Pole(5);
            // A rate line that cannot be read fails the document below, with its own data.
            TCurrency sumaBrutto = 0;
            bool czytelne = true;
            for (int k = w + 1; k < n && !Rekordy[k].Naglowek; ++k) {
                if (Rekordy[k].Count() < kPolaPozycji) {
                    czytelne = false;
                    continue;
                }
                try {
                    sumaBrutto += CurrencyFromDotText(Rekordy[k].Pole(3)) + CurrencyFromDotText(Rekordy[k].Pole(4));
                } catch (const QzError&) {
                    czytelne = false;
                }
            }
            // The entry holds a foreign tax id without its country prefix
            // (the contractor rule below): compared the same way.
            QString nipWpisu = nip;
            if (nipWpisu.size() > 2 && !nipWpisu[0].isDigit())
                nipWpisu = nipWpisu.mid(2);
            if (czytelne &&
                JuzZaimportowany({kodRej, nipWpisu, numerDok, DataPola(h.Pole(22)), double(sumaBrutto) / 10000.0})) {
                WriteLog(VatLog::Zdublowany(kodRej, nip, numerDok));
                return true;
            }
        }

        const bool detal = lotos && h.Pole(19) == "DETAL";
        if (!detal) {
            if (nip.isEmpty()) {
                WriteLog("linia " + QString::number(w) + " - brak NIP - dokument otrzyma kontrahenta \"!NIEOKREŚLONY!\"");
            } else if (!PodmiotZnany(nip)) {
                WriteLog("linia " + QString::number(w) + " - brak kontrahenta - próbuję dodać...");
                QString akronim = "VAT" + nip;
                akronim.remove(' ');
                UtworzKontrahenta(
                    nazwa, akronim, nip,
                    [&](const std::shared_ptr<erp::BusinessObject>& knt, QString& nr) {
                        knt->Set("Akronim", akronim);
                        const QVariant adres = knt->Get("Adres");
                        erp::SetProperty(adres, "Ulica", ulica);
                        erp::SetProperty(adres, "KodPocztowyZKreska", kodPocztowy);
                        knt->Set("Nazwa1", nazwa);
                        return UstawNipKontrahenta(knt, nr);
                    },
                    "zapisuję...", [this, &h] { WriteLog(h.Dane()); });
                if (PrzerwanoPrzezBladPolaczenia)
                    return koniecPliku();
            }
        }

        const QString f8 = h.Pole(8);
        oVat = RejestryVat->AddNew();
        oVat->Set("Rejestr", kodRej);
        oVat->Set("Typ", typ);
        oVat->Set("DataWys", DataPola(h.Pole(22)));
        oVat->Set("DataOpe", DataPola(h.Pole(23)));
        oVat->Set("DataZap", DataPola(h.Pole(22)));
        oVat->Set("Termin", DataPola(h.Pole(35)));
        const bool korekta = !f8.isEmpty() && !(lotos && f8 == "0");
        if (korekta) {
            oVat->Set("Korekta", 1);
            oVat->Set("KorektaDo", f8);
        } else {
            oVat->Set("Korekta", 0);
        }
        oVat->Set("Podmiot", erp::ToVariant(Podmiot(nip)));
        QString numer = h.Pole(7);
        if (typ == 1)
            numer = lotos && h.Pole(5).isEmpty() ? h.Pole(7) : h.Pole(5);
        oVat->Set("Dokument", numer);
        WriteLog("nrDokumentu: \"" + oVat->Get("Dokument").toString() + "\"   nrObcy: \"" +
                 oVat->Get("NumerObcy").toString() + "\" " +
                 (oVat->Get("Korekta").toInt() == 1 ? "Korekta do \"" + f8 + "\"" : QString()));
        oVat->Set("FormaPlatnosci", erp::ToVariant(FormaPlatnosci("przelew", mapa)));

        const QVariant elementy = oVat->Get("Elementy");
        for (int k = w + 1; k < n && !Rekordy[k].Naglowek; ++k) {
            const TEppRekord& r = Rekordy[k];
            czytany = &r;
            if (r.Count() < kPolaPozycji)
                throw QzError("Pozycja dokumentu ma tylko " + LiczbaPoPolsku(r.Count(), "pole", "pola", "pól") +
                                  " (wymagane co najmniej " + QString::number(kPolaPozycji) + ")",
                              "EEppError");
            const TCurrency netto = CurrencyFromDotText(r.Pole(3));
            const TCurrency vat = CurrencyFromDotText(r.Pole(4));
            w = k;
            if (netto == 0 && vat == 0)
                continue;
            QString stawka = r.Pole(2);
            if (lotos && stawka.startsWith("0."))
                stawka = stawka.mid(2, 9);
            // "zw", "np", "oo" and numbers through the importers' one reader;
            // a rate it does not know fails the document. The rate symbol
            // of field 1 decides the status when it names one.
            const TStawkaIFlaga sf = StawkaZSymbolem(r.Pole(1), stawka);
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            erp::SetProperty(el, "Flaga", sf.Flaga);
            erp::SetProperty(el, "Stawka", sf.Stawka);
            erp::SetProperty(el, "Netto", KwotaErp(netto));
            erp::SetProperty(el, "NettoSys", KwotaErp(netto));
            erp::SetProperty(el, "VAT", KwotaErp(vat));
            erp::SetProperty(el, "VATSys", KwotaErp(vat));
        }
        czytany = &h;
        Pump();
        Pump();
        ZapiszDokument(oVat);
        if (!zmiana.isEmpty())
            Rozliczenie.Zmieniono("dokument " + h.Pole(7), zmiana, WierszDokumentu);
        Pump();
        const QString numerPelny = oVat->Get("NumerPelny").toString();
        if (lotos) {
            oVat.reset();
            if (!ZatwierdzDokument())
                return true;
        }
        ++Zaimportowane;
        WriteLog("Importowano dokument: " + numerPelny);
        if (!lotos && ++wPaczce_ >= DokumentowNaPaczke) {
            wPaczce_ = 0;
            ZatwierdzPaczke();  // the session stays in batch mode: its next Save opens the next batch
        }
    } catch (const QzError& e) {
        return blad(e.Message());
    } catch (const std::exception& e) {
        return blad(QString::fromUtf8(e.what()));
    }
    return true;
}

// ---------------------------------------------------------------------------

TFrmSgt2VAT::TFrmSgt2VAT(QWidget* parent)
    : TVatImportForm(std::make_unique<TEppImport>(TEppProfil::SubiektGT), TMapaPlatnosci::DomyslneWiersze(), parent)
{
    setObjectName("FrmSgt2VAT");
    setWindowTitle("Import rejestru VAT z pliku EPP Subiekta GT");
    LblKodRej->setText("Kod rejestru:");
    PrzyciskPrzebiegu(Button2, [this] { ImportujPlikEpp(); });
}

void TFrmSgt2VAT::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    if (!shown_) {
        shown_ = true;
        PrzygotujPrzyPokazaniu("Nie ustawiono rejestru VAT w Optimie.");
    }
}

void TFrmSgt2VAT::BladZapisuMapy(const QString& sciezka, const QString& opis)
{
    Engine().WriteLog("Błąd: zapiu pliku \"" + sciezka + "\". Opis błędu: \"" + opis + "\"");
}

void TFrmSgt2VAT::ImportujPlikEpp()
{
    if (!RejestrUstawiony("Nie ustawiono rejestru..."))
        return;
    TEppImport& e = Engine();
    try {
        e.TakeLoginFromContext();
        e.STOPFLAGA = 0;
        const QString plik = Ui().OpenFile(this, "Import pliku EPP z Subiekta GT do rejestru VAT Comarch Optima",
                                           DataDir, "Pliki EPP eksport z programu Subiekt GT (*.epp)");
        if (plik.isEmpty())
            return;
        pg->setValue(0);
        e.NowyPrzebieg(plik, "EPP");
        bool wczytano = false;
        {
            struct Kursor {
                Kursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
                ~Kursor() { QGuiApplication::restoreOverrideCursor(); }
            } kursor;
            wczytano = e.WczytajPlik(plik, TypRejestru());
        }
        if (wczytano)
            e.Importuj(KodRej->text(), TypRejestru(), Mapa());
    } catch (const QzError& ex) {
        e.WriteLog(ex.Message());
        // A full disk or a company held by another program stops the run
        // as it stops every VAT import: the rest of the file is not read.
        if (BladZatrzymujePrace(ex)) {
            ZakonczPrzebiegBledem(ex.Message());
            return;
        }
        e.Rozliczenie.NieOdczytano("import", ex.Message());
    }
    ZakonczPrzebieg();
}

// ---------------------------------------------------------------------------

TFrmLotos2VAT::TFrmLotos2VAT(QWidget* parent)
    : TVatImportForm(std::make_unique<TEppImport>(TEppProfil::Lotos), TMapaPlatnosci::DomyslneWiersze(), parent)
{
    setObjectName("FrmLotos2VAT");
    setWindowTitle("Import plików PetroRetail/Lotos do rejestru VAT");
    btnImportAll = Button2;
    btnImportAll->setObjectName("btnImportAll");
    btnImportSingle = new QPushButton("Import single", this);
    btnImportSingle->setObjectName("btnImportSingle");
    btnImportSingle->setVisible(false);
    LblKodRej->setText("Rozpoznany kod rejestru VAT:");
    auto* lblPliki = new QLabel("Pliki do importu:", this);
    lblPliki->setObjectName("Label3");
    pliki = new QPlainTextEdit(this);
    pliki->setObjectName("pliki");
    pliki->setLineWrapMode(QPlainTextEdit::NoWrap);
    pliki->setMaximumHeight(120);
    ck_no_pa = new QCheckBox("Nie importuj paragonów", this);
    ck_no_pa->setObjectName("ck_no_pa");
    Gora()->addWidget(lblPliki, 0, 0);
    Gora()->addWidget(pliki, 1, 0);
    Opcje()->addWidget(ck_no_pa, 4, 0, 1, 2);
    Memo2->viewport()->installEventFilter(this);
    resize(760, 680);

    PrzyciskPrzebiegu(btnImportAll, [this] { btnImportAllClick(); });
    connect(btnImportSingle, &QPushButton::clicked, this, [this] { btnImportSingleClick(); });
}

void TFrmLotos2VAT::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    if (!shown_) {
        shown_ = true;
        PrzygotujPrzyPokazaniu("Nie ustawiono rejestru VAT w Optimie.");
    }
}

bool TFrmLotos2VAT::eventFilter(QObject* o, QEvent* e)
{
    if (o == Memo2->viewport() && e->type() == QEvent::MouseButtonDblClick)
        Memo2->raise();
    return TVatImportForm::eventFilter(o, e);
}

QStringList TFrmLotos2VAT::Pliki() const
{
    QStringList l = pliki->toPlainText().split('\n');
    while (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

void TFrmLotos2VAT::UsunPierwszyPlik()
{
    QStringList l = pliki->toPlainText().split('\n');
    if (!l.isEmpty())
        l.removeFirst();
    while (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    pliki->setPlainText(l.join('\n'));
}

void TFrmLotos2VAT::btnImportAllClick()
{
    if (!RejestrUstawiony("Nie ustawiono rejestru..."))
        return;
    TEppImport& e = Engine();
    e.STOPFLAGA = 0;
    const QStringList wybrane = Ui().OpenFiles(this, "Import plików PetroRetail/Lotos do rejestru VAT", DataDir,
                                               "Pliki PatroRetail/Lotos (*.epp)");
    QStringList l = Pliki();
    l += wybrane;
    pliki->setPlainText(l.join('\n'));
    try {
        e.TakeLoginFromContext();
    } catch (const QzError& ex) {
        e.WriteLog(ex.Message());
        return;
    }
    // The run of all the listed files has one account, ended by the
    // button's guard (PrzyciskPrzebiegu) however the loop ends.
    e.NowyPrzebieg();
    // Every pass of the loop takes the head file off the list or ends the
    // run, and no file is taken twice in one run.
    wzieteWBiegu_.clear();
    while (e.STOPFLAGA == 0 && !Pliki().isEmpty())
        btnImportSingle->click();
}

void TFrmLotos2VAT::btnImportSingleClick()
{
    TEppImport& e = Engine();
    e.STOPFLAGA = 0;
    e.BezParagonow = ck_no_pa->isChecked();
    const QString plik = Pliki().value(0);
    if (plik.trimmed().isEmpty()) {
        e.WriteLog("Pominięto pusty wiersz listy plików.");
        UsunPierwszyPlik();
        return;
    }
    if (wzieteWBiegu_.contains(plik)) {
        e.WriteLog("Plik \"" + plik + "\" był już importowany w tym przebiegu - usunięto go z listy plików.");
        UsunPierwszyPlik();
        return;
    }
    wzieteWBiegu_.insert(plik);
    pg->setValue(0);
    try {
        if (!e.WczytajPlik(plik, TypRejestru())) {
            e.WriteLog("Pominięto plik \"" + plik + "\" - usunięto go z listy plików.");
            UsunPierwszyPlik();
            return;
        }
        const QFileInfo fi(plik);
        int od = 0;
        int wczesniej = 0;
        if (!wznowienie_.plik.isEmpty() && wznowienie_.plik == plik && wznowienie_.rozmiar == fi.size() &&
            wznowienie_.zmiana == fi.lastModified() && wznowienie_.bezParagonow == e.BezParagonow &&
            wznowienie_.typ == TypRejestru()) {
            od = wznowienie_.pozycja;
            wczesniej = wznowienie_.zaimportowane;
            e.WriteLog("Wznawiam import pliku \"" + plik + "\": pomijam " + QString::number(wczesniej) +
                       " dokumentów zaimportowanych przed przerwaniem.");
        }
        wznowienie_ = {};
        if (e.Importuj(KodRej->text(), TypRejestru(), Mapa(), od) == TEppImport::Wynik::Zakonczono) {
            pg->setValue(pg->maximum());
            e.WriteLog("Przetwarzanie pliku \"" + plik + "\" zakończone.");
            UsunPierwszyPlik();
        } else {
            wznowienie_ = {plik,          fi.size(),         fi.lastModified(), e.BezParagonow,
                           TypRejestru(), e.PozycjaWznowienia, wczesniej + e.Zaimportowane};
        }
    } catch (const QzError& ex) {
        // The file stays at the head of the list; the run ends (a full disk
        // or a company held by another program through the shared stop).
        e.WriteLog(ex.Message());
        e.STOPFLAGA = 1;
        if (BladZatrzymujePrace(ex))
            ZakonczPrzebiegBledem(ex.Message());
    }
}
