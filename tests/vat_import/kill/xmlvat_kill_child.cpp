// Runs one XML VAT import into a company database and ends; the kill test
// sends it SIGKILL part-way. Arguments: data folder, company connection
// string, operator code, importer (petrax, softmedica, softmedica_stary,
// wfmag), file.
#include "common/dm.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/wfmxml2vat.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // StartChild gets the arguments and whether there are six of them (the program name plus
    // five); a false result ends the child with 2, the same code an unknown importer name gets
    // below.
    if (!killtest::StartChild(a, a.size() == 6, "usage: xmlvat_kill_child DATADIR CONNSTR OPERATOR IMPORTER FILE"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    // One login, from the company connection string and the operator code, serves whichever
    // importer the name picks.
    const auto login = erp::Login::Create(a[2], a[3]);
    const QString kind = a[4];
    int rc = 0;
    if (kind == "petrax") {
        TPetraxImport e;
        e.SetLogin(login);
        TPetraxUstawienia u;
        u.Rejestr = "SPRZEDAŻ";
        // Only a Zakonczono result gives 0 and any other gives 1, so the parent can tell a failed
        // import from a bad argument (2).
        rc = e.Importuj(a[5], u) == TPetraxImport::Wynik::Zakonczono ? 0 : 1;
    } else if (kind == "softmedica" || kind == "softmedica_stary") {
        TSoftMedicaImport e;
        e.SetLogin(login);
        // "softmedica" runs Importuj with the flag set, and "softmedica_stary" runs ImportujStary;
        // both give the same Wynik type.
        const auto w = kind == "softmedica" ? e.Importuj(a[5], true, TMapaPlatnosci())
                                            : e.ImportujStary(a[5], TMapaPlatnosci());
        rc = w == TSoftMedicaImport::Wynik::Zakonczono ? 0 : 1;
    } else if (kind == "wfmag") {
        TWfMagImport e;
        e.SetLogin(login);
        TWfmUstawienia u;
        u.RejestrSprzedazy = "SPRZEDAŻ";
        u.RejestrZakupu = "ZAKUP";
        u.BezKontrahentow = false;
        u.ConnStr = a[2];
        rc = e.Importuj(a[5], u) == TWfMagImport::Wynik::Zakonczono ? 0 : 1;
    } else {
        // An unknown importer name exits with 2 before any importer is made.
        rc = 2;
    }
    return rc;
}
