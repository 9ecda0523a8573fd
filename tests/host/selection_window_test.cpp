// The selection window: geometry, results and the two small buttons.
#include "host/changelog.h"
#include "host/dispatch_table.h"
#include "host/selection_window.h"
#include "platform/shell/window_registry.h"
#include "core/globals.h"
#include "core/log.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

QStringList Captions(int n)
{
    QStringList c;
    for (int i = 1; i <= n; ++i)
        c << QString("Funkcja %1").arg(i);
    return c;
}

// Runs `inspect` on the selection window once it is shown, then closes it
// with `finish` (or its close box).
int RunSelection(const QStringList& captions, std::function<void(QDialog*)> inspect)
{
    // OknoWyboru blocks in its own modal loop, so a 5 ms timer started beforehand runs inside that
    // loop and waits until the last open modal window is visible.
    QTimer t;
    t.setInterval(5);
    QObject::connect(&t, &QTimer::timeout, [&] {
        const auto open = OpenModalWindows();
        if (open.isEmpty() || !open.last()->isVisible())
            return;
        // The timer stops before `inspect` runs, because `inspect` may spin the event loop itself
        // (qWaitFor, processEvents) and a live timer would then call it again.
        t.stop();
        auto* w = qobject_cast<QDialog*>(open.last().data());
        inspect(w);
        // Whatever `inspect` left open is closed here as by its close box, which makes OknoWyboru
        // answer -18.
        if (w->isVisible())
            w->close();
    });
    t.start();
    TPusta obejscie;
    return OknoWyboru(captions, &obejscie);
}

// Deletes every change-history top-level window, hidden ones too, so that the visible count in the
// next test starts at zero.
void CloseChangeLogWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TORVChangeLog*>(w))
            delete w;
}

// Counts only visible change-history windows; hidden ones left behind do not count.
int ChangeLogWindowCount()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TORVChangeLog*>(w) && w->isVisible())
            ++n;
    return n;
}

TEST(SelectionWindow, GeometryFollowsTheNumberOfFunctions)
{
    const struct {
        int n;
        int height;
    } cases[] = {{1, 125}, {13, 725}, {0, 350}};
    for (const auto& c : cases) {
        RunSelection(Captions(c.n), [&](QDialog* w) {
            EXPECT_EQ(w->objectName(), "ORV_ChFormOW");
            EXPECT_TRUE(w->windowTitle().isEmpty());
            EXPECT_EQ(w->size(), QSize(450, c.height)) << c.n;
            for (int i = 0; i < c.n; ++i) {
                auto* b = w->findChild<QPushButton*>("BTN" + QString::number(i));
                ASSERT_NE(b, nullptr);
                // Button i sits at y = 70 + 50·i, e.g. i = 12 → 670, ending at 705, 20 px above
                // the 725 bottom.
                EXPECT_EQ(b->geometry(), QRect(15, 70 + 50 * i, 420, 35));
                EXPECT_EQ(b->text(), QString("Funkcja %1").arg(i + 1));
            }
            // The numbering ends at the last caption: no extra button past BTN(n−1).
            EXPECT_EQ(w->findChild<QPushButton*>("BTN" + QString::number(c.n)), nullptr);
            auto* chg = w->findChild<QPushButton*>("BTNchg");
            auto* logs = w->findChild<QPushButton*>("BTNl");
            auto* title = w->findChild<QLabel*>("Tytchg");
            ASSERT_TRUE(chg && logs && title);
            EXPECT_EQ(chg->geometry(), QRect(1, 1, 80, 28));
            EXPECT_EQ(chg->text(), "Co nowego?");
            EXPECT_EQ(chg->toolTip(), "Co nowego w programie?");
            EXPECT_EQ(logs->geometry(), QRect(349, 1, 100, 28));
            EXPECT_EQ(logs->text(), QString::fromUtf8("Wyślij logi"));
            EXPECT_EQ(logs->toolTip(), QString::fromUtf8("Wyślij emaila z plikiem logowania..."));
            EXPECT_EQ(title->text(), "Funkcje Quzant OPTIMA:");
            EXPECT_EQ(title->geometry(), QRect(1, 30, 449, 28));
            EXPECT_NE(w->findChild<QWidget*>("TloGrad"), nullptr);
        });
    }
}

TEST(SelectionWindow, ResultsOfTheButtons)
{
    // The result is the 1-based function number: clicking BTN(k−1) gives k, e.g. BTN6 → 7.
    for (int k : {1, 7, 13}) {
        const int r = RunSelection(Captions(13), [k](QDialog* w) {
            w->findChild<QPushButton*>("BTN" + QString::number(k - 1))->click();
        });
        EXPECT_EQ(r, k);
    }
    EXPECT_EQ(RunSelection(Captions(1), [](QDialog* w) { w->findChild<QPushButton*>("BTN0")->click(); }), 1);
    // Nothing clicked, so RunSelection closes the window and the close box's -18 comes back.
    EXPECT_EQ(RunSelection(Captions(3), [](QDialog*) {}), -18) << "close box";
}

TEST(SelectionWindow, ChangeHistoryTwiceLeavesTheSelectionOpen)
{
    CloseChangeLogWindows();
    // Each click on "Co nowego?" opens its own change-history window (two here), and neither click
    // closes the selection.
    const int r = RunSelection(Captions(13), [](QDialog* w) {
        auto* chg = w->findChild<QPushButton*>("BTNchg");
        chg->click();
        chg->click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(ChangeLogWindowCount(), 2);
        w->findChild<QPushButton*>("BTN6")->click();
    });
    EXPECT_EQ(r, 7);
    EXPECT_EQ(ChangeLogWindowCount(), 2) << "the change history stays open";
    CloseChangeLogWindows();
}

// "Co nowego?" opens the change history in front of the selection window,
// and while the selection is shown that window takes a person's clicks (made
// through the window system, which holds back those of a window a modal one
// blocks): its buttons write the debug level.
TEST(SelectionWindow, ChangeHistoryOpensInFrontAndItsButtonsSetTheLevel)
{
    TempDataDir dir;
    CloseChangeLogWindows();
    const auto poziom = [] {
        QFile f(DataDir + "/debug.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString("(brak)");
    };
    const auto kliknij = [](TORVChangeLog* okno, QPushButton* b) {
        // The click goes through the window handle, at the button's centre mapped into window
        // coordinates, so it passes the window system as a person's click does. processEvents
        // delivers it before the file is read.
        QTest::mouseClick(okno->windowHandle(), Qt::LeftButton, {}, b->mapTo(okno, b->rect().center()));
        QCoreApplication::processEvents();
    };
    const int r = RunSelection(Captions(3), [&](QDialog* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("BTNchg"), Qt::LeftButton);
        TORVChangeLog* okno = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<TORVChangeLog*>(t); c && c->isVisible())
                okno = c;
        ASSERT_NE(okno, nullptr);
        EXPECT_FALSE(okno->isModal());
        EXPECT_TRUE(QTest::qWaitFor([&] { return okno->isActiveWindow(); }, 2000)) << "not in front";
        kliknij(okno, okno->Button4);  // "Włącz DEBUG"
        // debug.txt holds the level followed by CR LF: Button4 writes 1, Button3 writes 2, Button1
        // writes 0.
        EXPECT_EQ(poziom(), "1\r\n");
        kliknij(okno, okno->Button3);  // "Włącz SUPER DEBUG"
        EXPECT_EQ(poziom(), "2\r\n");
        kliknij(okno, okno->Button1);  // "Wyłącz tryb DEBUG"
        EXPECT_EQ(poziom(), "0\r\n");
        EXPECT_TRUE(w->isVisible()) << "the selection waits for its choice";
    });
    // The change-history clicks did not choose anything, so the selection still ends by its close
    // box.
    EXPECT_EQ(r, -18) << "close box";
    EXPECT_EQ(ChangeLogWindowCount(), 1) << "the change history stays open";
    CloseChangeLogWindows();
}

TEST(SelectionWindow, SendLogsHandsTheDayLogToTheMailProgram)
{
    TempDataDir dir;
    LogToFile("start");
    QString program;
    QStringList args;
    // The process starter is swapped for one that records the program and arguments and reports
    // success, so no mail program runs. The previous starter is put back at the end.
    ProcessStarter prev = SetProcessStarter([&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        return true;
    });
    const int r = RunSelection(Captions(2), [](QDialog* w) { w->findChild<QPushButton*>("BTNl")->click(); });
    // "Wyślij logi" ends the selection with -21, not with a function number or the close box's
    // -18.
    EXPECT_EQ(r, -21);
    EXPECT_EQ(program, "xdg-email");
    // The attachment and the body both name the day's log under LogDir, the file LogToFile wrote
    // "start" into.
    const QString logFile = LogDir + "/" + LogFileName;
    EXPECT_EQ(args, (QStringList{"--utf8", "--subject", "Raport usterek programu QZ. ", "--body",
                                 QString::fromUtf8("Dodano załącznik z plikiem logowania operacji: ") + logFile + "\n" +
                                     QString::fromUtf8("Poniżej opis problemu:"),
                                 "--attach", logFile, QString::fromLatin1(SupportMailAddress)}));
    EXPECT_TRUE(dir.LogLines().last().endsWith("Sending email: Raport usterek programu QZ. "));

    // No mail program: one log line, the same result.
    SetProcessStarter([](const QString&, const QStringList&) { return false; });
    EXPECT_EQ(RunSelection(Captions(2), [](QDialog* w) { w->findChild<QPushButton*>("BTNl")->click(); }), -21);
    EXPECT_TRUE(dir.LogLines().last().contains("Send email error: ")) << dir.LogLines().last().toStdString();
    SetProcessStarter(prev);
}

}  // namespace

namespace {

TEST(Pusta, InstallButtonReadsZainstalujOnceBothLoginFieldsAreFilled)
{
    // The fields and the button are found by these object names, under one dialog.
    QDialog d;
    auto* user = new QLineEdit("sa", &d);
    user->setObjectName("nazwa_uzytkownika");
    auto* password = new QLineEdit(&d);
    password->setObjectName("haslo_uzytkownika");
    auto* button = new QPushButton("Dalej", &d);
    button->setObjectName("BTN1");
    TPusta p;
    // With the user filled and the password empty, the caption stays "Dalej"; it turns to
    // "Zainstaluj..." only once both are filled.
    p.DoCloseUp(user);
    EXPECT_EQ(button->text(), "Dalej");
    password->setText("x");
    p.DoCloseUp(password);
    EXPECT_EQ(button->text(), "Zainstaluj...");
    password->clear();
    p.DoCloseUp(password);
    EXPECT_EQ(button->text(), "Zainstaluj...") << "the caption never changes back";
}

}  // namespace
