// The CRM and payroll windows reached the way a user reaches them: window
// ids 20200 and 24018 open theirs directly, 24000 and 29094 through the
// selection window; in process on a company made as "optima-sim init" makes
// it, and through the bus with the ERP stand-in's script print. With
// QZ_SCREENSHOT_DIR set (e.g. under xvfb-run with -platform xcb) each window
// is saved there as <window id>.png.
#include "tests/support/companyrules.h"
#include "mail_crm/crm_forms.h"
#include "mail_crm/payroll_forms.h"
#include "platform/erp/demo_payroll.h"
#include "platform/erp/session.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QUuid>

using namespace dispatchtest;

namespace {

class CrmPayrollWindows : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoDocuments(company);
        erp::SeedDemoCrmPayroll(company);
        // With a password the dispatcher keeps the string as it is.
        connStr = company.companyConnStr + "Password=x;";
    }
    TOptimaObj* Context(int id, const QString& filter)
    {
        TOptimaObj* o = CompanyContext(id, connStr, company.operatorCode);
        o->SetFiltr(filter);
        return o;
    }
    QString Select(const QString& sql)
    {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) " + sql);
        q.SetParam("g", guid);
        q.ExecSQL();
        return "RpZ2_GUID = '" + guid + "'";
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
};

TEST_F(CrmPayrollWindows, MessageSenderOpensDirectlyOnTheMarkedContractors)
{
    Context(20200, Select("select :g, 0, Knt_KntId from CDN.Kontrahenci where Knt_Kod like 'KLIENT-%'"));
    QString title, count;
    ModalDriver driver({[&](QWidget* w) {
        auto* f = dynamic_cast<TfrmCrmSender*>(w);
        ASSERT_NE(f, nullptr);
        title = f->windowTitle();
        count = f->LblIloscPoz->text();
        Shot(f, 20200);
        f->close();
    }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Velmora:CrmSender     v")) << title.toStdString();
    EXPECT_EQ(count, "4");
    EXPECT_EQ(terminations, 1);
}

// "Start" with a filter that marks no contractor: the window says so and the
// ERP is left as it was (no message contact for "!NIEOKREŚLONY!"); with a
// marking the contact and its addressees are written.
TEST_F(CrmPayrollWindows, MessageSenderWritesNothingWithoutMarkedContractors)
{
    auto count = [this](const QString& sql) {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        return q.Value(q.FieldNames().first()).toInt();
    };
    const int kontakty = count("select count(*) from CDN.CrmKontakty");
    struct Case {
        QString filter;
        int adresaci;  // marked contractors; -1: no marking
    };
    const Case cases[] = {{"Knt_KntId = 1", -1},
                          {"", -1},
                          {Select("select :g, 0, Knt_KntId from CDN.Kontrahenci where 1 = 0"), -1},
                          {Select("select :g, 0, Knt_KntId from CDN.Kontrahenci where Knt_Kod like 'KLIENT-%'"), 4}};
    int utworzone = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        ui_->shown.clear();
        Context(20200, c.filter);
        QString log;
        ModalDriver driver({[&](QWidget* w) {
            auto* f = dynamic_cast<TfrmCrmSender*>(w);
            ASSERT_NE(f, nullptr);
            f->le_temat->setText("Ankieta dostaw");
            QTest::mouseClick(f->STARTBUTTON, Qt::LeftButton);
            log = f->LOG->toPlainText();
            f->close();
        }});
        PokazOkno("x");
        FreeModuleWindows();
        ASSERT_FALSE(ui_->shown.isEmpty());
        if (c.adresaci < 0) {
            EXPECT_TRUE(log.contains("Brak zaznaczonych pozycji listy Optimy")) << log.toStdString();
            EXPECT_TRUE(ui_->shown.last().text.startsWith("Brak zaznaczonych pozycji listy Optimy\nNie utworzono "
                                                          "kontaktu CRM"))
                << ui_->shown.last().text.toStdString();
            EXPECT_FALSE(log.contains("id kontaktu=")) << log.toStdString();
        } else {
            ++utworzone;
            EXPECT_EQ(ui_->shown.last().text, "Zakończono przetwarzanie 4 elementów. Przetworzono poprawnie 4 elementy.");
        }
        EXPECT_EQ(count("select count(*) from CDN.CrmKontakty"), kontakty + utworzone);
    }
    EXPECT_EQ(count("select count(*) from CDN.DokAtrybuty where DAt_Kod = 'CRM_SMS_ADRESAT'"), 4);
}

TEST_F(CrmPayrollWindows, CyclicTasksAreTheOnlyChoiceOf29094)
{
    Context(29094, "CRK_CRKId=1");
    int rows = -1;
    QString title;
    ModalDriver driver({Press(1), [&](QWidget* w) {
                            auto* f = dynamic_cast<TfrmCrmWyCykliczne*>(w);
                            ASSERT_NE(f, nullptr);
                            title = f->windowTitle();
                            rows = f->dbg1->rowCount();
                            Shot(f, 29094);
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("QZ:Wyodrębnianie Zadań Cyklicznych")) << title.toStdString();
    EXPECT_EQ(rows, 6) << "the demo's occurrences of this month";
}

TEST_F(CrmPayrollWindows, AllowanceImportIsTheOnlyChoiceOf24000)
{
    Context(24000, "PRA_PraId=1");
    int kinds = -1;
    ModalDriver driver({Press(1), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmDod4Prac*>(w);
                            ASSERT_NE(f, nullptr);
                            kinds = f->lkRodzajDodatku->count();
                            Shot(f, 24000);
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(kinds, 4);
    EXPECT_TRUE(ui_->shown.isEmpty()) << ui_->shown.value(0).text.toStdString();
}

TEST_F(CrmPayrollWindows, CategoryMemoOpensDirectlyOnOneEmployee)
{
    Context(24018, Select("select :g, 0, PRA_PraId from CDN.PracKod where PRA_Kod = 'P001'"));
    int lists = -1;
    ModalDriver driver({[&](QWidget* w) {
        auto* f = dynamic_cast<TFrmKIP_memo*>(w);
        ASSERT_NE(f, nullptr);
        lists = f->DBLookupComboBox1->count();
        f->DBLookupComboBox1->setCurrentIndex(0);
        emit f->DBLookupComboBox1->activated(0);
        Shot(f, 24018);
        f->close();
    }});
    PokazOkno("x");
    EXPECT_EQ(lists, 1);
    EXPECT_TRUE(ui_->shown.isEmpty()) << ui_->shown.value(0).text.toStdString();
}

// Through the bus: the ERP stand-in's script print starts the program; the UI
// script answers the selection window and closes the module window.
TEST(CrmPayrollWindowsThroughBus, TheFourWindowIdsOpenTheirWindows)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    ExpectWindowsThroughBus({{"20200", "wait 800\nclose\n", "Knt_KntId = 1"},
                             {"29094", "wait 300\nselect 1\nwait 800\nclose\n", "CRK_CRKId = 1"},
                             {"24000", "wait 300\nselect 1\nwait 800\nclose\n", "PRA_PraId = 1"},
                             {"24018", "wait 800\nclose\n", "PRA_PraId = 1"}});
}

}  // namespace
