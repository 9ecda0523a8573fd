/*
 * Imports Petrax goods issues (WZ) from XML files in a watched folder into ERP documents, through
 * an engine and the window that drives it. Odswiez reads every *.xml file's document headers into
 * clds1 (one row per WZ, so one file can give several rows), and PobierzPozycjeWskazanegoPliku
 * loads the current row's positions into clds2. Importuj works through clds1, deleting each row
 * once handled. After the last document of a file is settled, the file moves to the "imported"
 * subfolder, or to "errors" if any of its documents failed. The flag gotowy gates Importuj: a
 * refresh, a click, a double click or a key in the list sets it, and loading positions clears it.
 * In automatic mode a 10-second timer runs a refresh and then an import; closing the window stops
 * the timer and any run in progress.
 */
#include "trade/documents/xmlimport2.h"

#include "common/orvform.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/importyplikow.h"
#include "common/optimaobj.h"
#include "core/textutils.h"
#include "platform/db/connstr.h"
#include "platform/db/dberror.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "common/memtablemodel.h"
#include "trade/documents/pliki.h"
#include "trade/documents/wybortowaru.h"
#include "trade/documents/xmlimport.h"
#include "core/outsidefile.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace {
}  // namespace

TPetraxImportEngine::TPetraxImportEngine()
{
    // Same kind as RDOK's default text; PrzyPokazaniu sets it again from RDOK at every show.
    rodzajOkna_ = 306000;
    tworca.wariant = TTworcaDokumentu::Wariant::Petrax;
    UstawProfilPetraxWZ(cfg);
    czytnik.UtworzTabele(true);
}

// Each show reloads the profile and the document settings, so changes made between shows take
// effect, and recreates the tables, which empties both grids.
void TPetraxImportEngine::PrzyPokazaniu(const QString& rdok)
{
    UstawProfilPetraxWZ(cfg);
    const TUstawieniaDokumentow u = TUstawieniaDokumentow::Wczytaj();
    czytnik.Ustawienia = u;
    // The company's tax id goes to the document maker, which uses it when it makes documents.
    tworca.NipFirmy = u.NipFirmy;
    czytnik.UtworzTabele(true);
    UstawRodzajOkna(rdok);
}

void TPetraxImportEngine::Odswiez()
{
    QString folder = sciezkaxml;
    // An empty path lists nothing, but the tables below are still emptied and the grids refreshed.
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += "/";
    QStringList pliki;
    if (!folder.isEmpty())
        ListaPlikow(pliki, folder, "*.xml");
    // Walks backwards so that removeAt does not shift entries not yet checked; files whose
    // documents were made but could not be moved are never listed again.
    for (int i = int(pliki.size()) - 1; i >= 0; --i)
        if (zablokowane_.contains(pliki[i]))
            pliki.removeAt(i);
    czytnik.UtworzTabele(true);
    // The unread files are those of this listing only, which RozliczNieodczytane later puts into
    // the run's account.
    nieodczytane_.clear();
    if (OnTabele)
        OnTabele();
    if (pliki.isEmpty())
        return;
    for (int i = 0; i < pliki.size(); ++i) {
        if (OnProgress)
            OnProgress(i, int(pliki.size()));
        // A file that adds no rows counts as unread even without an error: for example, 4 rows
        // before and still 4 after means no WZ was found.
        const int przed = clds1.RecordCount();
        try {
            czytnik.WczytajNaglowkiPetrax(pliki[i]);
            if (clds1.RecordCount() == przed)
                Nieodczytany(pliki[i], "nierozpoznany format pliku lub brak w nim dokumentów WZ");
        } catch (const QzError& e) {
            Nieodczytany(pliki[i], e.Message());
        }
        Pump();
    }
    if (OnProgress)
        OnProgress(int(pliki.size()), int(pliki.size()));
    // Only a finished listing allows Importuj, which starts from the first row.
    gotowy = true;
    clds1.First();
    if (OnTabele)
        OnTabele();
}

void TPetraxImportEngine::PobierzPozycjeWskazanegoPliku()
{
    QString plik, numer;
    int miejsce = -1;
    // A failing read leaves the later values at their defaults (empty, or -1 for the place); an
    // empty file name means no current row, so nothing is loaded.
    try {
        plik = clds1.AsString("PLIK");
        numer = clds1.AsString("NUMER_PELNY");
        miejsce = clds1.AsString("NR_W_PLIKU").toInt();
    } catch (const QzError&) {
    }
    if (plik.isEmpty())
        return;
    if (OnPlik)
        OnPlik(plik);
    // Emptied before reading, so a failed read leaves no positions, and Importuj then books that
    // document as rejected.
    clds2.EmptyDataSet();
    try {
        // By the document's place in its file: two documents may share a number.
        czytnik.WczytajPozycjePetrax(plik, miejsce, numer);
    } catch (const QzError& e) {
        WriteLog("Błąd pobierania pozycji dokumentu " + Quoted(numer) + ": " + e.Message());
    }
    // A caller that wants an import after this must set gotowy again, as the cell click and the
    // Importuj loop do.
    gotowy = false;
    if (OnTabele)
        OnTabele();
}

// Returns how many documents were created; documents found already booked are not counted.
int TPetraxImportEngine::Importuj()
{
    // The account is cleared and the unread files added before the gotowy check, so even a refused
    // run reports the listing's unread files.
    Rozliczenie.Wyczysc();
    RozliczNieodczytane();
    // Throws when there is no login, before anything is read or logged.
    const std::shared_ptr<erp::Login> login = LoginImportu();
    auto sesja = login->CreateSession();
    WriteLog("  Firma: " + Quoted(login->GetFirm()->Database()) + ", Baza:" + Quoted(login->GetFirm()->Database()));
    // The connection string may hold the database password: it is logged masked.
    WriteLog("  cs:" + Quoted(MaskConnectionString(DM->AC.ConnectionString())));
    if (!gotowy || clds1.IsEmpty())
        return 0;
    // How many listed documents each file still has, and which failed.
    QHash<QString, int> zostalo;
    QHash<QString, QStringList> nieudane;
    // Counts the documents of each file, for example a.xml with 3 WZ gives 3; each processed
    // document lowers the count, and the file moves when it reaches 0.
    for (int r = 1; r <= clds1.RecordCount(); ++r) {
        clds1.MoveTo(r);
        zostalo[clds1.AsString("PLIK")]++;
    }
    clds1.First();
    // Automatic mode gets no goods matching dialog, so it never waits on the user.
    tworca.DopasujTowar = automat ? nullptr : DopasujTowarOkno;
    // Each document of a file is recorded with its commit (company database):
    // a run after a crash or a failed move books only what is still missing.
    TRejestrImportowPlikow rejestr(sesja->GetConnection()->ConnectionString(), QStringLiteral("XML_import2"));
    QHash<QString, TTozsamoscPliku> tozsamosci;
    QSet<QString> zabrane;
    int utworzone = 0;
    const int wszystkie = clds1.RecordCount();
    int zrobione = 0;
    // Reset before the loop; done() sets it when the window closes during a run.
    STOPFLAGA = 0;
    // Every pass deletes the row it handled, so the loop ends when clds1 is empty or when a stop
    // is requested.
    while (!clds1.IsEmpty()) {
        if (STOPFLAGA) {
            // The files of the documents not reached stay in the folder; the
            // next run books only those (the register knows the rest).
            KoniecPrzerwanego(TekstPrzerwania(), zrobione, wszystkie, "dokumentów",
                              "Nie przetworzono " +
                                  LiczbaPoPolsku(clds1.RecordCount(), "dokumentu - jego plik pozostaje",
                                                 "dokumentów - ich pliki pozostają", "dokumentów - ich pliki pozostają") +
                                  " w folderze.",
                              [this](const QString& l) { WriteLog(l); }, "dokumentu");
            Rozliczenie.Przerwano();
            break;
        }
        const QString plik = clds1.AsString("PLIK");
        const QString numer = clds1.AsString("NUMER_PELNY");
        // The place in the file keeps two documents with the same number apart, for example "15
        // [1]" and "15 [2]".
        const QString czesc = numer + " [" + clds1.AsString("NR_W_PLIKU") + "]";
        // A file another window over the same folder took (it moves a file
        // once it settled every document of it): its documents are that
        // window's to book and to account for.
        if (zabrane.contains(plik) || (!tozsamosci.contains(plik) && PlikZabrany(plik))) {
            zabrane.insert(plik);
            clds1.Delete();
            continue;
        }
        PobierzPozycjeWskazanegoPliku();
        // The file's identity is computed once per file and reused for each of its documents.
        if (!tozsamosci.contains(plik))
            tozsamosci.insert(plik, TozsamoscPliku(plik));
        const TTozsamoscPliku tozsamosc = tozsamosci.value(plik);
        const QString co = "dokument " + numer + " z pliku " + Quoted(QFileInfo(plik).fileName());
        Rozliczenie.Przeczytano();
        ++zrobione;
        bool ok = false;
        QString komunikat;
        // A goods issue is its own whatever file carries it (the same issue
        // exported again in another order, with other line ends, or in a
        // later file of the day): its number, date and buyer.
        const TTozsamoscPliku dokument = TozsamoscDokumentu("WZ");
        // Checks in order: this part of this file already in the register, then the same document
        // booked from any file, then empty positions (rejected). Only after all three is the
        // document created, with both strict checks off and the window kind passed as both source
        // and window.
        if (rejestr.Sprawdz(plik, tozsamosc, czesc, komunikat)) {
            WriteLog(komunikat);
            Rozliczenie.JuzByl(co, komunikat);
            ok = true;
        } else if (DokumentByl(rejestr, dokument, co, komunikat)) {
            ok = true;
        } else if (clds2.IsEmpty()) {
            Rozliczenie.Odrzucono(co, OstatniaLinia());
        } else {
            switch (UtworzZRejestrem(rejestr, tozsamosc, czesc, dokument, sesja, rodzajOkna_, rodzajOkna_, false,
                                     false)) {
            case Zapis::Utworzono:
                ok = true;
                ++utworzone;
                Rozliczenie.Zaksiegowano();
                break;
            case Zapis::JuzByl:
                // Another window booked it while this one read it.
                komunikat = "Dokument " + numer + " z pliku " + Quoted(plik) +
                            " zaimportowany w tym czasie przez inny program - pomijam.";
                WriteLog(komunikat);
                Rozliczenie.JuzByl(co, "zaimportowany w tym czasie przez inny program");
                ok = true;
                break;
            case Zapis::Nieutworzono:
                Rozliczenie.Odrzucono(co, OstatniaLinia());
                break;
            }
        }
        // The row is deleted whatever the outcome; gotowy is set again because loading the
        // positions above cleared it.
        clds1.Delete();
        gotowy = true;
        if (OnTabele)
            OnTabele();
        // A non-empty message means an already-booked line was logged, so no success line follows
        // it.
        if (!ok) {
            WriteLog("BŁĄD przetwarzania dokumentu " + numer + " w pliku:" + plik);
            nieudane[plik] << numer;
        } else if (komunikat.isEmpty()) {
            WriteLog("Przetwarzanie zakończone poprawnie: " + numer);
        }
        if (OnProgress)
            OnProgress(zrobione, wszystkie);
        Pump();
        // Files with documents still ahead wait; for example, a.xml moves only after its third
        // document.
        if (--zostalo[plik] > 0)
            continue;
        // Every document of the file was processed: the file moves once.
        const QString folder = sciezkaxml.endsWith('/') ? sciezkaxml : sciezkaxml + "/";
        // Documents found already booked count as success here, so the file goes to "imported"
        // under a time-stamped name.
        if (nieudane.value(plik).isEmpty()) {
            const TWynikPrzeniesienia w = PrzeniesZaimportowany(plik, folder + "imported", "_yyyyMMdd_HHmmss", false);
            if (!w.ok) {
                // A blocked file is left out of every later listing of this engine; the callback
                // stops automatic mode and tells the user.
                zablokowane_.insert(plik);
                const QString t = "Dokumenty z pliku " + Quoted(plik) +
                                  " utworzono, ale nie udało się przenieść pliku - plik nie zostanie zaimportowany "
                                  "ponownie.";
                WriteLog(t);
                if (OnPlikNiePrzeniesiony)
                    OnPlikNiePrzeniesiony(t);
            }
        } else {
            WriteLog("Nie zaimportowano dokumentów: " + nieudane.value(plik).join(", ") + " z pliku " + Quoted(plik));
            // One failed document sends the whole file to "errors", unless it has already gone
            // from the folder. Documents already booked from it stay in the register, so the
            // checks above skip them if the file comes back.
            if (!PlikZabrany(plik))
                PrzeniesPlik(plik, folder + "errors", "_yyyyMMdd_HHmmss", [this](const QString& s) { WriteLog(s); },
                             true);
        }
        if (OnPlik)
            OnPlik(QString());
    }
    return utworzone;
}

// ---------------------------------------------------------------- window

TFrmXML_import2::TFrmXML_import2(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmXML_import2");
    setWindowTitle("Import Dokumentów z pliku Petrax WZ XML");
    // Sets the object name and returns the widget, so each widget is created and named in one
    // expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    sciezkaxml = named(new QLineEdit(this), "sciezkaxml");
    plikdoimportu = named(new QLineEdit(this), "plikdoimportu");
    Odswiez_dokumenty_btn = named(new QPushButton("Odswież dokumenty", this), "Odswiez_dokumenty_btn");
    Importuj_dok = named(new QPushButton("Importuj dokumenty", this), "Importuj_dok");
    MapaPlatnosci = named(new QTableWidget(0, 2, this), "MapaPlatnosci");
    MapaJednostek = named(new QTableWidget(0, 2, this), "MapaJednostek");
    // Both map grids start with the built-in rows; FormShow later loads the shared map files over
    // them.
    TFrmXML_import::PrzygotujMapy(MapaPlatnosci, MapaJednostek);
    cbAutomat = named(new QCheckBox("Importuj automatycznie", this), "cbAutomat");
    dbg1 = named(new QTableView(this), "dbg1");
    dbg2 = named(new QTableView(this), "dbg2");
    for (QTableView* g : {dbg1, dbg2}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // The models read the engine's tables directly; the destructor removes the views before the
    // engine goes.
    model1_ = new TMemTableModel(engine_.clds1, this);
    model2_ = new TMemTableModel(engine_.clds2, this);
    dbg1->setModel(model1_);
    dbg2->setModel(model2_);
    Memo2 = named(new QPlainTextEdit(this), "Memo2");
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    pg = named(new QProgressBar(this), "pg");
    pg->setValue(0);
    // Hidden field holding the window kind, read by FormShow.
    RDOK = named(new QLineEdit("306000", this), "RDOK");
    RDOK->setVisible(false);
    AkcjaImport = named(new QTimer(this), "AkcjaImport");
    // The automatic import interval; the timer runs only while automatic mode is on.
    AkcjaImport->setInterval(10000);
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [] {});
    Timer1->start();

    auto* g = new QGridLayout(this);
    int r = 0;
    g->addWidget(new QLabel("Ścieżka importu:", this), r, 0);
    g->addWidget(sciezkaxml, r++, 1, 1, 3);
    g->addWidget(new QLabel("Importowany plik:", this), r, 0);
    g->addWidget(plikdoimportu, r++, 1, 1, 3);
    auto* przyciski = new QHBoxLayout;
    przyciski->addWidget(Odswiez_dokumenty_btn);
    przyciski->addWidget(Importuj_dok);
    przyciski->addWidget(cbAutomat);
    przyciski->addStretch(1);
    g->addLayout(przyciski, r++, 0, 1, 4);
    g->addWidget(new QLabel("Mapowanie form płatności:", this), r, 0, 1, 2);
    g->addWidget(new QLabel("Mapowanie jednostek miar", this), r++, 2, 1, 2);
    g->addWidget(MapaPlatnosci, r, 0, 1, 2);
    g->addWidget(MapaJednostek, r++, 2, 1, 2);
    g->addWidget(new QLabel("Lista dokumentów do importu:", this), r++, 0, 1, 4);
    g->addWidget(dbg1, r++, 0, 1, 4);
    g->addWidget(new QLabel("Pozycje bieżącego dokumentu:", this), r++, 0, 1, 4);
    g->addWidget(dbg2, r++, 0, 1, 4);
    g->addWidget(new QLabel("Postęp:", this), r++, 0, 1, 4);
    g->addWidget(Memo2, r++, 0, 1, 4);
    g->addWidget(pg, r++, 0, 1, 4);
    g->addWidget(RDOK, r++, 0);
    resize(980, 760);
    DopiszWersjeDoTytulu(this);

    engine_.OnMemo = [this](const QString& l) { Memo2->appendPlainText(l); };
    engine_.OnProgress = [this](int pos, int max) {
        pg->setMaximum(max);
        pg->setValue(pos);
    };
    engine_.OnPump = [] { YieldMessages(); };
    // Every table change resets both models. The last clds1 column (the place in the file) is
    // hidden, then the columns are fitted to their headers.
    engine_.OnTabele = [this] {
        model1_->Reset();
        model2_->Reset();
        const int n = engine_.clds1.Active() ? int(engine_.clds1.FieldNames().size()) : 0;
        if (n > 0)
            dbg1->setColumnHidden(n - 1, true);  // the place in the file is for the program only
        FitColumnsToHeaders(dbg1);
        FitColumnsToHeaders(dbg2);
    };
    engine_.OnPlik = [this](const QString& p) { plikdoimportu->setText(p); };
    // setChecked does not emit clicked, so the handler is called directly to hide or show the
    // buttons and stop the timer.
    engine_.OnPlikNiePrzeniesiony = [this](const QString& t) {
        if (cbAutomat->isChecked()) {
            cbAutomat->setChecked(false);
            cbAutomatClick();
        }
        Ui().Message(this, windowTitle(), t, UiService::Icon::Warning, UiService::Ok);
    };
    engine_.DopasujTowarOkno = [this](const TTowarZrodlowy& z, QString& kod) { return DopasujTowarOknem(this, z, kod); };

    connect(Odswiez_dokumenty_btn, &QPushButton::clicked, this, [this] { Odswiez_dokumenty_btnClick(); });
    PrzyciskImportu(
        Importuj_dok, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { Importuj_dokClick(); });
    connect(cbAutomat, &QCheckBox::clicked, this, [this] { cbAutomatClick(); });
    connect(AkcjaImport, &QTimer::timeout, this, [this] { AkcjaImportTimer(); });
    connect(dbg1, &QTableView::clicked, this, [this](const QModelIndex& i) { dbg1CellClick(i.row()); });
    // A double click allows an import without loading the row's positions.
    connect(dbg1, &QTableView::doubleClicked, this, [this] { engine_.gotowy = true; });
    // The filter catches keys in the document list (see eventFilter).
    dbg1->installEventFilter(this);
}

TFrmXML_import2::~TFrmXML_import2()
{
    // The grids read the engine's tables: they go before the engine does.
    delete dbg1;
    delete dbg2;
    dbg1 = dbg2 = nullptr;
    // After this, the engine calls none of the window's callbacks.
    engine_.OdlaczOkno();
}

// Called before every refresh and import, so edits to the path, the checkbox or the map grids take
// effect for that run.
void TFrmXML_import2::KopiujUstawienia()
{
    engine_.sciezkaxml = sciezkaxml->text();
    engine_.automat = cbAutomat->isChecked();
    engine_.tworca.MapaPlatnosci = TMapaPlatnosci(TFrmXML_import::MapaZTabeli(MapaPlatnosci));
    engine_.tworca.MapaJednostek = TFrmXML_import::MapaZTabeli(MapaJednostek);
}

void TFrmXML_import2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // zamknieto_ is true until the first show and again after done(). A show without a close in
    // between does not reload the path, the maps or the connection.
    if (zamknieto_) {
        zamknieto_ = false;
        FormShow();
    }
}

void TFrmXML_import2::FormShow()
{
    MapaPlatnosci->setHorizontalHeaderLabels({"Źródłowa", "W Optimie"});
    MapaJednostek->setHorizontalHeaderLabels({"Źródłowa", "W Optimie"});
    const QString plikSciezki = DataDir + "/sciezka.txt";
    engine_.WriteLog("Wczytuję ścieżkę z " + Quoted(plikSciezki));
    QFile f(plikSciezki);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Only the first line of the file is used; FormClose writes the path as that single line.
        const QString pierwsza = QString::fromUtf8(f.readLine()).trimmed();
        if (pierwsza.isEmpty())
            engine_.WriteLog("Uwaga - pusty plik ścieżki ");
        else
            sciezkaxml->setText(pierwsza);
    } else if (f.exists()) {
        engine_.WriteLog("Błąd: nie udało się wczytać ścieżki. Opis błędu: " + Quoted(FileErrorText(f)));
    } else {
        engine_.WriteLog("Uwaga - pusty plik ścieżki ");
    }
    // Lines appended to Memo2 before this point are cleared, so the window keeps only the lines
    // from here on.
    Memo2->clear();
    engine_.WriteLog("Wczytano ścieżkę z " + Quoted(plikSciezki) + ": " + Quoted(sciezkaxml->text()));
    TFrmXML_import::WczytajMapy(MapaPlatnosci, MapaJednostek, bazaMapy_);
    // With an ERP object present, the shared connection is reopened on its connection string. A
    // failure is logged, and the show goes on.
    if (OptimaObj) {
        DM->AC.Close();
        DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
        try {
            DM->AC.Open();
            engine_.WriteLog("AC.connected!");
        } catch (const QzError& e) {
            engine_.WriteLog("Błąd połączenia z bazą: " + Quoted(e.Message()));
        }
    }
    engine_.PrzyPokazaniu(RDOK->text());
    engine_.WriteLog("CFG " + engine_.cfg.Str_orv_ConfigName + " loaded");
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& e) {
        engine_.WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: " + Quoted(e.Message()));
    }
    // Called directly so the grids show the tables that PrzyPokazaniu recreated.
    engine_.OnTabele();
}

void TFrmXML_import2::Odswiez_dokumenty_btnClick()
{
    // The trailing slash is written into the edit, so the saved path keeps it.
    if (!sciezkaxml->text().isEmpty() && !sciezkaxml->text().endsWith('/'))
        sciezkaxml->setText(sciezkaxml->text() + "/");
    KopiujUstawienia();
    engine_.Odswiez();
    // Column widths come from the profile and are applied after every listing.
    ZastosujSzerokosci(dbg1, engine_.cfg.Str_szerokosci);
    ZastosujSzerokosci(dbg2, engine_.cfg.Str_szerokosci2);
}

void TFrmXML_import2::dbg1CellClick(int row)
{
    if (engine_.clds1.IsEmpty())
        return;
    // Grid rows count from 0, while table records count from 1.
    engine_.clds1.MoveTo(row + 1);
    engine_.PobierzPozycjeWskazanegoPliku();
    engine_.gotowy = true;
}

void TFrmXML_import2::Importuj_dokClick()
{
    KopiujUstawienia();
    // importuje_ tells done() that a run is in progress; the guard clears it on every exit,
    // including an exception rethrown in automatic mode.
    importuje_ = true;
    struct Koniec {
        bool& b;
        ~Koniec() { b = false; }
    } koniec{importuje_};
    ImportujWOknieXml(this, engine_, [this] { engine_.Importuj(); }, [this] {
        if (cbAutomat->isChecked()) {
            cbAutomat->setChecked(false);
            cbAutomatClick();
        }
    });
}

void TFrmXML_import2::cbAutomatClick()
{
    const bool on = cbAutomat->isChecked();
    // Manual buttons are hidden in automatic mode, so a manual run cannot overlap a timer tick.
    Odswiez_dokumenty_btn->setVisible(!on);
    Importuj_dok->setVisible(!on);
    if (on)
        AkcjaImport->start();
    else
        AkcjaImport->stop();
}

void TFrmXML_import2::AkcjaImportTimer()
{
    // The timer is stopped for the whole tick, so a long refresh or import is not re-entered by
    // the next timeout. It restarts only at the end.
    AkcjaImport->stop();
    try {
        Odswiez_dokumenty_btnClick();
        // Yielding lets pending events, a close among them, run; hence the zamknieto_ checks that
        // follow.
        YieldMessages();
        if (!zamknieto_)  // not closed during the refresh
            Importuj_dokClick();
        YieldMessages();
    } catch (const QzError& e) {
        // Automatic mode stays stopped after an error, which the log shows.
        engine_.WriteLog("Błąd importu automatycznego: " + e.Message());
        // Turning the checkbox off and calling its handler shows the buttons again and keeps the
        // timer stopped.
        cbAutomat->setChecked(false);
        cbAutomatClick();
        return;
    }
    // A window closed meanwhile (also by the program) imports nothing more.
    if (cbAutomat->isChecked() && !zamknieto_)
        AkcjaImport->start();
}

bool TFrmXML_import2::eventFilter(QObject* o, QEvent* e)
{
    if (o == dbg1 && e->type() == QEvent::KeyPress) {
        // Any key in the list allows an import; Enter or Return also presses the import button and
        // is consumed.
        engine_.gotowy = true;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Importuj_dok->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmXML_import2::FormClose()
{
    // The payment map is saved merged against the rows loaded at show; then the path is saved for
    // the next show.
    TFrmXML_import::ZapiszMapy(MapaPlatnosci, MapaJednostek, bazaMapy_);
    QFile f(DataDir + "/sciezka.txt");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write((sciezkaxml->text() + "\n").toUtf8());
    else
        engine_.WriteLog("Błąd: nie udało się zapisać ścieżki. Opis błędu: " + Quoted(FileErrorText(f)));
}

void TFrmXML_import2::done(int r)
{
    // The timer is stopped first, so no tick starts while the window closes.
    AkcjaImport->stop();
    // Closed during a run: the run stops before its next document.
    if (importuje_)
        engine_.STOPFLAGA = 1;
    // FormClose runs once per show, however often done() is called.
    if (!zamknieto_) {
        zamknieto_ = true;
        FormClose();
    }
    QDialog::done(r);
}
