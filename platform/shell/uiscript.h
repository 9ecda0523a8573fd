#pragma once
// Scripted answers for runs without a person (end-to-end tests): when the
// environment variable QZ_UI_SCRIPT names a file, the program's modal windows
// are answered from it instead of waiting. One command per line, used in
// order; empty lines and lines beginning with "#" are skipped:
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
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

struct UiScriptStep {
    QString command;  // "select", "close", "file", "click", ...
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
// Runs one step in a module window that is shown; the window steps go on
// with the next step in the same window until one closes it.
void RunUiScriptWindowStep(QPointer<QWidget> target, const UiScriptStep& step);
