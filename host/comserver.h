#pragma once
// The automation server of the program on the D-Bus session bus: the
// well-known name "QZ.QZ", the class factory at "/QZ" (one new TQZ object per
// CreateObject), the start switches of the command line, the registration
// switches that write or remove the bus activation file, and the end of a
// process started by activation once its last object is released. A call
// that carries more than 1 MiB of text is refused with an error reply
// (QZ.QZ.Error.E_INVALIDARG); a process whose bus connection is lost ends,
// however it was started and whatever window is open.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

// The "interactive" flag of the server (true at start). PokazOkno clears it
// before it asks the program to end, so that ending while the caller still
// holds its object asks the user nothing. Nothing here asks the user
// anyway: a process started by activation ends with its last object
// whatever the flag says, and an ended process simply leaves the bus.
void SetUIInteractive(bool interactive);
bool UIInteractive();

// True when the process was started by bus activation ("-Embedding" or
// "-Automation" on the command line): no start by hand, the installer is
// never offered, and the release of the last object ends the process.
bool StartedByAutomation();

// Asks the main loop to end, as the application's Terminate does: every
// running event loop (modal windows included) returns, a loop opened later
// returns at once, and the start-up does not enter its loop any more.
void RequestTermination();
// True once termination has been requested.
bool TerminationRequested();

// How the command line started the process.
enum class TStartMode {
    Normal,               // by hand (or "INSTALL")
    Automation,           // by bus activation
    RegServer,            // write the machine-wide activation file, then end
    UnregServer,          // remove it, then end
    RegServerPerUser,     // write the user's activation file, then end
    UnregServerPerUser,   // remove it, then end
};

// Reads the switches: "/" or "-" followed by AUTOMATION, EMBEDDING, REGSERVER,
// UNREGSERVER, REGSERVERPERUSER or UNREGSERVERPERUSER, in any case, anywhere
// on the command line (the program's own name is not part of `args`).
TStartMode ParseStartMode(const QStringList& args);

class TQZ;

// The server object of the process (one instance, made by the start-up).
class TComServer : public QObject {
    Q_OBJECT
public:
    explicit TComServer(const QStringList& args, QObject* parent = nullptr);
    ~TComServer() override;

    static TComServer* Instance();
    static constexpr int ActivationIdleMs = 30000;

    TStartMode StartMode() const { return startMode_; }
    bool IsRegistrationSwitch() const;

    // Acts on a registration switch: writes or removes the activation file
    // of "QZ.QZ" (per user or machine-wide) whose Exec line starts `program`
    // (absolute path) with "-Embedding". Returns the process exit code; errors
    // of removing are ignored, errors of writing are logged and reported.
    int UpdateRegistration(const QString& program);
    // Writes (register) or removes the activation file; throws QzError when
    // writing fails. Used by the switches and by the install mode.
    static void UpdateRegistry(bool registerServer, bool perUser, const QString& program);

    // Registers the class factory object and the name "QZ.QZ" on the bus.
    // False (nothing registered) when the bus or the name is not available.
    // A process started by activation that gets no object within
    // ActivationIdleMs ends (the bus starts it for any message to the name).
    bool RegisterOnBus(const QDBusConnection& bus);
    // Gives up the name and the objects (the pending replies are flushed first).
    void UnregisterFromBus();
    bool Registered() const { return registered_; }
    QDBusConnection Bus() const { return bus_; }

    // Object bookkeeping of the class factory.
    QString CreateObject(const QString& owner);  // returns the new object path
    void ReleaseObject(const QString& path);     // throws QzError for an unknown path
    QString OwnerOf(const QString& path) const;
    int ObjectCount() const { return static_cast<int>(objects_.size()); }
    QStringList ObjectPaths() const;

signals:
    // Emitted when the last object was released.
    void LastReleased();

private slots:
    void CallerLeft(const QString& service);
    void BusDisconnected();

private:
    struct Entry {
        QString path;
        QString owner;
        TQZ* object = nullptr;
    };
    void ReleaseEntry(size_t index);

    TStartMode startMode_;
    QDBusConnection bus_;
    bool registered_ = false;
    bool everCreated_ = false;
    quint64 nextId_ = 1;
    std::vector<Entry> objects_;
    class QDBusServiceWatcher* watcher_ = nullptr;
    class TClassFactory* factory_ = nullptr;
};
