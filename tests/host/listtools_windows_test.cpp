// The list tools reached the way a user reaches them: batch confirmation in
// the trade-document lists, the OBD windows (25003, 25004), WZ scan marking
// (25021) and the discount/attribute import (29070); in process on a company
// made as "optima-sim init" makes it, and through the bus with the ERP
// stand-in's script print. With QZ_SCREENSHOT_DIR set (e.g. under xvfb-run
// with -platform xcb) each window is saved there as <window id>.png.
#include "tests/support/companyrules.h"
#include "host/dispatch_table.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"
#include "trade/tools/skannrwz.h"
#include "trade/tools/twrobd2fa.h"
#include "trade/tools/xls2rabat.h"
#include "trade/tools/zzdok.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUuid>

using namespace dispatchtest;

namespace {

// Builds a demo company with seeded documents and list-tool data under the test directory, then
// drives the module windows in process through the dispatch table.
class ListToolsWindows : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoDocuments(company);
        erp::SeedDemoListTools(company);
        // The context gets the company's connection string with a password appended. Exec and Text
        // connect with the company string alone.
        connStr = company.companyConnStr + "Password=x;";
    }
    TOptimaObj* Context(int id, const QString& filter)
    {
        TOptimaObj* o = CompanyContext(id, connStr, company.operatorCode);
        o->SetFiltr(filter);
        return o;
    }
    void Exec(const QString& sql)
    {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        c.ExecScript(sql);
    }
    QString Text(const QString& sql)
    {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        // Returns the first column of the first row as text, or an empty string when there is no
        // row; e.g. a count query gives "0", not an empty string.
        return q.IsEmpty() ? QString() : q.AsString(q.FieldNames().first());
    }
    // Gives the 1-based position of the function with window class cls in the dispatch entry for
    // id, which is the number a user picks in the selection window. It returns 0 when the id has
    // no entry or no such function.
    static int Choice(uint32_t id, const QString& cls)
    {
        const DispatchEntry* e = FindDispatchEntry(id);
        for (size_t i = 0; e && i < e->functions.size(); ++i)
            if (e->functions[i].windowClass == cls)
                return int(i) + 1;
        return 0;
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

// Puts two invoices back in the buffer and marks them under a fresh key. It then opens TFrmZZdok
// from four list ids, each filtered by that key. Each window must show its own kind in RDOK and
// count both rows. Only 25001 runs the confirmation and has its memo checked.
TEST_F(ListToolsWindows, ConfirmationIsAChoiceOfFourDocumentLists)
{
    // Two buffered invoices marked in the sales list.
    Exec("update CDN.TraNag set TrN_Bufor = 1 where TrN_NumerPelny in ('FA/1/2024', 'FA/2/2024');");
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The selection rows pair the new key with each invoice id, which is the same key the list
    // filter below names.
    Exec("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) select '" + guid +
         "', 0, TrN_TrNID from CDN.TraNag where TrN_NumerPelny in ('FA/1/2024', 'FA/2/2024');");
    for (const auto& pair : QList<QPair<int, QString>>{{25001, "302000"}, {25023, "307000"},
                                                        {29045, "305000"}, {29046, "301000"}}) {
        // Plain copies: a lambda below uses them (clang cannot capture bindings).
        const int id = pair.first;
        const QString kind = pair.second;
        // The choice number is read from the dispatch table, so the test follows the order of the
        // functions; every one of the four ids must have the window.
        const int n = Choice(uint32_t(id), "TFrmZZdok");
        ASSERT_GT(n, 0) << id;
        Context(id, "RpZ2_GUID = '" + guid + "'");
        // Only the first list confirms, so the two invoices are committed once; the other lists
        // only show the window.
        const bool run = id == 25001;
        QString rdok, count, last;
        // The first step presses choice n and the second receives the module window. run and id
        // are captured by value, and the result strings by reference.
        ModalDriver driver({Press(n), [&, run, id](QWidget* w) {
                                auto* f = dynamic_cast<TFrmZZdok*>(w);
                                ASSERT_NE(f, nullptr);
                                rdok = f->RDOK->text();
                                count = f->LblIloscPoz->text();
                                if (run) {
                                    f->Przepompuj_do_Optimy->click();
                                    // The quoted end line, then the account of the run.
                                    const QStringList memo = f->Memo1->toPlainText().split('\n');
                                    // The last two memo lines are kept. value returns an empty
                                    // string for an index out of range, so a one-line memo gives
                                    // an empty first part.
                                    last = memo.value(memo.size() - 2) + "\n" + memo.last();
                                    Shot(f, id);
                                }
                                f->close();
                            }});
        PokazOkno("x");
        FreeModuleWindows();
        EXPECT_EQ(rdok, kind);
        EXPECT_EQ(count, "2");
        if (run) {
            EXPECT_EQ(last, "Zakończono przetwarzanie 2 wpisów. Zatwierdzono 2 dokumenty\n"
                            "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 0.");
        }
    }
    EXPECT_EQ(Text("select count(*) from CDN.TraNag where TrN_Bufor = 1 and TrN_TypDokumentu = 302"), "0");
}

// Opens the attribute window for one item. It expects two grid rows and an enabled Kopiuj button,
// and after Kopiuj it expects the attribute text written and one termination counted.
TEST_F(ListToolsWindows, ObdAttributeWindowIsTheOnlyChoiceOf25003)
{
    Context(25003, "Twr_Kod='KAWA250'");
    int rows = -1;
    bool kopiuj = false;
    ModalDriver driver({Press(1), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmTwrObd2Fa1*>(w);
                            ASSERT_NE(f, nullptr);
                            rows = f->DBGrid1->rowCount();
                            kopiuj = f->Kopiuj->isEnabled();
                            Shot(f, 25003);
                            f->Kopiuj->click();
                        }});
    PokazOkno("x");
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(kopiuj);
    // The query has no filter, so Text returns whichever attribute row comes first.
    EXPECT_EQ(Text("select TwA_WartoscTxt from CDN.TwrAtrybuty"), "OBD/1/2024");
    EXPECT_EQ(terminations, 1);
}

// Catches the OBD relation window when it shows, to look at it once its work is done.
class Fa2Watcher : public QObject {
public:
    // The memo's lines as they were when the window wrote its closing line; it stays empty if that
    // line never comes.
    QStringList memo;
    // Installed on the application, the filter sees every object's events and never consumes any
    // of them, because it returns false.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* f = dynamic_cast<TFrmTwrObd2Fa2*>(o); f && !seen_.contains(f)) {
                seen_ << f;
                // Runs on every text change. When the text ends with the closing line, it keeps
                // that memo and, if QZ_SCREENSHOT_DIR is set, saves the window as 25004.png. The
                // window is the context, so the connection ends with it.
                QObject::connect(f->Memo1, &QPlainTextEdit::textChanged, f, [this, f] {
                    const QString t = f->Memo1->toPlainText();
                    if (t.endsWith("Operację zakończono")) {
                        memo = t.split('\n');
                        const QString d = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
                        if (!d.isEmpty())
                            f->grab().save(d + "/25004.png", "PNG");
                    }
                });
            }
        return false;
    }

private:
    // Used only to compare pointers.
    QList<QObject*> seen_;
};

// Adds an OBDID attribute to the items of one invoice and opens the relation window as choice 3 of
// 25004 for that record. It expects the memo's first line, an added OBDID and a relation row
// pointing at the invoice.
TEST_F(ListToolsWindows, ObdRelationsAreTheThirdChoiceOf25004)
{
    Exec("insert into CDN.TraElemAtr (TEA_TrEId, TEA_Kod, TEA_Wartosc) select TrE_TrEID, 'OBDID', 'OBD/1/2024'"
         " from CDN.TraElem join CDN.TraNag on TrN_TrNID = TrE_TrNId where TrN_NumerPelny = 'FA/1/2024';");
    const QString id = Text("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/1/2024'");
    // The record id is set besides the filter, parsed back from the text Text returned.
    Context(25004, "TrN_TrNID=" + id)->SetrecID(id.toUInt());
    ASSERT_EQ(Choice(25004, "TFrmTwrObd2Fa2"), 3);
    Fa2Watcher watch;
    // The filter has to be in place before the window shows, since the watcher hooks in on the
    // Show event; it is removed once PokazOkno returns.
    qApp->installEventFilter(&watch);
    // Only the choice is pressed; the window is left to finish on its own while the watcher
    // collects its memo.
    ModalDriver driver({Press(3)});
    PokazOkno("x");
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.memo.value(0), "Dodaję OBD do dok. FA/1/2024");
    EXPECT_TRUE(watch.memo.contains("Dodano OBDID[1]")) << watch.memo.join('\n').toStdString();
    EXPECT_EQ(Text("select DoR_DokumentId from CDN.DokRelacje where DoR_ParentTyp = 750"), id);
    EXPECT_EQ(terminations, 1);
}

// Types a document number into e_wz and confirms it, expecting the label to move on to the next
// prompt and the log to name an older WZ. It then types a code and confirms it, expecting that
// code stored as SKAN_ID.
TEST_F(ListToolsWindows, ScanMarkingIsTheThirdChoiceOf25021)
{
    Context(25021, "TrN_TrNID=1");
    ASSERT_EQ(Choice(25021, "TFrmSkanNrWz"), 3);
    QString label, log;
    ModalDriver driver({Press(3), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmSkanNrWz*>(w);
                            ASSERT_NE(f, nullptr);
                            QTest::keyClicks(f->e_wz, "WZ/2/2024");
                            QTest::keyClick(f->e_wz, Qt::Key_Return);
                            label = f->Label1->text();
                            // The log is read before the second entry, so it holds only what the
                            // first entry wrote.
                            log = f->LOG->toPlainText();
                            Shot(f, 25021);
                            QTest::keyClicks(f->e_wz, "OP-12");
                            QTest::keyClick(f->e_wz, Qt::Key_Return);
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(label, "Skanuj Kod Magazyniera:");
    EXPECT_EQ(log, "Uwaga: są starsze WZ-ki: WZ/1/2024");
    EXPECT_EQ(Text("select DAt_WartoscTxt from CDN.DokAtrybuty where DAt_Kod = 'SKAN_ID'"), "OP-12");
}

// Loads the fixture sheet with Button2 and expects 17 grid rows and 11 discounts stored
// afterwards.
TEST_F(ListToolsWindows, DiscountImportIsTheOnlyChoiceOf29070)
{
    Context(29070, "Rab_RabId=1");
    // The file and filter answers are queued before the window opens, so they are ready when the
    // window asks for them.
    ui_->fileAnswers << FixturePath("trade/rabaty.xls");
    ui_->filterAnswers << 1;
    int rows = -1;
    ModalDriver driver({Press(1), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmXLS2Rabat*>(w);
                            ASSERT_NE(f, nullptr);
                            f->Button2->click();
                            rows = f->DBGrid1->model()->rowCount();
                            Shot(f, 29070);
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(rows, 17);
    EXPECT_EQ(Text("select count(*) from CDN.Rabaty"), "11");
}

// Through the bus: the ERP stand-in's script print starts the program; the UI
// script answers the selection window and closes the module window.
TEST(ListToolsWindowsThroughBus, TheWindowIdsOpenTheirWindows)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    // Each case gives a window id, a UI script and a list filter. The script waits, picks the same
    // choice as the in-process test, waits again and closes.
    ExpectWindowsThroughBus({{"25004", "wait 300\nselect 3\nwait 800\nclose\n", "TrN_TrNID = 1"},
                             {"29070", "wait 300\nselect 1\nwait 800\nclose\n", "Rab_RabId = 1"},
                             {"25021", "wait 300\nselect 3\nwait 800\nclose\n", "TrN_TrNID = 1"},
                             {"25003", "wait 300\nselect 1\nwait 800\nclose\n", "Twr_TwrId = 1"}});
}

}  // namespace
