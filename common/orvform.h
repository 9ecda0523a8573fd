#pragma once
// Base module windows: TORV_Form (start and stop buttons, log, progress bar,
// settings kept in "<MODULENAME>.cfg" in DataDir, an ERP session of its own)
// and TORV_OptimaFilterForm, which runs a per-record callback over the
// records the user selected in an ERP list. The work of the filter window
// (reading the list filter, the selection query, the record loop with its
// stop flag and counters, the summary) lives in TOrvFilterEngine, which has no
// widgets. MakeNotifyEvent attaches a closure to a button's click.
#include "common/zatrzymanie.h"
#include "platform/erp/erpobject.h"

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QTableView;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TAdoQuery;
class TOptimaObj;
class TRozliczenieImportu;

// ---------------------------------------------------------------------------
// The filter an ERP list hands over.
struct TOptimaFilter {
    enum Kind {
        Other,      // neither a selection nor one record
        Selection,  // "RpZ2_GUID = '<guid>'": the records marked in the list
        Record,     // "<name>=<number>" (parentheses allowed): one record
    };
    Kind kind = Other;
    QString guid;       // Selection: the selection's GUID, the value to bind
    qint64 recId = -1;  // Record: the number, -1 when the text is no number
};

// Reads a list filter. A filter that begins with "RpZ2_GUID = " must consist of
// that and one quoted SQL text literal (an apostrophe inside written twice);
// any other shape throws QzError, since such a filter is never put into SQL.
TOptimaFilter ParseOptimaFilter(const QString& filter);

// Opens q on selectFrom + " where RpZ2_GUID = :RpZ2_GUID" with the GUID bound.
// selectFrom names [CDN].[RptZaznaczenia2] (alone or joined to the records'
// table), for example "select * from [CDN].[RptZaznaczenia2]".
void OpenSelection(TAdoQuery& q, const QString& selectFrom, const QString& guid);

// Opens a new ERP session from a login (its CreateSession); throws QzError
// when the login is empty or refuses.
erp::ObjectPtr CreateSessionFromLogin(const erp::ObjectPtr& login);

// ---------------------------------------------------------------------------
// The per-record work of a filter window: takes the run's ERP session and the
// id of one selected record; true when the record was processed correctly.
using TOrvCallBackProc = std::function<bool(const erp::ObjectPtr& session, int recordId)>;

class TOrvFilterEngine {
public:
    // Where the engine reports; the window binds them to its controls.
    std::function<void(const QString&)> Log;          // default: the program log
    std::function<void(int)> SetProgressMax;
    std::function<void(int)> SetProgress;
    std::function<void()> ProcessEvents;              // between records

    TOrvCallBackProc CallBackProc;
    TFlagaStopu global_stop;

    // Show time: logs the context's filter and interprets it. A selection opens
    // `selection` on the selected rows and returns their number (one row also
    // sets the context's recID); a one-record filter sets recID. Otherwise, and
    // on any error ("Błąd interpretacji filtra" in the log), the selection is
    // left closed and the result is -1.
    int ReadFilter(TOptimaObj& ctx, TAdoQuery& selection);

    // Start: opens one session from the login of the context's session and
    // calls CallBackProc with it for each selected row (RpZ2_GIDNumer) until
    // the rows end or global_stop is set. An error ends the loop
    // ("CallBackErr: " in the log). Returns the summary, also logged.
    QString Run(TOptimaObj& ctx, TAdoQuery& selection);

    // Whether Run has records to work on: the selection is open and holds
    // rows. Otherwise false, with the reason a person reads in `powod`.
    static bool MaZaznaczone(TAdoQuery& selection, QString& powod);

    int RowCount() const { return rows_; }
    int OkCount() const { return ok_; }

    static QString Summary(int rows, int ok);

private:
    void WriteLog(const QString& text) const;

    int rows_ = 0;
    int ok_ = 0;
};

// ---------------------------------------------------------------------------
// The module windows' background: a vertical gradient from light blue to blue.
class TGradientPanel : public QWidget {
public:
    explicit TGradientPanel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The module windows' font in the given size.
QFont Tahoma(int points);

// A label of a window at its place, as large as its text.
QLabel* Podpis(QWidget* parent, const QString& text, int x, int y);

// Widens every column of a grid whose header text would be cut to the
// header's own width; wider columns stay as they are. Called after the
// model's columns change (a reset gives every column the default width).
void FitColumnsToHeaders(QTableView* grid);

// ---------------------------------------------------------------------------
// A fixed-size module dialog (shown modally by the dispatcher).
class TORV_Form : public QDialog {
    Q_OBJECT
public:
    explicit TORV_Form(QWidget* parent = nullptr);
    ~TORV_Form() override;

    QPushButton* STARTBUTTON = nullptr;
    QPushButton* STOPBUTTON = nullptr;
    QLabel* mnlbl = nullptr;
    QLabel* MODULENAME = nullptr;     // settings name of the module (hidden)
    QPlainTextEdit* CFG = nullptr;    // the module's settings, one per line (hidden)
    QPlainTextEdit* LOG = nullptr;
    QProgressBar* PG = nullptr;
    erp::ObjectPtr oSesja;            // ERP session of this window (may be empty)

    // "<DataDir>/<MODULENAME>.cfg".
    QString SettingsPath() const;
    // Appends a line to the program log and to LOG.
    void WriteLog(const QString& text);

    // Show and close steps; a subclass extends them and calls the base first.
    virtual void FormShow();
    virtual void FormClose();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool closed_ = true;  // FormClose already ran for the current showing
};

// A module window over the records selected in an ERP list.
class TORV_OptimaFilterForm : public TORV_Form {
    Q_OBJECT
public:
    explicit TORV_OptimaFilterForm(QWidget* parent = nullptr);

    QLabel* iplbl = nullptr;
    QLabel* LblIloscPoz = nullptr;   // number of selected records

    // Set by a subclass (usually in its FormShow, after the base's).
    TOrvCallBackProc CallBackProc;
    TOrvFilterEngine& Engine() { return engine_; }
    bool global_stop() const { return engine_.global_stop; }

    void FormShow() override;
    virtual void STARTBUTTONClick();
    virtual void STOPBUTTONClick();
    // Closed during a run (by the person, or by the program when a later
    // call from the ERP ended): the run stops after the current record.
    void done(int r) override;

    // The summary of the last run (also shown in a message box).
    QString LastSummary() const { return lastSummary_; }

private:
    TOrvFilterEngine engine_;
    QString lastSummary_;
};

// ---------------------------------------------------------------------------
// Holds a closure that a button's click calls with the button as sender; it is
// a child of the button and goes with it.
class TNotifyEventWrapper : public QObject {
    Q_OBJECT
public:
    using Closure = std::function<void(QObject* sender)>;
    TNotifyEventWrapper(QObject* owner, Closure closure);
    void Event(QObject* sender);

private:
    Closure closure_;
};

// Attaches the closure to the button's click: a wrapper owned by the button
// calls it with the button. Freeing the button frees the wrapper and ends the
// connection.
TNotifyEventWrapper* MakeNotifyEvent(QAbstractButton* control, TNotifyEventWrapper::Closure closure);

// Ends an import window's run with its account: the account's lines go
// through `log` (the memo and the program log), then the end box: plain
// information ("Przetwarzanie zakończone." and the counts) only when the run
// is clean, a warning naming the first reasons otherwise.
void ZakonczImport(QWidget* okno, const TRozliczenieImportu& rozliczenie,
                   const std::function<void(const QString&)>& log);
// The same for a run that stopped at an error no later record escapes
// (BladZatrzymujePrace): the account records the stop with the error's text
// and the box is an error naming it and how many were not booked.
void ZakonczImportBledem(QWidget* okno, TRozliczenieImportu& rozliczenie, const QString& blad,
                         const std::function<void(const QString&)>& log);
// Runs an import window's run. An error it throws is logged through `log`
// and ends the run in a box: one that stops the run (BladZatrzymujePrace)
// through ZakonczImportBledem, any other (the engine refused the run) as a
// source that could not be read, through ZakonczImport. True when the run
// ended without an error: the caller ends it as it ends a run.
bool PrzebiegImportu(QWidget* okno, TRozliczenieImportu& rozliczenie, const std::function<void()>& przebieg,
                     const std::function<void(const QString&)>& log);

// An import window's button that starts runs. The window's handler runs,
// and a run it began (its account cleared, TRozliczenieImportu::Wyczysc)
// ends through that account on every way out of the handler - returned,
// stopped by the user, or an error thrown (ended as PrzebiegImportu ends
// one) - unless the handler ended it itself (ZakonczImport,
// ZakonczImportBledem). So no window can leave a run without its account
// and end box. An error thrown before any run began is logged and shown in
// a warning box (one that stops work ends as a stopped run). `rozliczenie`
// is asked after the handler: the account of the engine the run used.
using TKontoPrzebiegu = std::function<TRozliczenieImportu&()>;
void PrzyciskImportu(QAbstractButton* przycisk, QWidget* okno, TKontoPrzebiegu rozliczenie,
                     std::function<void(const QString&)> log, std::function<void()> obsluga);
// The same guard around one call of a handler.
void ObsluzPrzebieg(QWidget* okno, const TKontoPrzebiegu& rozliczenie, const std::function<void(const QString&)>& log,
                    const std::function<void()>& obsluga);

// A button that waits for something says what while it waits: `powod` is its
// tooltip while it is disabled, and it has none once it can be pressed.
void PowodNieaktywnego(QAbstractButton* przycisk, const QString& powod);
