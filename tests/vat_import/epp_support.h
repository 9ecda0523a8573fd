#pragma once
// What the EPP tests share: EDI++ files built byte for byte, and the sqlite3
// shell (with the project's collation extension) reading a company database.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace epptest {

// An info record of 24 fields: version, purpose, code page, then fillers.
inline QByteArray Info(const QByteArray& version = "1.05", const QByteArray& purpose = "3",
                       const QByteArray& page = "1250", int fields = 24)
{
    QList<QByteArray> f = {"\"" + version + "\"", purpose, page};
    while (f.size() < fields)
        f << "\"x\"";
    return f.join(',');
}

// A header record of 61 fields; `fields` sets some (numbered from 1, written
// as given: text fields with their quotes).
inline QByteArray Header(const QMap<int, QByteArray>& fields, int count = 61)
{
    QList<QByteArray> f;
    for (int i = 1; i <= count; ++i)
        f << fields.value(i, "\"\"");
    return f.join(',');
}

// A sales or purchase document header with the fields the import reads.
inline QByteArray Doc(const QByteArray& kind, const QByteArray& number, const QByteArray& nip,
                      const QByteArray& name = "\"Firma\"", const QByteArray& f19 = "\"\"")
{
    return Header({{1, "\"" + kind + "\""},
                   {5, "\"" + number + "/D\""},
                   {7, "\"" + number + "\""},
                   {14, name},
                   {16, "\"00-001\""},
                   {17, "\"Ulica 1\""},
                   {18, "\"" + nip + "\""},
                   {19, f19},
                   {22, "20250301000000"},
                   {23, "20250301000000"},
                   {35, "20250315000000"}});
}

struct Document {
    QByteArray header;
    QList<QByteArray> rates;  // content lines
};

inline QByteArray Rate(const QByteArray& rate, const QByteArray& net, const QByteArray& vat)
{
    return "\"A\"," + rate + "," + net + "," + vat + ",0.00";
}

// The whole file: info, documents, the contractors' section; CR LF line ends.
inline QByteArray File(const QList<Document>& docs, const QByteArray& info = Info())
{
    QList<QByteArray> l = {"[INFO]", info, ""};
    for (const Document& d : docs) {
        l << "[NAGLOWEK]" << d.header << "" << "[ZAWARTOSC]";
        l += d.rates;
        l << "";
    }
    l << "[NAGLOWEK]" << "\"KONTRAHENCI\"" << "" << "[ZAWARTOSC]" << "0,\"ABC\"" << "";
    return l.join("\r\n") + "\r\n";
}

inline void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Rows of a query through the sqlite3 shell, columns joined with "|".
inline QStringList Shell(const QString& db, const QString& sql)
{
    QProcess p;
    p.start("sqlite3", {"-separator", "|", "-cmd", ".load " + QString(QZ_BINARY_DIR) + "/bin/qz_sqlite", db, sql});
    p.waitForFinished(30000);
    QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!err.isEmpty())
        rows << "ERR:" + err;
    return rows;
}

// A file's text through iconv.
inline QString Iconv(const QString& path, const QString& from)
{
    QProcess p;
    p.start("iconv", {"-f", from, "-t", "UTF-8", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace epptest
