#pragma once
// Scripted answers for runs without a person (end-to-end runs, sample jobs):
// when the environment variable QZ_UI_SCRIPT names a file, the program's
// modal windows are answered from it instead of waiting. One step per line,
// used in order; empty lines and lines beginning with "#" are skipped.
//
// Steps that answer a window when it is shown:
//     wait 500        wait 500 ms before the next step (default 200 ms)
//     select 3        press function button 3 of the next selection window
//     select close    close the next selection window with its close box
//     close           close the window that is shown (module window,
//                     unknown-id window, error report)
// Steps inside the module window that is shown (they go on in the same window
// until one closes it; NAME is a control's object name):
//     click NAME          click a button
//     doubleclick NAME [TEXT]  double-click the item TEXT of a list, table
//                         or tree (or the control itself without TEXT)
//     type NAME TEXT      type TEXT into a field (text field, text box, number
//                         or date field, editable combo box); an empty TEXT
//                         empties the field
//     key NAME KEY        press a key in the control ("Return", "Down", "F2")
//     cell NAME ROW COLUMN TEXT  write TEXT into a cell of a table (row and
//                         column counted from 0), as a person edits it
//     pick NAME TEXT      choose the item TEXT of a combo box, a list, a
//                         table or tree (a row with a cell TEXT) or a tab bar;
//                         "#N" chooses the N-th item counted from 0
//     check NAME          tick a check box (or choose a radio button)
//     uncheck NAME        untick a check box
//     check NAME TEXT     tick the item TEXT of a list with check boxes
//     uncheck NAME TEXT   untick it
//     closelist NAME      close the drop-down list of a combo box (also
//                         written "hidepopup NAME")
//     copy PATH | FOLDER  save the file PATH into FOLDER under its own name,
//                         as a person saves a file received (again) into a
//                         watched folder; the folder is made when missing; a
//                         file of that name with other content there ends
//                         the run (the same content: nothing to do)
// Answers to the next file dialog the window opens (given before the step
// that opens it; no dialog is shown):
//     file PATH           a file (open or save) or a folder
//     files PATH | PATH   the files of a multi-file dialog ("|" between
//                         them, or blanks when the paths have none)
//     filter TEXT         the filter chosen in the dialog: its number (from 1)
//                         or a text in its name ("MT940", "*.csv")
//
// A step that cannot be carried out (no control of that name, a control that
// is disabled or hidden, an item that is not in the list, a drop-down list
// that is not open, an answer no file dialog asked for, an unknown step) ends
// the run: the error goes to the program log ("Skrypt UI przerwany: ..."),
// the window closes and every further window closes at once. When the
// script is used up, every further window is closed at once too. While a
// script is active, message boxes are not shown: each is answered with its
// default button and its text goes to the program log ("Komunikat: ...").
//
// No step depends on the machine's speed: "wait" is only a pause. A window's
// first step waits until the window is shown, its own start-up done (a
// window that connects to a database while it is shown takes longer on a
// slow or busy machine); a step on a control waits until the control is
// there, visible and enabled (a list filled, a button unlocked after a run).
// The wait is bounded: QZ_UI_SCRIPT_WAIT_MS milliseconds (default 60000);
// past it the step cannot be carried out and the run ends as above.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

struct UiScriptStep {
    QString command;  // "select", "close", "click", "type", ...
    QString argument;
    int delayMs = 200;
};
bool UiScriptActive();
// The next step of the script (a used-up or ended script gives "close");
// none when no script is active.
std::optional<UiScriptStep> TakeUiScriptStep();
// Reloads the script from QZ_UI_SCRIPT (tests set the variable at run time).
void ReloadUiScript();
// When a script is active: file dialogs and message boxes are answered as
// described above for the rest of the process (the program calls it once at
// start-up; a test that replaced the dialog service calls it again).
void InstallUiScriptAnswers();
// Runs one step in a module window that is shown; the window steps go on
// with the next step in the same window until one closes it.
void RunUiScriptWindowStep(QPointer<QWidget> target, const UiScriptStep& step);
// The first step of a window about to be shown: `act` runs it after the
// step's pause, once the window is shown and its own showing is over. A
// window that closes itself before that takes no step.
void RunUiScriptStepWhenShown(QWidget* window, const UiScriptStep& step,
                              std::function<void(QWidget*, const UiScriptStep&)> act);
// How long a step waits for its window or control (QZ_UI_SCRIPT_WAIT_MS).
int UiScriptWaitMs();
// Ends the run: logs "Skrypt UI przerwany: <reason>", drops the rest of the
// script and closes the window (when given).
void FailUiScript(QWidget* window, const QString& reason);
// The reason the run was ended with (empty while it goes on).
QString UiScriptError();
