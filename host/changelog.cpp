/*
 * Builds the change-history dialog and the bare exception dialog, and reads and writes the debug
 * level kept in debug.txt under DataDir. Both dialogs paint a TGradient across their whole area
 * and place their controls over it. In the change-history dialog, each of the three debug buttons
 * writes its own tab position to debug.txt as the new level, and another button opens the log
 * folder through StartDetachedProcess. That starter and the error-report window pointer are
 * function-local statics, so every caller shares the same instance.
 */
#include "host/changelog.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "platform/shell/ui_service.h"

#include <QApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>

QColor ColorFromWin(unsigned int bgr)
{
    // Each byte is taken from the 0x00BBGGRR layout and the top byte is ignored; 0xF0CAA6 gives
    // red 0xA6=166, green 0xCA=202, blue 0xF0=240.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TGradient::TGradient(QWidget* parent, unsigned int startBgr, unsigned int endBgr)
    : QWidget(parent), start_(ColorFromWin(startBgr)), end_(ColorFromWin(endBgr))
{
    // The gradient covers the whole window, so mouse events pass through it and are not swallowed
    // by the background.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TGradient::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The gradient runs from the top edge to the current height, so it stretches again on each
    // repaint.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, start_);
    g.setColorAt(1, end_);
    p.fillRect(rect(), g);
}

// ---------------------------------------------------------------- debug.txt

namespace {

QString debugFilePath()
{
    return DataDir + "/debug.txt";
}

ProcessStarter& processStarter()
{
    static ProcessStarter s;
    return s;
}

void centreOnScreen(QWidget* w)
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - w->rect().center());
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect geometry, int tabOrder)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setProperty("TabOrder", tabOrder);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

std::optional<int> ReadDebugLevelFile()
{
    QFile f(debugFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(f.readAll()).trimmed();
    bool ok = false;
    const int level = text.toInt(&ok);
    // A file that opens but holds no number reads as level 0, not as no value: "2\r\n" trims to 2,
    // while empty or "abc" gives 0.
    return ok ? level : 0;
}

bool WriteDebugLevelFile(const QString& text)
{
    // QSaveFile writes to a temporary file and commit() replaces the target, so a failed write
    // leaves the previous level in place.
    QSaveFile f(debugFilePath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toLocal8Bit() + "\r\n");
    return f.commit();
}

bool StartDetachedProcess(const QString& program, const QStringList& args)
{
    // An installed starter takes the place of QProcess entirely, and its result is returned as is.
    if (processStarter())
        return processStarter()(program, args);
    return QProcess::startDetached(program, args);
}

ProcessStarter SetProcessStarter(ProcessStarter starter)
{
    // The old starter is moved out before the new one is stored, so a caller can put it back
    // later.
    ProcessStarter prev = std::move(processStarter());
    processStarter() = std::move(starter);
    return prev;
}

// ---------------------------------------------------------------- TORVChangeLog

TORVChangeLog::TORVChangeLog(QWidget* owner) : QDialog(owner)
{
    setObjectName("ORVChangeLog");
    setWindowTitle("QZ:ChangeLog");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(1114, 634);
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    TloGradient = new TGradient(this, GradientStartColor, GradientEndColor);
    TloGradient->setObjectName("TloGradient");
    TloGradient->setGeometry(0, 0, 1114, 634);

    // The TabOrder values 0, 1 and 2 of these buttons are the debug levels that Button1Click
    // writes.
    Button1 = makeButton(this, "Button1", QString::fromUtf8("Wyłącz tryb DEBUG"), {20, 8, 128, 42}, 0);
    Button4 = makeButton(this, "Button4", QString::fromUtf8("Włącz DEBUG"), {154, 8, 131, 42}, 1);
    Button3 = makeButton(this, "Button3", QString::fromUtf8("Włącz SUPER DEBUG"), {291, 8, 140, 42}, 2);
    Button2 = makeButton(this, "Button2", QString::fromUtf8("Pokaż katalog z logami"), {957, 8, 140, 42}, 3);

    chg = new QPlainTextEdit(this);
    chg->setObjectName("chg");
    chg->setGeometry(20, 56, 1077, 513);
    chg->setReadOnly(true);
    chg->setLineWrapMode(QPlainTextEdit::NoWrap);
    chg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chg->setProperty("TabOrder", 4);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    chg->setFont(mono);
    QPalette pal = chg->palette();
    pal.setColor(QPalette::Base, ColorFromWin(0xF0CAA6));  // sky blue
    chg->setPalette(pal);
    chg->setPlainText(ChangeHistoryText());

    btnOK = makeButton(this, "btnOK", "OK", {499, 575, 115, 42}, 5);
    // With OK hidden, the dialog is closed from its title bar.
    btnOK->hide();

    setTabOrder(Button1, Button4);
    setTabOrder(Button4, Button3);
    setTabOrder(Button3, Button2);
    setTabOrder(Button2, chg);
    setTabOrder(chg, btnOK);

    // Each lambda captures its own button, because Button1Click reads the level from the sender's
    // TabOrder.
    for (QPushButton* b : {Button1, Button4, Button3})
        connect(b, &QPushButton::clicked, this, [this, b] { Button1Click(b); });
    connect(Button2, &QPushButton::clicked, this, &TORVChangeLog::Button2Click);
    connect(btnOK, &QPushButton::clicked, this, &TORVChangeLog::btnOKClick);
    centreOnScreen(this);
}

void TORVChangeLog::Button1Click(QPushButton* sender)
{
    try {
        const int level = sender ? sender->property("TabOrder").toInt() : 0;
        // Button3 (tab 2) writes "2"; Button1 (tab 0) and a null sender write "0".
        const QString text = level != 0 ? QString::number(level) : QString("0");
        WriteDebugLevelFile(text);  // a folder that cannot be written is not reported
        LogToFile("DEBUG: \"" + text.trimmed() + "\"");
    } catch (...) {
    }
}

void TORVChangeLog::Button2Click()
{
    // The folder is LogDir when it is set, otherwise LogRoot.
    StartDetachedProcess("xdg-open", {LogDir.isEmpty() ? LogRoot : LogDir});
}

void TORVChangeLog::btnOKClick()
{
    close();
}

QPointer<TORVChangeLog>& TORVChangeLog::ErrorReportWindow()
{
    // QPointer clears itself when the window is deleted, so a closed report reads as null here.
    static QPointer<TORVChangeLog> w;
    return w;
}

// ---------------------------------------------------------------- TFrmExc

TFrmExc::TFrmExc(QWidget* owner) : QDialog(owner)
{
    setObjectName("FrmExc");
    setWindowTitle("QZ Exception");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(958, 526);
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);
    JvGradient1 = new TGradient(this, GradientStartColor, GradientEndColor);
    JvGradient1->setObjectName("JvGradient1");
    JvGradient1->setGeometry(0, 0, 958, 526);
    Memo1 = new QPlainTextEdit("Memo1", this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(48, 64, 705, 425);
    Button1 = new QPushButton("Button1", this);
    Button1->setObjectName("Button1");
    Button1->move(776, 62);
    centreOnScreen(this);
}

// The sender is not used; the text carries the exception's class name and message.
void TFrmExc::HandleAppException(QObject*, std::exception_ptr e)
{
    const ErrorInfo info = DescribeException(e);
    Ui().Message(nullptr, ApplicationTitle(),
                 "BIG problem in \"" + info.className + "\":" + info.message, UiService::Icon::Critical, UiService::Ok);
}
