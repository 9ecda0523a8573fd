// One invocation of PokazOkno from the context to the end of the process.
#include "tests/host/dispatch_fixture.h"

#include "core/qzerror.h"
#include "platform/shell/window_registry.h"
#include "host/dispatch_table.h"
#include "host/qzserver.h"
#include "common/zatrzymanie.h"

#include <QLabel>
#include <QPushButton>

using namespace dispatchtest;

namespace {

// Adds nothing to DispatchTest; every test reads OptimaObj, terminations, interactive, SeenWindows
// and the log through it.
class DispatchFlow : public DispatchTest {};

// Drives the host through a TQZ object of its own. Initialize, the setters and PokazOkno must each
// leave their log lines in this order, and the end-of-process hook must run exactly once.
TEST_F(DispatchFlow, OneInvocationWritesTheHostLinesInOrder)
{
    // Only TfrmCrmSender is faked. The dispatch table gives id 20200 as a direct entry with that
    // single class, so no selection window comes first.
    FakeWindows fakes({"TfrmCrmSender"});
    // The file holds "0" with CRLF, and it comes back as the line DEBUG: "0" without the line
    // ending, right after the Id line.
    WriteFile("debug.txt", "0\r\n");
    TQZ qz;
    qz.Initialize();
    // The test later expects CompanyConnStr to be empty, so whatever the invocation puts there is
    // cleared by the time it ends.
    qz.Set_AdoConnectionString("Provider=QZSQLite;Data Source=/tmp/x.db;Password=tajne;");
    qz.Set_ProcID(20200);
    qz.Set_KontID(0);
    qz.Set_Filtr("TrN_TrNID=(12)");
    // OptimaObj is dereferenced here, so it must already be non-null after Initialize.
    OptimaObj->SetLogin(MakeLogin("Provider=QZSQLite;Data Source=/tmp/x.db;Password=tajne;"));
    // The only answer closes the module window, so the log shows its open line followed by the
    // closing lines.
    ModalDriver driver({Close()});
    qz.PokazOkno("x");

    // QStringList::value yields an empty string when the process got no first argument, and the
    // Initialize line then ends after its colon and space.
    const QString arg = QCoreApplication::arguments().value(1);
    // Set_ProcID and Set_KontID leave no line of their own. The Id line follows the invocation
    // line, and "OptimaObj freed." is always last.
    EXPECT_EQ(LogFrom("TQZ Initialize: "), (QStringList{
        "TQZ Initialize: " + arg,
        "Set_Filtr:\"TrN_TrNID=(12)\"",
        "PokazOkno invoked:x",
        "Id=20200",
        "DEBUG: \"0\"",
        "TfrmCrmSender: okno otwarte",
        "QZ Window Closed.",
        "OptimaObj freed.",
    }));
    // After the run, the global context is gone and the interactive list has one entry, false. The
    // hook ran once, and the connection string was emptied.
    EXPECT_EQ(OptimaObj, nullptr);
    EXPECT_EQ(interactive, QList<bool>{false});
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(CompanyConnStr.isEmpty());
}

// Id 25012 is a choice entry with one function whose rdok is "0". Its selection window must offer
// exactly that caption, and the opened window must receive rdok "0". The application title becomes
// "QZ:", then the class, then the fake window's caption.
TEST_F(DispatchFlow, UniversalXmlImportGetsKindZeroAndGivesItsCaptionToTheApplication)
{
    FakeWindows fakes({"TFrmXML_import"});
    NewContext(25012);
    QStringList buttons;
    // Collects the texts of the buttons whose names start with BTN, leaving out BTNchg and BTNl.
    // Then it presses the first function, and the next answer closes the module window.
    ModalDriver driver({[&](QWidget* w) {
                            for (auto* b : w->findChildren<QPushButton*>())
                                if (b->objectName().startsWith("BTN") && b->objectName() != "BTNchg" && b->objectName() != "BTNl")
                                    buttons << b->text();
                            Press(1)(w);
                        },
                        Close()});
    PokazOkno("x");
    EXPECT_EQ(buttons, QStringList{"Uniwersalny import z plików XML"});
    ASSERT_EQ(SeenWindows().size(), 1);
    EXPECT_EQ(SeenWindows()[0].windowClass, "TFrmXML_import");
    EXPECT_EQ(SeenWindows()[0].rdok, "0");
    EXPECT_EQ(SeenWindows()[0].appTitle, "QZ:TFrmXML_import - okno testowe");
    EXPECT_TRUE(ModuleWindow("TFrmXML_import") != nullptr) << "the window is kept, not freed";
}

// An empty factory for TFrmXML_import gives the dispatcher nothing to build. The invocation must
// log a critical open error naming that class, then still end with the closed and freed lines and
// one termination.
TEST_F(DispatchFlow, AWindowThatIsNotBuiltYetFailsLikeAWindowThatCannotBeCreated)
{
    RegisterAllModuleWindows();
    // RegisterModuleWindow returns the factory it replaces, and that factory is registered again
    // after the call, so later tests see the full set.
    const ModuleWindowFactory prev = RegisterModuleWindow("TFrmXML_import", {});
    NewContext(25012);
    ModalDriver driver({Press(1)});
    PokazOkno("x");
    RegisterModuleWindow("TFrmXML_import", prev);
    EXPECT_EQ(LogFrom("Id="), (QStringList{
        "Id=25012",
        QString::fromUtf8("QZ Open Window Error, critical:Okno TFrmXML_import nie jest jeszcze dostępne w tej wersji programu"),
        "QZ Window Closed.",
        "OptimaObj freed.",
    }));
    EXPECT_EQ(terminations, 1);
}

// Two invocations of id 24000. The first presses the single function and the payroll window opens.
// The second closes the selection window through its close box, which opens no module window but
// still ends the process, so terminations reaches 2.
TEST_F(DispatchFlow, PayrollWindowOffersItsSingleFunctionAndTheCloseBoxOpensNothing)
{
    FakeWindows fakes({"TFrmDod4Prac"});
    NewContext(24000);
    QStringList titles;
    {
        ModalDriver driver({Press(1), Close()});
        PokazOkno("x");
    }
    ASSERT_EQ(SeenWindows().size(), 1);
    EXPECT_EQ(SeenWindows()[0].windowClass, "TFrmDod4Prac");

    // Cleared so that the emptiness check below covers only the second invocation.
    SeenWindows().clear();
    NewContext(24000);
    ModalDriver closeBox({Close()});
    PokazOkno("x");
    EXPECT_TRUE(SeenWindows().isEmpty());
    const QStringList log = LogFrom("Id=");
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"QZ Window Closed.", "OptimaObj freed."}));
    EXPECT_EQ(terminations, 2);
}

// Each id here has kind N and no functions in the table. No modal window may appear at all
// (Handled() stays 0), and the log holds only the invocation, the id, the debug value and the two
// end lines.
TEST_F(DispatchFlow, KnownIdsWithoutAFunctionOpenNothing)
{
    for (int id : {20201, 25000, 25010, 25033}) {
        // A fresh data directory per id gives each pass its own log and debug file, so one id's
        // lines never reach the next check.
        TempDataDir own;
        // Without a line ending the value is logged as "1", the same way the CRLF-terminated "0"
        // was.
        WriteFile("debug.txt", "1");
        NewContext(id);
        ModalDriver driver({});
        PokazOkno("x");
        EXPECT_EQ(driver.Handled(), 0) << id;
        QStringList log;
        for (const QString& l : own.LogLines())
            log << l.mid(24);
        EXPECT_EQ(log, (QStringList{"PokazOkno invoked:x", "Id=" + QString::number(id), "DEBUG: \"1\"", "QZ Window Closed.",
                                    "OptimaObj freed."}))
            << id;
    }
}

// The id is held as int32_t, but an id missing from the table is shown as its unsigned 32-bit
// value. For example, -1 becomes 4294967295 (2^32 - 1) both in the Label1 text and in the Id line,
// and 0 is treated as unknown too.
TEST_F(DispatchFlow, UnknownIdsShowTheUnsignedNumber)
{
    const struct {
        int32_t procId;
        const char* shown;
    } cases[] = {{12345, "12345"}, {-1, "4294967295"}, {0, "0"}};
    for (const auto& c : cases) {
        TempDataDir own;
        NewContext(c.procId);
        QString label;
        // Reads Label1 of the unknown-id window, if it has one, and then closes the window.
        ModalDriver driver({[&](QWidget* w) {
            if (auto* l = w->findChild<QLabel*>("Label1"))
                label = l->text();
            w->close();
        }});
        PokazOkno("x");
        EXPECT_NE(Dummy, prevDummy_) << "a new hidden window became the program-wide one";
        const QString expected = QString("Unknown ProcID=") + c.shown;
        EXPECT_EQ(label, expected);
        QStringList log;
        for (const QString& l : own.LogLines())
            log << l.mid(24);
        EXPECT_TRUE(log.contains(QString("Id=") + c.shown)) << log.join('\n').toStdString();
        EXPECT_TRUE(log.contains(expected)) << log.join('\n').toStdString();
        EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"QZ Window Closed.", "OptimaObj freed."}));
        // Undoes the hidden window this pass created, so the next case again starts from the
        // fixture's prevDummy_.
        DropDispatcherDummy();
    }
}

// Without a context, PokazOkno logs only its invocation line and throws QzError with code
// E_UNEXPECTED and a non-empty message. DebugLevel stays 0 although debug.txt holds "2", and the
// end-of-process hook never runs.
TEST_F(DispatchFlow, WithoutAContextNothingIsReadOrOpened)
{
    WriteFile("debug.txt", "2");
    ASSERT_EQ(OptimaObj, nullptr);
    try {
        PokazOkno("x");
        // Reached only if no QzError was thrown; FAIL() returns from the test.
        FAIL() << "PokazOkno without a context must fail";
    } catch (const QzError& e) {
        EXPECT_EQ(e.Code(), "E_UNEXPECTED");
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_EQ(LogFrom("PokazOkno"), QStringList{"PokazOkno invoked:x"});
    EXPECT_EQ(DebugLevel, 0);
    EXPECT_EQ(terminations, 0);
}

TEST_F(DispatchFlow, ASecondInvocationInsideTheFirstWindowEndsBoth)
{
    // The ERP calls again while the first module window is open: the second
    // call is served in that window's loop and writes into the same context.
    QString filterSeenAfterInnerCall;
    FakeWindows fakes({"TfrmCrmSender"}, [&](FakeModuleWindow* w) {
        // With w as the context object, the deferred call runs inside the first window's event
        // loop and is dropped if w is destroyed first.
        QTimer::singleShot(0, w, [&, w] {
            TOptimaObj* ctx = OptimaObj;  // what a module keeps while it works
            TQZ second;
            // The inner object never calls Initialize; it works in the context the outer
            // invocation created.
            second.Set_ProcID(25000);
            second.Set_Filtr("drugie");
            second.PokazOkno("y");
            filterSeenAfterInnerCall = ctx->Filtr();  // still valid memory
            (void)w;
        });
    });
    NewContext(20200);
    // A handler that does nothing leaves the first window open, so only the inner call can end it.
    ModalDriver driver({[](QWidget*) {}});  // the first window is never closed by hand
    // The first invocation's caller learns that its window was closed by the
    // second one, not by the user - and that nothing ran in it, so nothing
    // was stopped and nothing is to be run again.
    QString blad;
    try {
        PokazOkno("x");
    } catch (const QzError& e) {
        blad = e.Message();
    }
    // The message tells the first caller that nothing was running in its window, so nothing was
    // interrupted and there is nothing to rerun.
    EXPECT_EQ(blad, QString::fromUtf8("Okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy. Żadne "
                                      "przetwarzanie w nim już nie trwało (zakończyło się wcześniej albo nie zostało "
                                      "uruchomione), więc nic nie zostało przerwane i nie ma czego uruchamiać "
                                      "ponownie."));
    EXPECT_EQ(filterSeenAfterInnerCall, "drugie");
    // The inner invocation closes and frees first, then a line announces that the earlier window
    // is being closed. The outer invocation closes and frees next and ends with its id followed by
    // the thrown message.
    EXPECT_EQ(LogFrom("PokazOkno invoked:x"), (QStringList{
        "PokazOkno invoked:x",
        "Id=20200",
        "TfrmCrmSender: okno otwarte",
        "Set_Filtr:\"drugie\"",
        "PokazOkno invoked:y",
        "Id=25000",
        "QZ Window Closed.",
        "OptimaObj freed.",
        QString::fromUtf8("Kolejne wywołanie dodatku z Optimy zakończyło się, gdy okno wcześniejszego wywołania było "
                          "otwarte: zamykam to okno, a jego przetwarzanie zostanie przerwane."),
        "QZ Window Closed.",
        "OptimaObj freed.",
        "Id=20200: " + blad,
    }));
    // Afterwards the window object still exists but is hidden, the context is gone and each
    // invocation counted one termination.
    EXPECT_TRUE(ClosingReason().isEmpty()) << "the reason lasts only while the closed invocation ends";
    ASSERT_NE(ModuleWindow("TfrmCrmSender"), nullptr);
    EXPECT_FALSE(ModuleWindow("TfrmCrmSender")->isVisible()) << "the first window closed as if cancelled";
    EXPECT_EQ(OptimaObj, nullptr);
    EXPECT_EQ(terminations, 2);
}

// Whether the first window's run was under way when the second call ended
// decides what its caller is told: a run that had ended lost nothing; a run
// under way stops after its current record and is to be run again.
TEST_F(DispatchFlow, ALaterCallTellsTheEarlierCallerWhetherItsRunWasStopped)
{
    // Each case pairs its label, whether the inner call comes while the run is going on, and the
    // start of the message expected for the outer caller.
    struct {
        const char* co;
        bool wTrakcie;  // the second call comes while the run goes on
        const char* poczatek;
    } const przypadki[] = {
        {"przebieg zakończony", false, "Okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy. Żadne "
                                       "przetwarzanie w nim już nie trwało"},
        {"przebieg w toku", true, "Przetwarzanie przerwane: okno zamknięto, bo zakończyło się kolejne wywołanie "
                                  "dodatku z Optimy. Sprawdź w dzienniku, co zostało zapisane, i uruchom je ponownie."},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.co);
        // Stays -1 only if the timer never fired.
        int zrobione = -1;
        FakeWindows fakes({"TfrmCrmSender"}, [&](FakeModuleWindow* w) {
            QTimer::singleShot(0, w, [&, w, wTrakcie = c.wTrakcie] {
                auto drugie = [] {
                    TQZ second;
                    second.Set_ProcID(25000);
                    second.PokazOkno("y");
                };
                // A run of ten records over the window's stop flag.
                TFlagaStopu stop;
                zrobione = 0;
                // In the in-progress case, the inner call runs during record index 3. That record
                // still completes, so zrobione reaches 4 and the next check stops the loop. In the
                // ended case, all 10 records finish before the inner call.
                for (int i = 0; i < 10 && !stop; ++i) {
                    if (wTrakcie && i == 3)
                        drugie();
                    ++zrobione;
                }
                if (!wTrakcie)
                    drugie();
                (void)w;
            });
        });
        NewContext(20200);
        ModalDriver driver({[](QWidget*) {}});
        QString blad;
        try {
            PokazOkno("x");
        } catch (const QzError& e) {
            blad = e.Message();
        }
        EXPECT_TRUE(blad.startsWith(QString::fromUtf8(c.poczatek))) << blad.toStdString();
        EXPECT_EQ(zrobione, c.wTrakcie ? 4 : 10) << "the run stops after its current record";
        // The outer caller's final log line is its id followed by the message it received.
        EXPECT_EQ(LogFrom("PokazOkno invoked:x").last(), "Id=20200: " + blad);
        EXPECT_TRUE(ClosingReason().isEmpty());
    }
}

// Function index 2 of id 20100 resolves to TFrmRVAT_import2 by default. StaryImportSoftMedica=1
// under [Dispatch] in qz_host.ini switches it to TFrmRVAT_import, while index 3 keeps TFrmDBF2VAT.
TEST_F(DispatchFlow, SoftMedicaImportOpensTheOlderWindowOnlyWhenTheSettingSaysSo)
{
    const DispatchEntry* e = FindDispatchEntry(20100);
    ASSERT_NE(e, nullptr);
    const DispatchFunction& softMedica = e->functions.at(2);
    EXPECT_EQ(EffectiveWindowClass(softMedica), "TFrmRVAT_import2");
    WriteFile("qz_host.ini", "[Dispatch]\nStaryImportSoftMedica=1\n");
    EXPECT_EQ(EffectiveWindowClass(softMedica), "TFrmRVAT_import");
    EXPECT_EQ(EffectiveWindowClass(e->functions.at(3)), "TFrmDBF2VAT");
}

}  // namespace
