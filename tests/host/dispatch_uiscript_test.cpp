// Runs without a person: the selection window and the module windows answered
// from the file named by QZ_UI_SCRIPT, in process and through the bus.
#include "tests/host/dispatch_fixture.h"

#include "tests/host/dbus_bus.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

using namespace dispatchtest;

namespace {

// Points QZ_UI_SCRIPT at a file with the given lines while it lives.
class UiScriptFile {
public:
    explicit UiScriptFile(const QByteArray& text)
    {
        file_.open();
        file_.write(text);
        file_.flush();
        qputenv("QZ_UI_SCRIPT", file_.fileName().toUtf8());
        ReloadUiScript();
    }
    ~UiScriptFile()
    {
        qunsetenv("QZ_UI_SCRIPT");
        ReloadUiScript();
    }
    QString path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

class DispatchUiScript : public DispatchTest {};

TEST_F(DispatchUiScript, SelectionAndModuleWindowAnsweredFromTheScript)
{
    FakeWindows fakes({"TFrmZZdok"});
    UiScriptFile script("# batch approval, then close it\nwait 10\nselect 3\n\nwait 10\nclose\n");
    NewContext(25001);
    PokazOkno("x");
    ASSERT_EQ(SeenWindows().size(), 1);
    EXPECT_EQ(SeenWindows()[0].windowClass, "TFrmZZdok");
    EXPECT_EQ(SeenWindows()[0].rdok, "302000");
    EXPECT_FALSE(ModuleWindow("TFrmZZdok")->isVisible());
    EXPECT_EQ(terminations, 1);
}

TEST_F(DispatchUiScript, AUsedUpScriptClosesEveryWindow)
{
    FakeWindows fakes({"TFrmDod4Prac"});
    UiScriptFile script("select close\n");
    NewContext(24000);
    PokazOkno("x");
    EXPECT_TRUE(SeenWindows().isEmpty()) << "the close box opens nothing";

    NewContext(12345);  // the script is used up: the unknown-id window closes at once
    PokazOkno("x");
    EXPECT_TRUE(LogFrom("Id=12345").contains("Unknown ProcID=12345"));
}

// Through the bus: the ERP stand-in runs its script print, the bus starts the
// program, and the program answers its windows from the script.
class DispatchThroughBus : public ::testing::Test {
protected:
    void Start(const QByteArray& uiScript)
    {
        ASSERT_TRUE(QFileInfo::exists(QzProgram()));
        ASSERT_TRUE(QFileInfo::exists(OptimaSimProgram()));
        script_.open();
        script_.write(uiScript);
        script_.flush();
        // The bus daemon passes its environment on to the programs it starts.
        qputenv("QZ_UI_SCRIPT", script_.fileName().toUtf8());
        bus_ = std::make_unique<TestBus>();
        qunsetenv("QZ_UI_SCRIPT");
        ASSERT_TRUE(bus_->ok());
        QString out;
        ASSERT_EQ(bus_->run(QzProgram(), {"-regserverperuser"}, &out), 0) << out.toStdString();
        ASSERT_EQ(bus_->run(OptimaSimProgram(), {"init"}, &out), 0) << out.toStdString();
    }
    QStringList Texts()
    {
        QStringList t;
        for (const QString& l : bus_->qzLogLines())
            t << l.mid(24);
        return t;
    }

    QTemporaryFile script_;
    std::unique_ptr<TestBus> bus_;
};

TEST_F(DispatchThroughBus, AWindowWithoutFunctionsOpensNothingAndTheProgramEnds)
{
    Start("");
    QString out;
    EXPECT_EQ(bus_->run(OptimaSimProgram(), {"print", "--window", "25000"}, &out, 60000), 0) << out.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !bus_->hasOwner("QZ.QZ"); }, 15000));
    const QStringList t = Texts();
    const int id = t.indexOf("Id=25000");
    ASSERT_GE(id, 0) << t.join('\n').toStdString();
    EXPECT_EQ(t.indexOf("PokazOkno invoked:x"), id - 1);
    EXPECT_TRUE(t.filter(QString::fromUtf8("Błąd autoryzacji O!")).isEmpty()) << t.join('\n').toStdString();
    const int closed = t.indexOf("QZ Window Closed.", id);
    ASSERT_GT(closed, id) << t.join('\n').toStdString();
    EXPECT_EQ(t.value(closed + 1), "OptimaObj freed.");
    EXPECT_EQ(t.count("QZ Window Closed."), 1);
}

TEST_F(DispatchThroughBus, TheSelectionIsAnsweredFromTheScript)
{
    Start("wait 300\nselect 1\nclose\n");
    QString out;
    EXPECT_EQ(bus_->run(OptimaSimProgram(), {"print", "--window", "24000"}, &out, 60000), 0) << out.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !bus_->hasOwner("QZ.QZ"); }, 15000));
    const QStringList t = Texts();
    const int id = t.indexOf("Id=24000");
    ASSERT_GE(id, 0) << t.join('\n').toStdString();
    // The payroll window opened and was closed by the script, or (while that
    // module is not built into the program) the dispatcher reported it missing.
    const QStringList after = t.mid(id);
    const bool missing = !after.filter("QZ Open Window Error, critical:Okno TFrmDod4Prac").isEmpty();
    const bool openedOk = after.filter("QZ Open Window Error").isEmpty();
    EXPECT_TRUE(missing || openedOk) << t.join('\n').toStdString();
    const int closed = t.indexOf("QZ Window Closed.", id);
    ASSERT_GT(closed, id) << t.join('\n').toStdString();
    EXPECT_EQ(t.value(closed + 1), "OptimaObj freed.");
    EXPECT_EQ(t.count("QZ Window Closed."), 1);
}

}  // namespace
