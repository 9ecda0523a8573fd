/*
 * Publishes one D-Bus object that reports a single fixed main window and logs the messages posted
 * to it. The stream operators send a window as a structure of three strings, and a list of windows
 * as an array of such structures. The constructor registers both types, so that the exported slots
 * can return them.
 */
#include "platform/erp/sim/simwindows.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <cstdio>

QDBusArgument& operator<<(QDBusArgument& a, const SimWindow& w)
{
    a.beginStructure();
    // The field order must be the same in both operators.
    a << w.handle << w.title << w.className;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, SimWindow& w)
{
    a.beginStructure();
    a >> w.handle >> w.title >> w.className;
    a.endStructure();
    return a;
}

SimWindows::SimWindows(QObject* parent) : QObject(parent)
{
    qDBusRegisterMetaType<SimWindow>();
    qDBusRegisterMetaType<SimWindowList>();
}

bool SimWindows::Publish(QDBusConnection bus)
{
    // The object is registered before the name is claimed. If the name is taken, the object is
    // removed again, so a failed Publish leaves nothing registered.
    if (!bus.registerObject("/Windows", this, QDBusConnection::ExportAllSlots))
        return false;
    if (!bus.registerService("QZ.OptimaSim")) {
        bus.unregisterObject("/Windows");
        return false;
    }
    return true;
}

SimWindow SimWindows::MainWindow()
{
    // The title carries "] Comarch ERP Optima", as the ERP's main window does.
    return {QStringLiteral("4097"), QStringLiteral("[DEMO - Firma demonstracyjna] Comarch ERP Optima"),
            QStringLiteral("TfrmMainOpt")};
}

SimWindowList SimWindows::ListWindows()
{
    return {MainWindow()};
}

bool SimWindows::PostMessage(const QString& handle, uint msg, qlonglong wParam, qlonglong lParam)
{
    // Only the main window's handle is known. The message is only printed, never delivered.
    const bool known = handle == MainWindow().handle;
    std::printf("PostMessage: handle=%s msg=%u wParam=%lld lParam=%lld%s\n", qPrintable(handle), msg, wParam, lParam,
                known ? "" : " (nieznane okno)");
    std::fflush(stdout);
    return known;
}
