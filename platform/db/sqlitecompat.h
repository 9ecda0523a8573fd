#pragma once
// The SQL Server compatibility of the program's SQLite connections (what it
// holds: platform/db/sqlitefuncs.h).
#include "platform/db/sqlitefuncs.h"

#include <QSqlDatabase>

// Registers the collation and functions on an open QSQLITE connection.
// Throws QzError when the driver is not SQLite or a registration fails.
void RegisterSqlServerCompat(QSqlDatabase& db);
