// Pictures of the bank statement window's two pages after an import, for a
// look by eye. Runs only when QZ_SCREENSHOT_DIR names a folder:
//   QZ_SCREENSHOT_DIR=/tmp/shots xvfb-run -a test_cash -platform xcb --gtest_filter=RaZozIzScreenshot.*
#include "tests/cash/cash_fixture.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace cashtest;

namespace {

class RaZozIzScreenshot : public CashTest {};

TEST_F(RaZozIzScreenshot, BothPages)
{
    const QString dir = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QZ_SCREENSHOT_DIR not set";
    const QString p = Write("m.csv", MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata za fakturę;FIRMA ABC;"
                                              "11222233334444555566667777;1 200,50;0;"},
                                             "1"));
    TFrmRaZozIz w;
    w.Engine().OnFinished = {};  // keep the window for the picture
    w.show();
    QTest::qWait(200);
    ui->fileAnswers = {p};
    ui->filterAnswers = {1};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QTest::mouseClick(w.Importuj, Qt::LeftButton);
    w.Strony->setCurrentIndex(0);
    QTest::qWait(100);
    EXPECT_TRUE(w.grab().save(dir + "/razoziz-import.png", "PNG"));
    w.Strony->setCurrentIndex(1);
    QTest::qWait(100);
    EXPECT_TRUE(w.grab().save(dir + "/razoziz-log.png", "PNG"));
}

}  // namespace
