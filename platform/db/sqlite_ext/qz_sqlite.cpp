// The loadable SQLite extension qz_sqlite: the ERP databases' collation
// Polish_CI_AS, the Polish LIKE, UPPER/LOWER and the T-SQL functions, for a
// person who opens a company database in the sqlite3 shell:
//     sqlite3 company.db -cmd '.load /path/to/qz_sqlite'
// The functions are the program's own (platform/db/sqlitefuncs.cpp, compiled
// into this library with QZ_SQLITE_EXTENSION).
#include "platform/db/sqlitefuncs.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

// The entry point SQLite derives from the file name "qz_sqlite".
extern "C" __attribute__((visibility("default"))) int sqlite3_qzsqlite_init(sqlite3* db, char** pzErrMsg,
                                                                             const sqlite3_api_routines* pApi)
{
    SQLITE_EXTENSION_INIT2(pApi);
    const char* failed = "";
    const int rc = RegisterSqlServerFunctions(db, &failed);
    if (rc != SQLITE_OK && pzErrMsg)
        *pzErrMsg = sqlite3_mprintf("qz_sqlite: cannot register %s: %s", failed, sqlite3_errmsg(db));
    return rc;
}
