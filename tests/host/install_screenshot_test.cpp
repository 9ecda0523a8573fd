// Pictures of the installation dialog and of the developer console for the
// documentation. Run only when QZ_SCREENSHOT_DIR names the folder to write,
// e.g. (one line):
//   QZ_SCREENSHOT_DIR=docs xvfb-run -a -s "-screen 0 1400x900x24" test_host -platform xcb
//       --gtest_filter=InstallScreenshot.*
// The installation runs for real on a stand-in made by optima-sim.
#include "host/devconsole.h"
#include "host/dummy.h"
#include "host/installer.h"
#include "platform/shell/window_registry.h"
#include "platform/shell/ui_service.h"
#include "tests/host/dbus_bus.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Runs a nested event loop for `ms` milliseconds, so timers, focus changes and painting are
// handled before the caller goes on.
void Pause(int ms)
{
    QEventLoop l;
    QTimer::singleShot(ms, &l, &QEventLoop::quit);
    l.exec();
}

TEST(InstallScreenshot, InstallationDialogAndConsole)
{
    const QString dir = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QZ_SCREENSHOT_DIR not set";
    std::printf("window platform: %s\n", qPrintable(QGuiApplication::platformName()));

    TempDataDir data;
    QTemporaryDir tmp;
    QProcess sim;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", tmp.path() + "/home");
    e.insert("XDG_DATA_HOME", tmp.path() + "/data");
    e.insert("XDG_CONFIG_HOME", tmp.path() + "/config");
    e.insert("QT_QPA_PLATFORM", "offscreen");
    sim.setProcessEnvironment(e);
    sim.start(OptimaSimProgram(), {"init", tmp.path() + "/erp"});
    ASSERT_TRUE(sim.waitForFinished(30000));
    ASSERT_EQ(sim.exitCode(), 0);
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, tmp.path() + "/config");
    auto ui = std::make_shared<ScriptedUi>();
    auto oldUi = SetUiService(ui);

    bool saved = false;
    // `RunInstallInOptima` blocks while the dialog is modal, so this timer, polling every 20 ms,
    // is what fills the dialog from inside that modal loop.
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [&, t] {
        for (const auto& w : OpenModalWindows()) {
            auto* d = qobject_cast<TORV_ChFormReg*>(w.data());
            if (!d || !d->isVisible())
                continue;
            // The timer is stopped before `Pause` starts its own loop, so no later tick acts on
            // the dialog a second time.
            t->stop();
            t->deleteLater();
            d->haslo_uzytkownika->setFocus();
            QTest::keyClicks(d->haslo_uzytkownika, "haslo-sa");
            d->haslo_cdno->setFocus();
            QTest::keyClicks(d->haslo_cdno, "haslo-cdn");
            d->BTN1->setFocus();
            // Gives the typed text and the focus on BTN1 time to paint before the picture is
            // taken.
            Pause(700);
            saved = d->grab().save(dir + "/install-dialog.png", "PNG");
            // Pressing BTN1 closes the dialog, which lets `RunInstallInOptima` go on with the
            // installation.
            QTest::mouseClick(d->BTN1, Qt::LeftButton);
            return;
        }
    });
    t->start();
    const TInstallResult r = RunInstallInOptima();
    EXPECT_TRUE(saved);
    EXPECT_EQ(r.outcome, TInstallOutcome::Installed) << r.message.toStdString();

    TDummy window;
    // Timer1 is stopped so the window's own ticks do no work of their own while the pictures are
    // taken.
    window.Timer1->stop();
    AttachDeveloperConsole(&window);
    window.Button5->show();
    window.sendWCO->show();
    window.Label1->setText(QString::fromUtf8("Moduł QZ - instalacja"));
    window.Label1->adjustSize();
    window.setGeometry(30, 30, 890, 500);
    window.show();
    Pause(700);
    EXPECT_TRUE(window.grab().save(dir + "/console-890x500.png", "PNG"));
    // Pressing Button5 enlarges the window from 890x500 to 1250x525, as the check below expects;
    // the pause lets that resize paint.
    QTest::mouseClick(window.Button5, Qt::LeftButton);
    Pause(700);
    EXPECT_EQ(window.size(), QSize(1250, 525));
    EXPECT_TRUE(window.grab().save(dir + "/console-1250x525.png", "PNG"));

    SetUiService(oldUi);
    qputenv("XDG_DATA_HOME", oldXdg);
}

}  // namespace
