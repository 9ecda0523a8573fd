// Runs one Kamsoft DBF import or one XLS VAT-and-posting import into a
// company database and ends; the kill test sends it SIGKILL part-way.
// Arguments: dbf|xls, data folder, company connection string, operator code, file.
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/xls2vk.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 6 && (a[1] == "dbf" || a[1] == "xls"),
                              "usage: kamsoft_kill_child dbf|xls DATADIR CONNSTR OPERATOR FILE", 2))
        return 2;
    const killtest::ChildDataModule dm(a[3]);
    int rc = 0;
    if (a[1] == "dbf") {
        TDbf2VatImport e;
        e.SetLogin(erp::Login::Create(a[3], a[4]));
        if (e.Importuj(a[5], "ZAKUP", "FZV", "KZV", TMapaPlatnosci()) != TDbf2VatImport::Wynik::Zakonczono)
            rc = 1;
    } else {
        TXls2VkImport e;
        e.SetLogin(erp::Login::Create(a[3], a[4]));
        TXls2VkUstawienia u;
        u.Rejestr = "ZAKUP";
        TAdoQuery q(&DM->AC);
        q.SetSQL("select max(OOb_OObID) as o, (select min(Dzi_DziId) from CDN.Dzienniki) as d from CDN.OkresyObrach");
        q.Open();
        u.OkresId = q.Value("o").toLongLong();
        u.DziennikId = q.Value("d").toLongLong();
        q.Close();
        if (!e.WczytajArkusz(a[5]) || e.Importuj(u, TMapaPlatnosci()) != TXls2VkImport::Wynik::Zakonczono)
            rc = 1;
    }
    DM->atDBF.Close();
    DM->ACJet.Close();
    return rc;
}
