// The two EPP import windows reached the way a user reaches them: the VAT
// register list (window id 20100), choice 7 (Subiekt GT) and choice 10
// (PetroRetail/Lotos) of the selection window. With QZ_EPP_SCREENSHOT_DIR set
// (and a real window system, e.g. xvfb-run ... -platform xcb) each window is
// also saved there as a picture.
#include "tests/host/dispatch_fixture.h"
#include "vat_import/epp2vat.h"

#include <QCheckBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace dispatchtest;

namespace {

class EppWindows : public DispatchTest {};

// Choice 7 of id 20100 must open TFrmSgt2VAT. KodRej takes the VaN_Rejestr value from the filter,
// so 'ZAKUP' appears as ZAKUP, and no message box is shown.
TEST_F(EppWindows, ChoiceSevenOpensTheSubiektGtImport)
{
    // NewContext returns the context, and its filter is set before the invocation.
    NewContext(20100)->SetFiltr("VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'");
    QString title, kodRej, map;
    ModalDriver driver({Press(7), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmSgt2VAT*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            kodRej = f->KodRej->text();
                            // The first row of the payment map, joined as "left=right", maps cash
                            // to itself.
                            map = f->MapaPlatnosci->item(0, 0)->text() + "=" + f->MapaPlatnosci->item(0, 1)->text();
                            f->Memo2->appendPlainText("Importowano dokument: FZ/000001/2025");
                            // Shot receives the name of the environment variable holding the
                            // target directory.
                            Shot(f, "epp-sgt", "QZ_EPP_SCREENSHOT_DIR");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Import rejestru VAT z pliku EPP Subiekta GT     v")) << title.toStdString();
    EXPECT_EQ(kodRej, "ZAKUP");
    EXPECT_EQ(map, "gotówka=gotówka");
    EXPECT_TRUE(ui_->shown.isEmpty());
    EXPECT_EQ(terminations, 1);
}

// Choice 10 must open TFrmLotos2VAT. The register 'SPRZEDAŻ' reaches KodRej with its non-ASCII
// letter intact, the single-file import button is hidden and a plain text box named "pliki"
// exists.
TEST_F(EppWindows, ChoiceTenOpensThePetroRetailLotosImport)
{
    NewContext(20100)->SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    QString title, kodRej, paCaption;
    bool singleHidden = false, havePliki = false;
    ModalDriver driver({Press(10), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmLotos2VAT*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            kodRej = f->KodRej->text();
                            paCaption = f->ck_no_pa->text();
                            singleHidden = !f->btnImportSingle->isVisible();
                            havePliki = f->findChild<QPlainTextEdit*>("pliki") != nullptr;
                            f->pliki->setPlainText("/dane/lotos/2025-03-01.epp\n/dane/lotos/2025-03-02.epp");
                            Shot(f, "epp-lotos", "QZ_EPP_SCREENSHOT_DIR");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Import plików PetroRetail/Lotos do rejestru VAT     v")) << title.toStdString();
    EXPECT_EQ(kodRej, "SPRZEDAŻ");
    EXPECT_EQ(paCaption, "Nie importuj paragonów");
    EXPECT_TRUE(singleHidden);
    EXPECT_TRUE(havePliki);
    EXPECT_EQ(terminations, 1);
}

// A filter with VaN_Typ but no VaN_Rejestr makes the window show exactly one warning about the
// missing register; Close() then ends the run.
TEST_F(EppWindows, AFilterWithoutARegisterWarns)
{
    NewContext(20100)->SetFiltr("VaN_Typ = 2");
    ModalDriver driver({Press(10), Close()});
    PokazOkno("x");
    ASSERT_EQ(ui_->shown.size(), 1);
    EXPECT_EQ(ui_->shown[0].text, "Nie ustawiono rejestru VAT w Optimie.");
    EXPECT_EQ(ui_->shown[0].icon, UiService::Icon::Warning);
}

}  // namespace
