// Pictures of the MC and Falcon import windows for the documentation. Runs
// only when QZ_SCREENSHOT_DIR names the folder to write into, e.g. (one line):
//   QZ_SCREENSHOT_DIR=docs xvfb-run -a build/tests/vat_import/test_vat_import -platform xcb
//       --gtest_filter=ImportWindowsScreenshot.*
// The Falcon window then reads the test cluster when QZ_TEST_PGHOST is set.
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "tests/vat_import/falcon_pg.h"
#include "vat_import/falcon2vat_form.h"
#include "vat_import/mc2vat.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ImportWindowsScreenshot, McAndFalcon)
{
    const QString dir = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    // Without a target folder the test is skipped, so ordinary runs never build the company or
    // open any window.
    if (dir.isEmpty())
        GTEST_SKIP() << "QZ_SCREENSHOT_DIR not set";
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::SeedChainContractors(company.companyConnStr);
    // DM is a global that another test may already have created; only an instance made here is
    // deleted at the end, and one that existed before is left in place.
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(company.companyConnStr);
    TOptimaObj ctx;
    ctx.SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
    ctx.SetAdoConnectionString(company.companyConnStr);
    ctx.SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    // The global context is saved and pointed at the local one, so the windows read this company,
    // and it is restored at the end for later tests.
    TOptimaObj* saved = OptimaObj;
    OptimaObj = &ctx;
    auto ui = std::make_shared<ScriptedUi>();
    // The scripted service takes the dialogs the windows raise, so the run needs no person, and
    // the previous service is put back at the end.
    auto savedUi = SetUiService(ui);
    {
        // The settings are saved before the window is constructed, so the window opens on the
        // database named "company".
        TMcUstawienia u;
        u.nazwa_bazy = "company";
        u.Zapisz();
        TFrmMC2Vat f;
        f.show();
        // The waits let the event loop lay out and paint the window before the key is sent and
        // before the grab.
        QTest::qWait(300);
        QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::qWait(500);
        EXPECT_TRUE(f.grab().save(dir + "/mc2vat-window.png", "PNG"));
    }
    {
        // When no server is configured, pg.ok is false: the window is shown with no saved
        // settings, baza stays empty and nothing is dropped afterwards.
        const falcontest::Serwer pg = falcontest::Z_Srodowiska();
        QString baza;
        if (pg.ok) {
            baza = falcontest::Utworz(pg, falcontest::Przyklad());
            TFalconUstawienia u;
            u.serwer = pg.host;
            u.baza = baza;
            u.uzytkownik = pg.user;
            u.haslo = pg.password;
            u.rejestry = {"SPRZEDAŻ", "SPRZEDAŻ", "SPRZEDAŻ", "SPRZEDAŻ", "SPRZEDAŻ", "SPRZEDAŻ"};
            u.Zapisz();
        }
        TFrmFalcon2Vat f;
        f.show();
        QTest::qWait(300);
        // The date is filled in before Odswiez_dokumenty_btn is clicked, so the refresh reads
        // documents for that date.
        f.edata->setText("2025-03-01");
        QTest::mouseClick(f.Odswiez_dokumenty_btn, Qt::LeftButton);
        QTest::qWait(500);
        EXPECT_TRUE(f.grab().save(dir + "/falcon2vat-window.png", "PNG"));
        f.close();
        // Only a database this test created is dropped.
        if (!baza.isEmpty())
            falcontest::Usun(pg, baza);
    }
    // The globals are restored in the reverse order of setting, and the connection is closed
    // before any DM created here is deleted.
    SetUiService(savedUi);
    OptimaObj = saved;
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}

}  // namespace
