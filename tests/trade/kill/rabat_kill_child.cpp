// One discount sheet import run on a company database, for the kill test,
// logging as the window does.
//   rabat_kill_child <data dir> <company.db> <workbook.xls>
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "trade/tools/xls2rabat.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 4, "usage: rabat_kill_child <data dir> <company.db> <workbook.xls>"))
        return 2;
    const killtest::ChildDataModule dm(erp::SqliteConnectionString(a[2]));
    TXls2RabatEngine e;
    const auto w = e.Importuj(a[3], TXls2RabatEngine::Rodzaj::Rabaty, DM->AQ);
    return w == TXls2RabatEngine::Wynik::Zakonczono ? 0 : 1;
}
