#include "host/selection_window.h"

#include "core/globals.h"
#include "core/log.h"
#include "common/orvform.h"
#include "host/changelog.h"
#include "platform/shell/window_registry.h"
#include "platform/shell/uiscript.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <vector>

#ifndef QZ_SUPPORT_MAIL
#define QZ_SUPPORT_MAIL "serwis@quzant.pl"
#endif

const char* const SupportMailAddress = QZ_SUPPORT_MAIL;

namespace {

// Modal results of the selection window (the function buttons give 21, 22, ...).
constexpr int ResultCancel = 2;
constexpr int ResultLogs = -1;
constexpr int ResultBase = 20;

class TSelectionWindow : public QDialog {
public:
    explicit TSelectionWindow(TPusta* obejscie) : obejscie_(obejscie) {}

    void reject() override { done(ResultCancel); }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        if (obejscie_)
            obejscie_->DoShow(this);
    }

private:
    QPointer<TPusta> obejscie_;
};

// The change-history windows opened from selection windows; they stay open
// after the selection closes, until the process ends.
std::vector<QPointer<TORVChangeLog>>& changeLogWindows()
{
    static std::vector<QPointer<TORVChangeLog>> w;
    return w;
}

// Not modal: it opens in front of the selection window and takes clicks
// while the selection (modal for the call) is shown. The selection window is
// its transient parent, which a modal window does not block and which keeps
// it above; it has no parent widget, so it stays open after the selection
// closes.
void ShowChangeLogWindow(QWidget* selection)
{
    auto* w = new TORVChangeLog(nullptr);
    changeLogWindows().push_back(w);
    w->winId();
    if (QWindow* nad = selection ? selection->windowHandle() : nullptr)
        w->windowHandle()->setTransientParent(nad);
    w->show();
    w->raise();
    w->activateWindow();
}

QFont fontOfSize(int points, bool bold = false)
{
    QFont f = QGuiApplication::font();
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// A caption longer than its button is drawn in a smaller size of the same
// font (down to 7 points) rather than cut at both ends.
void FitCaption(QPushButton* b)
{
    QFont f = b->font();
    auto textWidth = [&b](const QFont& font) { return QFontMetrics(font).horizontalAdvance(b->text()); };
    // What the style adds around the text (frame, margins).
    const int padding = b->sizeHint().width() - textWidth(f);
    while (f.pointSize() > 7 && textWidth(f) > b->width() - padding)
        f.setPointSize(f.pointSize() - 1);
    b->setFont(f);
}

}  // namespace

void TPusta::DoShow(QObject* sender)
{
    if (auto* w = qobject_cast<QWidget*>(sender)) {
        w->raise();
        w->activateWindow();
    }
}

void TPusta::DoCloseUp(QObject* sender)
{
    auto* edit = qobject_cast<QWidget*>(sender);
    if (!edit)
        return;
    QWidget* dialog = edit->window();
    auto* user = dialog->findChild<QLineEdit*>("nazwa_uzytkownika");
    auto* password = dialog->findChild<QLineEdit*>("haslo_uzytkownika");
    auto* button = dialog->findChild<QPushButton*>("BTN1");
    if (user && password && button && !user->text().isEmpty() && !password->text().isEmpty())
        button->setText("Zainstaluj...");
}

void SendLogsByMail()
{
    try {
        const QString attachment = LogDir + "/" + LogFileName;
        const QString subject = "Raport usterek programu QZ. ";
        LogToFile("Sending email: " + subject);
        const QString body = QString::fromUtf8("Dodano załącznik z plikiem logowania operacji: ") + attachment + "\n" +
                             QString::fromUtf8("Poniżej opis problemu:");
        const QStringList args{"--utf8", "--subject", subject, "--body", body, "--attach", attachment,
                               QString::fromLatin1(SupportMailAddress)};
        if (!StartDetachedProcess("xdg-email", args))
            LogToFile(QString::fromUtf8("Send email error: nie można uruchomić programu pocztowego (xdg-email)"));
    } catch (const std::exception& e) {
        LogToFile("Send email error: " + QString::fromUtf8(e.what()));
    }
}

int OknoWyboru(const QStringList& captions, TPusta* obejscie)
{
    TSelectionWindow w(obejscie);
    w.setObjectName("ORV_ChFormOW");
    w.setWindowTitle(QString());
    w.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    w.setAutoFillBackground(true);
    // Modal for the invocation, yet a change history opened from it stays usable.
    w.setWindowModality(Qt::WindowModal);
    w.setFont(fontOfSize(12));
    w.setFixedSize(450, 350);

    auto* grad = new TGradient(&w, GradientStartColor, GradientEndColor);
    grad->setObjectName("TloGrad");
    grad->setGeometry(0, 0, 450, 350);

    auto* chgButton = new QPushButton("Co nowego?", &w);
    chgButton->setObjectName("BTNchg");
    chgButton->setGeometry(1, 1, 80, 28);
    chgButton->setFont(fontOfSize(10));
    chgButton->setToolTip("Co nowego w programie?");
    chgButton->setAutoDefault(false);
    FitCaption(chgButton);
    MakeNotifyEvent(chgButton, [&w](QObject*) { ShowChangeLogWindow(&w); });

    auto* logButton = new QPushButton(QString::fromUtf8("Wyślij logi"), &w);
    logButton->setObjectName("BTNl");
    logButton->setGeometry(w.width() - 100 - 1, 1, 100, 28);
    logButton->setFont(fontOfSize(10));
    logButton->setToolTip(QString::fromUtf8("Wyślij emaila z plikiem logowania..."));
    logButton->setAutoDefault(false);
    FitCaption(logButton);
    MakeNotifyEvent(logButton, [&w](QObject*) {
        SendLogsByMail();
        w.done(ResultLogs);
    });

    auto* title = new QLabel("Funkcje Quzant OPTIMA:", &w);
    title->setObjectName("Tytchg");
    title->setGeometry(1, 30, 449, 28);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(fontOfSize(12, true));

    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], &w);
        b->setObjectName("BTN" + QString::number(i));
        b->setGeometry(15, 70 + 50 * i, 420, 35);
        b->setProperty("TabOrder", i + 1);
        b->setAutoDefault(false);
        FitCaption(b);
        const int result = i + 21;
        QObject::connect(b, &QPushButton::clicked, &w, [&w, result] { w.done(result); });
        w.setFixedHeight(b->y() + 35 + 10);
        w.setFixedHeight(w.height() + 10);
    }
    // The background covers the whole window, however many functions it grew by.
    grad->setGeometry(w.rect());
    if (QScreen* s = QGuiApplication::primaryScreen())
        w.move(s->availableGeometry().center() - w.rect().center());

    const int result = ShowModalWindow(&w, [](QWidget* target, const UiScriptStep& step) {
        if (step.command == "close" || (step.command == "select" && step.argument == "close")) {
            target->close();
            return;
        }
        if (step.command != "select") {
            FailUiScript(target, "krok \"" + step.command + " " + step.argument +
                                     "\" nie dotyczy okna wyboru funkcji (oczekiwano \"select\")");
            return;
        }
        bool ok = false;
        const int n = step.argument.toInt(&ok);
        QPushButton* b = ok ? target->findChild<QPushButton*>("BTN" + QString::number(n - 1)) : nullptr;
        if (!b) {
            FailUiScript(target, "okno wyboru funkcji nie ma funkcji " + step.argument);
            return;
        }
        b->click();
    });
    return result - ResultBase;
}
