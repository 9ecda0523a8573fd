/*
 * Builds the two kinds of till-report import windows: TFrmVaRar, which books reports read from TXT
 * files, and TFrmPcmImport, which books reports from the PCMarket database in one of three
 * variants. Each constructor lays out the widgets and wires the engine's callbacks: log lines go
 * to Memo2, OnPump processes events, OnLista redraws the tables, and sessions come from the ERP
 * login. Every action first copies the widgets into the engine through KopiujDoSilnika. The first
 * showEvent connects DM->AC, loads the goods lookups and settings, and pushes them back to the
 * widgets. Imports run inside PrzebiegImportu and end with ZakonczImport over the engine's
 * Rozliczenie.
 */
#include "cash/shop/shop_forms.h"

#include "cash/shop/shopsales.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/orvform.h"
#include "common/optimaobj.h"
#include "common/zatrzymanie.h"
#include "platform/db/connstr.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both windows hand this to their engines as NowaSesja, so each session the engines ask for is
// opened from the login of the global OptimaObj. A missing context or login is a QzError, not a
// null session.
std::shared_ptr<erp::Session> SesjaZKontekstu()
{
    if (!OptimaObj)
        throw QzError("Brak kontekstu Optimy: nie można otworzyć sesji");
    // The cast yields null when the login object is not an erp::Login, which is the second error
    // below.
    auto login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
    if (!login)
        throw QzError("Brak loginu Optimy: nie można otworzyć sesji");
    return login->CreateSession();
}

// Reopens DM->AC with the connection string of the ERP context. It returns without a word when
// there is no context, no string or no data module. A QzError is written to the log and not
// thrown, so the window still opens, only unconnected.
void PolaczAC(const std::function<void(const QString&)>& log)
{
    if (!OptimaObj || OptimaObj->AdoConnectionString().isEmpty() || !DM)
        return;
    try {
        // Closing first lets the connection take the new string even when an earlier window left
        // it open.
        DM->AC.Close();
        DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
        DM->AC.Open();
        log("AC.connected!");
    } catch (const QzError& x) {
        log("Błąd połączenia: " + x.Message());
    }
}

// The goods lookups of the settings group: top groups, and the goods of one.
void PrzygotujTowary(QComboBox* grupa, QComboBox* towar)
{
    // Without the data module both combo boxes stay as they were.
    if (!DM)
        return;
    try {
        DM->AQc1.Close();
        // Only top-level groups are loaded (type -16, parent number below 1). Each item shows the
        // code and name together and keeps the group's id as its data, which TowaryGrupy later
        // uses as the parent.
        DM->AQc1.SetSQL("SELECT TwG_GIDNumer as id ,TwG_Kod  +'   '+TwG_Nazwa as Lista,TwG_Kod as Kod "
                        " FROM CDN.TwrGrupy where TwG_GIDTyp=-16 and TwG_GrONumer<1 ");
        DM->AQc1.Open();
        grupa->clear();
        for (DM->AQc1.First(); !DM->AQc1.Eof(); DM->AQc1.Next())
            grupa->addItem(DM->AQc1.AsString("Lista"), DM->AQc1.AsInteger("id"));
        DM->AQc2.Close();
        // The goods query gets its SQL and is opened with parent 0 here, but the goods box is only
        // emptied: goods are listed once a group is chosen, when TowaryGrupy reopens this same
        // query.
        DM->AQc2.SetSQL("  SELECT TwG_GIDNumer as id, TwG_Kod+'   '+TwG_Nazwa as Lista,TwG_Kod as Kod "
                        " FROM CDN.TwrGrupy inner join cdn.towary on (TwG_GIDNumer=twr_twrid and Twr_Nieaktywny=0) "
                        " where TwG_GIDTyp=16 and TwG_GrONumer=:parent1");
        DM->AQc2.SetParam("parent1", 0);
        DM->AQc2.Open();
        towar->clear();
    } catch (const QzError& e) {
        LogToFile("Błąd listy towarów: " + e.Message());
    }
}

// Reuses the SQL that PrzygotujTowary put on AQc2 and only swaps the parent group. Each item's
// data is the goods code (Kod), which picking an item writes into ktow.
void TowaryGrupy(QComboBox* towar, int grupa)
{
    try {
        DM->AQc2.Close();
        DM->AQc2.SetParam("parent1", grupa);
        DM->AQc2.Open();
        towar->clear();
        for (DM->AQc2.First(); !DM->AQc2.Eof(); DM->AQc2.Next())
            towar->addItem(DM->AQc2.AsString("Lista"), DM->AQc2.AsString("Kod"));
    } catch (const QzError& e) {
        LogToFile("Błąd listy towarów: " + e.Message());
    }
}

// Line edits and buttons are created with their parent as owner and named, so each widget carries
// the object name of its field.
QLineEdit* Pole(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QPushButton* Przycisk(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// What a column holds decides the form a person reads it in: a day and an
// amount look the same in every row, whatever form the report file or the
// point-of-sale database wrote them in.
enum class Rodzaj { Tekst, Dzien, Kwota, Liczba };

// pole is the dataset field the column reads, and also the name WypelnijTabele matches against its
// hidden set.
struct Kolumna {
    const char* pole;
    QString tytul;
    Rodzaj rodzaj = Rodzaj::Tekst;
};

// A cell as shown; a text that is no day or no number stays as it is, so the
// person sees what the source holds.
QString Komorka(const QString& tekst, Rodzaj rodzaj)
{
    // A day is parsed by DataZTekstu and shown by DzienDlaOsoby; text that does not parse comes
    // back unchanged.
    if (rodzaj == Rodzaj::Dzien) {
        QDateTime d;
        return DataZTekstu(tekst, d) ? DzienDlaOsoby(d.date()) : tekst;
    }
    if (rodzaj == Rodzaj::Kwota || rodzaj == Rodzaj::Liczba) {
        double v = 0;
        // Parsing uses the trimmed text, but when parsing fails the original, untrimmed text is
        // shown.
        if (!KwotaZTekstu(tekst.trimmed(), v))
            return tekst;
        // Kwota and Liczba parse the same way and differ only in form: KwotaDlaOsoby for amounts,
        // FloatToStr with FmtComma for plain numbers such as a quantity or a VAT rate.
        return rodzaj == Rodzaj::Kwota ? KwotaDlaOsoby(v) : FloatToStr(v, FmtComma);
    }
    return tekst;
}

// Rebuilds the whole table from the dataset: headers from kol, one row per record, and each cell
// through Komorka. A field the dataset lacks gives empty cells, so one column list serves both
// table layouts. Walking the records moves the dataset's cursor, which is why the cursor is put
// back afterwards.
void WypelnijTabele(QTableWidget* t, TAdoQuery& q, const QList<Kolumna>& kol, const QSet<QString>& ukryte)
{
    t->clear();
    t->setColumnCount(int(kol.size()));
    QStringList tyt;
    for (const auto& k : kol)
        tyt << k.tytul;
    t->setHorizontalHeaderLabels(tyt);
    // A closed dataset leaves the headers and no rows.
    if (!q.Active()) {
        t->setRowCount(0);
        return;
    }
    // The loop ends at Eof, while the engine reads the current report from this same dataset, so
    // the record number is taken first. For example, cur 3 gives First and then two Next calls,
    // back on the third record, and selects table row 2.
    const int cur = q.RecNo();
    t->setRowCount(q.RecordCount());
    int r = 0;
    for (q.First(); !q.Eof(); q.Next(), ++r)
        for (int c = 0; c < kol.size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(q.HasField(kol[c].pole) ? Komorka(q.AsString(kol[c].pole), kol[c].rodzaj)
                                                                           : QString()));
    // Back to the row the dataset stood on.
    q.First();
    for (int i = 1; i < cur; ++i)
        q.Next();
    // Record number 0, or one past the table's rows, selects nothing.
    if (cur > 0 && cur <= t->rowCount())
        t->selectRow(cur - 1);
    for (int c = 0; c < kol.size(); ++c)
        t->setColumnHidden(c, ukryte.contains(QString::fromLatin1(kol[c].pole)));
    t->resizeColumnsToContents();
}

}  // namespace

// Needs dbGrupa, dbTowar, ktow and gb_zmien to exist, so both constructors call it after building
// them. Picking a group refills the goods box; picking goods puts their code into ktow and closes
// the settings group.
void TFrmRaportyKasowe::PolaczWyborTowaru()
{
    connect(dbGrupa, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { TowaryGrupy(dbTowar, dbGrupa->itemData(i).toInt()); });
    connect(dbTowar, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        ktow->setText(dbTowar->itemData(i).toString());
        gb_zmien->hide();
    });
}

// ---------------------------------------------------------------------------
// TFrmVaRar

TFrmVaRar::TFrmVaRar(QWidget* parent) : TFrmRaportyKasowe(parent)
{
    setObjectName("TFrmVaRar");
    setWindowTitle("Import Raportów kasowych z plików TXT");
    LogToFile("VaRar created...");
    resize(980, 640);
    // The hidden RDOK holds the document kind. KopiujDoSilnika reads it back and falls back to
    // 305000 when it is not a nonzero number.
    RDOK = Pole(this, "RDOK", "305000");
    RDOK->hide();
    auto* lay = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    sciezkatxt = Pole(this, "sciezkatxt");
    plikdoimportu = Pole(this, "plikdoimportu");
    ktow = Pole(this, "ktow", "T999");
    ckg = Pole(this, "ckg", "3");
    g->addWidget(new QLabel("Ścieżka importu:"), 0, 0);
    g->addWidget(sciezkatxt, 0, 1, 1, 3);
    g->addWidget(new QLabel("Importowany plik:"), 1, 0);
    g->addWidget(plikdoimportu, 1, 1, 1, 3);
    g->addWidget(new QLabel("Towar na paragonie:"), 2, 0);
    g->addWidget(ktow, 2, 1);
    g->addWidget(new QLabel("Cena [zł] za 1kg:"), 2, 2);
    g->addWidget(ckg, 2, 3);
    lay->addLayout(g);
    auto* przyciski = new QHBoxLayout;
    Odswiez_dokumenty_btn = Przycisk(this, "Odswiez_dokumenty_btn", "Odswież raporty");
    Importuj_dok = Przycisk(this, "Importuj_dok", "Importuj raport");
    btnZmienTowar = Przycisk(this, "btnZmienTowar", "Zmień Towar");
    Zapisz_Konfiguracje = Przycisk(this, "Zapisz_Konfiguracje", "Zapisz konfigurację");
    cbAutomat = new QCheckBox("Importuj automatycznie", this);
    cbAutomat->setObjectName("cbAutomat");
    for (QWidget* w : {static_cast<QWidget*>(Odswiez_dokumenty_btn), static_cast<QWidget*>(Importuj_dok),
                       static_cast<QWidget*>(cbAutomat), static_cast<QWidget*>(btnZmienTowar),
                       static_cast<QWidget*>(Zapisz_Konfiguracje)})
        przyciski->addWidget(w);
    lay->addLayout(przyciski);
    gb_zmien = new QGroupBox("| Zmiana towaru |", this);
    gb_zmien->setObjectName("gb_zmien");
    auto* gz = new QGridLayout(gb_zmien);
    dbGrupa = new QComboBox(gb_zmien);
    dbGrupa->setObjectName("dbGrupa");
    dbTowar = new QComboBox(gb_zmien);
    dbTowar->setObjectName("dbTowar");
    gz->addWidget(new QLabel("Grupa towarowa:"), 0, 0);
    gz->addWidget(dbGrupa, 0, 1);
    gz->addWidget(new QLabel("Towar na paragonie:"), 1, 0);
    gz->addWidget(dbTowar, 1, 1);
    gb_zmien->hide();
    lay->addWidget(gb_zmien);
    dbg1 = new QTableWidget(this);
    dbg1->setObjectName("dbg1");
    dbg1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg1->installEventFilter(this);
    lay->addWidget(dbg1, 2);
    lay->addWidget(new QLabel("Przebieg operacji:"));
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName("Memo2");
    Memo2->setReadOnly(true);
    lay->addWidget(Memo2, 2);
    // A tick every 10 seconds while cbAutomat is checked; the toggle below starts and stops it.
    AkcjaImport = new QTimer(this);
    AkcjaImport->setObjectName("AkcjaImport");
    AkcjaImport->setInterval(10000);

    // Ladowanie stays true until the first showEvent sets it false.
    engine_.Ladowanie = true;
    // These callbacks capture the window; the destructor clears the two that reach its widgets.
    engine_.OnLog = [this](const QString& s) { Memo2->appendPlainText(s); };
    engine_.OnPump = [] { QCoreApplication::processEvents(); };
    engine_.OnLista = [this] { PokazListe(); };
    engine_.NowaSesja = [] { return SesjaZKontekstu(); };

    // The typed fields are copied first, so the refresh uses what is on screen. A QzError ends the
    // listing as a failed run in the shared box and turns the automatic mode off. The path field
    // is refreshed from the engine in both cases.
    connect(Odswiez_dokumenty_btn, &QPushButton::clicked, this, [this] {
        KopiujDoSilnika();
        try {
            engine_.Odswiez(cbAutomat->isChecked());
        } catch (const QzError& e) {
            // Only an error no report escapes leaves the listing (the
            // company's record of booked reports cannot be read or made).
            engine_.WriteLog("Błąd: " + e.Message());
            // The account is emptied before the error box, so figures from an earlier run are not
            // shown with this error.
            engine_.Rozliczenie.Wyczysc();
            ZakonczImportBledem(this, engine_.Rozliczenie, e.Message(),
                                [this](const QString& l) { engine_.WriteLog(l); });
            WylaczAutomat();
        }
        sciezkatxt->setText(engine_.sciezkatxt);
    });
    // PrzyciskImportu wires the button with access to the account, the log and this body.
    // PrzebiegImportu returns false when the run did not go through; a run stopped that way also
    // turns the automatic mode off.
    PrzyciskImportu(
        Importuj_dok, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] {
        KopiujDoSilnika();
        const auto log = [this](const QString& l) { engine_.WriteLog(l); };
        const bool przeszedl = PrzebiegImportu(this, engine_.Rozliczenie, [this] { engine_.Importuj(); }, log);
        plikdoimportu->setText(engine_.plikdoimportu);
        if (!przeszedl) {
            if (engine_.Rozliczenie.Zatrzymany())
                WylaczAutomat();
            return;
        }
        // Manual runs always end in the box. Automatic runs show it only when the account is not
        // clean. A clean automatic run that read reports only writes its account to the log, and
        // one that read nothing writes nothing.
        if (!cbAutomat->isChecked()) {
            ZakonczImport(this, engine_.Rozliczenie, log);
        } else if (!engine_.Rozliczenie.Czyste()) {
            // Unattended: a report refused needs a person's eye; a tick that
            // booked what it found (or found nothing) only writes its account.
            ZakonczImport(this, engine_.Rozliczenie, log);
        } else if (engine_.Rozliczenie.Przeczytane() > 0) {
            engine_.Rozliczenie.Wypisz(log);
        }
        // Unattended and clean, the account in the log is the run's end.
        engine_.Rozliczenie.OznaczZakonczony();
    });
    connect(Zapisz_Konfiguracje, &QPushButton::clicked, this, [this] {
        KopiujDoSilnika();
        engine_.ZapiszKonfiguracje();
    });
    // The automatic mode hides both buttons, yet AkcjaImportTimer still drives them through
    // click().
    connect(cbAutomat, &QCheckBox::toggled, this, [this](bool on) {
        Odswiez_dokumenty_btn->setVisible(!on);
        Importuj_dok->setVisible(!on);
        if (on)
            AkcjaImport->start();
        else
            AkcjaImport->stop();
    });
    connect(AkcjaImport, &QTimer::timeout, this, &TFrmVaRar::AkcjaImportTimer);
    connect(btnZmienTowar, &QPushButton::clicked, this, [this] { gb_zmien->show(); });
    PolaczWyborTowaru();
    // A click and a double click both make the row the engine's current one (Biezacy) and set
    // Wybrano.
    connect(dbg1, &QTableWidget::cellClicked, this, [this](int row, int) {
        engine_.Biezacy = row;
        engine_.Wybrano = true;
    });
    connect(dbg1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        engine_.Biezacy = row;
        engine_.Wybrano = true;
    });
}

TFrmVaRar::~TFrmVaRar()
{
    // engine_ is destroyed after this body, so callbacks reaching Memo2 and the table are cleared
    // before the widgets go. OnPump and NowaSesja capture nothing of the window.
    engine_.OnLog = nullptr;
    engine_.OnLista = nullptr;
}

void TFrmVaRar::KopiujDoSilnika()
{
    engine_.sciezkatxt = sciezkatxt->text();
    engine_.plikdoimportu = plikdoimportu->text();
    engine_.ktow = ktow->text().trimmed();
    engine_.ckg = ckg->text().trimmed();
    // For example, "305000" gives 305000, while "" or "abc" converts to 0 and so also gives
    // 305000. Baza is null when there is no data module.
    engine_.Rodzaj = RDOK->text().toInt() ? RDOK->text().toInt() : 305000;
    engine_.Baza = DM ? &DM->AC : nullptr;
}

void TFrmVaRar::PokazListe()
{
    // Draws the engine's report rows (clds1) in seven columns. Date and amounts go through
    // Komorka; store, till and file show as read.
    static const QStringList tyt = {"Data",           "Nr Sklepu",      "Nr Kasy", "Sprzedaż gotówka",
                                    "Sprzedaż karta", "Wypłata z kasy", "Plik"};
    dbg1->setColumnCount(7);
    dbg1->setHorizontalHeaderLabels(tyt);
    dbg1->setRowCount(int(engine_.clds1.size()));
    for (int r = 0; r < engine_.clds1.size(); ++r) {
        const TRaportTxt& x = engine_.clds1[r];
        const QString v[7] = {Komorka(x.DATA, Rodzaj::Dzien),
                              x.NR_SKLEPU,
                              x.NR_KASY,
                              Komorka(x.SPRZEDAZ_GOTOWKA, Rodzaj::Kwota),
                              Komorka(x.SPRZEDAZ_KARTA, Rodzaj::Kwota),
                              Komorka(x.WYPLATA, Rodzaj::Kwota),
                              x.PLIK};
        for (int c = 0; c < 7; ++c)
            dbg1->setItem(r, c, new QTableWidgetItem(v[c]));
    }
    dbg1->resizeColumnsToContents();
    plikdoimportu->setText(engine_.plikdoimportu);
}

void TFrmVaRar::WylaczAutomat()
{
    // The company held by another program or a disk without room: the
    // automatic mode would only meet it again at every tick.
    if (!cbAutomat->isChecked())
        return;
    engine_.WriteLog(QStringLiteral("Import automatyczny wyłączony - po usunięciu przyczyny zaznacz „Importuj "
                                    "automatycznie” ponownie."));
    cbAutomat->setChecked(false);
}

void TFrmVaRar::AkcjaImportTimer()
{
    // The timer stops for the tick, so a long import cannot overlap the next tick. The events
    // processed after each click let a close or a mode change take effect before the checks below.
    AkcjaImport->stop();
    Odswiez_dokumenty_btn->click();
    QCoreApplication::processEvents();
    // The refresh stopped the automatic mode, or the window was closed
    // meanwhile (also by the program): nothing more is imported.
    if (!cbAutomat->isChecked() || !isVisible())
        return;
    Importuj_dok->click();
    QCoreApplication::processEvents();
    // The next tick is started only while the mode is still on and the window is still shown.
    if (cbAutomat->isChecked() && isVisible())
        AkcjaImport->start();
}

void TFrmVaRar::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // shown_ limits the setup below to the first show; later shows only pass to QDialog.
    if (shown_)
        return;
    shown_ = true;
    // A failure to add the version leaves the title as set and is ignored.
    try {
        DopiszWersjeDoTytulu(this);
    } catch (const QzError&) {
    }
    LogToFile("VaRar running...");
    engine_.Ladowanie = false;
    engine_.WczytajSciezke();
    sciezkatxt->setText(engine_.sciezkatxt);
    // The memo is emptied before the connection is made, so the connection's own log line stays
    // visible.
    Memo2->clear();
    PolaczAC([this](const QString& s) { engine_.WriteLog(s); });
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& x) {
        engine_.WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: " + Cytat(x.Message()));
    }
    PrzygotujTowary(dbGrupa, dbTowar);
    // The configuration is loaded after the goods lookups, pushed into ktow and ckg, then copied
    // back, so the engine and the window agree.
    engine_.WczytajKonfiguracje();
    ktow->setText(engine_.ktow);
    ckg->setText(engine_.ckg);
    KopiujDoSilnika();
}

bool TFrmVaRar::eventFilter(QObject* o, QEvent* e)
{
    // Any key in the report table sets Wybrano. Enter or Return also makes the current row (when
    // one exists) the engine's Biezacy and clicks import. Returning true consumes the key, so the
    // table does not also move its selection.
    if (o == dbg1 && e->type() == QEvent::KeyPress) {
        engine_.Wybrano = true;
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (dbg1->currentRow() >= 0)
                engine_.Biezacy = dbg1->currentRow();
            Importuj_dok->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmVaRar::closeEvent(QCloseEvent* e)
{
    // The timer stops on close, so no tick runs against a closed window.
    AkcjaImport->stop();
    QDialog::closeEvent(e);
}

// ---------------------------------------------------------------------------
// TFrmPcmImport

TFrmPcmImport::TFrmPcmImport(TPcmWariant w, QWidget* parent) : TFrmRaportyKasowe(parent), engine_(w)
{
    // The variant decides the object name, the title and which fields are shown. RapKas books KB
    // reports and has no goods, positions or store filter.
    const bool rapKas = w == TPcmWariant::RapKas;
    setObjectName(w == TPcmWariant::VaRar2 ? "TFrmVaRar2" : w == TPcmWariant::VaRar3 ? "TFrmVaRar3" : "TFrmPcm2RapKas");
    setWindowTitle(rapKas ? "Import Raportów kasowych z bazy PCMarket jako raporty KB Optimy"
                          : "Import Raportów kasowych z bazy PCMarket jako PA w Optimie");
    LogToFile(engine_.Nazwa() + " created...");
    // For RapKas RDOK is "0", and KopiujDoSilnika takes RDOK only when it is nonzero and the
    // variant is not RapKas, so the engine's kind is left alone.
    RDOK = Pole(this, "RDOK", rapKas ? "0" : "305000");
    RDOK->hide();

    auto* lay = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    edata = Pole(this, "edata");
    lblKarty = new QLabel("Kontrahent kartowy do KW:", this);
    ekarty = Pole(this, "ekarty", "KARTY");
    tylko_sklep = Pole(this, "tylko_sklep");
    tylko_sklep->setPlaceholderText("np.: 089 lub 2089 dla kasy nr 2");
    wczorajszy_raport = new QCheckBox("\"Wczorajszy\" raport", this);
    wczorajszy_raport->setObjectName("wczorajszy_raport");
    // Enabled only while a store number is typed (textChanged handler below).
    wczorajszy_raport->setEnabled(false);
    epfx = Pole(this, "epfx");
    cbAutomat = new QCheckBox("Importuj po kolei", this);
    cbAutomat->setObjectName("cbAutomat");
    g->addWidget(new QLabel("Data do importu:"), 0, 0);
    g->addWidget(edata, 0, 1);
    g->addWidget(lblKarty, 0, 2);
    g->addWidget(ekarty, 0, 3);
    auto* lblSklep = new QLabel("Tylko sklep (kasa) o numerze:", this);
    auto* lblPfx = new QLabel("Prefiks nazwy tabel źródłowych:", this);
    g->addWidget(lblSklep, 1, 0);
    g->addWidget(tylko_sklep, 1, 1);
    g->addWidget(wczorajszy_raport, 1, 2);
    g->addWidget(lblPfx, 2, 0);
    g->addWidget(epfx, 2, 1);
    g->addWidget(cbAutomat, 2, 2);
    lay->addLayout(g);
    // The table prefix field is shown only for VaRar2.
    if (w != TPcmWariant::VaRar2) {
        lblPfx->hide();
        epfx->hide();
    }
    if (rapKas) {
        lblSklep->hide();
        tylko_sklep->hide();
        wczorajszy_raport->hide();
    }

    auto* przyciski = new QHBoxLayout;
    Odswiez_dokumenty_btn = Przycisk(this, "Odswiez_dokumenty_btn", "Odswież raporty");
    Importuj_dok = Przycisk(this, "Importuj_dok", "Importuj raport");
    Przerwij = Przycisk(this, "Przerwij", "Przerwij");
    btnZmienTowar = Przycisk(this, "btnZmienTowar", "Konfiguruj");
    Zapisz_Konfiguracje = Przycisk(this, "Zapisz_Konfiguracje", "Zapisz konfigurację");
    for (QPushButton* b : {Odswiez_dokumenty_btn, Importuj_dok, Przerwij, btnZmienTowar, Zapisz_Konfiguracje})
        przyciski->addWidget(b);
    lay->addLayout(przyciski);

    gb_zmien = new QGroupBox("| Konfiguracja |", this);
    gb_zmien->setObjectName("gb_zmien");
    auto* gz = new QGridLayout(gb_zmien);
    dbGrupa = new QComboBox(gb_zmien);
    dbGrupa->setObjectName("dbGrupa");
    dbTowar = new QComboBox(gb_zmien);
    dbTowar->setObjectName("dbTowar");
    euser = Pole(gb_zmien, "euser", "sa");
    epwd = Pole(gb_zmien, "epwd");
    epwd->setEchoMode(QLineEdit::Password);
    eserwer = Pole(gb_zmien, "eserwer");
    ebaza = Pole(gb_zmien, "ebaza", "pcmarket_19");
    // The server and login rows move up to row 0 when RapKas hides the goods row.
    int row = 0;
    if (!rapKas) {
        gz->addWidget(new QLabel("Grupa towarowa:"), row, 0);
        gz->addWidget(dbGrupa, row, 1);
        gz->addWidget(new QLabel("Towar:"), row, 2);
        gz->addWidget(dbTowar, row++, 3);
    } else {
        dbGrupa->hide();
        dbTowar->hide();
    }
    gz->addWidget(new QLabel("Serwer:"), row, 0);
    gz->addWidget(eserwer, row, 1);
    gz->addWidget(new QLabel("Baza:"), row, 2);
    gz->addWidget(ebaza, row++, 3);
    gz->addWidget(new QLabel("Użytkownik:"), row, 0);
    gz->addWidget(euser, row, 1);
    gz->addWidget(new QLabel("Hasło:"), row, 2);
    gz->addWidget(epwd, row++, 3);
    gb_zmien->hide();
    lay->addWidget(gb_zmien);

    auto* odziez = new QGroupBox("| Odzież |", this);
    auto* go = new QGridLayout(odziez);
    ckg = Pole(odziez, "ckg", "3");
    ktow = Pole(odziez, "ktow", "T999");
    lblKtow = new QLabel("Towar na paragonie:", odziez);
    go->addWidget(new QLabel("Cena [zł] za 1kg:"), 0, 0);
    go->addWidget(ckg, 0, 1);
    go->addWidget(lblKtow, 0, 2);
    go->addWidget(ktow, 0, 3);
    // Focus out cuts this box to its first three lines; see eventFilter.
    ListaGrup = new QPlainTextEdit(odziez);
    ListaGrup->setObjectName("ListaGrup");
    ListaGrup->setMaximumHeight(70);
    ListaGrup->installEventFilter(this);
    edtAsort_NieOdziez = Pole(odziez, "edtAsort_NieOdziez", "2,26");
    // Document group codes and non-clothing assortments are shown for VaRar3 only.
    if (w == TPcmWariant::VaRar3) {
        go->addWidget(new QLabel("Kody grup dokumentów:"), 1, 0);
        go->addWidget(ListaGrup, 1, 1);
        go->addWidget(new QLabel("Asortymenty inne niż Odzież:"), 1, 2);
        go->addWidget(edtAsort_NieOdziez, 1, 3);
    } else {
        ListaGrup->hide();
        edtAsort_NieOdziez->hide();
    }
    lay->addWidget(odziez);
    if (rapKas)
        odziez->hide();

    lay->addWidget(new QLabel(rapKas ? "Lista zapisów do importu:" : "Raporty:"));
    dbg1 = new QTableWidget(this);
    dbg1->setObjectName("dbg1");
    dbg1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg1->installEventFilter(this);
    lay->addWidget(dbg1, 3);
    // Positions of the current report. It is hidden for RapKas, and PokazListe fills it only for
    // the other variants.
    dbg2 = new QTableWidget(this);
    dbg2->setObjectName("dbg2");
    dbg2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg2->installEventFilter(this);
    lay->addWidget(dbg2, 2);
    if (rapKas)
        dbg2->hide();
    lay->addWidget(new QLabel("Przebieg operacji:"));
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName("Memo2");
    Memo2->setReadOnly(true);
    lay->addWidget(Memo2, 2);
    resize(1100, 660);

    engine_.Ladowanie = true;
    engine_.OnLog = [this](const QString& s) { Memo2->appendPlainText(s); };
    engine_.OnPump = [] { QCoreApplication::processEvents(); };
    engine_.OnLista = [this] { PokazListe(); };
    engine_.OnWarning = [this](const QString& s) { Ui().Message(this, windowTitle(), s, UiService::Icon::Warning, UiService::Ok); };
    engine_.NowaSesja = [] { return SesjaZKontekstu(); };

    connect(Odswiez_dokumenty_btn, &QPushButton::clicked, this, &TFrmPcmImport::OdswiezClick);
    PrzyciskImportu(
        Importuj_dok, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { ImportujClick(); });
    // The stop flag is set when the click is handled, including while a run processes events
    // through OnPump.
    connect(Przerwij, &QPushButton::clicked, this, [this] { engine_.STOPFLAGA = 1; });
    connect(Zapisz_Konfiguracje, &QPushButton::clicked, this, [this] {
        KopiujDoSilnika();
        engine_.ZapiszUstawienia();
        // VaRar3 asks for the module to be started again and closes the window; RapKas hides the
        // settings group; VaRar2 stays as it is.
        if (engine_.Wariant == TPcmWariant::VaRar3) {
            Ui().Message(this, windowTitle(), "Teraz uruchom moduł ponownie aby załadować nowe ustawienia...",
                         UiService::Icon::Warning, UiService::Ok);
            close();
        } else if (engine_.Wariant == TPcmWariant::RapKas) {
            gb_zmien->hide();
        }
    });
    connect(btnZmienTowar, &QPushButton::clicked, this, [this] {
        gb_zmien->show();
        gb_zmien->raise();
    });
    // In the step-by-step mode only the refresh button is hidden; the import button stays.
    connect(cbAutomat, &QCheckBox::toggled, this, [this](bool on) { Odswiez_dokumenty_btn->setVisible(!on); });
    connect(tylko_sklep, &QLineEdit::textChanged, this,
            [this](const QString& t) { wczorajszy_raport->setEnabled(!t.trimmed().isEmpty()); });
    PolaczWyborTowaru();
    // Moves aq1 to the clicked row by walking from First. For r 2 that is First, Next, Next, the
    // third report. The positions for that report are then fetched and both tables redrawn.
    // Nothing happens while the list is closed.
    connect(dbg1, &QTableWidget::cellClicked, this, [this](int r, int) {
        // The list follows the row picked; its positions follow the list.
        if (!engine_.aq1.Active())
            return;
        engine_.aq1.First();
        for (int i = 0; i < r; ++i)
            engine_.aq1.Next();
        KopiujDoSilnika();
        engine_.PobierzPozycje();
        PokazListe();
    });
}

TFrmPcmImport::~TFrmPcmImport()
{
    // Callbacks that reach the window's widgets or its message box are cleared before engine_ is
    // destroyed after this body.
    engine_.OnLog = nullptr;
    engine_.OnLista = nullptr;
    engine_.OnWarning = nullptr;
}

bool TFrmPcmImport::eventFilter(QObject* o, QEvent* e)
{
    // Enter or Return in either table runs the import, and the key is consumed.
    if ((o == dbg1 || o == dbg2) && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Importuj_dok->click();
            return true;
        }
    }
    // On focus out the group codes are cut to three lines; four lines lose the last. The text is
    // rewritten only when something was cut.
    if (o == ListaGrup && e->type() == QEvent::FocusOut) {
        QStringList l = ListaGrup->toPlainText().split('\n');
        while (l.size() > 3)
            l.removeLast();
        if (l.join('\n') != ListaGrup->toPlainText())
            ListaGrup->setPlainText(l.join('\n'));
    }
    return QDialog::eventFilter(o, e);
}

void TFrmPcmImport::KopiujDoSilnika()
{
    engine_.ktow = ktow->text().trimmed();
    engine_.ckg = ckg->text().trimmed();
    engine_.eserwer = eserwer->text();
    engine_.ebaza = ebaza->text();
    engine_.euser = euser->text();
    engine_.epwd = epwd->text();
    engine_.ekarty = ekarty->text().trimmed();
    engine_.edtAsort_NieOdziez = edtAsort_NieOdziez->text();
    // Splitting by newline keeps empty lines as empty entries.
    engine_.ListaGrup = ListaGrup->toPlainText().split('\n');
    engine_.epfx = epfx->text();
    // The date is trimmed and passed through NormalizeDateStr before the engine gets it.
    engine_.edata = NormalizeDateStr(edata->text().trimmed());
    engine_.tylko_sklep = tylko_sklep->text();
    engine_.wczorajszy_raport = wczorajszy_raport->isChecked();
    engine_.cbAutomat = cbAutomat->isChecked();
    if (engine_.Wariant != TPcmWariant::RapKas && RDOK->text().toInt())
        engine_.Rodzaj = RDOK->text().toInt();
    engine_.Baza = DM ? &DM->AC : nullptr;
}

// Shows only the fields the settings file restores. The date, prefix, store filter and check boxes
// keep what the window holds.
void TFrmPcmImport::PokazPola()
{
    ktow->setText(engine_.ktow);
    ckg->setText(engine_.ckg);
    eserwer->setText(engine_.eserwer);
    ebaza->setText(engine_.ebaza);
    euser->setText(engine_.euser);
    epwd->setText(engine_.epwd);
    ekarty->setText(engine_.ekarty);
    edtAsort_NieOdziez->setText(engine_.edtAsort_NieOdziez);
    ListaGrup->setPlainText(engine_.ListaGrup.join('\n'));
}

void TFrmPcmImport::PokazListe()
{
    // fa is the invoice kind (302000) outside RapKas. It hides the payout columns and shows NIP
    // and the buyer's name; otherwise those two are hidden, which for RapKas matches no column.
    const bool fa = engine_.Rodzaj == 302000 && engine_.Wariant != TPcmWariant::RapKas;
    QList<Kolumna> kol = {{"DATA", "Data", Rodzaj::Dzien},
                          {"NR_SKLEPU", "Nr Sklepu"},
                          {"NR_KASY", "Nr Kasy"},
                          {"SPRZEDAZ_GOTOWKA", "Sprzedaż gotówka", Rodzaj::Kwota},
                          {"SPRZEDAZ_KARTA", "Sprzedaż karta", Rodzaj::Kwota},
                          {"WYPLATA", "Wypłata z kasy", Rodzaj::Kwota},
                          {"nrwyplaty", engine_.Wariant == TPcmWariant::RapKas ? "Nr Dok. Wypłaty" : "Nr Dok. Wyp."},
                          {"dokid", "ID PCMarket"},
                          {"nrdok", "Nr Dok. PCMarket"},
                          {"snazwa", "Adres sklepu"},
                          {"SPRZEDAZ", "Sprzedaż", Rodzaj::Kwota},
                          {"magid", "Mag. Id"}};
    if (engine_.Wariant != TPcmWariant::RapKas)
        kol << Kolumna{"NIP", "NIP"} << Kolumna{"knazwa", "Nazwa Kontrahenta"};
    QSet<QString> ukryte;
    if (fa)
        ukryte << "WYPLATA" << "nrwyplaty";
    else
        ukryte << "NIP" << "knazwa";
    WypelnijTabele(dbg1, engine_.aq1, kol, ukryte);
    if (engine_.Wariant != TPcmWariant::RapKas)
        WypelnijTabele(dbg2, engine_.aq2,
                       {{"Kod", "Kod"},
                        {"ilosc", "Ilość", Rodzaj::Liczba},
                        {"WartoscNetto", "Wartość Netto", Rodzaj::Kwota},
                        {"Stawka", "St. Vat", Rodzaj::Liczba},
                        {"WartoscBrutto", "Wartość Brutto", Rodzaj::Kwota},
                        {"Nazwa", "Nazwa"},
                        {"Magid", "Mag. Id"}},
                       {});
}

// A refresh error is only logged; unlike TFrmVaRar, no box is shown and no mode is changed.
void TFrmPcmImport::OdswiezClick()
{
    KopiujDoSilnika();
    try {
        engine_.Odswiez();
    } catch (const QzError& e) {
        engine_.WriteLog("Błąd: " + e.Message());
    }
}

void TFrmPcmImport::ImportujClick()
{
    KopiujDoSilnika();
    // Hiding the import button during the run keeps a second run from starting from it while
    // events are processed.
    Importuj_dok->hide();
    if (cbAutomat->isChecked())
        Odswiez_dokumenty_btn->hide();
    // A run that stopped (an error no later report escapes, or the list
    // could not be read on) ends in the shared routine's box: what it read
    // before is accounted, the rest of the list was not read.
    const auto log = [this](const QString& l) { engine_.WriteLog(l); };
    // wImporcie_ tells closeEvent that a run is on. A window closed meanwhile has its list closed
    // here once the run has returned.
    wImporcie_ = true;
    const bool przeszedl = PrzebiegImportu(this, engine_.Rozliczenie, [this] { engine_.Importuj(); }, log);
    wImporcie_ = false;
    if (!isVisible())
        engine_.aq1.Close();  // closed during the run: the list is let go now
    Importuj_dok->show();
    Odswiez_dokumenty_btn->setVisible(!cbAutomat->isChecked());
    // The "yesterday" choice is unchecked after every run, whether or not it went through.
    wczorajszy_raport->setChecked(false);
    if (przeszedl)
        ZakonczImport(this, engine_.Rozliczenie, log);
}

void TFrmPcmImport::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    LogToFile(engine_.Nazwa() + " running...");
    engine_.Ladowanie = false;
    // The import date defaults to yesterday in dd.MM.yyyy.
    edata->setText(QDate::currentDate().addDays(-1).toString("dd.MM.yyyy"));
    PolaczAC([this](const QString& s) { engine_.WriteLog(s); });
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& x) {
        engine_.WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: " + Cytat(x.Message()));
    }
    const QString pre = engine_.Wariant == TPcmWariant::VaRar3 ? "VaRar3: " : "";
    if (engine_.Wariant == TPcmWariant::RapKas) {
        lblKarty->hide();
        ekarty->hide();
    } else {
        // Only RDOK "302000" gives invoices; "305000", "0" or anything else gives 305000. Invoices
        // relabel the window and hide the card customer field.
        engine_.Rodzaj = RDOK->text().toInt() == 302000 ? 302000 : 305000;
        if (engine_.Rodzaj == 302000) {
            setWindowTitle(pre + "Import raportów kasowych z bazy PCMarket jako FA w Optimie");
            lblKtow->setText("Towar na fakturze:");
            Odswiez_dokumenty_btn->setText("Odswież faktury");
            Importuj_dok->setText("Importuj fakturę");
            lblKarty->hide();
            ekarty->hide();
        } else {
            setWindowTitle(pre + "Import Raportów kasowych z bazy PCMarket jako PA w Optimie");
        }
    }
    try {
        DopiszWersjeDoTytulu(this);
    } catch (const QzError&) {
    }
    if (engine_.Wariant != TPcmWariant::RapKas)
        PrzygotujTowary(dbGrupa, dbTowar);
    // Settings are loaded and shown before the PCMarket connection is made, so Polacz uses the
    // stored server, database and login. Its result is not checked here.
    engine_.WczytajUstawienia();
    PokazPola();
    engine_.Polacz();
    KopiujDoSilnika();
}

void TFrmPcmImport::closeEvent(QCloseEvent* e)
{
    // The program closing the window (a later call from the ERP) is not the
    // person's stop: the run reads the program's flag and names its reason.
    if (!ProgramZamykaOkna())
        engine_.STOPFLAGA = 1;
    // A run on (the close came through its processing of events) still
    // builds its current report from the list: the list is closed when the
    // run has stopped after that report, not under it.
    if (!wImporcie_)
        engine_.aq1.Close();
    QDialog::closeEvent(e);
}
