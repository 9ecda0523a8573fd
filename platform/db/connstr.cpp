/*
 * Parses ADO-style connection strings into an ordered list of trimmed keys with unquoted values,
 * answers lookups on that list, quotes or masks values, and maps a whole string to the QtSql
 * target that opens it. MapConnectionString parses once, picks a branch by the Provider value, and
 * reads each setting through ConnStrValue or FirstOf, so a repeated key resolves to its last
 * occurrence. MaskConnectionString does not use the parser: it tokenizes the raw text the same way
 * and rewrites only secret values, so everything else is copied verbatim. Unlike the parser, it
 * never throws.
 */
#include "platform/db/connstr.h"

#include <QRegularExpression>

#include "core/qzerror.h"

#include <QDir>
#include <QFileInfo>

// Reads left to right in one pass and keeps the entries in written order, duplicates included. For
// example, `Provider=QZSQLite; Data Source="a;b"; Mode=Read` gives three entries, the second with
// the value a;b.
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
        // Text that ends, or meets ";", before any "=" is a lone word: it is stored as a key with
        // a null value, so ConnStrHas finds it. Empty keys, as from ";;" or "=x", are dropped.
        if (i >= n || s[i] == ';') {
            ++i;
            if (!key.isEmpty())
                out.append({key, QString()});
            continue;
        }
        ++i;  // '='
        // Blanks after "=" are skipped so that a quote after them still opens a quoted value.
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        QString value;
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            const QChar q = s[i++];
            bool closed = false;
            while (i < n) {
                if (s[i] == q) {
                    // A doubled quote stands for one quote and does not close the value, so
                    // 'it''s' reads as it's.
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
            // Anything between the closing quote and the next ";" is discarded.
            while (i < n && s[i] != ';')
                ++i;
        } else {
            start = i;
            while (i < n && s[i] != ';')
                ++i;
            // An unquoted value runs to the next ";" and is trimmed. A further "=" stays in it, so
            // a=b=c gives key a and value b=c.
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
    // Scans from the end so that the last of repeated keys wins. An absent key gives a null
    // string, which callers cannot tell apart from an empty value.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (it->key.compare(key, Qt::CaseInsensitive) == 0)
            return it->value;
    return QString();
}

// True even for a lone word written without "=", or a key with an empty value.
bool ConnStrHas(const QList<TConnStrEntry>& entries, const QString& key)
{
    for (const auto& e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

bool IsPasswordKey(const QString& key)
{
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("jet oledb:database password"), Qt::CaseInsensitive) == 0;
}

// Walks the entries as ParseConnectionString reads them. A password value is
// replaced whole, whatever it holds (quotes, ";", braces); a quoted value of
// another key may be a nested connection string (Extended Properties) and is
// masked the same way inside its quotes. Never throws: an unterminated quote
// runs to the end of the text, as far as the parser would read it.
QString MaskEntries(const QString& s)
{
    QString out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype keyStart = i;
        while (i < n && s[i] != '=' && s[i] != ';')
            ++i;
        const QString key = s.mid(keyStart, i - keyStart).trimmed();
        if (i >= n || s[i] == ';') {
            // A lone word is copied together with its ";", if it has one.
            out += s.mid(keyStart, (i < n ? i + 1 : n) - keyStart);
            ++i;
            continue;
        }
        ++i;  // '='
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        // The key, "=" and the blanks after it are copied exactly as written; only the value may
        // change.
        out += s.mid(keyStart, i - keyStart);
        const bool secret = IsPasswordKey(key);
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            const QChar q = s[i];
            // The scan matches the parser's quote rules, so the masked output splits into the same
            // entries as the input.
            qsizetype j = i + 1;
            QString inner;  // the value with doubled quotes undone
            bool closed = false;
            while (j < n) {
                if (s[j] == q) {
                    if (j + 1 < n && s[j + 1] == q) {
                        inner += q;
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                inner += s[j++];
            }
            if (secret) {
                out += QStringLiteral("***");
                // The parser drops what stands between the closing quote and
                // ";"; only blanks of it are shown.
                qsizetype k = j;
                while (k < n && s[k] != ';')
                    ++k;
                const QString rest = s.mid(j, k - j);
                if (rest.trimmed().isEmpty())
                    out += rest;
                // The next round starts at the ";", which the lone-word branch copies as an empty
                // key. An unclosed secret quote leaves j at the end, so only "***" is written.
                j = k;
            } else {
                // The unquoted inner text is masked as a connection string of its own, and its
                // quotes are doubled again. For example, "DSN=x;PWD=""a;b""" becomes
                // "DSN=x;PWD=***". Recursion goes as deep as the quotes nest.
                QString masked = MaskEntries(inner);
                masked.replace(q, QString(2, q));
                // A closing quote is written only if the input had one.
                out += q + masked + (closed ? QString(q) : QString());
            }
            i = j;
            continue;  // what follows the closing quote up to ";" is copied as text of the next round
        }
        qsizetype j = i;
        // The brace scan only moves j past the braced part; the value is still copied unchanged,
        // or replaced whole when secret.
        if (i < n && s[i] == '{') {
            // An ODBC braced value: "}}" stands for one brace; ";" inside belongs to the value.
            ++j;
            while (j < n) {
                if (s[j] == '}') {
                    if (j + 1 < n && s[j + 1] == '}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
        }
        while (j < n && s[j] != ';')
            ++j;
        const QString value = s.mid(i, j - i);
        // A blank password is shown as written, so an empty password stays visibly empty.
        out += (secret && !value.trimmed().isEmpty()) ? QStringLiteral("***") : value;
        i = j;
        // A ";" is appended only when the input had one here, so a string without a trailing ";"
        // keeps that form.
        if (i < n) {
            out += ';';
            ++i;
        }
    }
    return out;
}

}  // namespace

QString MaskConnectionString(const QString& s)
{
    return MaskEntries(s);
}

namespace {

QString OdbcQuote(const QString& v)
{
    // Braces are used when the value holds ";", a brace, or a leading or trailing space, and each
    // "}" is doubled. For example, a;b} becomes {a;b}}}.
    if (v.contains(';') || v.contains('{') || v.contains('}') || v.startsWith(' ') || v.endsWith(' '))
        return "{" + QString(v).replace("}", "}}") + "}";
    return v;
}

// Returns the first key in list order whose value is non-empty, so an empty "Data Source=" falls
// through to "Server". Values are not trimmed here.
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
    // A value counts as plain only without ";", either quote, and surrounding whitespace.
    // Otherwise it is wrapped in double quotes with inner double quotes doubled, which
    // ParseConnectionString undoes. For example, a;"b" becomes "a;""b""".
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

    // The Provider comparison is case-insensitive because the value was trimmed and lowered above.
    if (p == "qzsqlite" || p == "sqlite") {
        t.kind = TDbKind::SQLite;
        t.driver = "QSQLITE";
        const QString src = ConnStrValue(e, "Data Source").trimmed();
        if (src.isEmpty())
            throw QzError("Brak ścieżki pliku bazy danych (Data Source) w parametrach połączenia", "EOleException");
        QString file = src;
        // When Data Source is a directory, the file is that folder plus the database name and
        // ".db". For example, /data/firmy with Initial Catalog=Firma gives /data/firmy/Firma.db. A
        // default database passed by the caller takes precedence over Initial Catalog.
        if (QFileInfo(src).isDir()) {
            const QString db = !defaultDatabase.isEmpty() ? defaultDatabase : ConnStrValue(e, "Initial Catalog").trimmed();
            if (db.isEmpty())
                throw QzError("Brak nazwy bazy danych (Initial Catalog) w parametrach połączenia", "EOleException");
            // Names holding "/", ".." or NUL are rejected, so the file always stays inside the
            // given folder.
            if (db.contains('/') || db.contains("..") || db.contains(QChar(0)))
                throw QzError("Nieprawidłowa nazwa bazy danych: " + db, "EOleException");
            file = QDir(src).filePath(db + ".db");
        }
        t.databaseName = QDir::cleanPath(file);
        if (const QString schema = ConnStrValue(e, "Schema").trimmed(); !schema.isEmpty()) {
            // Accepts a letter or underscore followed by up to 62 word characters, 63 in all.
            // "main" and "temp" are rejected because SQLite reserves those schema names.
            static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]{0,62}$");
            if (!plain.match(schema).hasMatch() || schema.compare("main", Qt::CaseInsensitive) == 0 ||
                schema.compare("temp", Qt::CaseInsensitive) == 0)
                throw QzError("Nieprawidłowa nazwa schematu: " + schema, "EOleException");
            t.schema = schema;
        }
        // Only the exact word Read (any case, after trimming) turns read-only on; ReadWrite does
        // not.
        t.readOnly = ConnStrValue(e, "Mode").trimmed().compare("Read", Qt::CaseInsensitive) == 0;
        return t;
    }

    if (p.startsWith("sqloledb") || p.startsWith("sqlncli") || p.startsWith("msoledbsql")) {
        t.kind = TDbKind::SqlServer;
        t.driver = "QODBC";
        QString server = FirstOf(e, {"Data Source", "Server", "Address", "Addr"}).trimmed();
        if (server.isEmpty())
            throw QzError("Brak nazwy serwera (Data Source) w parametrach połączenia", "EOleException");
        // A tcp: prefix is stripped. In "db01,1433" the part after the comma becomes PORT. A
        // backslash instance name stays inside SERVER.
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
        // Unless the value is sspi, true or yes (compared untrimmed), UID and PWD are always
        // added, even if empty. The ODBC string ends with ";", and the credentials are also copied
        // to userName and password.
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
        // Splits host:port at the last colon, but not when the host holds "]", so a bracketed IPv6
        // address keeps its colons. For example, db:5433 gives host db and port 5433.
        if (colon > 0 && !host.contains(']')) {
            t.port = host.mid(colon + 1).toInt();
            host = host.left(colon);
        }
        t.hostName = host;
        const QString port = ConnStrValue(e, "Port");
        // An explicit Port entry overrides a port taken from the host. A non-numeric port converts
        // to 0.
        if (!port.isEmpty())
            t.port = port.toInt();
        t.databaseName = !defaultDatabase.isEmpty() ? defaultDatabase : FirstOf(e, {"Initial Catalog", "Database"});
        t.userName = FirstOf(e, {"User ID", "Username", "User", "UID"});
        t.password = FirstOf(e, {"Password", "PWD"});
        if (t.databaseName.isEmpty())
            throw QzError("Brak nazwy bazy danych w parametrach połączenia", "EOleException");
        return t;
    }

    // A string with no Provider counts as ODBC only if it has a DSN or Driver key.
    if (p.startsWith("msdasql") || (p.isEmpty() && (ConnStrHas(e, "DSN") || ConnStrHas(e, "Driver")))) {
        t.kind = TDbKind::Odbc;
        t.driver = "QODBC";
        const QString ext = ConnStrValue(e, "Extended Properties");
        // A non-empty Extended Properties value is passed to the driver manager unchanged, and the
        // other entries are ignored.
        if (!ext.isEmpty()) {
            t.databaseName = ext;
        } else {
            QStringList parts;
            // All remaining entries are passed through in written order with their original key
            // spelling, repeated keys included, and each value is brace-quoted where needed.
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

    // A missing provider and an unknown provider get separate messages.
    if (provider.isEmpty())
        throw QzError("Brak dostawcy (Provider) w parametrach połączenia", "EOleException");
    throw QzError("Nieobsługiwany dostawca bazy danych: " + provider, "EOleException");
}
