#pragma once
// The modules write their SQL as the ERP's SQL Server would take it. This
// layer turns such a batch into the statements another engine runs, and
// replaces the ":name" parameters by positional ones.
//
// Done for SQLite and PostgreSQL:
//  - a batch is split at ";" into statements (run one after another; the rows
//    of the last statement that returns rows are the batch's result);
//  - "declare @v ..." lines are dropped and "set @v = <expr>" lines remembered:
//    every later "@v" of the batch stands for "(<expr>)";
//  - "+" next to a text literal, and the further "+" of that same expression,
//    join texts ("||");
//  - "select [distinct] top n ..." becomes "select [distinct] ... limit n";
//  - N'...' literals lose their N; CURRENT_TIMESTAMP is the local time
//    (GETDATE()).
// PostgreSQL also: [name] becomes name, ISNULL( becomes COALESCE(, GETDATE()
// becomes LOCALTIMESTAMP and SCOPE_IDENTITY() becomes lastval().
// For SQL Server the batch is left whole.
#include <QString>
#include <QStringList>

enum class TSqlDialect { SqlServer, SQLite, PostgreSql };

// Statements of a script or batch, split at ";" outside literals and comments
// (empty statements left out).
QStringList SplitSqlStatements(const QString& text);

QStringList TranslateSqlBatch(const QString& text, TSqlDialect dialect);

// The names of the ":name" parameters in order of appearance (each once).
QStringList SqlParamNames(const QString& text);

struct TPositionalSql {
    QString text;        // with "?" in place of every ":name"
    QStringList params;  // the name of each "?", in order (a name may repeat)
};
TPositionalSql ToPositionalParams(const QString& statement);
