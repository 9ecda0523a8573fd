// Runs one posting import into a company database and ends; the kill test
// sends it SIGKILL part-way. Arguments: data folder, company connection
// string, operator code, journal id, year id, kind ("cl": every CLHF file of
// the folder, "gl": every GL file, "txt": every production TXT file, "xml":
// the production XML files as the automatic mode takes them, one per tick),
// the input folder, and for "xml" the zone file folder.
#include "cash/postings/clhffix.h"
#include "cash/postings/did2uv.h"
#include "cash/postings/proxml2ks.h"
#include "common/dm.h"
#include "platform/erp/session.h"
#include "tests/support/killtest.h"
#include "tests/support/killtest_dm.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!killtest::StartChild(a, a.size() >= 8 && (a[6] != "xml" || a.size() == 9),
                              "usage: dekret_kill_child DATADIR CONNSTR OPERATOR DZIID OOBID cl|gl|txt|xml FOLDER [CSV]"))
        return 2;
    const killtest::ChildDataModule dm(a[2]);
    int rc = 0;
    {
        auto login = erp::Login::Create(a[2], a[3]);
        auto sesja = [login] { return erp::ObjectPtr(login->CreateSession()); };
        auto ustaw = [&](TDekretEngine& d) {
            d.DziId = a[4].toLongLong();
            d.OObId = a[5].toLongLong();
        };
        const QString kind = a[6];
        const QString folder = a[7];
        if (kind == "cl" || kind == "gl") {
            TClhfFix c;
            c.NowaSesja = sesja;
            ustaw(c.Dekret);
            if (kind == "cl") {
                if (c.PrzetwarzajKatalog(folder) <= 0)
                    rc = 1;
            } else {
                for (const QString& p : QDir(folder).entryList({"gl*.txt"}, QDir::Files, QDir::Name))
                    if (!c.PrzetwarzajPlikGL(folder, p))
                        rc = 1;
            }
        } else if (kind == "txt") {
            TDid2Uv d;
            d.NowaSesja = sesja;
            ustaw(d.Dekret);
            if (d.PrzetwarzajKatalog(folder) <= 0)
                rc = 1;
        } else if (kind == "xml") {
            TProXML2KsEngine x;
            x.NowaSesja = sesja;
            ustaw(x.Dekret);
            x.Automat = true;
            x.sciezka_xml = folder;
            x.sciezka_csv = a[8];
            // What every tick of the automatic mode does: list the folder,
            // import its first file (which then leaves the folder).
            for (;;) {
                x.Odswiez();
                if (x.clds1.IsEmpty())
                    break;
                if (!x.Importuj())
                    rc = 1;
            }
        } else {
            rc = 2;
        }
    }
    for (TAdoQuery* q : {&DM->atKonta, &DM->atKontrahenci, &DM->atDzienniki, &DM->atOkresyObrach})
        q->Close();
    return rc;
}
