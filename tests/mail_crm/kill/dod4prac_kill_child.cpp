// Runs one payroll allowance import into a company database and ends; the
// kill test sends it SIGKILL part-way. Arguments: data folder, company
// connection string, operator code, file, allowance kind id, kind name,
// milliseconds to wait at each line (so the kill lands inside the run).
#include "mail_crm/payroll.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"

#include <QCoreApplication>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 8,
                              "usage: dod4prac_kill_child DATADIR CONNSTR OPERATOR FILE TWPID TWPNAME DELAYMS"))
        return 2;
    const int delay = a[7].toInt();
    int rc = 0;
    {
        TDod4PracEngine e;
        e.SetConnectionString(a[2]);
        e.SetSession(erp::Login::Create(a[2], a[3])->CreateSession());
        e.SetRodzaj(a[5].toInt(), a[6]);
        e.ProcessEvents = [delay] { QThread::msleep(delay); };
        if (e.Importuj(a[4], TDod4PracEngine::WczytajPlik(a[4])) != TDod4PracEngine::Wynik::Zakonczono)
            rc = 1;
    }
    return rc;
}
