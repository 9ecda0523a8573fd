// The till-report windows reached the way a user reaches them: the receipt
// list (29045, choices 3, 5, 6), the sales-invoice list (25001, choices 4
// and 5) and the cash-report list (23009, directly), in process on a real
// company with a PCMarket file, and through the bus with the ERP stand-in's
// print. With QZ_SCREENSHOT_DIR set (under Xvfb) each window is pictured
// after its import:
//   QZ_SCREENSHOT_DIR=/tmp/shots xvfb-run -a build/tests/host/test_host -platform xcb --gtest_filter='ShopWindows*'
#include "tests/support/companyrules.h"
#include "cash/shop/shop_forms.h"
#include "core/scramble.h"
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_shop.h"
#include "platform/erp/pcmarket.h"
#include "platform/erp/session.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace dispatchtest;

namespace {

// Fixture on a real demo company with its shop data, a PCMarket SQLite database beside it and the
// three config files the till windows read; each test picks a list with Context and opens it with
// PokazOkno under a ModalDriver.
class ShopWindows : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoShop(company);
        pcm = dir.path() + "/pcm";
        QDir().mkpath(pcm);
        // The day is written with today's date, and RunPcm later types today into the date field,
        // so the refresh finds exactly these reports and invoices.
        erp::CreatePcMarketDatabase(pcm + "/pcmarket_19.db");
        erp::WritePcMarketDay(pcm + "/pcmarket_19.db", QDate::currentDate(),
                              erp::PcMarketDemoReports() + erp::PcMarketDemoInvoices());
        const QString t = erp::PcMarketSqliteTemplate();
        // pa2_cfg and pa3_cfg share the same leading lines up to "KARTY"; pa3 carries further
        // lines after it. The "T999" written first here is what the choice-6 run later expects to
        // see in its memo as ktow="T999".
        WriteFile("pa2_cfg.txt", ("T999\r\n3\r\n" + pcm + "\r\npcmarket_19\r\nsa\r\n" + ScrambleStr("x") + "\r\n" + t +
                                  "\r\nKARTY\r\n")
                                     .toUtf8());
        WriteFile("pa3_cfg.txt", ("T999\r\n3\r\n" + pcm + "\r\npcmarket_19\r\nsa\r\n" + ScrambleStr("x") + "\r\n" + t +
                                  "\r\nKARTY\r\n320\r\nTOWARY HANDLOWE_CH\r\nTOWAR_HANDLWY_OUTLET\r\n\r\n")
                                     .toUtf8());
        // pcm2rapkas_cfg has its own order: the database folder comes first, and the template
        // comes after "KARTY" rather than before it.
        WriteFile("pcm2rapkas_cfg.txt",
                  (pcm + "\r\npcmarket_19\r\nsa\r\n" + ScrambleStr("x") + "\r\nKARTY\r\n" + t + "\r\n").toUtf8());
    }
    void Context(int procId)
    {
        // A fresh context is needed before every PokazOkno; the tests call this again after
        // FreeModuleWindows before opening a second window.
        TOptimaObj* c = NewContext(procId);
        c->SetAdoConnectionString(company.companyConnStr);
        c->SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
    }
    void Shot(QWidget* w, const QString& name)
    {
        // Without QZ_SCREENSHOT_DIR nothing is grabbed, so tests never depend on pictures.
        const QString shots = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        // The short wait lets the window repaint after the import before grab() is taken.
        QTest::qWait(150);
        EXPECT_TRUE(w->grab().save(shots + "/" + name + ".png", "PNG"));
    }
    // Refresh, import every row, picture, close.
    ModalDriver::Action RunPcm(const QString& rdok, const QString& shot, QString* memo)
    {
        // memo is a raw pointer filled when the driver runs the action, so the QString must
        // outlive the ModalDriver; each test keeps it as a local declared outside the driver's
        // block.
        return [this, rdok, shot, memo](QWidget* w) {
            auto* f = qobject_cast<TFrmPcmImport*>(w);
            ASSERT_NE(f, nullptr) << w->metaObject()->className();
            EXPECT_EQ(f->RDOK->text(), rdok);
            // The refresh must come before the import so the document grid is filled, and
            // cbAutomat is checked before the import button is clicked.
            f->edata->setText(QDate::currentDate().toString("yyyy-MM-dd"));
            QTest::mouseClick(f->Odswiez_dokumenty_btn, Qt::LeftButton);
            f->cbAutomat->setChecked(true);
            QTest::mouseClick(f->Importuj_dok, Qt::LeftButton);
            *memo = f->Memo2->toPlainText();
            Shot(f, shot);
            f->close();
        };
    }
    // The company-rules check runs before the base teardown, after all the windows of the test
    // have run.
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        DispatchTest::TearDown();
    }
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    QString pcm;
};

// Two windows in turn: each ModalDriver lives in its own block, and module windows are freed and
// the context remade between the two runs.
TEST_F(ShopWindows, ReceiptListChoicesFiveAndSixImportPcMarketReports)
{
    QString m2, m3;
    Context(29045);
    {
        ModalDriver driver({Press(5), RunPcm("305000", "varar2-receipts", &m2)});
        PokazOkno("x");
    }
    EXPECT_TRUE(m2.contains("Przetwarzanie zakończone")) << m2.toStdString();
    EXPECT_TRUE(m2.contains("Liczba elementów do importu: 3"));
    FreeModuleWindows();
    Context(29045);
    {
        ModalDriver driver({Press(6), RunPcm("305000", "varar3-receipts", &m3)});
        PokazOkno("x");
    }
    EXPECT_TRUE(m3.contains("Import:    ktow=\"T999\""));
    // Both runs must have ended, so terminations counts two.
    EXPECT_EQ(terminations, 2);
}

TEST_F(ShopWindows, InvoiceListChoicesFourAndFiveGetTheInvoiceKind)
{
    QString title4, title5, memo;
    Context(25001);
    {
        // The demo day's invoice is imported: its buyer is added, its goods
        // and clothing become two invoices.
        const ModalDriver::Action run = RunPcm("302000", "varar2-invoices", &memo);
        // The wrapper records the title and checks the exact class, then hands the same widget to
        // the shared RunPcm action; run is held by reference and lives until the end of the block.
        ModalDriver driver({Press(4), [&](QWidget* w) {
                                auto* f = qobject_cast<TFrmVaRar2*>(w);
                                ASSERT_NE(f, nullptr) << w->metaObject()->className();
                                title4 = f->windowTitle();
                                run(w);
                            }});
        PokazOkno("x");
    }
    EXPECT_TRUE(memo.contains("Liczba elementów do importu: 1")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Brak kontrahenta z NIP:\"7250000000\", dodaję...")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone")) << memo.toStdString();
    erp::DbLink db(company.companyConnStr);
    // A count of 2 proves that the added buyer, whose code comes from the NIP in the memo
    // (KNT_7250000000), carries two invoices of kind 302000.
    erp::DbRows fv = db.Exec("select count(*) from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                             " where TrN_Rodzaj = 302000 and Knt_Kod = 'KNT_7250000000'");
    ASSERT_TRUE(fv.next());
    EXPECT_EQ(fv.value(0).toInt(), 2);
    FreeModuleWindows();
    Context(25001);
    {
        ModalDriver driver({Press(5), [&](QWidget* w) {
                                auto* f = qobject_cast<TFrmVaRar3*>(w);
                                ASSERT_NE(f, nullptr) << w->metaObject()->className();
                                title5 = f->windowTitle();
                                // Choice 5 is only opened to read its title; nothing is imported.
                                f->close();
                            }});
        PokazOkno("x");
    }
    EXPECT_TRUE(title4.startsWith("Import raportów kasowych z bazy PCMarket jako FA w Optimie")) << title4.toStdString();
    EXPECT_TRUE(title5.startsWith("VaRar3: Import raportów kasowych z bazy PCMarket jako FA w Optimie"));
}

TEST_F(ShopWindows, CashReportListOpensThePointOfSaleReportsDirectly)
{
    QString memo;
    Context(23009);
    {
        // No Press comes first: the cash-report list opens its window without a choice menu, and
        // its RDOK reads "0".
        ModalDriver driver({RunPcm("0", "pcm2rapkas", &memo)});
        PokazOkno("x");
    }
    EXPECT_TRUE(memo.contains("Liczba elementów do importu:3")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone"));
}

TEST_F(ShopWindows, ReceiptListChoiceThreeImportsTxtReports)
{
    const QString folder = dir.path() + "/txt";
    QDir().mkpath(folder);
    // sciezka_pa.txt names the folder the TXT reports are read from.
    WriteFile("sciezka_pa.txt", folder.toUtf8());
    const QString d = QDate::currentDate().toString("yyyy-MM-dd");
    for (int i = 1; i <= 3; ++i) {
        QFile f(folder + QString("/raport%1.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file starts with today's date; for i = 2 the fourth line is "120,00" ("1" + "2" +
        // "0,00").
        f.write((d + "\r\n089\r\n" + QString::number(i) + "\r\n1" + QString::number(i) + "0,00\r\n20\r\n5\r\n").toLatin1());
    }
    QString memo;
    Context(29045);
    ModalDriver driver({Press(3), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmVaRar*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            EXPECT_EQ(f->RDOK->text(), "305000");
                            QTest::mouseClick(f->Odswiez_dokumenty_btn, Qt::LeftButton);
                            QTest::mouseClick(f->Importuj_dok, Qt::LeftButton);
                            // A second refresh after the import runs before the memo is read.
                            QTest::mouseClick(f->Odswiez_dokumenty_btn, Qt::LeftButton);
                            memo = f->Memo2->toPlainText();
                            Shot(f, "varar-txt");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone poprawnie")) << memo.toStdString();
    // After the import an "imported" folder exists inside the report folder.
    EXPECT_TRUE(QFileInfo::exists(folder + "/imported"));
}

// Through the bus: the stand-in's script print starts the program, the
// selection is answered and the window closed.
void ThroughBus(const QString& window, const QString& script)
{
    // An ASSERT in this void helper only leaves the helper, so a failed check stops that one
    // window while the calling loop goes on.
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    WindowBus run;
    ASSERT_TRUE(run.ok());
    ExpectOpenedAndClosed(run.Print(window, {}, script.toUtf8()));
}

TEST(ShopWindowsThroughBus, OptimaSimPrintOpensEveryTillReportWindow)
{
    // Each script waits, selects the menu choice, waits again and closes the window that opened.
    for (const char* c : {"3", "5", "6"})
        ThroughBus("29045", QString("wait 300\nselect ") + c + "\nwait 300\nclose\n");
    for (const char* c : {"4", "5"})
        ThroughBus("25001", QString("wait 300\nselect ") + c + "\nwait 300\nclose\n");
    // The cash-report list has no choice to select, so its script only waits and closes.
    ThroughBus("23009", "wait 300\nclose\n");
}

}  // namespace
