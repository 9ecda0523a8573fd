#include "platform/erp/schema.h"

#include "core/qzerror.h"
#include "platform/db/sqldialect.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace erp {

namespace {

// "CREATE TABLE name (" after any comment lines; the name is its group 2.
const QRegularExpression& CreateTable()
{
    static const QRegularExpression re(R"(^(\s*--[^\n]*\n)*\s*CREATE\s+TABLE\s+([^\s(]+)\s*\()",
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The column definitions of a CREATE TABLE's body (its lines after "("):
// each column's name and its definition, without the table's constraints.
QList<QPair<QString, QString>> ColumnDefinitions(const QString& body)
{
    QList<QPair<QString, QString>> cols;
    for (const QString& line : body.split(u'\n')) {
        QString def = line.trimmed();
        if (def.endsWith(u','))
            def.chop(1);
        const QString name = def.section(u' ', 0, 0);
        if (name.isEmpty() || name.startsWith(u')') || name.startsWith(u'-'))
            continue;
        static const QStringList notColumns = {"PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "CONSTRAINT"};
        if (notColumns.contains(name.section(u'(', 0, 0), Qt::CaseInsensitive))
            continue;
        cols.append({name, def});
    }
    return cols;
}

// The columns of `body` that the existing table lacks, added with their
// definitions. A table not there yet is left to its CREATE.
void AddMissingColumns(QSqlDatabase db, const QString& table, const QString& body, const QString& file)
{
    QSqlQuery have(db);
    if (!have.exec("select * from " + table + " limit 0"))
        return;
    const QSqlRecord columns = have.record();
    for (const auto& [name, def] : ColumnDefinitions(body)) {
        if (columns.contains(name))
            continue;
        QSqlQuery add(db);
        if (!add.exec("alter table " + table + " add column " + def))
            throw QzError(file + ": " + name + ": " + add.lastError().text(), "EOleException");
    }
}

// The statements of a schema file. A trigger's body holds statements of its
// own, each ended by ";": the pieces from "CREATE TRIGGER" to its "END" are
// one statement.
QStringList SchemaStatements(const QString& text)
{
    static const QRegularExpression trigger(R"(^(\s*--[^\n]*\n)*\s*CREATE\s+(TEMP\s+|TEMPORARY\s+)?TRIGGER\s)",
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(R"(\bEND\s*$)", QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    bool inTrigger = false;
    for (const QString& piece : SplitSqlStatements(text)) {
        if (inTrigger) {
            out.last() += u';' + piece;
        } else {
            out << piece;
            inTrigger = trigger.match(piece).hasMatch();
        }
        if (inTrigger && end.match(out.last()).hasMatch())
            inTrigger = false;
    }
    return out;
}

}  // namespace

namespace {

SchemaKind KindOfFile(const QString& file)
{
    return file.startsWith("config/")    ? SchemaKind::Config
           : file.startsWith("archive/") ? SchemaKind::Archive
                                         : SchemaKind::Company;
}

}  // namespace

QStringList SchemaTables(SchemaKind kind)
{
    QStringList out;
    for (const auto& [file, text] : EmbeddedSchemaFiles()) {
        if (KindOfFile(file) != kind)
            continue;
        for (const QString& stmt : SplitSqlStatements(text))
            if (const auto m = CreateTable().match(stmt); m.hasMatch())
                out << m.captured(2);
    }
    return out;
}

void ApplySchema(QSqlDatabase db, SchemaKind kind)
{
    const QRegularExpression& tableRe = CreateTable();
    static const QRegularExpression createRe(R"(^(\s*--[^\n]*\n)*\s*CREATE\s+(UNIQUE\s+)?(TABLE|INDEX)\s+(?!IF\s))",
                                             QRegularExpression::CaseInsensitiveOption);
    if (!db.transaction())
        throw QzError("Nie można rozpocząć transakcji: " + db.lastError().text(), "EOleException");
    try {
        for (const auto& [file, text] : EmbeddedSchemaFiles()) {
            if (KindOfFile(file) != kind)
                continue;
            for (QString stmt : SchemaStatements(text)) {
                // Existing tables keep their rows; a column added to the
                // table since the file was made is added to it (with its
                // default), so a company made by an earlier version still
                // answers every statement of this one.
                const auto m = createRe.match(stmt);
                if (m.hasMatch()) {
                    if (const auto t = tableRe.match(stmt); t.hasMatch())
                        AddMissingColumns(db, t.captured(2), stmt.mid(t.capturedEnd()), file);
                    stmt.insert(m.capturedEnd(), "IF NOT EXISTS ");
                }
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
    // Worked out a table at a time, when the object model first meets it,
    // from the file named after the table (each table has its own): a run
    // that works with a few tables does not parse the DDL of them all.
    // Every file is read only for a table no file is named after.
    static const QList<QPair<QString, QString>> files = EmbeddedSchemaFiles();
    static QMutex lock;
    static QHash<QString, std::shared_ptr<const QStringList>> known;  // lower-case name -> columns
    static bool everyFile = false;
    static const QStringList none;
    const QString key = table.toLower();
    QMutexLocker guard(&lock);
    auto found = [&key]() -> const QStringList* {
        const auto it = known.constFind(key);
        return it == known.cend() ? nullptr : it->get();
    };
    auto parse = [](const QString& text) {
        const QRegularExpression& create = CreateTable();
        for (const QString& stmt : SplitSqlStatements(text)) {
            const auto c = create.match(stmt);
            if (!c.hasMatch())
                continue;
            const QString name = c.captured(2).toLower();
            if (known.contains(name))
                continue;
            QStringList cols;
            for (const auto& col : ColumnDefinitions(stmt.mid(c.capturedEnd())))
                cols << col.first;
            known.insert(name, std::make_shared<const QStringList>(std::move(cols)));
        }
    };
    auto company = [](const QString& file) { return !file.startsWith("config/") && !file.startsWith("archive/"); };
    if (const QStringList* c = found())
        return *c;
    const QString own = key.section(u'.', -1) + ".sql";
    for (const auto& [file, text] : files)
        if (company(file) && file.compare(own, Qt::CaseInsensitive) == 0)
            parse(text);
    if (const QStringList* c = found())
        return *c;
    if (!everyFile) {
        everyFile = true;
        for (const auto& [file, text] : files)
            if (company(file))
                parse(text);
    }
    const QStringList* c = found();
    return c ? *c : none;
}

}  // namespace erp
