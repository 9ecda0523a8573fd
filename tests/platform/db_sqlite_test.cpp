#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/db/sqldialect.h"
#include "platform/db/sqlitecompat.h"
#include "tests/support/emptyfile.h"
#include "tests/support/readonly.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

// A company file with a few tables declared the way the ERP's schema declares them.
class SqliteDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conn.SetConnectionString("Provider=QZSQLite;Data Source=" + EmptyCompanyFile(dir) + ";Password=x;");
        conn.ExecScript(R"(
            CREATE TABLE CDN.Kontrahenci (
                Knt_KntId INTEGER PRIMARY KEY AUTOINCREMENT,
                Knt_Kod TEXT COLLATE Polish_CI_AS NOT NULL,
                Knt_Nazwa1 TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
                Knt_Nieaktywny INTEGER NOT NULL DEFAULT 0,
                Knt_TS_Zal DATETIME);
            CREATE TABLE CDN.OkresyObrach (OOb_OObID INTEGER PRIMARY KEY, OOb_Symbol TEXT COLLATE Polish_CI_AS);
            CREATE TABLE CDN.Dzienniki (Dzi_DziId INTEGER PRIMARY KEY, Dzi_OObId INTEGER, Dzi_Symbol TEXT COLLATE Polish_CI_AS);
            INSERT INTO CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) VALUES ('ŁÓDŹ', 'Zakład Łódź'), ('abc  ', 'Firma'), ('Żółw', 'Źrebak');
            INSERT INTO CDN.OkresyObrach VALUES (1, '2024'), (2, '2025');
            INSERT INTO CDN.Dzienniki VALUES (10, 1, 'KAS'), (11, 1, 'BNK'), (20, 2, 'KAS'), (21, 2, 'BNK'), (22, 2, 'SPR');
        )");
    }

    int Count(const QString& sql, const QVariant& p = QVariant())
    {
        TAdoQuery q(&conn);
        q.SetSQL(sql);
        if (p.isValid())
            q.SetParam("p", p);
        q.Open();
        return q.RecordCount();
    }

    QString One(const QString& sql)
    {
        TAdoQuery q(&conn);
        q.SetSQL(sql);
        q.Open();
        return q.AsString(q.FieldNames().value(0));
    }

    QTemporaryDir dir;
    TAdoConnection conn;
};

TEST(DbCollation, PolishOrderCaseAndTrailingBlanks)
{
    EXPECT_EQ(PolishCompare(u"łódź", u"ŁÓDŹ"), 0);
    EXPECT_EQ(PolishCompare(u"abc   ", u"ABC"), 0);
    EXPECT_NE(PolishCompare(u"a", u"ą"), 0);      // accents count
    EXPECT_LT(PolishCompare(u"a", u"ą"), 0);
    EXPECT_LT(PolishCompare(u"ą", u"b"), 0);      // ą between a and b
    EXPECT_LT(PolishCompare(u"l", u"ł"), 0);
    EXPECT_LT(PolishCompare(u"łz", u"m"), 0);
    EXPECT_LT(PolishCompare(u"z", u"ź"), 0);
    EXPECT_LT(PolishCompare(u"ź", u"ż"), 0);
    EXPECT_LT(PolishCompare(u"Ś", u"t"), 0);
    EXPECT_LT(PolishCompare(u"ab", u"abc"), 0);
    EXPECT_LT(PolishCompare(u" a", u"a"), 0);     // leading blanks count

    EXPECT_TRUE(TSqlLike(u"Zakład Łódź", u"%łÓdŹ"));
    EXPECT_TRUE(TSqlLike(u"ABC", u"a_c"));
    EXPECT_TRUE(TSqlLike(u"b1", u"[a-c][0-9]"));
    EXPECT_FALSE(TSqlLike(u"d1", u"[a-c][0-9]"));
    EXPECT_TRUE(TSqlLike(u"d1", u"[^a-c]1"));
    EXPECT_TRUE(TSqlLike(u"50%", u"50!%", QChar('!')));
    EXPECT_FALSE(TSqlLike(u"500", u"50!%", QChar('!')));
    EXPECT_FALSE(TSqlLike(u"łódź", u"lodz"));

    // Patterns whose later parts fail after an earlier "%" matched too soon,
    // and long texts against many "%" (a tax id against every contractor).
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        bool match;
    };
    const Case cases[] = {
        {u"aab", u"%ab", true},          {u"abab", u"%ab%ab", true},      {u"abac", u"%ab%ab", false},
        {u"796-000-34-87", u"%7%9%6%0%0%0%3%4%8%7%", true},
        {u"PL 7960003487", u"%7%9%6%0%0%0%3%4%8%7%", true},
        {u"7960003478", u"%7%9%6%0%0%0%3%4%8%7%", false},
        {u"xay", u"%a_", true},          {u"xa", u"%a_", false},          {u"abc", u"%[b-c]", true},
        {u"a%b", u"%!%%", true},         {u"ab", u"%!%%", false},         {u"a", u"%%%", true},
        {u"ab", u"a%%b%", true},         {u"", u"_%", false},             {u"abc", u"%c%b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSqlLike(c.text, c.pattern, QChar('!')), c.match)
            << QString::fromUtf16(c.text).toStdString() << " like " << QString::fromUtf16(c.pattern).toStdString();
    // Exponential with trying every split: done at once now.
    const QString zeros = QString(40, u'0') + u'1';
    QString many;
    for (int i = 0; i < 30; ++i)
        many += QStringLiteral("%0");
    EXPECT_FALSE(TSqlLike(zeros, many + QStringLiteral("%2")));
    EXPECT_TRUE(TSqlLike(zeros, many + QStringLiteral("%1")));
}

TEST_F(SqliteDb, ColumnsCompareLikeTheErpDatabase)
{
    EXPECT_EQ(Count("select * from CDN.Kontrahenci where Knt_Kod = 'łódź'"), 1);
    EXPECT_EQ(Count("select * from [CDN].[Kontrahenci] where Knt_Kod = :p", "ABC"), 1);  // trailing blanks of the column
    EXPECT_EQ(Count("select * from cdn.kontrahenci where Knt_Kod = :p", "żółw   "), 1);
    EXPECT_EQ(Count("select * from CDN.Kontrahenci where Knt_Kod = 'lodz'"), 0);
    EXPECT_EQ(Count("select * from CDN.Kontrahenci where Knt_Nazwa1 like '%ŁÓDŹ%'"), 1);
    EXPECT_EQ(Count("select * from Kontrahenci where upper(Knt_Nazwa1) = 'ŹREBAK'"), 1);

    TAdoQuery q(&conn);
    q.SetSQL("select Knt_Kod from CDN.Kontrahenci order by Knt_Kod");
    q.Open();
    QStringList order;
    for (q.First(); !q.Eof(); q.Next())
        order << q.AsString("knt_kod");
    EXPECT_EQ(order, (QStringList{"abc  ", "ŁÓDŹ", "Żółw"}));
}

TEST_F(SqliteDb, TSqlFunctions)
{
    EXPECT_EQ(One("select ISNULL(null, 'x')"), "x");
    EXPECT_EQ(One("select ISNULL('a', 'x')"), "a");
    EXPECT_EQ(One("select LEN('ab  ')"), "2");
    EXPECT_EQ(One("select LEFT('Łódź', 2) + '|' + RIGHT('Łódź', 2)"), "Łó|dź");
    EXPECT_EQ(One("select LTRIM('  a') + RTRIM('b  ') + '.'"), "ab.");
    EXPECT_EQ(One("select CAST(12.345 as decimal(9,2))"), "12.35");  // rounded to the scale, as SQL Server does
    EXPECT_EQ(One("select CAST(ROUND(1234.5678*0.001, 2) AS MONEY)"), "1.23");
    const QDateTime now = QDateTime::fromString(One("select GETDATE()"), "yyyy-MM-dd HH:mm:ss");
    EXPECT_LT(qAbs(now.secsTo(QDateTime::currentDateTime())), 5);

    // The new id of a batch that inserts and selects SCOPE_IDENTITY().
    TAdoQuery q(&conn);
    q.SetSQL(QStringList{" insert into CDN.Kontrahenci (Knt_Kod) ", " values (:kod); SELECT SCOPE_IDENTITY() AS SCOPE_ID_COLUMN "});
    q.SetParam("kod", "O'Hara");
    q.Open();
    EXPECT_EQ(q.AsInteger("SCOPE_ID_COLUMN"), 4);
    EXPECT_EQ(Count("select * from CDN.Kontrahenci where Knt_Kod = :p", "o'hara"), 1);

    // CURRENT_TIMESTAMP is the local time in the ERP's date text form.
    TAdoQuery u(&conn);
    u.SetSQL("update CDN.Kontrahenci set Knt_TS_Zal=CURRENT_TIMESTAMP where Knt_KntId=:id");
    u.SetParam("id", 4);
    EXPECT_EQ(u.ExecSQL(), 1);
    q.Close();
    q.SetSQL("select * from CDN.Kontrahenci where Knt_KntId=4");
    q.Open();
    EXPECT_LT(qAbs(q.AsDateTime("Knt_TS_Zal").secsTo(QDateTime::currentDateTime())), 5);
}

TEST(DbDialect, TranslatesTSqlForSQLite)
{
    struct Case {
        const char* in;
        QStringList out;
    } cases[] = {
        {"declare @nrkonta as varchar(60)\nset @nrkonta='12 34'\nselect * from t where a=@nrkonta union select * from u where b=@NRKONTA",
         {"select * from t where a=('12 34') union select * from u where b=('12 34')"}},
        {"declare @k varchar(10)\nset @k=:kod\nselect 1 where x=@k", {"select 1 where x=(:kod)"}},
        {"select *,Twr_Kod+'   '+Twr_Nazwa as KodNazwa from cdn.towary", {"select *,Twr_Kod||'   '||Twr_Nazwa as KodNazwa from cdn.towary"}},
        {"select [PRE_Kod]+' | '+[PRE_Nazwisko]+' '+[PRE_Imie1] as Nazwa, a+b as s FROM x",
         {"select [PRE_Kod]||' | '||[PRE_Nazwisko]||' '||[PRE_Imie1] as Nazwa, a+b as s FROM x"}},
        {"select a + 'x' + b + c, d + e from t", {"select a || 'x' || b || c, d + e from t"}},
        {"select top 10 * from t order by a", {"select  * from t order by a LIMIT 10"}},
        {"SELECT DISTINCT TOP (5) a from t  ", {"SELECT DISTINCT  a from t LIMIT 5"}},
        {"insert into t (a) values (:a); SELECT SCOPE_IDENTITY() AS SCOPE_ID_COLUMN ",
         {"insert into t (a) values (:a)", " SELECT SCOPE_IDENTITY() AS SCOPE_ID_COLUMN "}},
        {"update t set a=CURRENT_TIMESTAMP where b=N'ą;b'", {"update t set a=GETDATE() where b='ą;b'"}},
        {"select 'a+b', \"x+y\" -- c + 'd'; e\n from t", {"select 'a+b', \"x+y\" -- c + 'd'; e\n from t"}},
        {" select CDN.Towary.*,2 as src from CDN.Towary", {" select Towary.*,2 as src from CDN.Towary"}},
        {"select left(a,2), right(b, 1) from x left join y on 1=1", {"select tsql_left(a,2), tsql_right(b, 1) from x left join y on 1=1"}},
        // Tables of another database attached under its name, and the company's dbo functions.
        {"select * from [CDN_KNF].[CDN].[Wydruki] w join [CDN_KNF].[CDN].[WdrZestawy] on 1=1",
         {"select * from [CDN_KNF].[Wydruki] w join [CDN_KNF].[WdrZestawy] on 1=1"}},
        {" SELECT a from cdn_wydruki.dbo.WdrKopieElektroniczne ", {" SELECT a from cdn_wydruki.WdrKopieElektroniczne "}},
        {" SELECT dbo.orv_lista_pow_PZ(:id,301,307) as lista", {" SELECT orv_lista_pow_PZ(:id,301,307) as lista"}},
        {"select CDN.TraNag.TrN_TrNID, k.Knt_Kod from CDN.TraNag", {"select CDN.TraNag.TrN_TrNID, k.Knt_Kod from CDN.TraNag"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateSqlBatch(c.in, TSqlDialect::SQLite), c.out) << c.in;

    // SQL Server gets the batch as written; PostgreSQL its own names.
    EXPECT_EQ(TranslateSqlBatch("select top 1 * from [CDN].[X]; select 2", TSqlDialect::SqlServer),
              QStringList{"select top 1 * from [CDN].[X]; select 2"});
    EXPECT_EQ(TranslateSqlBatch("select ISNULL(a,0), GETDATE(), SCOPE_IDENTITY(), a+'x' from [CDN].[X]", TSqlDialect::PostgreSql),
              QStringList{"select COALESCE(a,0), LOCALTIMESTAMP, lastval(), a||'x' from CDN.X"});
}

TEST(DbDialect, NamedParameters)
{
    const auto p = ToPositionalParams("select ':x', a::int from t where a=:kod1 and b=:Kod2 and c=:kod1 -- :no");
    EXPECT_EQ(p.text, "select ':x', a::int from t where a=? and b=? and c=? -- :no");
    EXPECT_EQ(p.params, (QStringList{"kod1", "Kod2", "kod1"}));
    EXPECT_EQ(SqlParamNames("a=:kod1 and b=:Kod2 and c=:KOD1"), (QStringList{"kod1", "Kod2"}));
    EXPECT_EQ(SplitSqlStatements("a;; b ';' ;\n"), (QStringList{"a", " b ';' "}));
}

TEST_F(SqliteDb, ParametersAreBoundNotPasted)
{
    EXPECT_EQ(Count("select * from CDN.Kontrahenci where Knt_Kod = :p", "x' or '1'='1"), 0);
    TAdoQuery q(&conn);
    q.SetSQL("select * from CDN.Kontrahenci where Knt_Kod = :kod");
    EXPECT_THROW(q.Open(), QzError);  // a parameter without a value
    EXPECT_EQ(q.ParamNames(), QStringList{"kod"});
    q.SetParam(":kod", "ŁÓDŹ");
    EXPECT_EQ(q.Param("KOD").toString(), "ŁÓDŹ");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_THROW(q.Value("Nie_Ma"), QzError);
    EXPECT_EQ(q.AsInteger("Knt_Nieaktywny"), 0);
    EXPECT_TRUE(q.IsNull("Knt_TS_Zal"));

    TAdoQuery bad(&conn);
    bad.SetSQL("select * from CDN.NieMa");
    EXPECT_THROW(bad.Open(), QzError);

    // Many parameters (an insert of every column): each found by its name in
    // any case, set again in place, forgotten with ClearParams.
    TAdoQuery many(&conn);
    QStringList names, marks;
    for (int i = 0; i < 12; ++i) {
        names << QString("P%1").arg(i);
        marks << QString(":p%1").arg(i);
    }
    many.SetSQL("select " + marks.join(" || ',' || ") + " as r");
    for (int i = 0; i < 12; ++i)
        many.SetParam(names[i], i);
    many.SetParam(":p3", "trzy");
    EXPECT_EQ(many.Param("p3").toString(), "trzy");
    many.Open();
    EXPECT_EQ(many.Value("r").toString(), "0,1,2,trzy,4,5,6,7,8,9,10,11");
    many.ClearParams();
    EXPECT_FALSE(many.Param("P3").isValid());
    for (int i = 11; i >= 0; --i)
        many.SetParam(names[i].toLower(), i * 10);
    many.Close();
    many.Open();
    EXPECT_EQ(many.Value("r").toString(), "0,10,20,30,40,50,60,70,80,90,100,110");
}

// A bound text reaches the file as the UTF-8 of its characters at every
// length (short texts and long ones are bound by different means): Polish
// letters, a character outside the basic plane, unpaired surrogates and
// noncharacters (as Qt writes them), the empty text.
TEST_F(SqliteDb, BoundTextsAreStoredAsTheirUtf8AtEveryLength)
{
    const QString polskie = "Zażółć gęślą jaźń ";
    const QString wielobajtowy = QString::fromUcs4(U"\U0001F600");
    QList<QString> teksty = {QString(""), "a", polskie, wielobajtowy, QString(QChar(0xD800)) + "x",
                             "x" + QString(QChar(0xDC00)), "y" + QString(QChar(0xDBFF)), QString(QChar(0xFFFE)) + QChar(0xFFFF)};
    for (int n : {255, 256, 257, 1000}) {
        QString t;
        while (t.size() < n)
            t += polskie;
        teksty << t.left(n) << (t.left(n - 2) + wielobajtowy);
    }
    for (const QString& t : teksty) {
        TAdoQuery q(&conn);
        q.SetSQL("select hex(:p) as h, :p as t, length(cast(:p as blob)) as n");
        q.SetParam("p", t);
        q.Open();
        const QByteArray utf8 = t.toUtf8();
        EXPECT_EQ(q.Value("h").toString().toLatin1(), utf8.toHex().toUpper()) << t.size();
        EXPECT_EQ(q.Value("n").toInt(), utf8.size()) << t.size();
        EXPECT_EQ(q.Value("t").toString(), QString::fromUtf8(utf8)) << t.size();
    }
}

// A statement run row after row binds each value from the position its
// parameter was found at once; the positions follow every change of the
// parameters (a name added, a list replaced, another text run in between),
// and the values go in as they did by name: a null text as an empty text,
// dates as text, truth values as numbers.
TEST_F(SqliteDb, ParametersByHandleAndPositionFollowEveryChange)
{
    conn.ExecScript("CREATE TABLE CDN.Wartosci (W_Id INTEGER PRIMARY KEY, W_A, W_B, W_C)");
    TAdoQuery q(&conn);
    const QString wstaw = "insert into CDN.Wartosci (W_Id, W_A, W_B, W_C) values (:id, :a, :b, :A)";
    q.SetSQL(wstaw);
    const int id = q.ParamHandle(":id");
    EXPECT_EQ(q.ParamHandle("ID"), id);  // a name in any case is the same parameter
    const int a = q.ParamHandle("a");
    q.SetParam("b", 0);
    const QDateTime chwila(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
    struct Wiersz {
        QVariant a, b;
        QString typA, tekstA, typB, tekstB;
    };
    const QList<Wiersz> wiersze = {
        {QString(), QVariant(), "text", "", "null", ""},
        {QString("Łódź"), 7, "text", "Łódź", "integer", "7"},
        {qint64(1) << 40, 2.5, "integer", "1099511627776", "real", "2.5"},
        {true, chwila, "integer", "1", "text", "2025-03-04 05:06:07.089"},
        {QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<QString>()), "null", "", "text", ""},
        {QDate(2025, 1, 2), QVariant(QMetaType::fromType<double>()), "text", "2025-01-02 00:00:00.000", "null", ""},
    };
    for (int i = 0; i < wiersze.size(); ++i) {
        q.SetSQL(wstaw);
        q.SetParamAt(id, i + 1);
        q.SetParamAt(a, wiersze[i].a);
        q.SetParam("B", wiersze[i].b);
        if (i == 2) {
            // Another text in between, and a parameter it adds.
            TAdoQuery& inny = q;
            inny.SetSQL("select count(*) as n from CDN.Wartosci where W_Id < :gorny");
            inny.SetParam("gorny", 100);
            inny.Open();
            EXPECT_EQ(inny.AsInteger("n"), 2);
            inny.Close();
            inny.SetSQL(wstaw);
        }
        EXPECT_EQ(q.ExecSQL(), 1);
    }
    EXPECT_EQ(q.Param("A"), wiersze.last().a);
    EXPECT_THROW(q.SetParamAt(99, 1), QzError);
    TAdoQuery odczyt(&conn);
    odczyt.SetSQL("select W_Id, typeof(W_A) as ta, W_A, typeof(W_B) as tb, W_B, W_C from CDN.Wartosci order by W_Id");
    odczyt.Open();
    ASSERT_EQ(odczyt.RecordCount(), wiersze.size());
    for (const Wiersz& w : wiersze) {
        SCOPED_TRACE(odczyt.AsString("W_Id").toStdString());
        EXPECT_EQ(odczyt.AsString("ta"), w.typA);
        EXPECT_EQ(odczyt.AsString("W_A"), w.tekstA);
        EXPECT_EQ(odczyt.AsString("W_C"), w.tekstA);  // ":A" is ":a"
        EXPECT_EQ(odczyt.AsString("tb"), w.typB);
        EXPECT_EQ(odczyt.AsString("W_B"), w.tekstB);
        odczyt.Next();
    }

    // The list replaced: a parameter of the text no longer set is an error
    // naming it, not a value left from before.
    q.ClearParams();
    q.SetSQL(wstaw);
    q.SetParam("id", 50);
    q.SetParam("b", 1);
    try {
        q.ExecSQL();
        ADD_FAILURE() << "no error for a parameter without a value";
    } catch (const QzError& e) {
        EXPECT_TRUE(e.Message().contains("'a'")) << e.Message().toStdString();
    }
    q.SetParam("a", "x");
    EXPECT_EQ(q.ExecSQL(), 1);

    // A row written by Post between two runs leaves the query's own parameters as they were.
    TAdoQuery tabela(&conn);
    tabela.SetTableName("CDN.Wartosci");
    tabela.Open();
    tabela.Append();
    tabela.SetValue("W_Id", 60);
    tabela.SetValue("W_A", "z Post");
    tabela.Post();
    q.SetParam("id", 51);
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(One("select W_A || '/' || W_B || '/' || W_C from CDN.Wartosci where W_Id = 51"), "x/1/x");
    EXPECT_EQ(One("select W_A from CDN.Wartosci where W_Id = 60"), "z Post");
}

// A row opened by id is the row a plain query gives, also when it comes
// from what the connection remembers; a row missing then added is found.
TEST_F(SqliteDb, RowByIdAsAQueryGivesIt)
{
    TAdoQuery plain(&conn);
    plain.SetSQL("select * from CDN.Kontrahenci where Knt_KntId = :id");
    plain.SetParam("id", 1);
    plain.Open();
    TAdoQuery q(&conn);
    for (int i = 0; i < 2; ++i) {  // read, then remembered
        ASSERT_TRUE(q.OpenRowById("CDN.Kontrahenci", "Knt_KntId", 1));
        EXPECT_EQ(q.FieldNames(), plain.FieldNames());
        for (const QString& f : plain.FieldNames())
            EXPECT_EQ(q.Value(f), plain.Value(f)) << f.toStdString();
        EXPECT_EQ(q.RecordCount(), 1);
        EXPECT_TRUE(q.IsNull("Knt_TS_Zal"));
        q.Requery();  // the statement it stands for
        EXPECT_EQ(q.AsString("Knt_Nazwa1"), QStringLiteral("Zakład Łódź"));
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(q.OpenRowById("CDN.Kontrahenci", "Knt_KntId", 4));
        EXPECT_TRUE(q.Active());
        EXPECT_TRUE(q.Eof());
    }
    conn.ExecScript("INSERT INTO CDN.Kontrahenci (Knt_KntId, Knt_Kod) VALUES (4, 'NOWY')");
    ASSERT_TRUE(q.OpenRowById("CDN.Kontrahenci", "Knt_KntId", 4));
    EXPECT_EQ(q.AsString("Knt_Kod"), "NOWY");
}

// A table's answers are found by the name's text: the same text in another
// string finds them, and names made one after another in the same place
// (each let go before the next is made) find each its own table's.
TEST_F(SqliteDb, TableAnswersFollowTheNamesText)
{
    QHash<QString, QVariant>* knt = conn.TableCache(QStringLiteral("CDN.Kontrahenci"));
    QHash<QString, QVariant>* dzi = conn.TableCache("CDN.Dzienniki");
    ASSERT_NE(knt, nullptr);
    ASSERT_NE(dzi, nullptr);
    EXPECT_NE(knt, dzi);
    knt->insert("k", 1);
    EXPECT_EQ(conn.TableCache(QString("CDN.") + "Kontrahenci"), knt);
    EXPECT_EQ(conn.TableCache("[CDN].[Kontrahenci]"), knt);
    EXPECT_EQ(conn.TableCache("ext.Kontrahenci"), nullptr);  // not the company file's

    const QStringList tables = {"Kontrahenci", "Dzienniki", "OkresyObrach"};
    QHash<QString, QVariant>* const expected[] = {knt, dzi, conn.TableCache("CDN.OkresyObrach")};
    for (int i = 0; i < 60; ++i) {
        const int t = (i * 7) % 3;
        EXPECT_EQ(conn.TableCache("CDN." + tables[t]), expected[t]) << i;
    }

    // A write to the table empties its answers, whichever text asks.
    conn.ExecScript("INSERT INTO CDN.Kontrahenci (Knt_Kod) VALUES ('NOWY')");
    EXPECT_TRUE(conn.TableCache(QStringLiteral("CDN.Kontrahenci"))->isEmpty());
}

TEST_F(SqliteDb, FilterOverLoadedRows)
{
    TAdoQuery t(&conn);
    t.SetTableName("CDN.Kontrahenci");
    t.SetFilter("Knt_KntId=0");
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());

    struct Case {
        QString filter;
        int count;
    } cases[] = {
        {"Knt_KntId>=2", 2},
        {"Knt_Kod='łódź'", 1},
        {"Knt_Kod = 'ABC'", 1},
        {"Knt_Nazwa1 LIKE 'zak*'", 1},
        {"Knt_Nazwa1 LIKE '%bak'", 1},
        {"Knt_KntId=1 or (Knt_KntId<>2 and Knt_Nieaktywny=0)", 2},
        {"not Knt_KntId=1", 2},
        {"Knt_TS_Zal is null and Knt_Nieaktywny = 0", 3},
        {"Knt_Kod=" + TAdoQuery::QuotedFilterValue("O'Hara"), 0},
        {"[Knt_Kod] <> 'Żółw'", 2},
    };
    for (const auto& c : cases) {
        t.SetFilter(c.filter);
        EXPECT_EQ(t.RecordCount(), c.count) << c.filter.toStdString();
    }
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 3);
    t.SetFilter("Knt_Kod = 'x");
    EXPECT_THROW(t.SetFiltered(true), QzError);
    EXPECT_THROW(t.SetFilter("Knt_Kod = = 1"), QzError);
    t.SetFilter("Knt_KntId=1");
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(SqliteDb, MasterDetailFollowsTheMasterCursor)
{
    TAdoQuery years(&conn);
    years.SetTableName("CDN.OkresyObrach");
    years.SetIndexFieldNames("OOb_Symbol");
    years.SetReadOnly(true);
    TAdoQuery journals(&conn);
    journals.SetTableName("CDN.Dzienniki");
    journals.SetMaster(&years, "OOb_OObID", "Dzi_OObId");
    journals.Open();
    EXPECT_EQ(journals.RecordCount(), 0);  // master not open yet
    years.Open();
    EXPECT_EQ(years.AsString("OOb_Symbol"), "2024");
    EXPECT_EQ(journals.RecordCount(), 2);
    years.Next();
    EXPECT_EQ(journals.RecordCount(), 3);
    EXPECT_TRUE(years.Locate("OOb_Symbol", "2024"));
    EXPECT_EQ(journals.RecordCount(), 2);
    journals.SetFilter("Dzi_Symbol='BNK'");
    journals.SetFiltered(true);
    EXPECT_EQ(journals.RecordCount(), 1);
    EXPECT_EQ(journals.AsInteger("Dzi_DziId"), 11);
    EXPECT_THROW(years.Append(), QzError);  // read-only

    // A row appended to the detail takes the master's key.
    journals.SetFiltered(false);
    journals.Append();
    journals.SetValue("Dzi_Symbol", "VAT");
    journals.Post();
    EXPECT_EQ(journals.AsInteger("Dzi_OObId"), 1);
    EXPECT_EQ(journals.RecordCount(), 3);
    years.Close();
    EXPECT_EQ(journals.RecordCount(), 0);
}

TEST_F(SqliteDb, AppendEditPostDelete)
{
    TAdoQuery t(&conn);
    t.SetSQL("select * from [CDN].[Kontrahenci] where Knt_Nieaktywny=0");
    t.Open();
    EXPECT_THROW(t.SetValue("Knt_Kod", "x"), QzError);  // not in edit mode
    t.Append();
    t.SetValue("Knt_Kod", "NOWY");
    t.SetValue("Knt_TS_Zal", QDateTime(QDate(2025, 3, 14), QTime(8, 5)));
    t.Post();
    EXPECT_EQ(t.AsInteger("Knt_KntId"), 4);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(One("select Knt_TS_Zal from CDN.Kontrahenci where Knt_KntId=4"), "2025-03-14 08:05:00.000");

    ASSERT_TRUE(t.Locate("Knt_Kod", "łódź"));
    t.Edit();
    t.SetValue("Knt_Nazwa1", "Zakład O'Brien");
    t.Post();
    EXPECT_EQ(One("select Knt_Nazwa1 from CDN.Kontrahenci where Knt_KntId=1"), "Zakład O'Brien");

    t.Delete();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(Count("select * from CDN.Kontrahenci"), 3);

    TAdoQuery join(&conn);
    join.SetSQL("select * from CDN.Kontrahenci k inner join CDN.OkresyObrach o on 1=1");
    join.Open();
    join.Append();
    EXPECT_THROW(join.Post(), QzError);  // not one table
}

TEST(DbConnection, OpensOnlyExistingFiles)
{
    QTemporaryDir dir;
    TAdoConnection c;
    EXPECT_THROW(c.Open(), QzError);  // no string
    c.SetConnectionString("Provider=QZSQLite;Data Source=" + dir.filePath("brak.db"));
    EXPECT_THROW(c.Open(), QzError);
    EXPECT_FALSE(QFile::exists(dir.filePath("brak.db")));
    c.SetConnectionString("Provider=QZSQLite;Data Source=" + dir.path() + ";Initial Catalog=CDN_Firma");
    QFile f(dir.filePath("CDN_KNF.db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_THROW(c.Open(), QzError);
    c.SetDefaultDatabase("CDN_KNF");
    c.Open();
    EXPECT_TRUE(c.Connected());
    c.ExecScript("create table CDN.T (a TEXT COLLATE Polish_CI_AS)");
    c.Close();
    EXPECT_FALSE(c.Connected());
    TAdoQuery q(&c);
    q.SetSQL("select count(*) as n from CDN.T");
    q.Open();  // opens on first use
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(q.AsInteger("n"), 0);
}

// The company's folder (or its file alone) removed while a connection holds
// it open: SQLite would go on writing into the lost file without an error.
// The next unit, the commit of a batch under way and a connection opened
// anew are refused with an error that stops a run (no later document could
// be written), naming the file and saying what to do.
TEST(DbConnection, ACompanyRemovedUnderAnOpenConnectionStopsEveryWrite)
{
    enum class Gdzie { MiedzyJednostkami, WPaczce, NowePolaczenie };
    const struct {
        const char* nazwa;
        bool folder;  // the whole folder, else the file alone
        Gdzie gdzie;
    } przypadki[] = {
        {"folder, next unit", true, Gdzie::MiedzyJednostkami},
        {"folder, batch commit", true, Gdzie::WPaczce},
        {"folder, new connection", true, Gdzie::NowePolaczenie},
        {"file, next unit", false, Gdzie::MiedzyJednostkami},
        {"file, batch commit", false, Gdzie::WPaczce},
        {"file, new connection", false, Gdzie::NowePolaczenie},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath("firma")));
        const QString plik = EmptyCompanyFile(dir, "firma/firma.db");
        const QString cs = "Provider=QZSQLite;Data Source=" + plik;
        TAdoConnection c;
        c.SetConnectionString(cs);
        c.ExecScript("create table CDN.T (a TEXT)");
        const auto usun = [&] {
            if (p.folder)
                ASSERT_TRUE(QDir(dir.filePath("firma")).removeRecursively());
            else
                ASSERT_TRUE(QFile::remove(plik));
        };
        const auto sprawdz = [&](const QzError& e) {
            EXPECT_TRUE(BladZatrzymujePrace(e)) << e.ClassName().toStdString();
            EXPECT_TRUE(e.Message().contains("\"" + QFileInfo(plik).absoluteFilePath() + "\"")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("zniknął w trakcie pracy")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("uruchom import ponownie")) << e.Message().toStdString();
            if (p.folder) {
                EXPECT_TRUE(e.Message().contains("folder \"" + dir.filePath("firma") + "\" zniknął"))
                    << e.Message().toStdString();
            }
        };
        bool refused = false;
        try {
            switch (p.gdzie) {
            case Gdzie::MiedzyJednostkami:
                c.BeginUnit();
                c.ExecScript("insert into CDN.T (a) values ('przed')");
                c.CommitUnit();
                usun();
                c.BeginUnit();
                c.ExecScript("insert into CDN.T (a) values ('po')");
                c.CommitUnit();
                break;
            case Gdzie::WPaczce:
                c.BeginBatch();
                c.ExecScript("insert into CDN.T (a) values ('w paczce')");
                usun();
                c.ExecScript("insert into CDN.T (a) values ('w paczce po')");
                c.CommitBatch();
                break;
            case Gdzie::NowePolaczenie: {
                c.Close();
                usun();
                TAdoConnection d;
                d.SetConnectionString(cs);
                d.Open();
                break;
            }
            }
        } catch (const QzError& e) {
            refused = true;
            sprawdz(e);
        }
        EXPECT_TRUE(refused) << "written into a company that is gone";
    }
}

// A company file that cannot be opened or written is named in a Polish
// sentence that says what to do, never in SQLite's English; one that is
// there but cannot be used stops a run (its class is one of those that no
// later document escapes).
TEST(DbConnection, ACompanyFileThatCannotBeOpenedIsToldInPolishWithWhatToDo)
{
    QTemporaryDir dir;
    // A company as the ERP leaves it: in WAL mode, closed.
    const QString firma = dir.filePath("firma/firma.db");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("firma")));
    {
        TAdoConnection c;
        c.SetConnectionString("Provider=QZSQLite;Data Source=" + EmptyCompanyFile(dir, "firma/firma.db"));
        c.ExecScript("create table CDN.T (a TEXT)");
    }
    const QString tekst = dir.filePath("tekst.db");
    {
        QFile f(tekst);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("To nie jest baza danych, tylko tekst.\n").repeated(200));
    }
    // A company file in WAL mode (as the ERP leaves it) that cannot be
    // written, in a folder that can.
    const QString wal = dir.filePath("wal/firma.db");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("wal")));
    {
        TAdoConnection c;
        c.SetConnectionString("Provider=QZSQLite;Data Source=" + EmptyCompanyFile(dir, "wal/firma.db"));
        c.ExecScript("create table CDN.T (a TEXT)");
    }
    // A company file outside WAL mode that cannot be written.
    const QString stara = dir.filePath("stara/stara.db");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("stara")));
    {
        TAdoConnection c;
        c.SetConnectionString("Provider=QZSQLite;Data Source=" + EmptyCompanyFile(dir, "stara/stara.db"));
        c.ExecScript("create table CDN.T (a TEXT); PRAGMA CDN.journal_mode=DELETE");
    }
    // Company files that can be written, each beside a side file (as a
    // connection leaves them while it works) that cannot.
    QString boczny[2];
    for (int i = 0; i < 2; ++i) {
        const QString folder = i == 0 ? "wal_ro" : "shm_ro";
        ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
        boczny[i] = EmptyCompanyFile(dir, folder + "/firma.db");
        {
            TAdoConnection c;
            c.SetConnectionString("Provider=QZSQLite;Data Source=" + boczny[i]);
            c.ExecScript("create table CDN.T (a TEXT)");
        }
        EmptyCompanyFile(dir, folder + (i == 0 ? "/firma.db-wal" : "/firma.db-shm"));
    }
    struct Przypadek {
        const char* nazwa;
        QString plik;
        QString blokowany;  // made read-only for the case
        QString poczatek;   // how the sentence begins
        QString rada;       // what it says to do
    } przypadki[] = {
        {"no such folder", dir.filePath("brak/firma.db"), QString(),
         "Nie odnaleziono folderu bazy danych \"" + dir.filePath("brak") + "\"", "dysk z danymi"},
        {"no such file", dir.filePath("firma/inna.db"), QString(),
         "Nie odnaleziono pliku bazy danych \"" + dir.filePath("firma/inna.db") + "\"", "uruchom dodatek"},
        {"not a database", tekst, QString(), "Plik \"" + tekst + "\" nie jest bazą danych albo",
         "odtwórz bazę z kopii zapasowej"},
        {"read-only folder", firma, dir.filePath("firma"),
         "Folder bazy danych \"" + dir.filePath("firma") + "\" jest tylko do odczytu", "prawo zapisu"},
        {"read-only file", stara, stara, "Plik bazy danych \"" + stara + "\" jest tylko do odczytu",
         "prawo zapisu"},
        {"read-only file in WAL mode", wal, wal, "Plik bazy danych \"" + wal + "\" jest tylko do odczytu",
         "prawo zapisu"},
        {"read-only -wal beside a writable file", boczny[0], boczny[0] + "-wal",
         "Plik roboczy bazy danych \"" + boczny[0] + "-wal\" jest tylko do odczytu", "prawo zapisu"},
        {"read-only -shm beside a writable file", boczny[1], boczny[1] + "-shm",
         "Plik roboczy bazy danych \"" + boczny[1] + "-shm\" jest tylko do odczytu", "prawo zapisu"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::unique_ptr<ReadOnly> ro;
        if (!p.blokowany.isEmpty()) {
            ro = std::make_unique<ReadOnly>(p.blokowany);
            if (!ro->ok()) {
                // A file system without the attribute, or no right to set it.
                std::printf("pominięto: nie można tu ustawić \"tylko do odczytu\" dla %s\n",
                            qPrintable(p.blokowany));
                continue;
            }
        }
        TAdoConnection c;
        c.SetConnectionString("Provider=QZSQLite;Data Source=" + p.plik);
        bool otwarta = false;
        try {
            c.Open();
            otwarta = true;
            // Some systems open a read-only file for reading: the first
            // write is then refused, in the same sentence with the file's
            // name and what to do.
            c.ExecScript("insert into CDN.T (a) values ('x')");
            ADD_FAILURE() << "opened and wrote";
        } catch (const QzError& e) {
            EXPECT_TRUE(e.Message().startsWith(p.poczatek)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(p.rada)) << e.Message().toStdString();
            for (const char* angielski : {"unable to open", "database file", "readonly", "not a database"})
                EXPECT_FALSE(e.Message().contains(angielski)) << e.Message().toStdString();
            // A file that is there but cannot be used stops a run; a missing one is refused.
            EXPECT_EQ(BladZatrzymujePrace(e), QFileInfo(p.plik).isFile()) << e.ClassName().toStdString();
        }
        // Refused at the open: nothing stays connected (a file opened for
        // reading stays open for reads).
        if (!otwarta) {
            EXPECT_FALSE(c.Connected());
        }
    }
}

// A company file refused because it cannot be written leaves no side file
// that cannot: SQLite gives the -wal and -shm it makes the company file's
// mode (0444), and they outlived the refusal, so that once the person made
// the company file writable as told, the next run was refused again without
// a path. Now that run writes at once.
TEST(DbConnection, ARefusedReadOnlyCompanyLeavesItsSideFilesWritable)
{
    QTemporaryDir dir;
    const QString plik = EmptyCompanyFile(dir, "firma.db");
    const QString cs = "Provider=QZSQLite;Data Source=" + plik;
    {
        TAdoConnection c;
        c.SetConnectionString(cs);
        c.ExecScript("create table CDN.T (a TEXT)");
    }
    ASSERT_FALSE(QFileInfo::exists(plik + "-wal"));
    ASSERT_FALSE(QFileInfo::exists(plik + "-shm"));
    const QByteArray n = QFile::encodeName(plik);
    ASSERT_EQ(::chmod(n.constData(), 0444), 0);
    {
        ReadOnly ro(plik);  // for root, whom the mode does not stop
        if (!ro.ok()) {
            ::chmod(n.constData(), 0644);
            GTEST_SKIP() << "cannot make " << plik.toStdString() << " read-only here";
        }
        TAdoConnection c;
        c.SetConnectionString(cs);
        try {
            c.ExecScript("insert into CDN.T (a) values ('x')");
            ADD_FAILURE() << "wrote to a read-only company file";
        } catch (const QzError& e) {
            EXPECT_TRUE(e.Message().startsWith("Plik bazy danych \"" + plik + "\" jest tylko do odczytu"))
                << e.Message().toStdString();
        }
        for (const char* koncowka : {"-wal", "-shm"}) {
            SCOPED_TRACE(koncowka);
            struct stat st {};
            if (::stat(QFile::encodeName(plik + koncowka).constData(), &st) == 0) {
                EXPECT_TRUE(st.st_mode & S_IWUSR) << std::oct << (st.st_mode & 07777);
            }
        }
    }
    ASSERT_EQ(::chmod(n.constData(), 0644), 0);
    TAdoConnection c;
    c.SetConnectionString(cs);
    c.ExecScript("insert into CDN.T (a) values ('y')");
    TAdoQuery q(&c);
    q.SetSQL("select count(*) as n from CDN.T");
    q.Open();
    EXPECT_EQ(q.AsInteger("n"), 1);
}

// Connections opened again and again with one string (a query each) share
// the thread's connection to the file, found without resolving the string
// anew; a file removed and made again under the same name, or another file
// moved to its place, is another database, never the old connection's.
TEST(DbConnection, ReopenedStringFindsTheSameFileOrTheNewOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("firma.db");
    const QString cs = "Provider=QZSQLite;Data Source=" + file;
    auto make = [&](const QString& path, const QString& value) {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        TAdoConnection c;
        c.SetConnectionString("Provider=QZSQLite;Data Source=" + path);
        c.ExecScript("create table CDN.T (a TEXT COLLATE Polish_CI_AS); insert into CDN.T values ('" + value + "')");
    };
    auto read = [&]() {
        TAdoConnection c;
        c.SetConnectionString(cs);
        TAdoQuery q(&c);
        q.SetSQL("select a from CDN.T");
        q.Open();
        return q.AsString("a");
    };
    make(file, "pierwszy");
    TAdoConnection held;  // keeps the shared connection open between the reads
    held.SetConnectionString(cs);
    held.Open();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read(), "pierwszy");
    held.Close();
    make(file, "drugi");
    held.Open();
    EXPECT_EQ(read(), "drugi");
    held.Close();
    make(dir.filePath("inny.db"), "trzeci");
    held.Open();
    EXPECT_EQ(read(), "drugi");
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(dir.filePath("inny.db"), file));
    EXPECT_EQ(read(), "trzeci");
}

// A query run again keeps its fields only while its statement gives the same
// columns: the same text on another file (or in between another text, or a
// failed run) gives that statement's own columns and values.
TEST(DbConnection, QueryFieldsFollowTheColumnsOfEachRun)
{
    QTemporaryDir dir;
    auto make = [&](const QString& name, const QString& script) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        TAdoConnection c;
        c.SetConnectionString("Provider=QZSQLite;Data Source=" + path);
        c.ExecScript(script);
        return "Provider=QZSQLite;Data Source=" + path;
    };
    const QString ab = make("ab.db", "create table CDN.T (a, b); insert into CDN.T values ('1', '2')");
    const QString xy = make("xy.db", "create table CDN.T (x, y); insert into CDN.T values ('3', '4')");
    const QString bA = make("ba.db", "create table CDN.T (b, a); insert into CDN.T values ('5', '6')");
    TAdoConnection c;
    TAdoQuery q(&c);
    struct Krok {
        QString plik, sql, pola, wartosci;
    };
    const QString gwiazdka = "select * from CDN.T";
    const QList<Krok> kroki = {
        {ab, gwiazdka, "a,b", "1,2"},      {ab, gwiazdka, "a,b", "1,2"},
        {xy, gwiazdka, "x,y", "3,4"},      {xy, "select y as x, x as y from CDN.T", "x,y", "4,3"},
        {xy, gwiazdka, "x,y", "3,4"},      {bA, gwiazdka, "b,a", "5,6"},
        {bA, "select a from CDN.T", "a", "6"}, {bA, "select nic from CDN.T", "", ""},
        {bA, gwiazdka, "b,a", "5,6"},      {ab, gwiazdka, "a,b", "1,2"},
    };
    for (const Krok& k : kroki) {
        SCOPED_TRACE((k.plik + " " + k.sql).toStdString());
        c.SetConnectionString(k.plik);
        q.Close();
        q.SetSQL(k.sql);
        if (k.pola.isEmpty()) {
            EXPECT_THROW(q.Open(), QzError);
            continue;
        }
        q.Open();
        EXPECT_EQ(q.FieldNames().join(','), k.pola);
        QStringList w;
        for (const QString& p : k.pola.split(','))
            w << q.AsString(p);
        EXPECT_EQ(w.join(','), k.wartosci);
    }
}

}  // namespace

namespace {

// A SQL Server string goes to the ODBC driver (FreeTDS); a server that does
// not answer is an error whose text does not give the password away.
TEST(DbConnection, SqlServerUnreachableIsAnErrorWithoutThePassword)
{
    TAdoConnection c;
    c.SetConnectionString("Provider=SQLOLEDB.1;Password=Sekret1;Persist Security Info=True;User ID=sa;"
                          "Initial Catalog=CDN_Firma;Data Source=127.0.0.1,9");
    EXPECT_EQ(c.Kind(), TDbKind::SqlServer);
    EXPECT_EQ(c.Dialect(), TSqlDialect::SqlServer);
    try {
        c.Open();
        FAIL() << "opened";
    } catch (const QzError& e) {
        EXPECT_FALSE(e.Message().contains("Sekret1")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith("Nie można połączyć się z bazą danych")) << e.Message().toStdString();
    }
    EXPECT_FALSE(c.Connected());
}

}  // namespace
