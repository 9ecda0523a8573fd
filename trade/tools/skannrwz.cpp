/*
 * Drives a two-scan cycle at a reader. A scan containing "/" is taken as a WZ number, looked up
 * among the buffered WZ documents and remembered. The next scan without "/" is taken as the
 * operator's id, and both attributes are then written to the remembered document in one unit of
 * work. The state oczekiwane_ decides whether a slash-less scan is refused or used as the id, and
 * every path that marks, refuses or finds a document marked ends in Rozlicz. The form wires the
 * engine's callbacks, gives it the connection and session in FormShow before Start, and passes
 * each Enter-ended scan through PrzebiegImportu.
 */
#include "trade/tools/skannrwz.h"

#include "core/log.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/writers.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "platform/db/adoconnection.h"
#include "platform/db/dberror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/erpobject.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

void TSkanNrWzEngine::WriteLog(const QString& t)
{
    // With no Log callback set, the line goes to the file log only.
    if (Log)
        Log(t);
    else
        LogToFile(t);
}

void TSkanNrWzEngine::Start()
{
    // Only the expected kind of scan is reset; dokId_ and numer_ keep whatever an earlier number
    // scan left.
    oczekiwane_ = Oczekiwane::NumerDokumentu;
    if (SetLabel)
        SetLabel("Skanuj numer WZ:");
}

namespace {

const int kTypWz = 306;  // TrN_TypDokumentu of a goods issue (WZ)

}  // namespace

void TSkanNrWzEngine::Skan(const QString& s)
{
    // Cleared on every scan, so a scan that only logs (an unknown number, a stray id) leaves an
    // empty account behind.
    Rozliczenie.Wyczysc();
    if (s.contains('/')) {
        // Only a WZ takes the scan: another kind of document (a PZ) may bear
        // the same number.
        const QList<DokumentPoNumerze> wz = SzukajDokPoNumerze(connStr, s, 1, kTypWz);
        // An unknown number is logged only: no account entry, and the expected kind of scan stays
        // as it was.
        if (wz.isEmpty()) {
            WriteLog("Brak tego dokumentu: " + s);
            return;
        }
        if (wz.size() > 1) {
            // Which of them the operator holds the scan cannot tell: none is
            // marked, and the person is told how to find them in the ERP.
            QStringList opisy;
            for (const DokumentPoNumerze& d : wz)
                opisy << "ID " + QString::number(d.id) + " z dnia " + d.data +
                             (d.podmiot.isEmpty() ? QString() : ", " + d.podmiot);
            const QString powod = "w buforze jest kilka dokumentów WZ o numerze " + s + " (" + opisy.join("; ") +
                                  ") - nie wiadomo, który oznaczyć. Nadaj im w Optimie różne numery i zeskanuj "
                                  "dokument ponownie.";
            WriteLog("Uwaga: " + powod);
            Rozliczenie.Przeczytano();
            Rozliczenie.Odrzucono("dokument " + s, powod);
            Rozlicz();
            return;
        }
        // Exactly one WZ bears the number from here on.
        const int id = wz.first().id;
        QString czas;
        // Asked outside any unit, so it only screens the scan; Oznacz asks again under the lock.
        if (PobierzAtrybutDok(connStr, "SKAN_CZAS", id, czas)) {
            // A document scanned before never becomes the one the next
            // operator id is written to: it would get a second pair.
            WriteLog("Uwaga: Już skanowano dokument " + s + ". Czas: " + czas);
            Rozliczenie.Wyczysc();
            Rozliczenie.Przeczytano();
            Rozliczenie.JuzByl("dokument " + s, "skanowany " + czas);
            Rozlicz();
            return;
        }
        dokId_ = id;
        numer_ = s;
        oczekiwane_ = Oczekiwane::IdOperatora;
        QString starsze;
        // A nonempty answer is only a warning: the document is remembered and the id is awaited
        // either way.
        PoprzednieDokBufor(connStr, id, 1, starsze);
        if (!starsze.isEmpty())
            WriteLog("Uwaga: są starsze WZ-ki: " + starsze);
        else
            WriteLog("Znaleziono: " + s);
        if (SetLabel)
            SetLabel("Skanuj Kod Magazyniera:");
        return;
    }
    // A slash-less scan while no document is awaited is refused and changes nothing.
    if (oczekiwane_ == Oczekiwane::NumerDokumentu) {
        WriteLog("Uwaga: odczytano ID: " + s + " zamiast numeru dokumentu!");
        return;
    }
    // Reset before Oznacz, so even when Oznacz throws the reader next waits for a number.
    oczekiwane_ = Oczekiwane::NumerDokumentu;
    Oznacz(s);
    if (SetLabel)
        SetLabel("Skanuj numer WZ:");
}

// Works on dokId_ and numer_ as the last accepted number scan left them.
void TSkanNrWzEngine::Oznacz(const QString& operatorId)
{
    Rozliczenie.Wyczysc();
    Rozliczenie.Przeczytano();
    const QString co = "dokument " + numer_;
    // The unit holds the company's write lock from the question whether the
    // document was marked (by another reader meanwhile) to the commit: a
    // document gets one pair of attributes.
    TAdoConnection baza;
    baza.SetConnectionString(connStr);
    try {
        TJednostkaPracy jednostka(baza);
        QString czas;
        // Asked again inside the unit: a second reader that marked the document since the first
        // scan is seen here, and nothing is written.
        if (PobierzAtrybutDok(connStr, "SKAN_CZAS", dokId_, czas)) {
            jednostka.Wycofaj();
            WriteLog("Uwaga: Już skanowano dokument " + numer_ + ". Czas: " + czas);
            Rozliczenie.JuzByl(co, "skanowany " + czas);
            Rozlicz();
            return;
        }
        // Now lets a test fix the clock; "hh" gives the 24-hour form, since the format has no AP
        // part.
        const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
        QString status;
        QString blad;
        // The time is written first and the id second, so a failed time attribute skips the id;
        // blad keeps the status of whichever failed.
        if (!DodajAtrybutDokumentu(sesja, dokId_, 0, "SKAN_CZAS", now.toString("yyyy-MM-dd hh:mm:ss"), status)) {
            WriteLog("Błąd ustawiania atrybutu czasu:" + status);
            blad = status;
        } else if (!DodajAtrybutDokumentu(sesja, dokId_, 0, "SKAN_ID", operatorId, status)) {
            WriteLog("Błąd ustawiania atrtybutu ID operatora:" + status);
            blad = status;
        }
        if (!blad.isEmpty()) {
            // Half a pair is no marking: neither attribute stays.
            jednostka.Wycofaj();
            Rozliczenie.Odrzucono(co, blad);
            Rozlicz();
            return;
        }
        jednostka.Zatwierdz();
    } catch (...) {
        const QString powod = DescribeException(std::current_exception()).message;
        WriteLog("Nie udało się oznaczyć dokumentu " + numer_ + ". Błąd: \"" + powod + "\"");
        if (BiezacyBladZatrzymujePrace())
            throw;
        Rozliczenie.Odrzucono(co, powod);
        Rozlicz();
        return;
    }
    // After the commit the log is cleared before the beep and the account, so the window shows
    // only this document's account.
    Rozliczenie.Zaksiegowano();
    if (ClearLog)
        ClearLog();
    if (Beep)
        Beep();
    Rozlicz();
}

void TSkanNrWzEngine::Rozlicz()
{
    // Each line of the account goes through WriteLog, into LOG and the program log.
    Rozliczenie.Wypisz([this](const QString& l) { WriteLog(l); });
}

// ---------------------------------------------------------------------------
TFrmSkanNrWz::TFrmSkanNrWz(QWidget* parent) : TORV_Form(parent)
{
    setObjectName("FrmSkanNrWz");
    setWindowTitle("QZ: Oznaczanie WZ atrybutem Operatora");
    MODULENAME->setText("qz_atrskanwz");
    // No start, stop or progress: the work runs one Enter at a time.
    STARTBUTTON->hide();
    STOPBUTTON->hide();
    PG->hide();

    QFont duzy = Tahoma(14);
    // The pixel size overrides the point size Tahoma(14) set.
    duzy.setPixelSize(19);
    Label1 = new QLabel("Skanuj numer WZ:", this);
    Label1->setObjectName("Label1");
    Label1->setFont(duzy);
    Label1->setGeometry(8, 16, 400, 30);
    e_wz = new QLineEdit(this);
    e_wz->setObjectName("e_wz");
    e_wz->setFont(duzy);
    e_wz->setGeometry(8, 52, 500, 34);
    // The form's eventFilter takes Enter from this field.
    e_wz->installEventFilter(this);
    LOG->setFont(duzy);
    LOG->setGeometry(8, 100, 878, 360);
    LOG->setReadOnly(true);

    engine_.Log = [this](const QString& t) { WriteLog(t); };
    engine_.ClearLog = [this] { LOG->clear(); };
    engine_.Beep = [] { QApplication::beep(); };
    engine_.SetLabel = [this](const QString& t) { Label1->setText(t); };
}

TFrmSkanNrWz::~TFrmSkanNrWz() = default;

void TFrmSkanNrWz::FormShow()
{
    TORV_Form::FormShow();
    if (CFG->toPlainText().isEmpty())
        CFG->appendPlainText("0");
    e_wz->setFocus();
    // Without OptimaObj, connStr stays empty.
    engine_.connStr = OptimaObj ? OptimaObj->AdoConnectionString() : QString();
    engine_.sesja = erp::ToVariant(oSesja);
    // Called last, so the label shows the first prompt once the form is ready.
    engine_.Start();
}

bool TFrmSkanNrWz::eventFilter(QObject* o, QEvent* e)
{
    if (o == e_wz && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The text is taken and the field cleared before the scan runs, so the next scan
            // starts empty even when Skan throws.
            const QString s = e_wz->text();
            e_wz->clear();
            PrzebiegImportu(this, engine_.Rozliczenie, [&] { engine_.Skan(s); }, [this](const QString& l) { WriteLog(l); });
            // Returning true keeps Enter from reaching the field or the form.
            return true;  // swallowed
        }
    }
    return TORV_Form::eventFilter(o, e);
}
