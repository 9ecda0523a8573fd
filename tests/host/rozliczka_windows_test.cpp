// The cash-advance settlement (window id 23008, the advance as the current
// object) and the payment-schedule changes (23013, a selection of schedule
// entries) reached the way a user reaches them: in process on a company made
// as "optima-sim init" makes it, and through the bus with the ERP stand-in's
// script print. With QZ_SCREENSHOT_DIR set (e.g. under xvfb-run with -platform
// xcb) each window is saved there as <window id>.png after a real run.
#include "tests/support/companyrules.h"
#include "cash/advances/rozliczka_form.h"
#include "cash/advances/zmkonpp_form.h"
#include "platform/db/adoconnection.h"
#include "platform/erp/demo_advance.h"
#include "platform/erp/demo_payroll.h"
#include "platform/erp/session.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QUuid>

using namespace dispatchtest;

namespace {

class AdvanceWindows : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoCrmPayroll(company);
        adv = erp::SeedDemoCashAdvance(company);
        connStr = company.companyConnStr + "Password=x;";
    }
    TOptimaObj* Context(int id, const QString& filter)
    {
        std::shared_ptr<erp::Session> s;
        TOptimaObj* o = CompanyContext(id, connStr, company.operatorCode, &s);
        o->SetFiltr(filter);
        if (id == 23008)
            o->SetDokHaMag(erp::ToVariant(s->CreateObject("CDN.ZapisyKB")->ItemWhere({{"BZp_BZpID", adv.zapisId}})));
        return o;
    }
    QString Select(const QList<qint64>& ids)
    {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        for (qint64 id : ids) {
            TAdoQuery q(&c);
            q.SetSQL("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) values (:g, 0, :id)");
            q.SetParam("g", guid);
            q.SetParam("id", id);
            q.ExecSQL();
        }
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
    erp::DemoCashAdvance adv;
    QString connStr;
};

TEST_F(AdvanceWindows, SettlementOpensDirectlyOnTheAdvanceAndSettlesIt)
{
    Context(23008, "BZp_BZpID=" + QString::number(adv.zapisId));
    QString title, numer, dokument;
    ModalDriver driver({[&](QWidget* w) {
        auto* f = dynamic_cast<TFrmRozliczka*>(w);
        ASSERT_NE(f, nullptr);
        title = f->windowTitle();
        numer = f->dokumentzaliczki->text();
        f->OnPodglad = [](const QString&) {};
        auto type = [&](int row, int col, const QString& text) {
            f->dbg->setCurrentCell(row, col);
            f->dbg->item(row, col)->setText(text);
        };
        type(0, 1, QStringLiteral("Materiały biurowe - FV 12/2025"));
        type(0, 2, "120");
        type(1, 1, QStringLiteral("Przejazd taksówką"));
        type(1, 2, "30,5");
        f->dbKP->setCurrentIndex(0);
        f->dbKW->setCurrentIndex(0);
        QTest::mouseClick(f->Button3, Qt::LeftButton);
        dokument = f->dokumentzwrotu->text();
        Shot(f, 23008);
        f->close();
    }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith(QStringLiteral("Rozliczanie zaliczki wydanej pracownikowi     v")))
        << title.toStdString();
    EXPECT_EQ(numer, adv.numer);
    EXPECT_TRUE(dokument.startsWith("KP/")) << dokument.toStdString();
    EXPECT_EQ(ui_->shown.size(), 1);
    EXPECT_EQ(ui_->shown.value(0).text, "Utworzono dokument.");
    EXPECT_EQ(terminations, 1);
}

TEST_F(AdvanceWindows, ScheduleChangesOpenDirectlyOnTheSelection)
{
    Context(23013, Select(adv.zdarzenia));
    QString title, memo;
    ModalDriver driver({[&](QWidget* w) {
        auto* f = dynamic_cast<TFrmZmKonPP*>(w);
        ASSERT_NE(f, nullptr);
        title = f->windowTitle();
        QTest::mouseClick(f->PodmiotPracownik, Qt::LeftButton);
        const int i = f->DBLookupComboBox1->findText("P003", Qt::MatchStartsWith);
        f->DBLookupComboBox1->setCurrentIndex(i);
        emit f->DBLookupComboBox1->activated(i);
        QTest::mouseClick(f->Zmien, Qt::LeftButton);
        memo = f->Memo1->toPlainText();
        Shot(f, 23013);
    }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith(QStringLiteral("Zmiana Kontrahenta w Preliminarzu Płatności     v")))
        << title.toStdString();
    EXPECT_EQ(memo.count("---> P003"), 3) << memo.toStdString();
    EXPECT_EQ(terminations, 1);
}

// Through the bus: the ERP stand-in's script print starts the program on the
// demo's advance and on a selection of its schedule entries.
TEST(AdvanceWindowsThroughBus, SettlementAndScheduleWindowsOpenAndClose)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    WindowBus run;
    ASSERT_TRUE(run.ok());
    const QString companyPath = run.InitOutput().split('\n').value(0).trimmed();
    ASSERT_TRUE(QFileInfo::exists(companyPath)) << run.InitOutput().toStdString();
    TAdoConnection c;
    c.SetConnectionString(erp::SqliteConnectionString(companyPath));
    TAdoQuery q(&c);
    q.SetSQL("select BZp_BZpID from CDN.BnkZapisy where BZp_Opis like 'Zaliczka%'");
    q.Open();
    ASSERT_FALSE(q.Eof());
    const QString zapis = q.AsString("BZp_BZpID");
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    TAdoQuery ins(&c);
    ins.SetSQL("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) select :g, 0, BZd_BZdID"
               " from CDN.BnkZdarzenia where BZd_NumerObcy like 'FV/PP/%'");
    ins.SetParam("g", guid);
    EXPECT_EQ(ins.ExecSQL(), 3);
    c.Close();

    struct Case {
        QString window;
        QStringList args;
    };
    const QList<Case> cases = {
        {"23008", {"--object", "CDN.ZapisyKB:" + zapis, "--filter", "BZp_BZpID=" + zapis}},
        {"23013", {"--filter", "RpZ2_GUID = '" + guid + "'"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.window.toStdString());
        const QStringList t = run.Print(cs.window, cs.args, "wait 800\nclose\n");
        ExpectOpenedAndClosed(t);
        EXPECT_TRUE(t.filter("Komunikat:").isEmpty()) << t.join('\n').toStdString();
    }
    // The settlement window read the advance: its trace names the list file.
    QFile trace(run.bus().qzDataDir() + "/log.txt");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(trace.readAll().contains("cds2:sciezka1=")) << "the advance was read";
}

}  // namespace
