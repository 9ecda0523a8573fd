// The text comparison on a UTF-8 company file: SQLite compares the stored
// UTF-8 text directly, and must order and match it exactly as PolishCompare
// orders SQLite's UTF-16 reading of the same text.
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/sqlitecompat.h"
#include "tests/support/emptyfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>

namespace {

// The bytes exactly as bound to SQLite; wellFormed is false for inputs that are not valid UTF-8,
// whose stored form is only checked through SQLite's own UTF-16 reading, never against
// QString::fromUtf8.
struct Text {
    QByteArray bytes;
    bool wellFormed = true;
};

// The position of each text in this list becomes its row id in SetUp, so test failures can name a
// text by index.
QList<Text> Texts()
{
    QList<Text> t;
    for (const char* s : {"", " ", "   ", "a", "A", "a ", "a  ", "ab", "AB  ", "aB", "abc", "b", "B", "z", "Z", "0", "9",
                          "-", "_", "~", "@", "[", "`", "{", "a b", "ab c", "\t", "a\tb", "ą", "Ą", "ąb", "ab ą", "ab ą  ",
                          "abą", "abA", "abz", "łódź", "ŁÓDŹ", "lodz", "Łódź  ", "łódka", "Żółw", "żółw", "źrebak", "zebra",
                          "ż", "ź", "ę", "e", "é", "É", "ß", "ss", "\xE2\x84\xAA" /* Kelvin sign */, "k", "K",
                          "\xF0\x9D\x84\x9E" /* outside the BMP */, "a\xF0\x9D\x84\x9E", "\xEF\xBF\xBD",
                          // a common head that is not ASCII, the texts parting after it
                          "SPRZEDAŻ/1/2025", "SPRZEDAŻ/2/2025", "sprzedaż/10/2025", "SPRZEDAŻ", "SPRZEDAŻA", "żółwa",
                          "żółwB", "żółwą", "ż ", "ża", "\xF0\x9D\x84\x9E" "a", "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9F"})
        t.append({QByteArray(s), true});
    // Texts of 300 or more bytes sharing a long common head, so the comparison must walk past
    // hundreds of equal characters before the ones that decide the order.
    const QByteArray x300(300, 'x');
    const QByteArray l200 = QString(200, u'ł').toUtf8();  // longer than the stack buffer from the first byte on
    for (const QByteArray& s : {x300, x300 + "a", QByteArray(300, 'X') + "b", x300 + "ą", x300 + "  ", l200,
                                l200 + "a", QString(200, u'Ł').toUtf8() + "b", l200 + QString(200, u'ę').toUtf8()})
        t.append({s, true});
    // What SQLite keeps when handed bytes that are not UTF-8.
    for (const char* s : {"\xC3", "a\xC3", "\xC3(", "\x80", "a\x80z", "\xED\xA0\x80" /* a surrogate */,
                          "\xF4\x90\x80\x80" /* past U+10FFFF */, "\xC0\x80" /* overlong */, "\xC2\x80\x80\x80",
                          "\xFF", "\xF8\x88\x80\x80\x80",
                          // a head that is not ASCII which a byte after it joins on one side only
                          "\xC5\xBB\x80", "\xC5\xBB\x80" "a", "\xC5\xBB\xBB", "a\x80\x80", "\xC5\xBB\xC5"})
        t.append({QByteArray(s), false});
    return t;
}

// Reduces a comparison result of any size to -1, 0 or 1, e.g. -7 to -1, so it can be matched
// against the difference of two boolean columns.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

class CollationUtf8 : public ::testing::Test {
protected:
    // Builds an empty company file, then a table whose text column uses Polish_CI_AS and an index
    // on it. Each text is inserted under its own index as id, and each row is then read back as
    // SQLite's UTF-16 form.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conn.SetConnectionString("Provider=QZSQLite;Data Source=" + EmptyCompanyFile(dir) + ";");
        conn.ExecScript("CREATE TABLE CDN.T (id INTEGER PRIMARY KEY, a TEXT COLLATE Polish_CI_AS NOT NULL);"
                        "CREATE INDEX CDN.TA ON T (a);");
        texts = Texts();
        auto ins = Stmt("insert into CDN.T (id, a) values (?, ?)");
        for (int i = 0; i < texts.size(); ++i) {
            sqlite3_bind_int(ins.get(), 1, i);
            // The explicit byte length keeps every byte of the text, and SQLITE_TRANSIENT makes
            // SQLite copy the bytes before the QByteArray goes away; ill-formed bytes are stored
            // without being checked.
            sqlite3_bind_text(ins.get(), 2, texts[i].bytes.constData(), int(texts[i].bytes.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(ins.get()), SQLITE_DONE);
            sqlite3_reset(ins.get());
        }
        // SQLite's own UTF-16 reading of every row: what the UTF-16 comparison sees.
        auto sel = Stmt("select id, a from CDN.T order by id");
        // sqlite3_column_text16 is called before sqlite3_column_bytes16, as SQLite requires for
        // the byte count to describe that form; halving the byte count gives the number of UTF-16
        // units.
        while (sqlite3_step(sel.get()) == SQLITE_ROW)
            utf16.append(QString(static_cast<const QChar*>(sqlite3_column_text16(sel.get(), 1)),
                                 sqlite3_column_bytes16(sel.get(), 1) / 2));
        ASSERT_EQ(utf16.size(), texts.size());
    }

    // Throws instead of returning null, so no test ever steps an unprepared statement.
    std::shared_ptr<sqlite3_stmt> Stmt(const QString& sql)
    {
        auto st = conn.NativePrepared(sql);
        if (!st)
            throw QzError("no statement: " + sql);
        return st;
    }

    QStringList Column(const QString& sql, int col = 0)
    {
        QStringList out;
        auto st = Stmt(sql);
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), col)));
        return out;
    }

    // Column 3 of EXPLAIN QUERY PLAN is the detail text; its lines are joined so a single
    // contains() can search the whole plan.
    QString Plan(const QString& sql) { return Column("EXPLAIN QUERY PLAN " + sql, 3).join('\n'); }

    // Compares the UTF-16 readings, not the bound bytes, so ill-formed inputs are judged as SQLite
    // actually stored them.
    int Expected(int i, int j) const { return Sign(PolishCompare(utf16[i], utf16[j])); }

    QTemporaryDir dir;
    TAdoConnection conn;
    QList<Text> texts;
    QStringList utf16;
};

}  // namespace

TEST_F(CollationUtf8, ComparesEveryPairAsPolishCompare)
{
    ASSERT_EQ(Column("PRAGMA CDN.encoding"), QStringList{"UTF-8"});  // the path under test
    for (int i = 0; i < texts.size(); ++i) {
        // Only for valid UTF-8 does SQLite's reading have to equal Qt's decoding; for other inputs
        // SQLite's result is taken as it is.
        if (texts[i].wellFormed) {
            ASSERT_EQ(utf16[i], QString::fromUtf8(texts[i].bytes)) << i;
        }
    }

    // A cross join yields every ordered pair, each text with itself included; the last column
    // repeats the equality test with the sides swapped to check that it is symmetric.
    auto st = Stmt("select x.id, y.id, x.a = y.a, x.a < y.a, x.a > y.a, y.a = x.a from CDN.T x, CDN.T y");
    int pairs = 0;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        const int i = sqlite3_column_int(st.get(), 0);
        const int j = sqlite3_column_int(st.get(), 1);
        const int want = Expected(i, j);
        const int eq = sqlite3_column_int(st.get(), 2);
        // (x > y) - (x < y) yields 1, 0 or -1; for example, x < y gives 0 - 1 = -1, matching Sign
        // of a negative PolishCompare.
        const int got = sqlite3_column_int(st.get(), 4) - sqlite3_column_int(st.get(), 3);
        EXPECT_EQ(got, want) << '"' << texts[i].bytes.toHex().constData() << "\" vs \""
                             << texts[j].bytes.toHex().constData() << '"';
        EXPECT_EQ(eq, want == 0) << i << ' ' << j;
        EXPECT_EQ(sqlite3_column_int(st.get(), 5), eq) << i << ' ' << j;
        ++pairs;
    }
    EXPECT_EQ(pairs, int(texts.size() * texts.size()));
}

TEST_F(CollationUtf8, IndexOrdersAndFindsAsPolishCompare)
{
    // Sorted through the index, no sort step of its own.
    const QString ordered = "select id from CDN.T order by a, id";
    // Using index TA without a TEMP B-TREE shows the order comes from the index's own collation
    // comparisons, not from a separate sort.
    EXPECT_TRUE(Plan(ordered).contains("INDEX TA")) << Plan(ordered).toStdString();
    EXPECT_FALSE(Plan(ordered).contains("TEMP B-TREE")) << Plan(ordered).toStdString();
    QList<int> want(texts.size());
    std::iota(want.begin(), want.end(), 0);
    // The ids start in ascending order and the sort is stable, so equal texts stay in id order,
    // just as "order by a, id" returns them.
    std::stable_sort(want.begin(), want.end(), [this](int i, int j) { return Expected(i, j) < 0; });
    QList<int> got;
    for (const QString& id : Column(ordered))
        got << id.toInt();
    EXPECT_EQ(got, want);

    // Every text looked up through the index finds exactly its equals.
    const QString lookup = "select id from CDN.T where a = ? order by id";
    EXPECT_TRUE(Plan(lookup).contains("INDEX TA (a=?)")) << Plan(lookup).toStdString();
    for (int i = 0; i < texts.size(); ++i) {
        QList<int> equal;
        // The expected matches, in id order, always include i itself.
        for (int j = 0; j < texts.size(); ++j)
            if (Expected(i, j) == 0)
                equal << j;
        auto st = Stmt(lookup);
        sqlite3_bind_text(st.get(), 1, texts[i].bytes.constData(), int(texts[i].bytes.size()), SQLITE_TRANSIENT);
        QList<int> found;
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            found << sqlite3_column_int(st.get(), 0);
        EXPECT_EQ(found, equal) << texts[i].bytes.toHex().constData();
    }
}

// Checks SQLite's LIKE, with and without ESCAPE, against TSqlLike on the same text and pattern.
TEST_F(CollationUtf8, LikeMatchesAsTSqlLike)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* escape;  // nullptr: none
    };
    const Case cases[] = {
        {"łódź", "ŁÓD%", nullptr}, {"lodz", "ŁÓD%", nullptr}, {"abc", "a_c", nullptr}, {"ąbc", "_bc", nullptr},
        {"Żółw", "[ż]%", nullptr}, {"Żółw", "[a-z]%", nullptr}, {"a%c", "a!%c", "!"}, {"abc", "a!%c", "!"},
        {"a_ę", "aą_ę", "ą"}, {"a_ę", "aą_Ę", "ą"}, {"", "%", nullptr}, {"x\xC3", "x_", nullptr},
    };
    for (const Case& c : cases) {
        auto st = Stmt(c.escape ? "select ? like ? escape ?" : "select ? like ?");
        sqlite3_bind_text(st.get(), 1, c.text, -1, SQLITE_STATIC);
        sqlite3_bind_text(st.get(), 2, c.pattern, -1, SQLITE_STATIC);
        if (c.escape)
            sqlite3_bind_text(st.get(), 3, c.escape, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW) << c.text << ' ' << c.pattern;
        // The ill-formed "x\xC3" is given to TSqlLike as "x" followed by U+FFFD, so "_" must count
        // the stray byte as one character.
        const QString text = c.text == QByteArray("x\xC3") ? QStringLiteral(u"x\uFFFD") : QString::fromUtf8(c.text);
        // A null QChar tells TSqlLike that there is no escape character.
        const bool want = TSqlLike(text, QString::fromUtf8(c.pattern), c.escape ? QString::fromUtf8(c.escape)[0] : QChar());
        EXPECT_EQ(sqlite3_column_int(st.get(), 0), want ? 1 : 0) << c.text << ' ' << c.pattern;
    }
    // An ESCAPE value of two characters must make the statement fail with SQLITE_ERROR rather than
    // return a result.
    auto bad = Stmt("select 'a' like 'a' escape 'ąb'");
    EXPECT_EQ(sqlite3_step(bad.get()), SQLITE_ERROR);
}
