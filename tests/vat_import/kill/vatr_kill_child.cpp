// Runs one VAT_R import into a company database and ends; the kill test sends
// it SIGKILL part-way. Arguments: data folder, company connection string,
// operator code, VAT_R file, source register code, target register code.
#include "common/dm.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "vat_import/vatr2vat.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 7) {
        std::fprintf(stderr, "usage: vatr_kill_child DATADIR CONNSTR OPERATOR FILE SRCREG DSTREG\n");
        return 2;
    }
    killtest::PrepareChild(a[1]);
    DM = new TDM;
    DM->AC.SetConnectionString(a[2]);
    int rc = 0;
    {
        TVatRImport e;
        e.SetLogin(erp::Login::Create(a[2], a[3]));
        e.WczytajPlik(a[4]);
        if (e.Importuj(a[5], a[6], 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())) !=
            TVatRImport::Wynik::Zakonczono)
            rc = 1;
    }
    DM->AC.Close();
    delete DM;
    DM = nullptr;
    return rc;
}
