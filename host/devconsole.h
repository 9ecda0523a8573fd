#pragma once
// The developer console: test controls on the hidden main window that open
// module windows without the ERP's dispatcher, post the ERP's main window
// message 0x1000 with a window id, try the ERP's print engines, split a
// sample line and show which of the program's widgets lies under the mouse.
// Only the developer build puts it on the window.
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TDummy;

// Splits a line by the delimited-text rules of a string list: fields
// separated by the delimiter or by blanks (any character up to " ") outside
// quotes; a field starting with the quote runs to the closing quote (a
// doubled quote inside stands for one); blanks around fields are skipped; a
// delimiter at the very end adds an empty field; an empty line gives none.
QStringList SplitDelimitedText(const QString& line, QChar delimiter = ',', QChar quote = '"');

class TDevConsole : public QObject {
    Q_OBJECT
public:
    explicit TDevConsole(TDummy* window);

    TDummy* window;
    QPushButton* btnRaZozIz;
    QPushButton* btnKod128;
    QPushButton* Button11;
    QPushButton* Button1;
    QPushButton* Button6;
    QPushButton* Button8;
    QPushButton* WybTow;
    QPushButton* Button2;
    QLineEdit* idproc;
    QLineEdit* parproc;
    QLineEdit* HaMagId;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QPushButton* GenRapPrint2;
    QPushButton* GRP3;
    QPushButton* Button13;
    QPushButton* Button10;
    QPushButton* Button4;
    QPushButton* Button7;
    QPushButton* Button16;
    QPushButton* Button3;
    QPushButton* Button9;
    QPushButton* Button12;
    QPushButton* BtnTestJson;
    QPushButton* GetParentWndID;
    QComboBox* ComboBox1;
    QPushButton* Button14;
    QPushButton* Button15;
    QCheckBox* cb_pokazuj_info_o_oknach;
    QPlainTextEdit* Memo2;
    QProgressBar* pg;

    // One tick of the window inspector (Timer2): with the box ticked, the
    // program's widget under the cursor is shown in Label1 to Label3.
    void Timer2Timer();
    // The inspector's report of the widget at a screen position.
    void InspectAt(const QPoint& globalPos);

private:
    void OpenModule(const QString& windowClass, const QString& rdok, const QString& logLine);
    void RunGuarded(const std::function<void()>& handler);
    void RunWProcId();
    void SplitMemoLine();
    void GenRapPrint2Click();
    void Grp3Click();
    void ReinitClick();
};

// Puts the console on the window (its Timer2 drives the inspector); the
// window keeps it. The console of a window, or null.
TDevConsole* AttachDeveloperConsole(TDummy* window);
TDevConsole* DeveloperConsole(TDummy* window);
