#pragma once
// A VAT register workbook as the XLS import reads it, written by python3-xlwt:
// `docs` purchase documents of one 23 % rate line each, numbered
// "<prefix><n>", on every other row under a heading row.
#include <QProcess>
#include <QString>

inline QString WriteXlsRegister(const QString& path, const QString& prefix, int docs)
{
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, xlwt\n"
              "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Arkusz1')\n"
              "ws.write(0, 0, 'Numer')\n"
              "for i in range(int(sys.argv[3])):\n"
              "    for c, v in enumerate([sys.argv[2] + str(i + 1), '8121234567', 123.0, '2025-07-16', '2025-07-15',\n"
              "                           '2025-07-15', '2025-07-29', 'przelew', '401-001-1234567', '23', 100.0,\n"
              "                           23.0, 'x']):\n"
              "        ws.write(1 + 2 * i, c, v)\n"
              "wb.save(sys.argv[1])\n",
              path, prefix, QString::number(docs)});
    if (!py.waitForFinished(-1) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0)
        return QString();
    return path;
}
