#include "host/dispatch.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/zatrzymanie.h"
#include "host/app.h"
#include "host/changelog.h"
#include "host/comserver.h"
#include "host/dispatch_table.h"
#include "host/dummy.h"
#include "host/errorreport.h"
#include "host/selection_window.h"
#include "platform/shell/ui_service.h"
#include "platform/shell/window_registry.h"
#include "host/all_module_windows.h"
#include "platform/db/connstr.h"
#include "platform/erp/erpobject.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <algorithm>
#include <memory>
#include <vector>

#ifndef QZ_CDNOPERATOR_DEFAULT_PASSWORD
#error "QZ_CDNOPERATOR_DEFAULT_PASSWORD must be set by the build (host/CMakeLists.txt)"
#endif

namespace {

DispatchProcessHooks& processHooks()
{
    static DispatchProcessHooks h;
    return h;
}

// Invocations nest when the ERP calls again while a window of an earlier call
// is open (the call is served in that window's modal loop).
int invocationDepth = 0;
// Contexts released by a nested invocation while an outer one's window was
// still open; freed when the outermost invocation ends, so that no window
// ever works on freed memory.
std::vector<std::unique_ptr<TOptimaObj>> retiredContexts;
// The depths of the invocations whose windows a nested invocation closed when
// it ended: their work was stopped by the program, not by the user, and
// their callers are told so.
std::vector<int> endedByLaterInvocation;
// The runs stopped by the program (PrzebiegiZatrzymanePrzezProgram) when the
// innermost of those invocations that is still to end was last told: the
// invocations end innermost first, each after its own run stopped, so each
// compares with the count the one before it left.
int stoppedRunsSeen = 0;

// The password of the CDNOperator account: "pwd.txt" as the installer stored
// it, else the default.
QString operatorPassword()
{
    QFile f(DataDir + "/pwd.txt");
    if (f.open(QIODevice::ReadOnly))
        return UnscrambleStr(QString::fromLocal8Bit(f.readAll()).trimmed());
    LogToFile(QString::fromUtf8("Uwaga: używane domyślne hasło CDNOperator"));
    return DefaultCdnOperatorPassword();
}

void readDebugLevel()
{
    if (const std::optional<int> level = ReadDebugLevelFile()) {
        DebugLevel = *level;
        LogToFile("DEBUG: \"" + QString::number(DebugLevel) + "\"");
    }
}

void completeCompanyConnection()
{
    try {
        const erp::ObjectPtr login = OptimaObj->Login();
        if (!login)
            throw QzError(QString::fromUtf8("Brak obiektu logowania Optimy (nie przekazano sesji)"), "EOleError");
        const QVariant firm = login->Get("Firm");
        const QString server = erp::GetProperty(firm, "Server").toString();
        const QString database = erp::GetProperty(firm, "Database").toString();
        const QString connStr = erp::GetProperty(erp::GetProperty(firm, "Connection"), "ConnectionString").toString();
        if (DebugLevel >= 2) {
            LogToFile("OOlfs: \"" + server + "\"");
            LogToFile("OOlfb: \"" + database + "\"");
            LogToFile("OOlfccs: \"" + MaskConnectionString(connStr) + "\"");
        }
        if (connStr.contains("Password="))
            return;
        const QString completed = CompleteConnectionString(connStr, operatorPassword(), server, database);
        if (DebugLevel >= 2)
            LogToFile("OOacs_new: \"" + MaskConnectionString(completed) + "\"");
        OptimaObj->SetAdoConnectionString(completed);
        if (DM)
            DM->AC.SetConnectionString(completed);
        CompanyConnStr = completed;
        if (DM)
            DM->AC.SetDefaultDatabase(database);
    } catch (...) {
        LogToFile(QString::fromUtf8("Błąd autoryzacji O!: ") + DescribeException(std::current_exception()).message);
    }
}

void openModuleWindow(const DispatchFunction& f)
{
    if (f.pumpsFirst)
        QCoreApplication::processEvents();
    const QString cls = EffectiveWindowClass(f);
    QWidget* w = CreateModuleWindow(cls);
    if (w->isVisible())
        w->hide();
    if (!f.rdok.isEmpty()) {
        auto* rdok = w->findChild<QLineEdit*>("RDOK");
        if (!rdok)
            throw QzError("Okno " + cls + " nie ma pola RDOK", "EComponentError");
        rdok->setText(f.rdok);
    }
    SetApplicationTitle(w->windowTitle());
    ShowModalWindow(w);  // not freed: the window lives until the process ends
}

void showUnknownProcId(uint32_t procId)
{
    auto* w = new TDummy(nullptr);  // lives until the process ends, like the first one
    Dummy = w;
    if (w->isVisible())
        w->hide();
    const QString text = "Unknown ProcID=" + QString::number(procId);
    w->Label1->setText(text);
    w->Label1->adjustSize();
    LogToFile(text);
    ShowModalWindow(w);
}

void dispatch(uint32_t procId, TPusta* obejscie)
{
    const DispatchEntry* entry = FindDispatchEntry(procId);
    if (!entry) {
        showUnknownProcId(procId);
        return;
    }
    switch (entry->kind) {
    case DispatchKind::Choice: {
        const int choice = OknoWyboru(DispatchCaptions(*entry), obejscie);
        if (choice >= 1 && choice <= static_cast<int>(entry->functions.size()))
            openModuleWindow(entry->functions[static_cast<size_t>(choice - 1)]);
        break;
    }
    case DispatchKind::Direct:
        openModuleWindow(entry->functions.front());
        break;
    case DispatchKind::None:
        break;
    }
}

void teardown(std::unique_ptr<TPusta>& obejscie)
{
    LogToFile("QZ Window Closed.");
    obejscie.reset();
    if (OptimaObj) {
        std::unique_ptr<TOptimaObj> ctx(OptimaObj);
        OptimaObj = nullptr;
        if (invocationDepth > 1)
            retiredContexts.push_back(std::move(ctx));
    }
    if (invocationDepth <= 1)
        retiredContexts.clear();
    LogToFile("OptimaObj freed.");

    DispatchProcessHooks& h = processHooks();
    if (h.setUIInteractive)
        h.setUIInteractive(false);
    else
        SetUIInteractive(false);
    if (h.requestTermination)
        h.requestTermination();
    else
        RequestTermination();
    // An outer invocation's window still open ends as if cancelled; what it
    // was doing is stopped, and both its log and its caller say why.
    const QList<QPointer<QWidget>> outer = OpenModalWindows();
    bool any = false;
    for (const QPointer<QWidget>& w : outer)
        any = any || w;
    if (any && invocationDepth > 1) {
        LogToFile(QString::fromUtf8("Kolejne wywołanie dodatku z Optimy zakończyło się, gdy okno wcześniejszego "
                                    "wywołania było otwarte: zamykam to okno, a jego przetwarzanie zostanie przerwane."));
        SetClosingReason(QString::fromUtf8("okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy"));
        if (endedByLaterInvocation.empty())
            stoppedRunsSeen = PrzebiegiZatrzymanePrzezProgram();
        for (int d = 1; d < invocationDepth; ++d)
            endedByLaterInvocation.push_back(d);
    }
    for (const QPointer<QWidget>& w : outer)
        if (w)
            w->close();
    QCoreApplication::processEvents();
}

}  // namespace

QString DefaultCdnOperatorPassword()
{
    QSettings s(HostSettingsPath(), QSettings::IniFormat);
    return s.value("Optima/HasloDomyslneCDNOperator", QString::fromUtf8(QZ_CDNOPERATOR_DEFAULT_PASSWORD)).toString();
}

QString CompleteConnectionString(const QString& connStr, const QString& password, const QString& server,
                                 const QString& database)
{
    QString s = connStr;
    if (!s.isEmpty() && !s.endsWith(';'))
        s += ';';
    s += "Password=" + QuoteConnStrValue(password) + ";";
    s += "Extended Properties=\"Server=" + server + ";Database=" + database + "\";";
    return s;
}

DispatchProcessHooks SetDispatchProcessHooks(DispatchProcessHooks hooks)
{
    DispatchProcessHooks prev = std::move(processHooks());
    processHooks() = std::move(hooks);
    return prev;
}

void PokazOkno(const QString& aTytul)
{
    RegisterAllModuleWindows();
    auto obejscie = std::make_unique<TPusta>();
    LogToFile("PokazOkno invoked:" + aTytul);
    SetAppExceptionHandler(&HandleAppException);
    if (!OptimaObj)
        throw QzError(QString::fromUtf8("Brak kontekstu wywołania: PokazOkno wywołano bez wcześniejszego "
                                        "przekazania parametrów z Optimy"),
                      "EOleException", "E_UNEXPECTED");

    ++invocationDepth;
    struct DepthGuard {
        ~DepthGuard() { --invocationDepth; }
    } depthGuard;

    const uint32_t procId = OptimaObj->ProcID();
    LogToFile("Id=" + QString::number(procId));
    readDebugLevel();
    completeCompanyConnection();

    const int depth = invocationDepth;
    try {
        dispatch(procId, obejscie.get());
    } catch (...) {
        LogToFile("QZ Open Window Error, critical:" + DescribeException(std::current_exception()).message);
    }
    teardown(obejscie);
    // This invocation's window was closed by a later one: its caller learns
    // that the work did not end as the user wanted.
    const auto it = std::find(endedByLaterInvocation.begin(), endedByLaterInvocation.end(), depth);
    if (it != endedByLaterInvocation.end()) {
        endedByLaterInvocation.erase(std::remove(endedByLaterInvocation.begin(), endedByLaterInvocation.end(), depth),
                                     endedByLaterInvocation.end());
        if (endedByLaterInvocation.empty())
            SetClosingReason(QString());
        // A run that read its flag meanwhile was under way and stopped; a
        // window whose run had ended (or that had none) lost nothing.
        const bool stopped = PrzebiegiZatrzymanePrzezProgram() != stoppedRunsSeen;
        stoppedRunsSeen = PrzebiegiZatrzymanePrzezProgram();
        const QString text =
            stopped ? QString::fromUtf8(
                          "Przetwarzanie przerwane: okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z "
                          "Optimy. Sprawdź w dzienniku, co zostało zapisane, i uruchom je ponownie.")
                    : QString::fromUtf8(
                          "Okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy. Żadne przetwarzanie "
                          "w nim już nie trwało (zakończyło się wcześniej albo nie zostało uruchomione), więc nic "
                          "nie zostało przerwane i nie ma czego uruchamiać ponownie.");
        LogToFile("Id=" + QString::number(procId) + ": " + text);
        throw QzError(text, "EAbort", "E_ABORT");
    }
}
