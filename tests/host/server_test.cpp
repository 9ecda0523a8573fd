// The automation server on a real private session bus: in this process (the
// server object of the program with a test's PokazOkno) and as the program
// itself, started by bus activation.
#include "platform/db/sqlitecompat.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "common/optimaobj.h"
#include "common/rozliczenie.h"
#include "host/comserver.h"
#include "host/qzserver.h"
#include "platform/automation/dbusvalues.h"
#include "tests/host/dbus_bus.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <stdexcept>

namespace {

// The text of a log line without its time stamp.
QStringList Texts(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << l.mid(24);
    return out;
}

// Index of the first line at or after `from` that starts with `prefix`; -1 when none.
int IndexOf(const QStringList& texts, const QString& prefix, int from = 0)
{
    for (int i = from; i < texts.size(); ++i)
        if (texts[i].startsWith(prefix))
            return i;
    return -1;
}

QDBusMessage Method(const QString& path, const QString& iface, const QString& member, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall("QZ.QZ", path, iface, member);
    m.setArguments(args);
    return m;
}

QDBusMessage GetProp(const QString& path, const QString& name)
{
    return Method(path, "org.freedesktop.DBus.Properties", "Get", {QStringLiteral("QZ.IQZ"), name});
}

QDBusMessage SetProp(const QString& path, const QString& name, const QVariant& v)
{
    return Method(path, "org.freedesktop.DBus.Properties", "Set",
                  {QStringLiteral("QZ.IQZ"), name, QVariant::fromValue(QDBusVariant(v))});
}

QDBusMessage Create()
{
    return Method("/QZ", "QZ.ClassFactory", "CreateObject");
}

QDBusMessage Release(const QString& path)
{
    return Method("/QZ", "QZ.ClassFactory", "ReleaseObject", {QVariant::fromValue(QDBusObjectPath(path))});
}

QString PathOf(const QDBusMessage& reply)
{
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
}

QVariant ValueOf(const QDBusMessage& reply)
{
    return automation::Demarshall(reply.arguments().value(0));
}

QVariant Wrapped(const QVariantMap& m)
{
    return QVariant::fromValue(QDBusVariant(m));
}

// The server of the program in this process, registered on a private bus,
// and a client connection; calls go through the bus without blocking the
// event loop that serves them.
class InProcessServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.ok());
        server = std::make_unique<TComServer>(QStringList{});
        ASSERT_TRUE(server->RegisterOnBus(bus.connect("server")));
        client = bus.connect("client");
        ASSERT_TRUE(client.isConnected());
        DebugLevel = 0;
    }
    void TearDown() override
    {
        SetPokazOknoRoutine({});
        server.reset();
        bus.disconnect("server");
        bus.disconnect("client");
        delete OptimaObj;
        OptimaObj = nullptr;
        DebugLevel = 0;
    }
    QDBusMessage Call(const QDBusMessage& m, QDBusConnection c = QDBusConnection(QString()))
    {
        return CallAndWait(c.isConnected() ? c : client, m);
    }
    QString NewObject()
    {
        const QDBusMessage r = Call(Create());
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return PathOf(r);
    }

    TempDataDir data;
    TestBus bus;
    std::unique_ptr<TComServer> server;
    QDBusConnection client{QString()};
};

TEST_F(InProcessServer, ObjectsShareOneContextAndSettersLogAsSpecified)
{
    const QString a = NewObject(), b = NewObject();
    EXPECT_NE(a, b);
    EXPECT_EQ(server->ObjectCount(), 2);
    EXPECT_EQ(Texts(data.LogLines()).count("TQZ Initialize: " + QCoreApplication::arguments().value(1)), 2);

    // The first read creates the context and answers 0.
    ASSERT_EQ(OptimaObj, nullptr);
    const QDBusMessage first = Call(GetProp(a, "ProcID"));
    ASSERT_EQ(first.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(first).toInt(), 0);
    ASSERT_NE(OptimaObj, nullptr);

    EXPECT_EQ(Call(SetProp(a, "ProcID", 20100)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(GetProp(b, "ProcID"))).toInt(), 20100);
    EXPECT_EQ(Call(SetProp(b, "KontID", -5)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(GetProp(a, "KontID"))).toInt(), -5);
    EXPECT_EQ(Call(SetProp(b, "OperatorKod", "ADMIN")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(GetProp(a, "OperatorKod"))).toString(), "ADMIN");

    // Filtr always logs, quoted, also when empty.
    EXPECT_EQ(Call(SetProp(a, "Filtr", "")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(SetProp(b, "Filtr", "VaN_Rejestr='ZAKUP'")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(GetProp(a, "Filtr"))).toString(), "VaN_Rejestr='ZAKUP'");

    // The connection string is logged only from debug level 2, its password masked.
    EXPECT_EQ(Call(SetProp(a, "AdoConnectionString", "Provider=SQLOLEDB.1;Password=tajne1;Data Source=S")).type(),
              QDBusMessage::ReplyMessage);
    DebugLevel = 2;
    EXPECT_EQ(Call(SetProp(a, "AdoConnectionString", "Provider=SQLOLEDB.1;Password=tajne2;Data Source=S")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(OptimaObj->AdoConnectionString(), "Provider=SQLOLEDB.1;Password=tajne2;Data Source=S");

    // A filter of a million characters is logged cut, as every log line.
    const QString huge = "VaN_Rejestr IN (" + QString(1000000 - 17, u'x') + ")";
    ASSERT_EQ(huge.size(), 1000000);
    EXPECT_EQ(Call(SetProp(b, "Filtr", huge)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(GetProp(a, "Filtr"))).toString().size(), 1000000) << "the value itself is whole";
    {
        QFile raw(LogDir + "/" + LogFileName);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        int cut = 0;
        for (const QByteArray& line : raw.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            EXPECT_LE(text.size(), 24 + LogLineMaxChars + 40) << text.left(80).toStdString();
            if (text.contains("Set_Filtr:\"VaN_Rejestr IN (xxx")) {
                ++cut;
                EXPECT_TRUE(text.trimmed().endsWith(QString("…[obcięto %1 znaków]").arg(1000000 + 12 - LogLineMaxChars)))
                    << text.right(60).toStdString();
            }
        }
        EXPECT_EQ(cut, 1);
    }

    const QStringList t = Texts(data.LogLines());
    EXPECT_TRUE(t.contains("Set_Filtr:\"\""));
    EXPECT_TRUE(t.contains("Set_Filtr:\"VaN_Rejestr='ZAKUP'\""));
    EXPECT_EQ(t.filter("ConnStr:").size(), 1);
    EXPECT_FALSE(t.join('\n').contains("tajne"));

    // GetAll answers all six properties.
    const QVariantMap all = ValueOf(Call(Method(a, "org.freedesktop.DBus.Properties", "GetAll", {QStringLiteral("QZ.IQZ")}))).toMap();
    EXPECT_EQ(all.keys().size(), 6);
    EXPECT_EQ(all.value("ProcID").toInt(), 20100);
}

TEST_F(InProcessServer, HandOverMethodsReturnTheValueAndSwallowTheirErrors)
{
    const QString a = NewObject();
    ASSERT_EQ(Call(SetProp(a, "recID", 7)).type(), QDBusMessage::ReplyMessage);

    // A business object without an ID: logged, success, recID unchanged, the value back as given.
    const QVariantMap noId{{"kind", "object"}, {"collection", "CDN.Kontrahenci"}, {"Kod", "ABC"}};
    const QDBusMessage r = Call(Method(a, "QZ.IQZ", "UstawObiekt", {Wrapped(noId)}));
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.signature(), "v");
    EXPECT_EQ(ValueOf(r).toMap(), noId);
    EXPECT_EQ(ValueOf(Call(GetProp(a, "recID"))).toInt(), 7);
    EXPECT_TRUE(OptimaObj->DokHaMag().isValid());
    EXPECT_GE(IndexOf(Texts(data.LogLines()), "QZ SetObjErr:\""), 0);

    // With an ID the object's ID becomes recID.
    const QVariantMap withId{{"kind", "object"}, {"collection", "CDN.Kontrahenci"}, {"ID", 42}};
    EXPECT_EQ(Call(Method(a, "QZ.IQZ", "UstawObiekt", {Wrapped(withId)})).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(GetProp(a, "recID"))).toInt(), 42);

    // A value that is not an object.
    EXPECT_EQ(Call(Method(a, "QZ.IQZ", "UstawObiekt", {QVariant::fromValue(QDBusVariant(QString("x")))})).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(OptimaObj->recID(), 42u);

    // A session descriptor of an unknown kind: logged, success.
    const QVariantMap bad{{"kind", "nieznany"}};
    const QDBusMessage s = Call(Method(a, "QZ.IQZ", "UstawSesje", {Wrapped(bad)}));
    ASSERT_EQ(s.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(s).toMap(), bad);
    const QStringList t = Texts(data.LogLines());
    EXPECT_GE(IndexOf(t, "QZ SetSessErr:\""), 0);
    EXPECT_EQ(t.filter("QZ SetObjErr:").size(), 2);
    // Debug-level lines stay out at level 0.
    EXPECT_EQ(t.filter("QZ:GotObject").size(), 0);
    EXPECT_EQ(t.filter("QZ:GotSession").size(), 0);
}

TEST_F(InProcessServer, ErrorsBecomeErrorRepliesNamedAfterTheirCode)
{
    const QString a = NewObject();
    SetPokazOknoRoutine([](const QString& t) {
        if (t == "qz")
            throw QzError("Brak kontekstu", "EOleException", "E_FAIL");
        throw std::runtime_error("coś innego");
    });
    const struct {
        QDBusMessage call;
        const char* name;
        const char* message;
    } cases[] = {
        {Method(a, "QZ.IQZ", "PokazOkno", {QString("qz")}), "QZ.QZ.Error.E_FAIL", "Brak kontekstu"},
        {Method(a, "QZ.IQZ", "PokazOkno", {QString("std")}), "QZ.QZ.Error.E_UNEXPECTED", "coś innego"},
        {SetProp(a, "ProcID", "abc"), "QZ.QZ.Error.DISP_E_TYPEMISMATCH", nullptr},
        {SetProp(a, "ProcID", qlonglong(1) << 40), "QZ.QZ.Error.DISP_E_OVERFLOW", nullptr},
        {GetProp(a, "Nieznana"), "org.freedesktop.DBus.Error.UnknownProperty", nullptr},
        {Method(a, "QZ.IQZ", "UstawObiekt", {QString("bez variantu")}), "org.freedesktop.DBus.Error.InvalidArgs", nullptr},
        {Release("/QZ/999"), "QZ.QZ.Error.E_INVALIDARG", nullptr},
        {GetProp("/QZ/999", "ProcID"), "org.freedesktop.DBus.Error.UnknownObject", nullptr},
    };
    for (const auto& c : cases) {
        const QDBusMessage r = Call(c.call);
        ASSERT_EQ(r.type(), QDBusMessage::ErrorMessage) << c.name;
        EXPECT_EQ(r.errorName().toStdString(), c.name) << r.errorMessage().toStdString();
        if (c.message) {
            EXPECT_EQ(r.errorMessage().toStdString(), c.message);
        }
    }
    // A string property takes a number as its text, as an automation variant would.
    EXPECT_EQ(Call(SetProp(a, "Filtr", 12)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(OptimaObj->Filtr(), "12");
}

// A filter that carries a line break and a made-up log line stays inside
// the one line that logs it.
TEST_F(InProcessServer, AForgedFilterCannotAddLogLines)
{
    const QString a = NewObject();
    const QString forged = "A\r\n2025-01-01 00:00:00.000 QZ Window Closed.\nB";
    ASSERT_EQ(Call(SetProp(a, "Filtr", forged)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(OptimaObj->Filtr(), forged);  // the value itself is kept as given
    const QStringList t = Texts(data.LogLines());
    EXPECT_TRUE(t.contains("Set_Filtr:\"A\\r\\n2025-01-01 00:00:00.000 QZ Window Closed.\\nB\"")) << t.join('\n').toStdString();
    EXPECT_FALSE(t.contains("QZ Window Closed."));
    for (const QString& line : data.LogLines())
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'));
}

// A call carries at most 1 MiB of text (UTF-8, all its strings together); a
// larger one gets an error reply, changes nothing, and the next call is served.
TEST_F(InProcessServer, OversizedTextIsRefusedAndTheServerAnswersOn)
{
    const QString a = NewObject();
    ASSERT_EQ(Call(SetProp(a, "Filtr", "przed")).type(), QDBusMessage::ReplyMessage);
    const qsizetype MiB = 1 << 20;
    const QVariantMap bigSession{{"kind", "session"}, {"Opis", QString(2 * MiB, u'x')}};
    const struct {
        const char* what;
        QDBusMessage call;
    } refused[] = {
        {"Filtr 64 MiB", SetProp(a, "Filtr", QString(64 * MiB, u'x'))},
        {"Filtr 1 MiB + 1", SetProp(a, "Filtr", QString(MiB + 1, u'x'))},
        {"Filtr of Polish letters (2 bytes each)", SetProp(a, "Filtr", QString(MiB / 2 + 1, u'ą'))},
        {"AdoConnectionString", SetProp(a, "AdoConnectionString", "Provider=QZSQLite;Data Source=" + QString(2 * MiB, u'/'))},
        {"OperatorKod", SetProp(a, "OperatorKod", QString(2 * MiB, u'A'))},
        {"PokazOkno", Method(a, "QZ.IQZ", "PokazOkno", {QString(2 * MiB, u't')})},
        {"UstawSesje", Method(a, "QZ.IQZ", "UstawSesje", {Wrapped(bigSession)})},
    };
    bool shown = false;
    SetPokazOknoRoutine([&](const QString&) { shown = true; });
    for (const auto& c : refused) {
        const QDBusMessage r = Call(c.call);
        ASSERT_EQ(r.type(), QDBusMessage::ErrorMessage) << c.what;
        EXPECT_EQ(r.errorName(), "QZ.QZ.Error.E_INVALIDARG") << c.what;
        EXPECT_EQ(r.errorMessage(), QString::fromUtf8("Wartość tekstowa jest za długa: dopuszczalne najwyżej 1048576 bajtów"))
            << c.what;
        // The server still answers at once.
        EXPECT_EQ(ValueOf(Call(GetProp(a, "Filtr"))).toString(), "przed") << c.what;
    }
    EXPECT_FALSE(shown);
    EXPECT_TRUE(OptimaObj->AdoConnectionString().isEmpty());
    EXPECT_TRUE(OptimaObj->OperatorKod().isEmpty());
    // Just below the limit is accepted.
    const QString most(MiB - 64, u'y');
    ASSERT_EQ(Call(SetProp(a, "Filtr", most)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(OptimaObj->Filtr(), most);
    EXPECT_EQ(Texts(data.LogLines()).filter("QZ: odrzucono wywołanie").size(), std::size(refused));
}

TEST_F(InProcessServer, IntrospectionCarriesTheTypeLibrary)
{
    const QString a = NewObject();
    const QString obj =
        ValueOf(Call(Method(a, "org.freedesktop.DBus.Introspectable", "Introspect"))).toString();
    for (const char* s : {"<interface name=\"QZ.IQZ\">", "<interface name=\"QZ.IQZEvents\">",
                          "value=\"{F36F2853-E9D7-4F1D-ADB4-AD8B7E7C8058}\"", "value=\"{BC7B086B-4831-4C3D-9636-B9CF617A3741}\"",
                          "value=\"{5785C6E7-7641-4D7B-AB41-16BE363CD97C}\"", "value=\"{AC20B6F2-643E-4528-94BE-7902EBF12BDC}\"",
                          "value=\"Dispatch interface for QZ Object\"", "value=\"Events interface for QZ Object\"",
                          "value=\"QZ Object\"", "<property name=\"recID\" type=\"i\" access=\"readwrite\">",
                          "<method name=\"UstawSesje\">", "org.freedesktop.DBus.Properties"})
        EXPECT_TRUE(obj.contains(QString::fromUtf8(s))) << s;
    for (int id = 201; id <= 209; ++id)
        EXPECT_TRUE(obj.contains(QString("name=\"QZ.TypeLib.DispID\" value=\"%1\"").arg(id))) << id;

    const QString factory = ValueOf(Call(Method("/QZ", "org.freedesktop.DBus.Introspectable", "Introspect"))).toString();
    EXPECT_TRUE(factory.contains("<interface name=\"QZ.ClassFactory\">"));
    EXPECT_TRUE(factory.contains("<method name=\"CreateObject\">"));
    EXPECT_TRUE(factory.contains("<node name=\"" + a.mid(4) + "\"/>"));
}

TEST_F(InProcessServer, CallsArriveInsideAModalLoopOfAnEarlierCall)
{
    const QString a = NewObject();
    QStringList order;
    bool secondDone = false;
    QDBusConnection other = bus.connect("other");
    const QString b = PathOf(CallAndWait(other, Create()));
    QDBusPendingCall second = QDBusPendingCall::fromCompletedCall(QDBusMessage());
    SetPokazOknoRoutine([&](const QString& t) {
        order << "start " + t;
        if (t == "first") {
            // The second invocation comes from another caller while the
            // first one's window is open.
            QTimer::singleShot(0, [&] {
                second = other.asyncCall(Method(b, "QZ.IQZ", "PokazOkno", {QString("second")}));
            });
            // A modal window of the first invocation: a nested loop that
            // ends once the second invocation was served inside it.
            QEventLoop modal;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &modal, [&] {
                if (secondDone)
                    modal.quit();
            });
            poll.start(10);
            QTimer::singleShot(15000, &modal, &QEventLoop::quit);
            modal.exec();
        } else {
            secondDone = true;
        }
        order << "end " + t;
    });
    QDBusPendingCall first = client.asyncCall(Method(a, "QZ.IQZ", "PokazOkno", {QString("first")}));
    ASSERT_TRUE(WaitFor([&] { return first.isFinished() && order.size() == 4 && second.isFinished(); }, 20000));
    EXPECT_FALSE(first.isError()) << first.error().message().toStdString();
    EXPECT_FALSE(second.isError()) << second.error().message().toStdString();
    EXPECT_EQ(order.join(", ").toStdString(), "start first, start second, end second, end first");
    other = QDBusConnection(QString());
    bus.disconnect("other");
}

TEST_F(InProcessServer, ObjectsAreReleasedByTheirCallerOrWhenItLeaves)
{
    int lastReleased = 0;
    QObject::connect(server.get(), &TComServer::LastReleased, [&] { ++lastReleased; });
    const QString a = NewObject();
    QString b;
    {
        QDBusConnection other = bus.connect("leaver");
        b = PathOf(CallAndWait(other, Create()));
        PathOf(CallAndWait(other, Create()));
    }
    ASSERT_EQ(server->ObjectCount(), 3);

    // Only the creator may release an object.
    const QDBusMessage denied = Call(Release(b));
    EXPECT_EQ(denied.errorName(), "QZ.QZ.Error.E_ACCESSDENIED");

    // A caller that leaves the bus releases its objects.
    bus.disconnect("leaver");
    ASSERT_TRUE(WaitFor([&] { return server->ObjectCount() == 1; }, 10000));
    EXPECT_EQ(server->ObjectPaths().join(' ').toStdString(), a.toStdString());
    EXPECT_EQ(lastReleased, 0);

    EXPECT_EQ(Call(Release(a)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(server->ObjectCount(), 0);
    EXPECT_EQ(lastReleased, 1);
    // A process not started by activation goes on.
    EXPECT_FALSE(TerminationRequested());
}

// While one client's window is open on its object, a second client on the
// session bus reaches nothing of that object: no property (the connection
// string with the database password), no filter, no window. And the
// password never goes back over the bus in clear, not even to its owner.
TEST_F(InProcessServer, AnObjectServesOnlyTheConnectionThatCreatedIt)
{
    const QString a = NewObject();
    const QString conn = "Provider=SQLOLEDB.1;Password=tajne;User ID=sa;Initial Catalog=CDN_Firma;Data Source=srv";
    ASSERT_EQ(Call(SetProp(a, "AdoConnectionString", conn)).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(SetProp(a, "Filtr", QString("VaN_Typ = 1"))).type(), QDBusMessage::ReplyMessage);

    QStringList windows;
    bool intruderTried = false;
    QDBusConnection intruder = bus.connect("intruder");
    QList<QDBusMessage> refused;
    SetPokazOknoRoutine([&](const QString& t) {
        windows << "open " + t;
        // The window is open; the other program tries everything meanwhile.
        const QList<QDBusMessage> attempts = {
            GetProp(a, "AdoConnectionString"),
            Method(a, "org.freedesktop.DBus.Properties", "GetAll", {QStringLiteral("QZ.IQZ")}),
            SetProp(a, "Filtr", QString("1=1) or (1=1")),
            Method(a, "QZ.IQZ", "PokazOkno", {QString("intruder")}),
            Method(a, "QZ.IQZ", "UstawSesje", {QVariant::fromValue(QDBusVariant(QString("x")))}),
        };
        for (const QDBusMessage& m : attempts)
            refused << CallAndWait(intruder, m);
        intruderTried = true;
        windows << "close " + t;
    });
    const QDBusMessage shown = Call(Method(a, "QZ.IQZ", "PokazOkno", {QString("owner")}));
    EXPECT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    ASSERT_TRUE(intruderTried);
    ASSERT_EQ(refused.size(), 5);
    for (const QDBusMessage& r : refused) {
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(r.errorName(), "QZ.QZ.Error.E_ACCESSDENIED") << r.errorMessage().toStdString();
        EXPECT_FALSE(r.errorMessage().contains("tajne"));
    }
    // The intruder's window never opened, its filter never arrived.
    EXPECT_EQ(windows, (QStringList{"open owner", "close owner"}));
    const QDBusMessage filtr = Call(GetProp(a, "Filtr"));
    EXPECT_EQ(ValueOf(filtr).toString(), "VaN_Typ = 1");
    // The owner gets the string with its password masked, by Get and GetAll.
    const QString read = ValueOf(Call(GetProp(a, "AdoConnectionString"))).toString();
    EXPECT_FALSE(read.contains("tajne")) << read.toStdString();
    EXPECT_TRUE(read.contains("Initial Catalog=CDN_Firma")) << read.toStdString();
    const QDBusMessage all =
        Call(Method(a, "org.freedesktop.DBus.Properties", "GetAll", {QStringLiteral("QZ.IQZ")}));
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage);
    const QVariantMap props = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_FALSE(automation::Demarshall(props.value("AdoConnectionString")).toString().contains("tajne"));
    // The refusals are logged with the caller.
    EXPECT_TRUE(data.LogLines().join('\n').contains("należy do innego klienta"));
    intruder = QDBusConnection(QString());
    bus.disconnect("intruder");
}

// The ERP stand-in runs the script print against the server of this process:
// the calls arrive in the script's order, PokazOkno waits as long as it
// takes, and meanwhile the stand-in serves the ERP's windows.
TEST_F(InProcessServer, OptimaSimRunsTheScriptPrintAndServesItsWindows)
{
    ASSERT_TRUE(QFileInfo::exists(OptimaSimProgram()));
    QString out;
    ASSERT_EQ(bus.run(OptimaSimProgram(), {"init"}, &out), 0) << out.toStdString();
    const QStringList paths = out.trimmed().split('\n');
    ASSERT_EQ(paths.size(), 3) << out.toStdString();
    EXPECT_TRUE(paths[0].endsWith("/company.db") && QFileInfo::exists(paths[0])) << out.toStdString();
    EXPECT_TRUE(paths[1].endsWith("/config.db") && QFileInfo::exists(paths[1])) << out.toStdString();
    EXPECT_TRUE(paths[2].endsWith("-samples") && QFileInfo::exists(paths[2] + "/vat_r.txt") &&
                QFileInfo::exists(paths[2] + "/subiekt_gt.epp"))
        << out.toStdString();

    QDBusConnection serverBus = server->Bus();
    QString windowsSeen, posted;
    SetPokazOknoRoutine([&](const QString& t) {
        EXPECT_EQ(t, "x");
        // Longer than nothing: the caller must not time out on a window left open.
        QEventLoop wait;
        QTimer::singleShot(1500, &wait, &QEventLoop::quit);
        wait.exec();
        QDBusMessage list = QDBusMessage::createMethodCall("QZ.OptimaSim", "/Windows", "QZ.OptimaSim.Windows", "ListWindows");
        windowsSeen = automation::Demarshall(CallAndWait(serverBus, list).arguments().value(0)).toList().value(0).toList().value(1).toString();
        QDBusMessage post = QDBusMessage::createMethodCall("QZ.OptimaSim", "/Windows", "QZ.OptimaSim.Windows", "PostMessage");
        post << QString("4097") << uint(4096) << qlonglong(3) << qlonglong(25001);
        posted = CallAndWait(serverBus, post).arguments().value(0).toBool() ? "yes" : "no";
    });
    // The stand-in calls this process: wait without blocking the event loop.
    auto sim = bus.start(OptimaSimProgram(), {"print", "--window", "20100", "--filter", "F1", "--kont", "3"});
    ASSERT_TRUE(WaitFor([&] { return sim->state() == QProcess::NotRunning; }, 60000));
    out = QString::fromUtf8(sim->readAll());
    EXPECT_EQ(sim->exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(windowsSeen.contains("] Comarch ERP Optima")) << windowsSeen.toStdString();
    EXPECT_EQ(posted, "yes");
    EXPECT_TRUE(out.contains("PostMessage: handle=4097 msg=4096 wParam=3 lParam=25001")) << out.toStdString();

    // What the script handed over, in the script's order.
    ASSERT_EQ(OptimaObj == nullptr, false);
    EXPECT_EQ(OptimaObj->ProcID(), 20100u);
    EXPECT_EQ(OptimaObj->KontID(), 3u);
    EXPECT_EQ(OptimaObj->Filtr(), "F1");
    EXPECT_TRUE(OptimaObj->AdoConnectionString().contains("company.db")) << OptimaObj->AdoConnectionString().toStdString();
    EXPECT_TRUE(OptimaObj->Sesja().isValid());
    const QStringList t = Texts(data.LogLines());
    const int init = IndexOf(t, "TQZ Initialize: ");
    const int filtr = IndexOf(t, "Set_Filtr:\"F1\"", init);
    const int obj = IndexOf(t, "QZ SetObjErr:", filtr);
    EXPECT_GE(init, 0);
    EXPECT_GT(filtr, init);
    EXPECT_GT(obj, filtr);  // no current object in a list window
    EXPECT_EQ(IndexOf(t, "QZ SetSessErr:"), -1);
    // The script released its object at the end.
    EXPECT_TRUE(WaitFor([&] { return server->ObjectCount() == 0; }, 5000));
}

// The program itself: registered per user, started by the bus for a caller,
// ended once its last object is released.
TEST(ActivatedProgram, StartsByActivationServesAndEndsWithItsLastObject)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    QString out;
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}, &out), 0) << out.toStdString();
    QFile f(bus.qzServiceFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Name=QZ.QZ\n"));
    EXPECT_TRUE(text.contains("Exec=" + QFileInfo(QzProgram()).canonicalFilePath() + " -Embedding\n")) << text.toStdString();
    f.close();
    // A registration switch ends without a window (no version line).
    EXPECT_EQ(Texts(bus.qzLogLines()).filter("QZ v").size(), 0);

    // Started by the bus but not yet called: the start-by-hand path stays shut
    // even after the hidden window's timer ticked twice.
    QDBusConnection c = bus.connection();
    ASSERT_TRUE(c.interface()->startService("QZ.QZ").isValid());
    ASSERT_TRUE(bus.hasOwner("QZ.QZ"));
    const qint64 pid = bus.ownerPid("QZ.QZ");
    WaitFor([] { return false; }, 7000);
    EXPECT_EQ(Texts(bus.qzLogLines()).filter("self.visible").size(), 0);

    const QString a = PathOf(CallAndWait(c, Create()));
    const QString b = PathOf(CallAndWait(c, Create()));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_NE(a, b);
    EXPECT_EQ(ValueOf(CallAndWait(c, GetProp(a, "ProcID"))).toInt(), 0);
    EXPECT_EQ(CallAndWait(c, SetProp(b, "Filtr", "id IN (1,2)")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(CallAndWait(c, GetProp(a, "Filtr"))).toString(), "id IN (1,2)");
    const QVariantMap noId{{"kind", "object"}, {"collection", "CDN.RejestryVat"}};
    EXPECT_EQ(CallAndWait(c, Method(a, "QZ.IQZ", "UstawObiekt", {Wrapped(noId)})).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(CallAndWait(c, GetProp(b, "recID"))).toInt(), 0);

    // One release leaves the process running; the last one ends it.
    EXPECT_EQ(CallAndWait(c, Release(a)).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(bus.hasOwner("QZ.QZ"));
    EXPECT_EQ(CallAndWait(c, Release(b)).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return !bus.hasOwner("QZ.QZ"); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(QString("/proc/%1").arg(pid)); }, 10000));

    const QStringList t = Texts(bus.qzLogLines());
    const int version = IndexOf(t, "QZ v");
    const int info = IndexOf(t, "INFO: comp name: ", version);
    const int init = IndexOf(t, "TQZ Initialize: -Embedding", info);
    const int filtr = IndexOf(t, "Set_Filtr:\"id IN (1,2)\"", init);
    const int objErr = IndexOf(t, "QZ SetObjErr:\"", filtr);
    EXPECT_GE(version, 0) << t.join('\n').toStdString();
    EXPECT_GT(info, version);
    EXPECT_GT(init, info);
    EXPECT_EQ(t.count("TQZ Initialize: -Embedding"), 2);
    EXPECT_GT(filtr, init);
    EXPECT_GT(objErr, filtr);
    EXPECT_EQ(t.filter("ComServer creation failed").size(), 0);
    EXPECT_GE(IndexOf(t, "dummy destroyed", objErr), 0);

    // Unregistering removes the file; again, it is no error.
    EXPECT_EQ(bus.run(QzProgram(), {"-unregserverperuser"}), 0);
    EXPECT_FALSE(QFileInfo::exists(bus.qzServiceFile()));
    EXPECT_EQ(bus.run(QzProgram(), {"/UnRegServerPerUser"}), 0);
}

// The whole road of one request: the stand-in prepares its company and runs
// the print; the program is started by activation and logs the calls in the
// script's order.
TEST(ActivatedProgram, OptimaSimPrintReachesTheProgramInScriptOrder)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    QString out;
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}, &out), 0) << out.toStdString();
    ASSERT_EQ(bus.run(OptimaSimProgram(), {"init"}, &out), 0) << out.toStdString();

    auto sim = bus.start(OptimaSimProgram(), {"print", "--window", "20100", "--filter", "Rejestr='ZAKUP'"});
    // With the dispatcher in place PokazOkno opens the selection window and
    // waits for a person: once it was invoked, the test ends the program.
    WaitFor([&] {
        return sim->state() == QProcess::NotRunning || bus.qzLogLines().join('\n').contains("PokazOkno invoked:");
    }, 60000);
    if (sim->state() != QProcess::NotRunning) {
        WaitFor([&] { return sim->state() == QProcess::NotRunning; }, 3000);
        if (sim->state() != QProcess::NotRunning)
            bus.killOwner("QZ.QZ");
    }
    ASSERT_TRUE(sim->waitForFinished(30000));
    const QString simOut = QString::fromUtf8(sim->readAll());
    EXPECT_TRUE(simOut.contains("QZ.QZ: /QZ/")) << simOut.toStdString();

    const QStringList t = Texts(bus.qzLogLines());
    const int init = IndexOf(t, "TQZ Initialize: -Embedding");
    const int filtr = IndexOf(t, "Set_Filtr:\"Rejestr='ZAKUP'\"", init);
    const int obj = IndexOf(t, "QZ SetObjErr:", filtr);
    EXPECT_GE(init, 0) << t.join('\n').toStdString();
    EXPECT_GT(filtr, init);
    EXPECT_GT(obj, filtr);
    EXPECT_EQ(IndexOf(t, "QZ SetSessErr:"), -1) << t.join('\n').toStdString();
    // The program has ended: by its own termination, the last release or the test.
    EXPECT_TRUE(WaitFor([&] { return !bus.hasOwner("QZ.QZ"); }, 15000));
}

// A second invocation while the first one's selection window is open: it is
// served inside that window's modal loop, its end closes the first window as
// cancelled, and the process ends after both answered.
TEST(ActivatedProgram, SecondInvocationIsServedWhileTheFirstWindowIsOpen)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}), 0);
    ASSERT_EQ(bus.run(OptimaSimProgram(), {"init"}), 0);

    auto first = bus.start(OptimaSimProgram(), {"print", "--window", "20100", "--filter", "first"});
    ASSERT_TRUE(WaitFor([&] { return bus.qzLogLines().join('\n').contains("Id=20100"); }, 30000));
    // A window id without functions opens nothing and ends at once.
    QString out;
    EXPECT_EQ(bus.run(OptimaSimProgram(), {"print", "--window", "20201", "--filter", "second"}, &out), 0)
        << out.toStdString();
    ASSERT_TRUE(first->waitForFinished(30000));
    // The first window was closed by the second invocation, not by the user:
    // the first print's result says so.
    const QString firstOut = QString::fromUtf8(first->readAll());
    EXPECT_NE(first->exitCode(), 0) << firstOut.toStdString();
    EXPECT_TRUE(firstOut.contains("E_ABORT")) << firstOut.toStdString();

    EXPECT_TRUE(WaitFor([&] { return !bus.hasOwner("QZ.QZ"); }, 15000));
    const QStringList t = Texts(bus.qzLogLines());
    // One process served both; nothing started it again afterwards.
    EXPECT_EQ(t.filter(QRegularExpression("^QZ v")).size(), 1) << t.join('\n').toStdString();
    const int second = IndexOf(t, "Set_Filtr:\"second\"");
    const int closed = IndexOf(t, "QZ Window Closed.", second);
    EXPECT_GT(second, IndexOf(t, "Id=20100"));
    EXPECT_GT(closed, second);
    EXPECT_EQ(t.count("QZ Window Closed."), 2);
}

// While an import runs, a second print from the ERP opens its selection
// window inside the import's loop; that invocation ends (its window closed)
// and closes the first one's windows. The import stops, and its log and the
// first print's result say it was ended by the other invocation, not by the
// user; every document the log calls imported is in the database.
TEST(ActivatedProgram, ASecondInvocationEndingDuringAnImportSaysWhatItEnded)
{
    QTemporaryFile script;
    ASSERT_TRUE(script.open());
    qputenv("QZ_UI_SCRIPT", script.fileName().toUtf8());
    TestBus bus;
    qunsetenv("QZ_UI_SCRIPT");
    ASSERT_TRUE(bus.ok());
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}), 0);
    QString init;
    ASSERT_EQ(bus.run(OptimaSimProgram(), {"init"}, &init), 0) << init.toStdString();
    const QStringList paths = init.split('\n');
    ASSERT_GE(paths.size(), 3);
    const QString companyDb = paths[0].trimmed();
    // A long VAT_R file: the sample's first document under many numbers.
    QFile sample(paths[2].trimmed() + "/vat_r.txt");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray first = sample.readLine().trimmed();
    ASSERT_TRUE(first.contains(",FS/1/03/2025,"));
    QByteArray big;
    for (int k = 1; k <= 3000; ++k) {
        QByteArray l = first;
        l.replace(",1/25/RS,", "," + QByteArray::number(k) + "/25/RS,");
        l.replace(",FS/1/03/2025,", ",FS/" + QByteArray::number(k) + "/03/2025,");
        big += l + "\r\n";
    }
    const QString bigPath = bus.root() + "/duzy_vat_r.txt";
    QFile out(bigPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(big);
    out.close();
    // The first print: the VAT_R import started on the long file. The script
    // is used up then: the next window (the second print's) closes at once.
    script.write("wait 500\nselect 8\nwait 500\nfile " + bigPath.toUtf8() +
                 "\nclick Button2\nwait 300\nclick Button2\n");
    script.flush();
    auto firstPrint = bus.start(OptimaSimProgram(), {"print", "--window", "20100"});
    ASSERT_TRUE(WaitFor([&] { return bus.qzLogLines().join('\n').contains("Importowano dokument: "); }, 120000))
        << bus.qzLogLines().join('\n').toStdString();
    QString second;
    EXPECT_EQ(bus.run(OptimaSimProgram(), {"print", "--window", "20100", "--filter", "drugi"}, &second, 120000), 0)
        << second.toStdString();
    ASSERT_TRUE(firstPrint->waitForFinished(120000));
    const QString firstOut = QString::fromUtf8(firstPrint->readAll());
    // The first print's result says what ended it.
    EXPECT_NE(firstPrint->exitCode(), 0) << firstOut.toStdString();
    EXPECT_TRUE(firstOut.contains(QString::fromUtf8("zakończyło się kolejne wywołanie dodatku z Optimy")))
        << firstOut.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !bus.hasOwner("QZ.QZ"); }, 60000));

    const QStringList t = Texts(bus.qzLogLines());
    const QString all = t.join('\n');
    EXPECT_TRUE(t.contains(QString::fromUtf8(
        "Przerwano przetwarzanie: okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy.")))
        << all.toStdString();
    EXPECT_FALSE(t.contains(QString::fromUtf8("Przerwano przetwarzanie na żądanie użytkownika.")));
    // The account and the end box name the same reason, and every record read
    // is settled once: none unaccounted, nothing counted twice.
    EXPECT_TRUE(t.filter(QString::fromUtf8("żądanie użytkownika")).isEmpty()) << all.toStdString();
    EXPECT_TRUE(t.filter("Nierozliczon").isEmpty()) << all.toStdString();
    const QString powod = QString::fromUtf8("okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy");
    EXPECT_EQ(t.filter("Przerwano (" + powod + "): nie przetworzono ").size(), 1) << all.toStdString();
    EXPECT_EQ(t.filter(QRegularExpression("^Komunikat: Przetwarzanie przerwane: " +
                                          QRegularExpression::escape(powod) + "\\.")).size(), 1)
        << all.toStdString();
    const QStringList konto = t.filter("Rozliczenie importu: ");
    ASSERT_EQ(konto.size(), 1) << all.toStdString();
    TLiczbyRozliczenia liczby;
    ASSERT_TRUE(CzytajLinieRozliczenia(konto[0], liczby));
    const QRegularExpression nieDoszly(QString::fromUtf8("nie przetworzono (\\d+) przeczytan(ego rekordu|ych rekordów) "));
    const auto m = nieDoszly.match(t.filter("Przerwano (").value(0));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(liczby.Przeczytano, liczby.Zaksiegowano + liczby.JuzByly + liczby.Odrzucono + m.captured(1).toInt())
        << konto[0].toStdString();
    // Nothing the log calls imported is missing.
    QStringList named;
    for (const QString& l : t)
        if (l.startsWith("Importowano dokument: "))
            named << l.mid(22);
    ASSERT_FALSE(named.isEmpty());
    EXPECT_LT(named.size(), 3000);  // it did stop
    {
        // The company file is the ERP's CDN schema, as the add-on sees it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "second-invocation");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        RegisterSqlServerCompat(db);
        QSqlQuery attach(db);
        attach.prepare("ATTACH DATABASE ? AS CDN");
        attach.addBindValue(companyDb);
        ASSERT_TRUE(attach.exec()) << attach.lastError().text().toStdString();
        for (const QString& n : named) {
            QSqlQuery q(db);
            q.prepare("select count(*) from CDN.VatNag where VaN_IdentKsieg = ?");
            q.addBindValue(n);
            ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
            EXPECT_EQ(q.value(0).toInt(), 1) << n.toStdString();
        }
    }
    QSqlDatabase::removeDatabase("second-invocation");
}

// A program started by activation ends when its session bus goes away,
// even while a caller still held an object.
TEST(ActivatedProgram, EndsWhenTheBusGoesAway)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}), 0);
    const QDBusMessage created = CallAndWait(bus.connection(), Create());
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const qint64 pid = bus.ownerPid("QZ.QZ");
    ASSERT_GT(pid, 0);
    bus.stopDaemon();
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(QString("/proc/%1").arg(pid)); }, 10000));
    EXPECT_EQ(Texts(bus.qzLogLines()).last(), "dummy destroyed");
}

// The program itself refuses a 64 MiB property, answers the next call and
// still ends when its bus goes away.
TEST(ActivatedProgram, RefusesAHugePropertyAndStaysResponsive)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}), 0);
    QDBusConnection c = bus.connection();
    const QString a = PathOf(CallAndWait(c, Create()));
    ASSERT_FALSE(a.isEmpty());
    const qint64 pid = bus.ownerPid("QZ.QZ");
    for (const char* name : {"Filtr", "AdoConnectionString"}) {
        const QDBusMessage r = CallAndWait(c, SetProp(a, name, QString(64 << 20, u'x')), 60000);
        EXPECT_EQ(r.errorName(), "QZ.QZ.Error.E_INVALIDARG") << name << " " << r.errorMessage().toStdString();
        const QDBusMessage next = CallAndWait(c, GetProp(a, "ProcID"), 10000);
        EXPECT_EQ(next.type(), QDBusMessage::ReplyMessage) << name << " " << next.errorMessage().toStdString();
    }
    // Its bus going away ends it (the bus or its caller leaving is noticed:
    // which comes first is the daemon's affair).
    bus.stopDaemon();
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(QString("/proc/%1").arg(pid)); }, 20000))
        << bus.qzLogLines().join('\n').toStdString();
}

// The bus goes away while the selection window of an invocation is open:
// the program ends all the same.
TEST(ActivatedProgram, EndsWhenTheBusGoesAwayWithAWindowOpen)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_EQ(bus.run(QzProgram(), {"-regserverperuser"}), 0);
    ASSERT_EQ(bus.run(OptimaSimProgram(), {"init"}), 0);
    auto sim = bus.start(OptimaSimProgram(), {"print", "--window", "20100", "--filter", "okno"});
    ASSERT_TRUE(WaitFor([&] { return bus.qzLogLines().join('\n').contains("Id=20100"); }, 30000))
        << bus.qzLogLines().join('\n').toStdString();
    const qint64 pid = bus.ownerPid("QZ.QZ");
    ASSERT_GT(pid, 0);
    bus.stopDaemon();
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(QString("/proc/%1").arg(pid)); }, 20000))
        << bus.qzLogLines().join('\n').toStdString();
    sim->waitForFinished(10000);
}

// Started by hand (not by the bus), the program also ends with its bus.
TEST(Program, StartedByHandEndsWhenTheBusGoesAway)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    auto qz = bus.start(QzProgram(), {});
    ASSERT_TRUE(WaitFor([&] { return bus.hasOwner("QZ.QZ"); }, 15000));
    bus.stopDaemon();
    EXPECT_TRUE(qz->waitForFinished(15000));
    EXPECT_GE(IndexOf(Texts(bus.qzLogLines()), "QZ: utracono połączenie z magistralą D-Bus"), 0)
        << bus.qzLogLines().join('\n').toStdString();
}

// Started by hand where the user's data folder and the folder above it do
// not exist yet (XDG_DATA_HOME named, never created): the program makes its
// data folder with its parents and logs there, as the installer does.
TEST(Program, StartedByHandMakesItsDataFolderWhenItsParentIsMissing)
{
    TestBus bus;
    ASSERT_TRUE(bus.ok());
    const QString dataHome = bus.root() + "/brak/jeszcze/data";
    ASSERT_FALSE(QFileInfo::exists(bus.root() + "/brak"));
    QProcess qz;
    QProcessEnvironment env = bus.env();
    env.insert("XDG_DATA_HOME", dataHome);
    qz.setProcessEnvironment(env);
    qz.setProcessChannelMode(QProcess::MergedChannels);
    qz.start(QzProgram(), {});
    ASSERT_TRUE(qz.waitForStarted(15000));
    ASSERT_TRUE(WaitFor([&] { return bus.hasOwner("QZ.QZ"); }, 15000)) << qz.readAll().toStdString();
    bus.stopDaemon();
    EXPECT_TRUE(qz.waitForFinished(15000));
    const QString dataDir = dataHome + "/QZ";
    EXPECT_TRUE(QFileInfo(dataDir).isDir());
    EXPECT_EQ(QFileInfo(dataDir).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
    // The day's log is there and holds the program's start and its end.
    QStringList logs;
    QDirIterator it(dataDir + "/log", {"log*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        logs << it.next();
    ASSERT_EQ(logs.size(), 1) << qz.readAll().toStdString();
    QFile log(logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QString::fromUtf8("QZ: utracono połączenie z magistralą D-Bus"))) << text.toStdString();
}

// Two invocations queued before the first one's window opened: the second
// is still served from inside that window's loop.
TEST_F(InProcessServer, CallsQueuedBeforeTheModalLoopAreServedInsideIt)
{
    const QString a = NewObject(), b = NewObject();
    QStringList order;
    bool secondDone = false;
    SetPokazOknoRoutine([&](const QString& t) {
        order << "start " + t;
        if (t == "first") {
            QEventLoop modal;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &modal, [&] {
                if (secondDone)
                    modal.quit();
            });
            poll.start(10);
            QTimer::singleShot(10000, &modal, &QEventLoop::quit);
            modal.exec();
        } else {
            secondDone = true;
        }
        order << "end " + t;
    });
    // Both calls from one connection, so the bus delivers them in this order;
    // both are on their way before anything of this process runs.
    QDBusPendingCall first = client.asyncCall(Method(a, "QZ.IQZ", "PokazOkno", {QString("first")}));
    QDBusPendingCall second = client.asyncCall(Method(b, "QZ.IQZ", "PokazOkno", {QString("second")}));
    QThread::msleep(300);
    ASSERT_TRUE(WaitFor([&] { return first.isFinished() && second.isFinished(); }, 20000));
    EXPECT_EQ(order.join(", ").toStdString(), "start first, start second, end second, end first");
}

}  // namespace

