#pragma once
// The dispatch table: for each ERP window id, the functions that the add-on
// offers there and the module window class of each.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct DispatchFunction {
    QString caption;      // button caption in the selection window (empty for a direct function)
    QString windowClass;  // module window class, found in the window registry
    QString rdok;         // document kind written into the window's RDOK field; empty: not written
    bool pumpsFirst = false;  // pending window events are processed before the window is created
};

enum class DispatchKind {
    Choice,  // the selection window offers the functions (also a single one)
    Direct,  // the one function opens without asking
    None,    // the id is known and opens nothing
};

struct DispatchEntry {
    uint32_t procId;
    DispatchKind kind;
    std::vector<DispatchFunction> functions;
};

// The whole table, in ascending order of window id.
const std::vector<DispatchEntry>& DispatchTable();
// The entry of a window id; null for an id the table does not know.
const DispatchEntry* FindDispatchEntry(uint32_t procId);
// The captions of an entry's functions, in order.
QStringList DispatchCaptions(const DispatchEntry& entry);

// The window class that a function opens in this installation: the SoftMedica
// import of window id 20100 opens the older TFrmRVAT_import in place of
// TFrmRVAT_import2 when the host settings file of DataDir says so
// ("qz_host.ini", section [Dispatch], StaryImportSoftMedica=1).
QString EffectiveWindowClass(const DispatchFunction& f);

// The host's settings file in DataDir.
QString HostSettingsPath();
