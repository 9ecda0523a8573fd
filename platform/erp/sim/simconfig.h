#pragma once
// The stand-in's configuration database as the ERP's print menu reads it, and
// the per-user registry value that tells programs where that database is.
#include <QList>
#include <QString>

// The registry value of the ERP's login: "NET:" + configuration database +
// "," + server + ",NT=0". The stand-in's server is the folder of its files,
// its configuration database "config" (config.db there).
QString KonfigConnectStrFor(const QString& dir);
// Writes the value into the user's registry file (see core/sysutils.h).
void WriteKonfigConnectStr(const QString& dir);

// The launching script the stand-in's script runner understands (the one
// RunScriptPrint carries out), CR LF line ends.
QString RunnableScriptText();

struct SimScriptPrint {
    qint64 setId = 0;
    QString setName;
    qint64 printId = 0;
    QString printName;
    int selections = 0;    // Wdr_TypObslugiZaznaczen
    qint64 size = 0;       // Wdr_RozmiarDefinicji
    bool runnable = false; // Wdr_Definicja equals RunnableScriptText()
    int procId = 0;        // WdPZ_ProcID of the attachment (0: every window)
};

// The script prints (Wdr_Typ 12) of the sets attached to the window: sets
// attached with WdPZ_ProcID 0 (every window) or the window's id; window 0
// lists the prints of every attachment. Throws QzError.
QList<SimScriptPrint> ScriptPrintsOfWindow(const QString& configConnStr, int window);
