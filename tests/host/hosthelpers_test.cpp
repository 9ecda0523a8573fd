/*
 * Tests host helpers together with the table and query types they work on. Delimited text lines
 * fill a TMemTable: the header names the columns and each later line becomes one record. The
 * table's own editing, ordering and cursor rules are checked alongside. JoinFields is checked on
 * the split-field buffers, and queries are dumped as CRLF text. Module availability is asked
 * through a late-bound session and login, a line is appended to the program log and a program is
 * started with an argument vector. Each test builds its own table, connection or temporary
 * directory; the module test swaps the global OptimaObj for a local context and restores it.
 */
#include "host/hosthelpers.h"

#include "core/qzerror.h"
#include "common/memtable.h"
#include "common/optimaobj.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/session.h"
#include "tests/support/emptyfile.h"
#include "tests/support/rowstext.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Renders each record as its values joined by "|", such as "A1|5".
QStringList Rows(TMemTable& t)
{
    return testrows::RowsAsText(t);
}

TEST(FillDataSetFromText, HeaderNamesColumnsAndEachLineIsOneRecord)
{
    TMemTable t;
    // Spaces around " A1 ; 5 " are trimmed, and the quoted "B;2" keeps its inner separator, so the
    // three lines give two columns and two records.
    FillDataSetFromText(t, {"KOD;ILOSC", " A1 ; 5 ", "\"B;2\";7"}, ";");
    EXPECT_EQ(t.FieldNames(), (QStringList{"KOD", "ILOSC"}));
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Rows(t), (QStringList{"A1|5", "B;2|7"}));
}

TEST(FillDataSetFromText, ShortLineGetsEmptyFieldsNotThoseOfTheLineBefore)
{
    TMemTable t;
    // "B2" has one field, so ILOSC is empty rather than the 5 from the line before.
    FillDataSetFromText(t, {"KOD;ILOSC", "A1;5", "B2"}, ";");
    EXPECT_EQ(Rows(t), (QStringList{"A1|5", "B2|"}));
}

// Columns that repeat row after row (a supplier, a date) keep each row's
// own value: a later row that differs changes none before it.
TEST(FillDataSetFromText, RepeatedValuesStayEachRowsOwn)
{
    TMemTable t;
    // Quoting and short lines still give each row its own values: the quoted "A" stores A, and the
    // single-field sixth row gets an empty V, not 33.
    FillDataSetFromText(t, {"K;V", "A;1", "A;2", "\"A\";3", "AB;3", "A;33", "A", "A;1"}, ";");
    EXPECT_EQ(Rows(t), (QStringList{"A|1", "A|2", "A|3", "AB|3", "A|33", "A|", "A|1"}));
}

TEST(FillDataSetFromText, FieldsBeyondTheHeaderAreIgnoredAndValuesCutTo255)
{
    TMemTable t;
    const QString longValue(300, 'x');
    // With a two-column header, the 3 and 4 on the first data line are dropped, and the
    // 300-character value is cut to 255.
    FillDataSetFromText(t, {"A,B", "1,2,3,4", longValue + ",z"}, ",");
    EXPECT_EQ(t.FieldNames().size(), 2);
    t.First();
    EXPECT_EQ(t.AsString("B"), "2");
    t.Next();
    EXPECT_EQ(t.AsString("A"), QString(255, 'x'));
}

TEST(FillDataSetFromText, RefillReplacesColumnsAndRows)
{
    TMemTable t;
    FillDataSetFromText(t, {"A;B", "1;2", "3;4"}, ";");
    // The second fill replaces both columns and rows, leaving only X with one record.
    FillDataSetFromText(t, {"X", "9"}, ";");
    EXPECT_EQ(t.FieldNames(), QStringList{"X"});
    EXPECT_EQ(Rows(t), QStringList{"9"});
}

TEST(FillDataSetFromLines, OnlyHeaderGivesColumnsAndNoRecords)
{
    TMemTable t;
    // A null progress bar is accepted. Header-only input leaves an active, empty table at Eof.
    FillDataSetFromLines(t, {"KOD;NAZWA;CENA"}, ";", nullptr);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.FieldNames(), (QStringList{"KOD", "NAZWA", "CENA"}));
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
}

// The table keeps every row's cells as they were posted, whatever is done
// around them: ordering, deleting, a cancelled row, a row appended after it,
// field names in any case and fields taken by index.
TEST(TMemTable, RowsKeepTheirCellsThroughOrderDeleteAndCancel)
{
    TMemTable t;
    t.AddFieldDef("KOD");
    // ILOSC has size 3, so longer values are cut, for example "12345" to "123".
    t.AddFieldDef("Ilosc", 3);
    t.CreateDataSet();
    // Appends one row, setting KOD through a lower-case name and ILOSC by index only when a value
    // is given, then posts. Field names match in any case.
    auto dodaj = [&](const QString& kod, const QVariant& ilosc) {
        t.Append();
        t.SetValue("kod", kod);
        if (ilosc.isValid())
            t.SetValueAt(t.FieldIndexOf("ILOSC"), ilosc.toString());
        t.Post();
    };
    dodaj("C", "1");
    dodaj("A", "22");
    t.Append();
    t.SetValue("KOD", "X");
    t.SetValue("ILOSC", "9");
    // Before Post, reads on the current row return the pending values.
    EXPECT_EQ(t.AsStringAt(0), "X");  // the row being appended
    // Cancel drops the pending row, so the next appended row starts empty instead of with ILOSC
    // "9".
    t.Cancel();
    dodaj("B", QVariant());  // nothing of the cancelled row
    dodaj("A", "12345");     // cut to the field's size
    EXPECT_EQ(Rows(t), (QStringList{"C|1", "A|22", "B|", "A|123"}));
    EXPECT_EQ(t.FieldIndexOf("ilosc"), 1);
    EXPECT_EQ(t.FieldIndexOf("BRAK"), -1);
    // Only two fields exist, so index 2 throws.
    EXPECT_THROW(t.AsStringAt(2), QzError);

    // With an index on KOD, rows are read in key order, and equal keys keep their posting order
    // ("A|22" before "A|123").
    t.SetIndexFieldNames("KOD");
    EXPECT_EQ(Rows(t), (QStringList{"A|22", "A|123", "B|", "C|1"}));
    // A row posted while an order is set takes its key position.
    dodaj("AA", "7");  // goes to its place in the order
    EXPECT_EQ(Rows(t), (QStringList{"A|22", "A|123", "AA|7", "B|", "C|1"}));
    // MoveTo(2) selects the second row in order (A|123). After Delete, the cursor sits on the
    // following row, AA.
    t.MoveTo(2);
    t.Delete();
    EXPECT_EQ(t.AsString("KOD"), "AA");
    EXPECT_EQ(Rows(t), (QStringList{"A|22", "AA|7", "B|", "C|1"}));
    // ValueAt counts rows from zero: row 3 is C, and field 1 holds "1". Row 4 lies past the end
    // and yields an invalid QVariant.
    EXPECT_EQ(t.ValueAt(3, 1).toString(), "1");
    EXPECT_FALSE(t.ValueAt(4, 0).isValid());
    // Clearing the order returns to posting order, so AA, posted last, is last.
    t.SetIndexFieldNames("");
    EXPECT_EQ(Rows(t), (QStringList{"C|1", "A|22", "B|", "AA|7"}));
    // Deleting the last row leaves the cursor on the new last row, B.
    t.Last();
    t.Delete();
    EXPECT_EQ(t.AsString("KOD"), "B");
    // EmptyDataSet removes the rows but keeps the fields, so rows can be added straight away.
    t.EmptyDataSet();
    EXPECT_EQ(t.RecordCount(), 0);
    dodaj("D", "4");
    EXPECT_EQ(Rows(t), (QStringList{"D|4"}));
}

TEST(FillDataSetFromLines, ErrorsReachTheCaller)
{
    TMemTable t;
    // Both no lines at all and a header repeating a name in another case throw QzError.
    EXPECT_THROW(FillDataSetFromLines(t, {}, ";", nullptr), QzError);
    EXPECT_THROW(FillDataSetFromLines(t, {"KOD;kod", "1;2"}, ";", nullptr), QzError);  // duplicate column
}

TEST(FillDataSetFromLines, BarMovesAtEveryThousandthLineOnly)
{
    // The header plus 2499 numbered lines make 2500 lines and 2499 records.
    QStringList lines{"N"};
    for (int i = 1; i < 2500; ++i)
        lines << QString::number(i);
    QProgressBar bar;
    bar.setRange(0, 10);
    QList<int> moves;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) { moves << v; });
    TMemTable t;
    FillDataSetFromLines(t, lines, ";", &bar);
    EXPECT_EQ(bar.maximum(), 2500);
    EXPECT_EQ(moves, (QList<int>{1000, 2000}));
    EXPECT_EQ(t.RecordCount(), 2499);
    t.Last();
    EXPECT_EQ(t.AsString("N"), "2499");
}

TEST(FillDataSetFromText, FilledTableCanBeOrderedByFields)
{
    TMemTable t;
    FillDataSetFromText(t, {"MAG;KNT;LP", "M2;K1;1", "M1;K2;2", "M1;K1;3", "M1;K2;4"}, ";");
    // Two key fields separated by ";" sort by MAG first, then KNT.
    t.SetIndexFieldNames("MAG;KNT");
    EXPECT_EQ(Rows(t), (QStringList{"M1|K1|3", "M1|K2|2", "M1|K2|4", "M2|K1|1"}));
    t.Append();
    t.SetValue("MAG", "M1");
    t.SetValue("KNT", "K2");
    t.SetValue("LP", "5");
    t.Post();
    EXPECT_EQ(t.AsString("LP"), "5");
    // The new M1;K2 row goes after the two existing M1;K2 rows, at RecNo 4.
    EXPECT_EQ(t.RecNo(), 4);  // after the rows with equal keys
    t.SetIndexFieldNames("");
    EXPECT_EQ(Rows(t).first(), "M2|K1|1");
}

TEST(JoinFields, EachFieldFollowedBySeparatorWithinBounds)
{
    // Fields are indexed from 1. JoinFields writes fields 1..n, each followed by the separator. An
    // n of zero or below gives "", and an n above 255 is clamped to 255, so the full join has 255
    // separators.
    TSplitFields f;
    f[1] = "a";
    f[2] = "b";
    f[3] = "c";
    f[255] = "z";
    EXPECT_EQ(JoinFields(f, 2, '^'), "a^b^");
    EXPECT_EQ(JoinFields(f, 1, '^'), "a^");
    EXPECT_EQ(JoinFields(f, 0, '^'), "");
    EXPECT_EQ(JoinFields(f, -3, '^'), "");
    const QString all = JoinFields(f, 255, ';');
    EXPECT_EQ(all.count(';'), 255);
    EXPECT_TRUE(all.startsWith("a;b;c;;"));
    EXPECT_TRUE(all.endsWith(";z;"));
    EXPECT_EQ(JoinFields(f, 1000, ';'), all);
}

TEST(JoinFields, JoinsTheBufferItIsGiven)
{
    // SplitFields and SplitFields2 are globals and are cleared before and after the test.
    // SplitFields holds only field 1, so n = 2 gives "one^^".
    SplitFields.Clear();
    SplitFields2.Clear();
    SplitFields[1] = "one";
    SplitFields2[1] = "x";
    SplitFields2[2] = "y";
    EXPECT_EQ(JoinFields(SplitFields2, 2, '^'), "x^y^");
    EXPECT_EQ(JoinFields(SplitFields, 2, '^'), "one^^");
    SplitFields.Clear();
    SplitFields2.Clear();
}

// Each test gets an empty company file in its own temporary directory, reached through a
// connection named "hosthelpers_dump".
class QueryDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conn.SetConnectionString("Provider=QZSQLite;Data Source=" + EmptyCompanyFile(dir, "dump.db") + ";");
    }
    QTemporaryDir dir;
    TAdoConnection conn{"hosthelpers_dump"};
};

TEST_F(QueryDump, ParamsOneLinePerParameterNullEmpty)
{
    TAdoQuery q(&conn);
    q.SetSQL("select :id as a, :kod as b");
    q.SetParam("id", 5);
    q.SetParam("kod", QVariant());
    // Each parameter is written as [name]="value" plus CRLF, and a null parameter gives empty
    // quotes. A query without parameters gives "".
    EXPECT_EQ(QueryParamsToAnsiText(q), "[id]=\"5\"\r\n[kod]=\"\"\r\n");
    TAdoQuery none(&conn);
    none.SetSQL("select 1");
    EXPECT_EQ(QueryParamsToAnsiText(none), "");
}

TEST_F(QueryDump, RowsWithHeaderSeparatorAndRows)
{
    TAdoQuery q(&conn);
    q.SetSQL("select 1 as A, null as B union all select 2, 'x'");
    q.Open();
    q.Next();
    // The dump is the header names each followed by "|", a "---" line and then every row from the
    // first, with null written as empty. The cursor the caller left is restored afterwards.
    EXPECT_EQ(QueryRowsToAnsiText(q), "A|B|\r\n---\r\n1||\r\n2|x|\r\n");
    EXPECT_EQ(q.RecNo(), 1);  // back on the first row

    TAdoQuery empty(&conn);
    empty.SetSQL("select 1 as A, 2 as B where 1 = 0");
    empty.Open();
    // With no rows, the separator is followed by a "-no records-" line.
    EXPECT_EQ(QueryRowsToAnsiText(empty), "A|B|\r\n---\r\n-no records-\r\n");
}

// A login whose module query fails.
class FailingLogin : public erp::ErpObject {
public:
    QString ClassName() const override { return "Login"; }
    // Only the Moduly call throws; every other call goes to the base object.
    QVariant Call(const QString& name, const QVariantList& args) override
    {
        if (name == "Moduly")
            throw QzError("Nieznany moduł", "EOleException");
        return ErpObject::Call(name, args);
    }
};

class SessionWithLogin : public erp::ErpObject {
public:
    explicit SessionWithLogin(erp::ObjectPtr login) : login_(std::move(login)) {}
    QString ClassName() const override { return "IAdoSession"; }
    QVariant Get(const QString& name) override
    {
        // With no login, "Login" falls through to the base Get.
        if (name == "Login" && login_)
            return erp::ToVariant(login_);
        return ErpObject::Get(name);
    }

private:
    erp::ObjectPtr login_;
};

// Failures in reaching the session or its login throw QzError. A login whose module query throws
// yields false instead.
TEST(IsOptimaModuleOn, AsTheLoginReportsItErrorsOfReachingTheLoginRaise)
{
    // Saved and put back because IsOptimaModuleOn reads the global context.
    TOptimaObj* saved = OptimaObj;
    TOptimaObj ctx;
    OptimaObj = &ctx;
    // No session handed over: the late-bound call fails.
    EXPECT_THROW(IsOptimaModuleOn(5), QzError);
    // A session without a login.
    ctx.SetSesja(erp::ToVariant(std::make_shared<SessionWithLogin>(nullptr)));
    EXPECT_THROW(IsOptimaModuleOn(5), QzError);
    // A login whose module query fails.
    ctx.SetSesja(erp::ToVariant(std::make_shared<SessionWithLogin>(std::make_shared<FailingLogin>())));
    EXPECT_FALSE(IsOptimaModuleOn(5));

    // The ERP's own session and login.
    QTemporaryDir dir;
    // A demo company supplies the connection and operator for a session built from a descriptor.
    const erp::DemoCompany demo = erp::InitDemoCompany(dir.path(), true);
    ctx.SetSesja(erp::FromDescriptor(
        {{"kind", "session"}, {"connection", demo.companyConnStr}, {"operator", demo.operatorCode}}));
    auto login = std::dynamic_pointer_cast<erp::Login>(erp::FromVariant(erp::GetProperty(ctx.Sesja(), "Login")));
    ASSERT_NE(login, nullptr);
    // Module 17 is switched off on the login; module 5 stays on.
    login->SetModulDostepny(17, false);
    EXPECT_TRUE(IsOptimaModuleOn(5));
    EXPECT_FALSE(IsOptimaModuleOn(17));
    OptimaObj = saved;
}

TEST(LogLine, AppendsToTheProgramLog)
{
    TempDataDir data;
    // The text is appended after a space at the end of the last log line, with its non-ASCII
    // letters intact.
    LogLine("linia testowa żółw");
    const QStringList lines = data.LogLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(" linia testowa żółw"));
}

TEST(RunElevated, StartsTheFileWithAnArgumentVector)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    const QString tricky = "a b;c $(echo x) 'q'";
    // The arguments reach the program unchanged: the shell writes $1 to the file verbatim, with no
    // splitting and no command substitution.
    ASSERT_TRUE(RunElevated(nullptr, "/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out}));
    // The program runs detached: wait for what it writes.
    QString written;
    // Polls every 20 ms for up to 20 seconds until the file holds the expected text.
    for (QDeadlineTimer deadline(20000); written != tricky && !deadline.hasExpired(); QThread::msleep(20)) {
        QFile f(out);
        if (f.open(QIODevice::ReadOnly))
            written = QString::fromUtf8(f.readAll());
    }
    EXPECT_EQ(written, tricky);

    // A missing program and an empty path both return false.
    EXPECT_FALSE(RunElevated(nullptr, dir.filePath("no-such-program"), {}));
    EXPECT_FALSE(RunElevated(nullptr, QString(), {"install"}));
}

}  // namespace
