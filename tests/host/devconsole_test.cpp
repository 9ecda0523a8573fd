// The developer console on the hidden main window, used through its controls.
#include "core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "host/app.h"
#include "host/changelog.h"
#include "host/comserver.h"
#include "host/devconsole.h"
#include "host/dummy.h"
#include "platform/shell/window_registry.h"
#include "host/all_module_windows.h"
#include "platform/shell/ui_service.h"
#include "tests/host/dbus_bus.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QStringList Texts(const QStringList& logLines)
{
    QStringList t;
    for (const QString& l : logLines)
        t << l.mid(24);
    return t;
}

// Runs `act` on the innermost modal window once it is shown.
void WhenModalShown(std::function<void(QWidget*)> act)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        const auto open = OpenModalWindows();
        if (open.isEmpty() || !open.last() || !open.last()->isVisible())
            return;
        t->stop();
        t->deleteLater();
        act(open.last().data());
    });
    t->start();
}

QString ConsoleProbeProgram()
{
    return QString(QZ_BINARY_DIR) + "/bin/qz_console_probe";
}

class DevConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = std::make_shared<ScriptedUi>();
        oldUi = SetUiService(ui);
        window = std::make_unique<TDummy>();
        window->Timer1->stop();
        console = AttachDeveloperConsole(window.get());
    }
    void TearDown() override
    {
        window.reset();
        SetUiService(oldUi);
    }
    TempDataDir data;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> oldUi;
    std::unique_ptr<TDummy> window;
    TDevConsole* console = nullptr;
};

TEST_F(DevConsole, ControlsStandWhereDesignedAndBGrowsTheWindow)
{
    EXPECT_EQ(AttachDeveloperConsole(window.get()), console);  // one console per window
    const struct {
        const char* name;
        QRect geometry;
    } designed[] = {
        {"btnRaZozIz", {792, 8, 75, 25}},    {"btnKod128", {792, 39, 75, 25}},   {"Button11", {790, 264, 75, 25}},
        {"Button1", {853, 79, 117, 45}},     {"Button6", {772, 110, 67, 34}},    {"Button8", {790, 225, 75, 25}},
        {"WybTow", {772, 79, 75, 25}},       {"Button2", {589, 8, 75, 25}},      {"idproc", {707, 8, 75, 21}},
        {"parproc", {707, 35, 75, 21}},      {"HaMagId", {707, 62, 75, 21}},     {"GenRapPrint2", {597, 79, 75, 25}},
        {"GRP3", {614, 114, 58, 25}},        {"Button13", {640, 220, 75, 25}},   {"Button10", {342, 79, 75, 25}},
        {"Button4", {430, 79, 75, 25}},      {"Button5", {85, 0, 26, 21}},       {"Button7", {800, 167, 67, 49}},
        {"Button16", {614, 271, 101, 34}},   {"Button3", {516, 79, 75, 25}},     {"Button9", {579, 39, 75, 25}},
        {"Button12", {707, 160, 75, 25}},    {"BtnTestJson", {890, 8, 75, 25}},  {"GetParentWndID", {430, 21, 116, 28}},
        {"sendWCO", {8, 1, 71, 20}},         {"Button14", {25, 60, 75, 20}},     {"Button15", {128, 60, 75, 20}},
        {"Memo2", {8, 162, 586, 109}},       {"Memo3", {8, 277, 586, 109}},      {"pg", {8, 432, 583, 17}},
    };
    for (const auto& d : designed) {
        auto* w = window->findChild<QWidget*>(d.name);
        ASSERT_NE(w, nullptr) << d.name;
        EXPECT_EQ(w->geometry(), d.geometry) << d.name;
    }
    EXPECT_EQ(console->idproc->text(), "20100");
    EXPECT_EQ(console->parproc->text(), "30346");
    EXPECT_EQ(console->HaMagId->text(), "111");
    EXPECT_EQ(console->GRP3->text(), "GRP3!");
    EXPECT_EQ(console->Button2->text(), "Run w procid");
    EXPECT_FALSE(console->Button14->isVisibleTo(window.get()));
    EXPECT_FALSE(console->Button15->isVisibleTo(window.get()));
    EXPECT_EQ(console->cb_pokazuj_info_o_oknach->pos(), QPoint(8, 145));
    EXPECT_FALSE(console->Memo2->toPlainText().isEmpty());

    window->show();
    window->resize(890, 500);
    window->Button5->show();
    QTest::mouseClick(window->Button5, Qt::LeftButton);
    EXPECT_EQ(window->geometry(), QRect(30, 30, 1250, 525));
}

// The window buttons open their module windows as the dispatcher does, since
// the program registers every module window at start-up. (The XML document
// and Petrax windows read a folder or a company as soon as they are shown:
// their own window tests open them on one; here they are registered, and the
// XML button's road is followed below with a stand-in window.)
TEST_F(DevConsole, WindowButtonsOpenModulesOrShowTheWindowError)
{
    RegisterAllModuleWindows();  // as the program's start-up does
    if (!DM)
        DM = new TDM;  // the program's data module, which the windows use when shown
    QPushButton* buttons[] = {console->btnRaZozIz, console->btnKod128, console->Button11, console->Button1};
    const char* classes[] = {"TFrmRaZozIz", "TFrmKod128", "TFrmKod128", "TFrmImport_z_XLS"};
    EXPECT_TRUE(IsModuleWindowRegistered("TFrmXML_import"));
    EXPECT_TRUE(IsModuleWindowRegistered("TFrmPetXml2vat"));
    for (int i = 0; i < 4; ++i) {
        ui->shown.clear();
        QString opened;
        WhenModalShown([&](QWidget* w) {
            opened = w->metaObject()->className();
            w->close();
        });
        QTest::mouseClick(buttons[i], Qt::LeftButton);
        EXPECT_EQ(opened, classes[i]);
        for (const auto& s : ui->shown)
            EXPECT_NE(s.icon, UiService::Icon::Critical) << classes[i] << ": " << s.text.toStdString();
    }
    const QStringList log = Texts(data.LogLines());
    EXPECT_EQ(log.count("Attempt to run RaZozIz..."), 1);
    EXPECT_EQ(log.count("Attempt to run Kod128..."), 2);
    FreeModuleWindows();

    // A window that is not part of this build shows the dispatcher's error.
    const ModuleWindowFactory kod128 = RegisterModuleWindow("TFrmKod128", {});
    ui->shown.clear();
    QTest::mouseClick(console->btnKod128, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, QString("Okno TFrmKod128 nie jest jeszcze dostępne w tej wersji programu"));
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    RegisterModuleWindow("TFrmKod128", kod128);

    // A registered window: created, given its document kind, shown modally.
    const ModuleWindowFactory previous = RegisterModuleWindow("TFrmXML_import", [] {
        auto* w = new QWidget;
        w->setWindowTitle("Import XML");
        auto* rdok = new QLineEdit(w);
        rdok->setObjectName("RDOK");
        rdok->hide();
        return w;
    });
    QString rdokSeen;
    WhenModalShown([&](QWidget* w) {
        rdokSeen = w->findChild<QLineEdit*>("RDOK")->text();
        w->close();
    });
    ui->shown.clear();
    QTest::mouseClick(console->Button6, Qt::LeftButton);
    EXPECT_EQ(rdokSeen, "303000");
    EXPECT_TRUE(ui->shown.isEmpty());
    EXPECT_EQ(ApplicationTitle(), "Import XML");
    delete ModuleWindow("TFrmXML_import");
    RegisterModuleWindow("TFrmXML_import", previous);
}

TEST(SplitDelimitedText, StringListRules)
{
    const struct {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"Alfa, Beta\",x", {"Alfa, Beta", "x"}},              // a quoted comma
        {"\"Firma \"\"Alfa\"\"\",1", {"Firma \"Alfa\"", "1"}},   // a doubled quote
        {"a b ,  c", {"a", "b", "c"}},                          // blanks separate unquoted fields
        {"  a  ,  \"b c\"  ", {"a", "b c"}},
        {"a,,b", {"a", "", "b"}},                                // empty fields
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},                                          // the delimiter is not the last character
        {"", {}},
        {"\"open", {"open"}},                                    // no closing quote: the rest
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitDelimitedText(QString::fromUtf8(c.line)), c.fields) << c.line;
}

// Kod128 opens the barcode generator modally; a symbol drawn there is
// measured as the generator reports it. Button10 runs the GS1 parser on its
// fixed text without a message. With QZ_SCREENSHOT_DIR set (under Xvfb) the
// generator's picture is saved there for a look by eye.
TEST_F(DevConsole, Kod128OpensTheGeneratorAndButton10RunsTheGs1Parser)
{
    RegisterAllModuleWindows();
    ASSERT_TRUE(IsModuleWindowRegistered("TFrmKod128"));
    QString title, width;
    WhenModalShown([&](QWidget* w) {
        title = w->windowTitle();
        auto* edit = w->findChild<QLineEdit*>("Edit1");
        edit->clear();
        QTest::keyClicks(edit, "12345678");
        w->findChild<QCheckBox*>("txtprint")->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton*>("btnGeneruj"), Qt::LeftButton);
        width = w->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n').last();
        const QString shots = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            w->grab().save(shots + "/kod128.png");
        w->close();
    });
    QTest::mouseClick(console->btnKod128, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Generator kodów Code128/EAN128"));
    EXPECT_EQ(width, "px.len=316");
    EXPECT_TRUE(Texts(data.LogLines()).contains("Attempt to run Kod128..."));

    ui->shown.clear();
    const int before = static_cast<int>(data.LogLines().size());
    QTest::mouseClick(console->Button10, Qt::LeftButton);
    EXPECT_TRUE(ui->shown.isEmpty());
    EXPECT_EQ(data.LogLines().size(), before) << "the parser's rows are not shown or logged";
}

TEST_F(DevConsole, Button13AppendsTheFieldsOfTheFirstLine)
{
    console->Memo2->setPlainText("FA,\"Hurtownia \"\"Alfa\"\", Sp. z o.o.\",,12.50 PLN\ndruga,linia");
    QTest::mouseClick(console->Button13, Qt::LeftButton);
    EXPECT_EQ(console->Memo2->toPlainText().split('\n').mid(2),
              (QStringList{"FA", "Hurtownia \"Alfa\", Sp. z o.o.", "", "12.50", "PLN"}));
}

TEST_F(DevConsole, TestButtonsOfThePrintEnginesReportTheirErrorAndRestoreTheFolder)
{
    QDir::setCurrent(QDir::rootPath());
    QTest::mouseClick(console->GenRapPrint2, Qt::LeftButton);
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(DataDir).canonicalPath());
    const QStringList log = Texts(data.LogLines());
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Gp.1", "mypath=" + ProgramDir}));
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_TRUE(ui->shown[0].text.contains("C:/Program Files/Comarch OPT!MA")) << ui->shown[0].text.toStdString();

    ASSERT_EQ(OptimaObj, nullptr);
    QTest::mouseClick(console->GRP3, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_TRUE(ui->shown[1].text.startsWith("Brak sesji Optimy")) << ui->shown[1].text.toStdString();

    QTest::mouseClick(console->Button7, Qt::LeftButton);
    QTest::mouseClick(console->Button16, Qt::LeftButton);
    QTest::mouseClick(console->Button10, Qt::LeftButton);
    const QStringList after = Texts(data.LogLines());
    EXPECT_TRUE(after.contains("Attempt to run PKody..."));
    EXPECT_TRUE(after.contains("Attempt to run imp SP..."));
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(console->Button4, Qt::LeftButton);
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_EQ(ui->shown.size(), 2);
}

// The inspector reports this program's widget under the cursor.
TEST_F(DevConsole, InspectorShowsTheWidgetUnderTheCursor)
{
    // Within the test screen (800 x 800).
    window->setGeometry(0, 0, 890, 500);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPoint overButton = console->Button2->mapToGlobal(console->Button2->rect().center());
    QCursor::setPos(overButton);

    // Box clear: nothing changes.
    console->Timer2Timer();
    EXPECT_EQ(window->Label2->text(), "");
    console->cb_pokazuj_info_o_oknach->setChecked(true);
    console->Timer2Timer();
    EXPECT_EQ(window->Label1->text(), "Handle : " + QString::number(static_cast<qulonglong>(window->winId())));
    EXPECT_EQ(window->Label2->text(), "ClassName : QPushButton");
    EXPECT_EQ(window->Label3->text(), "Text:Run w procid");

    // A title longer than 255 characters is cut.
    QWidget other;
    other.setWindowTitle(QString(300, 'T'));
    other.setGeometry(300, 650, 200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    console->InspectAt(other.mapToGlobal(QPoint(50, 50)));
    EXPECT_EQ(window->Label2->text(), "ClassName : QWidget");
    EXPECT_EQ(window->Label3->text(), "Text:" + QString(255, 'T'));

    // Nothing of this program there.
    console->InspectAt(QPoint(-3000, -3000));
    EXPECT_EQ(window->Label2->text(), "ClassName : not found");

    // Ticked and cleared again: the labels stay as they were.
    console->cb_pokazuj_info_o_oknach->setChecked(false);
    QCursor::setPos(overButton);
    console->Timer2Timer();
    EXPECT_EQ(window->Label2->text(), "ClassName : not found");
}

// "Init..." repeats the start-up's set-up; the class factory of this process
// is on the bus already, so it is not registered a second time.
TEST_F(DevConsole, InitDoesNotRegisterTheClassFactoryTwice)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    TComServer server(QStringList{});
    ASSERT_TRUE(server.RegisterOnBus(bus.connect("server")));
    const QString oldData = DataDir, oldRoot = LogRoot;
    WhenModalShown([](QWidget* w) { w->close(); });
    console->Button15->click();
    EXPECT_TRUE(server.Registered());
    EXPECT_TRUE(bus.hasOwner("QZ.QZ"));
    EXPECT_EQ(DataDir, LocalAppDataFolder() + "/QZ");
    const QStringList log = Texts(ReadLogLines(LogRoot));
    EXPECT_TRUE(log.contains(QString::fromUtf8(
        "QZ:Init: fabryka klas jest już zarejestrowana - ponowna rejestracja pominięta")))
        << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("QZ:Init:ComServer creation failed"));
    EXPECT_FALSE(TerminationRequested());
    SetAppExceptionHandler({});
    DataDir = oldData;
    LogRoot = oldRoot;
    server.UnregisterFromBus();
    bus.disconnect("server");
}

// "Run w procid" posts Optima's main window message 0x1000 with the second
// parameter in wParam and the window id in lParam; the ERP stand-in serves
// the window on the tests' private bus and prints what it received.
TEST(DevConsoleBus, RunWProcIdPostsToTheErpWindow)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_TRUE(QFileInfo::exists(ConsoleProbeProgram()));
    auto sim = bus.start(OptimaSimProgram(), {"windows"});
    ASSERT_TRUE(WaitFor([&] { return bus.hasOwner("QZ.OptimaSim"); }, 15000));

    QString out;
    EXPECT_EQ(bus.run(ConsoleProbeProgram(), {"30346", "20100"}, &out), 0) << out.toStdString();
    EXPECT_EQ(bus.run(ConsoleProbeProgram(), {"abc", "20100"}, &out), 0) << out.toStdString();
    sim->terminate();
    ASSERT_TRUE(sim->waitForFinished(10000));
    const QString posted = QString::fromUtf8(sim->readAllStandardOutput());
    const QStringList lines = posted.split('\n').filter("PostMessage:");
    EXPECT_EQ(lines, (QStringList{"PostMessage: handle=4097 msg=4096 wParam=30346 lParam=20100",
                                  "PostMessage: handle=4097 msg=274 wParam=61488 lParam=0",
                                  "PostMessage: handle=4097 msg=4096 wParam=0 lParam=20100",
                                  "PostMessage: handle=4097 msg=274 wParam=61488 lParam=0"}))
        << posted.toStdString();
    EXPECT_EQ(Texts(bus.qzLogLines()).count(QString::fromUtf8("Zrobiłem posta: 4097")), 2);

    // No ERP window: logged, nothing posted, no maximize.
    EXPECT_EQ(bus.run(ConsoleProbeProgram(), {"30346", "20100"}, &out), 0) << out.toStdString();
    EXPECT_EQ(Texts(bus.qzLogLines())
                  .count(QString::fromUtf8(
                      "Run w procid: nie znaleziono okna Comarch ERP Optima - komunikat nie został wysłany")),
              1);
}

}  // namespace
