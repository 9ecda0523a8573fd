#include "platform/shell/uiscript.h"

#include "common/core/log.h"
#include "platform/shell/ui_service.h"

#include <QAbstractButton>
#include <QFile>
#include <QTimer>

namespace {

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
        const QString cmd = line.section(' ', 0, 0, QString::SectionSkipEmpty).toLower();
        const QString arg = line.section(' ', 1, -1, QString::SectionSkipEmpty);
        if (cmd == "wait") {
            delay = qMax(0, arg.toInt());
            continue;
        }
        s.steps.append({cmd, arg, delay});
        delay = 200;
    }
}

// Answers for the dialogs of a run without a person: file dialogs from the
// script's "file" steps, message boxes with their default button, logged.
class ScriptAnswers : public ScriptedUi {
public:
    int Message(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons) override
    {
        LogToFile("Komunikat: " + text);
        return ScriptedUi::Message(parent, title, text, icon, buttons);
    }
};

std::shared_ptr<ScriptAnswers>& scriptAnswers()
{
    static std::shared_ptr<ScriptAnswers> a;
    return a;
}

}  // namespace

void RunUiScriptWindowStep(QPointer<QWidget> target, const UiScriptStep& st)
{
    if (!target)
        return;
    if (st.command == "file" || st.command == "click") {
        if (st.command == "file") {
            if (auto* answers = dynamic_cast<ScriptedUi*>(&Ui()))
                answers->fileAnswers << st.argument;
        } else if (auto* b = target->findChild<QAbstractButton*>(st.argument)) {
            b->click();
        } else {
            LogToFile("Skrypt UI: brak przycisku \"" + st.argument + "\" w oknie " + target->objectName());
        }
        if (!target || !target->isVisible())
            return;
        const std::optional<UiScriptStep> next = TakeUiScriptStep();
        if (!next)
            return;
        QTimer::singleShot(next->delayMs, target, [target, n = *next] { RunUiScriptWindowStep(target, n); });
        return;
    }
    target->close();
}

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
    if (!UiScriptActive() || scriptAnswers())
        return;
    scriptAnswers() = std::make_shared<ScriptAnswers>();
    SetUiService(scriptAnswers());
}
