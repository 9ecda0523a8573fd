// The four windows of the VAT register list reached through the dispatcher:
// choices 1, 2, 4 and 5 of window id 20100. With QZ_KAMSOFT_SCREENSHOT_DIR
// set, each window is saved there as a picture.
#include "platform/erp/demo.h"
#include "tests/host/dispatch_fixture.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/rvat_platnosci.h"
#include "vat_import/xls2vk.h"

#include <QTableWidget>

using namespace dispatchtest;

namespace {

// Shares the DispatchTest fixture unchanged, including its temporary dir and its terminations
// count.
class KamsoftDispatch : public DispatchTest {};

TEST_F(KamsoftDispatch, ChoicesOneTwoFourAndFiveOpenTheirWindows)
{
    const erp::DemoCompany company = erp::InitDemoCompany(dir.path() + "/optima", true);
    // Adds purchases so that choices 1 and 2, on the purchase register filter below, show a single
    // row.
    erp::AddDemoPurchases(company);
    const QString shots = qEnvironmentVariable("QZ_KAMSOFT_SCREENSHOT_DIR");
    const QList<std::tuple<int, QString, QString>> cases = {
        {1, "TFrmRVAT_PPL", "Quzant OPT!MA: Płatności różnicowe do Rejestru VAT Zakupu     v"},
        {2, "TFrmRVAT_FuPrOWa", "Quzant OPT!MA: Płatności dodatkowe do Rejestru VAT zakupu na FUndusz PRomocji"},
        {4, "TFrmDBF2VAT", "Import rejestru VAT z pliku DBF     v"},
        {5, "TFrmXLS2VK", "Import VAT i DK     v"},
    };
    for (const auto& [choice, cls, title] : cases) {
        // Each pass makes its own context for window id 20100 on the company's connection, before
        // the driver presses the choice.
        NewContext(20100, company.companyConnStr)->SetFiltr("VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'");
        OptimaObj->SetAdoConnectionString(company.companyConnStr);
        QString seenClass, seenTitle;
        // Stays -1 unless the window is a TFrmRVAT_Platnosci; only choices 1 and 2 check it.
        int rows = -1;
        // cls goes in through an init-capture because a structured binding cannot be captured
        // directly before C++20.
        ModalDriver driver({Press(choice), [&, c = cls](QWidget* w) {
                                seenClass = w->metaObject()->className();
                                seenTitle = w->windowTitle();
                                if (auto* p = qobject_cast<TFrmRVAT_Platnosci*>(w))
                                    rows = p->dbgRejVat->rowCount();
                                if (!shots.isEmpty())
                                    w->grab().save(shots + "/" + c + ".png", "PNG");
                                w->close();
                            }});
        PokazOkno("x");
        EXPECT_EQ(seenClass, cls) << choice;
        // Matched by prefix, so any text after the expected title is accepted.
        EXPECT_TRUE(seenTitle.startsWith(title)) << seenTitle.toStdString();
        if (choice <= 2) {
            EXPECT_EQ(rows, 1) << "the demo company's invoice for choice " << choice;
        }
        DM->AC.Close();
    }
    // One per case: the four passes of the loop.
    EXPECT_EQ(terminations, 4);
}

}  // namespace
