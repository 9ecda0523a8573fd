// The e-mail senders reached the way a user reaches them: the ERP stand-in's
// script print starts the program over the bus, the selection window is
// answered by the UI script and the sender window is closed again.
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"

#include <QFileInfo>
#include <QTemporaryFile>

using namespace dispatchtest;

namespace {

TEST(MailWindowsThroughBus, SalesListChoiceTwoAndReceiptListChoiceFiveOpenTheSenders)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    struct Case {
        const char* window;
        const char* choice;
        const char* opened;
    };
    const Case cases[] = {{"25001", "2", "TFrmBatchFaSender"}, {"25023", "5", "TFrmEmailNotifier"}};
    QTemporaryFile script;
    ASSERT_TRUE(script.open());
    qputenv("QZ_UI_SCRIPT", script.fileName().toUtf8());
    TestBus bus;
    qunsetenv("QZ_UI_SCRIPT");
    ASSERT_TRUE(bus.ok());
    QString out;
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}, &out), 0) << out.toStdString();
    ASSERT_EQ(bus.run(OptimaSimProgram(), {"init"}, &out), 0) << out.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        // Each started program reads the script anew.
        script.resize(0);
        script.seek(0);
        script.write(QByteArray("wait 300\nselect ") + c.choice + "\nwait 800\nclose\n");
        script.flush();
        EXPECT_EQ(bus.run(OptimaSimProgram(), {"print", "--window", c.window, "--filter", "TrN_TrNID = 1"}, &out, 60000), 0)
            << out.toStdString();
        EXPECT_TRUE(WaitFor([&] { return !bus.hasOwner("QZ.QZ"); }, 15000));
        QStringList t;
        for (const QString& l : bus.qzLogLines())
            t << l.mid(24);
        const int id = t.lastIndexOf("Id=" + QString(c.window));
        ASSERT_GE(id, 0) << t.join('\n').toStdString();
        EXPECT_TRUE(t.mid(id).filter("QZ Open Window Error").isEmpty()) << t.join('\n').toStdString();
        EXPECT_FALSE(t.mid(id).filter("filtr:TrN_TrNID = 1").isEmpty()) << t.join('\n').toStdString();
        EXPECT_GT(t.indexOf("QZ Window Closed.", id), id);
    }
}

}  // namespace
