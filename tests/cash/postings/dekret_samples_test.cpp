// The posting samples that "optima-sim init" leaves beside its demo company
// (Fidelio CLHF and GL files, a production TXT file, a Falcon production XML
// file with its zone file) import on that company, and every posting balances.
#include "cash/postings/clhffix.h"
#include "cash/postings/did2uv.h"
#include "cash/postings/proxml2ks.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(DekretDemoSamples, ImportOnTheCompanyOfOptimaSimInit)
{
    TempDataDir data;
    const QString dir = data.path() + "/demo";
    QProcess sim;
    // The simulator runs as a separate process and creates the demo company and its sample files
    // under dir.
    sim.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QString samples = erp::DemoSamplesDir(dir);
    // Sorted by name, so the invoice file (clhf…) comes before the ledger file (gl…); the checks
    // below rely on that order.
    const QStringList hotel = QDir(samples + "/fidelio").entryList({"*.txt"}, QDir::Files, QDir::Name);
    ASSERT_EQ(hotel.size(), 2);
    ASSERT_TRUE(hotel[0].startsWith("clhf"));
    ASSERT_TRUE(hotel[1].startsWith("gl"));
    const QStringList prod = QDir(samples + "/produkcja").entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(prod.size(), 1);

    const QString cs = erp::SqliteConnectionString(dir + "/company.db");
    // A data module is created only when none exists and is deleted at the end, so an existing
    // global one is kept, with just its connection closed.
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(cs);
    {
        // Returns the first column of the first row, or an invalid QVariant when the query returns
        // no row.
        auto scalar = [](const QString& sql) {
            TAdoQuery q(&DM->AC);
            q.SetSQL(sql);
            q.Open();
            return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().value(0));
        };
        const qint64 oob = scalar("select max(OOb_OObID) from CDN.OkresyObrach").toLongLong();
        const qint64 dzi = scalar("select Dzi_DziId from CDN.Dzienniki where Dzi_Symbol = 'INNE'").toLongLong();
        auto login = erp::Login::Create(cs, "CDNOperator");
        // Each engine gets this factory, and every call opens a new session from the one login.
        auto sesja = [login] { return erp::ObjectPtr(login->CreateSession()); };
        QStringList log;
        // Sends every engine's log into one list, so a failed step prints the whole run, and
        // points each engine at the same journal and year.
        auto wire = [&](TDekretEngine& d) {
            d.OnLog = [&log](const QString& t) { log << t; };
            d.DziId = dzi;
            d.OObId = oob;
        };
        auto lines = [&](const QString& dokument) {
            return scalar("select count(*) from CDN.DekretyElem e join CDN.DekretyNag n on n.DeN_DeNId = e.DeE_DeNId"
                          " where n.DeN_Dokument = '" + dokument + "'")
                .toInt();
        };

        TClhfFix c;
        c.NowaSesja = sesja;
        wire(c.Dekret);
        ASSERT_TRUE(c.PrzetwarzajPlikCL(samples + "/fidelio", hotel[0])) << log.join("\n").toStdString();
        EXPECT_EQ(lines(NazwaBezRozszerzenia(hotel[0])), 4);  // three invoices and the closing line
        ASSERT_TRUE(c.PrzetwarzajPlikGL(samples + "/fidelio", hotel[1])) << log.join("\n").toStdString();
        EXPECT_EQ(lines(NazwaBezRozszerzenia(hotel[1])), 4);  // the ledger balances: no closing line

        TDid2Uv t;
        t.NowaSesja = sesja;
        wire(t.Dekret);
        ASSERT_TRUE(t.PrzetwarzajWybrany(samples + "/produkcja/" + prod[0])) << log.join("\n").toStdString();

        TProXML2KsEngine x;
        x.NowaSesja = sesja;
        wire(x.Dekret);
        x.sciezka_xml = samples + "/falcon/xml";
        x.sciezka_csv = samples + "/falcon/csv";
        // The refresh must list exactly the one sample file before the import is run.
        x.Odswiez();
        ASSERT_EQ(x.clds1.RecordCount(), 1);
        ASSERT_TRUE(x.Importuj()) << log.join("\n").toStdString();
        // A successful import moves the file into Imported.
        EXPECT_EQ(QDir(samples + "/falcon/xml/Imported").entryList(QDir::Files).size(), 1);

        // Two hotel postings, three production documents, one Falcon file.
        EXPECT_EQ(scalar("select count(*) from CDN.DekretyNag").toInt(), 6);
        // Line counts: 4 and 4 from the hotel files, 3 from the production documents and 3 from
        // the XML file.
        EXPECT_EQ(scalar("select count(*) from CDN.DekretyElem").toInt(), 4 + 4 + 3 + 3);
        // Subtracts credit-side amounts from debit-side amounts over all lines; a line with both
        // sides counts on each, so it cancels out.
        EXPECT_NEAR(scalar("select sum(case when DeE_KontoWnId is not null then DeE_Kwota else 0 end)"
                           " - sum(case when DeE_KontoMaId is not null then DeE_Kwota else 0 end) from CDN.DekretyElem")
                        .toDouble(),
                    0.0, 1e-9);
        // The invoices of the hotel guest went to its dictionary account.
        EXPECT_EQ(scalar("select count(*) from CDN.DekretyElem e join CDN.Konta k on k.Acc_AccId = e.DeE_KontoWnId"
                         " where k.Acc_Numer = '201-1'")
                      .toInt(),
                  3);
        // The zone "1" document used the zone accounts.
        EXPECT_EQ(scalar("select count(*) from CDN.DekretyElem e join CDN.Konta k on k.Acc_AccId = e.DeE_KontoWnId"
                         " where k.Acc_Numer = '243-99'")
                      .toInt(),
                  1);
        // The data module's shared tables are closed before its connection is closed below.
        for (TAdoQuery* q : {&DM->atKonta, &DM->atKontrahenci, &DM->atDzienniki, &DM->atOkresyObrach})
            q->Close();
    }
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}

}  // namespace
