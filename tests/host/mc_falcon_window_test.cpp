// The MC and Falcon import windows reached the way a user reaches them: the
// VAT register list (window id 20100), choices 13 and 11 of the selection
// window, in process and through the bus with the ERP stand-in's print.
#include "tests/host/dispatch_fixture.h"
#include "tests/host/dbus_bus.h"
#include "vat_import/falcon2vat.h"
#include "vat_import/mc2vat.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryFile>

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
    QTemporaryFile script;
    ASSERT_TRUE(script.open());
    script.write(QByteArray("wait 300\nselect ") + choice + "\nwait 300\nclose\n");
    script.flush();
    qputenv("QZ_UI_SCRIPT", script.fileName().toUtf8());
    TestBus bus;
    qunsetenv("QZ_UI_SCRIPT");
    ASSERT_TRUE(bus.ok());
    QString out;
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}, &out), 0) << out.toStdString();
    ASSERT_EQ(bus.run(OptimaSimProgram(), {"init"}, &out), 0) << out.toStdString();
    EXPECT_EQ(bus.run(OptimaSimProgram(),
                      {"print", "--window", "20100", "--filter", "VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'"}, &out,
                      60000),
              0)
        << out.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !bus.hasOwner("QZ.QZ"); }, 15000));
    QStringList t;
    for (const QString& l : bus.qzLogLines())
        t << l.mid(24);
    const int id = t.indexOf("Id=20100");
    ASSERT_GE(id, 0) << t.join('\n').toStdString();
    EXPECT_TRUE(t.mid(id).filter("QZ Open Window Error").isEmpty()) << t.join('\n').toStdString();
    EXPECT_GT(t.indexOf("QZ Window Closed.", id), id);
}

TEST(McFalconWindowThroughBus, OptimaSimPrintOpensBothWindows)
{
    ThroughBus("13");
    ThroughBus("11");
}

}  // namespace
