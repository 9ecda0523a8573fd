// What "optima-sim init" leaves for a person to try the PDF import: the
// sample invoices and their suppliers; every sample becomes entries of the
// purchase register.
#include "common/dm.h"
#include "pdf/ui/pdf2vat_engine.h"
#include "platform/db/sqlitecompat.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

TEST(Pdf2VatSamples, TheInitSamplesAllBecomeEntries)
{
    TempDataDir data;
    const QString dir = data.path() + "/optima";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", data.path() + "/home");
    env.insert("XDG_DATA_HOME", data.path() + "/data");
    env.insert("XDG_CONFIG_HOME", data.path() + "/config");
    p.setProcessEnvironment(env);
    p.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QStringList samples = QDir(erp::DemoSamplesDir(dir)).entryList({"faktura_*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(samples.size(), 5);
    const QString conn = erp::SqliteConnectionString(dir + "/company.db");
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(conn);
    QStringList memo;
    {
        TPdf2VatEngine e;
        e.SetLogin(erp::Login::Create(conn, "CDNOperator"));
        e.Rejestr = "ZAKUP";
        e.OnMemo = [&](const QString& l) { memo << l; };
        QStringList files;
        for (const QString& s : samples)
            files << erp::DemoSamplesDir(dir) + "/" + s;
        ASSERT_EQ(e.Importuj(files), TPdf2VatEngine::Wynik::Zakonczono);
        EXPECT_EQ(e.BledyPrzebiegu(), 0) << memo.join('\n').toStdString();
    }
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
    // GetEntra, N3Net, Play, Kmd one entry each; WsMWroc one per note (4).
    EXPECT_EQ(memo.filter("  Importowano zapis: ").size(), 8);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "samples");
        db.setDatabaseName(dir + "/company.db");
        ASSERT_TRUE(db.open());
        RegisterSqlServerCompat(db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select count(*), count(distinct VaN_PodID) from VatNag where VaN_ImportAppId='qzpdf2vat'"
                           " and VaN_PodID in (select Knt_KntId from Kontrahenci where Knt_Kod in "
                           "('TELEKOM','ENERGIA'))"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 8);
        EXPECT_EQ(q.value(1).toInt(), 2);
    }
    QSqlDatabase::removeDatabase("samples");
}

}  // namespace
