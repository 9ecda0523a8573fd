#include "platform/erp/schema.h"

#include "core/qzerror.h"
#include "platform/db/sqldialect.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace erp {

void ApplySchema(QSqlDatabase db, SchemaKind kind)
{
    static const QRegularExpression createRe(R"(^(\s*--[^\n]*\n)*\s*CREATE\s+(UNIQUE\s+)?(TABLE|INDEX)\s+(?!IF\s))",
                                             QRegularExpression::CaseInsensitiveOption);
    if (!db.transaction())
        throw QzError("Nie można rozpocząć transakcji: " + db.lastError().text(), "EOleException");
    try {
        for (const auto& [file, text] : EmbeddedSchemaFiles()) {
            const SchemaKind fileKind = file.startsWith("config/")    ? SchemaKind::Config
                                        : file.startsWith("archive/") ? SchemaKind::Archive
                                                                      : SchemaKind::Company;
            if (fileKind != kind)
                continue;
            for (QString stmt : SplitSqlStatements(text)) {
                // Existing tables stay as they are.
                const auto m = createRe.match(stmt);
                if (m.hasMatch())
                    stmt.insert(m.capturedEnd(), "IF NOT EXISTS ");
                QSqlQuery q(db);
                if (!q.exec(stmt))
                    throw QzError(file + ": " + q.lastError().text(), "EOleException");
            }
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw QzError("Nie można zatwierdzić transakcji: " + db.lastError().text(), "EOleException");
}

}  // namespace erp
