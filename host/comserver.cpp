#include "host/comserver.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "common/optimaobj.h"
#include "host/qzserver.h"
#include "platform/automation/activation.h"
#include "platform/automation/dbusvalues.h"
#include "platform/db/connstr.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>
#include <QVariantMap>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <memory>

namespace {

const QString ServiceName = QStringLiteral("QZ.QZ");
const QString FactoryPath = QStringLiteral("/QZ");
const QString FactoryInterface = QStringLiteral("QZ.ClassFactory");
const QString ObjectInterface = QStringLiteral("QZ.IQZ");
const QString EventsInterface = QStringLiteral("QZ.IQZEvents");
const QString ErrorPrefix = QStringLiteral("QZ.QZ.Error");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The most text one call may carry (all its strings together, UTF-8 bytes).
// What the ERP hands over (a connection string, a list filter, a title) is
// far smaller; a larger value is refused before it reaches the context.
constexpr qsizetype MaxCallText = qsizetype(1) << 20;

bool gUIInteractive = true;
bool gTerminationRequested = false;
TComServer* gServer = nullptr;

// An object as the bus side holds it: shared, so that a call still running
// on it (a modal window inside PokazOkno) keeps it alive when its caller
// releases it meanwhile.
struct ObjectRef {
    std::shared_ptr<TQZ> object;
};

QString Annotation(const QString& name, const QString& value)
{
    return QString("    <annotation name=\"%1\" value=\"%2\"/>\n").arg(name, value.toHtmlEscaped());
}

QString DispId(int id)
{
    return "      " + Annotation("QZ.TypeLib.DispID", QString::number(id)).trimmed() + "\n";
}

QString LibraryAnnotations()
{
    return Annotation("QZ.TypeLib.Library", qztypelib::LibName) + Annotation("QZ.TypeLib.LIBID", qztypelib::LibId)
           + Annotation("QZ.TypeLib.Version", qztypelib::LibVersion)
           + Annotation("QZ.TypeLib.LCID", QString::number(qztypelib::LibLcid));
}

QString ClassAnnotations()
{
    return Annotation("QZ.TypeLib.CLSID", qztypelib::ClsidQZ) + Annotation("QZ.TypeLib.ProgID", qztypelib::ProgId)
           + Annotation("QZ.TypeLib.ClassHelpString", qztypelib::HelpClass)
           + Annotation("QZ.TypeLib.DefaultInterface", ObjectInterface)
           + Annotation("QZ.TypeLib.EventSource", EventsInterface);
}

QString FactoryIntrospection(const QStringList& children)
{
    QString xml = "  <interface name=\"" + FactoryInterface + "\">\n" + LibraryAnnotations() + ClassAnnotations()
                  + Annotation("QZ.TypeLib.Instancing", "MultiUse") + Annotation("QZ.TypeLib.Threading", "Apartment")
                  + "    <method name=\"CreateObject\">\n"
                    "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
                    "    </method>\n"
                    "    <method name=\"ReleaseObject\">\n"
                    "      <arg name=\"object\" type=\"o\" direction=\"in\"/>\n"
                    "    </method>\n"
                    "  </interface>\n";
    for (const QString& c : children)
        xml += "  <node name=\"" + c + "\"/>\n";
    return xml;
}

QString PropertyXml(const char* name, const char* type, int dispId)
{
    return QString("    <property name=\"%1\" type=\"%2\" access=\"readwrite\">\n").arg(name, type) + DispId(dispId)
           + "    </property>\n";
}

QString ObjectIntrospection()
{
    return "  <interface name=\"" + ObjectInterface + "\">\n" + LibraryAnnotations()
           + Annotation("QZ.TypeLib.IID", qztypelib::IidIQZ) + Annotation("QZ.TypeLib.HelpString", qztypelib::HelpIQZ)
           + Annotation("QZ.TypeLib.Flags", "dual,oleautomation") + ClassAnnotations()
           + PropertyXml("AdoConnectionString", "s", 201)
           + "    <method name=\"PokazOkno\">\n"
             "      <arg name=\"aTytul\" type=\"s\" direction=\"in\"/>\n"
           + DispId(202) + "    </method>\n" + PropertyXml("ProcID", "i", 203) + PropertyXml("KontID", "i", 204)
           + PropertyXml("Filtr", "s", 205) + PropertyXml("recID", "i", 206)
           + "    <method name=\"UstawObiekt\">\n"
             "      <arg name=\"Value\" type=\"v\" direction=\"in\"/>\n"
             "      <arg name=\"Value\" type=\"v\" direction=\"out\"/>\n"
           + DispId(207)
           + "    </method>\n"
             "    <method name=\"UstawSesje\">\n"
             "      <arg name=\"Value\" type=\"v\" direction=\"in\"/>\n"
             "      <arg name=\"Value\" type=\"v\" direction=\"out\"/>\n"
           + DispId(208) + "    </method>\n" + PropertyXml("OperatorKod", "s", 209)
           + "  </interface>\n"
             "  <interface name=\""
           + EventsInterface + "\">\n" + LibraryAnnotations() + Annotation("QZ.TypeLib.IID", qztypelib::IidIQZEvents)
           + Annotation("QZ.TypeLib.HelpString", qztypelib::HelpIQZEvents)
           + Annotation("QZ.TypeLib.Flags", "dispinterface") + "  </interface>\n";
}

const QStringList PropertyNames = {"AdoConnectionString", "ProcID", "KontID", "Filtr", "recID", "OperatorKod"};

QString CanonicalProperty(const QString& name)
{
    for (const QString& p : PropertyNames)
        if (p == name)
            return p;
    return QString();
}

QVariant ReadProperty(TQZ& o, const QString& name)
{
    // The company's database password never goes back over the bus in
    // clear, to any caller: the bus is shared by every program of the session.
    if (name == "AdoConnectionString")
        return MaskConnectionString(o.Get_AdoConnectionString());
    if (name == "ProcID")
        return o.Get_ProcID();
    if (name == "KontID")
        return o.Get_KontID();
    if (name == "Filtr")
        return o.Get_Filtr();
    if (name == "recID")
        return o.Get_recID();
    return o.Get_OperatorKod();
}

// The value of a property write, coerced to the property's type as an
// automation client's variant would be.
int32_t ToInt32(const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        throw QzError("Niezgodność typów", "EOleException", "DISP_E_TYPEMISMATCH");
    if (n < INT32_MIN || n > INT32_MAX)
        throw QzError("Przepełnienie", "EOleException", "DISP_E_OVERFLOW");
    return static_cast<int32_t>(n);
}

QString ToText(const QVariant& v)
{
    if (!v.canConvert<QString>() || v.userType() == QMetaType::QVariantMap || v.userType() == QMetaType::QVariantList)
        throw QzError("Niezgodność typów", "EOleException", "DISP_E_TYPEMISMATCH");
    return v.toString();
}

void WriteProperty(TQZ& o, const QString& name, const QVariant& value)
{
    if (name == "AdoConnectionString")
        o.Set_AdoConnectionString(ToText(value));
    else if (name == "ProcID")
        o.Set_ProcID(ToInt32(value));
    else if (name == "KontID")
        o.Set_KontID(ToInt32(value));
    else if (name == "Filtr")
        o.Set_Filtr(ToText(value));
    else if (name == "recID")
        o.Set_recID(ToInt32(value));
    else
        o.Set_OperatorKod(ToText(value));
}

}  // namespace

// The bus side of the class factory and of every object it makes. One
// virtual object serves "/QZ" and every path below it, so that the calls
// reach us as plain messages on the main thread and a call may run a modal
// window (a nested event loop) while further calls are served from inside it.
class TClassFactory : public QDBusVirtualObject {
public:
    explicit TClassFactory(TComServer* server) : server_(server) {}

    QString introspect(const QString& path) const override
    {
        if (path == FactoryPath) {
            QStringList children;
            for (const QString& p : server_->ObjectPaths())
                children << p.mid(FactoryPath.size() + 1);
            return FactoryIntrospection(children);
        }
        if (server_->ObjectPaths().contains(path))
            return ObjectIntrospection();
        return QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString iface = message.interface();
        if (iface == "org.freedesktop.DBus.Introspectable" || iface == "org.freedesktop.DBus.Peer")
            return false;  // answered by QtDBus from introspect()
        QDBusConnection bus(connection);
        qsizetype text = 0;
        for (const QVariant& a : message.arguments()) {
            text += automation::TextSize(automation::Demarshall(a), MaxCallText - text);
            if (text > MaxCallText)
                break;
        }
        if (text > MaxCallText) {
            LogToFile(QString("QZ: odrzucono wywołanie %1 %2.%3: tekst dłuższy niż %4 bajtów")
                          .arg(message.path(), message.interface(), message.member())
                          .arg(MaxCallText));
            Reply(bus, automation::ErrorReply(
                           message, ErrorPrefix,
                           std::make_exception_ptr(QzError(
                               QString("Wartość tekstowa jest za długa: dopuszczalne najwyżej %1 bajtów").arg(MaxCallText),
                               "EOleException", "E_INVALIDARG"))));
            return true;
        }
        if (message.path() == FactoryPath)
            return HandleFactory(message, bus);
        std::shared_ptr<TQZ> object = Lookup(message.path());
        if (!object) {
            bus.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownObject",
                                              "Brak obiektu " + message.path()));
            return true;
        }
        // An object serves only the connection that created it: another
        // program on the session bus must not read its connection string,
        // put its own filter into a module's SQL or drive its windows.
        if (server_->OwnerOf(message.path()) != message.service()) {
            LogToFile(QString("QZ: odrzucono wywołanie %1 %2.%3 klienta %4: obiekt należy do innego klienta")
                          .arg(message.path(), message.interface(), message.member(), message.service()));
            Reply(bus, automation::ErrorReply(
                           message, ErrorPrefix,
                           std::make_exception_ptr(QzError("Obiekt " + message.path() + " należy do innego klienta",
                                                           "EOleSysError", "E_ACCESSDENIED"))));
            return true;
        }
        if (iface == PropertiesInterface)
            return HandleProperties(*object, message, bus);
        if (!iface.isEmpty() && iface != ObjectInterface)
            return false;
        return HandleMember(*object, message, bus);
    }

    // The object of a path, shared so that it outlives its release during a call.
    std::shared_ptr<TQZ> Lookup(const QString& path) const { return objects.value(path).object; }

    QHash<QString, ObjectRef> objects;

private:
    static void Reply(QDBusConnection& bus, const QDBusMessage& reply) { bus.send(reply); }

    bool HandleFactory(const QDBusMessage& m, QDBusConnection& bus)
    {
        if (!m.interface().isEmpty() && m.interface() != FactoryInterface)
            return false;
        try {
            if (m.member() == "CreateObject" && m.signature().isEmpty()) {
                const QString path = server_->CreateObject(m.service());
                Reply(bus, m.createReply(QVariant::fromValue(QDBusObjectPath(path))));
                return true;
            }
            if (m.member() == "ReleaseObject" && m.signature() == "o") {
                const QString path = qvariant_cast<QDBusObjectPath>(m.arguments().at(0)).path();
                const QString owner = server_->OwnerOf(path);
                if (owner.isNull())
                    throw QzError("Nieznany obiekt: " + path, "EOleSysError", "E_INVALIDARG");
                if (owner != m.service())
                    throw QzError("Obiekt " + path + " należy do innego klienta", "EOleSysError", "E_ACCESSDENIED");
                Reply(bus, m.createReply());
                server_->ReleaseObject(path);
                return true;
            }
        } catch (...) {
            Reply(bus, automation::ErrorReply(m, ErrorPrefix, std::current_exception()));
            return true;
        }
        return false;
    }

    bool HandleProperties(TQZ& o, const QDBusMessage& m, QDBusConnection& bus)
    {
        const QVariantList args = m.arguments();
        const QString sig = m.signature();
        try {
            if (m.member() == "GetAll" && sig == "s") {
                const QString iface = args.at(0).toString();
                QVariantMap all;
                if (iface.isEmpty() || iface == ObjectInterface)
                    for (const QString& p : PropertyNames)
                        all.insert(p, ReadProperty(o, p));
                Reply(bus, m.createReply(QVariant::fromValue(all)));
                return true;
            }
            if ((m.member() == "Get" && sig == "ss") || (m.member() == "Set" && sig == "ssv")) {
                const QString iface = args.at(0).toString();
                const QString name = CanonicalProperty(args.at(1).toString());
                if ((!iface.isEmpty() && iface != ObjectInterface) || name.isEmpty()) {
                    Reply(bus, m.createErrorReply("org.freedesktop.DBus.Error.UnknownProperty",
                                                  "Brak właściwości " + args.at(1).toString()));
                    return true;
                }
                if (m.member() == "Get") {
                    Reply(bus, m.createReply(QVariant::fromValue(QDBusVariant(ReadProperty(o, name)))));
                } else {
                    WriteProperty(o, name, automation::Demarshall(args.at(2)));
                    Reply(bus, m.createReply());
                }
                return true;
            }
        } catch (...) {
            Reply(bus, automation::ErrorReply(m, ErrorPrefix, std::current_exception()));
            return true;
        }
        return false;
    }

    bool HandleMember(TQZ& o, const QDBusMessage& m, QDBusConnection& bus)
    {
        const QString sig = m.signature();
        try {
            if (m.member() == "PokazOkno" && sig == "s") {
                // PokazOkno runs modal windows. Calls that were queued before
                // it started must reach their handlers from the window's
                // loop too: a fresh posted event wakes that loop's delivery
                // of posted events, which waits for something new otherwise.
                QMetaObject::invokeMethod(server_, [] {}, Qt::QueuedConnection);
                o.PokazOkno(m.arguments().at(0).toString());
                Reply(bus, m.createReply());
                return true;
            }
            if ((m.member() == "UstawObiekt" || m.member() == "UstawSesje") && sig == "v") {
                // The value goes back exactly as it came.
                const QVariant received = m.arguments().at(0);
                const QVariant value = automation::Demarshall(received);
                if (m.member() == "UstawObiekt")
                    o.UstawObiekt(value);
                else
                    o.UstawSesje(value);
                Reply(bus, m.createReply(received));
                return true;
            }
        } catch (...) {
            Reply(bus, automation::ErrorReply(m, ErrorPrefix, std::current_exception()));
            return true;
        }
        if (!m.member().isEmpty() && (m.member() == "PokazOkno" || m.member() == "UstawObiekt" || m.member() == "UstawSesje")) {
            Reply(bus, m.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs",
                                          "Niewłaściwe argumenty wywołania " + m.member() + " (" + sig + ")"));
            return true;
        }
        return false;
    }

    TComServer* server_;
};

void SetUIInteractive(bool interactive)
{
    gUIInteractive = interactive;
}

bool UIInteractive()
{
    return gUIInteractive;
}

bool StartedByAutomation()
{
    return gServer && gServer->StartMode() == TStartMode::Automation;
}

void RequestTermination()
{
    gTerminationRequested = true;
    // Ends every running loop, nested modal loops included; a loop opened
    // afterwards returns at once.
    QCoreApplication::exit(0);
}

bool TerminationRequested()
{
    return gTerminationRequested;
}

TStartMode ParseStartMode(const QStringList& args)
{
    TStartMode mode = TStartMode::Normal;
    for (const QString& a : args) {
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-'))
            continue;
        const QString s = a.mid(1).toUpper();
        if (s == "AUTOMATION" || s == "EMBEDDING")
            mode = TStartMode::Automation;
        else if (s == "REGSERVER")
            return TStartMode::RegServer;
        else if (s == "UNREGSERVER")
            return TStartMode::UnregServer;
        else if (s == "REGSERVERPERUSER")
            return TStartMode::RegServerPerUser;
        else if (s == "UNREGSERVERPERUSER")
            return TStartMode::UnregServerPerUser;
    }
    return mode;
}

TComServer::TComServer(const QStringList& args, QObject* parent)
    : QObject(parent), startMode_(ParseStartMode(args)), bus_(QString())
{
    gServer = this;
}

TComServer::~TComServer()
{
    UnregisterFromBus();
    if (gServer == this)
        gServer = nullptr;
}

TComServer* TComServer::Instance()
{
    return gServer;
}

bool TComServer::IsRegistrationSwitch() const
{
    return startMode_ == TStartMode::RegServer || startMode_ == TStartMode::UnregServer
           || startMode_ == TStartMode::RegServerPerUser || startMode_ == TStartMode::UnregServerPerUser;
}

void TComServer::UpdateRegistry(bool registerServer, bool perUser, const QString& program)
{
    if (registerServer)
        automation::WriteServiceFile(ServiceName, program, {"-Embedding"}, perUser);
    else
        automation::RemoveServiceFile(ServiceName, perUser, program);
}

int TComServer::UpdateRegistration(const QString& program)
{
    const bool perUser = startMode_ == TStartMode::RegServerPerUser || startMode_ == TStartMode::UnregServerPerUser;
    const bool reg = startMode_ == TStartMode::RegServer || startMode_ == TStartMode::RegServerPerUser;
    try {
        UpdateRegistry(reg, perUser, program);
        return 0;
    } catch (...) {
        if (!reg)
            return 0;  // an error while unregistering is ignored
        const QString msg = DescribeException(std::current_exception()).message;
        LogToFile("QZ:Rejestracja serwera nie powiodła się: " + msg);
        fprintf(stderr, "%s\n", qPrintable(msg));
        return 1;
    }
}

namespace {

// libdbus stops reading a connection while the messages it has read and not
// yet freed pass its received-size limit (63 MiB by default), and QtDBus does
// not take reading up again afterwards: one large call would leave the server
// deaf for good, blind even to the bus going away. The bus daemon bounds
// what it queues for one connection itself (1 GB on a session bus), so the
// limit is set above that. libdbus is loaded with QtDBus; QtDBus publishes
// the connection's handle but not this setting.
void LiftReceiveLimit(const QDBusConnection& bus)
{
    using SetMaxReceivedSize = void (*)(void*, long);
    const auto set = reinterpret_cast<SetMaxReceivedSize>(dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
    if (set && bus.internalPointer())
        set(bus.internalPointer(), 2048L << 20);
    else
        LogToFile("QZ: nie można zmienić limitu odbioru połączenia D-Bus");
}

}  // namespace

bool TComServer::RegisterOnBus(const QDBusConnection& bus)
{
    if (registered_ || !bus.isConnected())
        return false;
    bus_ = bus;
    LiftReceiveLimit(bus_);
    factory_ = new TClassFactory(this);
    if (!bus_.registerVirtualObject(FactoryPath, factory_, QDBusConnection::SubPath)) {
        delete factory_;
        factory_ = nullptr;
        return false;
    }
    if (!bus_.registerService(ServiceName)) {
        // The bus queues no second owner here: another QZ answers the ERP's
        // calls, this one would only wait without a name.
        if (QDBusConnectionInterface* i = bus_.interface(); i && i->isServiceRegistered(ServiceName).value()) {
            const QDBusReply<uint> pid = i->servicePid(ServiceName);
            LogToFile(QString::fromUtf8("QZ: nazwa %1 na magistrali sesji jest zajęta przez inny działający "
                                        "program QZ%2 - wywołania Optimy obsługuje tamten program%3")
                          .arg(ServiceName,
                               pid.isValid() ? QString::fromUtf8(" (proces %1)").arg(pid.value()) : QString(),
                               StartedByAutomation() ? QString::fromUtf8(", ten kończy pracę.") : QString(".")));
        }
        bus_.unregisterObject(FactoryPath, QDBusConnection::UnregisterTree);
        delete factory_;
        factory_ = nullptr;
        return false;
    }
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TComServer::CallerLeft);
    // A bus that goes away takes the callers with it.
    bus_.connect(QString(), "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local", "Disconnected", this,
                 SLOT(BusDisconnected()));
    registered_ = true;
    if (StartedByAutomation())
        QTimer::singleShot(ActivationIdleMs, this, [this] {
            if (!everCreated_ && objects_.empty() && !OptimaObj) {
                LogToFile("QZ: uruchomiony przez magistralę, lecz nikt nie utworzył obiektu - koniec.");
                RequestTermination();
            }
        });
    return true;
}

void TComServer::UnregisterFromBus()
{
    if (!registered_)
        return;
    registered_ = false;
    bus_.disconnect(QString(), "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local", "Disconnected", this,
                    SLOT(BusDisconnected()));
    // Giving up the name is a round trip to the bus: the replies sent before
    // it (the last PokazOkno's among them) are on their way when it returns.
    if (bus_.isConnected())
        bus_.unregisterService(ServiceName);
    bus_.unregisterObject(FactoryPath, QDBusConnection::UnregisterTree);
    delete watcher_;
    watcher_ = nullptr;
    objects_.clear();
    if (factory_) {
        factory_->objects.clear();
        delete factory_;
        factory_ = nullptr;
    }
}

QString TComServer::CreateObject(const QString& owner)
{
    if (!factory_)
        throw QzError("Serwer automatyzacji nie działa", "EOleSysError", "E_UNEXPECTED");
    auto object = std::make_shared<TQZ>();
    everCreated_ = true;
    const QString path = FactoryPath + "/" + QString::number(nextId_++);
    object->Initialize();
    factory_->objects.insert(path, ObjectRef{object});
    objects_.push_back(Entry{path, owner, object.get()});
    if (watcher_ && !owner.isEmpty() && !watcher_->watchedServices().contains(owner)) {
        watcher_->addWatchedService(owner);
        // The caller may have left before the watch was in place.
        if (bus_.interface() && !bus_.interface()->isServiceRegistered(owner).value())
            QMetaObject::invokeMethod(this, "CallerLeft", Qt::QueuedConnection, Q_ARG(QString, owner));
    }
    return path;
}

QString TComServer::OwnerOf(const QString& path) const
{
    for (const Entry& e : objects_)
        if (e.path == path)
            return e.owner.isNull() ? QString("") : e.owner;
    return QString();
}

QStringList TComServer::ObjectPaths() const
{
    QStringList out;
    for (const Entry& e : objects_)
        out << e.path;
    return out;
}

void TComServer::ReleaseObject(const QString& path)
{
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].path == path) {
            ReleaseEntry(i);
            return;
        }
    throw QzError("Nieznany obiekt: " + path, "EOleSysError", "E_INVALIDARG");
}

void TComServer::ReleaseEntry(size_t index)
{
    const Entry e = objects_[index];
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
    if (factory_)
        factory_->objects.remove(e.path);
    bool ownerLeft = true;
    for (const Entry& other : objects_)
        if (other.owner == e.owner)
            ownerLeft = false;
    if (ownerLeft && watcher_ && !e.owner.isEmpty())
        watcher_->removeWatchedService(e.owner);
    if (objects_.empty()) {
        emit LastReleased();
        // A process that the bus started for its callers ends with them.
        if (StartedByAutomation())
            RequestTermination();
    }
}

void TComServer::CallerLeft(const QString& service)
{
    for (size_t i = objects_.size(); i-- > 0;)
        if (i < objects_.size() && objects_[i].owner == service)
            ReleaseEntry(i);
}

void TComServer::BusDisconnected()
{
    // Without its bus no caller can reach the process nor receive its answer,
    // whether the bus started it or not and whether a window is open: it ends.
    LogToFile("QZ: utracono połączenie z magistralą D-Bus - koniec.");
    RequestTermination();
}
