// One sheet/CSV document import on a company database, for the kill test:
// the file is imported under the open dialog's filter index as the window
// would, logging as the window does.
//   sheetdocs_kill_child <data dir> <company.db> <file> <filter index> <kind>
#include "common/core/globals.h"
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "trade/importxls.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) {
        std::fprintf(stderr, "usage: sheetdocs_kill_child <data dir> <company.db> <file> <filter> <kind>\n");
        return 2;
    }
    killtest::PrepareChild(a[1]);
    const QString cs = erp::SqliteConnectionString(a[2]);
    TDM dm;
    DM = &dm;
    DM->AC.SetConnectionString(cs);
    {
        TXlsImportEngine e;
        e.SetLogin(erp::Login::Create(cs, "CDNOperator"));
        e.UstawRodzaj(a[5]);
        e.Importuj(a[3], a[4].toInt());
    }
    DM = nullptr;
    return 0;
}
