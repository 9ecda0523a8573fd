/*
 * Keeps three pieces of process-wide state: a table from window class name to its factory and its
 * last created window, a stack of the modal windows now shown, and a UI script read lazily from
 * the file named by QZ_UI_SCRIPT. Module libraries fill the table through their registration
 * routines, and CreateModuleWindow later builds windows from it. ShowModalWindow pushes the window
 * on the stack and takes the next script step, which a timer runs against the window once its loop
 * is going. It then waits in QDialog::exec or in its own event loop, and pops the stack on every
 * return. The script is loaded on the first UiScriptActive call and read again only through
 * ReloadUiScript.
 */
#include "host/window_registry.h"

#include "common/core/log.h"
#include "common/core/qzerror.h"
#include "platform/shell/ui_service.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <mutex>

// A module library that is built brings its header, and with it its windows.
#if __has_include("vat_import/module_windows.h")
#include "vat_import/module_windows.h"
#define QZ_HAVE_VAT_IMPORT_WINDOWS 1
#endif
#if __has_include("mail_crm/module_windows.h")
#include "mail_crm/module_windows.h"
#define QZ_HAVE_MAIL_CRM_WINDOWS 1
#endif
#if __has_include("cash/module_windows.h")
#include "cash/module_windows.h"
#define QZ_HAVE_CASH_WINDOWS 1
#endif
#if __has_include("trade/module_windows.h")
#include "trade/module_windows.h"
#define QZ_HAVE_TRADE_WINDOWS 1
#endif
#if __has_include("pdf/module_windows.h")
#include "pdf/module_windows.h"
#define QZ_HAVE_PDF_WINDOWS 1
#endif

namespace {

// The QPointer turns null when the window is destroyed, so ModuleWindow gives null for a freed
// window without any bookkeeping here.
struct Entry {
    ModuleWindowFactory factory;
    QPointer<QWidget> instance;
};

// A function-local static is built on first use, so registrations made during other static
// initialisation still find the table.
QHash<QString, Entry>& registry()
{
    static QHash<QString, Entry> r;
    return r;
}

// Windows in the order they were opened; an entry goes null if its window is destroyed while still
// on the stack.
QList<QPointer<QWidget>>& modalStack()
{
    static QList<QPointer<QWidget>> s;
    return s;
}

struct UiScript {
    bool loaded = false;
    bool active = false;
    QList<UiScriptStep> steps;
};

UiScript& uiScript()
{
    static UiScript s;
    return s;
}

// Resets the whole state first, so a reload drops every step not yet taken. A "wait" line sets the
// delay of the next step only. For example, "wait 500", "select 3", "close" gives select 3 after
// 500 ms and close after 200 ms.
void loadUiScript()
{
    UiScript& s = uiScript();
    s = UiScript();
    s.loaded = true;
    const QString path = qEnvironmentVariable("QZ_UI_SCRIPT");
    if (path.isEmpty())
        return;
    s.active = true;  // an unreadable script still means "nobody is there": windows close at once
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    int delay = 200;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The first word, lowercased, is the command and the rest is the argument, with runs of
        // spaces skipped: "CLICK  btnOk" gives "click" and "btnOk".
        const QString cmd = line.section(' ', 0, 0, QString::SectionSkipEmpty).toLower();
        const QString arg = line.section(' ', 1, -1, QString::SectionSkipEmpty);
        if (cmd == "wait") {
            // A negative wait becomes 0, and a non-numeric one also gives 0 through toInt.
            delay = qMax(0, arg.toInt());
            continue;
        }
        s.steps.append({cmd, arg, delay});
        delay = 200;
    }
}

// Ends the loop of a plain window when it is hidden or closed.
class HideWatcher : public QObject {
public:
    // The watcher is a child of the window, so it is deleted with it.
    HideWatcher(QWidget* w, QEventLoop* loop) : QObject(w), loop_(loop) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            loop_->quit();
        // Returning false lets the hide event still reach the window.
        return false;
    }

private:
    QEventLoop* loop_;
};

}  // namespace

// The previous factory is copied before the entry changes. Removal drops the entry with its window
// reference but does not delete the window.
ModuleWindowFactory RegisterModuleWindow(const QString& className, ModuleWindowFactory factory)
{
    auto it = registry().find(className);
    ModuleWindowFactory prev = it != registry().end() ? it->factory : ModuleWindowFactory();
    if (!factory)
        registry().remove(className);
    else
        registry()[className].factory = std::move(factory);
    return prev;
}

bool IsModuleWindowRegistered(const QString& className)
{
    auto it = registry().constFind(className);
    return it != registry().constEnd() && it->factory;
}

QStringList RegisteredModuleWindowClasses()
{
    QStringList names;
    for (auto it = registry().constBegin(); it != registry().constEnd(); ++it)
        if (it->factory)
            names.append(it.key());
    names.sort();
    return names;
}

QWidget* CreateModuleWindow(const QString& className)
{
    auto it = registry().find(className);
    if (it == registry().end() || !it->factory)
        throw QzError("Okno " + className + " nie jest jeszcze dostępne w tej wersji programu", "EClassNotFound");
    QWidget* w = it->factory();
    if (!w)
        throw QzError("Nie udało się utworzyć okna " + className, "EClassNotFound");
    // The factory can add entries, and an insertion may rehash the table, so the entry is looked
    // up again instead of reusing the iterator.
    registry()[className].instance = w;  // the factory may have registered further classes
    return w;
}

QWidget* ModuleWindow(const QString& className)
{
    auto it = registry().constFind(className);
    return it != registry().constEnd() ? it->instance.data() : nullptr;
}

// Deleting nulls each entry's QPointer; the factories stay registered.
void FreeModuleWindows()
{
    for (auto it = registry().begin(); it != registry().end(); ++it)
        delete it->instance.data();
}

void RegisterAllModuleWindows()
{
    // call_once makes later calls no-ops, even from other threads.
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef QZ_HAVE_VAT_IMPORT_WINDOWS
        RegisterVatImportModuleWindows();
#endif
#ifdef QZ_HAVE_TRADE_WINDOWS
        RegisterTradeModuleWindows();
#endif
#ifdef QZ_HAVE_PDF_WINDOWS
        RegisterPdfModuleWindows();
#endif
#ifdef QZ_HAVE_MAIL_CRM_WINDOWS
        RegisterMailCrmModuleWindows();
#endif
#ifdef QZ_HAVE_CASH_WINDOWS
        RegisterCashModuleWindows();
#endif
    });
}

namespace {

// Answers for the dialogs of a run without a person: file dialogs from the
// script's "file" steps, message boxes with their default button, logged.
class ScriptAnswers : public ScriptedUi {
public:
    int Message(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons) override
    {
        LogToFile("Komunikat: " + text);
        // The base class gives the default button; only the logging is added here.
        return ScriptedUi::Message(parent, title, text, icon, buttons);
    }
};

std::shared_ptr<ScriptAnswers>& scriptAnswers()
{
    static std::shared_ptr<ScriptAnswers> a;
    return a;
}


// Runs one step on a module window; "file" and "click" steps go on with the
// next step in the same window.
void runWindowStep(QPointer<QWidget> target, const UiScriptStep& st)
{
    if (!target)
        return;
    if (st.command == "file" || st.command == "click") {
        if (st.command == "file") {
            // A file answer is queued only when the current UI service is a ScriptedUi; otherwise
            // the step has no effect.
            if (auto* answers = dynamic_cast<ScriptedUi*>(&Ui()))
                answers->fileAnswers << st.argument;
        } else if (auto* b = target->findChild<QAbstractButton*>(st.argument)) {
            b->click();
        } else {
            LogToFile("Skrypt UI: brak przycisku \"" + st.argument + "\" w oknie " + target->objectName());
        }
        // A click may close or delete the window; the QPointer then tests null and the chain of
        // steps ends.
        if (!target || !target->isVisible())
            return;
        const std::optional<UiScriptStep> next = TakeUiScriptStep();
        if (!next)
            return;
        // The window is the timer's context object, so the next step is dropped if the window is
        // destroyed before the delay ends.
        QTimer::singleShot(next->delayMs, target, [target, n = *next] { runWindowStep(target, n); });
        return;
    }
    // Every other command ("close", "select" or an unknown word) closes the window.
    target->close();
}

}  // namespace

bool UiScriptActive()
{
    if (!uiScript().loaded)
        loadUiScript();
    return uiScript().active;
}


std::optional<UiScriptStep> TakeUiScriptStep()
{
    if (!UiScriptActive())
        return std::nullopt;
    UiScript& s = uiScript();
    // A used-up script answers each further window with an immediate close.
    if (s.steps.isEmpty())
        return UiScriptStep{"close", QString(), 0};
    return s.steps.takeFirst();
}

void ReloadUiScript()
{
    loadUiScript();
}

void InstallUiScriptAnswers()
{
    // The answers are installed once; the static shared pointer keeps them alive for the process.
    if (!UiScriptActive() || scriptAnswers())
        return;
    scriptAnswers() = std::make_shared<ScriptAnswers>();
    SetUiService(scriptAnswers());
}

int ShowModalWindow(QWidget* w, std::function<void(QWidget*, const UiScriptStep&)> scripted)
{
    if (!w)
        return 0;
    // The step is scheduled before the window is shown, and the timer fires once the modal loop
    // runs; without a script nothing is scheduled.
    if (auto step = TakeUiScriptStep()) {
        QPointer<QWidget> target = w;
        const UiScriptStep st = *step;
        QTimer::singleShot(st.delayMs, w, [target, st, scripted] {
            if (!target)
                return;
            if (scripted)
                scripted(target, st);
            else
                runWindowStep(target, st);
        });
    }
    // Modal windows nest strictly: each one returns only after those opened in its loop.
    const qsizetype depth = modalStack().size();
    modalStack().append(w);
    // The destructor truncates the stack to its old depth on every return path, including an
    // exception from exec.
    struct Pop {
        qsizetype depth;
        ~Pop() { modalStack().resize(depth); }
    } pop{depth};
    if (auto* d = qobject_cast<QDialog*>(w))
        return d->exec();
    QEventLoop loop;
    QPointer<QWidget> guard = w;
    auto* watcher = new HideWatcher(w, &loop);
    // A window deleted before it hides would never send a hide event; destruction also ends the
    // loop.
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    // A window that is not visible after show would never be hidden, so waiting for it would never
    // end.
    if (w->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // When the window was destroyed, its child watcher went with it, so it is deleted here only
    // while the window lives.
    if (guard)
        delete watcher;
    return 0;
}

QList<QPointer<QWidget>> OpenModalWindows()
{
    QList<QPointer<QWidget>> out;
    // Entries whose windows were destroyed are left out.
    for (const auto& p : modalStack())
        if (p)
            out << p;
    return out;
}
