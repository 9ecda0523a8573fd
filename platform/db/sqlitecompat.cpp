/*
 * Registers the SQL Server compatibility collation and functions on a Qt SQLite connection,
 * reaching the raw sqlite3 handle through its driver and turning each failure into a QzError.
 */
#include "platform/db/sqlitecompat.h"

#include "core/qzerror.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

void RegisterSqlServerCompat(QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw QzError("Połączenie nie jest połączeniem SQLite", "EOleException");
    // The type name check above makes this cast valid: the variant holds a sqlite3 pointer, and a
    // null one is refused below.
    sqlite3* h = *static_cast<sqlite3* const*>(v.constData());
    if (!h)
        throw QzError("Połączenie SQLite nie jest otwarte", "EOleException");
    const char* failed = "";
    if (RegisterSqlServerFunctions(h, &failed) != SQLITE_OK)
        throw QzError(QString("Nie można zarejestrować %1 w SQLite: %2").arg(QString::fromUtf8(failed), sqlite3_errmsg(h)),
                      "EOleException");
}
