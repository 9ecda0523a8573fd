#include "platform/shell/window_registry.h"

#include "core/qzerror.h"
#include "platform/shell/log_warning.h"
#include "platform/shell/uiscript.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>

namespace {

struct Entry {
    ModuleWindowFactory factory;
    QPointer<QWidget> instance;
};

QHash<QString, Entry>& registry()
{
    static QHash<QString, Entry> r;
    return r;
}

QList<QPointer<QWidget>>& modalStack()
{
    static QList<QPointer<QWidget>> s;
    return s;
}

// Ends the loop of a modal window when it is hidden or closed.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* w, QEventLoop* loop) : QObject(w), loop_(loop) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            loop_->quit();
        return false;
    }

private:
    QEventLoop* loop_;
};

}  // namespace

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
    registry()[className].instance = w;  // the factory may have registered further classes
    return w;
}

QWidget* ModuleWindow(const QString& className)
{
    auto it = registry().constFind(className);
    return it != registry().constEnd() ? it->instance.data() : nullptr;
}

void FreeModuleWindows()
{
    for (auto it = registry().begin(); it != registry().end(); ++it)
        delete it->instance.data();
}

int ShowModalWindow(QWidget* w, std::function<void(QWidget*, const UiScriptStep&)> scripted)
{
    if (!w)
        return 0;
    // The window's first step waits for the window to be shown.
    if (auto step = TakeUiScriptStep())
        RunUiScriptStepWhenShown(w, *step, scripted);
    // Modal windows nest strictly: each one returns only after those opened in its loop.
    const qsizetype depth = modalStack().size();
    modalStack().append(w);
    struct Pop {
        qsizetype depth;
        ~Pop() { modalStack().resize(depth); }
    } pop{depth};
    // A warning of the log held back for the first window comes over it.
    OknoPokazane(w);
    // The window's own loop, also for a dialog (not QDialog::exec): a window
    // whose show handling processes events can be closed before its loop
    // begins - a later call from the ERP closes every open window - and exec
    // would then wait for ever on the hidden dialog, so that the ERP's call
    // never returned. The loop is entered only while the window is shown,
    // and ends when it is hidden, closed or deleted.
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog)
        dialog->setResult(0);
    QEventLoop loop;
    QPointer<QWidget> guard = w;
    auto* watcher = new HideWatcher(w, &loop);
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    if (guard && w->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return 0;
    delete watcher;
    return dialog ? dialog->result() : 0;
}

QList<QPointer<QWidget>> OpenModalWindows()
{
    QList<QPointer<QWidget>> out;
    for (const auto& p : modalStack())
        if (p)
            out << p;
    return out;
}

namespace {
QString& closingReason()
{
    static QString r;
    return r;
}
}  // namespace

void SetClosingReason(const QString& reason)
{
    closingReason() = reason;
}

QString ClosingReason()
{
    return closingReason();
}
