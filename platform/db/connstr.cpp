#include "platform/db/connstr.h"

#include "common/core/qzerror.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QList<TConnStrEntry> ParseConnectionString(const QString& s)
{
    QList<TConnStrEntry> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        // key up to "=" (or a lone word up to ";")
        int start = i;
        while (i < n && s[i] != '=' && s[i] != ';')
            ++i;
        const QString key = s.mid(start, i - start).trimmed();
        if (i >= n || s[i] == ';') {
            ++i;
            if (!key.isEmpty())
                out.append({key, QString()});
            continue;
        }
        ++i;  // '='
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        QString value;
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            const QChar q = s[i++];
            bool closed = false;
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed)
                throw QzError("Niezamknięty cudzysłów w parametrach połączenia (klucz " + key + ")", "EOleException");
            while (i < n && s[i] != ';')
                ++i;
        } else {
            start = i;
            while (i < n && s[i] != ';')
                ++i;
            value = s.mid(start, i - start).trimmed();
        }
        ++i;  // ';'
        if (!key.isEmpty())
            out.append({key, value});
    }
    return out;
}

QString ConnStrValue(const QList<TConnStrEntry>& entries, const QString& key)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (it->key.compare(key, Qt::CaseInsensitive) == 0)
            return it->value;
    return QString();
}

bool ConnStrHas(const QList<TConnStrEntry>& entries, const QString& key)
{
    for (const auto& e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString MaskConnectionString(const QString& s)
{
    // A password value ends at ";" or at the quote that closes an enclosing
    // nested string; a quoted or braced value is masked whole.
    static const QRegularExpression re(
        R"((\b(?:password|pwd|jet oledb:database password)\s*=\s*)("(?:[^"]|"")*"|'(?:[^']|'')*'|\{[^}]*\}|[^;"']*))",
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    int last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart(2) - last);
        out += m.captured(2).isEmpty() ? QString() : QStringLiteral("***");
        last = m.capturedEnd(2);
    }
    out += s.mid(last);
    return out;
}

namespace {

QString OdbcQuote(const QString& v)
{
    if (v.contains(';') || v.contains('{') || v.contains('}') || v.startsWith(' ') || v.endsWith(' '))
        return "{" + QString(v).replace("}", "}}") + "}";
    return v;
}

QString FirstOf(const QList<TConnStrEntry>& e, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const QString v = ConnStrValue(e, QString::fromLatin1(k));
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

}  // namespace

QString QuoteConnStrValue(const QString& v)
{
    const bool plain = !v.contains(';') && !v.contains('"') && !v.contains('\'') && v == v.trimmed();
    if (plain)
        return v;
    QString q = v;
    q.replace("\"", "\"\"");
    return "\"" + q + "\"";
}

TDbTarget MapConnectionString(const QString& connStr, const QString& defaultDatabase)
{
    const auto e = ParseConnectionString(connStr);
    const QString provider = ConnStrValue(e, "Provider").trimmed();
    const QString p = provider.toLower();
    TDbTarget t;

    if (p == "qzsqlite" || p == "sqlite") {
        t.kind = TDbKind::SQLite;
        t.driver = "QSQLITE";
        const QString src = ConnStrValue(e, "Data Source").trimmed();
        if (src.isEmpty())
            throw QzError("Brak ścieżki pliku bazy danych (Data Source) w parametrach połączenia", "EOleException");
        QString file = src;
        if (QFileInfo(src).isDir()) {
            const QString db = !defaultDatabase.isEmpty() ? defaultDatabase : ConnStrValue(e, "Initial Catalog").trimmed();
            if (db.isEmpty())
                throw QzError("Brak nazwy bazy danych (Initial Catalog) w parametrach połączenia", "EOleException");
            if (db.contains('/') || db.contains("..") || db.contains(QChar(0)))
                throw QzError("Nieprawidłowa nazwa bazy danych: " + db, "EOleException");
            file = QDir(src).filePath(db + ".db");
        }
        t.databaseName = QDir::cleanPath(file);
        return t;
    }

    if (p.startsWith("sqloledb") || p.startsWith("sqlncli") || p.startsWith("msoledbsql")) {
        t.kind = TDbKind::SqlServer;
        t.driver = "QODBC";
        QString server = FirstOf(e, {"Data Source", "Server", "Address", "Addr"}).trimmed();
        if (server.isEmpty())
            throw QzError("Brak nazwy serwera (Data Source) w parametrach połączenia", "EOleException");
        if (server.startsWith("tcp:", Qt::CaseInsensitive))
            server = server.mid(4);
        QString port;
        const int comma = server.indexOf(',');
        if (comma >= 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        const QString db = !defaultDatabase.isEmpty() ? defaultDatabase : FirstOf(e, {"Initial Catalog", "Database"});
        QStringList parts{"DRIVER={FreeTDS}", "SERVER=" + OdbcQuote(server)};
        if (!port.isEmpty())
            parts << "PORT=" + OdbcQuote(port);
        if (!db.isEmpty())
            parts << "DATABASE=" + OdbcQuote(db);
        const QString integrated = ConnStrValue(e, "Integrated Security").toLower();
        if (integrated != "sspi" && integrated != "true" && integrated != "yes") {
            parts << "UID=" + OdbcQuote(ConnStrValue(e, "User ID"));
            parts << "PWD=" + OdbcQuote(ConnStrValue(e, "Password"));
        }
        parts << "ClientCharset=UTF-8";
        t.databaseName = parts.join(';') + ";";
        t.userName = ConnStrValue(e, "User ID");
        t.password = ConnStrValue(e, "Password");
        return t;
    }

    if (p.startsWith("postgresql") || p.startsWith("pgnp") || p == "npgsql") {
        t.kind = TDbKind::PostgreSql;
        t.driver = "QPSQL";
        QString host = FirstOf(e, {"Data Source", "Host", "Server"}).trimmed();
        const int colon = host.lastIndexOf(':');
        if (colon > 0 && !host.contains(']')) {
            t.port = host.mid(colon + 1).toInt();
            host = host.left(colon);
        }
        t.hostName = host;
        const QString port = ConnStrValue(e, "Port");
        if (!port.isEmpty())
            t.port = port.toInt();
        t.databaseName = !defaultDatabase.isEmpty() ? defaultDatabase : FirstOf(e, {"Initial Catalog", "Database"});
        t.userName = FirstOf(e, {"User ID", "Username", "User", "UID"});
        t.password = FirstOf(e, {"Password", "PWD"});
        if (t.databaseName.isEmpty())
            throw QzError("Brak nazwy bazy danych w parametrach połączenia", "EOleException");
        return t;
    }

    if (p.startsWith("msdasql") || (p.isEmpty() && (ConnStrHas(e, "DSN") || ConnStrHas(e, "Driver")))) {
        t.kind = TDbKind::Odbc;
        t.driver = "QODBC";
        const QString ext = ConnStrValue(e, "Extended Properties");
        if (!ext.isEmpty()) {
            t.databaseName = ext;
        } else {
            QStringList parts;
            for (const auto& x : e) {
                const QString k = x.key.toLower();
                if (k == "provider" || k == "persist security info" || k == "mode")
                    continue;
                parts << x.key + "=" + OdbcQuote(x.value);
            }
            t.databaseName = parts.join(';');
        }
        if (t.databaseName.trimmed().isEmpty())
            throw QzError("Brak parametrów ODBC w parametrach połączenia", "EOleException");
        return t;
    }

    if (provider.isEmpty())
        throw QzError("Brak dostawcy (Provider) w parametrach połączenia", "EOleException");
    throw QzError("Nieobsługiwany dostawca bazy danych: " + provider, "EOleException");
}
