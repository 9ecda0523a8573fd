#pragma once
// Writes a dBASE IV table byte for byte, as the Kamsoft export does: text
// fields in CP852, numbers right-aligned, dates yyyymmdd, a deleted record
// marked with "*". Used by the tests and the kill test's child.
#include "core/codepages.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

namespace dbfwrite {

struct Field {
    QByteArray name;
    char type;  // 'C', 'N', 'D'
    int width;
    int decimals = 0;
};

// The fields of a Kamsoft VAT register export.
inline QList<Field> KamsoftFields()
{
    QList<Field> f = {{"TYPD", 'C', 10}, {"NDOK", 'C', 20}, {"NDKR", 'C', 20}, {"DTA2", 'D', 8}, {"DTA4", 'D', 8},
                      {"NIPK", 'C', 15}, {"NZWK", 'C', 40}, {"ADRK", 'C', 40}, {"KODP", 'C', 6}};
    for (const char* p : {"P51", "P61", "P52", "P62", "P53", "P63", "P12", "P13", "P11", "P04", "P09", "P05", "P10"})
        f << Field{p, 'N', 12, 2};
    return f;
}

struct Record {
    QMap<QByteArray, QString> values;  // by field name; missing: blank
    bool deleted = false;
};

inline QByteArray Bytes(const QList<Field>& fields, const QList<Record>& records)
{
    int recLen = 1;
    for (const Field& f : fields)
        recLen += f.width;
    const int hdrLen = 32 + 32 * int(fields.size()) + 1;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    out[1] = char(125);
    out[2] = 3;
    out[3] = 14;
    const quint32 n = quint32(records.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((n >> (8 * i)) & 0xFF);
    out[8] = char(hdrLen & 0xFF);
    out[9] = char(hdrLen >> 8);
    out[10] = char(recLen & 0xFF);
    out[11] = char(recLen >> 8);
    out[29] = char(0x64);  // code page 852
    for (const Field& f : fields) {
        QByteArray d(32, '\0');
        for (int i = 0; i < f.name.size() && i < 10; ++i)
            d[i] = f.name[i];
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        out += d;
    }
    out += char(0x0D);
    for (const Record& r : records) {
        out += r.deleted ? '*' : ' ';
        for (const Field& f : fields) {
            QByteArray v = EncodeCodePage(r.values.value(f.name), 2);
            if (v.size() > f.width)
                v.truncate(f.width);
            const QByteArray pad(f.width - v.size(), ' ');
            out += f.type == 'N' ? pad + v : v + pad;
        }
    }
    out += char(0x1A);
    return out;
}

inline bool Write(const QString& path, const QList<Field>& fields, const QList<Record>& records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(Bytes(fields, records)) >= 0;
}

}  // namespace dbfwrite
