#pragma once
// Module windows by class name, and how the host shows its windows modally.
//
// Registering a module window
// ---------------------------
// The dispatcher knows every window of its table by class name only
// ("TFrmVatR2VAT", "TFrmPDF2Vat", ...). A module makes its window known with
//
//     RegisterModuleWindow("TFrmVatR2VAT", [] { return new TFrmVatR2VAT(); });
//
// The factory creates the window without a parent (the application owns it)
// and may leave it hidden. A window that receives a document kind has a child
// QLineEdit (normally hidden) with objectName "RDOK"; the dispatcher writes the
// kind into it before the window is shown.
//
// Static libraries drop object files that nothing refers to, so registration
// from a static initialiser is not used. Instead each module library has one
// explicit registration routine in a header named <folder>/module_windows.h:
//
//     // vat_import/module_windows.h
//     void RegisterVatImportModuleWindows();   // calls RegisterModuleWindow once per window
//
// RegisterAllModuleWindows() (called once by the dispatcher before its first
// look-up) calls the routine of every library whose header exists. A window
// class that is not registered yet fails like a window that cannot be created.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

using ModuleWindowFactory = std::function<QWidget*()>;

// Registers (or replaces) the factory of a window class; returns the previous
// factory (empty when there was none). An empty factory removes the class.
ModuleWindowFactory RegisterModuleWindow(const QString& className, ModuleWindowFactory factory);
bool IsModuleWindowRegistered(const QString& className);
// The classes registered now, sorted by name.
QStringList RegisteredModuleWindowClasses();

// Creates a window of the class and keeps it as the class's program-wide
// window reference. Throws QzError when the class is not registered or its
// factory gives no window.
QWidget* CreateModuleWindow(const QString& className);
// The class's program-wide window reference: the last window created (null
// when none was created or it was freed).
QWidget* ModuleWindow(const QString& className);
// Frees every module window still alive (the program keeps them until it
// ends; a test process that opens many frees them between tests).
void FreeModuleWindows();

// Calls the registration routine of every module library (once per process).
void RegisterAllModuleWindows();

// Scripted answers for runs without a person (end-to-end tests): when the
// environment variable QZ_UI_SCRIPT names a file, the host's modal windows are
// answered from it instead of waiting. One command per line, used in order;
// empty lines and lines beginning with "#" are skipped:
//
//     wait 500       wait 500 ms before the next answer (default 200 ms)
//     select 3       press function button 3 of the next selection window
//     select close   close the next selection window with its close box
//     close          close the next other window (module window, unknown-id
//                    window, error report) once it is shown
//     file PATH      the next file dialog is answered with PATH (no dialog)
//     click NAME     click the button of that object name in the module
//                    window that is shown; the steps after it go on in the
//                    same window until one closes it
//
// When the script is used up, every further window is closed at once. While a
// script is active, message boxes are not shown: each is answered with its
// default button and its text goes to the program log ("Komunikat: ...").
struct UiScriptStep {
    QString command;  // "select" or "close"
    QString argument;
    int delayMs = 200;
};
bool UiScriptActive();
// The next step of the script (a used-up script gives "close"); none when no
// script is active.
std::optional<UiScriptStep> TakeUiScriptStep();
// Reloads the script from QZ_UI_SCRIPT (tests set the variable at run time).
void ReloadUiScript();
// When a script is active: file dialogs and message boxes are answered as
// described above for the rest of the process (the program calls it once at
// start-up).
void InstallUiScriptAnswers();

// Shows the window modally and returns when it has been closed (a QDialog
// through exec, with its result; any other window through an event loop that
// ends when the window is hidden or destroyed, with 0). `scripted` answers
// the window when a UI script is active; without it, a "close" step closes
// the window.
int ShowModalWindow(QWidget* w, std::function<void(QWidget*, const UiScriptStep&)> scripted = {});

// The modal windows that are shown now, outermost first.
QList<QPointer<QWidget>> OpenModalWindows();
