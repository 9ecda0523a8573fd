// Runs one VAT_R import into a company database and ends; the kill test sends
// it SIGKILL part-way. Arguments: data folder, company connection string,
// operator code, VAT_R file, source register code, target register code.
#include "common/dm.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "vat_import/vatr2vat.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 7, "usage: vatr_kill_child DATADIR CONNSTR OPERATOR FILE SRCREG DSTREG"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    int rc = 0;
    {
        TVatRImport e;
        e.SetLogin(erp::Login::Create(a[2], a[3]));
        e.WczytajPlik(a[4]);
        if (e.Importuj(a[5], a[6], 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())) !=
            TVatRImport::Wynik::Zakonczono)
            rc = 1;
    }
    return rc;
}
