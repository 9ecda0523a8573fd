#pragma once
// The change-history window (also the error report), the debug-level file
// "debug.txt" and the bare exception window of the developer console.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// A window colour written the Windows way (0x00BBGGRR) as a Qt colour.
QColor ColorFromWin(unsigned int bgr);

// A vertical gradient that fills its rectangle; windows put one behind their
// controls as background.
class TGradient : public QWidget {
public:
    TGradient(QWidget* parent, unsigned int startBgr, unsigned int endBgr);
    QColor StartColor() const { return start_; }
    QColor EndColor() const { return end_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor start_, end_;
};

// The colours of the program's window gradients.
constexpr unsigned int GradientStartColor = 16765829;
constexpr unsigned int GradientEndColor = 15370525;

// "debug.txt" in DataDir: the level as decimal text and a line break.
// Reading: the trimmed text as an integer, 0 when it is not one; no value
// when the file cannot be read.
std::optional<int> ReadDebugLevelFile();
// Replaces the file with the text and a line break (CR LF). False on failure.
bool WriteDebugLevelFile(const QString& text);

// Starts a desktop program with an argument vector, without waiting for it.
// False when it cannot be started. Tests replace the starter.
bool StartDetachedProcess(const QString& program, const QStringList& args);
using ProcessStarter = std::function<bool(const QString& program, const QStringList& args)>;
ProcessStarter SetProcessStarter(ProcessStarter starter);  // empty restores the real one

// The program's change history as shown in the window.
QString ChangeHistoryText();

class TORVChangeLog : public QDialog {
    Q_OBJECT
public:
    explicit TORVChangeLog(QWidget* owner = nullptr);

    // The tab position of each button is the debug level it writes.
    void Button1Click(QPushButton* sender);
    void Button2Click();
    void btnOKClick();

    TGradient* TloGradient;
    QPlainTextEdit* chg;
    QPushButton* Button1;
    QPushButton* Button4;
    QPushButton* Button3;
    QPushButton* Button2;
    QPushButton* btnOK;

    // The window of the last error report (each new report replaces it).
    static QPointer<TORVChangeLog>& ErrorReportWindow();
};

class TFrmExc : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExc(QWidget* owner = nullptr);
    // An application exception handler: shows the error in a message box.
    void HandleAppException(QObject* sender, std::exception_ptr e);

    TGradient* JvGradient1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
};
