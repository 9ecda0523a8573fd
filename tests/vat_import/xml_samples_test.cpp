// The sample exports that "optima-sim init" leaves for the XML VAT register
// imports import into its demo company, and a payment settled with
// "optima-sim settle" comes out in the payments file.
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/platnosci.h"
#include "vat_import/softmedica.h"
#include "vat_import/wfmxml2vat.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the optima-sim binary from the build tree with HOME and the XDG data and config directories
// moved under the given home, so that "init" and "settle" work in one private place. Standard
// output and standard error are merged, so a nonzero exit prints everything the tool said. The
// merged text is returned for callers to search.
QString Sim(const QString& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", args);
    // The wait gives up after 60 seconds. The expectation then fails, but whatever output has
    // arrived is still read and returned.
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    return out;
}

}  // namespace

TEST(XmlVatSamples, ImportIntoTheDemoCompanyAndSettle)
{
    TempDataDir data;
    QTemporaryDir home;
    const QString dir = home.path() + "/firma";
    // The tool creates the company directory first, and the sample files are then taken from
    // beneath it.
    Sim(home.path(), {"init", dir});
    const QString samples = erp::DemoSamplesDir(dir) + "/vat_xml";
    const erp::DemoCompany company = erp::InitDemoCompany(dir);
    // DM is a global. The test creates one only when none exists, and deletes and clears it at the
    // end only in that case, so a DM set up elsewhere outlives the test.
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(company.companyConnStr);
    const auto login = erp::Login::Create(company.companyConnStr, company.operatorCode);
    QStringList memo;
    // Every engine's memo lines go into one shared list, so the counts after the block cover all
    // the imports together rather than any single one.
    auto bind = [&memo](TVatImportEngine& e) { e.OnMemo = [&memo](const QString& l) { memo << l; }; };
    {
        TPetraxImport e;
        bind(e);
        e.SetLogin(login);
        TPetraxUstawienia u;
        u.Rejestr = "SPRZEDAŻ";
        u.BezKategorii = false;
        EXPECT_EQ(e.Importuj(samples + "/petrax_03_2025.xml", u), TPetraxImport::Wynik::Zakonczono);
        TSoftMedicaImport s;
        bind(s);
        s.SetLogin(login);
        EXPECT_EQ(s.Importuj(samples + "/softmedica_03_2025.xml", true, TMapaPlatnosci()),
                  TSoftMedicaImport::Wynik::Zakonczono);
        EXPECT_EQ(s.ImportujStary(samples + "/softmedica_stary_03_2025.xml", TMapaPlatnosci()),
                  TSoftMedicaImport::Wynik::Zakonczono);
        TWfMagImport w;
        bind(w);
        w.SetLogin(login);
        TWfmUstawienia wu;
        wu.RejestrSprzedazy = "SPRZEDAŻ";
        wu.RejestrZakupu = "ZAKUP";
        wu.BezKategorii = false;
        wu.ConnStr = company.companyConnStr;
        EXPECT_EQ(w.Importuj(samples + "/wfmag_03_2025.xml", wu), TWfMagImport::Wynik::Zakonczono);
    }
    // These counts are taken over the combined memo of all the imports in the block.
    EXPECT_EQ(memo.filter("Importowano zapis: ").size(), 4) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Nie udało się").size(), 0) << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.contains("    JPKV7 dodano!"));

    // The first Petrax entry paid in part.
    const QString numer = memo.filter("    Importowano zapis: ").first().section(": ", 1);
    EXPECT_TRUE(Sim(home.path(), {"settle", numer, "500.25"}).contains("Rozliczono"));
    const QString out = data.path() + "/zaplaty.xml";
    EXPECT_EQ(EksportujPlatnosci(DM->AQ, out), 3);  // the Petrax and WF-Mag entries with a payment form
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<ZAPLATA>500.25</ZAPLATA>"));
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}
