#pragma once
// Small routines of the host that the module windows and the hidden main
// window share: filling an in-memory table from delimited lines, the log,
// starting the program again, the ERP's licence modules, joining a field
// buffer and dumping a query for the log.
#include "core/globals.h"
#include "core/sysutils.h"
#include "common/filldataset.h"
#include "common/sysutils_db.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QLinearGradient;
class QProgressBar;
class QWidget;
class TAdoQuery;
class TMemTable;

// The background of the program's own windows (the hidden main window, the
// installer's dialog): light blue at the top to blue at `height`.
QLinearGradient GradientOkna(int height);

// The program's first command-line argument; empty when there is none.
QString FirstArgument();


// One line in the program log; never throws.
void LogLine(const QString& text);

// Starts the program file again with the given arguments (an argument vector,
// never a shell command line). No elevation is needed here: registration is
// per user. True when the program was started.
bool RunElevated(QWidget* parent, const QString& file, const QStringList& parameters);

// True when the ERP login of the context's session reports module n as
// available (the login's Moduly answers exactly 1). Throws when the context has
// no session or the session no login; any error of the module query gives false.
bool IsOptimaModuleOn(int n);

// Slots 1 to n of the buffer, each followed by the separator (the last one too).
// n above 255 is taken as 255; n below 1 gives an empty text.
QString JoinFields(const TSplitFields& fields, int n, QChar separator);

// FindTopWindow is the one of core/sysutils.h.

// The query's parameters for the log, one line per parameter:
// [name]="value" followed by CR LF (a null value shows as empty).
QString QueryParamsToAnsiText(const TAdoQuery& query);
// QueryRowsToAnsiText is the one of common/sysutils_db.h.
