/*
 * Reads the filter the ERP hands over, opens the matching selection and calls a per-record
 * callback for each selected row. The callback gets an ERP session made from the login.
 * TOrvFilterEngine does this work and reports only through its Log, SetProgressMax, SetProgress
 * and ProcessEvents hooks, which TORV_OptimaFilterForm binds to its log, progress bar and event
 * loop. TORV_Form loads the module settings and opens a session when it is shown, and saves the
 * settings once per showing when it closes. The form's Show step reads the filter, Start runs the
 * engine, and Stop or closing the window sets the engine's stop flag. The import helpers wrap a
 * window's handler so that every run ends through its TRozliczenieImportu account and a message
 * box.
 */
#include "common/orvform.h"
#include "core/textutils.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/rozliczenie.h"
#include "common/zatrzymanie.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/shell/ui_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QScreen>
#include <QShowEvent>
#include <QStringConverter>
#include <QTextStream>

namespace {

// Only this exact spelling, blanks included, marks a selection; "RpZ2_GUID='x'" fails it and falls
// to the plain RpZ2_GUID check below, which yields Other.
const QString kSelectionPrefix = QStringLiteral("RpZ2_GUID = ");

// A bar of no records stays empty (a range of 0 to 0 would make it a busy indicator).
void SetBarMaximum(QProgressBar* bar, int maximum)
{
    bar->setRange(0, qMax(maximum, 1));
}


}  // namespace

// ---------------------------------------------------------------------------
TOptimaFilter ParseOptimaFilter(const QString& filter)
{
    TOptimaFilter r;
    if (filter.startsWith(kSelectionPrefix)) {
        // One quoted literal, nothing after it but blanks.
        int i = int(kSelectionPrefix.size());
        const int n = int(filter.size());
        while (i < n && filter[i].isSpace())
            ++i;
        // An N before the quote is skipped only when the quote follows directly, so "N'ab'" and
        // "'ab'" give the same value.
        if (i < n && (filter[i] == 'N' || filter[i] == 'n') && i + 1 < n && filter[i + 1] == '\'')
            ++i;
        if (i >= n || filter[i] != '\'')
            throw QzError("Nieoczekiwana postać filtra zaznaczeń: " + filter, "EFilterError");
        ++i;
        QString value;
        bool closed = false;
        while (i < n) {
            // Example: "RpZ2_GUID = 'ab''c'  " reads the value ab'c; the doubled apostrophe is one
            // character, and the next single apostrophe closes the literal.
            if (filter[i] == '\'') {
                if (i + 1 < n && filter[i + 1] == '\'') {
                    value += '\'';
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            value += filter[i++];
        }
        while (i < n && filter[i].isSpace())
            ++i;
        // An unclosed literal, or any text after the closing quote (as in "'x' or 1=1"), throws;
        // the GUID is only ever bound as a parameter.
        if (!closed || i != n)
            throw QzError("Nieoczekiwana postać filtra zaznaczeń: " + filter, "EFilterError");
        r.kind = TOptimaFilter::Selection;
        r.guid = value;
        return r;
    }
    // Any other filter about RpZ2_GUID is never read as a record number.
    if (filter.startsWith(QLatin1String("RpZ2_GUID")))
        return r;
    // Requires at least one character after the first '='; "a=" and a text with no '=' stay Other.
    // Example: "TrN_TrNID=(123)" strips the parentheses to "123" and gives Record 123, while "a=x"
    // gives Record with -1.
    const int eq = int(filter.indexOf('='));
    if (eq >= 0 && eq < filter.size() - 1) {
        QString num = filter.mid(eq + 1).trimmed();
        num.remove('(');
        num.remove(')');
        bool ok = false;
        const int v = num.toInt(&ok);
        r.kind = TOptimaFilter::Record;
        r.recId = ok ? v : -1;
    }
    return r;
}

void OpenSelection(TAdoQuery& q, const QString& selectFrom, const QString& guid)
{
    // Closing and clearing first keeps the rows and parameters of an earlier opening from carrying
    // over to the new SQL.
    q.Close();
    q.ClearParams();
    q.SetSQL(selectFrom + " where RpZ2_GUID = :RpZ2_GUID");
    q.SetParam("RpZ2_GUID", guid);
    q.Open();
}

erp::ObjectPtr CreateSessionFromLogin(const erp::ObjectPtr& login)
{
    // A missing login and a CreateSession that returns no object both throw, so callers never get
    // a null session from here.
    if (!login)
        throw QzError("Brak obiektu logowania Optimy", "EOleError", "E_POINTER");
    erp::ObjectPtr session = erp::FromVariant(login->Call("CreateSession"));
    if (!session)
        throw QzError("Nie udało się utworzyć sesji Optimy", "EOleError", "E_FAIL");
    return session;
}

// ---------------------------------------------------------------------------
QString TOrvFilterEngine::Summary(int rows, int ok)
{
    // Each count comes with three word forms, one of which LiczbaPoPolsku puts after the number.
    return "Zakończono przetwarzanie " + LiczbaPoPolsku(rows, "elementu", "elementów", "elementów") +
           ". Przetworzono poprawnie " + LiczbaPoPolsku(ok, "element", "elementy", "elementów") + ".";
}

void TOrvFilterEngine::WriteLog(const QString& text) const
{
    // Uses the hook the window set; without one, lines go to the program log file.
    if (Log)
        Log(text);
    else
        LogToFile(text);
}

int TOrvFilterEngine::ReadFilter(TOptimaObj& ctx, TAdoQuery& selection)
{
    try {
        const QString filter = ctx.Filtr();
        WriteLog("filtr:" + filter);
        // The shared selection query may still hold the rows of an earlier
        // invocation; only this filter's selection may be worked on.
        selection.Close();
        // A malformed selection filter throws here and ends in the catch below with -1.
        const TOptimaFilter f = ParseOptimaFilter(filter);
        if (f.kind == TOptimaFilter::Record) {
            // The Record path returns -1, so the window shows no count; a recId of -1 is stored as
            // 4294967295 by the unsigned conversion.
            ctx.SetrecID(uint32_t(f.recId));
            return -1;
        }
        if (f.kind != TOptimaFilter::Selection)
            return -1;
        OpenSelection(selection, "select * from [CDN].[RptZaznaczenia2]", f.guid);
        const int count = selection.RecordCount();
        WriteLog("znaleziono zaznaczenia w ilości: " + QString::number(count));
        // Only a selection of exactly one row sets recID; with more rows recID keeps its earlier
        // value.
        if (count == 1) {
            selection.First();
            ctx.SetrecID(uint32_t(selection.AsInteger("RpZ2_GIDNumer")));
        }
        return count;
    } catch (...) {
        // The closing is guarded as well, so a second failure cannot escape from a function that
        // reports errors by returning -1.
        try {
            selection.Close();
        } catch (...) {
        }
        WriteLog("Błąd interpretacji filtra");
        return -1;
    }
}

bool TOrvFilterEngine::MaZaznaczone(TAdoQuery& selection, QString& powod)
{
    // Cleared first, so a true result always leaves powod empty.
    powod.clear();
    if (!selection.Active() || selection.RecordCount() == 0)
        powod = "Brak zaznaczonych pozycji listy Optimy";
    return powod.isEmpty();
}

QString TOrvFilterEngine::Run(TOptimaObj& ctx, TAdoQuery& selection)
{
    // Resets the stop flag and the counters, so a Stop clicked before Start is dropped and every
    // run counts from zero.
    global_stop = false;
    rows_ = 0;
    ok_ = 0;
    int wszystkie = 0;
    try {
        // Without an open selection the error is caught below and the summary reads 0 and 0.
        if (!selection.Active())
            throw QzError("Brak zaznaczonych pozycji listy Optimy", "EDatabaseError");
        selection.First();
        wszystkie = selection.RecordCount();
        // The maximum is set before the session is made, so a run whose session fails leaves the
        // bar empty at the new range.
        if (SetProgressMax)
            SetProgressMax(wszystkie);
        // The login is read from the session property on each run; the cached TOptimaObj::Login is
        // not used.
        const erp::ObjectPtr login = erp::FromVariant(erp::GetProperty(ctx.Sesja(), "Login"));
        const erp::ObjectPtr session = CreateSessionFromLogin(login);
        while (!selection.Eof() && !global_stop) {
            if (ProcessEvents)
                ProcessEvents();
            // A stop clicked while events were processed ends the loop before this record.
            if (global_stop)
                break;
            // Checked per record, so an empty selection without a callback is not an error.
            if (!CallBackProc)
                throw QzError("Nie ustawiono procedury przetwarzania pozycji", "EAccessViolation");
            // The record counts as processed once its callback was called,
            // whatever it answered: the summary names only the records done.
            ++rows_;
            if (CallBackProc(session, selection.AsInteger("RpZ2_GIDNumer")))
                ++ok_;
            selection.Next();
            // The bar follows successes, not visited rows. Example: 10 rows with 3 false answers
            // reach 7 here, and the full-run check below then sets 10.
            if (SetProgress)
                SetProgress(ok_);
        }
        if (SetProgress && rows_ == wszystkie)
            SetProgress(wszystkie);
    } catch (...) {
        // Any exception, the callback's included, ends the loop; the counts so far stay for the
        // summary.
        WriteLog("CallBackErr: " + ExceptionMessage(std::current_exception()));
    }
    QString summary = Summary(rows_, ok_);
    // A stopped run (the person's Stop, or its window closed by the program)
    // says how far it got before the summary; it never claims the selection.
    if (rows_ < wszystkie && global_stop) {
        // The lambda sends any line logged by KoniecPrzerwanego through the engine's WriteLog.
        summary = KoniecPrzerwanego(TekstPrzerwania(), rows_, wszystkie, "elementów", summary,
                                    [this](const QString& l) { WriteLog(l); }, "elementu");
    } else {
        WriteLog(summary);
    }
    return summary;
}

// ---------------------------------------------------------------------------
TORV_Form::TORV_Form(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("ORVForm");
    setWindowTitle("ORVForm");
    setFont(Tahoma(8));
    // The size matches the gradient panel and the fixed geometry of the child widgets below.
    setFixedSize(894, 468);

    auto* gradient = new TGradientPanel(this);
    gradient->setGeometry(0, 0, 894, 468);
    // Kept at the bottom of the stacking order, and it lets mouse events through, so the
    // background never covers or swallows clicks.
    gradient->lower();

    STARTBUTTON = new QPushButton("Start", this);
    STARTBUTTON->setObjectName("STARTBUTTON");
    STARTBUTTON->setGeometry(671, 8, 95, 35);
    STARTBUTTON->setFont(Tahoma(11));
    // Otherwise, as a dialog's auto-default button, Start would be clicked by Enter.
    STARTBUTTON->setAutoDefault(false);

    STOPBUTTON = new QPushButton("Stop", this);
    STOPBUTTON->setObjectName("STOPBUTTON");
    STOPBUTTON->setGeometry(791, 8, 95, 35);
    STOPBUTTON->setFont(Tahoma(11));
    STOPBUTTON->setAutoDefault(false);

    mnlbl = new QLabel("module:", this);
    mnlbl->setObjectName("mnlbl");
    mnlbl->hide();
    // The label's text is the settings name; until a subclass changes it, the settings file is
    // qz_modulename.cfg.
    MODULENAME = new QLabel("qz_modulename", this);
    MODULENAME->setObjectName("MODULENAME");
    MODULENAME->hide();

    CFG = new QPlainTextEdit(this);
    CFG->setObjectName("CFG");
    CFG->hide();

    LOG = new QPlainTextEdit(this);
    LOG->setObjectName("LOG");
    LOG->setGeometry(8, 260, 878, 173);
    LOG->setLineWrapMode(QPlainTextEdit::NoWrap);
    LOG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LOG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    PG = new QProgressBar(this);
    PG->setObjectName("PG");
    PG->setGeometry(8, 443, 878, 17);
    PG->setRange(0, 100);
    PG->setValue(0);
    PG->setTextVisible(false);

    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TORV_Form::~TORV_Form() = default;

QString TORV_Form::SettingsPath() const
{
    // Example: MODULENAME "abc" gives DataDir/abc.cfg.
    return QDir(DataDir).filePath(MODULENAME->text() + ".cfg");
}

void TORV_Form::WriteLog(const QString& text)
{
    LogToFile(text);
    LOG->appendPlainText(text);
}

void TORV_Form::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events from the window system, such as restoring a minimized window, do not
    // run FormShow again. Clearing closed_ lets the next done save once more.
    if (!e->spontaneous()) {
        closed_ = false;
        FormShow();
    }
}

void TORV_Form::FormShow()
{
    // Over the ERP's window.
    try {
        // A failure to bring the window forward is ignored, since the window can still be used.
        UstawNaPierwszymPlanie(this);
    } catch (...) {
    }
    DopiszWersjeDoTytulu(this);

    QFile f(SettingsPath());
    // A file that cannot be opened or read leaves CFG as it was. Joining with '\n' drops the final
    // newline, which FormClose adds back: "a\nb\n" loads as "a\nb" and is saved as "a\nb\n".
    if (f.open(QIODevice::ReadOnly)) {
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        QStringList lines;
        QString line;
        while (in.readLineInto(&line))
            lines.append(line);
        if (in.status() == QTextStream::Ok)
            CFG->setPlainText(lines.join('\n'));
    }

    try {
        // Without a context or login, or when CreateSession fails, the window works on without a
        // session and shows no message.
        oSesja = OptimaObj ? CreateSessionFromLogin(OptimaObj->Login()) : nullptr;
    } catch (...) {
        oSesja = nullptr;
    }
}

void TORV_Form::FormClose()
{
    // Module settings hold stored passwords and connection strings.
    QString text = CFG->toPlainText();
    // An empty CFG saves an empty file, not one with a lone newline.
    if (!text.isEmpty())
        text += '\n';
    WriteOwnerOnlyFile(SettingsPath(), text.toUtf8());
}

void TORV_Form::done(int r)
{
    // closed_ starts true, so a window that was never shown does not overwrite the file with an
    // empty CFG. A second done within one showing does not save again.
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(r);
}

// ---------------------------------------------------------------------------
TORV_OptimaFilterForm::TORV_OptimaFilterForm(QWidget* parent)
    : TORV_Form(parent)
{
    setObjectName("ORVOptimaFilterForm");
    setWindowTitle("ORVOptimaFilterForm");

    iplbl = new QLabel("Liczba pozycji:", this);
    iplbl->setObjectName("iplbl");
    iplbl->setFont(Tahoma(11));
    iplbl->move(671, 68);
    iplbl->adjustSize();
    LblIloscPoz = new QLabel("0", this);
    LblIloscPoz->setObjectName("LblIloscPoz");
    LblIloscPoz->setFont(Tahoma(11));
    // The count follows its caption, whose width depends on the font found
    // for Tahoma, and keeps to the right edge of the buttons above.
    const int countLeft = qMax(770, iplbl->geometry().right() + 7);
    LblIloscPoz->move(countLeft, 68);
    LblIloscPoz->resize(STOPBUTTON->geometry().right() + 1 - countLeft, LblIloscPoz->sizeHint().height());

    engine_.Log = [this](const QString& t) { WriteLog(t); };
    // The engine's hooks are bound to this window's log, its bar (SetProgress is clamped to the
    // bar's maximum) and the event loop, through which Stop clicks arrive during a run.
    engine_.SetProgressMax = [this](int m) { SetBarMaximum(PG, m); };
    engine_.SetProgress = [this](int v) { PG->setValue(qMin(v, PG->maximum())); };
    engine_.ProcessEvents = [] { QCoreApplication::processEvents(); };

    connect(STARTBUTTON, &QPushButton::clicked, this, [this] { STARTBUTTONClick(); });
    connect(STOPBUTTON, &QPushButton::clicked, this, [this] { STOPBUTTONClick(); });
}

void TORV_OptimaFilterForm::FormShow()
{
    TORV_Form::FormShow();
    if (!OptimaObj || !DM) {
        WriteLog("Błąd interpretacji filtra");
        return;
    }
    // On -1 the label and bar keep their last values.
    const int count = engine_.ReadFilter(*OptimaObj, DM->AQzaznaczenia);
    if (count >= 0) {
        LblIloscPoz->setText(QString::number(count));
        SetBarMaximum(PG, count);
    }
}

void TORV_OptimaFilterForm::STARTBUTTONClick()
{
    // Disabled for the run because the events processed between records could deliver a second
    // Start click.
    STARTBUTTON->setEnabled(false);
    // Copied at each Start, so a callback a subclass sets after construction is used.
    engine_.CallBackProc = CallBackProc;
    if (OptimaObj && DM) {
        lastSummary_ = engine_.Run(*OptimaObj, DM->AQzaznaczenia);
    } else {
        WriteLog("CallBackErr: Brak kontekstu Optimy");
        lastSummary_ = TOrvFilterEngine::Summary(0, 0);
        WriteLog(lastSummary_);
    }
    STARTBUTTON->setEnabled(true);
    Ui().Message(this, ApplicationTitle(), lastSummary_, UiService::Icon::Information,
                 UiService::Ok);
}

void TORV_OptimaFilterForm::STOPBUTTONClick()
{
    // Only sets the flag; the loop sees it after its next round of processed events.
    engine_.global_stop = true;
}

void TORV_OptimaFilterForm::done(int r)
{
    // Set before the base's done saves the settings, so a running loop stops after its current
    // record.
    engine_.global_stop = true;
    TORV_Form::done(r);
}

// ---------------------------------------------------------------------------
TNotifyEventWrapper::TNotifyEventWrapper(QObject* owner, Closure closure)
    : QObject(owner), closure_(std::move(closure))
{
}

void TNotifyEventWrapper::Event(QObject* sender)
{
    // An empty closure makes a click do nothing.
    if (closure_)
        closure_(sender);
}

TNotifyEventWrapper* MakeNotifyEvent(QAbstractButton* control, TNotifyEventWrapper::Closure closure)
{
    auto* w = new TNotifyEventWrapper(control, std::move(closure));
    // The lambda passes control itself, so Event always receives the button as sender; w as
    // context ends the connection with the wrapper.
    QObject::connect(control, &QAbstractButton::clicked, w, [w, control] { w->Event(control); });
    return w;
}

TGradientPanel::TGradientPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("TloGradient");
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TGradientPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The gradient runs from the top to the bottom edge, whatever height the panel has.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(133, 211, 255));
    g.setColorAt(1, QColor(29, 137, 234));
    p.fillRect(rect(), g);
}

QLabel* Podpis(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    // Sized to the text, so a long caption is never cut.
    l->adjustSize();
    return l;
}

void FitColumnsToHeaders(QTableView* grid)
{
    QHeaderView* h = grid->horizontalHeader();
    // Hidden sections are skipped, and a column is only ever widened, never narrowed.
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i) && h->sectionSize(i) < h->sectionSizeHint(i))
            h->resizeSection(i, h->sectionSizeHint(i));
}

QFont Tahoma(int points)
{
    QFont f("Tahoma");
    f.setPointSize(points);
    return f;
}

void ZakonczImport(QWidget* okno, const TRozliczenieImportu& rozliczenie,
                   const std::function<void(const QString&)>& log)
{
    // Marked finished before the output, so ObsluzPrzebieg sees the run as ended and does not end
    // it a second time.
    rozliczenie.OznaczZakonczony();
    if (log)
        rozliczenie.Wypisz(log);
    else
        rozliczenie.Wypisz([](const QString& l) { LogToFile(l); });
    Ui().Message(okno, okno ? okno->windowTitle() : QString(), rozliczenie.TekstOkna(),
                 rozliczenie.Czyste() ? UiService::Icon::Information : UiService::Icon::Warning, UiService::Ok);
}

void ZakonczImportBledem(QWidget* okno, TRozliczenieImportu& rozliczenie, const QString& blad,
                         const std::function<void(const QString&)>& log)
{
    // The stop and its text are recorded before the account is marked finished and written out.
    rozliczenie.Zatrzymano(blad);
    rozliczenie.OznaczZakonczony();
    if (log)
        rozliczenie.Wypisz(log);
    else
        rozliczenie.Wypisz([](const QString& l) { LogToFile(l); });
    Ui().Message(okno, okno ? okno->windowTitle() : QString(), rozliczenie.TekstOkna(), UiService::Icon::Critical,
                 UiService::Ok);
}

bool PrzebiegImportu(QWidget* okno, TRozliczenieImportu& rozliczenie, const std::function<void()>& przebieg,
                     const std::function<void(const QString&)>& log)
{
    try {
        przebieg();
        return true;
    } catch (const QzError& e) {
        if (log)
            log("Błąd: " + e.Message());
        if (BladZatrzymujePrace(e)) {
            ZakonczImportBledem(okno, rozliczenie, e.Message(), log);
        } else {
            rozliczenie.NieOdczytano("import", e.Message());
            ZakonczImport(okno, rozliczenie, log);
        }
        return false;
    }
}

void ObsluzPrzebieg(QWidget* okno, const TKontoPrzebiegu& rozliczenie, const std::function<void(const QString&)>& log,
                    const std::function<void()>& obsluga)
{
    // Example: with przed 5, a handler that starts run 6 and returns makes trwa true, so run 6 is
    // ended here. Run 6 already finished, or no new run at all, makes trwa false.
    const int przed = TRozliczenieImportu::OstatniNumerPrzebiegu();
    auto trwa = [&] {
        const TRozliczenieImportu& r = rozliczenie();
        return r.NumerPrzebiegu() > przed && !r.Zakonczony();
    };
    auto blad = [&](const QString& tekst, bool zatrzymuje) {
        if (log)
            log("Błąd: " + tekst);
        else
            LogToFile("Błąd: " + tekst);
        TRozliczenieImportu& r = rozliczenie();
        // With no run started, an error that does not stop work only shows a warning. One that
        // stops work clears the account and ends as a stopped run.
        if (!trwa()) {
            if (!zatrzymuje) {
                Ui().Message(okno, okno ? okno->windowTitle() : QString(), tekst, UiService::Icon::Warning,
                             UiService::Ok);
                return;
            }
            r.Wyczysc();
        }
        if (zatrzymuje) {
            ZakonczImportBledem(okno, r, tekst, log);
        } else {
            r.NieOdczytano("import", tekst);
            ZakonczImport(okno, r, log);
        }
    };
    try {
        obsluga();
    } catch (const QzError& e) {
        blad(e.Message(), BladZatrzymujePrace(e));
        return;
    } catch (const std::exception& e) {
        // A std::exception never counts as stopping work; exceptions of other types are not caught
        // here.
        blad(QString::fromUtf8(e.what()), false);
        return;
    }
    if (trwa())
        ZakonczImport(okno, rozliczenie(), log);
}

void PrzyciskImportu(QAbstractButton* przycisk, QWidget* okno, TKontoPrzebiegu rozliczenie,
                     std::function<void(const QString&)> log, std::function<void()> obsluga)
{
    QObject::connect(przycisk, &QAbstractButton::clicked, okno,
                     [okno, rozliczenie = std::move(rozliczenie), log = std::move(log), obsluga = std::move(obsluga)] {
                         ObsluzPrzebieg(okno, rozliczenie, log, obsluga);
                     });
}

namespace {

class TPowodNieaktywnego : public QObject {
public:
    // A child of the button, so it is freed together with the button.
    TPowodNieaktywnego(QAbstractButton* b, const QString& powod) : QObject(b), b_(b), powod_(powod)
    {
        b->installEventFilter(this);
        // Sets the tooltip for the button's state at this moment; later changes come through the
        // filter.
        Ustaw();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == b_ && e->type() == QEvent::EnabledChange)
            Ustaw();
        // Returning false lets every event, EnabledChange included, go on to the button.
        return false;
    }

private:
    void Ustaw() { b_->setToolTip(b_->isEnabled() ? QString() : powod_); }
    QAbstractButton* b_;
    QString powod_;
};

}  // namespace

void PowodNieaktywnego(QAbstractButton* przycisk, const QString& powod)
{
    // A null button is ignored; the new object is owned by the button.
    if (przycisk)
        new TPowodNieaktywnego(przycisk, powod);
}
