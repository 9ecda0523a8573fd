/*
 * Implements the program's hidden main window, TDummy, and what it does when the program starts.
 * Construction logs the version and a line of machine details. With the argument "INSTALL", it
 * registers the automation server and asks the program to end. Otherwise Timer1, on its second
 * idle tick, shows the window and starts the elevated registration thread and the installation
 * into the ERP. It does nothing while a call from the ERP is being served. In a developer build
 * with the marker file, it enlarges the window to show the console and starts the inspector's
 * Timer2. SetHandStartHooks lets tests replace both start steps.
 */
#include "host/dummy.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/optimaobj.h"
#include "host/comserver.h"
#include "host/devconsole.h"
#include "host/hosthelpers.h"
#include "host/installer.h"
#include "platform/db/connstr.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/statvfs.h>

// The current main window. showUnknownProcId replaces it with a new TDummy, so the destructor
// clears it only when it still points at the window being destroyed.
TDummy* Dummy = nullptr;
// Counts Timer1 ticks that came while no call was served. FormCreate sets it back to zero.
int DummyTicks = 0;

namespace {
// QPointer turns null when the thread object is destroyed, so WaitForRunThread then returns at
// once instead of touching a freed object.
QPointer<TRunThread> gRunThread;
// Empty by default, so Timer1Timer runs StartRunThread and InstallInOptima.
HandStartHooks gHandStartHooks;
}

// The swap hands back the hooks that were in force, so a test can restore them afterwards.
HandStartHooks SetHandStartHooks(HandStartHooks hooks)
{
    std::swap(gHandStartHooks, hooks);
    return hooks;
}

namespace {

// The first IPv4 address of the machine that is not the loopback address
// (the address the machine's name resolves to on a plain installation);
// read from the interfaces, so no name service is asked.
QString MachineAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return QString();
    QString loopback, found;
    for (ifaddrs* i = list; i && found.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        char buf[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf))
            continue;
        // After conversion to host order, the top byte is the first octet; 127 marks the loopback
        // range.
        if (ntohl(in->sin_addr.s_addr) >> 24 == 127)
            loopback = QString::fromLatin1(buf);
        else
            found = QString::fromLatin1(buf);
    }
    freeifaddrs(list);
    return found.isEmpty() ? loopback : found;
}

// The file-system id of the root volume, the nearest thing to a volume serial.
QString VolumeSerial()
{
    // Returns empty when the root volume cannot be queried.
    struct statvfs st{};
    if (statvfs("/", &st) != 0)
        return QString();
    return QString::number(static_cast<qulonglong>(st.f_fsid));
}

// The kernel's version: major, minor and the rest (build).
void KernelVersion(QString& major, QString& minor, QString& build)
{
    const QString v = QSysInfo::kernelVersion();  // e.g. "6.1.0-18-amd64"
    // QStringList::value gives an empty string for a missing part. "6.1.0-18-amd64" gives major
    // "6", minor "1" and build "0-18-amd64", while "6" alone gives empty minor and build.
    const QStringList parts = v.split('.');
    major = parts.value(0);
    minor = parts.value(1);
    build = parts.size() > 2 ? QStringList(parts.mid(2)).join('.') : QString();
}

// The date separator of a short date format: its first character that is
// not a letter of the format.
QString DateSeparator(const QString& format)
{
    // The apostrophe is skipped because it quotes literal text in a Qt date format. "dd.MM.yyyy"
    // gives ".", "yyyy-MM-dd" gives "-", and a format made only of letters gives an empty string.
    for (QChar c : format)
        if (!c.isLetter() && c != '\'')
            return QString(c);
    return QString();
}

}  // namespace

// Decided when the program is compiled, through the QZ_DEVELOPER_BUILD define.
bool IsDeveloperBuild()
{
#ifdef QZ_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

// The marker only counts in a developer build. FormCreate and Timer1Timer check both conditions
// before showing developer controls.
QString DeveloperMarkerPath()
{
    return ProgramDir + "/dummy.cpp";
}

bool DeveloperMarkerExists()
{
    return QFileInfo::exists(DeveloperMarkerPath());
}

QString ProgramVersionText()
{
    return "QZ v" + GetExeVersionField(3);
}

QString MachineInfoLine()
{
    QString major, minor, build;
    KernelVersion(major, minor, build);
    const QLocale user = QLocale::system();
    const QString dateFormat = user.dateFormat(QLocale::ShortFormat);
    // The fields are separated by "|". The kernel's major and minor version form "osbuild", and
    // the remaining build part follows after an extra "|".
    return "INFO: comp name: " + QSysInfo::machineHostName() + "| ip:" + MachineAddress() + "| v:" + VolumeSerial()
           + "| osname:" + QSysInfo::prettyProductName() + "| osbuild:" + major + "." + minor + "|" + build
           + "| dateformat: " + dateFormat + "| datesep: " + DateSeparator(dateFormat)
           + "| decimalsep: " + user.decimalPoint();
}

QString InstalledScriptText()
{
    // Each line is joined with CRLF, including the last one. The text is shown read-only in Memo3.
    static const char* const lines[] = {
        "[SQL]",
        "@PAR ?@n5|ProcID|ProcID:0@? PAR@ ",
        "@PAR ?@n5|KontID|KontID:0@? PAR@ ",
        "@PAR ?@HS250|Filtr|Filtr:\"\"@? PAR@ ",
        "select id=??_DQ_Filtr",
        "[JS]",
        "var rApp;",
        "var sqlConn = new ActiveXObject('ADODB.Connection');",
        "sqlConn = Session.Connection;",
        "rApp = new ActiveXObject('QZ.QZ'); ",
        "rApp.AdoConnectionString=sqlConn.ConnectionString;",
        "rApp.ProcID=??ProcID;",
        "rApp.KontID=??KontID;",
        "rApp.Filtr=Recordset.Fields(0).Value;",
        "rApp.UstawSesje(CurrentSession);",
        "try \\{",
        "   rApp.UstawObiekt(CurrentObject);",
        "\\}",
        "catch( e)",
        "\\{",
        "// x",
        "\\}",
        "rApp.PokazOkno('x');",
    };
    QString s;
    for (const char* l : lines)
        s += QString::fromUtf8(l) + "\r\n";
    return s;
}

// With an owner, the window is still made a top-level window (Qt::Window) instead of a child
// widget. It is then marked as a fixed-size dialog without minimise or maximise buttons.
TDummy::TDummy(QWidget* owner) : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags())
{
    setWindowTitle("QZ");
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    QFont lf("Tahoma");
    lf.setPixelSize(12);
    Label1->setFont(lf);
    Label1->move(25, 40);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->move(8, 47);
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    Label3->move(8, 63);

    // Both buttons start hidden. FormCreate shows them only in a developer build with the marker
    // file.
    Button5 = new QPushButton("B", this);
    Button5->setObjectName("Button5");
    Button5->setGeometry(85, 0, 26, 21);
    Button5->hide();
    sendWCO = new QPushButton("send WCO", this);
    sendWCO->setObjectName("sendWCO");
    sendWCO->setGeometry(8, 1, 71, 20);
    sendWCO->hide();

    // Out of sight at the window's normal size; for display only.
    Memo3 = new QPlainTextEdit(this);
    Memo3->setObjectName("Memo3");
    Memo3->setGeometry(8, 277, 586, 109);
    Memo3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo3->setReadOnly(true);
    Memo3->setPlainText(InstalledScriptText());

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Timer1 acts on its second idle tick, so the installation starts about six seconds after the
    // window is created. Timer2 is not connected here; the developer console, attached only in a
    // developer build, drives the inspector with it.
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &TDummy::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(2000);

    // The developer console's controls lie outside the window's normal size.
    if (IsDeveloperBuild())
        AttachDeveloperConsole(this);

    // With "INSTALL", FormCreate requests termination, and Timer1 is then never started. The
    // console is attached first, so its controls exist before FormCreate sizes the window.
    FormCreate();
    if (!TerminationRequested())
        Timer1->start();

    // Placed at the centre of the desktop.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TDummy::~TDummy()
{
    LogToFile("dummy destroyed");
    if (Dummy == this)
        Dummy = nullptr;
}

qulonglong TDummy::Handle()
{
    return static_cast<qulonglong>(winId());
}

void TDummy::FormCreate()
{
    // Resetting the count means the installation always waits two more idle ticks from here.
    DummyTicks = 0;
    resize(300, 130);
    LogToFile(ProgramVersionText());
    QCoreApplication::processEvents();
    LogToFile(MachineInfoLine());

    // The comparison ignores letter case, which matches the "install" argument that TRunThread
    // passes when it restarts the program elevated. A failed registration is only logged;
    // termination is requested either way. The early return skips the title and hiding steps.
    if (FirstArgument().toUpper() == "INSTALL") {
        LogToFile("try to dllregserver at start h." + QString::number(Handle()));
        try {
            TComServer::UpdateRegistry(true, true, QCoreApplication::applicationFilePath());
        } catch (...) {
            LogToFile("DllRegisterServer nie powiodło się.");
        }
        RequestTermination();
        return;
    }

    DopiszWersjeDoTytulu(this);
    hide();
    QCoreApplication::processEvents();
    // Both conditions are needed: the marker file alone shows nothing outside a developer build.
    const bool developer = IsDeveloperBuild() && DeveloperMarkerExists();
    Button5->setVisible(developer);
    sendWCO->setVisible(developer);
}

void TDummy::FormShow()
{
    // The connection string is masked before it goes to the log.
    if (IsDeveloperBuild() && OptimaObj)
        LogToFile("ConnStr:" + MaskConnectionString(OptimaObj->AdoConnectionString()));
    try {
        // A failure here is only logged, so the window still opens.
        UstawNaPierwszymPlanie(this);
    } catch (...) {
        LogToFile("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: \""
                  + DescribeException(std::current_exception()).message + "\"");
    }
}

void TDummy::showEvent(QShowEvent* event)
{
    // FormShow runs on every show, after Qt's own handling.
    QWidget::showEvent(event);
    FormShow();
}

void TDummy::closeEvent(QCloseEvent* event)
{
    // The program is asked to end only when the close was accepted and mainWindow_ is set.
    QWidget::closeEvent(event);
    // Closing the program's main window ends the program.
    if (event->isAccepted() && mainWindow_)
        RequestTermination();
}

void TDummy::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole area is refilled with a gradient sized to the current height.
    p.fillRect(rect(), GradientOkna(height()));
}

void TDummy::Timer1Timer()
{
    // While a call of the ERP is served (or expected: the bus started the
    // program for a caller) the timer never acts.
    if (OptimaObj || StartedByAutomation())
        return;
    // Only ticks outside a call count, so the first one just returns and the second one acts.
    // Timer1 is stopped after acting, so the installation runs at most once per FormCreate.
    ++DummyTicks;
    if (DummyTicks < 2)
        return;
    try {
        show();
        Label1->setText("Moduł QZ - instalacja");
        Label1->adjustSize();
        LogToFile("self.visible...");
        Timer1->stop();
        QCoreApplication::processEvents();
        // Outside a developer build, the registration worker starts before the ERP installation,
        // and each step can be replaced separately by its hook. In a developer build nothing is
        // installed; with the marker file, the window grows to 890 by 500 to show the console, and
        // the inspector starts.
        if (!IsDeveloperBuild()) {
            const qulonglong h = Handle();
            LogToFile("try to run regserver thread. h." + QString::number(h));
            if (gHandStartHooks.startWorker)
                gHandStartHooks.startWorker(h);
            else
                StartRunThread(h);
            LogToFile("try to install in O! h." + QString::number(h));
            if (gHandStartHooks.install)
                gHandStartHooks.install();
            else
                InstallInOptima();
        } else if (DeveloperMarkerExists()) {
            resize(890, 500);
            Timer2->start();
        }
    } catch (...) {
    }
}

void StartRunThread(qulonglong handle)
{
    // The newest thread replaces any earlier one in gRunThread, so WaitForRunThread waits only for
    // the last one started.
    auto* t = new TRunThread(handle, QCoreApplication::applicationFilePath());
    gRunThread = t;
    t->start();
}

void WaitForRunThread(int ms)
{
    // Waits at most ms milliseconds. With no thread, or one already destroyed, it returns at once.
    if (gRunThread)
        gRunThread->wait(QDeadlineTimer(ms));
}

void TRunThread::run()
{
    try {
        LogToFile("try to regserver. h." + QString::number(handle_));
        // Starts this same program with "install", which FormCreate handles by registering the
        // server and ending. Any failure ends the thread without being logged.
        RunElevated(nullptr, program_, {"install"});
    } catch (...) {
    }
}
