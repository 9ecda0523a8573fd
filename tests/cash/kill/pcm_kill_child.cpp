// Runs the PCMarket till-report import (older layout, receipts and KW) over
// every report of one day, as its automatic mode does, and ends; the kill
// test sends it SIGKILL part-way. Arguments: data folder, company connection
// string, operator code, the folder of the point-of-sale database, the day.
#include "cash/shop/pcmarket.h"
#include "common/dm.h"
#include "platform/erp/pcmarket.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 6, "usage: pcm_kill_child DATADIR CONNSTR OPERATOR PCMFOLDER DAY"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    int rc = 0;
    {
        auto login = erp::Login::Create(a[2], a[3]);
        TPcmImport e(TPcmWariant::VaRar2);
        e.Szablon = erp::PcMarketSqliteTemplate();
        e.eserwer = a[4];
        e.ebaza = "pcmarket_19";
        e.edata = a[5];
        e.Baza = &DM->AC;
        e.NowaSesja = [login] { return login->CreateSession(); };
        if (!e.Polacz())
            rc = 3;
        else {
            e.Odswiez();
            e.cbAutomat = true;
            e.Importuj();
            e.aq1.Close();
            e.aq2.Close();
        }
    }
    return rc;
}
