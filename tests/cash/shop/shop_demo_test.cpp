// What "optima-sim init" leaves for the point-of-sale windows: a PCMarket file
// with yesterday's reports and the three windows' settings pointing at it, so
// that the receipts import runs at once; settings already saved are kept.
#include "cash/shop/pcmarket.h"
#include "core/globals.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Runs "optima-sim init" with XDG_DATA_HOME pointed into the temp dir, checks that an already
// saved settings file survives unchanged, then runs the older-layout import over the settings init
// wrote and expects at least one receipt booked.
TEST(ShopDemo, InitWritesTheSettingsAndTheReceiptsImportRunsOnThem)
{
    TempDataDir data;
    const QString dir = data.path() + "/demo";
    const QString xdg = data.path() + "/xdg";
    // A setting the person saved before is not replaced.
    ASSERT_TRUE(QDir().mkpath(xdg + "/QZ"));
    {
        QFile kept(xdg + "/QZ/pcm2rapkas_cfg.txt");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("moj-serwer\r\n");
    }
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Redirects where init writes its settings. The same folder becomes DataDir below, so
    // WczytajUstawienia reads exactly what init left.
    env.insert("XDG_DATA_HOME", xdg);
    sim.setProcessEnvironment(env);
    sim.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    QFile kept(xdg + "/QZ/pcm2rapkas_cfg.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("moj-serwer\r\n"));

    const QString cs = erp::SqliteConnectionString(dir + "/company.db");
    // DM is global: it is created only when absent and deleted only if this test created it, so a
    // DM shared with other tests survives.
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(cs);
    {
        auto login = erp::Login::Create(cs, "CDNOperator");
        TPcmImport e(TPcmWariant::VaRar2);
        // Must be set before WczytajUstawienia. It is reset to the temp data dir at the end of the
        // block.
        DataDir = xdg + "/QZ";
        QStringList memo;
        e.OnLog = [&memo](const QString& s) { memo << s; };
        e.WczytajUstawienia();
        e.Baza = &DM->AC;
        e.NowaSesja = [login] { return login->CreateSession(); };
        // Yesterday, because init writes yesterday's reports.
        e.edata = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
        ASSERT_TRUE(e.Polacz()) << memo.join('\n').toStdString();
        e.Odswiez();
        EXPECT_GT(e.aq1.RecordCount(), 0) << memo.join('\n').toStdString();
        e.Importuj();
        TAdoQuery q(&DM->AC);
        // 305000 is the receipt kind the other shop tests also book.
        q.SetSQL("select count(*) as n from CDN.TraNag where TrN_Rodzaj = 305000");
        q.Open();
        EXPECT_GT(q.AsInteger("n"), 0) << memo.join('\n').toStdString();
        DataDir = data.path();
    }
    // The connection is closed before a DM owned by this test is deleted.
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}

}  // namespace
