#pragma once
// VAT register workbooks as the XLS import reads them, written by
// python3-xlwt on the sheet "Arkusz1".
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

// Any rows: each cell a JSON string or number (null leaves the cell empty).
inline QString WriteXlsRows(const QString& path, const QJsonArray& rows)
{
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, json, xlwt\n"
              "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Arkusz1')\n"
              "for r, row in enumerate(json.loads(sys.stdin.read())):\n"
              "    for c, v in enumerate(row):\n"
              "        if v is not None:\n"
              "            ws.write(r, c, v)\n"
              "wb.save(sys.argv[1])\n",
              path});
    py.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    py.closeWriteChannel();
    if (!py.waitForFinished(-1) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0)
        return QString();
    return path;
}

// `docs` purchase documents of one 23 % rate line each, numbered
// "<prefix><n>", on every other row under a heading row.
inline QString WriteXlsRegister(const QString& path, const QString& prefix, int docs)
{
    QJsonArray rows = {QJsonArray{"Numer"}};
    for (int i = 0; i < docs; ++i) {
        rows.append(QJsonArray{prefix + QString::number(i + 1), "8121234567", 123.0, "2025-07-16", "2025-07-15",
                               "2025-07-15", "2025-07-29", "przelew", "401-001-1234567", "23", 100.0, 23.0, "x"});
        rows.append(QJsonArray{});
    }
    return WriteXlsRows(path, rows);
}
