/*
 * Builds the two payroll windows and connects them to their engines. The import window fills its
 * allowance-kind list from the company database each time it is shown. It passes the chosen kind,
 * the file's lines and the stop flag to TDod4PracEngine, then reports the engine's account of the
 * run. The memo dialog runs its hidden "Pokaz" step from the constructor, which starts the engine,
 * fills the open payroll lists and picks a starting one. Picking a list asks the engine for the
 * employee and enables the buttons, and a close requested before the dialog is visible waits for
 * its first show.
 */
#include "mail_crm/payroll_forms.h"
#include "common/orvform.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/wyborlisty.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

}  // namespace

// ---------------------------------------------------------------------------
TFrmDod4Prac::TFrmDod4Prac(QWidget* parent)
    : TORV_Form(parent)
{
    setObjectName("FrmDod4Prac");
    setWindowTitle("QZ: Dodatki Dla Pracownika");
    MODULENAME->setText("qz_dod4prac");
    STOPBUTTON->setText("Przerwij");

    Podpis(this, "Rodzaj dodatku:", 8, 12);
    lkRodzajDodatku = new QComboBox(this);
    lkRodzajDodatku->setObjectName("lkRodzajDodatku");
    lkRodzajDodatku->setGeometry(120, 8, 400, 24);
    Podpis(this, "Dane do importu:", 8, 42);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 60, 878, 190);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    // Every engine message lands in the LOG memo as well as the file, so the "Błąd" search at the
    // end of STARTBUTTONClick sees it.
    engine_->Log = [this](const QString& t) {
        // The memo first, then the file.
        LOG->appendPlainText(t);
        LogToFile(t);
    };
    // A range of 0..0 would turn QProgressBar into a busy indicator, so a maximum of at least 1
    // keeps the bar a plain one even for an empty run.
    engine_->SetProgressMax = [this](int m) { PG->setRange(0, qMax(m, 1)); };
    // A count past the announced maximum shows as a full bar instead of falling outside the range.
    engine_->SetProgress = [this](int v) { PG->setValue(qMin(v, PG->maximum())); };
    // Repainting the window after every line would cost more than the line;
    // the window answers its buttons a few times a second instead.
    engine_->ProcessEvents = [t = std::make_shared<QElapsedTimer>()] {
        // The first call finds the timer invalid and processes events at once. After that, events
        // run only when 40 ms have passed: 200 lines at 1 ms each repaint about five times, not
        // 200.
        if (!t->isValid() || t->elapsed() >= 40) {
            QCoreApplication::processEvents();
            t->restart();
        }
    };

    connect(lkRodzajDodatku, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { lkRodzajDodatkuCloseUp(i); });
    // The account is handed over as a reference getter, so it always reaches the engine's current
    // Rozliczenie, the one the latest run filled.
    PrzyciskImportu(
        STARTBUTTON, this, [this]() -> TRozliczenieImportu& { return engine_->Rozliczenie; },
        [this](const QString& l) { engine_->Log(l); }, [this] { STARTBUTTONClick(); });
    connect(STOPBUTTON, &QPushButton::clicked, this, [this] { STOPBUTTONClick(); });
}

void TFrmDod4Prac::FormShow()
{
    TORV_Form::FormShow();
    try {
        if (!OptimaObj || !DM)
            throw QzError("Brak kontekstu Optimy", "EOleError");
        // Closing first lets a repeated show reconnect with the connection string Optima gives at
        // that moment.
        DM->AC.Close();
        DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
        DM->AC.Open();
        aq1.SetConnection(&DM->AC);
        aq1.Close();
        aq1.SetSQL(RodzajeDodatkowSql());
        aq1.Open();
        lkRodzajDodatku->clear();
        // Each item carries TWP_TwpId as its data; lkRodzajDodatkuCloseUp reads it back as the
        // engine's kind.
        for (aq1.First(); !aq1.Eof(); aq1.Next())
            lkRodzajDodatku->addItem(aq1.AsString("TWP_Nazwa"), aq1.AsInteger("TWP_TwpId"));
        // No kind is preselected and the engine's kind is reset to 0, so a start is refused until
        // the user picks one.
        lkRodzajDodatku->setCurrentIndex(-1);
        engine_->SetRodzaj(0, QString());
        // The engine keeps a connection of its own, opened from the same string as DM's AC.
        engine_->SetConnectionString(DM->AC.ConnectionString());
        const erp::ObjectPtr sesja = CreateSessionFromLogin(OptimaObj->Login());
        engine_->SetSession(sesja);
        // The ERP reuses the connection of the module's session.
        const QVariant login = erp::GetProperty(OptimaObj->Sesja(), "Login");
        erp::CallMethod(login, "PushBackConnection", {erp::GetProperty(erp::ToVariant(sesja), "Connection"), 0});
    } catch (...) {
        Ui().Message(this, "Błąd", "Błąd uruchomienia modułu:" + ExceptionMessage(std::current_exception()),
                     UiService::Icon::Critical, UiService::Ok);
    }
}

void TFrmDod4Prac::lkRodzajDodatkuCloseUp(int index)
{
    // activated can report -1; that leaves the kind as it was.
    if (index < 0)
        return;
    engine_->SetRodzaj(lkRodzajDodatku->itemData(index).toInt(), lkRodzajDodatku->itemText(index));
}

void TFrmDod4Prac::STARTBUTTONClick()
{
    // Without this reset, a stop pressed during an earlier run would end the new one immediately.
    engine_->STOPFLAGA = false;
    if (engine_->RodzajId() == 0) {
        Ui().Message(this, "Informacja", "Uwaga! Nie wybrano rodzaju dodatku.", UiService::Icon::Critical,
                     UiService::Ok);
        return;
    }
    const QString plik = Ui().OpenFile(this, "Wybierz plik z dodatkami", DataDir,
                                       "Pliki CSV (*.csv *.txt);;Wszystkie pliki (*)");
    if (plik.isEmpty())
        return;
    // The engine lets events through between lines, so the button is disabled to keep a second
    // start from running inside the first. It is re-enabled below even after an exception, because
    // the catch swallows it.
    STARTBUTTON->setEnabled(false);
    PG->setValue(0);
    // Preset to Blad, so a throw from WczytajPlik or Importuj counts as an error run.
    TDod4PracEngine::Wynik wynik = TDod4PracEngine::Wynik::Blad;
    try {
        const QStringList lines = TDod4PracEngine::WczytajPlik(plik);
        Memo1->setPlainText(lines.join('\n'));
        wynik = engine_->Importuj(plik, lines);
    } catch (...) {
        engine_->Log("Błąd: " + ExceptionMessage(std::current_exception()));
    }
    STARTBUTTON->setEnabled(true);
    // The account of the run: booked, already there, refused.
    if (!engine_->BladZatrzymania.isEmpty()) {
        ZakonczImportBledem(this, engine_->Rozliczenie, engine_->BladZatrzymania,
                            [this](const QString& l) { engine_->Log(l); });
        return;
    }
    ZakonczImport(this, engine_->Rozliczenie, [this](const QString& l) { engine_->Log(l); });
    // The whole LOG text is searched, so any line holding "Błąd" counts. The warning appears only
    // when the run was not cut short and the account itself is clean.
    if (wynik != TDod4PracEngine::Wynik::Przerwano && engine_->Rozliczenie.Czyste() &&
        LOG->toPlainText().contains("Błąd"))
        Ui().Message(this, "Błąd", "Uwaga! wystąpiły błędy - przejrzyj okno LOG.", UiService::Icon::Critical,
                     UiService::Ok);
}

void TFrmDod4Prac::STOPBUTTONClick()
{
    // The engine reads the flag during the run; this handler can only run from the ProcessEvents
    // calls between lines.
    engine_->STOPFLAGA = true;
}

// ---------------------------------------------------------------------------
TFrmKIP_memo::TFrmKIP_memo(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FrmKIP_memo");
    setWindowTitle("Zapamiętywanie Kategorii Wypłat");
    setFixedSize(420, 170);

    Podpis(this, "Wybierz Listę płac do pracy:", 12, 12);
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName("DBLookupComboBox1");
    DBLookupComboBox1->setGeometry(12, 32, 396, 24);
    Zapamietaj = new QPushButton("Zapamiętaj", this);
    Zapamietaj->setObjectName("Zapamietaj");
    Zapamietaj->setGeometry(12, 72, 190, 48);
    Zapamietaj->setEnabled(false);
    Zapamietaj->setAutoDefault(false);
    Przywroc = new QPushButton("Przywróć", this);
    Przywroc->setObjectName("Przywroc");
    Przywroc->setGeometry(218, 72, 190, 48);
    Przywroc->setEnabled(false);
    Przywroc->setAutoDefault(false);
    PowodNieaktywnego(Zapamietaj, QStringLiteral("Dostępny po wybraniu listy płac."));
    PowodNieaktywnego(Przywroc, QStringLiteral("Dostępny, gdy dla wybranej listy płac zapamiętano kategorie."));
    Pokaz = new QPushButton("0. Pokaz", this);
    Pokaz->setObjectName("Pokaz");
    Pokaz->hide();
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->hide();

    // This engine logs to the file only; the dialog has no log widget.
    engine_->Log = [](const QString& t) { LogToFile(t); };
    engine_->Show = [this](const QString& t, bool blad) {
        Ui().Message(this, blad ? "Błąd" : "Informacja", t,
                     blad ? UiService::Icon::Critical : UiService::Icon::Information, UiService::Ok);
    };
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { DBLookupComboBox1CloseUp(i); });
    connect(Zapamietaj, &QPushButton::clicked, this, [this] { ZapamietajClick(); });
    connect(Przywroc, &QPushButton::clicked, this, [this] { PrzywrocClick(); });
    connect(Pokaz, &QPushButton::clicked, this, [this] { PokazClick(); });
    // Runs from the constructor, so the connection and list lookup happen before the dialog is
    // shown, and any close it asks for is deferred by Zamknij.
    FormCreate();
}

void TFrmKIP_memo::FormCreate()
{
    LogToFile("MY_PATH=\"" + ProgramDir + "\"");
    try {
        // A failure to bring the dialog to the front is ignored.
        UstawNaPierwszymPlanie(this);
    } catch (...) {
    }
    PokazClick();
}

void TFrmKIP_memo::Zamknij()
{
    // A window closed before it is shown closes as soon as it appears.
    if (isVisible())
        reject();
    else
        closeOnShow_ = true;
}

void TFrmKIP_memo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (baseTitle_.isEmpty())
        baseTitle_ = windowTitle();
    // Only a show the program itself asked for triggers the deferred close. The reject is queued
    // so that it runs after the show has completed.
    if (closeOnShow_ && !e->spontaneous()) {
        closeOnShow_ = false;
        QTimer::singleShot(0, this, [this] { reject(); });
    }
}

void TFrmKIP_memo::PokazClick()
{
    // Without the Optima context or DM there is nothing to work on, so the dialog closes.
    if (!OptimaObj || !DM) {
        Zamknij();
        return;
    }
    // Preset to BladPolaczenia, so after a thrown exception the dialog stays open but its list is
    // left unfilled.
    TKipMemoEngine::Start s = TKipMemoEngine::Start::BladPolaczenia;
    try {
        s = engine_->Pokaz(*OptimaObj);
    } catch (...) {
        const QString msg = ExceptionMessage(std::current_exception());
        LogToFile("Błąd: " + msg);
        engine_->Show("Błąd: " + msg, true);
    }
    if (s == TKipMemoEngine::Start::BrakZaznaczen) {
        Zamknij();
        return;
    }
    // NieJedenWiersz still fills the list; every other state apart from Gotowe leaves it empty.
    if (s != TKipMemoEngine::Start::Gotowe && s != TKipMemoEngine::Start::NieJedenWiersz)
        return;
    DBLookupComboBox1->clear();
    TAdoQuery& l = DM->AQc1;
    if (l.Active())
        for (l.First(); !l.Eof(); l.Next())
            DBLookupComboBox1->addItem(l.AsString("LPL_NumerPelny"), l.AsInteger("LPL_LplId"));
    // Reselects the list chosen last time, where WybierzNaStarcie finds one, and treats it as a
    // user choice.
    const int i = WybierzNaStarcie(DBLookupComboBox1, OstatniWybor(objectName(), DBLookupComboBox1->objectName()));
    if (i >= 0)
        DBLookupComboBox1CloseUp(i);
}

void TFrmKIP_memo::DBLookupComboBox1CloseUp(int index)
{
    if (index < 0)
        return;
    // When the engine throws, the buttons and title keep their previous state.
    TKipMemoEngine::Lista r = TKipMemoEngine::Lista::BrakWyplat;
    try {
        r = engine_->WybierzListe(DBLookupComboBox1->itemData(index).toInt());
    } catch (...) {
        const QString msg = ExceptionMessage(std::current_exception());
        LogToFile("Błąd: " + msg);
        engine_->Show("Błąd: " + msg, true);
        return;
    }
    if (r == TKipMemoEngine::Lista::BrakWyplat) {
        Zamknij();
        return;
    }
    // Stored here so that the next start reselects this list.
    ZapamietajWybor(objectName(), DBLookupComboBox1);
    Zapamietaj->setEnabled(true);
    Zapamietaj->setText("Zapamiętaj");
    if (baseTitle_.isEmpty())
        baseTitle_ = windowTitle();
    setWindowTitle(engine_->PraKod().isEmpty() ? baseTitle_ : baseTitle_ + ":   " + engine_->PraKod());
    // Przywroc depends on whether the engine found a memo file for this employee; the Zapamietaj
    // label then gains a second line.
    Przywroc->setEnabled(engine_->MaZapamietane());
    if (engine_->MaZapamietane())
        Zapamietaj->setText("Zapamiętaj\n(uwaga - zapamiętane dane)");
    Memo1->clear();
}

void TFrmKIP_memo::ZapamietajClick()
{
    try {
        // A false result (no rows to remember) keeps the dialog open.
        if (engine_->Zapamietaj())
            Zamknij();
    } catch (...) {
        const QString msg = ExceptionMessage(std::current_exception());
        LogToFile("Błąd: " + msg);
        engine_->Show("Błąd: " + msg, true);
    }
}

void TFrmKIP_memo::PrzywrocClick()
{
    int r = -1;
    try {
        r = engine_->Przywroc();
    } catch (...) {
        const QString msg = ExceptionMessage(std::current_exception());
        LogToFile("Błąd: " + msg);
        engine_->Show("Błąd: " + msg, true);
        return;
    }
    // Every result except -2 closes the dialog, -1 (unreadable file) included; a thrown error
    // keeps it open.
    if (r != -2)
        Zamknij();
}
