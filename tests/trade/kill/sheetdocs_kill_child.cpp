// One sheet/CSV document import on a company database, for the kill test:
// the file is imported under the open dialog's filter index as the window
// would, logging as the window does; "rcp" (algorithm 1) or "rcp2" in place
// of the index imports a time-clock file.
//   sheetdocs_kill_child <data dir> <company.db> <file> <filter index|rcp|rcp2> <kind>
#include "core/globals.h"
#include "core/log.h"
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/importxls.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 6,
                              "usage: sheetdocs_kill_child <data dir> <company.db> <file> <filter> <kind>"))
        return 2;
    const QString cs = erp::SqliteConnectionString(a[2]);
    const killtest::ChildDataModule dm(cs);
    if (a[4] == "rcp") {
        TRcpImportEngine e;
        e.SetLogin(erp::Login::Create(cs, "CDNOperator"));
        e.UstawRodzaj(a[5]);
        e.algorytm1 = true;
        e.Importuj(a[3]);
        e.Rozliczenie.Wypisz(LogToFile);
    } else if (a[4] == "rcp2") {
        TRcp2ImportEngine e;
        e.SetLogin(erp::Login::Create(cs, "CDNOperator"));
        e.UstawRodzaj(a[5]);
        e.Importuj(a[3]);
        e.Rozliczenie.Wypisz(LogToFile);
    } else {
        TXlsImportEngine e;
        e.SetLogin(erp::Login::Create(cs, "CDNOperator"));
        e.UstawRodzaj(a[5]);
        e.Importuj(a[3], a[4].toInt());
        e.Rozliczenie.Wypisz(LogToFile);
    }
    return 0;
}
