// Runs one MC conversion and import into a company database and ends; the
// kill test sends it SIGKILL part-way. Arguments: data folder, company
// connection string, operator code, MC file, target register code.
#include "common/dm.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "vat_import/mc2vat.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 6, "usage: mc_kill_child DATADIR CONNSTR OPERATOR FILE DSTREG"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    int rc = 0;
    {
        TMcImport e;
        const QFileInfo fi(a[4]);
        QStringList rej;
        if (!e.ConvertMcFile(fi.absolutePath(), fi.fileName(), a[5], "2025", rej))
            rc = 3;
        e.SetLogin(erp::Login::Create(a[2], a[3]));
        if (rc == 0 && e.Importuj(a[5], a[5], 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())) !=
                           TVatRImport::Wynik::Zakonczono)
            rc = 1;
    }
    return rc;
}
