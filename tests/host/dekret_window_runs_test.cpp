// The three posting windows reached the way a user reaches them: the journal
// list (window id 26001), choices 1-3 of the selection window; in process on
// a company made as "optima-sim init" makes it, each with a real run (a file
// picked and posted), and through the bus with the ERP stand-in's script
// print. With QZ_SCREENSHOT_DIR set (e.g. under xvfb-run with -platform xcb)
// each window is saved there after its run as 26001-<choice>.png.
#include "tests/support/companyrules.h"
#include "cash/postings/dekret_forms.h"
#include "core/codepages.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

using namespace dispatchtest;

namespace {

// Each test gets a fresh demo company with seeded postings and 2025 as its accounting year, plus a
// window context for the journal list (26001). The tests' runs are then checked against the
// company's data, and TearDown checks the company's rules afterwards.
class DekretWindowRuns : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoPostings(company);
        // The files are dated in 2025: so is the year they are posted into.
        RokObrachunkowyFirmy(company.companyPath, 2025);
        connStr = company.companyConnStr + "Password=x;";
        TOptimaObj* o = CompanyContext(26001, connStr, company.operatorCode);
        o->SetFiltr("DeN_DeNId = 0");
        // The newest accounting period (highest OOb_OObID) is the year every test picks in the
        // selection window.
        rok = Scalar("select OOb_Symbol from CDN.OkresyObrach order by OOb_OObID desc limit 1").toString();
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        for (TAdoQuery* q : {&DM->atKonta, &DM->atKontrahenci, &DM->atDzienniki, &DM->atOkresyObrach})
            q->Close();
        DispatchTest::TearDown();
    }
    // Uses its own connection on companyConnStr and answers the first column of the first row, or
    // an invalid QVariant when there is no row, which toInt() turns into 0.
    QVariant Scalar(const QString& sql)
    {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().value(0));
    }
    // A file in the sources' 8-bit code page with CR LF.
    QString Write(const QString& name, const QStringList& lines)
    {
        const QString p = dir.path() + "/in/" + name;
        // Creates subfolders such as in/xml and in/csv as they are named.
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& l : lines)
            f.write(EncodeCodePage(l, RowWindows1250) + "\r\n");
        return p;
    }
    int Lines(const QString& dokument)
    {
        // Counts the posting lines of every header whose document field equals `dokument` exactly;
        // 0 when there is none.
        return Scalar("select count(*) from CDN.DekretyElem e join CDN.DekretyNag n on n.DeN_DeNId = e.DeE_DeNId "
                      "where n.DeN_Dokument = '" + dokument + "'")
            .toInt();
    }
    static void Shot(QWidget* w, int choice) { dispatchtest::Shot(w, "26001-" + QString::number(choice)); }
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    QString connStr, rok;
};

QString ClhfLine(const QString& ean, const QString& nr, const QString& kwota)
{
    // A fixed-width line: ean padded to 8, nr to 17, three dates, the amount right-aligned to 15.
    // ClhfLine("10000001", "H/1/01", "615.00") gives "000001 10000001 H/1/01" followed by 11
    // spaces, the dates, 9 spaces, "615.00 00 90 ". Longer values are not cut.
    return "000001 " + ean.leftJustified(8) + " " + nr.leftJustified(17) + " 20250131 20250131 20250214 " +
           kwota.rightJustified(15) + " 00 90 ";
}

TEST_F(DekretWindowRuns, ChoiceOneConvertsAPickedClhfFile)
{
    // The second amount uses a decimal comma, the others a point.
    const QString plik = Write("clhf20250131.txt", {ClhfLine("10000001", "H/1/01", "615.00"),
                                                    ClhfLine("10000001", "H/2/01", "1230,50"),
                                                    ClhfLine("10000001", "H/3/01", "86.10")});
    QString title, memo;
    // Each starts opposite to what is expected, so checks fail if the driver's step never runs.
    bool enabledBefore = true, enabledAfter = false, visible = true;
    int progress = -1;
    ModalDriver driver({Press(1), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmCLHFFix*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            // Read before a journal is picked, to show that the file button waits
                            // for one.
                            enabledBefore = f->WybierzPlik->isEnabled();
                            ASSERT_TRUE(f->Wybor->Wybierz(rok, "INNE"));
                            enabledAfter = f->WybierzPlik->isEnabled();
                            // Set before the click that asks for a file.
                            ui_->fileAnswers = {plik};
                            f->WybierzPlik->click();
                            memo = f->mlog->toPlainText();
                            progress = f->pg->value();
                            visible = f->isVisible();
                            Shot(f, 1);
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_FALSE(title.isEmpty());
    EXPECT_FALSE(enabledBefore) << "no journal picked yet";
    EXPECT_TRUE(enabledAfter);
    EXPECT_TRUE(memo.contains("Przetwarzanie pośrednie zakończone poprawnie.")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Zapisano dekret: clhf20250131")) << memo.toStdString();
    EXPECT_FALSE(visible) << "a posting saved from a picked file closes the window";
    EXPECT_EQ(Lines("clhf20250131"), 4);
    // One run of the window ended.
    EXPECT_EQ(terminations, 1);
}

TEST_F(DekretWindowRuns, ChoiceTwoPostsAPickedProductionFile)
{
    const QString plik = Write("250131_ZAKL_dzien.txt",
                               {"TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                "RWS,M1,840.00,kg,Surowce zmiany I,RW/1/01,2025-01-31,ZL/1,R",
                                "PWP,M2,1250.00,szt,Wyroby zmiany I,PW/1/01,2025-01-31,ZL/1,P"});
    QString memo;
    bool enabledAfter = false;
    ModalDriver driver({Press(2), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmDid2Uv*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            ASSERT_TRUE(f->Wybor->Wybierz(rok, "INNE"));
                            enabledAfter = f->WybierzPlik->isEnabled();
                            ui_->fileAnswers = {plik};
                            f->WybierzPlik->click();
                            memo = f->mlog->toPlainText();
                            Shot(f, 2);
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(enabledAfter);
    EXPECT_TRUE(memo.contains("----- dek.dokument:PW/1/01")) << memo.toStdString();
    EXPECT_EQ(Lines("RW/1/01"), 1);
    EXPECT_EQ(Lines("PW/1/01"), 1);
    EXPECT_EQ(terminations, 1);
}

TEST_F(DekretWindowRuns, ChoiceThreeImportsTheWatchedFolder)
{
    // %1 is the id (and the number's suffix), %2 the type, %3 the value; the file holds 101 RW,
    // 102 PW and 103 RW.
    const QString doc = "<Document><Id>%1</Id><Type>%2</Type><Number>N-%1</Number><CreateDate>2025-01-31T08:00:00"
                        "</CreateDate><Group>PRO</Group><FixedValue>%3</FixedValue><Description>Wyrób %1</Description>"
                        "</Document>";
    Write("xml/produkcja_20250131.xml", {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
                                         "<Documents>" + doc.arg("101", "RW", "840.00") + doc.arg("102", "PW", "1250.00") +
                                             doc.arg("103", "RW", "12.40") + "</Documents>"});
    Write("csv/produkcja_20250131.csv", {"101,0", "102,1", "103,0"});
    int files = -1, positions = -1, after = -1;
    QString memo;
    ModalDriver driver({Press(3), [&](QWidget* w) {
                            auto* f = qobject_cast<TProXML2Ks*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            ASSERT_TRUE(f->Wybor->Wybierz(rok, "INNE"));
                            // Both folders end in a slash.
                            f->sciezkaxml->setText(dir.path() + "/in/xml/");
                            f->sciezkacsv->setText(dir.path() + "/in/csv/");
                            f->Odswiez_dokumenty_btn->click();
                            // After the refresh: one file in the folder and its three documents.
                            files = f->dbg1->model()->rowCount();
                            positions = f->dbg2->model()->rowCount();
                            f->Importuj_dok->click();
                            memo = f->mlog->toPlainText();
                            Shot(f, 3);
                            // A second refresh after the import shows whether the file is still
                            // there.
                            f->Odswiez_dokumenty_btn->click();
                            after = f->dbg1->model()->rowCount();
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(files, 1);
    EXPECT_EQ(positions, 3);
    EXPECT_EQ(after, 0) << "the imported file has left the watched folder";
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone poprawnie")) << memo.toStdString();
    EXPECT_EQ(Lines("produkcja_20250131.xml"), 3);
    // The imported file is moved to Imported under a name with a suffix after the date.
    EXPECT_EQ(QDir(dir.path() + "/in/xml/Imported").entryList({"produkcja_20250131_*.xml"}, QDir::Files).size(), 1);
    EXPECT_EQ(terminations, 1);
}

// Through the bus: the ERP stand-in's script print starts the program on the
// journal list; the UI script answers the selection window with each choice
// and closes the posting window.
TEST(DekretWindowRunsThroughBus, TheThreeChoicesOpenTheirWindows)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    WindowBus run;
    ASSERT_TRUE(run.ok());
    // All three choices run on one bus; the script waits, selects the choice, waits again and
    // closes the window.
    for (const char* choice : {"1", "2", "3"}) {
        SCOPED_TRACE(choice);
        ExpectOpenedAndClosed(run.Print("26001", {"--filter", "DeN_DeNId = 0"},
                                        QByteArray("wait 300\nselect ") + choice + "\nwait 800\nclose\n"));
    }
}

}  // namespace
