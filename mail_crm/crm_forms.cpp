/*
 * Builds two windows on the filter-form base, each driving an engine held by a shared pointer
 * whose log, progress and event-pumping callbacks are wired in the constructor. The sender window
 * collects a subject, a text and answers. On start it checks that the list marks some contractors,
 * lets the engine prepare the addressee definition and the message contact, and only then runs the
 * base pass. That pass hands each record to CallBackProc, which adds the contractor as an
 * addressee. The cyclic window lists the occurrences of a date range in a grid, loads the source
 * contact of the selected row, runs the engine over the list with a fresh session, and lets the
 * stop button set the engine's stop flag.
 */
#include "mail_crm/crm_forms.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/shell/ui_service.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace {

void BarMaximum(QProgressBar* bar, int m)
{
    // With a count of 0 the range stays 0..1, because a bar whose minimum and maximum are both 0
    // shows a busy indicator instead of a value.
    bar->setRange(0, qMax(m, 1));
}

}  // namespace

// ---------------------------------------------------------------------------
TfrmCrmSender::TfrmCrmSender(QWidget* parent)
    : TORV_OptimaFilterForm(parent)
{
    setObjectName("frmCrmSender");
    setWindowTitle("Velmora:CrmSender");
    MODULENAME->setText("qz_crmsender");

    Podpis(this, "Temat w CRM:", 8, 10);
    le_temat = new QLineEdit(this);
    le_temat->setObjectName("le_temat");
    le_temat->setGeometry(100, 8, 420, 22);

    Podpis(this, "Treść:", 8, 38);
    m_tresc = new QPlainTextEdit(this);
    m_tresc->setObjectName("m_tresc");
    m_tresc->setGeometry(100, 36, 420, 100);
    m_tresc->setPlainText("To jest treść wiadomości która będzie wyświetlona na telefonie.");

    Podpis(this, "Odpowiedzi:", 8, 146);
    m_odp = new QPlainTextEdit(this);
    m_odp->setObjectName("m_odp");
    m_odp->setGeometry(100, 144, 420, 100);
    m_odp->setPlainText("<pierwsza linia: pierwsza zdefiniowana odpowiedź do wyboru>\n"
                        "<druga linia: druga zdefiniowana odpowiedź do wyboru>\n"
                        "<trzecia linia: ostatnia zdefiniowana odpowiedź do wyboru>");

    btnAddImage = new QPushButton("Dodaj zdjęcie", this);
    btnAddImage->setObjectName("btnAddImage");
    btnAddImage->setGeometry(530, 100, 130, 28);
    btnAddImage->setAutoDefault(false);
    btnAddFile = new QPushButton("Dodaj inny plik", this);
    btnAddFile->setObjectName("btnAddFile");
    btnAddFile->setGeometry(530, 134, 130, 28);
    btnAddFile->setAutoDefault(false);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(671, 100, 215, 144);
    Image1->setScaledContents(true);
    e_file = new QLineEdit(this);
    e_file->setObjectName("e_file");
    e_file->hide();

    // Engine messages go to this window's log. Pumping events keeps the window responsive while
    // the engine works.
    engine_->Log = [this](const QString& t) { WriteLog(t); };
    engine_->ProcessEvents = [] { QCoreApplication::processEvents(); };
    connect(btnAddImage, &QPushButton::clicked, this, [this] { btnAddImageClick(); });
    connect(btnAddFile, &QPushButton::clicked, this, [this] { btnAddFileClick(); });
}

void TfrmCrmSender::FormShow()
{
    TORV_OptimaFilterForm::FormShow();
    // The callback shares the engine, so the engine lives as long as the wiring.
    CallBackProc = [e = engine_](const erp::ObjectPtr& s, int id) { return e->DodajAdresataCrm(s, id); };
}

void TfrmCrmSender::STARTBUTTONClick()
{
    if (!OptimaObj || !DM) {
        WriteLog("err:Brak kontekstu Optimy");
        return;
    }
    // The message contact is written only when it will have addressees: a
    // list filter that is no marking (or marks nothing) leaves the ERP as it was.
    QString powod;
    // MaZaznaczone fills powod with the reason whenever it answers false; that reason is shown
    // both in the log and in the message box.
    if (!TOrvFilterEngine::MaZaznaczone(DM->AQzaznaczenia, powod)) {
        WriteLog(powod);
        const QString t = "Nie utworzono kontaktu CRM: zaznacz na liście Optimy kontrahentów, do których ma trafić "
                          "wiadomość, i uruchom wydruk ponownie.";
        WriteLog(t);
        Ui().Message(this, ApplicationTitle(), powod + "\n" + t, UiService::Icon::Warning,
                     UiService::Ok);
        return;
    }
    // The button stays off while Przygotuj runs, since the engine pumps events and a second click
    // could otherwise start a second preparation.
    STARTBUTTON->setEnabled(false);
    // The subject comes from le_temat, and the description from the text plus the answers, one a
    // line, joined by OpisWiadomosciCrm.
    const bool ok = engine_->Przygotuj(*OptimaObj, le_temat->text(),
                                       OpisWiadomosciCrm(m_tresc->toPlainText(), m_odp->toPlainText()));
    STARTBUTTON->setEnabled(true);
    // The base pass, which calls CallBackProc for each record, runs only after the contact exists;
    // a false Przygotuj has already been logged by the engine.
    if (ok)
        TORV_OptimaFilterForm::STARTBUTTONClick();
}

void TfrmCrmSender::btnAddImageClick()
{
    // The filter lists description and pattern pairs separated by "|". An empty name means nothing
    // was chosen and nothing changes.
    const QString f = Ui().OpenFile(this, "Dodaj zdjęcie", DataDir,
                                    "Wszyskie (*.png;*.jpg;*.gif)|*.gif;*.png;*.jpg;|GIF Image (*.gif)|*.gif|"
                                    "Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg");
    if (f.isEmpty())
        return;
    // The label scales the picture to its fixed 215×144 area.
    Image1->setPixmap(QPixmap(f));
    // Both buttons write the same hidden field, so the last file picked, image or not, is the one
    // kept.
    e_file->setText(f);
    WriteLog("Dodano plik: " + f);
}

void TfrmCrmSender::btnAddFileClick()
{
    const QString f = Ui().OpenFile(this, "Dodaj inny plik", DataDir, QString());
    if (f.isEmpty())
        return;
    e_file->setText(f);
    WriteLog("Dodano plik: " + f);
}

// ---------------------------------------------------------------------------
TfrmCrmWyCykliczne::TfrmCrmWyCykliczne(QWidget* parent)
    : TORV_OptimaFilterForm(parent)
{
    setObjectName("frmCrmWyCykliczne");
    setWindowTitle("QZ:Wyodrębnianie Zadań Cyklicznych");
    MODULENAME->setText("qz_CrmWyCykliczne");
    STOPBUTTON->setText("Przerwij");

    Podpis(this, "Data początkowa:", 8, 12);
    sdata = new QLineEdit(this);
    sdata->setObjectName("sdata");
    sdata->setGeometry(120, 8, 100, 22);
    Podpis(this, "Data końcowa:", 240, 12);
    edata = new QLineEdit(this);
    edata->setObjectName("edata");
    edata->setGeometry(340, 8, 100, 22);

    dbg1 = new QTableWidget(this);
    dbg1->setObjectName("dbg1");
    dbg1->setGeometry(8, 40, 650, 210);
    dbg1->setColumnCount(7);
    dbg1->setHorizontalHeaderLabels(
        {"CRC_CRCId", "CRC_CRKId", "TerminOd", "TerminDo", "Aktywny", "Bufor", "CrKWylaczonyId"});
    dbg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg1->verticalHeader()->hide();
    dbg1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // The hidden editors only hold the engine's statements: s1 joined line by line, and s2 as it
    // is.
    s1 = new QPlainTextEdit(this);
    s1->setObjectName("s1");
    s1->setPlainText(TCrmCykliczneEngine::s1.join('\n'));
    s1->hide();
    s2 = new QPlainTextEdit(this);
    s2->setObjectName("s2");
    s2->setPlainText(TCrmCykliczneEngine::s2);
    s2->hide();

    engine_->Log = [this](const QString& t) { WriteLog(t); };
    // BarMaximum keeps the range at least 0..1 when there is nothing to process.
    engine_->SetProgressMax = [this](int m) { BarMaximum(PG, m); };
    // QProgressBar ignores a value outside its range, so a count past the maximum is clamped and
    // the bar shows full instead of freezing.
    engine_->SetProgress = [this](int v) { PG->setValue(qMin(v, PG->maximum())); };
    engine_->ProcessEvents = [] { QCoreApplication::processEvents(); };

    // Finishing an edit in either date field reloads the grid. Moving to another row loads that
    // occurrence's source contact.
    connect(sdata, &QLineEdit::editingFinished, this, [this] { OdswiezListe(); });
    connect(edata, &QLineEdit::editingFinished, this, [this] { OdswiezListe(); });
    connect(dbg1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { ds1DataChange(row); });
}

void TfrmCrmWyCykliczne::FormShow()
{
    TORV_OptimaFilterForm::FormShow();
    const QDate d = QDate::currentDate();
    // Defaults to the whole current month, from day 1 to daysInMonth; a leap-year February gives
    // day 1 to day 29.
    sdata->setText(QDate(d.year(), d.month(), 1).toString("yyyy-MM-dd"));
    edata->setText(QDate(d.year(), d.month(), d.daysInMonth()).toString("yyyy-MM-dd"));
    if (OptimaObj && DM) {
        try {
            // The shared connection is reopened on the ERP's connection string. A failure is only
            // logged, and the engine still gets the string on its own connection.
            DM->AC.Close();
            DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            DM->AC.Open();
            WriteLog("AC.connected!");
        } catch (const QzError& e) {
            WriteLog("Błąd: " + e.Message());
        }
        // The engine's queries run on its own connection, not on the shared one.
        engine_->SetConnectionString(OptimaObj->AdoConnectionString());
    }
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& e) {
        WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: \"" + e.Message() + "\"");
    }
    // The list is read only after both date fields hold their defaults.
    OdswiezListe();
}

void TfrmCrmWyCykliczne::OdswiezListe()
{
    // The grid is emptied first. n stays -1 when the engine throws, and the label then shows 0.
    dbg1->setRowCount(0);
    int n = -1;
    try {
        n = engine_->OdswiezListe(sdata->text(), edata->text());
    } catch (const QzError& e) {
        WriteLog("Błąd: " + e.Message());
    }
    LblIloscPoz->setText(QString::number(qMax(n, 0)));
    if (n <= 0)
        return;
    TAdoQuery& q = engine_->acyk();
    const QStringList cols = {"CRC_CRCId", "CRC_CRKId", "CRC_TerminOd", "CRC_TerminDo",
                              "CRC_Aktywny", "CRC_Bufor", "CRC_CrKWylaczonyId"};
    dbg1->setRowCount(n);
    int r = 0;
    // Signals stay blocked while the rows are filled, so filling the grid fires no
    // currentCellChanged and loads no source contact.
    QSignalBlocker block(dbg1);
    for (q.First(); !q.Eof(); q.Next(), ++r)
        for (int c = 0; c < cols.size(); ++c) {
            // A term in the form every grid shows a day in, with its hour.
            const bool termin = cols[c].startsWith("CRC_Termin") && !q.IsNull(cols[c]);
            // A null term gets no date conversion and falls through to AsString.
            const QDateTime t = termin ? q.AsDateTime(cols[c]) : QDateTime();
            // A term shows as the day text plus " HH:mm". Every other column shows the field's
            // string value.
            dbg1->setItem(r, c, new QTableWidgetItem(termin ? DzienDlaOsoby(t.date()) + t.time().toString(" HH:mm")
                                                            : q.AsString(cols[c])));
        }
    // The walk leaves acyk at its end, so the cursor is put back on the first occurrence.
    q.First();
}

void TfrmCrmWyCykliczne::ds1DataChange(int row)
{
    // row is -1 when no cell is current. Column 1 holds CRC_CRKId, the id of the source contact.
    if (row < 0 || !dbg1->item(row, 1))
        return;
    try {
        // Text that is not a number reads as 0.
        engine_->OdswiezKontaktZrodlowy(dbg1->item(row, 1)->text().toInt());
    } catch (const QzError& e) {
        WriteLog("Błąd: " + e.Message());
    }
}

void TfrmCrmWyCykliczne::STARTBUTTONClick()
{
    if (!OptimaObj) {
        WriteLog("err:Brak kontekstu Optimy");
        return;
    }
    erp::ObjectPtr sesja;
    try {
        // Each run gets a new session from the context's login; a failure ends the click before
        // the button is disabled.
        sesja = SesjaZKontekstu(*OptimaObj);
    } catch (const QzError& e) {
        WriteLog("err:" + e.Message());
        return;
    }
    STARTBUTTON->setEnabled(false);
    PG->setValue(0);
    // The run is synchronous. A click on the stop button can only reach STOPBUTTONClick through
    // the events the engine pumps during the run.
    lastResult_ = engine_->Uruchom(sesja);
    STARTBUTTON->setEnabled(true);
    Ui().Message(this, ApplicationTitle(), lastResult_, UiService::Icon::None, UiService::Ok);
    // The grid is read again from the database after the run.
    OdswiezListe();
}

void TfrmCrmWyCykliczne::STOPBUTTONClick()
{
    // Only the flag is set; the engine's run decides where to stop.
    engine_->STOPFLAGA = true;
}
