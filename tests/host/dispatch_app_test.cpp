// An exception escaping an event handler of a module window reaches the error
// report; the module window stays open.
#include "tests/host/dispatch_fixture.h"

#include "core/qzerror.h"
#include "host/app.h"
#include "host/changelog.h"
#include "host/errorreport.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

// The host's tests run under the host's own application class.
QApplication* CreateTestApplication(int& argc, char** argv)
{
    // The host's application class stands in for the test application, and the first test checks
    // that it is in place. This matters because an exception leaving a click handler is expected
    // to end up in the error report rather than end the test process.
    return new QzApplication(argc, argv);
}

using namespace dispatchtest;

namespace {

class DispatchAppException : public DispatchTest {};

// A real click: press and release delivered through the application.
void Click(QWidget* w)
{
    // The press and release land at the widget's centre. Both are delivered synchronously by
    // sendEvent through the application object, unlike calling click(). So a handler that throws
    // does so inside the application's own event delivery.
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

TEST_F(DispatchAppException, AnErrorInAModuleHandlerIsReportedAndTheWindowStaysOpen)
{
    ASSERT_NE(dynamic_cast<QzApplication*>(QCoreApplication::instance()), nullptr);
    FakeWindows fakes({"TFrmRaZozIz"}, [](FakeModuleWindow* w) {
        // The show hook may run more than once for the same window, so this guard keeps a single
        // Start button on it.
        if (w->findChild<QPushButton*>("STARTBUTTON"))
            return;
        auto* start = new QPushButton("Start", w);
        start->setObjectName("STARTBUTTON");
        start->setGeometry(10, 10, 95, 35);
        start->show();
        QObject::connect(start, &QPushButton::clicked, [] {
            throw QzError("Nie można odczytać wyciągu", "EParserError");
        });
    });
    // The log check below shows that the dispatcher opens TFrmRaZozIz for this id.
    NewContext(23007);

    QString reportCaption, reportText;
    bool moduleOpenDuringReport = false, moduleOpenAfterReport = false;
    QPointer<QWidget> module;
    // The actions run in order. The first receives the module window. Its Click throws, and the
    // error report opens as a nested modal window before Click returns, so the second action
    // handles the report while the module is still showing. Once the report is closed, control
    // comes back to the first action.
    ModalDriver driver({
        [&](QWidget* w) {
            module = w;
            Click(w->findChild<QPushButton*>("STARTBUTTON"));  // the report runs inside this click
            moduleOpenAfterReport = w->isVisible();
            w->close();
        },
        [&](QWidget* report) {
            reportCaption = report->windowTitle();
            // The report window is a TORVChangeLog, and its chg text holds the error text.
            reportText = static_cast<TORVChangeLog*>(report)->chg->toPlainText();
            moduleOpenDuringReport = module && module->isVisible();
            report->close();
        },
    });
    PokazOkno("x");

    EXPECT_EQ(reportCaption, QString::fromUtf8("QZ:Wystąpił błąd krytyczny"));
    EXPECT_TRUE(reportText.startsWith(QString::fromUtf8("EParserError: Nie można odczytać wyciągu"))) << reportText.toStdString();
    EXPECT_TRUE(moduleOpenDuringReport);
    EXPECT_TRUE(moduleOpenAfterReport);
    // The log is read from the call's first line: log[1] is the module opening, log[2] the error,
    // and the last two lines are the call's closing lines.
    const QStringList log = LogFrom("Id=");
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[1], "TFrmRaZozIz: okno otwarte");
    EXPECT_TRUE(log[2].startsWith(QString::fromUtf8("EParserError: Nie można odczytać wyciągu")));
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"QZ Window Closed.", "OptimaObj freed."}));
}

TEST_F(DispatchAppException, BeforeAnyCallTheErrorIsAPlainMessageBox)
{
    // With the handler cleared, the error falls back to a plain message through the dialog
    // service. The previous handler is restored before the ASSERT, so a failing assertion cannot
    // leave it cleared for later tests.
    AppExceptionHandler prev = SetAppExceptionHandler({});
    QWidget w;
    auto* b = new QPushButton("x", &w);
    b->resize(50, 20);
    QObject::connect(b, &QPushButton::clicked, [] { throw QzError("coś poszło źle", "EFoo"); });
    w.show();
    Click(b);
    SetAppExceptionHandler(prev);
    ASSERT_EQ(ui_->shown.size(), 1);
    EXPECT_EQ(ui_->shown[0].text, QString::fromUtf8("coś poszło źle"));
    EXPECT_EQ(ui_->shown[0].icon, UiService::Icon::Critical);
}

}  // namespace
