// Runs one PDF invoice import into a company database and ends; the kill
// test sends it SIGKILL part-way. Arguments: data folder, company connection
// string, operator code, register code, then the PDF files.
#include "common/dm.h"
#include "pdf/ui/pdf2vat_engine.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() >= 6, "usage: pdf2vat_kill_child DATADIR CONNSTR OPERATOR REGISTER FILE..."))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    int rc = 0;
    {
        TPdf2VatEngine e;
        e.SetLogin(erp::Login::Create(a[2], a[3]));
        e.Rejestr = a[4];
        if (e.Importuj(a.mid(5)) != TPdf2VatEngine::Wynik::Zakonczono || e.BledyPrzebiegu() > 0)
            rc = 1;
    }
    return rc;
}
