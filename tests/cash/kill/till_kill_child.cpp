// Runs the TXT till-report import over a folder as the automatic mode does
// (one report per tick) and ends; the kill test sends it SIGKILL part-way.
// Arguments: data folder, company connection string, operator code, the
// report folder.
#include "cash/shop/tillreport.h"
#include "common/dm.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 5, "usage: till_kill_child DATADIR CONNSTR OPERATOR FOLDER"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    int rc = 0;
    {
        auto login = erp::Login::Create(a[2], a[3]);
        TVaRar e;
        e.sciezkatxt = a[4];
        e.Baza = &DM->AC;
        e.NowaSesja = [login] { return login->CreateSession(); };
        for (;;) {
            // As the automatic mode: a report that failed is not listed again.
            e.Odswiez(true);
            if (e.clds1.isEmpty())
                break;
            if (!e.Importuj())
                rc = 1;
        }
    }
    return rc;
}
