// The XML VAT register import windows reached the way a user reaches them:
// the VAT register list (window id 20100), choices 3, 6 and 9 of the
// selection window; choice 3 opens the older SoftMedica window when the
// host settings ask for it. QZ_XMLVAT_SCREENSHOT_DIR set: a picture of each.
#include "tests/support/companyrules.h"
#include "platform/erp/demo.h"
#include "tests/host/dispatch_fixture.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/wfmxml2vat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

using namespace dispatchtest;

namespace {

// Each test calls Context() first; TearDown then checks the demo company that Context() created.
class XmlVatWindows : public DispatchTest {
protected:
    // A context on a real demo company, so that the register lists have rows.
    void Context()
    {
        // Every test gets a fresh demo company under the fixture's data folder, so rows added by
        // one test never reach another.
        company = erp::InitDemoCompany(dir.path() + "/firma", true);
        auto* c = NewContext(20100, company.companyConnStr);
        // The connection string is handed to the context twice, as its creation argument and as
        // its ADO connection string.
        c->SetAdoConnectionString(company.companyConnStr);
        // Choice 6 is expected to preselect this filter's register, 'SPRZEDAŻ', in its register
        // list.
        c->SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    }
    // Saves a picture named after the window into the folder in QZ_XMLVAT_SCREENSHOT_DIR, if that
    // variable is set.
    static void Shot(QWidget* w, const char* name) { dispatchtest::Shot(w, name, "QZ_XMLVAT_SCREENSHOT_DIR"); }
    // Company rules are checked before DispatchTest::TearDown runs, while the company files are
    // still in place.
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        DispatchTest::TearDown();
    }
    // Stays empty until Context() runs; TearDown reads its companyPath.
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
};

TEST_F(XmlVatWindows, ChoiceSixOpensThePetraxImportWithTheFilteredRegister)
{
    Context();
    QString title, rejestr, eksport;
    bool bezKat = false;
    // A failed ASSERT_NE only leaves the lambda, so the captured values keep their defaults and
    // the checks after PokazOkno fail.
    ModalDriver driver({Press(6), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmPetXml2vat*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            rejestr = f->lkRejVat->currentText();
                            eksport = f->EksportujPlatnosci->text();
                            bezKat = f->cb_bez_kat->isChecked();
                            Shot(f, "petrax");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Import z pliku XML Petrax do rejestru VAT Optima     v")) << title.toStdString();
    EXPECT_EQ(rejestr, "SPRZEDAŻ");
    EXPECT_EQ(eksport, "Eksportuj Płatności");
    EXPECT_TRUE(bezKat);
    EXPECT_EQ(terminations, 1);
}

TEST_F(XmlVatWindows, ChoiceThreeOpensSoftMedica)
{
    Context();
    QString cls, title;
    // Starts true so that EXPECT_FALSE below also fails when the window opened is not
    // TFrmRVAT_import2.
    bool crknt = true;
    ModalDriver driver({Press(3), [&](QWidget* w) {
                            cls = w->metaObject()->className();
                            title = w->windowTitle();
                            if (auto* f = qobject_cast<TFrmRVAT_import2*>(w))
                                crknt = f->ck_crknt->isChecked();
                            Shot(w, "softmedica");
                            w->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(cls, "TFrmRVAT_import2");
    EXPECT_TRUE(title.startsWith("Import z pliku XML do rejestru sprzedaży VAT")) << title.toStdString();
    EXPECT_FALSE(crknt);
}

TEST_F(XmlVatWindows, ChoiceThreeOpensTheOlderSoftMedicaWhenTheSettingSaysSo)
{
    // The settings file is written before the context and the press, so that choice 3 already sees
    // StaryImportSoftMedica=1.
    WriteFile("qz_host.ini", "[Dispatch]\nStaryImportSoftMedica=1\n");
    Context();
    QString cls, title;
    // Starts false so that the check below fails unless the older window opened and showed
    // SkipToDoc.
    bool skipShown = false;
    ModalDriver driver({Press(3), [&](QWidget* w) {
                             cls = w->metaObject()->className();
                             title = w->windowTitle();
                             if (auto* f = qobject_cast<TFrmRVAT_import*>(w))
                                 skipShown = f->SkipToDoc->isVisible();
                             Shot(w, "softmedica_stary");
                             w->close();
                         }});
    PokazOkno("x");
    EXPECT_EQ(cls, "TFrmRVAT_import");
    EXPECT_TRUE(title.startsWith("Import z pliku XML SoftMedica do rejestru sprzedaży VAT")) << title.toStdString();
    EXPECT_TRUE(skipShown);
}

TEST_F(XmlVatWindows, ChoiceNineOpensTheWfMagImportWithBothRegisterLists)
{
    Context();
    QString title;
    // -1 is what findText returns when nothing matches; current starts at 0 so that the -1 check
    // can pass only if the sales list really has no current row.
    int sprz = -1, zak = -1, current = 0;
    ModalDriver driver({Press(9), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmWfmXml2vat*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            sprz = f->lkRejVat->findText("SPRZEDAŻ");
                            zak = f->lkRejVatZak->findText("ZAKUP");
                            current = f->lkRejVat->currentIndex();
                            Shot(f, "wfmag");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Import z pliku XML WF-Mag'a win do rejestru VAT Optima")) << title.toStdString();
    EXPECT_GE(sprz, 0);
    EXPECT_GE(zak, 0);
    // Unlike choice 6, this window selects no sales register even though the filter names
    // 'SPRZEDAŻ'.
    EXPECT_EQ(current, -1);
}

}  // namespace
