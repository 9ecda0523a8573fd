/*
 * Shows the bank statement import dialog and a list model that displays a statement's lines
 * without copying them into an edit box. TLinieListy keeps the texts it is given plus two parallel
 * vectors: one holds each line's text index and the other its start offset, so a line is cut out
 * only when a view asks for it. The dialog wires the engine's callbacks into the log memo, the
 * line list and the progress bar, and copies control values into the engine before saving or
 * importing. Choosing a file enables only the import button that matches the chosen filter. An
 * import disables every button, runs the engine, then restores each button's earlier state.
 */
#include "cash/bank/razoziz_form.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/shell/ui_service.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A line longer than this (no statement has one) is shown cut, with "…".
constexpr qsizetype kNajdluzszaPokazana = 4096;

// The order here is the order of Przyciski(): Button1Click uses the 1-based filter number the file
// dialog reports to pick the button to enable, so the two lists must change together.
const char* kFiltry[6] = {"Pliki eksportu z mBanku MBiznes (*.csv)", "Pliki SIMP z ING format MT940 (*.mt *.sta)",
                          "Pliki eksportu z mBanku MultiPlus (*.csv)", "Pliki SIMP z PKO BP (*.mt *.sta)",
                          "Plik SIMP z ING format sta/OWI1 (*.sta)", "Plik eksportu Santander Euronet (*.csv)"};
}

int TLinieListy::rowCount(const QModelIndex& parent) const
{
    // The model is a flat list: only the invisible root has rows, and any valid parent has none.
    return parent.isValid() ? 0 : int(od_.size());
}

QString TLinieListy::Linia(qsizetype i) const
{
    // A row out of range gives an empty string instead of failing.
    if (i < 0 || i >= qsizetype(od_.size()))
        return QString();
    const QString& t = teksty_[tekst_[size_t(i)]];
    const qsizetype od = od_[size_t(i)];
    // A line ends just before the next line's start only when that next line comes from the same
    // text; otherwise it runs to the end of its own text.
    const bool dalej = i + 1 < qsizetype(od_.size()) && tekst_[size_t(i) + 1] == tekst_[size_t(i)];
    const qsizetype dlugosc = (dalej ? od_[size_t(i) + 1] - 1 : t.size()) - od;
    // Longer lines show their first 4096 characters followed by an ellipsis character.
    if (dlugosc > kNajdluzszaPokazana)
        return t.mid(od, kNajdluzszaPokazana) + QChar(0x2026);
    return t.mid(od, dlugosc);
}

QVariant TLinieListy::data(const QModelIndex& index, int role) const
{
    // The tooltip shows the same text as the row, so a line too wide for the view can still be
    // read.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    return Linia(index.row());
}

void TLinieListy::Wyczysc()
{
    beginResetModel();
    teksty_.clear();
    // Swapping with an empty vector releases the capacity as well; clear() would keep the memory
    // of a large statement.
    std::vector<qint32>().swap(tekst_);
    std::vector<qint32>().swap(od_);
    endResetModel();
}

// Only appends. Callers either emptied both vectors first or pass the index of texts added after
// those already indexed.
void TLinieListy::Indeksuj(qsizetype od)
{
    // The lines of the texts from `od` on: where each starts. A text of the
    // engine is at most a bounded file, so its places fit 32 bits.
    for (qsizetype k = od; k < teksty_.size(); ++k) {
        const QString& t = teksty_[k];
        qsizetype p = 0;
        for (;;) {
            // Every text gives at least one line, even an empty text. A text ending in LF gives an
            // empty last line: "a\n" gives starts 0 and 2.
            tekst_.push_back(qint32(k));
            od_.push_back(qint32(p));
            const qsizetype lf = t.indexOf(u'\n', p);
            if (lf < 0)
                break;
            p = lf + 1;
        }
    }
}

void TLinieListy::Dopisz(const QString& tekst)
{
    const qsizetype przed = qsizetype(od_.size());
    // This count must equal what Indeksuj pushes (one per LF, plus one), so the row range
    // announced to views matches the rows that appear.
    const qsizetype nowe = tekst.count(u'\n') + 1;
    beginInsertRows(QModelIndex(), int(przed), int(przed + nowe - 1));
    teksty_.append(tekst);
    Indeksuj(teksty_.size() - 1);
    endInsertRows();
}

void TLinieListy::Ustaw(const QStringList& teksty)
{
    // A reset is announced instead of inserts because every existing line is replaced.
    beginResetModel();
    teksty_ = teksty;
    std::vector<qint32>().swap(tekst_);
    std::vector<qint32>().swap(od_);
    Indeksuj(0);
    endResetModel();
}

TFrmRaZozIz::TFrmRaZozIz(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmRaZozIz");
    setWindowTitle(QStringLiteral(
        "QZ:RaZozIz - Import wyciągów mBanku MBiznes,MultiPlus / ING MT940 SIMP do Comarch ERP Optima"));
    setFixedSize(1035, 586);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The controls go on two tabs: the import page and the log page. The engine's callbacks and
    // the button handlers are connected afterwards.
    auto* root = new QVBoxLayout(this);
    Strony = new QTabWidget(this);
    root->addWidget(Strony);

    auto* imp = new QWidget;
    auto* g = new QGridLayout(imp);
    // Puts the label in column 0 and the box in column 1 of the given grid row.
    auto combo = [&](const char* name, const char* label, int row) {
        auto* c = new QComboBox;
        c->setObjectName(name);
        c->setMaxVisibleItems(16);
        g->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        g->addWidget(c, row, 1);
        return c;
    };
    dbBANK = combo("dbBANK", "Bank macierzysty: ", 0);
    dbBANK->view()->setMinimumWidth(300);
    dbKP = combo("dbKP", "Definicja KP:", 1);
    dbKW = combo("dbKW", "Definicja KW:", 2);
    cb_blokuj_daty = new QCheckBox(QStringLiteral("Blokuj operacje (mBank) spoza zakresu raportu"));
    cb_blokuj_daty->setObjectName("cb_blokuj_daty");
    cb_blokuj_daty->setChecked(true);
    g->addWidget(cb_blokuj_daty, 3, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Płatne operacje banku macierzystego do rozpoznania:")), 4, 0, 1, 2);
    PlatneOperacje = new QPlainTextEdit;
    PlatneOperacje->setObjectName("PlatneOperacje");
    PlatneOperacje->setPlainText(TRaZozIz::DomyslnePlatneOperacje().join(u'\n'));
    PlatneOperacje->setToolTip(QStringLiteral(
        "Wpisane tutaj opisy operacji będą automatycznie przypisane do banku macierzystego jako kontrahenta, co daje "
        "duże możliwości do analizowania kosztów opłat bankowych w skali np. miesiąca czy roku..."));
    g->addWidget(PlatneOperacje, 5, 0, 1, 2);
    Button1 = new QPushButton(QStringLiteral("Wybierz plik"));
    Button1->setObjectName("Button1");
    g->addWidget(Button1, 6, 0);
    plik = new QLineEdit;
    plik->setObjectName("plik");
    auto* pl = new QHBoxLayout;
    pl->addWidget(new QLabel(QStringLiteral("Importowany plik:")));
    pl->addWidget(plik);
    g->addLayout(pl, 6, 1);
    // Import buttons start disabled, with the reason shown through PowodNieaktywnego, until a file
    // of their kind is chosen.
    auto button = [&](const char* name, const char* caption, int row, int col) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(name);
        b->setEnabled(false);
        PowodNieaktywnego(b, QStringLiteral("Dostępny po wybraniu pliku wyciągu tego banku (przycisk „Wybierz plik”)."));
        g->addWidget(b, row, col);
        return b;
    };
    Importuj = button("Importuj", "   Import    mBank csv", 7, 0);
    ImpINGMT940 = button("ImpINGMT940", "Import ING   MT940 SIMP", 7, 1);
    ImportMPbtn = button("ImportMPbtn", "   Import    MultiPlus csv", 8, 0);
    ImpMT940pkobp = button("ImpMT940pkobp", "Import PKO BP MT940 SIMP", 8, 1);
    ImpINGsta = button("ImpINGsta", "Import ING   OWI1 SIMP", 9, 0);
    ImpSantanderEuro = button("ImpSantanderEuro", "Import Santander Euronet", 9, 1);
    Przerwij = new QPushButton(QStringLiteral("Przerwij"));
    Przerwij->setObjectName("Przerwij");
    Przerwij->setEnabled(false);
    PowodNieaktywnego(Przerwij, QStringLiteral("Dostępny w trakcie importu."));
    g->addWidget(Przerwij, 10, 0);
    lista = new QListView;
    lista->setObjectName("lista");
    // The model is parented to the view, so it is deleted with it.
    listaLinii = new TLinieListy(lista);
    lista->setModel(listaLinii);
    lista->setUniformItemSizes(true);
    lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The lines chosen go to the clipboard as text, as from a memo.
    auto* kopiuj = new QAction(lista);
    kopiuj->setShortcut(QKeySequence::Copy);
    // WidgetShortcut limits the copy to when the list has focus, so Ctrl+C in the other edit boxes
    // keeps its usual meaning.
    kopiuj->setShortcutContext(Qt::WidgetShortcut);
    lista->addAction(kopiuj);
    connect(kopiuj, &QAction::triggered, this, [this] {
        QModelIndexList wybrane = lista->selectionModel()->selectedRows();
        // selectedRows comes in the order the rows were picked; sorting puts the copied lines back
        // in file order.
        std::sort(wybrane.begin(), wybrane.end());
        QStringList linie;
        for (const QModelIndex& i : wybrane)
            linie << listaLinii->Linia(i.row());
        QApplication::clipboard()->setText(linie.join(u'\n'));
    });
    g->addWidget(lista, 0, 2, 11, 1);
    g->setColumnStretch(2, 1);
    pg = new QProgressBar;
    pg->setObjectName("pg");
    g->addWidget(pg, 11, 0, 1, 3);
    Strony->addTab(imp, QStringLiteral("Import"));

    auto* logp = new QWidget;
    auto* lv = new QVBoxLayout(logp);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    lv->addWidget(Memo1);
    debug = new QCheckBox(QStringLiteral("Debug"));
    debug->setObjectName("debug");
    debug->setChecked(true);
    lv->addWidget(debug);
    Strony->addTab(logp, QStringLiteral("Log"));

    engine_.OnMemo1 = [this](const QString& t) { Memo1->appendPlainText(t); };
    engine_.OnListaLine = [this](const QString& t) { listaLinii->Dopisz(t); };
    // qMax keeps the maximum at least 1; a QProgressBar with range 0..0 shows a busy indicator
    // instead of a position.
    engine_.OnProgress = [this](int pos, int max) {
        pg->setMaximum(qMax(1, max));
        pg->setValue(pos);
    };
    // Processing events during a run lets the window repaint and lets a Przerwij click reach its
    // handler while the engine works.
    engine_.OnPump = [] { QApplication::processEvents(); };
    engine_.OnWarning = [this](const QString& t) {
        Ui().Message(this, QStringLiteral("Uwaga"), t, UiService::Icon::Warning, UiService::Ok);
    };
    engine_.OnShowLog = [this] { Strony->setCurrentIndex(1); };
    engine_.OnFinished = [this] { close(); };
    // Every run ends with its account: the lines in the log page and the
    // program log whatever the "Debug" box, then the end box.
    engine_.OnKoniec = [this](const TRozliczenieImportu& r) {
        const auto log = [this](const QString& t) {
            LogToFile(t);
            Memo1->appendPlainText(t);
        };
        // When the engine recorded a stop error, the run ends with that error and the engine's own
        // account, not the one passed in.
        if (!engine_.BladZatrzymania.isEmpty())
            ZakonczImportBledem(this, engine_.Rozliczenie, engine_.BladZatrzymania, log);
        else
            ZakonczImport(this, r, log);
    };

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    const QList<QPair<QPushButton*, TRodzajPliku>> akcje = {
        {Importuj, TRodzajPliku::MBiznes},   {ImpINGMT940, TRodzajPliku::IngMt940},
        {ImportMPbtn, TRodzajPliku::MultiPlus}, {ImpMT940pkobp, TRodzajPliku::PkoMt940},
        {ImpINGsta, TRodzajPliku::IngOwi1},  {ImpSantanderEuro, TRodzajPliku::Santander}};
    // Each import button gets the engine's account, a logger that writes to the program log and
    // the memo, and the click action for its file kind.
    for (const auto& [b, r] : akcje)
        PrzyciskImportu(
            b, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
            [this](const QString& t) {
                LogToFile(t);
                Memo1->appendPlainText(t);
            },
            [this, r = r] { ImportujClick(r); });
    // The engine reads STOPFLAGA during a run; ImportujClick resets it to 0 before each run.
    connect(Przerwij, &QPushButton::clicked, this, [this] { engine_.STOPFLAGA = 1; });
    connect(debug, &QCheckBox::toggled, this, [this](bool on) { engine_.Debug = on; });
    connect(dbKP, &QComboBox::currentIndexChanged, this, [this](int i) { engine_.WybranyKP = i; });
    connect(dbKW, &QComboBox::currentIndexChanged, this, [this](int i) { engine_.WybranyKW = i; });
    connect(dbBANK, &QComboBox::currentIndexChanged, this,
            [this](int i) { engine_.BankId = i >= 0 ? dbBANK->itemData(i).toInt() : 0; });
}

QList<QPushButton*> TFrmRaZozIz::Przyciski() const
{
    // Same order as kFiltry.
    return {Importuj, ImpINGMT940, ImportMPbtn, ImpMT940pkobp, ImpINGsta, ImpSantanderEuro};
}

void TFrmRaZozIz::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loading runs on the first show only; later shows just pass the event on.
    if (shown_)
        return;
    shown_ = true;
    // QzError from the title and foreground steps is ignored, so loading continues.
    try {
        DopiszWersjeDoTytulu(this);
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
    engine_.WczytajDaneRaportu(OptimaObj);
    for (const QString& l : engine_.Lista)
        listaLinii->Dopisz(l);
    // Emptied so that after an import a non-empty Lista means lines the run itself left there.
    engine_.Lista.clear();
    engine_.WczytajUstawienia();
    WypelnijListy();
}

void TFrmRaZozIz::WypelnijListy()
{
    // The saved choices are read first. Signals are blocked so that clearing and refilling the
    // boxes doesn't write index -1 back into the engine through the change handlers.
    const int bank = engine_.BankId, kp = engine_.WybranyKP, kw = engine_.WybranyKW;
    const QSignalBlocker b1(dbBANK), b2(dbKP), b3(dbKW);
    dbBANK->clear();
    for (const auto& b : engine_.Banki)
        dbBANK->addItem(b.nazwa, b.id);
    // The company's only bank is its parent bank until one is saved.
    const int wybrany = dbBANK->findData(bank) >= 0 || dbBANK->count() != 1 ? dbBANK->findData(bank) : 0;
    dbBANK->setCurrentIndex(wybrany);
    engine_.BankId = wybrany >= 0 ? dbBANK->itemData(wybrany).toInt() : 0;
    dbKP->clear();
    for (const auto& d : engine_.DefinicjeKP)
        dbKP->addItem(d.symbol, d.id);
    // KP and KW are restored by row number, not by id. The engine's values are not rewritten here;
    // KopiujUstawienia takes the boxes' rows later.
    dbKP->setCurrentIndex(kp);
    dbKW->clear();
    for (const auto& d : engine_.DefinicjeKW)
        dbKW->addItem(d.symbol, d.id);
    dbKW->setCurrentIndex(kw);
}

void TFrmRaZozIz::KopiujUstawienia()
{
    // One paid-operation description per line; empty lines stay as empty entries.
    engine_.PlatneOperacje = PlatneOperacje->toPlainText().split(u'\n');
    // Called before saving and before each import, so values without a change handler, such as
    // PlatneOperacje, reach the engine.
    engine_.Debug = debug->isChecked();
    engine_.WybranyKP = dbKP->currentIndex();
    engine_.WybranyKW = dbKW->currentIndex();
    engine_.BankId = dbBANK->currentIndex() >= 0 ? dbBANK->currentData().toInt() : 0;
}

void TFrmRaZozIz::Button1Click()
{
    QStringList f;
    for (const char* x : kFiltry)
        f << QString::fromUtf8(x);
    // Holds 1 before the call; afterwards it is read as the 1-based number of the filter chosen.
    int indeks = 1;
    const QString nazwa =
        Ui().OpenFileFiltered(this, QStringLiteral("Wybór pliku przelewu"), QStringLiteral("/"), f.join(";;"), &indeks);
    // On cancel nothing changes, and the buttons keep their state.
    if (nazwa.isEmpty())
        return;
    KopiujUstawienia();
    // A failed save is reported in the log, the memo and a box, but the chosen file is still
    // taken.
    try {
        engine_.ZapiszUstawienia();
    } catch (const QzError& e) {
        // The file is still chosen; the settings are said not to be kept.
        LogToFile(e.Message());
        Memo1->appendPlainText(e.Message());
        Ui().Message(this, windowTitle(), e.Message(), UiService::Icon::Warning, UiService::Ok);
    }
    plik->setText(nazwa);
    const auto przyciski = Przyciski();
    // Only the button matching the chosen filter is enabled; filter 2 (ING MT940) enables
    // ImpINGMT940. A number outside 1..6 leaves them all disabled.
    for (QPushButton* b : przyciski)
        b->setEnabled(false);
    if (indeks >= 1 && indeks <= przyciski.size())
        przyciski[indeks - 1]->setEnabled(true);
    engine_.LogDebug("Wybrano typ " + QString::number(indeks) + " oraz plik: " + nazwa);
}

void TFrmRaZozIz::ImportujClick(TRodzajPliku rodzaj)
{
    KopiujUstawienia();
    // Reset before the run, so a Przerwij click from an earlier run doesn't stop this one.
    engine_.STOPFLAGA = 0;
    Przerwij->setEnabled(true);
    const auto przyciski = Przyciski();
    // The enabled states are recorded so the same buttons are usable again after the run, however
    // it ends.
    QList<bool> bylo;
    for (QPushButton* b : przyciski) {
        bylo << b->isEnabled();
        b->setEnabled(false);
    }
    // The list is emptied so that Pusta() afterwards tells whether the run added lines of its own.
    listaLinii->Wyczysc();
    try {
        // Runs synchronously; OnPump keeps the window responsive meanwhile.
        engine_.Importuj(rodzaj, plik->text());
    } catch (const QzError& e) {
        // The engine's refusals end in its account; anything else that
        // reaches here is said in a box and the log, never an error report.
        const QString t = "Import nie został wykonany: " + e.Message();
        LogToFile(t);
        Memo1->appendPlainText(t);
        Strony->setCurrentIndex(1);
        Ui().Message(this, windowTitle(), t, UiService::Icon::Warning, UiService::Ok);
    }
    // The file as the engine holds it, when the run added no lines of its own.
    if (!engine_.Lista.isEmpty() && listaLinii->Pusta())
        listaLinii->Ustaw(engine_.Lista);
    // Same order as recorded above, since Przyciski() returns a fixed list.
    for (int i = 0; i < przyciski.size(); ++i)
        przyciski[i]->setEnabled(bylo[i]);
    Przerwij->setEnabled(false);
}
