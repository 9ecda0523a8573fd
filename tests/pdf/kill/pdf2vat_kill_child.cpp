// Runs one PDF invoice import into a company database and ends; the kill
// test sends it SIGKILL part-way. Arguments: data folder, company connection
// string, operator code, register code, then the PDF files.
#include "common/dm.h"
#include "pdf/ui/pdf2vat_engine.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6) {
        std::fprintf(stderr, "usage: pdf2vat_kill_child DATADIR CONNSTR OPERATOR REGISTER FILE...\n");
        return 2;
    }
    killtest::PrepareChild(a[1]);
    DM = new TDM;
    DM->AC.SetConnectionString(a[2]);
    int rc = 0;
    {
        TPdf2VatEngine e;
        e.SetLogin(erp::Login::Create(a[2], a[3]));
        e.Rejestr = a[4];
        if (e.Importuj(a.mid(5)) != TPdf2VatEngine::Wynik::Zakonczono || e.BledyPrzebiegu() > 0)
            rc = 1;
    }
    DM->AC.Close();
    delete DM;
    DM = nullptr;
    return rc;
}
