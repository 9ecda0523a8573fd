/*
 * Writes the per-user registry value that points at the configuration database, and builds the
 * exact launch script a print must hold to be runnable. It also lists the script prints attached
 * to a window by querying that database. Each print's definition is compared verbatim with
 * RunnableScriptText, so changing any of its characters or line ends changes which prints count as
 * runnable.
 */
#include "platform/erp/sim/simconfig.h"

#include "core/sysutils.h"
#include "platform/erp/dblink.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString KonfigConnectStrFor(const QString& dir)
{
    // Example: dir "/home/u/demo" gives "NET:config,/home/u/demo,NT=0". A relative dir is first
    // made absolute against the current directory.
    return "NET:config," + QDir::toNativeSeparators(QDir(dir).absolutePath()) + ",NT=0";
}

void WriteKonfigConnectStr(const QString& dir)
{
    // The registry holds connection strings: the owner's alone. QSettings
    // replaces the file by a temporary one with the existing file's mode.
    const QString path = RegistryFilePath(TRegRoot::CurrentUser);
    // The folder is created first, because the file may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    PrepareOwnerOnlyFile(path);
    QSettings s(path, QSettings::IniFormat);
    // In INI format the slashes in the key become nested groups.
    s.setValue("SOFTWARE/CDN/CDN Opt!ma/CDN Opt!ma/Login/KonfigConnectStr", KonfigConnectStrFor(dir));
    // Writes the file now rather than when s is destroyed; the sync status is not checked.
    s.sync();
}

QString RunnableScriptText()
{
    // The lines are compared byte for byte: trailing spaces such as "PAR@ " and "'QZ.QZ'); " must
    // stay, and "\\{" is the literal text \{.
    static const char* const lines[] = {
        "[SQL]",
        "@PAR ?@n5|ProcID|ProcID:0@? PAR@ ",
        "@PAR ?@n5|KontID|KontID:0@? PAR@ ",
        "@PAR ?@HS250|Filtr|Filtr:\"\"@? PAR@ ",
        "select id=??_DQ_Filtr",
        "[JS]",
        "var rApp;",
        "var sqlConn = new ActiveXObject('ADODB.Connection');",
        "sqlConn = Session.Connection;",
        "rApp = new ActiveXObject('QZ.QZ'); ",
        "rApp.AdoConnectionString=sqlConn.ConnectionString;",
        "rApp.ProcID=??ProcID;",
        "rApp.KontID=??KontID;",
        "rApp.Filtr=Recordset.Fields(0).Value;",
        "rApp.UstawSesje(CurrentSession);",
        "try \\{",
        "   rApp.UstawObiekt(CurrentObject);",
        "\\}",
        "catch( e)",
        "\\{",
        "// x",
        "\\}",
        "rApp.PokazOkno('x');",
    };
    QString s;
    for (const char* l : lines)
        s += QString::fromUtf8(l) + "\r\n";
    return s;
}

QList<SimScriptPrint> ScriptPrintsOfWindow(const QString& configConnStr, int window)
{
    erp::DbLink db(configConnStr);
    QString sql =
        "select z.WdZ_ID, z.WdZ_Nazwa, w.Wdr_ID, w.Wdr_Nazwa, w.Wdr_TypObslugiZaznaczen, w.Wdr_RozmiarDefinicji,"
        " w.Wdr_Definicja, pz.WdPZ_ProcID"
        " from CDN.WdrPodlaczeniaZestawow pz"
        " join CDN.WdrZestawy z on z.WdZ_ID = pz.WdPZ_WdZID"
        " join CDN.WdrPodlaczeniaWydrukow pw on pw.WdPW_WdZID = z.WdZ_ID"
        " join CDN.Wydruki w on w.Wdr_ID = pw.WdPW_WdrID"
        " where w.Wdr_Typ = 12";
    QVariantList params;
    // Window 0 adds no condition, so the prints of every attachment are listed.
    if (window != 0) {
        sql += " and (pz.WdPZ_ProcID = 0 or pz.WdPZ_ProcID = ?)";
        params << window;
    }
    // Ordered by attachment position, then by set position, with the ids breaking ties, so
    // repeated reads give the same order.
    sql += " order by pz.WdPZ_Lp, z.WdZ_ID, pw.WdPW_Lp, w.Wdr_ID";
    QList<SimScriptPrint> list;
    erp::DbRows r = db.Exec(sql, params);
    const QString runnable = RunnableScriptText();
    // A print appears once per matching set attachment, so the same print can show up in several
    // rows.
    while (r.next()) {
        SimScriptPrint p;
        p.setId = r.value(0).toLongLong();
        p.setName = r.value(1).toString();
        p.printId = r.value(2).toLongLong();
        p.printName = r.value(3).toString();
        p.selections = r.value(4).toInt();
        p.size = r.value(5).toLongLong();
        // Any difference, in whitespace or in line ends, marks the print as not runnable.
        p.runnable = r.value(6).toString() == runnable;
        p.procId = r.value(7).toInt();
        list << p;
    }
    return list;
}
