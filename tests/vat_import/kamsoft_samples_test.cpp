// The sample files "optima-sim init" leaves beside the demo company import
// into it as the demo shows: the Kamsoft table and the VAT-and-posting sheet.
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/xls2vk.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(KamsoftSamples, DemoSamplesImportIntoTheDemoCompany)
{
    TempDataDir data;
    const QString dir = data.path() + "/demo";
    QProcess sim;
    // optima-sim init writes the demo company and its sample files into dir. The test allows it 60
    // seconds and needs exit code 0.
    sim.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    // The company is initialised over the folder the simulator just filled.
    const erp::DemoCompany company = erp::InitDemoCompany(dir);
    // A DM that already existed is reused and kept. Only one created here is deleted at the end.
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(company.companyConnStr);
    auto login = erp::Login::Create(company.companyConnStr, company.operatorCode);
    QStringList memo;
    {
        TDbf2VatImport d;
        // The memo lines are collected so that the imported documents and the added contractors
        // can be counted.
        d.OnMemo = [&](const QString& l) { memo << l; };
        d.SetLogin(login);
        // The import targets register ZAKUP, takes kinds FZV and KZV, and uses an empty payment
        // map.
        EXPECT_EQ(d.Importuj(erp::DemoSamplesDir(dir) + "/kamsoft.dbf", "ZAKUP", "FZV", "KZV", TMapaPlatnosci()),
                  TDbf2VatImport::Wynik::Zakonczono);
        EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 3) << memo.join('\n').toStdString();
        // The sample's contractor is added exactly once, even if several documents name it.
        EXPECT_EQ(memo.filter("Dodano kontrahenta \"Gospodarstwo Łąka Śląska\"").size(), 1);
    }
    // The memo is cleared so the XLS counts cover only the second import.
    memo.clear();
    {
        TXls2VkImport x;
        x.OnMemo = [&](const QString& l) { memo << l; };
        x.SetLogin(login);
        TAdoQuery q(&DM->AC);
        // One row gives the highest accounting period id and the id of journal ZAK, which the
        // sheet's settings need.
        q.SetSQL("select max(OOb_OObID) as o, (select Dzi_DziId from CDN.Dzienniki where Dzi_Symbol = 'ZAK') as d "
                 "from CDN.OkresyObrach");
        q.Open();
        TXls2VkUstawienia u;
        u.Rejestr = "ZAKUP";
        u.OkresId = q.Value("o").toLongLong();
        u.DziennikId = q.Value("d").toLongLong();
        // The sheet has to be loaded before Importuj, which uses what was read.
        ASSERT_TRUE(x.WczytajArkusz(erp::DemoSamplesDir(dir) + "/vk_przyklad.xls"));
        EXPECT_EQ(x.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
        EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 3) << memo.join('\n').toStdString();
    }
    // Each DM connection used by the imports is closed before DM is deleted.
    DM->atDBF.Close();
    DM->ACJet.Close();
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}

}  // namespace
