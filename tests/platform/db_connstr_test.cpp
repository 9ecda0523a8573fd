/*
 * Tests the connection-string helpers. ParseConnectionString splits key=value pairs into entries,
 * and ConnStrValue looks them up in any case. MaskConnectionString replaces every password value,
 * nested ones included, with ***. MapConnectionString turns a string into a TDbTarget giving the
 * kind, the Qt driver and the connection fields. Strings that are malformed, or name no usable
 * provider or source, are expected to throw QzError.
 */
#include "core/qzerror.h"
#include "platform/db/connstr.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(DbConnStr, ParsesKeysValuesAndQuotes)
{
    const auto e = ParseConnectionString(
        "Provider=SQLOLEDB.1; password = 'a;b''c' ;Persist Security Info=True;User ID=sa;"
        "Initial Catalog=CDN_Firma;Data Source=SRV\\OPTIMA;Extended Properties=\"Server=SRV;Database=CDN_Firma\";");
    EXPECT_EQ(ConnStrValue(e, "PROVIDER"), "SQLOLEDB.1");
    // Single quotes shield the semicolon, and a doubled quote inside stands for one, so 'a;b''c'
    // yields a;b'c. Blanks around the key and after the closing quote are dropped.
    EXPECT_EQ(ConnStrValue(e, "Password"), "a;b'c");
    EXPECT_EQ(ConnStrValue(e, "user id"), "sa");
    EXPECT_EQ(ConnStrValue(e, "Data Source"), "SRV\\OPTIMA");
    // A double-quoted value keeps its inner semicolons and equals signs as one value, without the
    // quotes.
    EXPECT_EQ(ConnStrValue(e, "Extended Properties"), "Server=SRV;Database=CDN_Firma");
    EXPECT_TRUE(ConnStrValue(e, "Missing").isEmpty());
    // the last of repeated keys wins
    EXPECT_EQ(ConnStrValue(ParseConnectionString("A=1;a=2"), "A"), "2");
    // An opening quote with no closing one throws rather than taking the rest of the string as the
    // value.
    EXPECT_THROW(ParseConnectionString("Password=\"abc;User ID=x"), QzError);
}

TEST(DbConnStr, MasksEveryPassword)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=tajne;User ID=sa", "Provider=SQLOLEDB.1;Password=***;User ID=sa"},
        {"password = 'a;b' ;User ID=sa", "password = *** ;User ID=sa"},
        {"Provider=QZSQLite;Data Source=/x.db;Password=p@ss;Extended Properties=\"Server=s;Database=d\";",
         "Provider=QZSQLite;Data Source=/x.db;Password=***;Extended Properties=\"Server=s;Database=d\";"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=u;PWD=secret\"", "Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=u;PWD=***\""},
        {"Data Source=srv;PASSWORD=\"x\"\"y\";", "Data Source=srv;PASSWORD=***;"},
        {"Password=;User ID=sa", "Password=;User ID=sa"},
        {"Data Source=/tmp/a.db", "Data Source=/tmp/a.db"},
        // Quotes and separators inside a password: nothing of it remains.
        {"Password='ab;cd';User ID=sa", "Password=***;User ID=sa"},
        {"Password=\"ab;cd\";User ID=sa", "Password=***;User ID=sa"},
        {"Password=ab'cd;User ID=sa", "Password=***;User ID=sa"},
        {"Password=ab\"cd;User ID=sa", "Password=***;User ID=sa"},
        {"Pwd='ab;cd'", "Pwd=***"},
        {"PWD=ab'cd", "PWD=***"},
        {"Password='it''s;x'", "Password=***"},
        {"Password='ab'cd;User ID=sa", "Password=***;User ID=sa"},
        {"Password='ab;cd", "Password=***"},
        {"Jet OLEDB:Database Password=\"q;w\";Data Source=x.mdb", "Jet OLEDB:Database Password=***;Data Source=x.mdb"},
        // ... also inside a nested string and in an ODBC braced value.
        {"Extended Properties=\"DSN=x;PWD=ab'cd;UID=u\"", "Extended Properties=\"DSN=x;PWD=***;UID=u\""},
        {"Extended Properties=\"DSN=x;PWD=\"\"ab;cd\"\";UID=u\"", "Extended Properties=\"DSN=x;PWD=***;UID=u\""},
        {"Extended Properties='DSN=x;PWD={ab;c}}d};UID=u'", "Extended Properties='DSN=x;PWD=***;UID=u'"},
        {"Extended Properties=\"Server=s;Password='a\"\"b;c'\";User ID=sa",
         "Extended Properties=\"Server=s;Password=***\";User ID=sa"},
    };
    // The masked text must equal the expected text exactly.
    for (const auto& c : cases) {
        const QString masked = MaskConnectionString(c.in);
        EXPECT_EQ(masked, QString(c.out)) << c.in;
        // A second check: any secret fragment that the expected output drops must also be absent
        // from the actual masked text, and the failure message names the input case.
        for (const char* part : {"ab", "cd", "tajne", "secret", "p@ss", "q;w"})
            if (QString(c.in).contains(part) && !QString(c.out).contains(part)) {
                EXPECT_FALSE(masked.contains(part)) << c.in;
            }
    }
}

TEST(DbConnStr, MapsProvidersToDrivers)
{
    // firma.db is never created, yet the mapping below succeeds, so mapping a file path does not
    // require the file to exist.
    QTemporaryDir dir;
    const QString file = dir.filePath("firma.db");

    TDbTarget t = MapConnectionString("Provider=QZSQLite;Data Source=" + file + ";Password=x;Extended Properties=\"Server=a;Database=b\";");
    EXPECT_EQ(t.kind, TDbKind::SQLite);
    EXPECT_EQ(t.driver, "QSQLITE");
    EXPECT_EQ(t.databaseName, file);

    // A folder with the database named apart; a default database replaces Initial Catalog.
    t = MapConnectionString("Provider=QZSQLite;Data Source=" + dir.path() + ";Initial Catalog=CDN_Firma");
    // When Data Source is a folder, the file is Initial Catalog plus ".db" inside it. A second
    // argument replaces the catalog, giving CDN_KNF.db.
    EXPECT_EQ(t.databaseName, dir.filePath("CDN_Firma.db"));
    t = MapConnectionString("Provider=QZSQLite;Data Source=" + dir.path() + ";Initial Catalog=CDN_Firma", "CDN_KNF");
    EXPECT_EQ(t.databaseName, dir.filePath("CDN_KNF.db"));
    // A catalog that climbs out of the folder with ".." throws.
    EXPECT_THROW(MapConnectionString("Provider=QZSQLite;Data Source=" + dir.path() + ";Initial Catalog=../etc/x"), QzError);

    t = MapConnectionString("Provider=SQLNCLI11.1;Password=p;Persist Security Info=True;User ID=sa;Initial Catalog=CDN_Firma;Data Source=srv,1433");
    EXPECT_EQ(t.kind, TDbKind::SqlServer);
    EXPECT_EQ(t.driver, "QODBC");
    // SQL Server providers map to QODBC with a FreeTDS string. Here "srv,1433" splits into SERVER
    // and PORT, while srv\OPTIMA below stays whole in SERVER with no PORT.
    EXPECT_EQ(t.databaseName, "DRIVER={FreeTDS};SERVER=srv;PORT=1433;DATABASE=CDN_Firma;UID=sa;PWD=p;ClientCharset=UTF-8;");
    t = MapConnectionString("Provider=SQLOLEDB.1;Password=a;User ID=sa;Initial Catalog=CDN_KNF;Data Source=srv\\OPTIMA");
    EXPECT_EQ(t.databaseName, "DRIVER={FreeTDS};SERVER=srv\\OPTIMA;DATABASE=CDN_KNF;UID=sa;PWD=a;ClientCharset=UTF-8;");
    t = MapConnectionString("Provider=SQLOLEDB.1;Password=\"a;}b\";User ID=sa;Data Source=srv");
    // A password containing ; or } is wrapped in braces with each } doubled, so a;}b becomes
    // {a;}}b}.
    EXPECT_TRUE(t.databaseName.contains("PWD={a;}}b}")) << t.databaseName.toStdString();

    // PostgreSQL gets separate fields: db.local:5433 splits at the colon into hostName and port.
    t = MapConnectionString("Provider=PostgreSQL;Data Source=db.local:5433;Initial Catalog=falcon;User ID=u;Password=p");
    EXPECT_EQ(t.kind, TDbKind::PostgreSql);
    EXPECT_EQ(t.driver, "QPSQL");
    EXPECT_EQ(t.hostName, "db.local");
    EXPECT_EQ(t.port, 5433);
    EXPECT_EQ(t.databaseName, "falcon");
    EXPECT_EQ(t.userName, "u");
    EXPECT_EQ(t.password, "p");

    // For MSDASQL, the unquoted Extended Properties becomes the whole ODBC string. A bare DSN
    // string with no Provider is passed through unchanged.
    t = MapConnectionString("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=kpr;DBQ=/data\"");
    EXPECT_EQ(t.kind, TDbKind::Odbc);
    EXPECT_EQ(t.databaseName, "DSN=kpr;DBQ=/data");
    t = MapConnectionString("DSN=kpr;UID=u");
    EXPECT_EQ(t.kind, TDbKind::Odbc);
    EXPECT_EQ(t.databaseName, "DSN=kpr;UID=u");

    // The Jet provider, a string with no provider and no DSN, and SQLite without a Data Source all
    // throw.
    EXPECT_THROW(MapConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"), QzError);
    EXPECT_THROW(MapConnectionString("User ID=sa"), QzError);
    EXPECT_THROW(MapConnectionString("Provider=QZSQLite"), QzError);
}

}  // namespace
