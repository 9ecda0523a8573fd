// The change-history window, its debug-level and log-folder buttons, the
// error report and the developer console's exception window.
#include "host/changelog.h"
#include "host/errorreport.h"
#include "platform/shell/window_registry.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// A file that cannot be opened reads as "(missing)". That text can equal no expected level line,
// so the comparison fails showing a readable value.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// chg is the read-only history memo. Its text begins with a title and a dashed line, lists entries
// newest first and ends with the oldest, and btnOK is hidden in this window.
TEST(ChangeLog, WindowShowsTheHistory)
{
    TORVChangeLog w;
    EXPECT_EQ(w.windowTitle(), "QZ:ChangeLog");
    EXPECT_EQ(w.size(), QSize(1114, 634));
    EXPECT_TRUE(w.chg->isReadOnly());
    EXPECT_EQ(w.chg->geometry(), QRect(20, 56, 1077, 513));
    const QString text = w.chg->toPlainText();
    EXPECT_TRUE(text.startsWith("QZ ChangeLog\n--------------\n"));
    const QStringList lines = text.split('\n');
    for (const char* entry : {
             "2025-05-07    v2025.3.1.2116: all:         Zlikwidowano błąd zawieszania się po zakończeniu programu",
             "2025-01-11    v2025.1.1.2107: pdf2vat:     Wprowadzono import faktur Tauron z załącznikami",
             "2024-08-14    v2024.6.1.2071: importRCP2:  Nowy moduł: import pliku csv (RCP) jako PZ           [Lista PZ]"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(entry))) << entry;
    EXPECT_EQ(lines[3].left(10), "2025-05-07") << "newest first";
    EXPECT_TRUE(text.trimmed().split('\n').last().startsWith("2014-01-04    v1.1.0.404:")) << "oldest last";
    EXPECT_FALSE(w.btnOK->isVisible());
}

// Each button writes its level plus CRLF to debug.txt in DataDir and logs the value. DebugLevel
// keeps its value, 5 here, so only what ReadDebugLevelFile returns changes.
TEST(ChangeLog, DebugButtonsWriteTheirLevel)
{
    TempDataDir dir;
    TORVChangeLog w;
    const struct {
        QPushButton* button;
        const char* caption;
        QByteArray file;
    } cases[] = {{w.Button3, "Włącz SUPER DEBUG", "2\r\n"}, {w.Button4, "Włącz DEBUG", "1\r\n"},
                 {w.Button1, "Wyłącz tryb DEBUG", "0\r\n"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.button->text(), QString::fromUtf8(c.caption));
        DebugLevel = 5;
        c.button->click();
        EXPECT_EQ(ReadAll(DataDir + "/debug.txt"), c.file) << c.caption;
        EXPECT_TRUE(dir.LogLines().last().endsWith("DEBUG: \"" + QString::fromLatin1(c.file.trimmed()) + "\""));
        EXPECT_EQ(DebugLevel, 5) << "the running call keeps its level";
        EXPECT_EQ(ReadDebugLevelFile(), c.file.trimmed().toInt());
    }
    // DebugLevel is reset so that later tests do not run with the 5 set above.
    DebugLevel = 0;

    // A folder that cannot be written: nothing reported, nothing thrown.
    DataDir = dir.path() + "/missing/folder";
    w.Button3->click();
    EXPECT_FALSE(QFile::exists(DataDir + "/debug.txt"));
}

TEST(ChangeLog, LogFolderButtonOpensTheCurrentLogFolder)
{
    TempDataDir dir;
    LogToFile("x");
    QString program;
    QStringList args;
    // The starter is swapped for one that records the program and its arguments and reports
    // failure, so no file manager starts. The previous starter is restored right after the click.
    ProcessStarter prev = SetProcessStarter([&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        return false;  // no file manager: nothing is reported
    });
    TORVChangeLog w;
    w.Button2->click();
    SetProcessStarter(prev);
    // The button hands LogDir, as its only argument, to xdg-open.
    EXPECT_EQ(program, "xdg-open");
    EXPECT_EQ(args, QStringList{LogDir});
}

// Runs `inspect` on each modal window the host shows, then closes it.
class CloseEachModal {
public:
    // The timer checks every 5 ms for the topmost visible modal window, and last_ stops one window
    // from being inspected twice. Deferring the work also lets a modal opened by inspect_ itself
    // be caught later. The QPointer turns null if the window is deleted before or during inspect_,
    // and close is then skipped.
    explicit CloseEachModal(std::function<void(QWidget*)> inspect) : inspect_(std::move(inspect))
    {
        t_.setInterval(5);
        QObject::connect(&t_, &QTimer::timeout, [this] {
            const auto open = OpenModalWindows();
            if (open.isEmpty() || !open.last()->isVisible() || open.last() == last_)
                return;
            last_ = open.last();
            // Outside this timer's slot, which is not fired again while it runs.
            QPointer<QWidget> w = last_;
            QTimer::singleShot(0, [this, w] {
                if (!w)
                    return;
                inspect_(w);
                if (w)
                    w->close();
            });
        });
        t_.start();
    }

private:
    std::function<void(QWidget*)> inspect_;
    QTimer t_;
    QPointer<QWidget> last_;
};

// The report window is a TORVChangeLog whose memo starts with "class: message" and then lists the
// lines LastExceptionStack returns, none of them carrying a path. The log holds the head line, one
// line per stack entry and a final line that is only a time stamp.
TEST(ErrorReport, ShowsClassMessageAndStack)
{
    TempDataDir dir;
    QString caption, memo;
    CloseEachModal closer([&](QWidget* w) {
        caption = w->windowTitle();
        memo = static_cast<TORVChangeLog*>(w)->chg->toPlainText();
    });
    ReportException(std::make_exception_ptr(QzError("Nie można odczytać pliku", "EReadError")), QString(), true);
    EXPECT_EQ(caption, QString::fromUtf8("QZ:Wystąpił błąd krytyczny"));
    const QStringList memoLines = memo.split('\n');
    EXPECT_EQ(memoLines.first(), QString::fromUtf8("EReadError: Nie można odczytać pliku"));
    EXPECT_GT(memoLines.size(), 2) << "stack lines follow";
    QStringList stack;
    LastExceptionStack(stack);
    EXPECT_EQ(memoLines.mid(1), stack);
    for (const QString& l : stack)
        EXPECT_FALSE(l.contains('/')) << "no module names: " << l.toStdString();

    const QStringList log = dir.LogLines();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith(QString::fromUtf8("EReadError: Nie można odczytać pliku")));
    ASSERT_EQ(log.size(), 2 + stack.size()) << "head, stack lines and an empty line";
    EXPECT_EQ(log.last().trimmed().size(), 23) << "the empty line has only its time stamp";
}

// With the window turned off, one log line is written: the prefix, then the exception's type name,
// then its message.
TEST(ErrorReport, PrefixAndNoWindow)
{
    TempDataDir dir;
    ReportException(std::make_exception_ptr(std::runtime_error("zły format")), "Import", false);
    ASSERT_EQ(dir.LogLines().size(), 1);
    EXPECT_TRUE(dir.LogLines()[0].contains("Import: std::runtime_error: zły format"));
}

// inspect_ raises a second error while the first report is open, and the second window must be
// shown too. Once the DeferredDelete events are flushed, the first window is gone and
// ErrorReportWindow returns the second one.
TEST(ErrorReport, ASecondReportReplacesTheFirstWindow)
{
    TempDataDir dir;
    int shown = 0;
    QPointer<QWidget> first;
    CloseEachModal closer([&](QWidget* w) {
        if (++shown == 1) {
            first = w;
            // A second error while the first report is still shown.
            ReportException(std::make_exception_ptr(QzError("drugi", "EDrugi")), QString(), true);
        }
    });
    ReportException(std::make_exception_ptr(QzError("pierwszy", "EPierwszy")), QString(), true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(first.isNull()) << "the first report window is freed";
    ASSERT_TRUE(TORVChangeLog::ErrorReportWindow());
    EXPECT_TRUE(TORVChangeLog::ErrorReportWindow()->chg->toPlainText().startsWith("EDrugi: drugi"));
}

// ScriptedUi records each message box instead of showing it, and the previous UiService is
// restored before the checks. HandleAppException shows one critical box quoting the class and the
// message.
TEST(FrmExc, ShowsTheErrorInAMessageBox)
{
    auto ui = std::make_shared<ScriptedUi>();
    auto prev = SetUiService(ui);
    TFrmExc w;
    EXPECT_EQ(w.windowTitle(), "QZ Exception");
    EXPECT_EQ(w.Memo1->toPlainText(), "Memo1");
    w.HandleAppException(nullptr, std::make_exception_ptr(QzError("zepsute", "EFoo")));
    SetUiService(prev);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "BIG problem in \"EFoo\":zepsute");
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
}

}  // namespace
