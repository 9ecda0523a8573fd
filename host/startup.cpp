#include "host/startup.h"

#include "platform/db/sqlitelocks.h"
#include "platform/shell/log_warning.h"
#include "platform/shell/ui_service.h"
#include "platform/shell/window_registry.h"
#include "platform/shell/uiscript.h"
#include "host/all_module_windows.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "host/app.h"
#include "host/comserver.h"
#include "host/dummy.h"
#include "host/sygnaly.h"
#include "platform/shell/translations.h"

#include <QDBusConnection>
#include <QDir>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>

void SetProcessDecimalSeparator()
{
    QLocale::setDefault(QLocale::c());
    // The widget library set the C library's locale from the environment;
    // only the numeric part goes back to "C". The C++ streams follow the same
    // rule (the user's locale with the numeric part of "C"); setting the C++
    // global locale sets the C library's categories to the same names.
    std::setlocale(LC_NUMERIC, "C");
    try {
        std::locale::global(std::locale(std::locale(""), std::locale::classic(), std::locale::numeric));
    } catch (...) {
        // The environment names a locale the system lacks: the streams keep
        // the classic locale, which writes "." as well.
    }
    std::setlocale(LC_NUMERIC, "C");
}

namespace {

const char* const kBrakEkranu =
    "QZ: brak ekranu - nie ustawiono zmiennej DISPLAY ani WAYLAND_DISPLAY albo nie można połączyć się z ekranem, "
    "więc okna dodatku nie mogą się pokazać. Uruchom program w sesji graficznej (rejestracja, \"qz "
    "-regserverperuser\" i \"qz INSTALL\", ekranu nie potrzebuje).\n";

QtMessageHandler gPoprzedniaObsluga = nullptr;

// Qt ends a program whose windowing system cannot be reached with an English
// message and an abort; the person reads why in Polish, and the program ends
// with a status of its own.
void ObsluzKomunikatQt(QtMsgType typ, const QMessageLogContext& kontekst, const QString& tekst)
{
    if (typ == QtFatalMsg && tekst.contains(QLatin1String("platform plugin"))) {
        std::fputs(kBrakEkranu, stderr);
        std::fflush(stderr);
        std::_Exit(kBezEkranu);
    }
    if (gPoprzedniaObsluga)
        gPoprzedniaObsluga(typ, kontekst, tekst);
}

bool EkranUstawiony()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int QzMain(int argc, char** argv)
{
    // Registration ("-regserverperuser" and the other switches, "install"
    // as the first argument) shows no window and needs no display: it always
    // runs on the windowless platform, decided before the application is
    // made - a display named but unreachable (a stale SSH forwarding) would
    // end the program before it registers. Anything else needs a display;
    // without one the program says so and ends.
    QStringList argumenty;
    for (int i = 1; i < argc; ++i)
        argumenty << QString::fromLocal8Bit(argv[i]);
    const TStartMode tryb = ParseStartMode(argumenty);
    const bool rejestracja = tryb == TStartMode::RegServer || tryb == TStartMode::UnregServer ||
                             tryb == TStartMode::RegServerPerUser || tryb == TStartMode::UnregServerPerUser ||
                             (!argumenty.isEmpty() && argumenty.first().toUpper() == QLatin1String("INSTALL"));
    if (rejestracja) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!EkranUstawiony()) {
        std::fputs(kBrakEkranu, stderr);
        return kBezEkranu;
    }
    gPoprzedniaObsluga = qInstallMessageHandler(ObsluzKomunikatQt);

    // The shared settings first: the log day is empty before anything logs.
    LogDate.clear();
    SplitFields.Clear();
    SplitFields2.Clear();

    // Everything the add-on writes (the log, working copies, printed
    // documents, settings) holds company data: owner-only from the first file.
    RestrictNewFilesToOwner();
    // Before any database is opened: no descriptor opened and closed
    // elsewhere in the process may drop the databases' locks.
    InstallSqliteOfdLocks();
    QzApplication app(argc, argv);
    qInstallMessageHandler(gPoprzedniaObsluga);
    // Modal windows come and go while the main window stays hidden; only a
    // termination request ends the program.
    app.setQuitOnLastWindowClosed(false);
    SetProcessDecimalSeparator();
    if (!InstallPolishTranslations(app))
        LogToFile("QZ:Init:Brak polskich tłumaczeń Qt (pakiet qt6-translations-l10n)");

    // The server reads its switches from the command line.
    TComServer server(app.arguments().mid(1));

    // Program folders and the log; a log that cannot be written is told,
    // but only once the name on the bus is taken (below).
    WstrzymajBledyZapisuDziennika();
    InitProgramFolders();
    PrepareLogFolders();
    QDir::setCurrent(DataDir);

    // A registration switch writes or removes the activation file and ends
    // the process here, without any window.
    if (server.IsRegistrationSwitch())
        return server.UpdateRegistration(QCoreApplication::applicationFilePath());

    // A signal that ends the program is handled in the loop, so that the
    // program ends as after the ERP's last call, and the log says so.
    ZainstalujObslugeSygnalow(&app);

    SetApplicationTitle(QStringLiteral("QZ"));
    // A run answered by a script (no person at the screen) gets its dialogs
    // answered too.
    InstallUiScriptAnswers();

    // Every module window is known from the start, so that the developer
    // console opens them as the dispatcher does.
    RegisterAllModuleWindows();

    // The hidden main window, then the data module; calls of the bus are
    // served only once both exist, so the server registers after them.
    TDummy* mainWindow = new TDummy();
    mainWindow->SetMainWindow(true);
    Dummy = mainWindow;
    if (!DM)
        DM = new TDM();

    int rc = 0;
    if (!TerminationRequested()) {
        if (!server.RegisterOnBus(QDBusConnection::sessionBus())) {
            LogToFile("QZ:Init:ComServer creation failed");
            // Started by the bus for a name it did not get (taken by another
            // QZ, or no bus): no call can reach it, so it ends at once
            // instead of waiting without a name.
            if (StartedByAutomation()) {
                if (!QDBusConnection::sessionBus().isConnected())
                    LogToFile(QString::fromUtf8("QZ: uruchomiony przez magistralę sesji, lecz nie można się z nią "
                                                "połączyć - koniec."));
                rc = 1;
                RequestTermination();
            }
        }
    }
    // Started by the ERP, the warning comes over the window its call opens;
    // started by hand, at once.
    ZwolnijBledyZapisuDziennika(StartedByAutomation());

    if (!TerminationRequested())
        rc = app.exec();

    // The end: the bus first (the last replies are flushed), then the
    // windows and the data module.
    server.UnregisterFromBus();
    WaitForRunThread();
    if (Dummy != mainWindow)
        delete Dummy;  // the dispatcher's window for an unknown window id
    delete mainWindow;
    Dummy = nullptr;
    delete DM;
    DM = nullptr;
    SplitFields.Clear();
    SplitFields2.Clear();
    if (const QString sygnal = SygnalZakonczenia(); !sygnal.isEmpty())
        LogToFile("Program zakończony sygnałem " + sygnal + ".");
    return rc;
}
