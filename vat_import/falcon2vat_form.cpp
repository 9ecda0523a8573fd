// The Falcon import window: the connection and settings panel, the document
// list with its lines, contractor and corrected document, and the run over
// the current document or the rest of the list.
#include "vat_import/falcon2vat_form.h"
#include "common/orvform.h"

#include "core/datyczas.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "platform/db/dberror.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/sqlcall.h"
#include "common/writers.h"
#include "platform/db/adodataset.h"
#include "platform/erp/session.h"
#include "vat_import/mc_format.h"
#include "vat_import/vatr_format.h"
#include "core/outsidefile.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlError>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringBuilder>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>


namespace {

// Object names of the six register lists, in the order the settings and the engine index their
// registers: domestic, intra-EU and non-EU sales, then the corrections of each in the same order;
// lkRej[i] takes the name at i.
const char* const kRejestry[6] = {"lkRejVatKraj",    "lkRejVatUni",    "lkRejVatPozaUni",
                                  "lkRejVatKrajKor", "lkRejVatUniKor", "lkRejVatPozaUniKor"};
// Labels shown beside lkRej[i]; they follow the same order as kRejestry.
const char* const kRejestryEtykiety[6] = {
    "1. Rejestr VAT sprzedaż krajowa:",        "2. Rejestr VAT sprzedaż wewnątrzunijna:",
    "3. Rejestr VAT sprzedaż pozaunijna:",     "4. Rejestr VAT sprzedaż krajowa korekty:",
    "5. Rejestr VAT sprzedaż wew-u korekty:", "6. Rejestr VAT sprzedaż poza-u korekty:"};

// Each grid is read-only and selects one whole row. Its object name matters: Pokaz retitles every
// known column only on the grid named "dbg1".
QTableWidget* Siatka(QWidget* parent, const char* name)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

// Rebuilds the grid from the rows: the columns and headers come from Kolumny, and a null value
// shows as empty. A cell past the end of a shorter row also shows as empty, because value(c) gives
// a null QVariant there. Dates appear as "yyyy-MM-dd" and all other values as their text.
void Pokaz(QTableWidget* t, const TFalconZbior& z)
{
    // Column titles the grids give some of the query's columns.
    static const QHash<QString, QString> tytuly = {{"fak_id", "ID"},      {"numer", "ID2"},
                                                   {"trn_numer", "Numer"}, {"dop", "Numer2"},
                                                   {"is_rozl_strefa_eko", "strefa"}};
    t->clear();
    t->setColumnCount(z.Kolumny.size());
    QStringList naglowki;
    for (const QString& k : z.Kolumny)
        naglowki << (t->objectName() == "dbg1" || k == "is_rozl_strefa_eko" ? tytuly.value(k, k) : k);
    t->setHorizontalHeaderLabels(naglowki);
    t->setRowCount(z.Wiersze.size());
    for (int r = 0; r < z.Wiersze.size(); ++r)
        for (int c = 0; c < z.Kolumny.size(); ++c) {
            const QVariant v = z.Wiersze[r].value(c);
            QString s = v.isNull() ? QString() : v.typeId() == QMetaType::QDate ? v.toDate().toString("yyyy-MM-dd")
                                                                                  : v.toString();
            t->setItem(r, c, new QTableWidgetItem(s));
        }
}

}  // namespace

TFrmFalcon2Vat::TFrmFalcon2Vat(QWidget* parent)
    : TVatImportForm(std::make_unique<TFalconImport>(),
                     {{QStringLiteral("gotówka"), QStringLiteral("gotówka")},
                      {QStringLiteral("przelew"), QStringLiteral("przelew (PK-B1)")}},
                     parent)
{
    setObjectName("FrmFalcon2Vat");
    setWindowTitle("Import Faktur z bazy Falcon do rejestru VAT");
    LogToFile("Falcon2Vat created...");
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    Button2->setVisible(false);  // the pattern's "Importuj": here "Importuj dokument"
    KodRej->setVisible(false);
    LblKodRej->setVisible(false);
    MapaPlatnosci->setHorizontalHeaderLabels({"Falcon", "Optima"});

    Odswiez_dokumenty_btn = named(new QPushButton("Odswież dokumenty", this), "Odswiez_dokumenty_btn");
    edata = named(new QLineEdit(this), "edata");
    enumer = named(new QLineEdit(this), "enumer");
    Importuj_dok = named(new QPushButton("Importuj dokument", this), "Importuj_dok");
    // Odswiez_dokumenty_btnClick enables this button once a refresh lists at least one document.
    Importuj_dok->setEnabled(false);
    PowodNieaktywnego(Importuj_dok, QStringLiteral("Dostępny, gdy lista dokumentów do importu nie jest pusta "
                                                   "(przycisk „Odswież dokumenty”)."));
    cbAutomat = named(new QCheckBox("Importuj po kolei", this), "cbAutomat");
    ck_jpkonly = named(new QCheckBox("Tylko JPK", this), "ck_jpkonly");
    ck_jpkonly->setChecked(true);
    // The box is hidden but checked, which matches the engine's default TylkoJpk = true. A
    // double-click on enumer shows it, and toggling it then sets TylkoJpk.
    ck_jpkonly->setVisible(false);
    btnZmienTowar = named(new QPushButton("Konfiguruj", this), "btnZmienTowar");
    Zapisz_Konfiguracje = named(new QPushButton("Zapisz konfigurację", this), "Zapisz_Konfiguracje");
    dbg1 = Siatka(this, "dbg1");
    dbg2 = Siatka(this, "dbg2");
    DBGrid1 = Siatka(this, "DBGrid1");
    DBGrid2 = Siatka(this, "DBGrid2");
    DBGrid3 = Siatka(this, "DBGrid3");
    // DBGrid3 shows aq6. Like ck_jpkonly, it appears only after a double-click on enumer.
    DBGrid3->setVisible(false);

    // r counts the rows of the top grid layout. Each label, grid and memo below spans the five
    // columns used by the two control rows.
    int r = 0;
    Gora()->addWidget(new QLabel("Data do importu:", this), r, 0);
    Gora()->addWidget(edata, r, 1);
    Gora()->addWidget(new QLabel("Dokument do importu:", this), r, 2);
    Gora()->addWidget(enumer, r, 3);
    Gora()->addWidget(Odswiez_dokumenty_btn, r, 4);
    ++r;
    Gora()->addWidget(Importuj_dok, r, 0);
    Gora()->addWidget(cbAutomat, r, 1);
    Gora()->addWidget(ck_jpkonly, r, 2);
    Gora()->addWidget(btnZmienTowar, r, 3);
    ++r;
    Gora()->addWidget(new QLabel("Lista dokumentów do importu:", this), r++, 0, 1, 5);
    Gora()->addWidget(dbg1, r++, 0, 1, 5);
    Gora()->addWidget(new QLabel("Stawki i wartości bieżącego dokumentu do importu:", this), r++, 0, 1, 5);
    Gora()->addWidget(dbg2, r++, 0, 1, 5);
    Gora()->addWidget(new QLabel("Dane kontrahenta:", this), r++, 0, 1, 5);
    Gora()->addWidget(DBGrid1, r++, 0, 1, 5);
    Gora()->addWidget(new QLabel("Dokument pierwotny bieżącej korekty:", this), r++, 0, 1, 5);
    Gora()->addWidget(DBGrid2, r++, 0, 1, 5);
    Gora()->addWidget(DBGrid3, r++, 0, 1, 5);
    // Read-only copies of the document and line queries. A double-click on the log memo shows or
    // hides both.
    fa_sql = named(new QPlainTextEdit(FalconSql::fa_sql().join('\n'), this), "fa_sql");
    poz_sql = named(new QPlainTextEdit(FalconSql::poz_sql().join('\n'), this), "poz_sql");
    for (QPlainTextEdit* m : {fa_sql, poz_sql}) {
        m->setReadOnly(true);
        m->setVisible(false);
        Gora()->addWidget(m, r++, 0, 1, 5);
    }
    Gora()->addWidget(new QLabel("Przebieg operacji:", this), r++, 0, 1, 5);

    // The base form's GroupBox1 serves as the settings panel. "Konfiguruj" shows it and a save
    // hides it again.
    gb_zmien = GroupBox1;
    gb_zmien->setObjectName("gb_zmien");
    gb_zmien->setTitle("| Konfiguracja |");
    eserwer = named(new QLineEdit(this), "eserwer");
    ebaza = named(new QLineEdit("opsdb", this), "ebaza");
    euser = named(new QLineEdit("postgres", this), "euser");
    // The password field starts from the settings' default password, just as the database and user
    // fields start from the settings' defaults.
    epwd = named(new QLineEdit(TFalconUstawienia().haslo, this), "epwd");
    epwd->setEchoMode(QLineEdit::Password);
    int o = 4;
    for (auto [lbl, w] : {std::pair{"Serwer\\instancja:", eserwer}, std::pair{"Nazwa bazy:", ebaza},
                          std::pair{"Nazwa użytkownika:", euser}, std::pair{"Hasło do bazy:", epwd}}) {
        Opcje()->addWidget(new QLabel(lbl, this), o, 0);
        Opcje()->addWidget(w, o++, 1);
    }
    // Combo i holds register i. Its object name (kRejestry[i]) appears in the log lines of
    // UstawPozycjeListy.
    for (int i = 0; i < 6; ++i) {
        lkRej[i] = named(new QComboBox(this), kRejestry[i]);
        lkRej[i]->setMaxVisibleItems(15);
        Opcje()->addWidget(new QLabel(kRejestryEtykiety[i], this), o, 0);
        Opcje()->addWidget(lkRej[i], o++, 1);
    }
    // Both category grids have six rows, one per register in kRejestry order, and five columns,
    // one per kind of goods. A row is saved as one comma text.
    auto siatkaKat = [&](const char* name) {
        auto* t = new QTableWidget(6, 5, this);
        t->setObjectName(name);
        t->setHorizontalHeaderLabels({"Towar", "Usługa", "Produkt", "Transport", "Złom"});
        return t;
    };
    sgkats = siatkaKat("sgkats");
    sgkatsStrefa = siatkaKat("sgkatsStrefa");
    Opcje()->addWidget(new QLabel("Kategorie:", this), o++, 0, 1, 2);
    Opcje()->addWidget(sgkats, o++, 0, 1, 2);
    Opcje()->addWidget(new QLabel("Kategorie STREFA:", this), o++, 0, 1, 2);
    Opcje()->addWidget(sgkatsStrefa, o++, 0, 1, 2);
    Opcje()->addWidget(Zapisz_Konfiguracje, o++, 0, 1, 2);
    gb_zmien->setVisible(false);

    connect(Odswiez_dokumenty_btn, &QPushButton::clicked, this, [this] { Odswiez_dokumenty_btnClick(); });
    PrzyciskPrzebiegu(Importuj_dok, [this] { ImportujVatClick(); });
    // In "Importuj po kolei" mode the refresh button is hidden, so the list cannot be refetched
    // during such runs.
    connect(cbAutomat, &QCheckBox::toggled, this, [this](bool on) { Odswiez_dokumenty_btn->setVisible(!on); });
    connect(btnZmienTowar, &QPushButton::clicked, this, [this] {
        gb_zmien->setVisible(true);
        gb_zmien->raise();
    });
    connect(Zapisz_Konfiguracje, &QPushButton::clicked, this, [this] { Zapisz_KonfiguracjeClick(); });
    // A row is read only when it differs from the engine's cursor. PokazBiezacy moves the
    // selection under a QSignalBlocker, so setting the engine's own row never rereads it. Read
    // errors are logged and leave the previous row's grids as they were.
    connect(dbg1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row >= 0 && row != Engine().aq1.Pozycja) {
            try {
                Engine().UstawBiezacy(row);
            } catch (const QzError& e) {
                Engine().WriteLog(e.Message());
            }
        }
    });
    connect(ck_jpkonly, &QCheckBox::toggled, this, [this](bool on) { Engine().TylkoJpk = on; });
    // Enter on any of these grids clicks "Importuj dokument". DBGrid2 is left out.
    for (QTableWidget* g : {dbg1, dbg2, DBGrid1, DBGrid3})
        g->installEventFilter(this);
    enumer->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);
    // Every change of the engine's current row redraws the selection and the detail grids.
    Engine().OnBiezacy = [this](int) { PokazBiezacy(); };
    // While the window is still being built, log lines go to the program log only.
    Silnik().OnMemo = [this](const QString& l) {
        // laduje_ stays set until showEvent has read the settings. Lines logged before that, such
        // as "Wczytuję konfigurację", do not reach the memo.
        if (!laduje_)
            Memo2->appendPlainText(l);
    };
    resize(1000, 887);
}

// Enter or Return on a filtered widget other than enumer or Memo2 clicks the import button and is
// consumed. A double-click on enumer reveals DBGrid3 and "Tylko JPK" for good, with no way back. A
// double-click on the memo toggles the query memos and logs the column widths of dbg1, then of
// dbg2. Every event except a consumed Enter also goes to the base filter.
bool TFrmFalcon2Vat::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && o != enumer && o != Memo2) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // click() does nothing while the button is disabled, so Enter cannot start a run
            // before a list has been fetched.
            Importuj_dok->click();
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == enumer) {
            DBGrid3->setVisible(true);
            ck_jpkonly->setVisible(true);
        } else if (o == Memo2 || o == Memo2->viewport()) {
            fa_sql->setVisible(!fa_sql->isVisible());
            poz_sql->setVisible(!poz_sql->isVisible());
            for (QTableWidget* g : {dbg1, dbg2})
                for (int c = 0; c < g->columnCount(); ++c)
                    Memo2->appendPlainText(QString::number(g->columnWidth(c)));
        }
    }
    return TVatImportForm::eventFilter(o, e);
}

// The selection moves only when the engine's row exists in the grid, with signals blocked so the
// row is not read again. The grids then show the engine's aq2, aq3, aq4 and aq6 as they stand:
// lines, contractor, corrected document and aq6. aq5 is not shown.
void TFrmFalcon2Vat::PokazBiezacy()
{
    TFalconImport& e = Engine();
    if (dbg1->currentRow() != e.aq1.Pozycja && e.aq1.Pozycja < dbg1->rowCount()) {
        const QSignalBlocker b(dbg1);
        dbg1->setCurrentCell(e.aq1.Pozycja, 0);
    }
    Pokaz(dbg2, e.aq2);
    Pokaz(DBGrid1, e.aq3);
    Pokaz(DBGrid2, e.aq4);
    Pokaz(DBGrid3, e.aq6);
}

bool TFrmFalcon2Vat::UstawPozycjeListy(QComboBox* lista, const QString& wartosc, bool loguj)
{
    // MatchFixedString compares the whole text regardless of case, so the saved name "Sprzedaz"
    // selects a register listed as "SPRZEDAZ".
    const int i = lista->findText(wartosc, Qt::MatchFixedString);
    if (i >= 0 && !wartosc.isEmpty()) {
        lista->setCurrentIndex(i);
        if (loguj)
            Engine().WriteLog("Odnaleziono pozycję \"" + wartosc + "\" na liście " + lista->objectName());
        YieldMessages();
        return true;
    }
    // An empty or unknown name leaves the list with no selection (index -1). DoUstawien then
    // copies an empty register name for that row.
    lista->setCurrentIndex(-1);
    if (loguj)
        Engine().WriteLog("Nie odnaleziono pozycji \"" + wartosc + "\" na liście " + lista->objectName());
    return false;
}

// wiersz counts from 1, so callers pass i + 1 for grid row i. A blank text takes the default.
// Cells past the grid's five columns are dropped, and missing cells are set empty: "A,B" fills the
// row as A, B, "", "", "".
void TFrmFalcon2Vat::UstawWierszSiatki(QTableWidget* siatka, int wiersz, const QString& tekst,
                                       const QString& domyslny)
{
    QString t = tekst.trimmed();
    if (t.isEmpty())
        t = domyslny;
    const QStringList k = RozbijCommaText(t);
    for (int c = 0; c < siatka->columnCount(); ++c)
        siatka->setItem(wiersz - 1, c, new QTableWidgetItem(c < k.size() ? k[c] : QString()));
}

// Only the connection fields are filled here. The registers and categories stay in u for
// showEvent, which applies them once the register lists exist. The return is false when there is
// no file, and then nothing beyond the "Wczytuję" line is logged.
bool TFrmFalcon2Vat::WczytajKonfiguracje(TFalconUstawienia& u)
{
    const QString path = TFalconUstawienia::Sciezka();
    Engine().WriteLog("Wczytuję konfigurację z \"" + path + "\"");
    YieldMessages();
    // The first start: the show tells the person what to set, once the memo takes lines.
    if (!QFileInfo::exists(path))
        return false;
    QString blad;
    // A false with an empty blad means the file held no line; any other false carries the read
    // error.
    if (!u.Wczytaj(blad, path)) {
        if (blad.isEmpty())
            Engine().WriteLog("Uwaga - pusty plik konfiguracji ");
        else
            Engine().WriteLog("Błąd: nie udało się wczytać konfiguracji. Opis błędu: \"" + blad + "\"");
        return false;
    }
    eserwer->setText(u.serwer);
    ebaza->setText(u.baza);
    euser->setText(u.uzytkownik);
    epwd->setText(u.haslo);
    Engine().WriteLog("Wczytano konfigurację z \"" + path + "\"");
    return true;
}

QString TFrmFalcon2Vat::PoradaUstawien(const QString& path)
{
    return QStringLiteral("Brak ustawień połączenia z bazą Falcon (plik \"") + path +
           QStringLiteral("\" nie istnieje). Kliknij „Konfiguruj”, wpisz serwer bazy PostgreSQL systemu Falcon, "
                          "nazwę bazy, użytkownika i hasło, wybierz rejestry VAT i kliknij „Zapisz konfigurację” - "
                          "ustawienia zostaną zapisane w tym pliku.");
}

// Connection errors are logged together with a hint and never thrown. A failed connection only
// leaves the engine unconnected for the next refresh.
void TFrmFalcon2Vat::PolaczZFalconem()
{
    TFalconImport& eng = Engine();
    try {
        eng.Polacz(eserwer->text(), ebaza->text(), euser->text(), epwd->text());
        eng.WriteLog("ACFalcon.connected!");
    } catch (const QzError& ex) {
        eng.WriteLog("Błąd: " + ex.Message());
        eng.WriteLog(QStringLiteral("Sprawdź ustawienia połączenia: przycisk „Konfiguruj”, potem „Zapisz konfigurację”."));
    }
}

// The first show runs this setup once. The steps in order: the payment map, the company
// connection, the settings, then the memo is unblocked, then the Falcon connection, then the
// register lists and category grids.
void TFrmFalcon2Vat::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    TFalconImport& eng = Engine();
    eng.WriteLog("Falcon2Vat running...");
    resize(width(), 887);
    // The date field defaults to yesterday in "dd.MM.yyyy". The refresh passes it through
    // NormalizeDateStr before the engine reads it.
    edata->setText(QDate::currentDate().addDays(-1).toString("dd.MM.yyyy"));
    DopiszWersjeDoTytulu(this);
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& ex) {
        eng.WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: \"" + ex.Message() + "\"");
    }
    TMapaPlatnosci m = Mapa();
    if (m.Load(TMapaPlatnosci::DefaultPath()))
        UstawMape(m);
    else
        eng.WriteLog("Błąd: nie udało się wczytać konfiguracji płatności. Opis błędu: \"brak pliku " +
                     TMapaPlatnosci::DefaultPath() + "\"");
    // Without OptimaObj the company connection is left as it is and ConnStrFirmy stays empty.
    // ConnStrFirmy is set even when opening DM->AC fails.
    if (OptimaObj) {
        try {
            DM->AC.Close();
            DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            DM->AC.Open();
            eng.WriteLog("AC.connected!");
        } catch (const QzError& ex) {
            eng.WriteLog(ex.Message());
        }
        eng.ConnStrFirmy = OptimaObj->AdoConnectionString();
    }
    TFalconUstawienia u;
    WczytajKonfiguracje(u);
    // From here on, log lines reach the memo, so the connection result and the advice about
    // missing settings are visible.
    laduje_ = false;
    // Without a settings file there is nothing to connect to yet: the person
    // is told what to set and where it is kept.
    if (QFileInfo::exists(TFalconUstawienia::Sciezka()))
        PolaczZFalconem();
    else
        eng.WriteLog(PoradaUstawien(TFalconUstawienia::Sciezka()));
    // Every list offers the sales registers that already hold entries.
    QStringList rejestry;
    try {
        TAdoQuery q(&DM->AC);
        // Only registers of van_typ 2 that already hold entries are offered. If this query fails,
        // the six lists stay empty and every saved register is reported as not found.
        q.SetSQL("SELECT distinct [VaN_Rejestr],van_typ from [CDN].[VatNag] where van_typ=2 group by "
                 "[VaN_Rejestr],van_typ  order by [VaN_Rejestr],van_typ ");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            rejestry << q.AsString("VaN_Rejestr");
    } catch (const QzError& ex) {
        eng.WriteLog(ex.Message());
    }
    // The lists are filled before the saved names are selected; a saved register that no longer
    // holds entries ends up unselected.
    for (int i = 0; i < 6; ++i) {
        lkRej[i]->clear();
        lkRej[i]->addItems(rejestry);
        UstawPozycjeListy(lkRej[i], u.rejestry[i]);
    }
    // A row missing or blank in the file gets that register's default categories.
    for (int i = 0; i < 6; ++i) {
        UstawWierszSiatki(sgkats, i + 1, u.kategorie[i], TFalconUstawienia::DomyslneKategorie()[i]);
        UstawWierszSiatki(sgkatsStrefa, i + 1, u.kategorieStrefa[i], TFalconUstawienia::DomyslneKategorieStrefa()[i]);
    }
}

void TFrmFalcon2Vat::closeEvent(QCloseEvent* e)
{
    // The document list is dropped on close. The other result sets of the engine are left as they
    // are.
    Engine().aq1.Zamknij();
    TVatImportForm::closeEvent(e);
}

void TFrmFalcon2Vat::Odswiez_dokumenty_btnClick()
{
    try {
        // The button is enabled only when the refresh succeeds with at least one document; it is
        // not disabled here. The grids are redrawn even when the date was rejected.
        if (Engine().Odswiez(NormalizeDateStr(edata->text().trimmed()), enumer->text()) && Engine().aq1.Liczba() > 0)
            Importuj_dok->setEnabled(true);
        Pokaz(dbg1, Engine().aq1);
        PokazBiezacy();
    } catch (const QzError& e) {
        Engine().WriteLog(e.Message());
    }
}

// The settings the engine reads are copied from the window before each run: the combo texts, the
// trimmed category cells with missing items as empty, and the payment map.
void TFrmFalcon2Vat::DoUstawien()
{
    TFalconImport& e = Engine();
    for (int i = 0; i < 6; ++i) {
        e.Rejestry[i] = lkRej[i]->currentText();
        for (int c = 0; c < 5; ++c) {
            auto* a = sgkats->item(i, c);
            auto* b = sgkatsStrefa->item(i, c);
            e.Kategorie[i][c] = a ? a->text().trimmed() : QString();
            e.KategorieStrefa[i][c] = b ? b->text().trimmed() : QString();
        }
    }
    e.Mapa = Mapa();
}

void TFrmFalcon2Vat::ImportujVatClick()
{
    DoUstawien();
    try {
        // With the box checked, the run goes from the current document to the end of the list.
        // Otherwise it covers the current document only.
        Engine().ImportujVatClick(cbAutomat->isChecked());
    } catch (const QzError& e) {
        Engine().WriteLog(e.Message());
        // A full disk or a company held by another program stops the run:
        // what was read and not booked is said so, not counted as unread.
        if (BladZatrzymujePrace(e)) {
            ZakonczPrzebiegBledem(e.Message());
            return;
        }
        // Any other error is recorded as unread from the Falcon database, and the run then ends
        // normally below.
        Engine().Rozliczenie.NieOdczytano("baza Falcon", e.Message());
    }
    // Reached after a finished run or a recorded error. A stopping error returns before this call.
    ZakonczPrzebieg();
}

// The settings file is written from the panel's current values. The category cells are stored
// untrimmed, with a missing cell stored as empty, and are joined into one comma text per register
// row.
void TFrmFalcon2Vat::Zapisz_KonfiguracjeClick()
{
    TFalconUstawienia u;
    u.serwer = eserwer->text();
    u.baza = ebaza->text();
    u.uzytkownik = euser->text();
    u.haslo = epwd->text();
    for (int i = 0; i < 6; ++i) {
        u.rejestry[i] = lkRej[i]->currentText();
        QStringList a, b;
        for (int c = 0; c < 5; ++c) {
            a << (sgkats->item(i, c) ? sgkats->item(i, c)->text() : QString());
            b << (sgkatsStrefa->item(i, c) ? sgkatsStrefa->item(i, c)->text() : QString());
        }
        u.kategorie[i] = ZlozCommaText(a);
        u.kategorieStrefa[i] = ZlozCommaText(b);
    }
    YieldMessages();
    const QString path = TFalconUstawienia::Sciezka();
    Engine().WriteLog("Zapisuję konfigurację do \"" + path + "\"");
    u.Zapisz(path);
    Engine().WriteLog("Zapisano konfigurację do \"" + path + "\"");
    Engine().WriteLog("Zapisuję mapę płatności do \"" + TMapaPlatnosci::DefaultPath() + "\"");
    Mapa().Save(TMapaPlatnosci::DefaultPath());
    // Saving closes the panel. The reconnect that follows uses the server, database, user and
    // password just written.
    gb_zmien->setVisible(false);
    // The connection the person has just set is the one the list reads.
    PolaczZFalconem();
}
