// Completion of the company connection string from the ERP login, and the
// debug level read at the start of each call.
#include "tests/host/dispatch_fixture.h"

#include "core/scramble.h"
#include "platform/db/connstr.h"

#include <QSettings>

using namespace dispatchtest;

namespace {

// Window id 25000 opens no module window. A call therefore only completes the connection string
// and reads the debug level, which is what these tests look at.
class DispatchConnStr : public DispatchTest {
protected:
    // Runs one invocation that opens nothing (window id 25000) with the
    // login's connection string.
    void Invoke(const QString& loginConnStr)
    {
        NewContext(25000, loginConnStr);
        PokazOkno("x");
    }
};

// Base carries no password, so the completion has to add one.
const QString Base = "Provider=QZSQLite;Data Source=/srv/CDN_Firma.db";

TEST_F(DispatchConnStr, CompletionTable)
{
    // MakeLogin's default Firm gives the server SRV\OPTIMA and the database CDN_Firma, and they
    // come back here. For example, the "no trailing ;" case turns Base into Base +
    // ";Password=sekret12;" + ext, first adding the missing separator.
    const QString ext = "Extended Properties=\"Server=SRV\\OPTIMA;Database=CDN_Firma\";";
    const struct {
        const char* name;
        QString login;
        std::optional<QByteArray> pwdFile;  // scrambled by the test; none: no file
        QString expected;                  // empty: left as handed over
        bool defaultWarning;
    } cases[] = {
        {"has Password=", Base + ";Password=abc;", QByteArray("sekret12"), QString(), false},
        {"lower-case password= does not count", Base + ";password=abc;", QByteArray("sekret12"),
         Base + ";password=abc;Password=sekret12;" + ext, false},
        {"empty pwd.txt", Base + ";", QByteArray(""), Base + ";Password=;" + ext, false},
        {"no pwd.txt", Base + ";", std::nullopt, Base + ";Password=" + DefaultCdnOperatorPassword() + ";" + ext, true},
        {"no trailing ;", Base, QByteArray("sekret12"), Base + ";Password=sekret12;" + ext, false},
        {"; in the password is quoted", Base + ";", QByteArray("a;Data Source=/x"),
         Base + ";Password=\"a;Data Source=/x\";" + ext, false},
        {"quote in the password is doubled", Base + ";", QByteArray("a\"b;"), Base + ";Password=\"a\"\"b;\";" + ext, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own data folder and log, so one case's pwd.txt cannot reach the next.
        // CompanyConnStr is global, so it is cleared as well.
        TempDataDir own;
        CompanyConnStr.clear();
        if (c.pwdFile)
            WriteFile("pwd.txt", ScrambleStr(QString::fromUtf8(*c.pwdFile)).toLatin1() + "\r\n");
        Invoke(c.login);
        const QStringList log = own.LogLines().join('\n').split('\n');
        const bool warned = own.LogLines().join('\n').contains(QString::fromUtf8("Uwaga: używane domyślne hasło CDNOperator"));
        EXPECT_EQ(warned, c.defaultWarning) << c.name;
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(CompanyConnStr.isEmpty()) << c.name;
            EXPECT_EQ(DM->AC.ConnectionString(), "Provider=QZSQLite;Data Source=/tmp/x.db;") << c.name;
            continue;
        }
        EXPECT_EQ(CompanyConnStr, c.expected) << c.name;
        EXPECT_EQ(DM->AC.ConnectionString(), c.expected) << c.name;
        EXPECT_EQ(DM->AC.DefaultDatabase(), "CDN_Firma") << c.name;
        // The password is one value: it adds no entry of its own.
        const auto entries = ParseConnectionString(CompanyConnStr);
        if (c.pwdFile) {
            EXPECT_EQ(ConnStrValue(entries, "Password"), QString::fromUtf8(*c.pwdFile)) << c.name;
            EXPECT_EQ(ConnStrValue(entries, "Data Source"), "/srv/CDN_Firma.db") << c.name;
        }
    }
}

TEST_F(DispatchConnStr, SuperDebugLogsTheStringsWithThePasswordMasked)
{
    // Level 2 makes the call log the server, the database and the connection strings in this
    // order, right after the call's first line.
    WriteFile("debug.txt", "2\r\n");
    WriteFile("pwd.txt", ScrambleStr("sekret12").toLatin1());
    Invoke(Base + ";User ID=CDNOperator;");
    const QStringList log = LogFrom("Id=");
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log[1], "DEBUG: \"2\"");
    EXPECT_EQ(log[2], "OOlfs: \"SRV\\OPTIMA\"");
    EXPECT_EQ(log[3], "OOlfb: \"CDN_Firma\"");
    EXPECT_TRUE(log[4].startsWith("OOlfccs: \"Provider=QZSQLite;")) << log[4].toStdString();
    EXPECT_TRUE(log[5].startsWith("OOacs_new: \"")) << log[5].toStdString();
    EXPECT_TRUE(log[5].contains("Extended Properties=")) << log[5].toStdString();
    EXPECT_FALSE(log.join('\n').contains("sekret12")) << "a password never reaches the log";
    EXPECT_EQ(DebugLevel, 2);
}

TEST_F(DispatchConnStr, ALoginErrorIsLoggedAndTheCallGoesOn)
{
    NewContext(25000);
    // Without a login, reading Firm fails. The error becomes one log line, the call still closes
    // normally, and no company string is made.
    OptimaObj->SetLogin(nullptr);  // no session handed over
    PokazOkno("x");
    const QStringList log = LogFrom("Id=");
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[1].startsWith(QString::fromUtf8("Błąd autoryzacji O!: "))) << log[1].toStdString();
    EXPECT_EQ(log[2], "QZ Window Closed.");
    EXPECT_TRUE(CompanyConnStr.isEmpty());
}

TEST_F(DispatchConnStr, TheDefaultPasswordIsASetting)
{
    // A value under Optima/HasloDomyslneCDNOperator in qz_host.ini takes the place of the
    // eight-character built-in password.
    const QString builtIn = DefaultCdnOperatorPassword();
    EXPECT_EQ(builtIn.size(), 8);
    QSettings(DataDir + "/qz_host.ini", QSettings::IniFormat).setValue("Optima/HasloDomyslneCDNOperator", "inne0001");
    EXPECT_EQ(DefaultCdnOperatorPassword(), "inne0001");
}

TEST_F(DispatchConnStr, DebugLevelFromTheFile)
{
    // Spaces and the line end are trimmed. Text that is not a single number, such as "2x" or two
    // lines, sets the level to 0 even when it was 5, and that is logged. A missing file keeps the
    // earlier level and logs nothing.
    const struct {
        std::optional<QByteArray> file;
        int before;
        int level;
        bool logged;
    } cases[] = {
        {QByteArray("7"), 0, 7, true},        {QByteArray(" 2 "), 0, 2, true},  {QByteArray("2\r\n"), 0, 2, true},
        {QByteArray("2x"), 5, 0, true},       {QByteArray("1\r\n2\r\n"), 5, 0, true},
        {std::nullopt, 3, 3, false},
    };
    for (const auto& c : cases) {
        TempDataDir own;
        if (c.file)
            WriteFile("debug.txt", *c.file);
        DebugLevel = c.before;
        NewContext(25000);
        PokazOkno("x");
        EXPECT_EQ(DebugLevel, c.level) << (c.file ? c.file->constData() : "(no file)");
        const bool logged = own.LogLines().join('\n').contains("DEBUG: \"" + QString::number(c.level) + "\"");
        EXPECT_EQ(logged, c.logged);
    }
    // DebugLevel is global, so it is reset to give later tests the level they expect.
    DebugLevel = 0;
}

}  // namespace
