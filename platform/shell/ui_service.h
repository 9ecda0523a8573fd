#pragma once
// Message boxes and file dialogs go through one service so that tests can
// replace it: a scripted service records what would have been shown and
// answers as told; nothing in a test waits for a person.
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
class QFileDialog;
class QFileInfo;

class UiService {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    // Standard answers, as the buttons of a message box.
    enum Button { Ok = 1, Cancel = 2, Yes = 4, No = 8 };

    virtual ~UiService() = default;
    // Shows a modal message; `buttons` is an or-ed set of Button; returns the
    // chosen one. Every box's title and text pass one sanitiser here
    // (TekstDoOkna): text read from a file never puts a control character
    // into a box.
    int Message(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons);
    // File dialogs; empty result (or list) when cancelled.
    virtual QString OpenFile(QWidget* parent, const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFile(QWidget* parent, const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& dir) = 0;
    // An open-file dialog whose filters (";;" between them) are told apart:
    // *filterIndex gets the 1-based index of the filter the user had chosen.
    // The default asks OpenFile and reports filter 1.
    virtual QString OpenFileFiltered(QWidget* parent, const QString& title, const QString& dir, const QString& filter,
                                     int* filterIndex)
    {
        if (filterIndex)
            *filterIndex = 1;
        return OpenFile(parent, title, dir, filter);
    }

protected:
    // The box itself, with the sanitised texts.
    virtual int ShowMessage(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons) = 0;
};

// The application's title (the title of the module window in use, "QZ"
// before one opens): the title of the add-on's own message boxes. It is not
// Qt's display name, which Qt appends to every window's title.
// From now on a log line that cannot be written (its disk full) is told in
// a warning box over the window in front, once for each spell of failure,
// on the window thread as soon as it processes its events.
void PokazujBledyZapisuDziennika();

QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The service in use (the real Qt dialogs unless a test installed another).
UiService& Ui();
// Sets a file dialog up so that it never reads the content of the files it
// lists (Qt's own dialog, icons and types from the name and status only):
// every file dialog of the program goes through it.
void PrepareFileDialog(QFileDialog& dlg);
// The text of the size (column 1) or date (column 3) of a file dialog's list
// in Polish ("1,5 KB", "14.12.2026 09:30").
QString PolishFileColumn(int column, const QFileInfo& info);
// The folder a file dialog of `parent`'s window opens in when the window asks
// for `asked`: that folder when the window chose one of its own; else the
// folder of the last file chosen in that window; else the folder of the files
// to import (qz_host.ini [Pliki] Folder, the demo's sample files); else home.
QString StartFolder(QWidget* parent, const QString& asked);
// Notes the folder of a file (or a folder) chosen in `parent`'s window.
void RememberFolder(QWidget* parent, const QString& chosen, bool isFolder);
// Installs a replacement (null restores the real dialogs); returns the previous one.
std::shared_ptr<UiService> SetUiService(std::shared_ptr<UiService> s);

// A replacement for tests: records every call and answers from queues.
class ScriptedUi : public UiService {
public:
    struct Shown {
        QString kind;   // "message", "open", "openMany", "save", "folder"
        QString title;
        QString text;   // message text or dialog filter
        Icon icon = Icon::None;
        int buttons = 0;
        QString dir = {};  // the folder a file dialog opens in
    };
    QList<Shown> shown;
    QList<int> messageAnswers;     // next answers of Message (default: Ok, or Yes when offered)
    QStringList fileAnswers;       // next answers of OpenFile/SaveFile/ChooseFolder
    QList<QStringList> filesAnswers;
    QList<int> filterAnswers;      // next filter indexes of OpenFileFiltered (default 1)

    int ShowMessage(QWidget*, const QString& title, const QString& text, Icon icon, int buttons) override;
    QString OpenFile(QWidget*, const QString& title, const QString& dir, const QString& filter) override;
    QStringList OpenFiles(QWidget*, const QString& title, const QString& dir, const QString& filter) override;
    QString SaveFile(QWidget*, const QString& title, const QString& dir, const QString& filter) override;
    QString ChooseFolder(QWidget*, const QString& title, const QString& dir) override;
    QString OpenFileFiltered(QWidget*, const QString& title, const QString& dir, const QString& filter,
                             int* filterIndex) override;
};
