#pragma once
// What SQL Server gives the ERP's databases for free, registered on an SQLite
// connection: the text comparison of the ERP's databases and the few T-SQL
// functions the modules' SQL uses.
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
#include <QSqlDatabase>
#include <QStringView>

inline constexpr const char* kPolishCollation = "Polish_CI_AS";

// <0, 0, >0 as the collation orders the two texts.
int PolishCompare(QStringView a, QStringView b);
// The T-SQL LIKE match, case-insensitive. escape: 0 for none.
bool TSqlLike(QStringView text, QStringView pattern, QChar escape = QChar());

// Registers the collation and functions on an open QSQLITE connection.
// Throws QzError when the driver is not SQLite.
void RegisterSqlServerCompat(QSqlDatabase& db);
