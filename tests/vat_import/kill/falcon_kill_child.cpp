// Runs one Falcon import (every listed document of a day) into a company
// database and ends; the kill test sends it SIGKILL part-way. Arguments: data
// folder, company connection string, operator code, Falcon server (socket
// folder), database, user, day; the password comes in QZ_TEST_PGPASSWORD.
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "vat_import/falcon2vat.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 8, "usage: falcon_kill_child DATADIR CONNSTR OPERATOR SERVER DB USER DAY"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    TOptimaObj ctx;
    ctx.SetLogin(erp::Login::Create(a[2], a[3]));
    ctx.SetAdoConnectionString(a[2]);
    OptimaObj = &ctx;
    {
        TFalconImport e;
        e.Rejestry = {"KRAJ", "UNIA", "POZA", "KRAJ-K", "UNIA-K", "POZA-K"};
        e.Mapa = TMapaPlatnosci({{"gotówka", "gotówka"}, {"przelew", "przelew"}});
        e.ConnStrFirmy = a[2];
        e.Polacz(a[4], a[5], a[6], qEnvironmentVariable("QZ_TEST_PGPASSWORD"));
        if (!e.Odswiez(a[7], ""))
            return 3;
        e.ImportujVatClick(true);
    }
    OptimaObj = nullptr;
    return 0;
}
