// The e-mail senders reached the way a user reaches them: the ERP stand-in's
// script print starts the program over the bus, the selection window is
// answered by the UI script and the sender window is closed again.
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"

#include <QFileInfo>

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
    WindowBus run;
    ASSERT_TRUE(run.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        const QStringList t = run.Print(c.window, {"--filter", "TrN_TrNID = 1"},
                                        QByteArray("wait 300\nselect ") + c.choice + "\nwait 800\nclose\n");
        ExpectOpenedAndClosed(t);
        EXPECT_FALSE(t.filter("filtr:TrN_TrNID = 1").isEmpty()) << t.join('\n').toStdString();
    }
}

}  // namespace
