// One sheet/CSV document import on a company database, for the kill test:
// the file is imported under the open dialog's filter index as the window
// would, logging as the window does.
//   sheetdocs_kill_child <data dir> <company.db> <file> <filter index> <kind>
#include "core/globals.h"
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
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
    {
        TXlsImportEngine e;
        e.SetLogin(erp::Login::Create(cs, "CDNOperator"));
        e.UstawRodzaj(a[5]);
        e.Importuj(a[3], a[4].toInt());
    }
    return 0;
}
