// Runs one bank statement import into the open report of a company database
// and ends; the kill test sends it SIGKILL part-way. Arguments: data folder,
// company connection string, operator code, file kind (filter index), file.
#include "cash/bank/razoziz.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 6, "usage: cash_kill_child DATADIR CONNSTR OPERATOR KIND FILE"))
        return 2;
    const killtest::ChildDataModule dm;
    auto login = erp::Login::Create(a[2], a[3]);
    OptimaObj = new TOptimaObj;
    OptimaObj->SetAdoConnectionString(a[2]);
    OptimaObj->SetSesja(erp::ToVariant(login->CreateSession()));
    OptimaObj->SetFiltr("(BZp_BRpID = 1 AND BZp_Bufor = 0)");
    int rc = 0;
    {
        TRaZozIz e;
        e.WczytajDaneRaportu(OptimaObj);
        e.BankId = 1;
        // An MT940 statement's log lines are written when its transaction
        // ends: the lines the window shows as it goes ("Zapisuję...|" of each
        // operation) go to a log file of their own, so that the test can
        // kill the import inside the statement.
        QFile postep(a[1] + "/log/log-postep.txt");
        if (!postep.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return 3;
        e.OnMemo1 = [&postep](const QString& t) {
            if (t.startsWith(QStringLiteral("Zapisuję...|")))
                postep.write(("0000-00-00 00:00:00.000 " + t + "\r\n").toUtf8());
        };
        if (!e.Importuj(static_cast<TRodzajPliku>(a[4].toInt()), a[5]))
            rc = 1;
    }
    delete OptimaObj;
    OptimaObj = nullptr;
    return rc;
}
