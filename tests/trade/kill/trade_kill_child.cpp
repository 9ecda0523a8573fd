// One document import run on a company database, for the kill test: the XML
// document import ("xml") or the Petrax import ("petrax") over a folder until
// no file is left, logging as the windows do.
// or the line import into one document ("pozycje", "pozycje-often": saving
// after every line), whose id then stands in place of the folder.
//   trade_kill_child <data dir> <company.db> <folder or document id> xml|petrax|pozycje|pozycje-often
#include "core/globals.h"
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "trade/tools/pozycje.h"
#include "trade/documents/xmlimport.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"
#include "trade/documents/xmlimport2.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() == 5, "usage: trade_kill_child <data dir> <company.db> <folder> xml|petrax"))
        return 2;
    const QString cs = erp::SqliteConnectionString(a[2]);
    const killtest::ChildDataModule dm(cs);
    auto login = erp::Login::Create(cs, "CDNOperator");
    if (a[4].startsWith("pozycje")) {
        TImportPozycjiEngine e;
        e.SetLogin(login);
        e.recID = a[3].toInt();
        e.cb_often = a[4] == "pozycje-often";
        QStringList lines;
        for (int i = 0; i < 3000; ++i)
            lines << (i % 2 ? "KAWA250,1" : "5900000000024,2");
        e.DodajPozycjeDokumentu(lines);
    } else {
        // What every tick of the automatic mode does, until the folder is empty.
        auto folder = [&](auto& e, const QString& rdok) {
            e.SetLogin(login);
            e.PrzyPokazaniu(rdok);
            e.sciezkaxml = a[3];
            e.automat = true;
            for (;;) {
                e.Odswiez();
                if (e.clds1.IsEmpty())
                    break;
                e.Importuj();
            }
        };
        if (a[4] == "petrax") {
            TPetraxImportEngine e;
            folder(e, "306000");
        } else {
            TXmlImportEngine e;
            folder(e, "302000");
        }
    }
    return 0;
}
