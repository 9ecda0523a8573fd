// Runs one EPP import into a company database and ends; the kill test sends
// it SIGKILL part-way. Arguments: data folder, company connection string,
// operator code, EPP file, "sgt" or "lotos", target register code, register kind.
#include "common/dm.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "vat_import/epp2vat.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 8,
                              "usage: epp_kill_child DATADIR CONNSTR OPERATOR FILE sgt|lotos REG TYP"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    int rc = 0;
    {
        TEppImport e(a[5] == "lotos" ? TEppProfil::Lotos : TEppProfil::SubiektGT);
        e.SetLogin(erp::Login::Create(a[2], a[3]));
        const int typ = a[7].toInt();
        if (!e.WczytajPlik(a[4], typ) || e.Importuj(a[6], typ, TMapaPlatnosci()) != TEppImport::Wynik::Zakonczono)
            rc = 1;
    }
    return rc;
}
