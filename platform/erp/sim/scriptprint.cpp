/*
 * Carries out the add-on's launch script over D-Bus. It makes sure the service runs, asks the
 * class factory at /QZ for a new object, sets four properties on it, calls UstawSesje, tries
 * UstawObiekt and then waits on PokazOkno. Every later call, and the release, goes to the object
 * path that CreateObject returned. A failing step records its name and the bus error in the
 * result, releases the object and returns at once. OpisBleduSkryptu turns such a result into one
 * Polish line for a person.
 */
#include "platform/erp/sim/scriptprint.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <climits>
#include <cstdio>

namespace {

// The one bus name used both to activate the add-on and to address every call.
const QString Service = QStringLiteral("QZ.QZ");

void Say(const QString& s)
{
    std::printf("%s\n", qPrintable(s));
    std::fflush(stdout);
}

// A failed step: the result carries the error; true when the call failed.
bool Failed(const QDBusMessage& reply, const QString& step, ScriptPrintResult& r)
{
    // Only an error reply counts as a failure; a method return with no arguments passes.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    r.ok = false;
    r.failedStep = step;
    r.errorName = reply.errorName();
    r.errorMessage = reply.errorMessage();
    return true;
}

// A call to the object made by CreateObject: it never starts the program
// again (an ended program would be started only to answer "unknown object").
QDBusMessage Call(QDBusConnection& bus, const QString& path, const QString& iface, const QString& member,
                  const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(Service, path, iface, member);
    m.setArguments(args);
    m.setAutoStartService(member == "CreateObject");
    // Blocks this thread until the reply arrives or the connection's default time-out ends, which
    // then yields an error reply.
    return bus.call(m, QDBus::Block);
}

QDBusMessage SetProperty(QDBusConnection& bus, const QString& path, const QString& name, const QVariant& value)
{
    // Properties.Set takes the interface name, the property name and the value. Wrapping the value
    // in QDBusVariant makes it travel as a variant.
    return Call(bus, path, "org.freedesktop.DBus.Properties", "Set",
                {QStringLiteral("QZ.IQZ"), name, QVariant::fromValue(QDBusVariant(value))});
}

}  // namespace

ScriptPrintResult RunScriptPrint(QDBusConnection bus, const ScriptPrintArgs& a)
{
    ScriptPrintResult r;
    // new ActiveXObject('QZ.QZ')
    if (!bus.interface()->isServiceRegistered(Service).value()) {
        QDBusReply<void> started = bus.interface()->startService(Service);
        if (!started.isValid()) {
            // r.ok keeps its default false on every early return.
            r.failedStep = "new ActiveXObject('QZ.QZ')";
            r.errorName = started.error().name();
            r.errorMessage = started.error().message();
            return r;
        }
    }
    QDBusMessage created = Call(bus, "/QZ", "QZ.ClassFactory", "CreateObject");
    if (Failed(created, "new ActiveXObject('QZ.QZ')", r))
        return r;
    // If the reply carries no argument, the cast yields an empty path, and the later calls fail
    // with an error instead.
    const QString path = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    Say("QZ.QZ: " + path);

    // The reply is ignored, so a release that fails goes unnoticed. Release goes through the
    // factory at /QZ, not through the object itself.
    auto release = [&]() { Call(bus, "/QZ", "QZ.ClassFactory", "ReleaseObject", {QVariant::fromValue(QDBusObjectPath(path))}); };

    // Set in the script's order; the first property that fails stops the run.
    const struct {
        const char* name;
        QVariant value;
    } props[] = {
        {"AdoConnectionString", a.connectionString},
        {"ProcID", a.procId},
        {"KontID", a.kontId},
        {"Filtr", a.filtr},
    };
    for (const auto& p : props) {
        // The step is named after the property, e.g. "rApp.ProcID".
        if (Failed(SetProperty(bus, path, p.name, p.value), QString("rApp.") + p.name, r)) {
            release();
            return r;
        }
    }
    // The session map travels inside a variant, as a dictionary of string to variant.
    if (Failed(Call(bus, path, "QZ.IQZ", "UstawSesje", {QVariant::fromValue(QDBusVariant(a.session))}),
               "rApp.UstawSesje(CurrentSession)", r)) {
        release();
        return r;
    }
    // try { rApp.UstawObiekt(CurrentObject); } catch (e) { }
    const QDBusMessage obj = Call(bus, path, "QZ.IQZ", "UstawObiekt", {QVariant::fromValue(QDBusVariant(a.currentObject))});
    // An error here is only reported and the run goes on, as the script's empty catch does.
    if (obj.type() == QDBusMessage::ErrorMessage)
        Say("UstawObiekt: " + obj.errorName() + ": " + obj.errorMessage() + " (pominięty)");

    // rApp.PokazOkno('x'): the user may keep the window open for hours; the
    // ERP's own windows are served meanwhile.
    Say("PokazOkno('x')...");
    QDBusMessage show = QDBusMessage::createMethodCall(Service, path, "QZ.IQZ", "PokazOkno");
    show << QStringLiteral("x");
    show.setAutoStartService(false);
    // INT_MAX milliseconds is about 24.8 days, so in practice the call never times out.
    QDBusPendingCall pending = bus.asyncCall(show, INT_MAX);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // If the reply is already in, exec is skipped. Otherwise the loop runs until finished quits
    // it, and it serves other incoming bus calls on this thread meanwhile.
    if (!watcher.isFinished())
        loop.exec();
    if (Failed(pending.reply(), "rApp.PokazOkno('x')", r)) {
        release();
        return r;
    }
    Say("PokazOkno: zakończone");
    // The script's end releases the object (the add-on may have ended already).
    release();
    // Set only after every step that may not fail has passed.
    r.ok = true;
    return r;
}

// Example: errorName "org.freedesktop.DBus.Error.NoReply" at step "rApp.PokazOkno('x')" gives
// "Dodatek nie wykonał wywołania ERP rApp.PokazOkno('x') przez magistralę sesji: dodatek nie
// odpowiedział (…) [org.freedesktop.DBus.Error.NoReply]".
QString OpisBleduSkryptu(const ScriptPrintResult& r)
{
    const QString n = r.errorName;
    const QString bus = QStringLiteral("org.freedesktop.DBus.Error.");
    QString przyczyna;
    if (n == bus + "ServiceUnknown" || n == bus + "NameHasNoOwner")
        przyczyna = QStringLiteral("magistrala nie zna usługi QZ.QZ - w folderach usług, które czyta, nie ma pliku "
                                   "QZ.QZ.service (rejestracja: qz -regserverperuser)");
    else if (n.startsWith(bus + "Spawn."))
        przyczyna = QStringLiteral("program dodatku nie dał się uruchomić albo zakończył się, zanim zgłosił się na "
                                   "magistrali");
    else if (n == bus + "NoReply" || n == bus + "Timeout" || n == bus + "TimedOut")
        przyczyna = QStringLiteral("dodatek nie odpowiedział (zakończył się albo nie obsłużył wywołania)");
    else if (n == bus + "Disconnected" || n == bus + "NoServer" || n == bus + "NoNetwork")
        przyczyna = QStringLiteral("połączenie z magistralą sesji zostało przerwane");
    else if (n == bus + "UnknownObject" || n == bus + "UnknownMethod" || n == bus + "UnknownInterface" ||
             n == bus + "UnknownProperty")
        przyczyna = QStringLiteral("dodatek nie zna tego wywołania");
    else
        przyczyna = QStringLiteral("dodatek zgłosił błąd");
    // With an empty error name, no brackets are added.
    if (!n.isEmpty())
        przyczyna += " [" + n + "]";
    // Both a failed activation and a failed CreateObject record this step name, so both get the
    // start-up wording.
    if (r.failedStep.startsWith(QStringLiteral("new ActiveXObject")))
        return QStringLiteral("Nie udało się uruchomić dodatku przez magistralę sesji: ") + przyczyna;
    return QStringLiteral("Dodatek nie wykonał wywołania ERP %1 przez magistralę sesji: ").arg(r.failedStep) + przyczyna;
}
