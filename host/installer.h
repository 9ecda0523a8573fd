#pragma once
// Installation into the ERP: the dialog "Quzant OPTIMA - Instalacja modułu"
// asks for the database administrator's login and the password of the ERP's
// CDNOperator account; the installer stores that password scrambled in
// "pwd.txt" and writes the print set "Vantrel-ORV" with its two script prints,
// attached to every ERP window, into the ERP's configuration database.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TPusta;

// The ERP's per-user registry value naming the configuration database:
// "NET:<database>,<server>,NT=0".
extern const char* const KonfigConnectStrKey;    // "SOFTWARE\CDN\CDN Opt!ma\CDN Opt!ma\Login"
extern const char* const KonfigConnectStrValue;  // "KonfigConnectStr"

// The value's parts: the configuration database lies between the last ":" and
// the first ","; the server between the first and the second ",". A value
// without a ":", without two commas, or with its colon after the first comma
// gives empty names. Nothing is trimmed.
QString SerwerZKonfigConnectStr(const QString& value);
QString BazaKonfigZKonfigConnectStr(const QString& value);
// The same over the registry value as read now; SerwerZRejestru logs
// "res:" and the value as read.
QString SerwerZRejestru();
QString BazaKonfigZRejestru();

// The print set and its description as the installer writes them.
extern const char* const InstalledSetName;         // "Vantrel-ORV"
extern const char* const InstalledSetDescription;  // "Dodatkowe funkcje nakładki Quzant OPTIMA"

struct TInstallSettings {
    QString adminUser;      // the database administrator's login
    QString adminPassword;
    QString cdnOperatorPassword;
    QString server;         // as the registry names it
    QString database;       // the configuration database
};

enum class TInstallOutcome { Installed, AlreadyInstalled, Failed, Cancelled };

struct TInstallResult {
    TInstallOutcome outcome = TInstallOutcome::Failed;
    qint64 setId = 0;          // the set written, or the one found
    QString message;           // Failed: the error's message
    bool notConnected = false; // Failed because no connection could be opened
    QStringList log;           // the lines logged, in order
};

// The work of the installation without windows: a connection of its own to
// the configuration database, the rows written in one transaction (nothing
// when the set exists already, nothing left behind when a statement fails),
// then "pwd.txt" rewritten in DataDir (owner-only); a failed installation
// leaves "pwd.txt" as it was. The set takes the id after the largest of the
// user's sets, or, when a standard set holds that id, the id after the
// largest of all; the prints likewise. A failure's message names in Polish
// what could not be done. Every line goes to the program log and into the
// result; statements are logged before they run.
class TOptimaInstaller {
public:
    TInstallResult Run(const TInstallSettings& s);

    // The connection strings tried in order: the embedded SQLite file when
    // the server names a folder holding "<database>.db", then the two SQL
    // Server providers. Each entry: the provider's name for the log, the string.
    static QList<QPair<QString, QString>> ConnectionStrings(const TInstallSettings& s);
    // The message shown when no connection could be opened.
    static QString ConnectFailureMessage(const QString& error);
    // The message (empty when none) for a server that names a folder, as
    // the ERP stand-in's does, where that folder or "<database>.db" in it
    // is not there: nothing is tried then.
    static QString BrakBazyKonfiguracyjnej(const TInstallSettings& s);

private:
    void Log(const QString& line);
    TInstallResult result_;
};

// The installation dialog (objectName "ORV_ChFormReg").
class TORV_ChFormReg : public QDialog {
    Q_OBJECT
public:
    explicit TORV_ChFormReg(TPusta* obejscie, QWidget* owner = nullptr);

    QLineEdit* nazwa_uzytkownika = nullptr;
    QLineEdit* haslo_uzytkownika = nullptr;
    QComboBox* nazwa_serwera = nullptr;
    QComboBox* nazwa_bazy = nullptr;
    QLineEdit* haslo_cdno = nullptr;
    QPushButton* BTN1 = nullptr;

    static constexpr int ResultInstall = 21;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TPusta* obejscie_;
};

// The whole installation of a start by hand: the dialog, "pwd.txt", the rows,
// the message boxes. Returns what happened; the process goes on.
TInstallResult RunInstallInOptima();
// RunInstallInOptima, then the termination of the program in every case.
void InstallInOptima();
