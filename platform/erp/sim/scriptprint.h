#pragma once
// The launching script of the add-on's script print, as the ERP runs it when
// the user picks the print in a window: create "QZ.QZ", hand over the
// connection string, the window ids, the filter, the session and the current
// object, and call PokazOkno("x").
#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

struct ScriptPrintArgs {
    QString connectionString;  // the session's connection string
    qint32 procId = 0;         // the window id
    qint32 kontId = 0;
    QString filtr;             // the list filter
    QVariantMap session;       // descriptor of the session
    QVariantMap currentObject; // descriptor of the current object (empty: none)
};

struct ScriptPrintResult {
    bool ok = false;
    QString errorName;     // the D-Bus error of the failed step
    QString errorMessage;
    QString failedStep;
};

// Runs the script over `bus`, starting "QZ.QZ" by activation when nobody
// owns the name. PokazOkno waits without a time-out while the event loop
// keeps serving the bus. Steps are reported on standard output.
ScriptPrintResult RunScriptPrint(QDBusConnection bus, const ScriptPrintArgs& args);

// The one line a person reads when the script did not reach the add-on or
// the add-on did not answer: what failed and why, in Polish ("Nie udało się
// uruchomić dodatku przez magistralę sesji: ..."), the bus's error name in
// brackets for whoever reads further.
QString OpisBleduSkryptu(const ScriptPrintResult& r);
