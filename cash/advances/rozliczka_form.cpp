/*
 * Shows a cash advance and lets the user list the expenses against it, then create the KP or KW
 * record that settles the difference and print the settlement as a PDF. On first show the window
 * connects to the Optima database, fills the two definition combos, loads the advance and its list
 * into `engine_` (a TRozliczka) and preselects the definitions stored in "defdok.txt". Each cell
 * edit or deletion goes through `engine_`, and PrzeliczRozliczenie then recomputes and redraws the
 * table, labels and buttons. Once a settling number is shown, editing, deleting and creating are
 * switched off and printing is switched on. Zamknij runs once, from done or the destructor, to
 * write the list file.
 */
#include "cash/advances/rozliczka_form.h"
#include "common/orvform.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/wyborlisty.h"
#include "platform/shell/ui_service.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Every field the window only displays is built here: read-only, with an object name.
QLineEdit* ReadOnlyEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

// Info and Blad show a modal message with only an OK button: an information box titled "QZ", and a
// critical box titled "Błąd".
void Info(QWidget* w, const QString& text)
{
    Ui().Message(w, "QZ", text, UiService::Icon::Information, UiService::Ok);
}

void Blad(QWidget* w, const QString& text)
{
    Ui().Message(w, QStringLiteral("Błąd"), text, UiService::Icon::Critical, UiService::Ok);
}

}  // namespace

TFrmRozliczka::TFrmRozliczka(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmRozliczka");
    setWindowTitle(QStringLiteral("Rozliczanie zaliczki wydanej pracownikowi"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(760, 640);
    // Adding the version to the title and bringing the window to the front are both best effort: a
    // QzError from either is swallowed and the window stays as it is.
    try {
        DopiszWersjeDoTytulu(this);
    } catch (const QzError&) {
    }
    TRozliczka::ZapiszLogRozliczki("fmc1:" + windowTitle());

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* tytul = new QLabel(QStringLiteral("ROZLICZENIE ZALICZKI Nr:"));
    QFont big = tytul->font();
    // This 1.4-times, bold font is shared by the number label, the DO ZWROTU/DO WYPŁATY label and
    // the amount field.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    tytul->setFont(big);
    rzn = new QLabel;
    rzn->setObjectName("rzn");
    rzn->setFont(big);
    top->addWidget(tytul);
    top->addWidget(rzn, 1);
    root->addLayout(top);

    auto* gz = new QGroupBox(QStringLiteral("| ZALICZKA |"));
    auto* gl = new QGridLayout(gz);
    zaliczkobiorca = ReadOnlyEdit("zaliczkobiorca");
    dokumentzaliczki = ReadOnlyEdit("dokumentzaliczki");
    kwotazaliczki = ReadOnlyEdit("kwotazaliczki");
    kwotazaliczki->setAlignment(Qt::AlignRight);
    dzienZaliczki = ReadOnlyEdit("dzienZaliczki");
    lblKwota = new QLabel(QStringLiteral("Kwota [PLN]:"));
    lblKwota->setObjectName("lblKwota");
    gl->addWidget(new QLabel(QStringLiteral("Zaliczkę pobrał:")), 0, 0);
    gl->addWidget(zaliczkobiorca, 0, 1);
    gl->addWidget(new QLabel(QStringLiteral("Dokument:")), 0, 2);
    gl->addWidget(dokumentzaliczki, 0, 3);
    gl->addWidget(lblKwota, 1, 0);
    gl->addWidget(kwotazaliczki, 1, 1);
    gl->addWidget(new QLabel(QStringLiteral("Wypłacono dnia:")), 1, 2);
    gl->addWidget(dzienZaliczki, 1, 3);
    root->addWidget(gz);

    auto* gr = new QGroupBox(QStringLiteral("| ROZLICZENIE |"));
    auto* rl = new QGridLayout(gr);
    rl->addWidget(new QLabel(QStringLiteral("Zestawienie wydatków:")), 0, 0, 1, 4);
    // Three columns: lp, description and amount. PokazListe never makes lp editable.
    dbg = new QTableWidget(0, 3);
    dbg->setObjectName("dbg");
    dbg->setHorizontalHeaderLabels({"lp", "Opis Dokumentu", "Kwota"});
    dbg->verticalHeader()->hide();
    dbg->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    dbg->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    dbg->setColumnWidth(2, 120);
    dbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row-deletion action added below becomes the table's right-click menu.
    dbg->setContextMenuPolicy(Qt::ActionsContextMenu);
    Usutenwiersz1 = new QAction(QStringLiteral("Usuń ten wiersz"), dbg);
    Usutenwiersz1->setObjectName("Usutenwiersz1");
    dbg->addAction(Usutenwiersz1);
    rl->addWidget(dbg, 1, 0, 1, 4);
    razemLbl = new QLabel(QStringLiteral("Łącznie: 0,00 zł"));
    razemLbl->setObjectName("razemLbl");
    razemLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rl->addWidget(razemLbl, 2, 0, 1, 4);

    rl->addWidget(new QLabel(QStringLiteral("Definicja KP:")), 3, 0);
    dbKP = new QComboBox;
    dbKP->setObjectName("dbKP");
    rl->addWidget(dbKP, 3, 1);
    rl->addWidget(new QLabel(QStringLiteral("Definicja KW:")), 3, 2);
    dbKW = new QComboBox;
    dbKW->setObjectName("dbKW");
    rl->addWidget(dbKW, 3, 3);

    lblDoWyp = new QLabel(QStringLiteral("DO ZWROTU:"));
    lblDoWyp->setObjectName("lblDoWyp");
    lblDoWyp->setFont(big);
    dowyplaty = ReadOnlyEdit("dowyplaty");
    dowyplaty->setAlignment(Qt::AlignRight);
    dowyplaty->setFont(big);
    auto* dw = new QHBoxLayout;
    dw->addWidget(lblDoWyp);
    dw->addWidget(dowyplaty, 1);
    dw->addWidget(new QLabel(QStringLiteral("zł")));
    rl->addLayout(dw, 4, 0, 1, 4);

    auto* dl = new QHBoxLayout;
    dl->addWidget(new QLabel(QStringLiteral("DOKUMENT:")));
    dokumentzwrotu = ReadOnlyEdit("dokumentzwrotu");
    dl->addWidget(dokumentzwrotu, 1);
    // PrzeliczRozliczenie replaces this text with PrzyciskUtworz. GotowoscUtworz reads the text's
    // last letters to choose which combo must have a selection, so the text has to end in "KP" or
    // "KW".
    Button3 = new QPushButton(QStringLiteral("Utwórz KP"));
    Button3->setObjectName("Button3");
    dl->addWidget(Button3);
    Button1 = new QPushButton(QStringLiteral("Drukuj"));
    Button1->setObjectName("Button1");
    // Printing stays off until a settling number is shown; PrzeliczRozliczenie and Button3Click
    // turn it on.
    Button1->setEnabled(false);
    PowodNieaktywnego(Button1, QStringLiteral("Dostępny po utworzeniu dokumentu rozliczenia."));
    dl->addWidget(Button1);
    rl->addLayout(dl, 5, 0, 1, 4);
    root->addWidget(gr, 1);

    // Button2 and Memo1 are never shown. Button2Click is also called directly, and Memo1 receives
    // the two definition ids read from "defdok.txt".
    Button2 = new QPushButton(QStringLiteral("Pokaż dane"), this);
    Button2->setObjectName("Button2");
    Button2->hide();
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->hide();

    // By default the printout opens in the system's PDF viewer. Button1Click calls OnPodglad only
    // when it is set, so it can be replaced or cleared.
    OnPodglad = [](const QString& pdf) { QDesktopServices::openUrl(QUrl::fromLocalFile(pdf)); };
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    // The document is made from the definition chosen for it: until one is
    // chosen the button waits and says why.
    for (QComboBox* def : {dbKP, dbKW})
        connect(def, &QComboBox::currentIndexChanged, this, [this](int) { GotowoscUtworz(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Usutenwiersz1, &QAction::triggered, this, [this] { Usutenwiersz1Click(); });
    // cellChanged also fires for changes made by code. PokazListe therefore blocks signals and
    // sets filling_, so only the user's edits reach KomorkaZmieniona.
    connect(dbg, &QTableWidget::cellChanged, this, [this](int r, int c) { KomorkaZmieniona(r, c); });
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
}

TFrmRozliczka::~TFrmRozliczka()
{
    // Zamknij is guarded by closed_, so after done() the destructor does not write the list a
    // second time.
    Zamknij();
}

// showEvent runs on every show; shown_ limits loading to the first one.
void TFrmRozliczka::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    TRozliczka::ZapiszLogRozliczki("self.showing=true");
    // The combos must be filled before the stored ids can be selected in them.
    WczytajDaneRaportu();
    // The definitions last used.
    const auto [kp, kw] = TRozliczka::CzytajDefDok();
    Memo1->setPlainText(QString("%1\n%2").arg(kp).arg(kw));
    // A stored -1 (no definition) is passed as an empty QVariant instead of as an id.
    WybierzNaStarcie(dbKP, kp >= 0 ? QVariant(kp) : QVariant(), Qt::UserRole);
    WybierzNaStarcie(dbKW, kw >= 0 ? QVariant(kw) : QVariant(), Qt::UserRole);
    // This runs after the preselection, so Button3's state matches the definitions actually
    // chosen.
    GotowoscUtworz();
}

void TFrmRozliczka::WczytajDaneRaportu()
{
    // Without OptimaObj nothing is connected, and Button2Click returns at once, so the window
    // stays empty.
    if (OptimaObj) {
        try {
            // The connection is closed before its string is set, so it reopens on the current
            // object's database.
            DM->AC.Close();
            DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            DM->AC.Open();
            TRozliczka::ZapiszLogRozliczki("AC.connected!");
            // Fills a combo with the definitions of class 201 or 202 whose DDF_KierunekOrg equals
            // `kierunek` (1 for KP, -1 for KW). Each item shows DDf_Symbol and carries DDf_ddfID
            // as Qt::UserRole data. The index is then set to -1, so the stored id or the user
            // makes the choice.
            auto fill = [](QComboBox* box, TAdoQuery& q, int kierunek) {
                q.Close();
                q.ClearParams();
                q.SetSQL(QStringLiteral("select * FROM [CDN].[DokDefinicje]  ") +
                         "  where (DDf_Klasa=201 or DDf_Klasa=202) and DDF_KierunekOrg=" + QString::number(kierunek));
                q.Open();
                box->clear();
                for (q.First(); !q.Eof(); q.Next())
                    box->addItem(q.AsString("DDf_Symbol"), q.Value("DDf_ddfID").toLongLong());
                box->setCurrentIndex(-1);
            };
            fill(dbKP, DM->AQc2, 1);
            fill(dbKW, DM->AQc3, -1);
        } catch (const QzError& e) {
            LogToFile("Rozliczka: " + e.Message());
            Blad(this, QStringLiteral("Błąd połączenia z bazą Optimy: \"") + e.Message() + "\"");
        }
    }
    Button2Click();
}

void TFrmRozliczka::Button2Click()
{
    if (!OptimaObj)
        return;
    try {
        // If loading throws, the error is shown and the fields below are still filled from
        // whatever `engine_` holds.
        engine_.Wczytaj(OptimaObj->DokHaMag());
    } catch (const QzError& e) {
        TRozliczka::ZapiszLogRozliczki("cds.e:" + e.Message());
        LogToFile("Rozliczka: " + e.Message());
        Blad(this, e.Message());
    }
    const auto& z = engine_.Zaliczka();
    dokumentzaliczki->setText(z.NumerPelny);
    QString n = z.NumerPelny;
    // The heading shows the number with every "/" replaced by "_", e.g. "KW/5/A" becomes "KW_5_A".
    rzn->setText(n.replace('/', '_'));
    zaliczkobiorca->setText(z.Zaliczkobiorca.trimmed());
    kwotazaliczki->setText(TRozliczka::Kwota(z.Kwota));
    // An invalid date is shown as an empty field.
    dzienZaliczki->setText(z.DataDok.isValid() ? z.DataDok.toString("dd.MM.yyyy") : QString());
    lblKwota->setText("Kwota [" + z.Waluta + "]:");
    dokumentzwrotu->setText(engine_.DokumentZwrotu());
    PrzeliczRozliczenie();
}

void TFrmRozliczka::PokazListe()
{
    const QSignalBlocker b(dbg);
    filling_ = true;
    const auto& w = engine_.Wydatki();
    const bool otwarta = !engine_.Rozliczona();
    // An open list gets one blank row at the end for a new expense, e.g. 3 expenses give 4 rows. A
    // settled list gets no blank row and no editable cells.
    dbg->setRowCount(int(w.size()) + (otwarta ? 1 : 0));
    auto cell = [this, otwarta](int r, int c, const QString& t, bool editable) {
        auto* it = new QTableWidgetItem(t);
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (editable && otwarta)
            f |= Qt::ItemIsEditable;
        it->setFlags(f);
        // Every column except the description is right-aligned.
        if (c != 1)
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dbg->setItem(r, c, it);
    };
    for (int i = 0; i < w.size(); ++i) {
        cell(i, 0, QString::number(w[i].lp), false);
        cell(i, 1, w[i].OpisDokumentu, true);
        cell(i, 2, TRozliczka::Kwota(w[i].Kwota), true);
    }
    if (otwarta) {
        const int r = int(w.size());
        cell(r, 0, QString(), false);
        cell(r, 1, QString(), true);
        cell(r, 2, QString(), true);
    }
    filling_ = false;
}

void TFrmRozliczka::KomorkaZmieniona(int row, int column)
{
    // Column 0 holds only lp, so a change there is ignored.
    if (filling_ || column == 0)
        return;
    const QString opis = dbg->item(row, 1) ? dbg->item(row, 1)->text().trimmed() : QString();
    const QString kwotaTxt = dbg->item(row, 2) ? dbg->item(row, 2)->text().trimmed() : QString();
    // A row at or past the list's size is the blank row, i.e. a new expense.
    const bool nowy = row >= engine_.Wydatki().size();
    double kwota = 0;
    if (nowy && kwotaTxt.isEmpty())
        return;  // the amount is required: the row waits for it
    // A changed description keeps the amount as it is (the cell shows it rounded to grosze).
    if (!nowy && column == 1) {
        try {
            engine_.ZmienWydatek(row, opis, engine_.Wydatki()[row].Kwota);
        } catch (const QzError& e) {
            Blad(this, e.Message());
        }
        PrzeliczRozliczenie();
        return;
    }
    // An unreadable amount brings a warning. The table is then rebuilt from `engine_`, which
    // removes the bad text and restores the stored values.
    if (!TRozliczka::CzytajKwote(kwotaTxt, kwota)) {
        Ui().Message(this, "QZ", QStringLiteral("Nieprawidłowa kwota: \"") + kwotaTxt + "\". Wpisz liczbę, np. 30,5.",
                     UiService::Icon::Warning, UiService::Ok);
        PokazListe();
        if (nowy) {
            // What was typed as the description stays.
            const QSignalBlocker b(dbg);
            if (auto* it = dbg->item(row, 1))
                it->setText(opis);
        }
        return;
    }
    // Engine errors are shown. PrzeliczRozliczenie runs either way, so the table again matches
    // `engine_`.
    try {
        if (nowy)
            engine_.DodajWydatek(opis, kwota);
        else
            engine_.ZmienWydatek(row, opis, kwota);
    } catch (const QzError& e) {
        Blad(this, e.Message());
    }
    PrzeliczRozliczenie();
}

void TFrmRozliczka::Usutenwiersz1Click()
{
    // The blank row and "no selection" (-1) delete nothing, but the table is still redrawn.
    const int r = dbg->currentRow();
    if (r >= 0 && r < engine_.Wydatki().size()) {
        try {
            engine_.UsunWydatek(r);
        } catch (const QzError& e) {
            Blad(this, e.Message());
        }
    }
    PrzeliczRozliczenie();
}

void TFrmRozliczka::PrzeliczRozliczenie()
{
    // Przelicz runs before PokazListe, so the table shows the renumbered lp and the new totals.
    engine_.Przelicz();
    PokazListe();
    razemLbl->setText(engine_.RazemTekst());
    lblDoWyp->setText(engine_.EtykietaDoWyplaty());
    dowyplaty->setText(TRozliczka::Kwota(engine_.DoWyplaty()));
    Button3->setText(engine_.PrzyciskUtworz());
    TRozliczka::ZapiszLogRozliczki("pzw4");
    GotowoscUtworz();
    // GotowoscUtworz returns early once a number is shown, so this block alone locks the window:
    // no creating, no editing, no deleting, printing on.
    if (!dokumentzwrotu->text().isEmpty()) {
        Button3->setEnabled(false);
        Button1->setEnabled(true);
        dbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Usutenwiersz1->setEnabled(false);
    }
    TRozliczka::ZapiszLogRozliczki("pzw5");
}

void TFrmRozliczka::GotowoscUtworz()
{
    if (!dokumentzwrotu->text().isEmpty())
        return;
    // Button3's text says which record would be created ("Utwórz KP" gives dbKP), and so which
    // combo must have a selection.
    const bool kp = Button3->text().endsWith(QStringLiteral("KP"));
    const bool wybrana = (kp ? dbKP : dbKW)->currentIndex() >= 0;
    Button3->setEnabled(wybrana);
    // The tooltip explains why the button is off and is cleared once it is on.
    Button3->setToolTip(wybrana ? QString()
                                : QStringLiteral("Wybierz definicję dokumentu („Definicja %1:”) - według niej powstanie "
                                                 "dokument.")
                                      .arg(kp ? "KP" : "KW"));
}

void TFrmRozliczka::Button3Click()
{
    // An empty list makes no record.
    if (engine_.Wydatki().isEmpty()) {
        Info(this, QStringLiteral("...Nie ma z czego tworzyć dokumentu..."));
        return;
    }
    const QVariant sesja = OptimaObj ? OptimaObj->Sesja() : QVariant();
    try {
        // Both combos' symbols are passed; per the engine's declaration, the record is created
        // with the definitions of these symbols.
        const QString numer = engine_.UtworzDokument(sesja, dbKP->currentText(), dbKW->currentText());
        dokumentzwrotu->setText(numer);
    } catch (const QzError& e) {
        LogToFile("Rozliczka: " + e.Message());
        // If the engine already holds a number, the record exists. The window then shows that
        // number and locks itself like after a success, but still reports the error.
        if (engine_.Rozliczona()) {
            // The record exists; only the list file could not be written.
            dokumentzwrotu->setText(engine_.DokumentZwrotu());
            PrzeliczRozliczenie();
        }
        Blad(this, e.Message());
        return;
    }
    Button1->setEnabled(true);
    // This runs after the number is set, so the list locks and printing turns on.
    PrzeliczRozliczenie();
    Info(this, QStringLiteral("Utworzono dokument."));
    Button3->setEnabled(false);
    // The ids of both definitions, or -1 for an empty combo, are stored only after a success, for
    // preselection next time.
    const qint64 kp = dbKP->currentIndex() >= 0 ? dbKP->currentData().toLongLong() : -1;
    const qint64 kw = dbKW->currentIndex() >= 0 ? dbKW->currentData().toLongLong() : -1;
    TRozliczka::ZapiszDefDok(kp, kw);
}

void TFrmRozliczka::Button1Click()
{
    // Printing needs both expenses and a shown settling number.
    if (engine_.Wydatki().isEmpty() || dokumentzwrotu->text().isEmpty()) {
        Info(this, QStringLiteral("...Nie ma czego drukować..."));
        return;
    }
    QString n = engine_.Zaliczka().NumerPelny;
    // Both "/" and "\" become "_", e.g. "KW/5/A" gives "<DataDir>/xml/KW_5_A.pdf". Printing the
    // same advance again writes over that file.
    n.replace('/', '_').replace('\\', '_');
    const QString pdf = DataDir + "/xml/" + n + ".pdf";
    try {
        engine_.DrukujPdf(pdf);
        ostatniWydruk_ = pdf;
        LogToFile("Rozliczka: wydruk " + pdf);
        // Said before the viewer opens: without a PDF viewer nothing else shows where the file went.
        Info(this, QStringLiteral("Wydruk rozliczenia zapisano w pliku ") + pdf);
        if (OnPodglad)
            OnPodglad(pdf);
    } catch (const QzError& e) {
        TRozliczka::ZapiszLogRozliczki("rvp.e:" + e.Message());
        Ui().Message(this, "QZ", QStringLiteral("Nie udało się przygotować wydruku: ") + e.Message(),
                     UiService::Icon::Warning, UiService::Ok);
    }
}

// Called from done and from the destructor; closed_ makes it run only once. ZamknijListe writes
// the file only when the list changed or the file does not exist yet.
void TFrmRozliczka::Zamknij()
{
    if (closed_)
        return;
    closed_ = true;
    TRozliczka::ZapiszLogRozliczki("f1");
    try {
        engine_.ZamknijListe();
        TRozliczka::ZapiszLogRozliczki("f2");
    } catch (const QzError& e) {
        TRozliczka::ZapiszLogRozliczki("f3:" + e.Message());
        LogToFile("Rozliczka: " + e.Message());
        // An error box appears only while the window is visible. When called from the destructor
        // after the window is hidden, the error is only logged.
        if (isVisible())
            Blad(this, e.Message());
    }
    TRozliczka::ZapiszLogRozliczki("f4");
}

// done covers accept, reject and closing the window. Zamknij runs before QDialog::done, while the
// window is still visible, so a write error can still be shown.
void TFrmRozliczka::done(int r)
{
    Zamknij();
    QDialog::done(r);
}
