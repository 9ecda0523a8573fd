// The positions, RWI and discount windows reached the way a user reaches
// them: window id 25029 opens the RWI window directly, 25004 (an open
// document) offers the discounts and the positions window; in process on a
// company made as "optima-sim init" makes it, and through the bus with the
// ERP stand-in's script print. With QZ_SCREENSHOT_DIR set (e.g. under
// xvfb-run with -platform xcb) each window is saved there after its run.
#include "tests/support/companyrules.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"
#include "trade/tools/genrwi.h"
#include "trade/tools/importpozycji.h"
#include "trade/tools/prp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace dispatchtest;

namespace {

class PozycjeWindows : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoPozycje(company);
        connStr = company.companyConnStr + "Password=x;";
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'");
        q.Open();
        dokId = q.AsInteger("TrN_TrNID");
    }
    TOptimaObj* Context(int id)
    {
        TOptimaObj* o = CompanyContext(id, connStr, company.operatorCode);
        o->SetrecID(uint32_t(dokId));
        return o;
    }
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
    QString connStr;
    int dokId = 0;
};

TEST_F(PozycjeWindows, RwiWindowOpensDirectlyFor25029AndMakesTheDocument)
{
    Context(25029);
    QString title, status, lines;
    ModalDriver driver({[&](QWidget* w) {
        auto* f = qobject_cast<TFrmGenRWI*>(w);
        ASSERT_NE(f, nullptr) << w->metaObject()->className();
        title = f->windowTitle();
        emit f->cbMagDoc->activated(0);
        lines = f->Memo1->toPlainText();
        QTest::mouseClick(f->DodajPozycje, Qt::LeftButton);
        status = f->StatusBar1->currentMessage();
        Shot(f, "25029");
        f->close();
    }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Generowanie dokumentu RWI ze stanów aktualnych     v")) << title.toStdString();
    EXPECT_EQ(lines, "HERB100,5.5\nKAWA250,12");
    // The run ends with its account: both stock lines on the document.
    EXPECT_EQ(status, "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 0.");
    EXPECT_EQ(terminations, 1);
}

TEST_F(PozycjeWindows, DocumentWindowsSecondChoiceAddsPositions)
{
    Context(25004);
    QString title;
    QStringList log;
    ModalDriver driver({Press(2), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmImportPozycji*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            f->Engine().DopasujTowar = nullptr;
                            f->Memo1->setPlainText("KAWA250,2\nHK-HERBATA,1,4.5\nNIEMA,1");
                            f->cb_often->setChecked(true);
                            QTest::mouseClick(f->DodajPozycje, Qt::LeftButton);
                            log = f->mlog->toPlainText().split('\n');
                            Shot(f, "25004_pozycje");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("QZ:murvek - Import/eksport pozycji dokumentu     v")) << title.toStdString();
    EXPECT_TRUE(log.contains("Skończono dodawać pozycje do dok. FA/BUFOR/1")) << log.join('\n').toStdString();
}

TEST_F(PozycjeWindows, DocumentWindowsFirstChoiceSpreadsADiscount)
{
    Context(25004);
    QString prpTitle;
    ModalDriver driver({Press(1), [&](QWidget* w) {
                             auto* f = qobject_cast<TFrmPRP*>(w);
                             ASSERT_NE(f, nullptr) << w->metaObject()->className();
                             prpTitle = f->windowTitle();
                             QTest::keyClick(f, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
                             QTest::keyClicks(f->Edit1, "5");
                             QTest::mouseClick(f->RabatKwotowy, Qt::LeftButton);
                             Shot(f, "25004_prp");
                             f->close();
                         }});
    PokazOkno("x");
    EXPECT_TRUE(prpTitle.startsWith("Rabaty...     v")) << prpTitle.toStdString();
    TAdoConnection c;
    c.SetConnectionString(company.companyConnStr);
    TAdoQuery q(&c);
    q.SetSQL("select TrN_Uwagi from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'");
    q.Open();
    EXPECT_TRUE(q.AsString("TrN_Uwagi").startsWith("Udzielono proporcjonalnego rabatu kwotowego w wysokości "))
        << q.AsString("TrN_Uwagi").toStdString();
}

// Through the bus: the stand-in's script print starts the program, the
// window is answered by the UI script and closed.
void ThroughBus(const QStringList& printArgs, const QByteArray& script)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    WindowBus run;
    ASSERT_TRUE(run.ok());
    // "@FA/BUFOR/1" in the arguments stands for that document's id in the
    // company just made (seeds of other modules come before it).
    QStringList args = printArgs;
    const QString companyPath = run.InitOutput().split('\n').value(0).trimmed();
    for (QString& a : args) {
        const int at = a.indexOf('@');
        if (at < 0)
            continue;
        TAdoConnection c;
        c.SetConnectionString(erp::SqliteConnectionString(companyPath));
        TAdoQuery q(&c);
        q.SetSQL("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = :n");
        q.SetParam("n", a.mid(at + 1));
        q.Open();
        ASSERT_FALSE(q.Eof()) << companyPath.toStdString();
        a = a.left(at) + q.AsString("TrN_TrNID");
    }
    // The arguments begin with "--window" and the window's id.
    ExpectOpenedAndClosed(run.Print(args.value(1), args.mid(2), script));
}

TEST(PozycjeWindowsThroughBus, OptimaSimPrintOpensTheRwiAndThePositionsWindows)
{
    ThroughBus({"--window", "25029"}, "wait 300\nclose\n");
    // The demo's buffered invoice is the current object of the document window.
    ThroughBus({"--window", "25004", "--object", "CDN.DokumentyHaMag:@FA/BUFOR/1"}, "wait 300\nselect 2\nwait 300\nclose\n");
}

}  // namespace
