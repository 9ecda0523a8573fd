/*
 * Provides a dialog that runs an injected VAT import engine, plus a combo box that signals when
 * its popup closes. The constructor builds widgets and layouts, routes the engine's log, progress
 * and event-pump callbacks to the log pane, the progress bar and the event loop, and runs
 * FormCreate once. FormShow, run from showEvent while closed_ is set, reloads the module settings
 * text and the shared payment-form map and fills both register lists from the database. FormClose,
 * run once per close from done or closeEvent, writes both back. STOPFLAGA is the engine's stop
 * signal, set by the stop button, by closing and by the destructor.
 */
#include "pdf/ui/orv_vatforms.h"
#include "core/textutils.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/memtable.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/db/adodataset.h"
#include "platform/shell/ui_service.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

// popup_ records that the popup was opened through showPopup, so hidePopup emits CloseUp once per
// opening and not for hide calls without a prior show.
void TLookupCombo::showPopup()
{
    popup_ = true;
    QComboBox::showPopup();
}

void TLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    if (popup_) {
        popup_ = false;
        emit CloseUp();
    }
}

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and
// assigned in one expression.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

// Fills a register list from its query: the distinct codes of one kind.
void WypelnijRejestry(TAdoQuery& q, const QString& typ, TLookupCombo* combo)
{
    // Clearing the combo and closing the query first makes a repeated fill replace the list rather
    // than append to it. typ is pasted into the SQL as the van_typ value: "2" for sales and "1"
    // for purchases at the call sites.
    combo->clear();
    q.Close();
    q.SetSQL(QStringList{"SELECT distinct [VaN_Rejestr],van_typ from [CDN].[VatNag] where van_typ=" + typ + " ",
                         " group by [VaN_Rejestr],van_typ   order by [VaN_Rejestr],van_typ "});
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        combo->addItem(q.AsString("VaN_Rejestr"));
    // Leaves no entry preselected after the fill.
    combo->setCurrentIndex(-1);
}

// Reads the file as UTF-8 lines; ok is true only when the file opened and the stream ended without
// error, and an open failure returns an empty list.
QStringList CzytajLinie(const QString& path, bool& ok)
{
    ok = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    QString line;
    while (in.readLineInto(&line))
        lines << line;
    ok = in.status() == QTextStream::Ok;
    return lines;
}

}  // namespace

// Takes ownership of the engine, which must be non-null because its callbacks are set below.
TORV_vatForm::TORV_vatForm(std::unique_ptr<TVatImportEngine> engine, QWidget* parent)
    : QDialog(parent), engine_(std::move(engine))
{
    setObjectName("ORV_vatForm");
    setWindowTitle("Import ... do rejestru VAT Optima");
    setFont(Tahoma(8));
    resize(918, 491);

    JvGradient1 = Named(new TGradientPanel(this), "JvGradient1");
    // Lowered beneath its siblings and stretched over the whole dialog in resizeEvent, this panel
    // serves as the background.
    JvGradient1->lower();
    Label1 = Named(new QLabel("Mapowanie form płatności:", this), "Label1");
    MapaPlatnosci = Named(new QTableWidget(0, 2, this), "MapaPlatnosci");
    MapaPlatnosci->horizontalHeader()->setStretchLastSection(true);
    MapaPlatnosci->verticalHeader()->setVisible(false);
    Label3 = Named(new QLabel("Kod rejestru sprzedaży VAT:", this), "Label3");
    lkRejVat = Named(new TLookupCombo(this), "lkRejVat");
    lkRejVat->setMaxVisibleItems(15);
    Label4 = Named(new QLabel("Kod rejestru zakupu VAT:", this), "Label4");
    lkRejVatZak = Named(new TLookupCombo(this), "lkRejVatZak");
    lkRejVatZak->setMaxVisibleItems(15);
    STARTBUTTON = Named(new QPushButton("Importuj", this), "STARTBUTTON");
    STOPBUTTON = Named(new QPushButton("Przerwij", this), "STOPBUTTON");
    for (QPushButton* b : {STARTBUTTON, STOPBUTTON}) {
        b->setFont(Tahoma(11));
        b->setAutoDefault(false);
        b->setMinimumSize(95, 35);
    }
    cb_bez_kat = Named(new QCheckBox("Nie importuj kategorii", this), "cb_bez_kat");
    cb_bez_kat->setChecked(true);
    cb_bez_knt = Named(new QCheckBox("Nie twórz kontrahentów", this), "cb_bez_knt");
    cb_bez_knt->setChecked(true);
    SkipToDocLabel = Named(new QLabel("Rozpocznij od dokumentu:", this), "SkipToDocLabel");
    SkipToDoc = Named(new QLineEdit(this), "SkipToDoc");
    SkipToDoc->setToolTip("Jeśli wypełnisz to pole - import rozpocznie się dopiero po napotkaniu tego dokumentu "
                          "(włącznie z nim)");
    SkipToDocLabel->setVisible(false);
    SkipToDoc->setVisible(false);
    pg = Named(new QProgressBar(this), "pg");
    pg->setValue(0);
    LOG = Named(new QPlainTextEdit(this), "LOG");
    LOG->setReadOnly(true);
    LOG->setLineWrapMode(QPlainTextEdit::NoWrap);
    LOG->setMinimumSize(630, 150);
    dbg1 = Named(new QTableView(this), "dbg1");
    dbg2 = Named(new QTableView(this), "dbg2");
    for (QTableView* g : {dbg1, dbg2}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setVisible(false);
    }
    CFG = Named(new QPlainTextEdit(this), "CFG");
    CFG->setVisible(false);
    MODULENAME = Named(new QLabel("qz_modulename", this), "MODULENAME");
    MODULENAME->setVisible(false);
    mnlbl = Named(new QLabel("module:", this), "mnlbl");
    mnlbl->setVisible(false);
    // The 100 ms tick keeps the event loop waking while the window is open.
    Timer1 = Named(new QTimer(this), "Timer1");
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start(100);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(STARTBUTTON);
    buttons->addWidget(STOPBUTTON);
    buttons->addStretch(1);
    gora_ = new QGridLayout;
    auto* rejestry = new QGridLayout;
    rejestry->addWidget(Label3, 0, 0);
    rejestry->addWidget(lkRejVat, 0, 1);
    rejestry->addWidget(Label4, 1, 0);
    rejestry->addWidget(lkRejVatZak, 1, 1);
    opcje_ = new QVBoxLayout;
    opcje_->addLayout(rejestry);
    opcje_->addWidget(cb_bez_kat);
    opcje_->addWidget(cb_bez_knt);
    opcje_->addWidget(SkipToDocLabel);
    opcje_->addWidget(SkipToDoc);
    opcje_->addWidget(Label1);
    opcje_->addWidget(MapaPlatnosci, 1);
    auto* srodek = new QHBoxLayout;
    srodek->addLayout(opcje_, 0);
    srodek->addWidget(LOG, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addLayout(gora_);
    main->addLayout(srodek, 1);
    main->addWidget(pg);

    connect(STOPBUTTON, &QPushButton::clicked, this, [this] { STOPBUTTONClick(); });

    // These lambdas capture this, so the destructor clears them to keep the engine from calling
    // into a destroyed dialog.
    engine_->OnMemo = [this](const QString& l) { LOG->appendPlainText(l); };
    engine_->OnProgress = [this](int pos, int max) {
        // A maximum of 0 becomes 1, so the bar never enters Qt's busy display, which applies when
        // minimum and maximum are both 0.
        pg->setMaximum(qMax(max, 1));
        pg->setValue(pos);
    };
    engine_->OnPump = [] { YieldMessages(); };
    TORV_vatForm::FormCreate();
}

TORV_vatForm::~TORV_vatForm()
{
    // Signals a running import to stop before its callbacks are removed.
    engine_->STOPFLAGA = 1;
    engine_->OnMemo = nullptr;
    engine_->OnProgress = nullptr;
    engine_->OnPump = nullptr;
}

void TORV_vatForm::FormCreate()
{
    // created_ makes repeated calls return at once.
    if (created_)
        return;
    created_ = true;
    DopiszWersjeDoTytulu(this);
    // Copies FmtDot and pins '.' as decimal separator and yyyy-MM-dd as the date form.
    MojFormatPrzecinkow = FmtDot;
    MojFormatPrzecinkow.DecimalSeparator = '.';
    MojFormatPrzecinkow.DateSeparator = '-';
    MojFormatPrzecinkow.ShortDateFormat = "yyyy-MM-dd";
    MapaPlatnosci->setHorizontalHeaderLabels({"Źródłowa", "W Optimie"});
    UstawMape(TMapaPlatnosci());
    cds1 = std::make_unique<TMemTable>();
    cds2 = std::make_unique<TMemTable>();
}

QString TORV_vatForm::SettingsPath() const
{
    // The file is named after the hidden MODULENAME label's text inside DataDir, so the default
    // label text gives DataDir/qz_modulename.cfg.
    return QDir(DataDir).filePath(MODULENAME->text() + ".cfg");
}

// Rows with an empty source key are dropped, and the base kept by the last UstawMape is reattached
// so it survives the round trip through the table.
TMapaPlatnosci TORV_vatForm::Mapa() const
{
    QList<TMapaPlatnosci::Row> rows;
    for (int r = 0; r < MapaPlatnosci->rowCount(); ++r) {
        auto* k = MapaPlatnosci->item(r, 0);
        auto* v = MapaPlatnosci->item(r, 1);
        const QString key = k ? k->text() : QString();
        if (!key.isEmpty())
            rows.append({key, v ? v->text() : QString()});
    }
    TMapaPlatnosci m(rows);
    m.SetBase(bazaMapy_);
    return m;
}

// Replaces every table row; bazaMapy_ keeps the base because the table shows only key/value pairs.
void TORV_vatForm::UstawMape(const TMapaPlatnosci& m)
{
    bazaMapy_ = m.Base();
    MapaPlatnosci->setRowCount(0);
    for (const auto& [key, value] : m.Rows()) {
        const int r = MapaPlatnosci->rowCount();
        MapaPlatnosci->insertRow(r);
        MapaPlatnosci->setItem(r, 0, new QTableWidgetItem(key));
        MapaPlatnosci->setItem(r, 1, new QTableWidgetItem(value));
    }
}

void TORV_vatForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // done and closeEvent set closed_, so a show triggers FormShow only after a close has been
    // handled, pairing each FormShow with one FormClose.
    if (closed_) {
        closed_ = false;
        FormShow();
    }
}

void TORV_vatForm::FormShow()
{
    bool ok = false;
    // Each step has its own try, so a failure in one (settings, map, foreground, either register
    // list) still lets the others run; the first two swallow errors silently.
    try {
        const QStringList lines = CzytajLinie(SettingsPath(), ok);
        if (ok)
            CFG->setPlainText(lines.join('\n'));
    } catch (...) {
    }
    try {
        TMapaPlatnosci m = Mapa();
        // Load starts from the current table map, and the table is replaced only when the shared
        // map file loads.
        if (m.Load(TMapaPlatnosci::DefaultPath()))
            UstawMape(m);
    } catch (...) {
    }
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& e) {
        LogToFile("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: \"" + e.Message() + "\"");
    }
    try {
        // A missing data module becomes a logged error instead of a null dereference.
        if (!DM)
            throw QzError("Brak modułu danych", "EDatabaseError");
        WypelnijRejestry(DM->atRejVat, "2", lkRejVat);
    } catch (const QzError& e) {
        LogToFile("Błąd: nie udało się pobrać listy rejestrów sprzedaży. Opis błędu: \"" + e.Message() + "\"");
    }
    try {
        if (!DM)
            throw QzError("Brak modułu danych", "EDatabaseError");
        WypelnijRejestry(DM->atRejVatZak, "1", lkRejVatZak);
    } catch (const QzError& e) {
        LogToFile("Błąd: nie udało się pobrać listy rejestrów zakupu. Opis błędu: \"" + e.Message() + "\"");
    }
}

void TORV_vatForm::FormClose()
{
    // Signals a running import to stop before the settings are saved.
    engine_->STOPFLAGA = 1;
    // An empty map is not written, so clearing it here does not wipe it for
    // the other importers.
    const TMapaPlatnosci m = Mapa();
    if (!m.Rows().isEmpty() && !m.Save(TMapaPlatnosci::DefaultPath()))
        LogToFile("Błąd: nie udało się zapisać mapowania form płatności do pliku \"" + TMapaPlatnosci::DefaultPath() +
                  "\"");
    // Module settings may hold stored passwords and connection strings.
    QString text = CFG->toPlainText();
    // A non-empty text gets a trailing newline, which CzytajLinie drops again on reading; an empty
    // CFG writes an empty file.
    if (!text.isEmpty())
        text += '\n';
    if (!WriteOwnerOnlyFile(SettingsPath(), text.toUtf8()))
        LogToFile("Błąd: nie udało się zapisać ustawień do pliku \"" + SettingsPath() + "\"");
}

// Shares the closed_ guard with closeEvent, so FormClose runs once whether the dialog ends through
// done or through a window close.
void TORV_vatForm::done(int r)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(r);
}

void TORV_vatForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    JvGradient1->setGeometry(rect());
}

void TORV_vatForm::closeEvent(QCloseEvent* e)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::closeEvent(e);
}

bool TORV_vatForm::STARTBUTTONClick()
{
    // Clears STOPFLAGA before asking for files and sets it again when nothing is picked, so a
    // cancelled pick leaves the engine stopped. The result is true only when OD.Files holds at
    // least one path.
    engine_->TakeLoginFromContext();
    engine_->STOPFLAGA = 0;
    OD.Files.clear();
    QString filtr = OD.Filter;
    // OD.Multi chooses between the multi-file and single-file pickers; an empty single pick adds
    // nothing.
    if (OD.Multi) {
        OD.Files = Ui().OpenFiles(this, OD.Title, DataDir, filtr);
    } else {
        const QString f = Ui().OpenFile(this, OD.Title, DataDir, filtr);
        if (!f.isEmpty())
            OD.Files << f;
    }
    if (OD.Files.isEmpty()) {
        engine_->STOPFLAGA = 1;
        return false;
    }
    if (OD.Files.size() == 1)
        LogToFile("Wybrano plik \"" + OD.Files.first() + "\" do importu");
    else
        LogToFile("Wybrano " + LiczbaPoPolsku(OD.Files.size(), "plik", "pliki", "plików") + " do importu");
    return true;
}

void TORV_vatForm::STOPBUTTONClick()
{
    engine_->STOPFLAGA = 1;
}

void TORV_vatForm::Timer1Timer()
{
    // The timer's tick itself lets the window's pending events through.
}
