#pragma once
// Module windows by class name, and how the program shows its windows modally.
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
// The program calls every library's routine once at start-up (the one list of
// them is host/all_module_windows.cpp). A window class that is not registered
// fails like a window that cannot be created.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

struct UiScriptStep;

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

// Shows the window modally and returns when it has been closed (a QDialog
// through exec, with its result; any other window through an event loop that
// ends when the window is hidden or destroyed, with 0). When a UI script is
// active (platform/shell/uiscript.h), the window is answered from it once
// it is shown: `scripted` answers the window's first step; without it, the
// script's own window steps run in the window.
int ShowModalWindow(QWidget* w, std::function<void(QWidget*, const UiScriptStep&)> scripted = {});

// The modal windows that are shown now, outermost first.
QList<QPointer<QWidget>> OpenModalWindows();

// Why the program (not the user) closes the open windows, while it does:
// a stopped run names it instead of the user's request. Empty otherwise.
void SetClosingReason(const QString& reason);
QString ClosingReason();
