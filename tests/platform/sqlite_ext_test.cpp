// The loadable extension qz_sqlite in the real sqlite3 shell, on a company
// database of the ERP stand-in: text columns compare, sort and match as on
// the program's own connections.
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString Extension()
{
    return QString(QZ_BINARY_DIR) + "/bin/qz_sqlite";
}

// Runs the sqlite3 shell; returns its standard output, `err` gets its errors.
QString Shell(const QStringList& args, QString* err = nullptr)
{
    QProcess p;
    p.start("sqlite3", args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(SqliteExtension, TheShellReadsTextColumnsOfACompanyDatabase)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("sqlite3").isEmpty()) << "the sqlite3 shell (scripts/install-deps.sh)";
    ASSERT_TRUE(QFileInfo::exists(Extension() + ".so"));
    QTemporaryDir dir;
    const erp::DemoCompany demo = erp::InitDemoCompany(dir.path());
    const QStringList codes = {"ŻABKA", "zebra", "Łódź SA", "lato", "ćma", "cyrk", "ąbc", "azyl", "Źródło", "ósemka", "oset"};
    QStringList ownOrder;
    {
        erp::DbLink db(demo.companyConnStr);
        for (const QString& k : codes)
            db.Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values (?, ?)", {k, k});
        erp::DbRows q = db.Exec("select Knt_Kod from CDN.Kontrahenci where Knt_Kod <> '!NIEOKREŚLONY!' order by Knt_Kod");
        while (q.next())
            ownOrder << q.value(0).toString();
    }
    const QStringList polish = {"azyl", "ąbc", "cyrk", "ćma", "lato", "Łódź SA", "oset", "ósemka", "zebra", "Źródło", "ŻABKA"};
    ASSERT_EQ(ownOrder, polish);

    // Without the extension the shell cannot compare the columns at all.
    QString err;
    Shell({demo.companyPath, "select Knt_Kod from Kontrahenci order by Knt_Kod"}, &err);
    EXPECT_TRUE(err.contains("no such collation sequence: Polish_CI_AS")) << err.toStdString();

    // With it: the same order, case-insensitive equality ignoring trailing
    // blanks, the Polish LIKE and UPPER, the T-SQL functions.
    const QString out = Shell({demo.companyPath, "-cmd", ".load " + Extension(),
                               "select Knt_Kod from Kontrahenci where Knt_Kod <> '!NIEOKREŚLONY!' order by Knt_Nazwa1;"
                               "select count(*) from Kontrahenci where Knt_Kod = 'łÓdŹ sa  ';"
                               "select group_concat(Knt_Kod, ',') from (select Knt_Kod from Kontrahenci"
                               " where Knt_Kod like 'ż%' or Knt_Kod like '[ó]%' order by Knt_Kod);"
                               "select upper('zażółć gęślą jaźń'), len('ab  '), tsql_left('abc', 2), tsql_isnull(null, 'x');"},
                              &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), polish.size() + 3) << out.toStdString();
    EXPECT_EQ(lines.mid(0, polish.size()), polish);
    EXPECT_EQ(lines[polish.size()], "1");
    EXPECT_EQ(lines[polish.size() + 1], "ósemka,ŻABKA");
    EXPECT_EQ(lines[polish.size() + 2], "ZAŻÓŁĆ GĘŚLĄ JAŹŃ|2|ab|x");

    // The program's schema-qualified names: the company file attached as CDN.
    const QString attached = Shell({":memory:", "-cmd", ".load " + Extension(), "-cmd",
                                    "ATTACH '" + demo.companyPath + "' AS CDN",
                                    "select Knt_Kod from CDN.Kontrahenci where Knt_Kod like 'ł%' order by Knt_Kod"},
                                   &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(attached.trimmed(), "Łódź SA");
}

}  // namespace
