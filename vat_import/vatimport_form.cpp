/*
 * Builds the dialog every VAT importer shares and binds its owned engine to it: the constructor
 * routes the engine's log lines, progress and event pumping into the memo, the bar and
 * YieldMessages, and the destructor cuts those links again. The payment table converts to and from
 * TMapaPlatnosci and keeps the loaded file rows as the base for a merging save. Runs started by
 * "Importuj" or by a run button, and the steps of their handlers, end through the engine's
 * Rozliczenie account. Closing sets the engine's stop flag and writes the map at most once.
 * TVatImportListForm swaps the code field for combos of the company's registers.
 */
#include "vat_import/vatimport_form.h"

#include "platform/db/dberror.h"

#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/shell/ui_service.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

TVatImportForm::TVatImportForm(std::unique_ptr<TVatImportEngine> engine, QList<TMapaPlatnosci::Row> domyslnaMapa,
                               QWidget* parent)
    : QDialog(parent), engine_(std::move(engine))
{
    // Sets the object name and hands back the same pointer with its own type, so each widget is
    // created, named and stored in one line.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    Button2 = named(new QPushButton("Importuj", this), "Button2");
    Button1 = named(new QPushButton("Przerwij", this), "Button1");
    // Przerwij stays off outside a run; PrzyciskPrzebiegu turns it on only for the time a run
    // button's handler runs.
    Button1->setEnabled(false);
    PowodNieaktywnego(Button1, "Dostępny w trakcie importu.");
    Memo2 = named(new QPlainTextEdit(this), "Memo2");
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    pg = named(new QProgressBar(this), "pg");
    pg->setValue(0);
    Label1 = named(new QLabel("Mapowanie form płatności:", this), "Label1");
    MapaPlatnosci = named(new QTableWidget(0, 2, this), "MapaPlatnosci");
    MapaPlatnosci->setHorizontalHeaderLabels({"Źródłowa", "W Optimie"});
    MapaPlatnosci->horizontalHeader()->setStretchLastSection(true);
    MapaPlatnosci->verticalHeader()->setVisible(false);
    Label2 = named(new QLabel("Rozpocznij od dokumentu:", this), "Label2");
    SkipToDoc = named(new QLineEdit(this), "SkipToDoc");
    SkipToDoc->setToolTip("Jeśli wypełnisz to pole - import rozpocznie się dopiero po napotkaniu tego dokumentu "
                          "(włącznie z nim)");
    // The start-from-document field and its label exist for every importer but stay hidden here;
    // they are public, so an importer can show them.
    Label2->setVisible(false);
    SkipToDoc->setVisible(false);
    LblKodRej = named(new QLabel("Kod rejestru w Optimie:", this), "LblKodRej");
    KodRej = named(new QLineEdit(this), "KodRej");
    RDOK = named(new QLineEdit(this), "RDOK");
    // RDOK is created hidden and is not placed in any layout.
    RDOK->setVisible(false);
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    // The tick only lets pending events through; the timer firing at all does that.
    connect(Timer1, &QTimer::timeout, this, [] {});
    Timer1->start();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    // Left empty here; TVatImportListForm puts its register combos into it through Gora(), between
    // the buttons and the options group.
    gora_ = new QGridLayout;
    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    opcje_ = new QGridLayout(GroupBox1);
    opcje_->addWidget(LblKodRej, 0, 0);
    opcje_->addWidget(KodRej, 0, 1);
    opcje_->addWidget(Label1, 1, 0, 1, 2);
    opcje_->addWidget(MapaPlatnosci, 2, 0, 1, 2);
    opcje_->addWidget(Label2, 3, 0);
    opcje_->addWidget(SkipToDoc, 3, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addLayout(gora_);
    main->addWidget(GroupBox1);
    main->addWidget(Memo2, 1);
    main->addWidget(pg);
    resize(760, 560);

    // The table starts from the rows the importer passes in, with an empty base; PrzygotujOkno
    // later replaces them with the file's rows when the file can be read.
    UstawMape(TMapaPlatnosci(std::move(domyslnaMapa)));
    // Sets the same stop flag that closeEvent and done set.
    connect(Button1, &QPushButton::clicked, this, [this] { engine_->STOPFLAGA = 1; });

    engine_->OnMemo = [this](const QString& l) { Memo2->appendPlainText(l); };
    engine_->OnProgress = [this](int pos, int max) {
        // The maximum is reset only when it changes, so repeated calls with one total only move
        // the value.
        if (pg->maximum() != max)
            pg->setMaximum(max);
        pg->setValue(pos);
    };
    engine_->OnPump = [] { YieldMessages(); };
}

TVatImportForm::~TVatImportForm()
{
    // The callbacks capture this and the widgets. engine_ is destroyed after this body runs, so
    // clearing them first keeps anything the engine does while it is torn down away from a window
    // that is already going.
    engine_->OnMemo = nullptr;
    engine_->OnProgress = nullptr;
    engine_->OnPump = nullptr;
}

TMapaPlatnosci TVatImportForm::Mapa() const
{
    QList<TMapaPlatnosci::Row> rows;
    // Rows whose source cell is missing or empty are dropped, and a missing value cell gives an
    // empty form. For example, ("karta","karta") and ("","x") give a single row.
    for (int r = 0; r < MapaPlatnosci->rowCount(); ++r) {
        auto* k = MapaPlatnosci->item(r, 0);
        auto* v = MapaPlatnosci->item(r, 1);
        const QString key = k ? k->text() : QString();
        if (!key.isEmpty())
            rows.append({key, v ? v->text() : QString()});
    }
    TMapaPlatnosci m(rows);
    // The base goes along with the rows, so a later Save can tell rows deleted in the table from
    // rows that other importers wrote.
    m.SetBase(bazaMapy_);
    return m;
}

void TVatImportForm::UstawMape(const TMapaPlatnosci& m)
{
    // The base is taken from the map as well; without it, a table filled from a loaded file would
    // save as if nothing had been loaded.
    bazaMapy_ = m.Base();
    MapaPlatnosci->setRowCount(0);
    for (const auto& [key, value] : m.Rows()) {
        const int r = MapaPlatnosci->rowCount();
        MapaPlatnosci->insertRow(r);
        MapaPlatnosci->setItem(r, 0, new QTableWidgetItem(key));
        MapaPlatnosci->setItem(r, 1, new QTableWidgetItem(value));
    }
}

void TVatImportForm::UruchomImport(const std::function<void()>& przebieg)
{
    pg->setValue(0);
    // Importuj stays off until PrzebiegImportu returns, so a second run cannot start from it while
    // one is under way.
    Button2->setEnabled(false);
    const auto log = [this](const QString& l) { Silnik().WriteLog(l); };
    // A refused run or a stopping error is ended with its box by the shared
    // routine; a run that went through ends with its account here.
    const bool przeszedl = PrzebiegImportu(this, Silnik().Rozliczenie, przebieg, log);
    Button2->setEnabled(true);
    if (przeszedl)
        ZakonczPrzebieg();
}

bool TVatImportForm::Krok(const std::function<void()>& krok)
{
    try {
        krok();
        return true;
    } catch (const QzError& e) {
        Silnik().WriteLog(e.Message());
        // A company held by another program or a full disk stopped the run
        // part way: the account says what was booked and what was not.
        const TRozliczenieImportu& r = Silnik().Rozliczenie;
        // A run is under way once it has a number and has not yet been ended through its account.
        const bool trwa = r.NumerPrzebiegu() > 0 && !r.Zakonczony();
        if (BladZatrzymujePrace(e)) {
            ZakonczPrzebiegBledem(e.Message());
        } else if (trwa) {
            Silnik().Rozliczenie.NieOdczytano("import", e.Message());
            ZakonczPrzebieg();
        } else {
            Ui().Message(this, windowTitle(), e.Message(), UiService::Icon::Warning, UiService::Ok);
        }
        // False for every QzError; exceptions of other types are not caught here and leave the
        // method.
        return false;
    }
}

void TVatImportForm::PrzyciskPrzebiegu(QAbstractButton* przycisk, std::function<void()> obsluga)
{
    PrzyciskImportu(
        przycisk, this, [this]() -> TRozliczenieImportu& { return Silnik().Rozliczenie; },
        [this](const QString& l) { Silnik().WriteLog(l); },
        [this, obsluga = std::move(obsluga)] {
            // "Przerwij" stops the run its button started: it can be pressed
            // while that runs, and on whatever way the handler ends it is off.
            Button1->setEnabled(true);
            // Its destructor runs whether obsluga returns or throws. QPointer leaves the button
            // alone if it was destroyed while events were pumped during the handler.
            struct Wylacz {
                QPointer<QPushButton> b;
                ~Wylacz()
                {
                    if (b)
                        b->setEnabled(false);
                }
            } wylacz{Button1};
            obsluga();
        });
}

void TVatImportForm::ZakonczPrzebiegBledem(const QString& blad)
{
    ZakonczImportBledem(this, Silnik().Rozliczenie, blad, [this](const QString& l) { Silnik().WriteLog(l); });
}

void TVatImportForm::ZakonczPrzebieg()
{
    ZakonczImport(this, Silnik().Rozliczenie, [this](const QString& l) { Silnik().WriteLog(l); });
}

void TVatImportForm::PrzygotujOkno()
{
    DopiszWersjeDoTytulu(this);
    TMapaPlatnosci m = Mapa();
    // If the file cannot be read, the rows and the base are left as the constructor set them.
    if (m.Load(PlikMapy()))
        UstawMape(m);
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& e) {
        // Failing to bring the window to the front is only logged; the window stays usable.
        engine_->WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: \"" + e.Message() + "\"");
    }
}

void TVatImportForm::PrzygotujPrzyPokazaniu(const QString& ostrzezenieBrakRejestru)
{
    PrzygotujOkno();
    // With no OptimaObj the filter is empty, so the kind stays 0 and the code stays empty, which
    // leads to the warning below.
    const TRejestrZFiltra r = UstawRejestrZFiltra(OptimaObj ? OptimaObj->Filtr() : QString());
    typRejestru_ = r.Typ;
    KodRej->setText(r.Kod);
    if (KodRej->text().isEmpty()) {
        engine_->WriteLog(ostrzezenieBrakRejestru);
        Ui().Message(this, windowTitle(), ostrzezenieBrakRejestru, UiService::Icon::Warning, UiService::Ok);
    }
}

bool TVatImportForm::RejestrUstawiony(const QString& ostrzezenieBrakRejestru)
{
    // Blanks alone do not count as a code here, although the show-time check in
    // PrzygotujPrzyPokazaniu accepts them.
    if (!KodRej->text().trimmed().isEmpty())
        return true;
    engine_->WriteLog(ostrzezenieBrakRejestru + " Import nie został rozpoczęty.");
    Ui().Message(this, windowTitle(), ostrzezenieBrakRejestru, UiService::Icon::Warning, UiService::Ok);
    return false;
}

void TVatImportForm::ZapiszMape()
{
    if (zapisano_ || !ZapisujMapePrzyZamknieciu)
        return;
    // Set before writing, so the save runs once even when both closeEvent and done come, and a
    // failed write is not retried.
    zapisano_ = true;
    QString blad;
    // An empty map makes Save return false without a message, so nothing is reported in that case.
    if (!Mapa().Save(PlikMapy(), &blad) && !blad.isEmpty())
        BladZapisuMapy(PlikMapy(), blad);
}

void TVatImportForm::closeEvent(QCloseEvent* e)
{
    // The stop flag is set before the map is saved, so a running import is asked to stop before
    // the window closes.
    engine_->STOPFLAGA = 1;
    ZapiszMape();
    QDialog::closeEvent(e);
}

void TVatImportForm::done(int r)
{
    engine_->STOPFLAGA = 1;
    ZapiszMape();
    QDialog::done(r);
}

TVatImportListForm::TVatImportListForm(std::unique_ptr<TVatImportEngine> engine,
                                       QList<TMapaPlatnosci::Row> domyslnaMapa, bool zakup, QWidget* parent)
    : TVatImportForm(std::move(engine), std::move(domyslnaMapa), parent)
{
    // This form picks registers from lists, so the single code field and its label are hidden but
    // remain in the options group.
    LblKodRej->setVisible(false);
    KodRej->setVisible(false);
    Label3 = new QLabel("Kod rejestru sprzedaży VAT:", this);
    Label3->setObjectName("Label3");
    lkRejVat = new QComboBox(this);
    lkRejVat->setObjectName("lkRejVat");
    lkRejVat->setMaxVisibleItems(15);
    Gora()->addWidget(Label3, 0, 0);
    Gora()->addWidget(lkRejVat, 0, 1);
    // Without purchase registers, Label4 and lkRejVatZak stay null; Rejestr and TypRejestruListy
    // return empty and 0 for a null list.
    if (zakup) {
        Label4 = new QLabel("Kod rejestru zakupu VAT:", this);
        Label4->setObjectName("Label4");
        lkRejVatZak = new QComboBox(this);
        lkRejVatZak->setObjectName("lkRejVatZak");
        lkRejVatZak->setMaxVisibleItems(15);
        Gora()->addWidget(Label4, 1, 0);
        Gora()->addWidget(lkRejVatZak, 1, 1);
    }
}

bool TVatImportListForm::WczytajRejestry(TAdoQuery& q, QComboBox* lista, int typ, const QString& bladPrefiks)
{
    lista->clear();
    // The index is set to -1 both before and after filling, so no register counts as chosen until
    // it is picked or RejestrZFiltraNaLiscie finds it.
    lista->setCurrentIndex(-1);
    try {
        // The kind is a number of the program's own, never text from outside.
        q.Close();
        q.SetSQL(QStringList{"SELECT distinct [VaN_Rejestr],van_typ from [CDN].[VatNag] where van_typ=" +
                                 QString::number(typ) + " ",
                             " group by [VaN_Rejestr],van_typ   order by [VaN_Rejestr],van_typ "});
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            lista->addItem(q.AsString("VaN_Rejestr"), q.AsInteger("van_typ"));
        lista->setCurrentIndex(-1);
        return true;
    } catch (const QzError& e) {
        // On failure the list stays empty; the prefix supplies the opening quote that this line
        // closes.
        Silnik().WriteLog(bladPrefiks + e.Message() + "\"");
        return false;
    }
}

void TVatImportListForm::RejestrZFiltraNaLiscie()
{
    const TRejestrZFiltra r = UstawRejestrZFiltra(OptimaObj ? OptimaObj->Filtr() : QString());
    // Without the data module the lists are not filled at all.
    if (!DM)
        return;
    // A filter that names no kind gives 0, and the query then asks for registers of kind 0.
    WczytajRejestry(DM->atRejVat, lkRejVat, r.Typ,
                    "Błąd: nie udało się pobrać listy rejestrów. Opis błędu: \"");
    if (r.Kod.isEmpty())
        return;
    // MatchFixedString compares without case, so a code written in the filter as "sprz" finds
    // "SPRZ".
    const int i = lkRejVat->findText(r.Kod, Qt::MatchFixedString);
    if (i >= 0) {
        lkRejVat->setCurrentIndex(i);
        // Moves the atRejVat dataset to the same register, so the dataset and the combo point at
        // the same row.
        DM->atRejVat.Locate("VaN_Rejestr", r.Kod);
        Silnik().WriteLog("Odnaleziono rejestr \"" + r.Kod + "\" na liście combo");
    } else {
        Silnik().WriteLog("Nie odnaleziono rejestru \"" + r.Kod + "\" na liście combo");
    }
}

QString TVatImportListForm::Rejestr(const QComboBox* lista)
{
    return lista && lista->currentIndex() >= 0 ? lista->currentText() : QString();
}

int TVatImportListForm::TypRejestruListy(const QComboBox* lista)
{
    return lista && lista->currentIndex() >= 0 ? lista->currentData().toInt() : 0;
}
