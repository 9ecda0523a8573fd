// A picture of the selection window of the purchase VAT register (window id
// 20100) for the documentation. Runs only when QZ_SCREENSHOT_PNG names the
// file to write, e.g. (one line):
//   QZ_SCREENSHOT_PNG=docs/selection-20100.png xvfb-run -a test_host -platform xcb
//       --gtest_filter=SelectionScreenshot.*
#include "host/dispatch_table.h"
#include "host/selection_window.h"
#include "platform/shell/window_registry.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>
#include <QTimer>

namespace {

TEST(SelectionScreenshot, VatRegisterWindow)
{
    const QString target = qEnvironmentVariable("QZ_SCREENSHOT_PNG");
    if (target.isEmpty())
        GTEST_SKIP() << "QZ_SCREENSHOT_PNG not set";
    std::printf("window platform: %s\n", qPrintable(QGuiApplication::platformName()));
    const DispatchEntry* e = FindDispatchEntry(20100);
    ASSERT_NE(e, nullptr);
    bool saved = false;
    QTimer t;
    t.setInterval(50);
    QObject::connect(&t, &QTimer::timeout, [&] {
        const auto open = OpenModalWindows();
        if (open.isEmpty() || !open.last()->isVisible())
            return;
        t.stop();
        QPointer<QWidget> w = open.last();
        // Let the window system paint it first.
        QTimer::singleShot(700, [&saved, target, w] {
            if (!w)
                return;
            saved = w->grab().save(target, "PNG");
            w->close();
        });
    });
    t.start();
    TPusta obejscie;
    EXPECT_EQ(OknoWyboru(DispatchCaptions(*e), &obejscie), -18);
    EXPECT_TRUE(saved) << target.toStdString();
}

}  // namespace
