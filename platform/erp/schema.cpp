#include "platform/erp/schema.h"

#include "core/qzerror.h"
#include "platform/db/sqldialect.h"

#include <QHash>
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

const QStringList& TableColumns(const QString& table)
{
    static const QHash<QString, QStringList> all = [] {
        QHash<QString, QStringList> m;
        static const QRegularExpression create(R"(^(\s*--[^\n]*\n)*\s*CREATE\s+TABLE\s+([^\s(]+)\s*\()",
                                               QRegularExpression::CaseInsensitiveOption);
        for (const auto& [file, text] : EmbeddedSchemaFiles()) {
            if (file.startsWith("config/") || file.startsWith("archive/"))
                continue;
            for (const QString& stmt : SplitSqlStatements(text)) {
                const auto c = create.match(stmt);
                if (!c.hasMatch())
                    continue;
                QStringList cols;
                const QStringList lines = stmt.mid(c.capturedEnd()).split(u'\n');
                for (const QString& line : lines) {
                    QString name = line.trimmed().section(u' ', 0, 0);
                    if (name.endsWith(u','))
                        name.chop(1);
                    if (name.isEmpty() || name.startsWith(u')') || name.startsWith(u'-'))
                        continue;
                    static const QStringList notColumns = {"PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "CONSTRAINT"};
                    if (notColumns.contains(name.section(u'(', 0, 0), Qt::CaseInsensitive))
                        continue;
                    cols << name;
                }
                m.insert(c.captured(2).toLower(), cols);
            }
        }
        return m;
    }();
    static const QStringList none;
    const auto it = all.constFind(table.toLower());
    return it == all.cend() ? none : *it;
}

}  // namespace erp
