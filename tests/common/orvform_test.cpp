/*
 * Tests the list-filter parser, the selection-driven filter window and its engine, the base
 * window's layout and settings file, the click wrapper, and the guard around an import button's
 * handler. The fixture builds a demo company and fills CDN.RptZaznaczenia2 with seven selection
 * rows under four GUIDs. It also swaps the global DM, OptimaObj and UI service for its own and
 * restores them in TearDown. Each form test sets the context's filter before show(), which reads
 * the selection count, and sets the callback afterwards; STARTBUTTON's click runs the whole loop
 * before returning, so results are checked right after it. Boxes are captured in ScriptedUi's
 * shown list rather than displayed.
 */
#include "common/orvform.h"
#include "common/rozliczenie.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/erpobject.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Whether some line matches the pattern (anywhere in the line).
bool HasLine(const QStringList& lines, const QString& pattern)
{
    // The pattern is matched unanchored against each line in turn, so callers add ^ or $
    // themselves; an empty list gives false.
    const QRegularExpression re(pattern);
    for (const QString& l : lines)
        if (re.match(l).hasMatch())
            return true;
    return false;
}

// ---------------------------------------------------------------------------
struct FilterCase {
    const char* filter;
    TOptimaFilter::Kind kind;
    const char* guid;
    qint64 recId;
};

TEST(ParseOptimaFilter, ShapesOfTheListFilter)
{
    // Worked cases: 'ab''cd' yields the GUID ab'cd because the doubled quote is unescaped, and
    // trailing spaces after the closing quote are accepted. Knt_KntId=abc is still a Record, with
    // recId -1, while Knt_KntId= with nothing after it is Other. The last row shows that the
    // selection shape needs the spaced " = ": without spaces it is Other, not a selection.
    const FilterCase cases[] = {
        {"RpZ2_GUID = '6F9619FF-8B86-D011-B42D-00C04FC964FF'", TOptimaFilter::Selection,
         "6F9619FF-8B86-D011-B42D-00C04FC964FF", -1},
        {"RpZ2_GUID = '{A1}'  ", TOptimaFilter::Selection, "{A1}", -1},
        {"RpZ2_GUID = N'abc'", TOptimaFilter::Selection, "abc", -1},
        {"RpZ2_GUID = 'ab''cd'", TOptimaFilter::Selection, "ab'cd", -1},
        {"(TrN_TrNID=(1234))", TOptimaFilter::Record, "", 1234},
        {"Knt_KntId = 17", TOptimaFilter::Record, "", 17},
        {"Knt_KntId=abc", TOptimaFilter::Record, "", -1},
        {"Knt_KntId=", TOptimaFilter::Other, "", -1},
        {"", TOptimaFilter::Other, "", -1},
        {"RpZ2_GUID='x'", TOptimaFilter::Other, "", -1},  // begins with RpZ2_GUID, not a selection
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.filter);
        const TOptimaFilter f = ParseOptimaFilter(c.filter);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.guid, QString(c.guid));
        // For Selection and Other rows the table's -1 is never compared, only kind and guid.
        if (c.kind == TOptimaFilter::Record) {
            EXPECT_EQ(f.recId, c.recId);
        }
    }
}

TEST(ParseOptimaFilter, SelectionOfAnotherShapeIsRefused)
{
    // Each of these begins like a selection but has text after the closing quote, a subquery, no
    // quotes at all, or a quote left open. The parser must throw QzError for each, rather than
    // fall back to Other.
    const char* bad[] = {
        "RpZ2_GUID = 'x' or 1=1",
        "RpZ2_GUID = 'x'; delete from CDN.Kontrahenci",
        "RpZ2_GUID = 'x'' or ''1''=''1",
        "RpZ2_GUID = x",
        "RpZ2_GUID = ",
        "RpZ2_GUID = 'x",
        "RpZ2_GUID = (select RpZ2_GUID from CDN.RptZaznaczenia2)",
    };
    for (const char* f : bad) {
        SCOPED_TRACE(f);
        EXPECT_THROW(ParseOptimaFilter(f), QzError);
    }
}

// ---------------------------------------------------------------------------
// A company database with selections in CDN.RptZaznaczenia2, the context of
// one invocation with the ERP session, and the data module.
class FilterFormTest : public ::testing::Test {
protected:
    // The globals are saved before they are replaced, so that TearDown can put them back. The demo
    // company is created first because its connection string feeds both the context and the
    // session descriptor.
    void SetUp() override
    {
        ASSERT_TRUE(companyDir.isValid());
        demo = erp::InitDemoCompany(companyDir.path(), true);
        savedDM = DM;
        savedCtx = OptimaObj;
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ctx = std::make_unique<TOptimaObj>();
        OptimaObj = ctx.get();
        ctx->SetAdoConnectionString(demo.companyConnStr);
        ctx->SetSesja(erp::FromDescriptor(
            {{"kind", "session"}, {"connection", demo.companyConnStr}, {"operator", demo.operatorCode}}));

        // Seven rows are inserted: G-1 three times, G-2 and G-ONE once each, and ab'cd twice. The
        // tests expect counts of 3, 1 and 2 for these GUIDs, and a table total of 7 to show that
        // nothing was deleted or added. One query is reused, with its parameters rebound for each
        // row.
        TAdoQuery ins(&DM->AC);
        ins.SetSQL("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) values (:g, 1, :n)");
        const QList<QPair<QString, int>> rows = {
            {"G-1", 11}, {"G-1", 12}, {"G-1", 13}, {"G-2", 21}, {"G-ONE", 31}, {"ab'cd", 41}, {"ab'cd", 42}};
        for (const auto& [g, n] : rows) {
            ins.SetParam("g", g);
            ins.SetParam("n", n);
            ins.ExecSQL();
        }
        // SetUiService returns the previous service, which is kept for TearDown.
        ui = std::make_shared<ScriptedUi>();
        savedUi = SetUiService(ui);
    }

    // The globals are restored here; the unique_ptr members then destroy the test's own DM and
    // context after the globals no longer point at them.
    void TearDown() override
    {
        SetUiService(savedUi);
        OptimaObj = savedCtx;
        DM = savedDM;
    }

    // Counts every row in the selection table, whatever its GUID; after SetUp that total is 7.
    int SelectionRowsInTable()
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select count(*) as n from CDN.RptZaznaczenia2");
        q.Open();
        return q.AsInteger("n");
    }

    // Temporary data directory whose LogLines() the tests read to inspect the program log.
    TempDataDir data;
    QTemporaryDir companyDir;
    erp::DemoCompany demo;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TOptimaObj> ctx;
    TDM* savedDM = nullptr;
    TOptimaObj* savedCtx = nullptr;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> savedUi;
};

// G-1's three rows give a count label of 3 and a progress maximum of 3 as soon as the form is
// shown. The callback rejects id 12, so the summary reports 3 processed and 2 correct. That
// summary appears once in an Ok box, is appended to the memo, and is the last log line. The start
// button is disabled during each callback and enabled again after the run.
TEST_F(FilterFormTest, ThreeSelectedRecordsThreeCallbacksAndTheSummary)
{
    ctx->SetFiltr("RpZ2_GUID = 'G-1'");
    TORV_OptimaFilterForm form;
    form.show();
    EXPECT_EQ(form.LblIloscPoz->text(), "3");
    EXPECT_EQ(form.PG->maximum(), 3);
    EXPECT_TRUE(HasLine(data.LogLines(), " filtr:RpZ2_GUID = 'G-1'$"));
    EXPECT_TRUE(HasLine(data.LogLines(), " znaleziono zaznaczenia w ilości: 3$"));

    QList<int> ids;
    bool sessionGiven = true;
    // sessionGiven stays true only if every call received a non-null session; the callback's
    // return value tells whether that record went well.
    form.CallBackProc = [&](const erp::ObjectPtr& session, int id) {
        sessionGiven = sessionGiven && session != nullptr;
        EXPECT_FALSE(form.STARTBUTTON->isEnabled());
        ids << id;
        return id != 12;
    };
    form.STARTBUTTON->click();

    EXPECT_EQ(ids, (QList<int>{11, 12, 13}));
    EXPECT_TRUE(sessionGiven);
    const QString summary = "Zakończono przetwarzanie 3 elementów. Przetworzono poprawnie 2 elementy.";
    EXPECT_EQ(form.LastSummary(), summary);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, summary);
    EXPECT_EQ(ui->shown[0].buttons, int(UiService::Ok));
    EXPECT_TRUE(form.LOG->toPlainText().contains(summary));
    EXPECT_TRUE(data.LogLines().last().endsWith(summary));
    EXPECT_TRUE(form.STARTBUTTON->isEnabled());
    EXPECT_EQ(form.PG->value(), 3);
}

// The log cannot be written while a run writes its lines (the day's file
// replaced by a link to a device, /dev/full): the window shows every line in
// its memo and says once, in a warning box, that the log cannot be written,
// besides its own end box.
TEST_F(FilterFormTest, ALogThatCannotBeWrittenIsToldOnceByTheWindow)
{
    // The guard's destructor installs an empty log-write-failed handler however the test leaves,
    // including through a failed ASSERT.
    PokazujBledyZapisuDziennika();
    struct Reset {
        ~Reset() { SetLogWriteFailedHandler({}); }
    } reset;
    ctx->SetFiltr("RpZ2_GUID = 'G-1'");
    TORV_OptimaFilterForm form;
    form.show();
    const QString file = LogDir + "/" + LogFileName;
    // The file is swapped for the device link only after show(), so the lines written while
    // opening succeed and only the run's writes fail. Nine callback lines plus the summary all
    // fail, yet exactly one warning box is expected.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link("/dev/full", file));
    form.CallBackProc = [&](const erp::ObjectPtr&, int id) {
        for (int i = 0; i < 3; ++i)
            form.WriteLog("rekord " + QString::number(id) + " krok " + QString::number(i));
        return true;
    };
    form.STARTBUTTON->click();
    QCoreApplication::processEvents();
    // Removing the link keeps later writes in this data directory off /dev/full.
    QFile::remove(file);

    EXPECT_TRUE(form.LOG->toPlainText().contains("rekord 13 krok 2"));
    QStringList ostrzezenia;
    for (const auto& m : ui->shown)
        if (m.icon == UiService::Icon::Warning)
            ostrzezenia << m.text;
    ASSERT_EQ(ostrzezenia.size(), 1) << ostrzezenia.join('\n').toStdString();
    EXPECT_TRUE(ostrzezenia[0].startsWith("Nie można zapisać dziennika programu (plik \"" + file +
                                          "\"): pod tą nazwą nie ma zwykłego pliku (urządzenie)"))
        << ostrzezenia[0].toStdString();
    // The last box is still the end summary, with all three records counted correct: a failed log
    // write does not fail a record.
    EXPECT_EQ(ui->shown.last().text, "Zakończono przetwarzanie 3 elementów. Przetworzono poprawnie 3 elementy.");
}

// Clicking STOPBUTTON inside the first callback ends the loop after record 11, and global_stop()
// still reports the stop after the run. The summary counts 1 of 3 and one correct record.
TEST_F(FilterFormTest, StopDuringTheLoopEndsItAfterTheCurrentRecord)
{
    ctx->SetFiltr("RpZ2_GUID = 'G-1'");
    TORV_OptimaFilterForm form;
    form.show();
    QList<int> ids;
    form.CallBackProc = [&](const erp::ObjectPtr&, int id) {
        ids << id;
        form.STOPBUTTON->click();
        return true;
    };
    form.STARTBUTTON->click();
    EXPECT_EQ(ids, QList<int>{11});
    EXPECT_TRUE(form.global_stop());
    // The summary names the records done, never the whole selection.
    EXPECT_EQ(form.LastSummary(), "Przerwano przetwarzanie na żądanie użytkownika.\nPrzetworzono 1 z 3 elementów.\n"
              "Zakończono przetwarzanie 1 elementu. Przetworzono poprawnie 1 element.");

    // A new start clears the stop flag.
    ids.clear();
    form.CallBackProc = [&](const erp::ObjectPtr&, int id) {
        ids << id;
        return true;
    };
    // The fresh callback never stops, and it receives all three ids.
    form.STARTBUTTON->click();
    EXPECT_EQ(ids, (QList<int>{11, 12, 13}));
}

// The window closed during the loop (by the person, or by the program when a
// later call from the ERP ended): the run stops after the current record.
TEST_F(FilterFormTest, ClosingTheWindowDuringTheLoopEndsItAfterTheCurrentRecord)
{
    ctx->SetFiltr("RpZ2_GUID = 'G-1'");
    TORV_OptimaFilterForm form;
    form.show();
    QList<int> ids;
    form.CallBackProc = [&](const erp::ObjectPtr&, int id) {
        ids << id;
        form.close();
        return true;
    };
    form.STARTBUTTON->click();
    EXPECT_EQ(ids, QList<int>{11});
    EXPECT_EQ(form.LastSummary(), "Przerwano przetwarzanie na żądanie użytkownika.\nPrzetworzono 1 z 3 elementów.\n"
              "Zakończono przetwarzanie 1 elementu. Przetworzono poprawnie 1 element.");
}

// Drives the engine without a window. ReadFilter opens the selection query and returns its row
// count, 3. Trace: the callback raises calls to 1 and then 2; the next ProcessEvents call sees 2
// and sets global_stop, so the third record is never passed to the callback. That gives calls 2
// and OkCount 2, and Run returns the stop line, the "2 of 3" line and Summary(2, 2) joined by
// newlines.
TEST_F(FilterFormTest, EngineStopsWhenStopArrivesWhileEventsAreProcessed)
{
    ctx->SetFiltr("RpZ2_GUID = 'G-1'");
    TAdoQuery selection(&DM->AC);
    TOrvFilterEngine engine;
    QStringList log;
    engine.Log = [&](const QString& t) { log << t; };
    ASSERT_EQ(engine.ReadFilter(*ctx, selection), 3);
    int calls = 0;
    engine.ProcessEvents = [&] {
        if (calls == 2)
            engine.global_stop = true;
    };
    // ++calls > 0 is always true, so every record handed over counts as correct.
    engine.CallBackProc = [&](const erp::ObjectPtr&, int) { return ++calls > 0; };
    EXPECT_EQ(engine.Run(*ctx, selection),
              "Przerwano przetwarzanie na żądanie użytkownika.\nPrzetworzono 2 z 3 elementów.\n" +
                  TOrvFilterEngine::Summary(2, 2));
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"Przerwano przetwarzanie na żądanie użytkownika.",
                                                    "Przetworzono 2 z 3 elementów.", TOrvFilterEngine::Summary(2, 2)}));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(engine.OkCount(), 2);
}

// With no CallBackProc set, a CallBackErr line with some text is logged, exactly one box is shown,
// and the start button is enabled again afterwards.
TEST_F(FilterFormTest, NoCallbackSetIsLoggedAndNothingCounts)
{
    ctx->SetFiltr("RpZ2_GUID = 'G-1'");
    TORV_OptimaFilterForm form;
    form.show();
    form.STARTBUTTON->click();
    const QStringList lines = data.LogLines();
    EXPECT_TRUE(HasLine(lines, " CallBackErr: \\S"));
    // No record was processed: the summary does not claim the selection.
    EXPECT_EQ(form.LastSummary(), "Zakończono przetwarzanie 0 elementów. Przetworzono poprawnie 0 elementów.");
    EXPECT_TRUE(form.STARTBUTTON->isEnabled());
    EXPECT_EQ(ui->shown.size(), 1);
}

// Both filters make the parser throw. The form still opens and shows a count of 0, leaves
// AQzaznaczenia closed, and reports the parse error in both the log file and the memo. Starting
// then calls nothing and yields Summary(0, 0). The row total of 7 afterwards shows that the
// appended delete was never executed.
TEST_F(FilterFormTest, FilterOfAnotherShapeIsReportedAndNeverRun)
{
    for (const char* filter : {"RpZ2_GUID = 'G-1' or 1=1", "RpZ2_GUID = 'G-1'; delete from CDN.RptZaznaczenia2"}) {
        SCOPED_TRACE(filter);
        ctx->SetFiltr(filter);
        TORV_OptimaFilterForm form;
        form.show();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.LblIloscPoz->text(), "0");
        EXPECT_FALSE(DM->AQzaznaczenia.Active());
        EXPECT_TRUE(data.LogLines().last().endsWith(" Błąd interpretacji filtra"));
        EXPECT_TRUE(form.LOG->toPlainText().contains("Błąd interpretacji filtra"));

        int calls = 0;
        form.CallBackProc = [&](const erp::ObjectPtr&, int) { return ++calls > 0; };
        form.STARTBUTTON->click();
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(form.LastSummary(), TOrvFilterEngine::Summary(0, 0));
    }
    EXPECT_EQ(SelectionRowsInTable(), 7);
}

// The doubled apostrophe is unescaped to ab'cd, which matches exactly rows 41 and 42; the total of
// 7 afterwards shows the value changed no other row.
TEST_F(FilterFormTest, FilterValueWithAnApostropheIsBound)
{
    ctx->SetFiltr("RpZ2_GUID = 'ab''cd'");
    TORV_OptimaFilterForm form;
    form.show();
    EXPECT_EQ(form.LblIloscPoz->text(), "2");
    QList<int> ids;
    form.CallBackProc = [&](const erp::ObjectPtr&, int id) {
        ids << id;
        return true;
    };
    form.STARTBUTTON->click();
    EXPECT_EQ(ids, (QList<int>{41, 42}));
    EXPECT_EQ(SelectionRowsInTable(), 7);
}

// With exactly one selected row, showing the form already stores that row's GIDNumer, 31, as the
// context's recID, before any start.
TEST_F(FilterFormTest, OneSelectedRecordSetsRecIdBeforeStart)
{
    ctx->SetFiltr("RpZ2_GUID = 'G-ONE'");
    TORV_OptimaFilterForm form;
    form.show();
    EXPECT_EQ(form.LblIloscPoz->text(), "1");
    EXPECT_EQ(ctx->recID(), 31u);
}

// The inner scope destroys the first form, which leaves AQzaznaczenia open, before the second form
// is built. The Record-shaped filter must then close that query, take recID 1234 from the filter,
// show a count of 0, and make start call nothing.
TEST_F(FilterFormTest, OneRecordFilterSetsRecIdAndLeavesNoSelection)
{
    // An earlier invocation's selection must not be taken for this one's.
    ctx->SetFiltr("RpZ2_GUID = 'G-1'");
    {
        TORV_OptimaFilterForm first;
        first.show();
        ASSERT_TRUE(DM->AQzaznaczenia.Active());
    }
    ctx->SetFiltr("(TrN_TrNID=(1234))");
    TORV_OptimaFilterForm form;
    form.show();
    EXPECT_EQ(ctx->recID(), 1234u);
    EXPECT_FALSE(DM->AQzaznaczenia.Active());
    EXPECT_EQ(form.LblIloscPoz->text(), "0");
    int calls = 0;
    form.CallBackProc = [&](const erp::ObjectPtr&, int) { return ++calls > 0; };
    form.STARTBUTTON->click();
    EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------------------
TEST(TORV_Form, ControlsAndLayout)
{
    // The window has a fixed size, since its minimum equals its maximum. The child widgets are
    // found by objectName, so each name in the list must stay as written.
    TORV_Form form;
    EXPECT_EQ(form.windowTitle(), "ORVForm");
    EXPECT_EQ(form.size(), QSize(894, 468));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    for (const char* name : {"STARTBUTTON", "STOPBUTTON", "LOG", "PG", "CFG", "MODULENAME", "mnlbl", "TloGradient"})
        EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(form.STARTBUTTON->text(), "Start");
    EXPECT_EQ(form.STARTBUTTON->geometry(), QRect(671, 8, 95, 35));
    EXPECT_EQ(form.STOPBUTTON->geometry(), QRect(791, 8, 95, 35));
    EXPECT_EQ(form.LOG->geometry(), QRect(8, 260, 878, 173));
    EXPECT_EQ(form.PG->geometry(), QRect(8, 443, 878, 17));
    EXPECT_EQ(form.MODULENAME->text(), "qz_modulename");

    TORV_OptimaFilterForm ff;
    EXPECT_EQ(ff.windowTitle(), "ORVOptimaFilterForm");
    EXPECT_EQ(ff.iplbl->text(), "Liczba pozycji:");
    EXPECT_EQ(ff.LblIloscPoz->text(), "0");
    // The count stands on the caption's line, right after its text (never over it).
    EXPECT_EQ(ff.LblIloscPoz->y(), 68);
    // The count's x must be at or beyond the caption's left edge plus the width of its text in the
    // caption's font.
    EXPECT_GE(ff.LblIloscPoz->x(), ff.iplbl->x() + ff.iplbl->fontMetrics().horizontalAdvance(ff.iplbl->text()));
}

// With OptimaObj set to null, no session opens. The settings file sits in the data directory under
// the module name plus .cfg. On the first show there is no file, so the defaults in CFG stay;
// after reject() the file exists with mode 0600. After a chmod to 0644, the second form loads the
// saved text over "inna", and after its close the mode is 0600 again.
TEST(TORV_Form, SettingsFileKeptNamedAfterTheModule)
{
    TempDataDir data;
    TOptimaObj* saved = OptimaObj;
    OptimaObj = nullptr;  // no context: the window opens without a session
    const QString path = data.path() + "/qz_testmod.cfg";
    {
        TORV_Form form;
        form.MODULENAME->setText("qz_testmod");
        form.CFG->setPlainText("domyślna\n2");
        form.show();
        EXPECT_EQ(form.CFG->toPlainText(), "domyślna\n2");  // no file yet: defaults stay
        EXPECT_EQ(form.oSesja, nullptr);
        // After show() the title gains a version suffix following the base title and five spaces.
        EXPECT_TRUE(form.windowTitle().startsWith("ORVForm     v"));
        form.CFG->setPlainText("ścieżka\n5");
        form.reject();
    }
    ASSERT_TRUE(QFile::exists(path));
    // Settings hold stored passwords: the user's alone, also when the file
    // was readable by others before.
    struct stat st {};
    // Masking st_mode with 0777 keeps only the permission bits for the comparison.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    {
        TORV_Form form;
        form.MODULENAME->setText("qz_testmod");
        form.CFG->setPlainText("inna");
        form.show();
        EXPECT_EQ(form.CFG->toPlainText(), "ścieżka\n5");
        form.close();
    }
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    OptimaObj = saved;
}

// When the context holds a session, showing the base form opens a session of its own, so oSesja is
// non-null. The global is restored by hand at the end.
TEST(TORV_Form, OwnSessionOpenedFromTheContextLogin)
{
    TempDataDir data;
    QTemporaryDir dir;
    const erp::DemoCompany demo = erp::InitDemoCompany(dir.path(), true);
    TOptimaObj* saved = OptimaObj;
    TOptimaObj ctx;
    OptimaObj = &ctx;
    ctx.SetSesja(erp::FromDescriptor({{"kind", "session"}, {"connection", demo.companyConnStr},
                                      {"operator", demo.operatorCode}}));
    TORV_Form form;
    form.show();
    EXPECT_NE(form.oSesja, nullptr);
    form.close();
    OptimaObj = saved;
}

// ---------------------------------------------------------------------------
TEST(MakeNotifyEvent, ClickRunsTheClosureAndTheWrapperGoesWithTheButton)
{
    // The button is a raw pointer owned by the test. The wrapper is parented to the button, so
    // deleting the button also deletes the wrapper, and the QPointer then reads null. The closure
    // receives the clicked button as its sender.
    auto* button = new QPushButton("x");
    QObject* sender = nullptr;
    int calls = 0;
    QPointer<TNotifyEventWrapper> wrapper = MakeNotifyEvent(button, [&](QObject* s) {
        sender = s;
        ++calls;
    });
    button->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, button);
    EXPECT_EQ(wrapper->parent(), button);
    delete button;
    EXPECT_TRUE(wrapper.isNull());
}

}  // namespace

// ---------------------------------------------------------------------------
// The run of an import window's button: every way out of the handler of a
// run that began ends it through its account, once.
namespace {

// One way out of the import handler, with the boxes and the account line the guard must produce
// for it.
struct GuardCase {
    const char* name;
    std::function<void(TRozliczenieImportu&, QWidget*)> handler;
    int boxes;                      // boxes shown in all
    UiService::Icon icon;           // the last box's icon
    const char* boxText;            // in the last box's text
    const char* accountLine;        // in the log (empty: no account written)
};

class ImportButtonGuard : public ::testing::TestWithParam<GuardCase> {};

}  // namespace

// Before the click, konto holds a finished earlier run (5 read, 5 posted, marked ended). A handler
// that never calls Wyczysc leaves that state in place, and the guard must not treat it as this
// click's run. That is why the empty handler shows nothing and writes no account. Every box shown
// carries the window's title.
TEST_P(ImportButtonGuard, EndsARunThatBeganOnceWhicheverWayTheHandlerLeaves)
{
    const GuardCase& c = GetParam();
    auto ui = std::make_shared<ScriptedUi>();
    auto prev = SetUiService(ui);
    QWidget okno;
    okno.setWindowTitle("Okno importu");
    QPushButton importuj("Importuj", &okno);
    TRozliczenieImportu konto;
    QStringList log;
    // PrzyciskImportu takes the button, the window used for boxes, an accessor for the account, a
    // log sink and the handler; clicking runs the handler inside the guard.
    PrzyciskImportu(
        &importuj, &okno, [&]() -> TRozliczenieImportu& { return konto; }, [&](const QString& l) { log << l; },
        [&] { c.handler(konto, &okno); });
    // A run before this one, ended: its account is no run of this click.
    konto.Wyczysc();
    konto.Przeczytano(5);
    konto.Zaksiegowano(5);
    konto.OznaczZakonczony();
    importuj.click();
    SetUiService(prev);

    ASSERT_EQ(ui->shown.size(), c.boxes) << c.name;
    if (c.boxes > 0) {
        EXPECT_EQ(ui->shown.last().icon, c.icon) << c.name;
        EXPECT_TRUE(ui->shown.last().text.contains(QString::fromUtf8(c.boxText)))
            << c.name << ": " << ui->shown.last().text.toStdString();
        EXPECT_EQ(ui->shown.last().title, "Okno importu");
    }
    // An empty accountLine means no "Rozliczenie importu:" line may appear at all. Otherwise
    // exactly one matching line is required, so the account is written once.
    if (*c.accountLine)
        EXPECT_EQ(log.filter(QString::fromUtf8(c.accountLine)).size(), 1)
            << c.name << ": " << log.join('\n').toStdString();
    else
        EXPECT_TRUE(log.filter("Rozliczenie importu:").isEmpty()) << c.name;
}

// There are seven cases. They are named by index because their descriptions contain spaces and
// punctuation, which gtest parameter names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Ways, ImportButtonGuard,
    ::testing::Values(
        GuardCase{"returns after the run: ended through the account",
                  [](TRozliczenieImportu& r, QWidget*) {
                      r.Wyczysc();
                      r.Przeczytano(2);
                      r.Zaksiegowano(2);
                  },
                  1, UiService::Icon::Information, "Przetwarzanie zakończone.",
                  "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 0."},
        GuardCase{"ends the run itself: one box, not two",
                  [](TRozliczenieImportu& r, QWidget* w) {
                      r.Wyczysc();
                      r.Przeczytano(1);
                      r.Zaksiegowano(1);
                      // The handler ends the run itself here, so that call shows the one box and
                      // the guard adds neither a second box nor an account line.
                      ZakonczImport(w, r, nullptr);
                  },
                  1, UiService::Icon::Information, "Przeczytano: 1", ""},
        GuardCase{"stopped by the user: the stop's box",
                  [](TRozliczenieImportu& r, QWidget*) {
                      r.Wyczysc();
                      r.Przeczytano(3);
                      r.Zaksiegowano(1);
                      r.Przerwano();
                  },
                  1, UiService::Icon::Warning, "Przetwarzanie przerwane na żądanie użytkownika.",
                  "Rozliczenie importu: przeczytano 3, zaksięgowano 1,"},
        GuardCase{"throws inside the run: the source not read",
                  [](TRozliczenieImportu& r, QWidget*) {
                      r.Wyczysc();
                      r.Przeczytano(1);
                      r.Zaksiegowano(1);
                      // The throw comes after Wyczysc, so a run has begun: the account is written
                      // and the box shows the error text behind a fixed prefix.
                      throw QzError("Plik zniknął", "EFOpenError");
                  },
                  1, UiService::Icon::Warning, "Nie odczytano: import: Plik zniknął",
                  "Rozliczenie importu: przeczytano 1, zaksięgowano 1,"},
        GuardCase{"a full disk inside the run: the shared stop",
                  [](TRozliczenieImportu& r, QWidget*) {
                      r.Wyczysc();
                      r.Przeczytano(4);
                      r.Zaksiegowano(2);
                      // Worked number: 4 read minus 2 posted leaves 2, which the critical box
                      // reports as not posted.
                      throw QzError("Brak miejsca na dysku.", "EBrakMiejsca");
                  },
                  1, UiService::Icon::Critical, "Nie zaksięgowano (przeczytane przed błędem): 2",
                  "Rozliczenie importu: przeczytano 4, zaksięgowano 2,"},
        GuardCase{"refused before a run began: a warning, no account",
                  [](TRozliczenieImportu&, QWidget*) { throw QzError("Brak sesji Optimy", "EOleError"); }, 1,
                  UiService::Icon::Warning, "Brak sesji Optimy", ""},
        GuardCase{"no run began (the dialog cancelled): nothing shown",
                  [](TRozliczenieImportu&, QWidget*) {}, 0, UiService::Icon::None, "", ""}),
    [](const ::testing::TestParamInfo<GuardCase>& i) { return std::to_string(i.index); });
