#pragma once
// What SQL Server gives the ERP's databases for free, for SQLite: the text
// comparison of the ERP's databases and the few T-SQL functions the modules'
// SQL uses. The program registers them on its connections
// (RegisterSqlServerCompat); the loadable extension qz_sqlite registers the
// same on a connection of any SQLite program (the sqlite3 shell's ".load").
//
// Collation "Polish_CI_AS" (declared on the ERP's text columns in the schema):
// case-insensitive, accent-sensitive, Polish alphabetical order (a ą b c ć ...
// l ł ... z ź ż), trailing blanks ignored. LIKE is replaced by a
// case-insensitive one (Polish letters included) with the T-SQL wildcards
// % _ [abc] [a-z] [^abc]. UPPER/LOWER know every letter. Functions: ISNULL
// (named tsql_isnull),
// GETDATE (local time, "yyyy-MM-dd hh:mm:ss.zzz"), LEN (without trailing
// blanks), LEFT and RIGHT (tsql_left/tsql_right; the dialect layer renames
// the calls), SCOPE_IDENTITY (the last id inserted on the connection).
#include <QStringView>

struct sqlite3;

inline constexpr const char* kPolishCollation = "Polish_CI_AS";

// <0, 0, >0 as the collation orders the two texts.
int PolishCompare(QStringView a, QStringView b);
// The T-SQL LIKE match, case-insensitive. escape: 0 for none.
bool TSqlLike(QStringView text, QStringView pattern, QChar escape = QChar());

// Registers the collation and the functions on an open SQLite connection.
// Returns SQLITE_OK, or SQLite's error code with *failed (when given) naming
// what could not be registered.
int RegisterSqlServerFunctions(sqlite3* h, const char** failed);
