// Every file that holds a password, a key or a connection string is the
// owner's alone (0600) whatever the umask, new or replaced, and no temporary
// file of a replace is ever readable by others: each settings writer of the
// program is run under umask 022 and the mode read back.
#include "cash/shop/pcmarket.h"
#include "core/globals.h"
#include "core/sysutils.h"
#include "common/orvform.h"
#include "common/xmlcfg.h"
#include "host/installer.h"
#include "pdf/ui/updf2vat.h"
#include "tests/host/dbus_bus.h"
#include "tests/testsupport.h"
#include "vat_import/falcon2vat.h"
#include "vat_import/mc2vat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Mode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class Umask022 {
public:
    Umask022() : old_(::umask(022)) {}
    ~Umask022() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(OwnerOnlySettings, TheWriterMakesAndReplacesFilesOwnerOnly)
{
    Umask022 mask;
    TempDataDir d;
    const QString path = d.path() + "/tajne.cfg";
    QString err;
    ASSERT_TRUE(WriteOwnerOnlyFile(path, "haslo=1\n", &err)) << err.toStdString();
    EXPECT_EQ(Mode(path), 0600);
    // An older file readable by all is replaced by an owner-only one.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(Mode(path), 0644);
    ASSERT_TRUE(WriteOwnerOnlyFile(path, "haslo=2\n", &err));
    EXPECT_EQ(Mode(path), 0600);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "haslo=2\n");
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tajne.cfg"}) << "no temporary left";
    // A folder that does not exist: an error, nothing written.
    EXPECT_FALSE(WriteOwnerOnlyFile(d.path() + "/brak/x.cfg", "x", &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(OwnerOnlySettings, EverySettingsWriterLeavesOwnerOnlyFiles)
{
    Umask022 mask;
    TempDataDir d;
    struct Writer {
        QString file;  // in DataDir
        std::function<void()> write;
    };
    const QList<Writer> writers = {
        {"qz_bfs.xml",
         [] {
             TXmlKeyValueFile c;
             c.Reload(DataDir + "/qz_bfs.xml");
             c.WriteString("smtppassword", "zaszyfrowane");
             c.Flush();
         }},
        {"qz_notifier.xml",
         [] {
             TXmlKeyValueFile c;
             c.Reload(DataDir + "/qz_notifier.xml");
             c.WriteString("smtppassword", "zaszyfrowane");
             c.Flush();
         }},
        {"pa2_cfg.txt",
         [] {
             TPcmImport p(TPcmWariant::VaRar2);
             p.epwd = "tajne";
             p.ZapiszUstawienia();
         }},
        {"pa3_cfg.txt",
         [] {
             TPcmImport p(TPcmWariant::VaRar3);
             p.epwd = "tajne";
             p.ZapiszUstawienia();
         }},
        {"pcm2rapkas_cfg.txt",
         [] {
             TPcmImport p(TPcmWariant::RapKas);
             p.epwd = "tajne";
             p.ZapiszUstawienia();
         }},
        {QFileInfo(TMcUstawienia::Sciezka()).fileName(),
         [] {
             TMcUstawienia u;
             u.haslo_uzytkownika = "tajne";
             ASSERT_TRUE(u.Zapisz());
         }},
        {QFileInfo(TFalconUstawienia::Sciezka()).fileName(),
         [] {
             TFalconUstawienia u;
             ASSERT_TRUE(u.Zapisz());
         }},
        {"pwd.txt",
         [] {
             // "pwd.txt" is written by a successful installation only: into
             // a configuration database as "optima-sim init" makes it.
             const QString erp = DataDir + "/erp";
             if (!QFileInfo::exists(erp + "/config.db")) {
                 QProcess p;
                 p.start(OptimaSimProgram(), {"init", erp});
                 ASSERT_TRUE(p.waitForFinished(60000));
                 ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
             }
             TInstallSettings s;
             s.adminUser = "sa";
             s.cdnOperatorPassword = "tajne";
             s.server = erp;
             s.database = "config";
             TOptimaInstaller().Run(s);
         }},
        {"modul_orv.cfg",
         [] {
             TORV_Form f;
             f.MODULENAME->setText("modul_orv");
             f.CFG->setPlainText("Provider=QZSQLite;Password=tajne");
             f.show();
             f.close();
         }},
    };
    for (const Writer& w : writers) {
        const QString path = DataDir + "/" + w.file;
        // Each writer twice: the file created, then replaced.
        for (int pass = 0; pass < 2; ++pass) {
            w.write();
            ASSERT_TRUE(QFileInfo::exists(path)) << w.file.toStdString();
            EXPECT_EQ(Mode(path), 0600) << w.file.toStdString() << " pass " << pass;
            for (const QString& other : QDir(DataDir).entryList(QDir::Files | QDir::Hidden))
                if (other != w.file && other.contains(w.file))
                    ADD_FAILURE() << "temporary " << other.toStdString() << " left behind";
        }
    }
    // The PDF import window's settings hold the same kind of lines.
    {
        TFrmPDF2Vat f;
        f.CFG->setPlainText("Provider=QZSQLite;Password=tajne");
        f.show();
        f.close();
        EXPECT_EQ(Mode(f.SettingsPath()), 0600) << f.SettingsPath().toStdString();
    }
}

// "optima-sim init" under umask 022: the databases and the settings it seeds
// are the owner's alone.
TEST(OwnerOnlySettings, TheStandInsInitLeavesOwnerOnlyDatabasesAndSettings)
{
    TempDataDir d;
    const QString dir = d.path() + "/demo";
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    sim.setProcessEnvironment(env);
    sim.setChildProcessModifier([] { ::umask(022); });
    sim.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(sim.waitForFinished(120000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    for (const char* db : {"company.db", "config.db", "cdn_wydruki.db"})
        EXPECT_EQ(Mode(dir + "/" + db), 0600) << db;
    for (const QFileInfo& f : QDir(dir).entryInfoList({"*.db", "*.db-wal", "*.db-shm"}, QDir::Files))
        EXPECT_EQ(Mode(f.absoluteFilePath()), 0600) << f.fileName().toStdString();
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + "/QZ";
    for (const char* f : {"pa2_cfg.txt", "pa3_cfg.txt", "pcm2rapkas_cfg.txt"})
        if (QFileInfo::exists(data + "/" + f)) {
            EXPECT_EQ(Mode(data + "/" + f), 0600) << f;
        }
    EXPECT_EQ(Mode(RegistryFilePath(TRegRoot::CurrentUser)), 0600);
}

}  // namespace
