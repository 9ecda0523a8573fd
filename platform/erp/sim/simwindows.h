#pragma once
// The ERP's windows as the add-on reaches them over the bus: service
// "QZ.OptimaSim", object "/Windows", interface "QZ.OptimaSim.Windows".
#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

struct SimWindow {
    QString handle;
    QString title;
    QString className;
};
Q_DECLARE_METATYPE(SimWindow)
QDBusArgument& operator<<(QDBusArgument& a, const SimWindow& w);
const QDBusArgument& operator>>(const QDBusArgument& a, SimWindow& w);
using SimWindowList = QList<SimWindow>;
Q_DECLARE_METATYPE(SimWindowList)

class SimWindows : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QZ.OptimaSim.Windows")
public:
    explicit SimWindows(QObject* parent = nullptr);

    // Registers the types, the object and the service name on the bus.
    // False when the name is taken (another stand-in serves it).
    bool Publish(QDBusConnection bus);

    static SimWindow MainWindow();

public slots:
    // The top-level windows, topmost first: handle, title, class.
    SimWindowList ListWindows();
    // Posts a message to a window; true when the window exists. The message
    // is written to standard output.
    bool PostMessage(const QString& handle, uint msg, qlonglong wParam, qlonglong lParam);
};
