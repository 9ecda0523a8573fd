// Installation into the ERP: the dialog driven through its controls on a
// stand-in made by "optima-sim init", what lands in config.db (read back by
// the sqlite3 tool), "pwd.txt", the log, and the SQL Server route.
#include "core/globals.h"
#include "core/scramble.h"
#include "host/dummy.h"
#include "host/installer.h"
#include "host/selection_window.h"
#include "platform/shell/window_registry.h"
#include "platform/db/connstr.h"
#include "platform/db/dberror.h"
#include "platform/shell/ui_service.h"
#include "qz_version.h"
#include "tests/host/dbus_bus.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

QStringList Texts(const QStringList& logLines)
{
    QStringList t;
    for (const QString& l : logLines)
        t << l.mid(24);
    return t;
}

// Runs `act` on the installation dialog once it is shown (while it is modal).
void WhenDialogShown(std::function<void(TORV_ChFormReg*)> act)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        for (const auto& w : OpenModalWindows()) {
            auto* d = qobject_cast<TORV_ChFormReg*>(w.data());
            if (d && d->isVisible()) {
                t->stop();
                t->deleteLater();
                act(d);
                return;
            }
        }
    });
    t->start();
}

// A stand-in of the ERP made by optima-sim in a temporary folder, its
// registry value visible to this process, DataDir under that folder.
class Installer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        oldXdgData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, tmp.path() + "/config");
        ui = std::make_shared<ScriptedUi>();
        oldUi = SetUiService(ui);
        oldCwd = QDir::currentPath();
    }
    void TearDown() override
    {
        SetUiService(oldUi);
        qputenv("XDG_DATA_HOME", oldXdgData);
        QDir::setCurrent(oldCwd);
    }

    QProcessEnvironment Env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", tmp.path() + "/home");
        e.insert("XDG_DATA_HOME", tmp.path() + "/data");
        e.insert("XDG_CONFIG_HOME", tmp.path() + "/config");
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }
    int Run(const QString& program, const QStringList& args, QString* out = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(Env());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(30000))
            return -1;
        if (out)
            *out = QString::fromUtf8(p.readAll());
        return p.exitCode();
    }
    // The stand-in as "optima-sim init" makes it; `bare`: without the
    // demo configuration's own print sets.
    void InitStandIn(bool bare = true)
    {
        QString out;
        ASSERT_EQ(Run(OptimaSimProgram(), {"init", ErpDir()}, &out), 0) << out.toStdString();
        if (!bare)
            return;
        // The demo configuration comes with print sets of its own (the e-mail
        // senders' prints); these tests start from one that has none.
        Sql("delete from WdrPodlaczeniaWydrukow; delete from WdrPodlaczeniaZestawow; delete from Wydruki;"
            " delete from WdrZestawy; delete from sqlite_sequence where name in"
            " ('WdrPodlaczeniaWydrukow', 'WdrPodlaczeniaZestawow', 'Wydruki', 'WdrZestawy');");
    }
    QString ErpDir() const { return tmp.path() + "/erp"; }
    QString ConfigDb() const { return ErpDir() + "/config.db"; }
    QString PwdPath() const { return tmp.path() + "/data/QZ/pwd.txt"; }
    // The sqlite3 tool's answer to one query on config.db.
    QString Sql(const QString& query) const
    {
        QProcess p;
        p.start("sqlite3", {"-separator", "|", ConfigDb(), query});
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString RowCounts() const
    {
        return Sql("select (select count(*) from WdrZestawy)||','||(select count(*) from Wydruki)||','||"
                   "(select count(*) from WdrPodlaczeniaZestawow)||','||(select count(*) from WdrPodlaczeniaWydrukow)");
    }
    // Fills the dialog as a person does and presses BTN1.
    TInstallResult InstallWith(const QString& adminPassword, const QString& cdnPassword)
    {
        WhenDialogShown([=](TORV_ChFormReg* d) {
            QTest::keyClicks(d->haslo_uzytkownika, adminPassword);
            d->haslo_cdno->setText(cdnPassword);
            QTest::mouseClick(d->BTN1, Qt::LeftButton);
        });
        return RunInstallInOptima();
    }

    TempDataDir data;
    QTemporaryDir tmp;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> oldUi;
    QByteArray oldXdgData;
    QString oldCwd;
};

TEST_F(Installer, WritesTheSetItsPrintsAndAttachmentsAndThePasswordFile)
{
    InitStandIn();
    const QString adminPassword = "Tajne;Has\"lo1";
    QString server, database, shownServer;
    bool serverEnabled = true;
    WhenDialogShown([&](TORV_ChFormReg* d) {
        shownServer = d->nazwa_serwera->currentText();
        database = d->nazwa_bazy->currentText();
        serverEnabled = d->nazwa_serwera->isEnabled() || d->nazwa_bazy->isEnabled();
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Quzant OPTIMA - Instalacja modułu"));
        EXPECT_EQ(d->nazwa_uzytkownika->text(), "sa");
        EXPECT_EQ(d->haslo_uzytkownika->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->haslo_cdno->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->BTN1->text(), "Wpisz dane user/password");
        EXPECT_EQ(d->size(), QSize(500, 225));
        EXPECT_EQ(d->BTN1->geometry(), QRect(30, 175, 440, 30));
        QTest::keyClicks(d->haslo_uzytkownika, adminPassword);
        d->haslo_cdno->setText(QString::fromUtf8("Hasło-CDN"));
        QTest::mouseClick(d->BTN1, Qt::LeftButton);
    });
    const TInstallResult r = RunInstallInOptima();
    EXPECT_EQ(shownServer, ErpDir());
    EXPECT_EQ(database, "config");
    EXPECT_FALSE(serverEnabled);
    ASSERT_EQ(r.outcome, TInstallOutcome::Installed) << r.message.toStdString() << "\n"
                                                     << r.log.join('\n').toStdString();
    EXPECT_EQ(r.setId, 1);

    EXPECT_EQ(Sql("select WdZ_ID, WdZ_Nazwa, WdZ_Rodzaj, WdZ_Standardowy, WdZ_Opis, WdZ_TS_Zal = WdZ_TS_Mod,"
                  " length(WdZ_TS_Zal) from WdrZestawy"),
              QString::fromUtf8("1|Vantrel-ORV|2|0|Dodatkowe funkcje nakładki Quzant OPTIMA|1|19"));
    const QString hex = QString::fromLatin1(InstalledScriptText().toUtf8().toHex().toUpper());
    EXPECT_EQ(Sql("select Wdr_ID, Wdr_Nazwa, Wdr_Standardowy, Wdr_Rodzaj, Wdr_Typ, Wdr_PodTyp, Wdr_TypObslugiZaznaczen,"
                  " Wdr_ObslugaKolejki, Wdr_Seryjny, Wdr_Kompresja, Wdr_RpWID is null and Wdr_RpFID is null,"
                  " Wdr_RozmiarDefinicji, length(Wdr_Definicja), hex(Wdr_Definicja) = '" + hex + "',"
                  " Wdr_TS_Zal = (select WdZ_TS_Zal from WdrZestawy) from Wydruki order by Wdr_ID"),
              QString::fromUtf8("1|Quzant OPTIMA|0|2|12|0|0|0|0|0|1|543|543|1|1\n"
                                "2|Quzant OPTIMA (obsługa zaznaczeń)|0|2|12|0|1|0|0|0|1|543|543|1|1"));
    EXPECT_EQ(Sql("select WdPZ_Standardowy, WdPZ_ProcID, WdPZ_KontID, WdPZ_Warunek, WdPZ_Lp, WdPZ_Edycja, WdPZ_WdZID"
                  " from WdrPodlaczeniaZestawow"),
              "0|0|0||1||1");
    EXPECT_EQ(Sql("select WdPW_Standardowy, WdPW_WdrID, WdPW_Warunek, WdPW_Lp, WdPW_Edycja, WdPW_WdZID"
                  " from WdrPodlaczeniaWydrukow order by WdPW_Lp"),
              "0|1||1||1\n0|2||2||1");

    QFile pwd(PwdPath());
    ASSERT_TRUE(pwd.open(QIODevice::ReadOnly));
    EXPECT_EQ(pwd.readAll(), ScrambleStr(QString::fromUtf8("Hasło-CDN")).toUtf8());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(PwdPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Zainstalowano poprawnie");
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Information);

    const QStringList log = Texts(data.LogLines());
    EXPECT_TRUE(log.contains("SRW:" + ErpDir()));
    EXPECT_TRUE(log.contains("CFB:config"));
    EXPECT_TRUE(log.contains("id_wydruku1=1"));
    EXPECT_TRUE(log.contains("id_wydruku2=2"));
    EXPECT_TRUE(log.contains("QZ:zainstalowano poprawnie."));
    EXPECT_TRUE(log.contains(QString::fromUtf8("QZ:Instalacja Połączono!")));
    for (const QString& l : log) {
        EXPECT_FALSE(l.contains("Tajne")) << l.toStdString();
        EXPECT_FALSE(l.contains(QString::fromUtf8("Hasło-CDN"))) << l.toStdString();
    }

    // The stand-in's print menu finds both prints, with the script it runs.
    QString out;
    ASSERT_EQ(Run(OptimaSimProgram(), {"prints", "--window", "20100"}, &out), 0) << out.toStdString();
    const QStringList lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Wydruk ID=1 \"Quzant OPTIMA\" zestaw ID=1 \"Vantrel-ORV\" okno=0 zaznaczenia=0 "
                                    "rozmiar=543 definicja=zgodna"))
        << out.toStdString();
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8("Wydruk ID=2 \"Quzant OPTIMA (obsługa zaznaczeń)\""))
                && lines[1].endsWith("definicja=zgodna"))
        << out.toStdString();
    // And its "print" runs the installed one (no bus here: it stops after that).
    QProcess p;
    QProcessEnvironment e = Env();
    e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.path() + "/no-bus");
    p.setProcessEnvironment(e);
    p.start(OptimaSimProgram(), {"print", "--window", "20100"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("Wydruk: Quzant OPTIMA (ID 1, zestaw Vantrel-ORV)"));

    // A second run finds the set, writes no row, and rewrites "pwd.txt" (an
    // empty password: an empty file).
    ui->shown.clear();
    const int before = data.LogLines().size();
    const TInstallResult again = InstallWith("inne-haslo", "");
    EXPECT_EQ(again.outcome, TInstallOutcome::AlreadyInstalled);
    EXPECT_EQ(again.setId, 1);
    EXPECT_EQ(RowCounts(), "1,2,1,2");
    EXPECT_TRUE(Texts(data.LogLines().mid(before)).contains("Zestaw zainstalowany. ID: 1"));
    QFile empty(PwdPath());
    ASSERT_TRUE(empty.exists());
    EXPECT_EQ(empty.size(), 0);
    ASSERT_EQ(::stat(QFile::encodeName(PwdPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Zainstalowano poprawnie");
}

// The configuration database exactly as "optima-sim init" makes it: the
// ERP's standard sets hold ids above the user's own, so the id after the
// largest user set (3) is taken; the set goes to the first free id after
// all of them, the prints after the largest user print, and the stand-in's
// print menu then runs the installed print.
TEST_F(Installer, InstallsOnTheDemoConfiguration)
{
    InitStandIn(false);
    const QString before = Sql("select group_concat(x, ',') from"
                               " (select WdZ_ID || ':' || WdZ_Standardowy as x from WdrZestawy order by WdZ_ID)");
    ASSERT_EQ(before, "1:1,2:0,3:1") << "the demo configuration changed: adjust this case";
    const QString printsBefore = Sql("select max(Wdr_ID) from Wydruki where Wdr_Standardowy = 0");
    const QString rowsBefore = RowCounts();

    // Not installed yet: the stand-in's print says so before it runs its own copy.
    auto printLine = [&](const QString& window) {
        QProcess p;
        QProcessEnvironment e = Env();
        e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.path() + "/no-bus");
        p.setProcessEnvironment(e);
        p.start(OptimaSimProgram(), {"print", "--window", window});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n').filter("Wydruk:").join('\n');
    };
    EXPECT_EQ(printLine("25004"),
              QString::fromUtf8("Wydruk: dodatek QZ nie jest zainstalowany w oknie 25004 (brak jego wydruku; "
                                "instalacja: uruchom qz) - optima-sim uruchamia własną kopię skryptu dodatku"));

    const TInstallResult r = InstallWith("admin", "cdn-demo");
    ASSERT_EQ(r.outcome, TInstallOutcome::Installed) << r.message.toStdString() << "\n"
                                                     << r.log.join('\n').toStdString();
    EXPECT_EQ(r.setId, 4);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Zainstalowano poprawnie");
    EXPECT_TRUE(r.log.contains(QString::fromUtf8(
        "Identyfikator zestawu 3 jest zajęty przez zestaw standardowy - zestaw otrzyma identyfikator 4")))
        << r.log.join('\n').toStdString();

    // The ERP's own rows are untouched; one set, two prints, their attachments added.
    const QStringList was = rowsBefore.split(','), now = RowCounts().split(',');
    ASSERT_EQ(now.size(), 4);
    EXPECT_EQ(now[0].toInt(), was[0].toInt() + 1);
    EXPECT_EQ(now[1].toInt(), was[1].toInt() + 2);
    EXPECT_EQ(now[2].toInt(), was[2].toInt() + 1);
    EXPECT_EQ(now[3].toInt(), was[3].toInt() + 2);
    EXPECT_EQ(Sql("select group_concat(x, ',') from (select WdZ_ID || ':' || WdZ_Standardowy || ':' || WdZ_Nazwa as x"
                  " from WdrZestawy order by WdZ_ID)"),
              QString::fromUtf8("1:1:Faktura - wydruki standardowe,2:0:Wydruki własne,"
                                "3:1:Przyjęcie zewnętrzne - wydruki standardowe,4:0:Vantrel-ORV"));
    const int base = printsBefore.toInt();
    EXPECT_EQ(Sql("select group_concat(Wdr_ID, ',') from (select Wdr_ID from Wydruki where Wdr_Typ = 12"
                  " order by Wdr_ID)"),
              QString("%1,%2").arg(base + 1).arg(base + 2));
    EXPECT_EQ(Sql("select group_concat(x, ',') from (select WdPW_WdrID || ':' || WdPW_Lp as x from"
                  " WdrPodlaczeniaWydrukow where WdPW_WdZID = 4 order by WdPW_Lp)"),
              QString("%1:1,%2:2").arg(base + 1).arg(base + 2));
    EXPECT_EQ(Sql("select WdPZ_ProcID || ':' || WdPZ_Lp from WdrPodlaczeniaZestawow where WdPZ_WdZID = 4"), "0:1");

    QFile pwd(PwdPath());
    ASSERT_TRUE(pwd.open(QIODevice::ReadOnly));
    EXPECT_EQ(pwd.readAll(), ScrambleStr("cdn-demo").toUtf8());

    // The print of a window runs the installed script print.
    EXPECT_EQ(printLine("25004"), QString("Wydruk: Quzant OPTIMA (ID %1, zestaw Vantrel-ORV)").arg(base + 1));
}

TEST_F(Installer, CancelWritesNothing)
{
    InitStandIn();
    WhenDialogShown([](TORV_ChFormReg* d) {
        d->haslo_cdno->setText("x");
        d->close();
    });
    EXPECT_EQ(RunInstallInOptima().outcome, TInstallOutcome::Cancelled);
    EXPECT_FALSE(QFile::exists(PwdPath()));
    EXPECT_EQ(RowCounts(), "0,0,0,0");
    EXPECT_TRUE(ui->shown.isEmpty());
}

TEST_F(Installer, AFailedStatementLeavesNoRow)
{
    InitStandIn();
    Sql("create trigger odrzuc_drugi before insert on Wydruki when new.Wdr_TypObslugiZaznaczen = 1"
        " begin select raise(abort, 'drugi wydruk odrzucony'); end;");
    // The password stored by an earlier installation.
    QDir().mkpath(QFileInfo(PwdPath()).absolutePath());
    QFile old(PwdPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(ScrambleStr("poprzednie").toUtf8());
    old.close();
    const TInstallResult r = InstallWith("admin1", "cdn");
    EXPECT_EQ(r.outcome, TInstallOutcome::Failed);
    EXPECT_TRUE(r.message.contains("drugi wydruk odrzucony")) << r.message.toStdString();
    EXPECT_EQ(RowCounts(), "0,0,0,0");
    // One box, in Polish, naming what could not be done.
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown[0].text.startsWith(QString::fromUtf8(
        "Błąd instalacji:\nNie udało się zapisać wydruku \"Quzant OPTIMA (obsługa zaznaczeń)\" (identyfikator 2)"
        " w bazie konfiguracyjnej \"config\".\nPrzyczyna: ")))
        << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[0].text.contains(QString::fromUtf8(
        "Instalacja nie zapisała niczego: ani wydruków w bazie, ani hasła CDNOperator'a (pwd.txt).")))
        << ui->shown[0].text.toStdString();
    const QStringList log = Texts(data.LogLines());
    EXPECT_FALSE(log.contains("QZ:zainstalowano poprawnie."));
    EXPECT_FALSE(log.filter(QString::fromUtf8("QZ:Błąd instalacji:")).isEmpty());
    // "pwd.txt" keeps the password of the installation that is in place.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), ScrambleStr("poprzednie").toUtf8());
    old.close();
    // With the fault gone, the next run installs everything.
    Sql("drop trigger odrzuc_drugi;");
    EXPECT_EQ(InstallWith("admin1", "cdn").outcome, TInstallOutcome::Installed);
    EXPECT_EQ(RowCounts(), "1,2,1,2");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), ScrambleStr("cdn").toUtf8());
}

// The configuration database held by another program past the wait: the
// box names the configuration database and the installation, never the
// company's database or an import; nothing is written, and once the other
// program lets go the installation goes through.
TEST_F(Installer, ABusyConfigurationDatabaseIsNamedInTheBox)
{
    InitStandIn();
    const int czekanie = CzasCzekaniaNaBaze();
    UstawCzasCzekaniaNaBaze(200);
    TInstallResult r;
    {
        QProcess sqlite;
        sqlite.start("sqlite3", {ConfigDb()});
        ASSERT_TRUE(sqlite.waitForStarted());
        sqlite.write("begin immediate;\nselect 'trzymam';\n");
        ASSERT_TRUE(sqlite.waitForReadyRead(10000));
        r = InstallWith("admin1", "cdn");
        sqlite.write("rollback;\n.quit\n");
        sqlite.closeWriteChannel();
        ASSERT_TRUE(sqlite.waitForFinished(10000));
    }
    UstawCzasCzekaniaNaBaze(czekanie);
    EXPECT_EQ(r.outcome, TInstallOutcome::Failed);
    EXPECT_EQ(RowCounts(), "0,0,0,0");
    EXPECT_FALSE(QFile::exists(PwdPath()));
    ASSERT_EQ(ui->shown.size(), 1);
    const QString box = ui->shown[0].text;
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(box.contains(QString::fromUtf8("Przyczyna: baza konfiguracyjna \"config\" jest zajęta przez inny "
                                               "program"))) << box.toStdString();
    EXPECT_TRUE(box.endsWith(QString::fromUtf8("Usuń przyczynę i ponów instalację modułu QZ."))) << box.toStdString();
    EXPECT_FALSE(box.contains("firmy")) << box.toStdString();
    EXPECT_FALSE(box.contains("import")) << box.toStdString();
    ui->shown.clear();
    EXPECT_EQ(InstallWith("admin1", "cdn").outcome, TInstallOutcome::Installed);
    EXPECT_EQ(RowCounts(), "1,2,1,2");
}

// Started by hand: the program's window shows itself with its title and
// "Moduł QZ - instalacja" and keeps saying so while the installation
// dialog is open; the dialog installs, and a box says how it went.
TEST_F(Installer, StartByHandShowsTheInstallationWindowAndTheDialog)
{
    InitStandIn(false);
    QStringList started;
    const HandStartHooks old = SetHandStartHooks(
        {[&](qulonglong) { started << "worker"; }, [&] { started << "install"; RunInstallInOptima(); }});
    {
        TDummy window;
        window.Timer1->stop();
        TDummy* const oldDummy = Dummy;
        Dummy = &window;
        QString title, label, dialogTitle;
        bool shown = false;
        WhenDialogShown([&](TORV_ChFormReg* d) {
            shown = window.isVisible();
            title = window.windowTitle();
            label = window.Label1->text();
            dialogTitle = d->windowTitle();
            QTest::keyClicks(d->haslo_uzytkownika, "admin");
            d->haslo_cdno->setText("cdn-reka");
            QTest::mouseClick(d->BTN1, Qt::LeftButton);
        });
        // Nothing at the first tick; the second shows the window and installs.
        window.Timer1Timer();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(ui->shown.isEmpty());
        window.Timer1Timer();
        EXPECT_TRUE(shown);
        EXPECT_EQ(title, "QZ     v" QZ_VERSION_STRING);
        EXPECT_EQ(label, QString::fromUtf8("Moduł QZ - instalacja"));
        EXPECT_EQ(dialogTitle, QString::fromUtf8("Quzant OPTIMA - Instalacja modułu"));
        EXPECT_EQ(started, QStringList({"worker", "install"}));
        ASSERT_EQ(ui->shown.size(), 1);
        EXPECT_EQ(ui->shown[0].text, "Zainstalowano poprawnie");
        EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Information);
        EXPECT_EQ(window.Label1->text(), QString::fromUtf8("Moduł QZ - instalacja"));
        Dummy = oldDummy;
    }
    SetHandStartHooks(old);
    EXPECT_EQ(Sql("select count(*) from WdrZestawy where WdZ_Rodzaj = 2 and WdZ_Standardowy = 0"), "1");
    QFile pwd(PwdPath());
    ASSERT_TRUE(pwd.open(QIODevice::ReadOnly));
    EXPECT_EQ(pwd.readAll(), ScrambleStr("cdn-reka").toUtf8());
}

// No SQL Server runs here: the provider strings are checked against the ODBC
// target they map to, and a loopback address where nothing listens stands
// for a server that cannot be reached.
TEST_F(Installer, SqlServerRouteMapsToOdbcAndReportsAnUnreachableServer)
{
    TInstallSettings s;
    s.adminUser = "sa";
    s.adminPassword = "a;b=c";
    s.server = "127.0.0.1,1";
    s.database = "CDN_KNF_Konfiguracja";
    const auto strings = TOptimaInstaller::ConnectionStrings(s);
    ASSERT_EQ(strings.size(), 2);
    EXPECT_EQ(strings[0].first, "SQLOLEDB");
    EXPECT_EQ(strings[1].first, "SQLNCLI");
    for (const auto& [provider, cs] : strings) {
        const TDbTarget t = MapConnectionString(cs, s.database);
        EXPECT_EQ(t.kind, TDbKind::SqlServer) << provider.toStdString();
        EXPECT_EQ(t.driver, "QODBC");
        EXPECT_TRUE(t.databaseName.contains("DRIVER={FreeTDS}")) << t.databaseName.toStdString();
        EXPECT_TRUE(t.databaseName.contains("SERVER=127.0.0.1;PORT=1;DATABASE=CDN_KNF_Konfiguracja"))
            << t.databaseName.toStdString();
        // The password stays one value: it cannot add entries of its own.
        EXPECT_EQ(t.password, "a;b=c");
        EXPECT_EQ(t.userName, "sa");
        EXPECT_FALSE(MaskConnectionString(cs).contains("a;b=c"));
    }

    const TInstallResult r = TOptimaInstaller().Run(s);
    EXPECT_EQ(r.outcome, TInstallOutcome::Failed);
    EXPECT_TRUE(r.notConnected);
    EXPECT_TRUE(r.message.startsWith(QString::fromUtf8("QZ:Błąd instalacji:\n\""))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("tdsodbc") && r.message.contains("libqt6sql6-odbc"));
    EXPECT_TRUE(r.message.endsWith(QString::fromUtf8("a następnie ponów instalację modułu QZ.")));
    EXPECT_TRUE(r.log.contains("QZ:Instalacja - SQLOLEDB..."));
    EXPECT_TRUE(r.log.contains("QZ:Instalacja - SQLNCLI..."));
    EXPECT_TRUE(r.log.filter("SELECT").isEmpty()) << r.log.join('\n').toStdString();
    EXPECT_TRUE(r.log.filter("Insert").isEmpty());
    for (const QString& l : Texts(data.LogLines()))
        EXPECT_FALSE(l.contains("a;b=c")) << l.toStdString();

    // Through the dialog: the registry names that server; one error box.
    QSettings reg(QSettings::IniFormat, QSettings::UserScope, "QZ", "registry");
    reg.setValue("SOFTWARE/CDN/CDN Opt!ma/CDN Opt!ma/Login/KonfigConnectStr", "NET:CDN_KNF_Konfiguracja,127.0.0.1,NT=0");
    reg.sync();
    const TInstallResult viaDialog = InstallWith("a;b=c", "cdn");
    EXPECT_TRUE(viaDialog.notConnected);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown[0].text.startsWith(QString::fromUtf8("QZ:Błąd instalacji:\n\"")));
    // Nothing installed: no password stored either.
    EXPECT_FALSE(QFile::exists(PwdPath()));
}

// The registry value names the stand-in's company folder, and that folder
// is gone (a demo's company made for one run and removed) or holds no
// configuration database: the box says so in Polish, naming the setting's
// file and the folder, instead of a driver's English and advice to install
// ODBC packages; no SQL Server driver is tried and nothing is installed.
TEST_F(Installer, AConfigurationFolderOrFileThatIsGoneIsToldInPolish)
{
    InitStandIn();
    const QString registry = tmp.path() + "/config/QZ/registry.ini";
    ASSERT_TRUE(QFileInfo::exists(registry));
    const QString gone = tmp.path() + "/usunieta";
    const QString empty = tmp.path() + "/pusta";
    ASSERT_TRUE(QDir().mkpath(empty));
    const struct {
        const char* co;
        QString folder;
        QString said;
    } cases[] = {
        {"no folder", gone, QString::fromUtf8("w folderze \"%1\", którego nie ma").arg(gone)},
        {"no file", empty, QString::fromUtf8("w folderze \"%1\", w którym nie ma pliku \"config.db\"").arg(empty)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.co);
        ui->shown.clear();
        {
            QSettings reg(QSettings::IniFormat, QSettings::UserScope, "QZ", "registry");
            reg.setValue("SOFTWARE/CDN/CDN Opt!ma/CDN Opt!ma/Login/KonfigConnectStr", "NET:config," + c.folder + ",NT=0");
            reg.sync();
        }
        const TInstallResult r = InstallWith("admin", "cdn");
        EXPECT_EQ(r.outcome, TInstallOutcome::Failed);
        ASSERT_EQ(ui->shown.size(), 1);
        const QString box = ui->shown[0].text;
        EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
        EXPECT_TRUE(box.contains("KonfigConnectStr (w pliku \"" + registry + "\")")) << box.toStdString();
        EXPECT_TRUE(box.contains(c.said)) << box.toStdString();
        EXPECT_TRUE(box.endsWith(QString::fromUtf8("ponów instalację modułu QZ."))) << box.toStdString();
        for (const char* obce : {"ODBC", "tdsodbc", "river", "nable", "ould not"})
            EXPECT_FALSE(box.contains(obce)) << box.toStdString();
        EXPECT_TRUE(r.log.filter("QZ:Instalacja - ").isEmpty()) << r.log.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(PwdPath()));
    }
}

TEST(KonfigConnectStr, ServerAndDatabaseFromTheValue)
{
    struct Case {
        const char* value;
        const char* server;
        const char* database;
    };
    const Case cases[] = {
        {"NET:CDN_KNF_Konfiguracja,SRV01\\OPTIMA,NT=0", "SRV01\\OPTIMA", "CDN_KNF_Konfiguracja"},
        {"NET:X:CDN_KNF,SRV,NT=0", "SRV", "CDN_KNF"},           // the last colon counts
        {"NET:CDN_KNF, SRV ,NT=0", " SRV ", "CDN_KNF"},          // nothing trimmed
        {"NET:CDN_KNF,SRV:1433,NT=0", "", ""},                  // a colon after the first comma
        {"NET:CDN_KNF,SRV01", "", ""},                           // fewer than two commas
        {"CDN_KNF,SRV01,NT=0", "", ""},                          // no colon
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerwerZKonfigConnectStr(QString::fromUtf8(c.value)), QString::fromUtf8(c.server)) << c.value;
        EXPECT_EQ(BazaKonfigZKonfigConnectStr(QString::fromUtf8(c.value)), QString::fromUtf8(c.database)) << c.value;
    }

    // The readers over the registry value; only SerwerZRejestru logs it.
    TempDataDir data;
    QTemporaryDir tmp;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, tmp.path());
    for (const Case& c : cases) {
        QSettings reg(QSettings::IniFormat, QSettings::UserScope, "QZ", "registry");
        reg.setValue("SOFTWARE/CDN/CDN Opt!ma/CDN Opt!ma/Login/KonfigConnectStr", QString::fromUtf8(c.value));
        reg.sync();
        const int before = data.LogLines().size();
        EXPECT_EQ(SerwerZRejestru(), QString::fromUtf8(c.server)) << c.value;
        EXPECT_EQ(BazaKonfigZRejestru(), QString::fromUtf8(c.database)) << c.value;
        const QStringList added = Texts(data.LogLines().mid(before));
        EXPECT_EQ(added, QStringList{"res:" + QString::fromUtf8(c.value)}) << c.value;
    }
    // No value at all: empty names.
    QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, "QZ", "registry").fileName());
    EXPECT_EQ(SerwerZRejestru(), "");
    EXPECT_EQ(BazaKonfigZRejestru(), "");
}

// Leaving an edit: the caption becomes "Zainstaluj..." once the user name
// and the administrator password are both filled, and never changes back.
TEST(InstallDialog, CaptionFollowsTheLeftEdits)
{
    TPusta obejscie;
    TORV_ChFormReg d(&obejscie);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto leave = [&](QLineEdit* from, QWidget* to) {
        from->setFocus();
        QApplication::processEvents();
        to->setFocus();
        QApplication::processEvents();
    };
    struct Step {
        QLineEdit* edit;
        QString user, password;
        const char* caption;
    };
    const Step steps[] = {
        {d.nazwa_uzytkownika, "sa", "", "Wpisz dane user/password"},
        {d.haslo_cdno, "sa", "", "Wpisz dane user/password"},
        {d.haslo_uzytkownika, "", "tajne", "Wpisz dane user/password"},
        {d.haslo_cdno, "sa", "tajne", "Zainstaluj..."},
        {d.nazwa_uzytkownika, "", "", "Zainstaluj..."},
    };
    for (const Step& s : steps) {
        d.nazwa_uzytkownika->setText(s.user);
        d.haslo_uzytkownika->setText(s.password);
        leave(s.edit, d.BTN1);
        EXPECT_EQ(d.BTN1->text(), s.caption) << s.edit->objectName().toStdString();
    }
    // Either caption installs.
    QTest::mouseClick(d.BTN1, Qt::LeftButton);
    EXPECT_EQ(d.result(), TORV_ChFormReg::ResultInstall);
}

}  // namespace
