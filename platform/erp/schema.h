#pragma once
// The stand-in's database schema: one DDL file per table under
// platform/erp/schema (company database) and schema/config (configuration
// database), built into the library.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace erp {

// Archive: the printout archive database "cdn_wydruki" (schema/archive).
enum class SchemaKind { Company, Config, Archive };

// (relative file name, DDL text) of every schema file.
QList<QPair<QString, QString>> EmbeddedSchemaFiles();

// The columns of a company table ("CDN.Kontrahenci") in the order the table
// has them; empty for a table it does not know.
const QStringList& TableColumns(const QString& table);

// The tables of the kind as the schema files name them ("CDN.VatNag").
QStringList SchemaTables(SchemaKind kind);

// Creates the tables of the kind that do not exist yet, in one transaction.
// Throws QzError.
void ApplySchema(QSqlDatabase db, SchemaKind kind);

}  // namespace erp
