// The posting import windows reached the way a user reaches them: the journal
// list (window id 26001), choices 1 to 3 of the selection window, each opening
// its window on the company of the call with the years filled in and the
// journal buttons waiting for a journal.
#include "cash/postings/dekret_forms.h"
#include "platform/erp/demo.h"
#include "tests/host/dispatch_fixture.h"

#include <QComboBox>
#include <QPushButton>

using namespace dispatchtest;

namespace {

class DekretWindows : public DispatchTest {};

TEST_F(DekretWindows, JournalListChoicesOpenTheirWindows)
{
    const erp::DemoCompany company = erp::InitDemoCompany(dir.path() + "/optima", true);
    erp::SeedDemoPostings(company);
    struct Case {
        int choice;
        const char* cls;
        const char* title;
    };
    const Case cases[] = {{1, "TFrmCLHFFix", "Import CLHF"},
                          {2, "TFrmDid2Uv", "Import produkcji do systemu księgowego"},
                          {3, "TProXML2Ks", "Import produkcji Falcon XML do O! KS"}};
    for (const Case& c : cases) {
        TOptimaObj* ctx = NewContext(26001, company.companyConnStr);
        ctx->SetAdoConnectionString(company.companyConnStr);
        QString cls, title;
        int lata = -1;
        bool dziennik = true, katalog = false;
        ModalDriver driver({Press(c.choice), [&](QWidget* w) {
                                cls = w->metaObject()->className();
                                title = w->windowTitle();
                                if (auto* b = qobject_cast<TFrmDekretBase*>(w)) {
                                    lata = b->Wybor->lkRokObrach->count();
                                    dziennik = b->Wybor->lkDzienniki->isEnabled();
                                }
                                // The folder run waits for a journal (the XML window lists files first).
                                if (auto* k = w->findChild<QPushButton*>("WybierzKatalog"))
                                    katalog = k->isEnabled();
                                w->close();
                            }});
        PokazOkno("x");
        EXPECT_EQ(cls, c.cls) << c.choice;
        EXPECT_TRUE(title.startsWith(QString::fromUtf8(c.title))) << c.choice << ": " << title.toStdString();
        EXPECT_GE(lata, 1) << c.choice << ": the accounting years of the company";
        EXPECT_TRUE(dziennik) << c.choice << ": the company's one year is chosen";
        EXPECT_FALSE(katalog) << c.choice << ": no journal picked yet";
        DropDispatcherDummy();
    }
    EXPECT_EQ(terminations, 3);
}

}  // namespace
