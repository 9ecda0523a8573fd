// The VAT_R import window reached the way a user reaches it: the VAT register
// list (window id 20100), choice 8 of the selection window.
#include "tests/host/dispatch_fixture.h"
#include "tests/host/dbus_bus.h"
#include "vat_import/vatr2vat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

using namespace dispatchtest;

namespace {

// Adds nothing to DispatchTest; the tests use its NewContext, ModalDriver, PokazOkno, ui_, dir and
// terminations as they stand.
class VatRWindow : public DispatchTest {};

TEST_F(VatRWindow, ChoiceEightOfTheVatRegisterListOpensTheVatRImport)
{
    // The filter names the register 'SPRZEDAŻ', and the window is expected to show exactly that
    // text in KodRej, so the register code is taken from the filter.
    NewContext(20100)->SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    QString title, kodRej, button2, mapTopLeft;
    int mapRows = 0;
    bool blokada = false, haveCombo = false, havePlik = false;
    const QString shot = qEnvironmentVariable("QZ_VATR_SCREENSHOT_PNG");
    // The driver first presses choice 8 in the selection window, then hands the window that opens
    // to this lambda; a failed ASSERT_NE leaves only the lambda, so the captured values keep their
    // defaults and the checks below fail.
    ModalDriver driver({Press(8), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmVatR2VAT*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            kodRej = f->KodRej->text();
                            button2 = f->Button2->text();
                            mapRows = f->MapaPlatnosci->rowCount();
                            // Row 0 of the payment map, joined as "code=name"; the test expects
                            // "1=gotówka" among seven rows.
                            mapTopLeft = f->MapaPlatnosci->item(0, 0)->text() + "=" +
                                         f->MapaPlatnosci->item(0, 1)->text();
                            blokada = f->cb_blok2import->isChecked();
                            haveCombo = f->findChild<QComboBox*>("cb_rej_pliku") != nullptr;
                            havePlik = f->findChild<QLineEdit*>("ed_wyb_plik") != nullptr;
                            // A picture is saved only when QZ_VATR_SCREENSHOT_PNG is set; the test
                            // passes either way.
                            if (!shot.isEmpty())
                                f->grab().save(shot, "PNG");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Import rejestru VAT z pliku VAT_R     v")) << title.toStdString();
    EXPECT_EQ(kodRej, "SPRZEDAŻ");
    EXPECT_EQ(button2, "Wybierz plik");
    EXPECT_EQ(mapRows, 7);
    EXPECT_EQ(mapTopLeft, "1=gotówka");
    EXPECT_TRUE(blokada);
    EXPECT_TRUE(haveCombo);
    EXPECT_TRUE(havePlik);
    // An empty list of shown messages proves no warning box came up before the window.
    EXPECT_TRUE(ui_->shown.isEmpty()) << "no warning: the filter names the register";
    EXPECT_EQ(terminations, 1);
}

TEST_F(VatRWindow, AFilterWithoutARegisterWarns)
{
    // No VaN_Rejestr in the filter: choice 8 must show one warning, and the same text must appear
    // once in the log.
    NewContext(20100)->SetFiltr("VaN_Typ = 2");
    ModalDriver driver({Press(8), Close()});
    PokazOkno("x");
    ASSERT_EQ(ui_->shown.size(), 1);
    EXPECT_EQ(ui_->shown[0].text, "Nie ustawiono rejestru w Optimie.");
    EXPECT_EQ(ui_->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(dir.LogLines().filter("Nie ustawiono rejestru w Optimie.").size() == 1);
}

// Through the bus: the ERP stand-in's script print starts the program, the
// selection is answered with choice 8 and the window is closed.
TEST(VatRWindowThroughBus, OptimaSimPrintOpensTheWindowForChoiceEight)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    WindowBus run;
    ASSERT_TRUE(run.ok());
    // The print script answers the selection with choice 8, then closes the window;
    // ExpectOpenedAndClosed checks both happened.
    ExpectOpenedAndClosed(run.Print("20100", {"--filter", "VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'"},
                                    "wait 300\nselect 8\nwait 300\nclose\n"));
}

}  // namespace
