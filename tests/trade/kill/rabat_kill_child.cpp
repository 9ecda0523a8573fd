// One discount sheet import run on a company database, for the kill test,
// logging as the window does.
//   rabat_kill_child <data dir> <company.db> <workbook.xls>
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "trade/xls2rabat.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "usage: rabat_kill_child <data dir> <company.db> <workbook.xls>\n");
        return 2;
    }
    killtest::PrepareChild(a[1]);
    TDM dm;
    DM = &dm;
    DM->AC.SetConnectionString(erp::SqliteConnectionString(a[2]));
    TXls2RabatEngine e;
    const auto w = e.Importuj(a[3], TXls2RabatEngine::Rodzaj::Rabaty, DM->AQ);
    DM = nullptr;
    return w == TXls2RabatEngine::Wynik::Zakonczono ? 0 : 1;
}
