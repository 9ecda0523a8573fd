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

// Runs the real init binary into a temporary directory, imports every sample PDF it leaves twice
// through the engine, then checks the booked counts and each stored entry.
TEST(Pdf2VatSamples, TheInitSamplesAllBecomeEntries)
{
    TempDataDir data;
    const QString dir = data.path() + "/optima";
    QProcess p;
    // HOME and the XDG paths point into the temporary directory, so init writes none of its files
    // into the user's own home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", data.path() + "/home");
    env.insert("XDG_DATA_HOME", data.path() + "/data");
    env.insert("XDG_CONFIG_HOME", data.path() + "/config");
    p.setProcessEnvironment(env);
    p.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QStringList samples = QDir(erp::DemoSamplesDir(dir)).entryList({"faktura_*.pdf"}, QDir::Files, QDir::Name);
    // Five samples are expected, and the eight entries counted below rest on exactly these files.
    ASSERT_EQ(samples.size(), 5);
    const QString conn = erp::SqliteConnectionString(dir + "/company.db");
    // DM is created here, and deleted later, only when no other code has already set it, so a DM
    // that already exists is left in place.
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(conn);
    QStringList memo;
    // Twice: the second run books nothing and its account says so.
    TRozliczenieImportu pierwsze, drugie;
    // Each pass uses a fresh engine on the same database, so the second pass sees what the first
    // one booked.
    for (TRozliczenieImportu* r : {&pierwsze, &drugie}) {
        TPdf2VatEngine e;
        e.SetLogin(erp::Login::Create(conn, "CDNOperator"));
        e.Rejestr = "ZAKUP";
        e.OnMemo = [&](const QString& l) { memo << l; };
        QStringList files;
        for (const QString& s : samples)
            files << erp::DemoSamplesDir(dir) + "/" + s;
        ASSERT_EQ(e.Importuj(files), TPdf2VatEngine::Wynik::Zakonczono);
        EXPECT_EQ(e.BledyPrzebiegu(), 0) << memo.join('\n').toStdString();
        *r = e.Rozliczenie;
    }
    // The engine's connection is closed before the separate connection below opens the same file.
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
    // GetEntra, N3Net, Play, Kmd one entry each; WsMWroc one per note (4).
    EXPECT_EQ(pierwsze.Zaksiegowane(), 8) << pierwsze.Linie().join('\n').toStdString();
    EXPECT_TRUE(pierwsze.Czyste());
    EXPECT_EQ(drugie.Zaksiegowane(), 0);
    // The second pass finds all eight entries from the first pass already present and books none.
    EXPECT_EQ(drugie.JuzBylo(), 8);
    EXPECT_TRUE(drugie.Czyste());
    // Every invoice on the party that issued it, with its gross amount.
    QStringList wpisy;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "samples");
        db.setDatabaseName(dir + "/company.db");
        ASSERT_TRUE(db.open());
        RegisterSqlServerCompat(db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select VaN_Dokument, Knt_Kod, VaN_RazemBrutto from VatNag join Kontrahenci on"
                           " Knt_KntId = VaN_PodID where VaN_ImportAppId='qzpdf2vat' order by VaN_Dokument"));
        while (q.next())
            wpisy << q.value(0).toString() + "|" + q.value(1).toString() + "|" +
                         QString::number(q.value(2).toDouble(), 'f', 2);
    }
    // This runs after the block ends, so the database and query objects using the "samples"
    // connection are gone first, since Qt warns when a connection still in use is removed.
    QSqlDatabase::removeDatabase("samples");
    // The rows follow the query's order by document number, and amounts use two decimals, so 135.3
    // becomes "135.30".
    EXPECT_EQ(wpisy, (QStringList{"12/2024|WSPOLNOTA|100.00", "13/2024|WSPOLNOTA|1234.50", "14/2024|WSPOLNOTA|300.00",
                                  "15/2024|WSPOLNOTA|400.00", "F/12345678/05/24|PLAY|135.30",
                                  "FV/07/2024/0042|ENERGIA|775.52", "FV/2024/05/0042|TELEKOM|369.00",
                                  "FV/2024/05/123|N3NET|73.79"}));
}

}  // namespace
