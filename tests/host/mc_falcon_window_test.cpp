// The MC and Falcon import windows reached the way a user reaches them: the
// VAT register list (window id 20100), choices 13 and 11 of the selection
// window, in process and through the bus with the ERP stand-in's print.
#include "tests/host/dispatch_fixture.h"
#include "tests/host/dbus_bus.h"
#include "vat_import/falcon2vat_form.h"
#include "vat_import/mc2vat.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

using namespace dispatchtest;

namespace {

class McFalconWindow : public DispatchTest {};

TEST_F(McFalconWindow, ChoiceThirteenOpensTheMcImport)
{
    NewContext(20100)->SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    QString title, kodRej;
    bool wybierz = true, panel = true;
    ModalDriver driver({Press(13), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmMC2Vat*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            kodRej = f->KodRej->text();
                            wybierz = f->WybierzPlik->isEnabled();
                            panel = f->GroupBox1->isVisible();
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("QZ: MC2Vat      v")) << title.toStdString();
    EXPECT_EQ(kodRej, "SPRZEDAŻ");
    EXPECT_FALSE(wybierz) << "no fiscal year chosen yet";
    EXPECT_FALSE(panel);
    EXPECT_EQ(terminations, 1);
}

TEST_F(McFalconWindow, ChoiceElevenOpensTheFalconImport)
{
    NewContext(20100)->SetFiltr("VaN_Typ = 2");
    QString title;
    bool importuj = true;
    ModalDriver driver({Press(11), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmFalcon2Vat*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            importuj = f->Importuj_dok->isEnabled();
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Import Faktur z bazy Falcon do rejestru VAT")) << title.toStdString();
    EXPECT_FALSE(importuj);
    EXPECT_EQ(terminations, 1);
}

// Through the bus: the stand-in's script print starts the program, the
// selection is answered with the choice and the window is closed.
void ThroughBus(const char* choice)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    WindowBus run;
    ASSERT_TRUE(run.ok());
    ExpectOpenedAndClosed(run.Print("20100", {"--filter", "VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'"},
                                    QByteArray("wait 300\nselect ") + choice + "\nwait 300\nclose\n"));
}

TEST(McFalconWindowThroughBus, OptimaSimPrintOpensBothWindows)
{
    ThroughBus("13");
    ThroughBus("11");
}

}  // namespace
