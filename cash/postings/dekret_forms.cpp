/*
 * Windows for the posting imports and their shared run control. TWyborDziennika fills an
 * accounting-year list and that year's journals from the data module's tables, and tells the
 * window through dziennikWybrany when a journal is chosen. TFrmDekretBase binds a TDekretEngine's
 * callbacks to its log memo, progress bar and message boxes, and wraps each run: Uruchom resets
 * the stop and error flags and copies the chosen year and journal into the engine; UruchomImport
 * also clears and ends the import account. Each of the three windows binds the engine with Podlacz
 * in its constructor and loads its settings once on first show. Before every run it copies its
 * fields into its engine, and on close it saves them.
 */
#include "cash/postings/dekret_forms.h"
#include "platform/db/dberror.h"

#include "common/orvform.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/wyborlisty.h"
#include "platform/db/connstr.h"
#include "platform/shell/ui_service.h"
#include "common/memtablemodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A named line edit holding the default text; showEvent later overwrites it with the stored
// setting.
QLineEdit* Edit(const char* name, const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

// Buttons made with `enabled` false stay off until the journal chooser's dziennikWybrany switches
// them on.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent, bool enabled = true)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setEnabled(enabled);
    return b;
}

// Open when closed, requery when already open, so a second Wczytaj rereads the rows instead of
// opening the query again.
void Otworz(TAdoQuery& t)
{
    if (t.Active())
        t.Requery();
    else
        t.Open();
}

}  // namespace

// ---------------------------------------------------------------------------

TWyborDziennika::TWyborDziennika(QWidget* parent) : QWidget(parent)
{
    // The journal list stays disabled until a year is chosen; only a chosen journal enables the
    // import buttons.
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    lkRokObrach = new QComboBox(this);
    lkRokObrach->setObjectName("lkRokObrach");
    lkRokObrach->setMaxVisibleItems(9);
    lkDzienniki = new QComboBox(this);
    lkDzienniki->setObjectName("lkDzienniki");
    lkDzienniki->setMaxVisibleItems(15);
    lkDzienniki->setEnabled(false);
    g->addWidget(new QLabel(QStringLiteral("Rok obrachunkowy"), this), 0, 0);
    g->addWidget(lkRokObrach, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Dziennik obrachunkowy"), this), 0, 1);
    g->addWidget(lkDzienniki, 1, 1);
    // Each change of year refills the journal list, and that refill emits dziennikWybrany itself.
    connect(lkRokObrach, &QComboBox::currentIndexChanged, this, [this] { lkRokObrachCloseUp(); });
    // True only for a real selection in an enabled list; index -1 (nothing chosen) gives false.
    connect(lkDzienniki, &QComboBox::currentIndexChanged, this,
            [this](int i) { emit dziennikWybrany(i >= 0 && lkDzienniki->isEnabled()); });
}

// Fills the year list with OOb_Symbol shown and OOb_OObID as item data, then brings back the last
// year and journal stored for this window.
void TWyborDziennika::Wczytaj()
{
    Otworz(DM->atOkresyObrach);
    Otworz(DM->atDzienniki);
    Otworz(DM->atKonta);
    Otworz(DM->atKontrahenci);
    // Blocked so that adding years and restoring the last one fire no refill per item; the
    // explicit lkRokObrachCloseUp below refills the journals once.
    const QSignalBlocker b(lkRokObrach);
    lkRokObrach->clear();
    TAdoQuery& y = DM->atOkresyObrach;
    for (y.First(); !y.Eof(); y.Next())
        lkRokObrach->addItem(y.AsString("OOb_Symbol"), y.Value("OOb_OObID").toLongLong());
    // The last choice is stored under the window's and the list's object names, which is why both
    // are set; Zapamietaj writes it.
    WybierzNaStarcie(lkRokObrach, OstatniWybor(window()->objectName(), lkRokObrach->objectName()));
    // The journals of the year chosen (none when no year is).
    lkRokObrachCloseUp();
}

// Uruchom calls this before every run, so the next Wczytaj offers the year and journal last used.
void TWyborDziennika::Zapamietaj() const
{
    for (const QComboBox* lista : {lkRokObrach, lkDzienniki})
        ZapamietajWybor(window()->objectName(), lista);
}

// Refills the journals with those whose Dzi_OObId equals the chosen year, scanning the whole
// atDzienniki table.
void TWyborDziennika::lkRokObrachCloseUp()
{
    const qint64 rok = OObId();
    {
        // No signal per added item; the single emit at the end reports the result.
        const QSignalBlocker b(lkDzienniki);
        lkDzienniki->clear();
        if (rok > 0) {
            TAdoQuery& y = DM->atOkresyObrach;
            // Moves atOkresyObrach onto the chosen year's row.
            y.Locate("OOb_OObID", rok);
            TAdoQuery& d = DM->atDzienniki;
            for (d.First(); !d.Eof(); d.Next())
                if (d.Value("Dzi_OObId").toLongLong() == rok)
                    lkDzienniki->addItem(d.AsString("Dzi_Symbol"), d.Value("Dzi_DziId").toLongLong());
        }
        // QComboBox selects its first item when items go into an empty list; this undoes that, so
        // a journal is chosen only when the remembered one is restored.
        lkDzienniki->setCurrentIndex(-1);
        lkDzienniki->setEnabled(rok > 0);
        if (rok > 0)
            WybierzNaStarcie(lkDzienniki, OstatniWybor(window()->objectName(), lkDzienniki->objectName()));
    }
    // Sent after the blocker is gone. Example: a year with no journals leaves DziId() at 0, so
    // false goes out and the buttons stay off.
    emit dziennikWybrany(DziId() > 0);
}

// 0 when nothing is chosen; callers read > 0 as "chosen".
qint64 TWyborDziennika::OObId() const
{
    return lkRokObrach->currentIndex() < 0 ? 0 : lkRokObrach->currentData().toLongLong();
}

qint64 TWyborDziennika::DziId() const
{
    return lkDzienniki->currentIndex() < 0 ? 0 : lkDzienniki->currentData().toLongLong();
}

// Chooses by displayed text. Setting the year fires the refill first, so the journal is then
// looked up in that year's list. A text not found gives index -1, and the result false.
bool TWyborDziennika::Wybierz(const QString& rok, const QString& dziennik)
{
    lkRokObrach->setCurrentIndex(lkRokObrach->findText(rok));
    lkDzienniki->setCurrentIndex(lkDzienniki->findText(dziennik));
    return DziId() > 0;
}

// ---------------------------------------------------------------------------

TFrmDekretBase::TFrmDekretBase(TDekretEngine& dekret, QWidget* parent) : QDialog(parent), dekret_(dekret)
{
    // The stop button stays disabled outside a run; Uruchom enables it for the run's duration.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Wybor = new TWyborDziennika(this);
    mlog = new QPlainTextEdit(this);
    mlog->setObjectName("mlog");
    mlog->setReadOnly(true);
    pg = new QProgressBar(this);
    pg->setObjectName("pg");
    pg->setValue(0);
    Przerwij = Button("Przerwij", QStringLiteral("Przerwij"), this, false);
    PowodNieaktywnego(Przerwij, QStringLiteral("Dostępny w trakcie importu."));
    lblPlik = new QLabel(this);
    lblPlik->setObjectName("lblPlik");
    // Only sets the flag; the engine's Pump checks it and raises TPrzerwanie. The click reaches
    // the button only because OnPump processes events during a run.
    connect(Przerwij, &QPushButton::clicked, this, [this] { dekret_.STOPFLAGA = 1; });
}

// Called by the subclass once its engine exists (the engine is its member,
// constructed after this base).
void TFrmDekretBase::Podlacz()
{
    dekret_.OnLog = [this](const QString& t) { mlog->appendPlainText(t); };
    dekret_.OnInfo = [this](const QString& t) {
        // Marks that the user was told something, so ZamknijPoSukcesie shows no second box.
        bladPokazany_ = true;
        Ui().Message(this, windowTitle(), t, UiService::Icon::Information, UiService::Ok);
    };
    dekret_.OnProgress = [this](int pos, int max) {
        // The maximum is kept at least 1, because a bar with maximum 0 shows a busy indicator.
        // Example: pos 5, max 0 gives maximum 1, value 1.
        pg->setMaximum(qMax(1, max));
        pg->setValue(qMin(pos, qMax(1, max)));
    };
    // Lets the window repaint, show log lines and take the stop click while the engine works in
    // this thread.
    dekret_.OnPump = [] { QApplication::processEvents(); };
}

// Every critical box marks bladPokazany_, like OnInfo does.
void TFrmDekretBase::BladOkno(const QString& text)
{
    bladPokazany_ = true;
    Ui().Message(this, windowTitle(), text, UiService::Icon::Critical, UiService::Ok);
}

// Per-run state is reset before the command, and the chosen journal and year are copied into the
// engine, so a run always uses the lists' current choice.
bool TFrmDekretBase::Uruchom(const std::function<bool()>& polecenie)
{
    dekret_.STOPFLAGA = 0;
    dekret_.OstatniBladZapisu = false;
    bladPokazany_ = false;
    dekret_.DziId = Wybor->DziId();
    dekret_.OObId = Wybor->OObId();
    Wybor->Zapamietaj();
    Przerwij->setEnabled(true);
    bool ok = false;
    try {
        ok = polecenie();
    } catch (const TPrzerwanie&) {
        ok = false;
        if (importuje_)
            dekret_.Rozliczenie.Przerwano();
    } catch (const QzError& e) {
        // Outside an import the error goes to a box. In an import, errors that stop the work are
        // kept for UruchomImport's end box, and otherwise an empty account gets one "not read"
        // entry.
        dekret_.WriteLog("Błąd: " + e.Message());
        if (!importuje_)
            BladOkno(e.Message());
        else if (BladZatrzymujePrace(e))
            bladZatrzymania_ = e.Message();
        else if (dekret_.Rozliczenie.Czyste())
            // The engine did not name what the error stopped: the run did not read the rest.
            dekret_.Rozliczenie.NieOdczytano(QStringLiteral("import"), e.Message());
    }
    // Disabled again whether the command returned or threw.
    Przerwij->setEnabled(false);
    // In an import the end box reports a failed save, so only other runs show this box.
    if (dekret_.OstatniBladZapisu && !importuje_)
        BladOkno(QStringLiteral("Dekret nie został zapisany w Optimie. Szczegóły w logu."));
    return ok;
}

bool TFrmDekretBase::UruchomImport(const std::function<bool()>& polecenie, bool automat)
{
    // The account starts empty, and importuje_ makes Uruchom route errors and stops into it
    // instead of boxes.
    dekret_.Rozliczenie.Wyczysc();
    bladZatrzymania_.clear();
    importuje_ = true;
    const bool ok = Uruchom(polecenie);
    importuje_ = false;
    const auto log = [this](const QString& l) { dekret_.WriteLog(l); };
    // A stopping error ends the import with that error. A manual run, or one whose account is not
    // clean, gets the regular end. An unattended clean run only writes the account to the log, and
    // only when it read something, so empty timer ticks leave no lines.
    if (!bladZatrzymania_.isEmpty())
        ZakonczImportBledem(this, dekret_.Rozliczenie, bladZatrzymania_, log);
    else if (!automat || !dekret_.Rozliczenie.Czyste())
        ZakonczImport(this, dekret_.Rozliczenie, log);
    else if (dekret_.Rozliczenie.Przeczytane() > 0)
        dekret_.Rozliczenie.Wypisz(log);
    // Unattended and clean, the account in the log is the run's end.
    dekret_.Rozliczenie.OznaczZakonczony();
    bladPokazany_ = true;  // the end box told the outcome
    return ok;
}

// Used by windows that keep the window open on a partial result; `ok` is the command's result as
// UruchomImport returned it.
void TFrmDekretBase::ZamknijPoSukcesie(bool ok)
{
    // A run that booked or found booked everything it read closes the window.
    if ((ok || dekret_.Rozliczenie.Czyste()) && !dekret_.OstatniBladZapisu && !dekret_.STOPFLAGA &&
        bladZatrzymania_.isEmpty()) {
        close();
        return;
    }
    // The generic box only when nothing told the user already and the user did not stop the run.
    if (!bladPokazany_ && !dekret_.STOPFLAGA)
        BladOkno(QStringLiteral("Dekret nie został zapisany w Optimie. Szczegóły w logu."));
}

// The connection error's detail goes to the log, and the box shows a short text.
void TFrmDekretBase::Otworz()
{
    try {
        Wybor->Wczytaj();
    } catch (const QzError& e) {
        dekret_.WriteLog("Nie udało się połączyć z bazą: " + e.Message());
        BladOkno(QStringLiteral("Nie udało się połączyć z bazą"));
    }
}

// ---------------------------------------------------------------------------

TFrmCLHFFix::TFrmCLHFFix(QWidget* parent) : TFrmDekretBase(engine_.Dekret, parent)
{
    // Bound first: engine_ exists now, while the base constructor ran before it.
    Podlacz();
    setObjectName("FrmCLHFFix");
    setWindowTitle(QStringLiteral("Import CLHF"));
    resize(640, 520);
    auto* root = new QVBoxLayout(this);
    root->addWidget(Wybor);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Konto słownik CLHF/GL"), this), 0, 0);
    konto_nadrzedne = Edit("konto_nadrzedne", "303", this);
    g->addWidget(konto_nadrzedne, 1, 0);
    konto_root = new QCheckBox(QStringLiteral("Główne"), this);
    konto_root->setObjectName("konto_root");
    konto_root->setToolTip(QStringLiteral("Czy podane konto jest kontem głównym, czy podrzędnym?"));
    g->addWidget(konto_root, 1, 1);
    auto* zam = new QGroupBox(QStringLiteral("| Konta zamknięcia |"), this);
    auto* zg = new QGridLayout(zam);
    konto_zamknieciaCL = Edit("konto_zamknieciaCL", "243-04", zam);
    konto_zamknieciaGL = Edit("konto_zamknieciaGL", "243-02", zam);
    konto_zamknieciaHD = Edit("konto_zamknieciaHD", "735", zam);
    zg->addWidget(new QLabel("CLHF:", zam), 0, 0);
    zg->addWidget(konto_zamknieciaCL, 0, 1);
    zg->addWidget(new QLabel("GL:", zam), 1, 0);
    zg->addWidget(konto_zamknieciaGL, 1, 1);
    zg->addWidget(new QLabel("HD:", zam), 2, 0);
    zg->addWidget(konto_zamknieciaHD, 2, 1);
    g->addWidget(zam, 0, 2, 3, 1);
    root->addLayout(g);
    auto* b = new QHBoxLayout;
    WybierzKatalog = Button("WybierzKatalog", QStringLiteral("Importuj CLHF z katalogu"), this, false);
    WybierzPlik = Button("WybierzPlik", QStringLiteral("Importuj plik CLHF/GL"), this, false);
    impDekHdBtn = Button("impDekHdBtn", QStringLiteral("Importuj dekret.hd"), this, false);
    for (QPushButton* p : {WybierzKatalog, WybierzPlik, impDekHdBtn})
        PowodNieaktywnego(p, QStringLiteral("Dostępny po wybraniu roku obrachunkowego i dziennika."));
    b->addWidget(WybierzKatalog);
    b->addWidget(WybierzPlik);
    b->addWidget(impDekHdBtn);
    b->addWidget(Przerwij);
    root->addLayout(b);
    root->addWidget(lblPlik);
    root->addWidget(pg);
    root->addWidget(mlog, 1);

    // Engine errors become critical boxes, and the file being processed shows in lblPlik.
    engine_.OnError = [this](const QString& t) { BladOkno(t); };
    engine_.OnPlik = [this](const QString& t) { lblPlik->setText(t); };
    // All three import buttons follow the journal choice.
    connect(Wybor, &TWyborDziennika::dziennikWybrany, this, [this](bool on) {
        for (QPushButton* p : {WybierzKatalog, WybierzPlik, impDekHdBtn})
            p->setEnabled(on);
    });
    connect(WybierzKatalog, &QPushButton::clicked, this, [this] { WybierzKatalogClick(); });
    connect(WybierzPlik, &QPushButton::clicked, this, [this] { WybierzPlikClick(); });
    // The .hd button is wired through PrzyciskImportu with the account and the log; its action is
    // impDekHdBtnClick.
    PrzyciskImportu(
        impDekHdBtn, this, [this]() -> TRozliczenieImportu& { return dekret_.Rozliczenie; },
        [this](const QString& l) { dekret_.WriteLog(l); }, [this] { impDekHdBtnClick(); });
}

// Runs its setup only on the first show: stored settings into the fields, then the year and
// journal lists.
void TFrmCLHFFix::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    engine_.WczytajUst();
    konto_nadrzedne->setText(engine_.konto_nadrzedne);
    konto_root->setChecked(engine_.konto_glowne);
    konto_zamknieciaCL->setText(engine_.konto_zamknieciaCL);
    konto_zamknieciaGL->setText(engine_.konto_zamknieciaGL);
    konto_zamknieciaHD->setText(engine_.konto_zamknieciaHD);
    Otworz();
    // With M2 empty, the .hd button asks for a file; a conversion that fills M2 makes the button
    // import that instead.
    engine_.M2.clear();
}

// The wait cursor is restored on both paths. A failed save shows a box, but the caller goes on
// closing.
void TFrmDekretBase::ZapiszUstawieniaOkna(const std::function<void()>& zapisz)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        zapisz();
    } catch (const QzError& x) {
        QApplication::restoreOverrideCursor();
        BladOkno(QStringLiteral("Błąd zapisu ustawień") + "\n" + x.Message());
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TFrmCLHFFix::closeEvent(QCloseEvent* e)
{
    // Fields first, so that what the user typed is what gets saved.
    KopiujUstawienia();
    ZapiszUstawieniaOkna([this] { engine_.ZapiszUst(); });
    QDialog::closeEvent(e);
}

void TFrmCLHFFix::KopiujUstawienia()
{
    engine_.konto_nadrzedne = konto_nadrzedne->text();
    engine_.konto_glowne = konto_root->isChecked();
    engine_.konto_zamknieciaCL = konto_zamknieciaCL->text();
    engine_.konto_zamknieciaGL = konto_zamknieciaGL->text();
    engine_.konto_zamknieciaHD = konto_zamknieciaHD->text();
}

void TFrmCLHFFix::WybierzKatalogClick()
{
    // The dialog starts in the last folder used, and the chosen folder becomes the new last one.
    const QString folder =
        Ui().ChooseFolder(this, QStringLiteral("Wybierz katalog z plikami CLHF"), engine_.ostatni_folder);
    if (folder.isEmpty())
        return;
    engine_.ostatni_folder = folder;
    KopiujUstawienia();
    // Success means at least one file processed; the window closes unless the last save failed.
    UruchomImport([&] { return engine_.PrzetwarzajKatalog(folder) > 0; });
    if (!engine_.Dekret.OstatniBladZapisu)
        close();
}

void TFrmCLHFFix::WybierzPlikClick()
{
    // One hotel file, filtered to clhf*.txt or gl*.txt names.
    const QString plik = Ui().OpenFile(this, QStringLiteral("Wybierz plik CLHF lub GL"), engine_.ostatni_folder,
                                       QStringLiteral("Pliki CLHF (Fidelio) (clhf*.txt);;Pliki GL (Fidelio) (gl*.txt)"));
    if (plik.isEmpty())
        return;
    KopiujUstawienia();
    UruchomImport([&] { return engine_.PrzetwarzajPlik(plik); });
    if (!engine_.Dekret.OstatniBladZapisu)
        close();
}

void TFrmCLHFFix::impDekHdBtnClick()
{
    KopiujUstawienia();
    // A converted posting waiting in M2 is imported as one source: counted as read, its previous
    // reason cleared, then settled as booked or refused with the engine's last reason. The window
    // stays open.
    if (!engine_.M2.isEmpty()) {
        UruchomImport([&] {
            engine_.Dekret.Rozliczenie.Przeczytano();
            engine_.Dekret.NowyRekord();
            const bool ok = engine_.ImportujM2();
            engine_.Dekret.Rozlicz(QStringLiteral("dekret z konwersji"), ok);
            return ok;
        });
        return;
    }
    // Without a conversion pending, a .hd file is chosen, starting in the data folder.
    const QString plik =
        Ui().OpenFile(this, QStringLiteral("Import pliku XLS do rejestru VAT oraz Księgowości Comarch Optima"), DataDir,
                      QStringLiteral("Pliki dekretów CLHF (*.hd);;Pliki dekretów GL (*.hd)"));
    if (plik.isEmpty())
        return;
    UruchomImport([&] { return engine_.ImportujPlikHd(plik); });
    // A failed save was shown; the window stays so that the user sees it.
    if (!engine_.Dekret.OstatniBladZapisu && bladZatrzymania_.isEmpty())
        close();
}

// ---------------------------------------------------------------------------

TFrmDid2Uv::TFrmDid2Uv(QWidget* parent) : TFrmDekretBase(engine_.Dekret, parent)
{
    // Same layout pattern, but konto_nadrzedne and impDekHdBtn are hidden. The field's value still
    // reaches the engine through KopiujUstawienia, and the button still imports M2.
    Podlacz();
    setObjectName("FrmDid2Uv");
    setWindowTitle(QStringLiteral("Import produkcji do systemu księgowego"));
    resize(600, 480);
    auto* root = new QVBoxLayout(this);
    root->addWidget(Wybor);
    auto* kg = new QGroupBox(QStringLiteral("| Konfiguracja kont księgowych |"), this);
    auto* g = new QGridLayout(kg);
    konto_mag_sur = Edit("konto_mag_sur", "243-04", kg);
    konto_mag_got = Edit("konto_mag_got", "735", kg);
    konto_prod = Edit("konto_prod", "243-02", kg);
    g->addWidget(new QLabel(QStringLiteral("Magazyn surowców:"), kg), 0, 0);
    g->addWidget(konto_mag_sur, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Magazyn wyr. gotowych:"), kg), 1, 0);
    g->addWidget(konto_mag_got, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Produkcja w toku:"), kg), 2, 0);
    g->addWidget(konto_prod, 2, 1);
    root->addWidget(kg);
    konto_nadrzedne = Edit("konto_nadrzedne", "201", this);
    konto_nadrzedne->setToolTip(QStringLiteral("Nadrzędne konto dla słowników kontrahentów"));
    konto_nadrzedne->hide();
    impDekHdBtn = Button("impDekHdBtn", QStringLiteral("Importuj dekret.hd"), this);
    impDekHdBtn->hide();
    auto* b = new QHBoxLayout;
    WybierzKatalog = Button("WybierzKatalog", QStringLiteral("Importuj pliki z katalogu"), this, false);
    WybierzPlik = Button("WybierzPlik", QStringLiteral("Importuj jeden plik"), this, false);
    for (QPushButton* p : {WybierzKatalog, WybierzPlik})
        PowodNieaktywnego(p, QStringLiteral("Dostępny po wybraniu roku obrachunkowego i dziennika."));
    b->addWidget(WybierzKatalog);
    b->addWidget(WybierzPlik);
    b->addWidget(Przerwij);
    root->addLayout(b);
    root->addWidget(lblPlik);
    root->addWidget(pg);
    root->addWidget(mlog, 1);

    engine_.OnError = [this](const QString& t) { BladOkno(t); };
    engine_.OnPlik = [this](const QString& t) { lblPlik->setText(t); };
    connect(Wybor, &TWyborDziennika::dziennikWybrany, this, [this](bool on) {
        WybierzKatalog->setEnabled(on);
        WybierzPlik->setEnabled(on);
    });
    connect(WybierzKatalog, &QPushButton::clicked, this, [this] { WybierzKatalogClick(); });
    connect(WybierzPlik, &QPushButton::clicked, this, [this] { WybierzPlikClick(); });
    PrzyciskImportu(
        impDekHdBtn, this, [this]() -> TRozliczenieImportu& { return dekret_.Rozliczenie; },
        [this](const QString& l) { dekret_.WriteLog(l); }, [this] {
        KopiujUstawienia();
        // Disabled during the run: events are processed while it works, and a second click would
        // start a nested run.
        impDekHdBtn->setEnabled(false);
        UruchomImport([&] { return engine_.ImportujM2(); });
        impDekHdBtn->setEnabled(true);
    });
}

// First show only: stored settings into the fields, then the year and journal lists.
void TFrmDid2Uv::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    engine_.WczytajUst();
    konto_nadrzedne->setText(engine_.konto_nadrzedne);
    konto_prod->setText(engine_.konto_prod);
    konto_mag_sur->setText(engine_.konto_mag_sur);
    konto_mag_got->setText(engine_.konto_mag_got);
    Otworz();
}

void TFrmDid2Uv::closeEvent(QCloseEvent* e)
{
    KopiujUstawienia();
    ZapiszUstawieniaOkna([this] { engine_.ZapiszUst(); });
    QDialog::closeEvent(e);
}

void TFrmDid2Uv::KopiujUstawienia()
{
    engine_.konto_nadrzedne = konto_nadrzedne->text();
    engine_.konto_prod = konto_prod->text();
    engine_.konto_mag_sur = konto_mag_sur->text();
    engine_.konto_mag_got = konto_mag_got->text();
}

void TFrmDid2Uv::WybierzKatalogClick()
{
    // The folder browser starts in the data folder.
    const QString folder = Ui().ChooseFolder(this, QStringLiteral("Wybierz katalog z plikami produkcji"), DataDir);
    if (folder.isEmpty())
        return;
    engine_.ostatni_folder = folder;
    KopiujUstawienia();
    // Every file of the folder saved, or the window stays with the reason.
    ZamknijPoSukcesie(
        UruchomImport([&] { return engine_.PrzetwarzajKatalog(folder) > 0 && engine_.NieudanePliki == 0; }));
}

void TFrmDid2Uv::WybierzPlikClick()
{
    const QString plik = Ui().OpenFile(this, QStringLiteral("Wybierz plik produkcji"), engine_.ostatni_folder,
                                       QStringLiteral("Pliki dekretów RWS/PWP (*.txt)"));
    if (plik.isEmpty())
        return;
    KopiujUstawienia();
    ZamknijPoSukcesie(UruchomImport([&] { return engine_.PrzetwarzajWybrany(plik); }));
}

// ---------------------------------------------------------------------------

TProXML2Ks::~TProXML2Ks()
{
    // The grids read the engine's tables (also while they are hidden on the
    // way out): they go before the engine does.
    delete dbg1;
    delete dbg2;
    dbg1 = dbg2 = nullptr;
    // Cleared so the engine, destroyed after this body, never calls PokazTabele on a window being
    // torn down.
    engine_.OnTabele = nullptr;
}

TProXML2Ks::TProXML2Ks(QWidget* parent) : TFrmDekretBase(engine_.Dekret, parent)
{
    Podlacz();
    setObjectName("ProXML2Ks");
    setWindowTitle(QStringLiteral("Import produkcji Falcon XML do O! KS"));
    resize(1100, 720);
    auto* root = new QVBoxLayout(this);
    auto* sg = new QGridLayout;
    sciezkaxml = Edit("sciezkaxml", QString(), this);
    sciezkacsv = Edit("sciezkacsv", QString(), this);
    imgSetXmlPath = Button("imgSetXmlPath", "...", this);
    imgSetCsvPath = Button("imgSetCsvPath", "...", this);
    for (QPushButton* p : {imgSetXmlPath, imgSetCsvPath})
        p->setToolTip(QStringLiteral("Wskaż nowy folder importu..."));
    importedFilesPath = Edit("importedFilesPath", "Imported", this);
    errorsFilesPath = Edit("errorsFilesPath", "Errors", this);
    plikdoimportu = Edit("plikdoimportu", QString(), this);
    sg->addWidget(new QLabel(QStringLiteral("Ścieżka importu XML:"), this), 0, 0);
    sg->addWidget(sciezkaxml, 0, 1);
    sg->addWidget(imgSetXmlPath, 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("Ścieżka importu CSV:"), this), 1, 0);
    sg->addWidget(sciezkacsv, 1, 1);
    sg->addWidget(imgSetCsvPath, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("Ścieżka dla zaimportowanych dokumentów:"), this), 2, 0);
    sg->addWidget(importedFilesPath, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("Ścieżka dla błędnych dokumentów:"), this), 3, 0);
    sg->addWidget(errorsFilesPath, 3, 1);
    sg->addWidget(new QLabel(QStringLiteral("Importowany plik:"), this), 4, 0);
    sg->addWidget(plikdoimportu, 4, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(sg, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(Wybor);
    auto* kg = new QGroupBox(QStringLiteral("| Konfiguracja kont księgowych |"), this);
    auto* g = new QGridLayout(kg);
    g->addWidget(new QLabel(QStringLiteral("ZWYKŁE:            STREFA:"), kg), 0, 1, 1, 2);
    konto_mag_sur = Edit("konto_mag_sur", "243-04", kg);
    konto_mag_sur_strefa = Edit("konto_mag_sur_strefa", "243-04", kg);
    konto_mag_got = Edit("konto_mag_got", "735", kg);
    konto_mag_got_strefa = Edit("konto_mag_got_strefa", "735", kg);
    konto_prod = Edit("konto_prod", "243-02", kg);
    konto_prod_strefa = Edit("konto_prod_strefa", "243-02", kg);
    g->addWidget(new QLabel(QStringLiteral("Magazyn surowców:"), kg), 1, 0);
    g->addWidget(konto_mag_sur, 1, 1);
    g->addWidget(konto_mag_sur_strefa, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Magazyn wyr. gotowych:"), kg), 2, 0);
    g->addWidget(konto_mag_got, 2, 1);
    g->addWidget(konto_mag_got_strefa, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Produkcja w toku:"), kg), 3, 0);
    g->addWidget(konto_prod, 3, 1);
    g->addWidget(konto_prod_strefa, 3, 2);
    right->addWidget(kg);
    top->addLayout(right, 1);
    root->addLayout(top);
    konto_nadrzedne = Edit("konto_nadrzedne", "201", this);
    konto_nadrzedne->setToolTip(QStringLiteral("Nadrzędne konto dla słowników kontrahentów"));
    konto_nadrzedne->hide();
    // Hidden field with a fixed default; it is not copied into the engine by KopiujUstawienia.
    RDOK = Edit("RDOK", "309000", this);
    RDOK->hide();

    auto* b = new QHBoxLayout;
    Odswiez_dokumenty_btn = Button("Odswiez_dokumenty_btn", QStringLiteral("Odswież dokumenty"), this);
    Importuj_dok = Button("Importuj_dok", QStringLiteral("Importuj dokument"), this);
    for (QPushButton* p : {Odswiez_dokumenty_btn, Importuj_dok})
        PowodNieaktywnego(p, QStringLiteral("Niedostępny w imporcie automatycznym."));
    // Checking this starts the 10-second timer, and each tick refreshes the document list and
    // imports.
    cbAutomat = new QCheckBox(QStringLiteral("Import automatyczny [co 10s.]"), this);
    cbAutomat->setObjectName("cbAutomat");
    btnLog = Button("btnLog", QStringLiteral("Log?"), this);
    b->addWidget(Odswiez_dokumenty_btn);
    b->addWidget(Importuj_dok);
    b->addWidget(Przerwij);
    b->addWidget(cbAutomat);
    b->addStretch();
    b->addWidget(btnLog);
    root->addLayout(b);

    dbg1 = new QTableView(this);
    dbg1->setObjectName("dbg1");
    dbg2 = new QTableView(this);
    dbg2->setObjectName("dbg2");
    for (QTableView* v : {dbg1, dbg2}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The grids show the engine's own tables clds1 (documents) and clds2 (items of the current
    // one); PokazTabele resets them after the engine changes those tables.
    m1_ = new TMemTableModel(engine_.clds1, this);
    m2_ = new TMemTableModel(engine_.clds2, this);
    // The file's dates and values as every grid shows a day and an amount.
    m2_->SetDayColumns({"CreateDate"});
    m2_->SetAmountColumns({"FixedValue", "FixedValueCurrency", "NetValueCurrency"});
    dbg1->setModel(m1_);
    dbg2->setModel(m2_);
    auto* grids = new QHBoxLayout;
    auto* l1 = new QVBoxLayout;
    l1->addWidget(new QLabel(QStringLiteral("Lista dokumentów do importu:"), this));
    l1->addWidget(dbg1);
    auto* l2 = new QVBoxLayout;
    l2->addWidget(new QLabel(QStringLiteral("Pozycje bieżącego dokumentu:"), this));
    l2->addWidget(dbg2);
    grids->addLayout(l1, 1);
    grids->addLayout(l2, 2);
    root->addLayout(grids, 2);
    root->addWidget(mlog, 1);
    root->addWidget(pg);

    AkcjaImport = new QTimer(this);
    AkcjaImport->setObjectName("AkcjaImport");
    AkcjaImport->setInterval(10000);
    // The engine calls this after it has reloaded its tables.
    engine_.OnTabele = [this] { PokazTabele(); };

    connect(Odswiez_dokumenty_btn, &QPushButton::clicked, this, [this] { Odswiez_dokumenty_btnClick(); });
    PrzyciskImportu(
        Importuj_dok, this, [this]() -> TRozliczenieImportu& { return dekret_.Rozliczenie; },
        [this](const QString& l) { dekret_.WriteLog(l); }, [this] { Importuj_dokClick(); });
    connect(cbAutomat, &QCheckBox::clicked, this, [this] { cbAutomatClick(); });
    connect(AkcjaImport, &QTimer::timeout, this, [this] { AkcjaImportTimer(); });
    connect(imgSetXmlPath, &QPushButton::clicked, this, [this] { imgSetXmlPathClick(); });
    connect(imgSetCsvPath, &QPushButton::clicked, this, [this] { imgSetCsvPathClick(); });
    connect(dbg1, &QTableView::clicked, this, [this] { dbg1CellClick(); });
    // Opens the program log file with the system's default application.
    connect(btnLog, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(LogDir + "/" + LogFileName));
    });
}

void TProXML2Ks::PokazTabele()
{
    // Models are reset, then the widths are set: fixed for the document list, and the profile's
    // stored widths for the items, fitted to the headers.
    m1_->Reset();
    m2_->Reset();
    dbg1->setColumnWidth(0, 390);
    dbg1->setColumnWidth(1, 60);
    ZastosujSzerokosci(dbg2, engine_.Profil.Str_szerokosci2);
    FitColumnsToHeaders(dbg2);
    // RecNo counts from 1 and grid rows from 0: record 3 selects row 2.
    if (engine_.clds1.Active() && engine_.clds1.RecNo() > 0)
        dbg1->selectRow(engine_.clds1.RecNo() - 1);
}

void TProXML2Ks::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    // Title and foreground errors are swallowed, so neither blocks the window from working.
    shown_ = true;
    try {
        DopiszWersjeDoTytulu(this);
    } catch (const QzError&) {
    }
    // When the ERP object gives a connection string, the data module's connection is reopened on
    // it. It is logged masked, and only at DebugLevel 2 or more. A failure is only logged.
    if (OptimaObj && !OptimaObj->AdoConnectionString().isEmpty()) {
        try {
            DM->AC.Close();
            DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            if (DebugLevel >= 2)
                dekret_.WriteLog("ACStr:" + MaskConnectionString(OptimaObj->AdoConnectionString()));
            DM->AC.Open();
            dekret_.WriteLog(QStringLiteral("AC.connected!"));
        } catch (const QzError& x) {
            dekret_.WriteLog("Błąd połączenia: " + x.Message());
        }
    }
    dekret_.WriteLog("CFG " + engine_.Profil.Str_orv_ConfigName + " loaded");
    Otworz();
    FitColumnsToHeaders(dbg2);
    // Settings are read after the lists are open, and then shown in the fields.
    engine_.LoadXmlConfig();
    konto_nadrzedne->setText(engine_.konto_nadrzedne);
    konto_prod->setText(engine_.konto_prod);
    konto_mag_sur->setText(engine_.konto_mag_sur);
    konto_mag_got->setText(engine_.konto_mag_got);
    konto_prod_strefa->setText(engine_.konto_prod_strefa);
    konto_mag_sur_strefa->setText(engine_.konto_mag_sur_strefa);
    konto_mag_got_strefa->setText(engine_.konto_mag_got_strefa);
    sciezkaxml->setText(engine_.sciezka_xml);
    sciezkacsv->setText(engine_.sciezka_csv);
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
}

void TProXML2Ks::closeEvent(QCloseEvent* e)
{
    QStringList w;
    // Each column width is followed by ",": widths 80, 60, 120 log as "pola:='80,60,120,';".
    for (int i = 0; i < engine_.clds2.FieldDefs().size(); ++i)
        w << QString::number(dbg2->columnWidth(i)) + ",";
    dekret_.WriteLog("pola:='" + w.join(QString()) + "';");
    // Stopped before saving so that no tick runs while the window closes.
    AkcjaImport->stop();
    KopiujUstawienia();
    try {
        engine_.SaveXmlConfig();
    } catch (const QzError& x) {
        dekret_.WriteLog("Błąd zapisu ustawień: " + x.Message());
    }
    QDialog::closeEvent(e);
}

void TProXML2Ks::KopiujUstawienia()
{
    engine_.konto_nadrzedne = konto_nadrzedne->text();
    engine_.konto_prod = konto_prod->text();
    engine_.konto_mag_sur = konto_mag_sur->text();
    engine_.konto_mag_got = konto_mag_got->text();
    engine_.konto_prod_strefa = konto_prod_strefa->text();
    engine_.konto_mag_sur_strefa = konto_mag_sur_strefa->text();
    engine_.konto_mag_got_strefa = konto_mag_got_strefa->text();
    engine_.sciezka_xml = sciezkaxml->text();
    engine_.sciezka_csv = sciezkacsv->text();
    engine_.importedFilesPath = importedFilesPath->text();
    engine_.errorsFilesPath = errorsFilesPath->text();
    // The automatic mode goes along with the account and folder settings.
    engine_.Automat = cbAutomat->isChecked();
}

void TProXML2Ks::Odswiez_dokumenty_btnClick()
{
    KopiujUstawienia();
    // A plain run (no import account): errors from the refresh go to a box.
    Uruchom([&] {
        engine_.Odswiez();
        return true;
    });
    // The fields show the folders the engine holds after the refresh.
    sciezkaxml->setText(engine_.sciezka_xml);
    sciezkacsv->setText(engine_.sciezka_csv);
}

void TProXML2Ks::Importuj_dokClick()
{
    KopiujUstawienia();
    // With the box checked, a clean run ends in the log only, without an end box.
    UruchomImport([&] { return engine_.Importuj(); }, cbAutomat->isChecked());
    plikdoimportu->setText(engine_.plikdoimportu);
}

void TProXML2Ks::AkcjaImportTimer()
{
    // Stopped for the tick's duration: the events processed inside could otherwise deliver the
    // next timeout and start a second tick within this one.
    AkcjaImport->stop();
    try {
        Odswiez_dokumenty_btnClick();
        QApplication::processEvents();
        if (isVisible())  // not closed during the refresh
            Importuj_dokClick();
        QApplication::processEvents();
    } catch (...) {
    }
    // Only while the box is checked and the window open: unchecking during a
    // tick ends the mode, and a window closed meanwhile (also by the
    // program, when a later call from the ERP ended) imports nothing more.
    if (cbAutomat->isChecked() && isVisible())
        AkcjaImport->start();
}

void TProXML2Ks::cbAutomatClick()
{
    const bool on = cbAutomat->isChecked();
    engine_.Automat = on;
    // Manual refresh and import are off while the timer drives them. The first tick comes 10 s
    // after checking.
    Odswiez_dokumenty_btn->setEnabled(!on);
    Importuj_dok->setEnabled(!on);
    if (on)
        AkcjaImport->start();
    else
        AkcjaImport->stop();
}

void TProXML2Ks::imgSetXmlPathClick()
{
    const QString p = Ui().OpenFile(this,
                                    QStringLiteral("Import plików produkcji Falcon XML do dekretów księgowych Comarch ERP Optima"),
                                    sciezkaxml->text(), QStringLiteral("Pliki XML (*.xml);;Pliki CSV (*.csv)"));
    if (p.isEmpty())
        return;
    // The chosen file's folder, with a trailing "/", becomes the XML path, and its name the file
    // to import: "C:/in/a.xml" gives "C:/in/" and "a.xml".
    const QFileInfo fi(p);
    sciezkaxml->setText(fi.absolutePath() + "/");
    plikdoimportu->setText(fi.fileName());
}

void TProXML2Ks::imgSetCsvPathClick()
{
    const QString p = Ui().OpenFile(
        this, QStringLiteral("Import plików produkcji Falcon XML (Pliki strefy: CSV) do dekretów księgowych Comarch ERP Optima"),
        sciezkacsv->text(), QStringLiteral("Pliki CSV (*.csv);;Pliki XML (*.xml)"));
    if (p.isEmpty())
        return;
    // Only the folder is kept; the chosen file name is dropped.
    sciezkacsv->setText(QFileInfo(p).absolutePath() + "/");
}

void TProXML2Ks::dbg1CellClick()
{
    const int row = dbg1->currentIndex().row();
    if (row < 0 || !engine_.clds1.Active())
        return;
    // Grid rows count from 0 and records from 1, so row 0 is record 1. The engine then loads that
    // document's items into clds2, with errors shown in a box.
    engine_.clds1.MoveTo(row + 1);
    KopiujUstawienia();
    Uruchom([&] {
        engine_.ZaladujPozycje();
        return true;
    });
}
