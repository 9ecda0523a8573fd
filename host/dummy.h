#pragma once
// The program's hidden main window: it logs the version and the machine at
// creation, registers the server in install mode ("INSTALL"), offers the
// installation when the program was started by hand, and is the window the
// dispatcher shows for a window id it does not know.
#include <QString>
#include <QThread>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TDummy : public QWidget {
    Q_OBJECT
public:
    explicit TDummy(QWidget* owner = nullptr);
    ~TDummy() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* sendWCO = nullptr;

    // The handle of the window as the log shows it.
    qulonglong Handle();
    // The program's main window: closing it ends the program. The start-up
    // marks the window it makes; others (the dispatcher's) only close.
    void SetMainWindow(bool main) { mainWindow_ = main; }

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
    void FormShow();

    bool mainWindow_ = false;
};

// The window made by the start-up (the dispatcher may store another one here).
extern TDummy* Dummy;
// The tick counter of Timer1 (program-wide, set to 0 by every new window).
extern int DummyTicks;

// The worker thread that starts the program once more with "install".
class TRunThread : public QThread {
public:
    TRunThread(qulonglong handle, QString program) : handle_(handle), program_(std::move(program)) {}

protected:
    void run() override;

private:
    qulonglong handle_;
    QString program_;
};

// Starts a worker thread that starts the program once more with "install"
// (never freed; the end of the program waits for the last one started).
void StartRunThread(qulonglong handle);
// What the second tick of a start by hand does once the window shows
// "Moduł QZ - instalacja": start the worker (StartRunThread) and run the
// installation, which ends the program (InstallInOptima). Tests replace
// them, since a test may neither start its own program again nor end
// itself; empty functions restore the program's own. Answers the hooks
// replaced.
struct HandStartHooks {
    std::function<void(qulonglong handle)> startWorker;
    std::function<void()> install;
};
HandStartHooks SetHandStartHooks(HandStartHooks hooks);
// Waits (at most `ms`) for a worker thread that is still starting the
// program, so that the process does not end under it.
void WaitForRunThread(int ms = 5000);

// The developer build (CMake option QZ_DEVELOPER_BUILD) stands where the
// program file name "QZ.EXE" stood: no installation, the developer console.
bool IsDeveloperBuild();
// The developer marker file: the hidden window's source file lying beside the program.
QString DeveloperMarkerPath();
bool DeveloperMarkerExists();

// "QZ v" and the version of the program file.
QString ProgramVersionText();
// The machine-information line ("INFO: comp name: ...").
QString MachineInfoLine();

// The launching script of the ERP's script print that the installer writes
// into the configuration database (543 characters, CR LF line ends).
QString InstalledScriptText();
