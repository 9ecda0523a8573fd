// The stand-in's data link runs its statements through the SQLite API on the
// shared connection: it must write and read exactly what QtSql's SQLite
// driver writes and reads.
#include "core/qzerror.h"
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace erp;

namespace {

struct Row {
    qint64 k;
    QVariant v;
    QString type;
};

TEST(ErpDbLink, BindsAndReadsValuesAsQtSqlDoes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const DemoCompany demo = InitDemoCompany(tmp.path());
    DbLink link(demo.companyConnStr);
    link.Exec("create table NativeVals (k integer, v)");
    const QVariantList values = {QString("abc"),
                                 QString(""),
                                 QString(),
                                 QStringLiteral("zażółć gęślą jaźń"),
                                 42,
                                 qint64(1) << 40,
                                 2.5,
                                 true,
                                 QDate(2025, 3, 1),
                                 QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30, 400)),
                                 QTime(8, 5, 3, 7),
                                 QByteArray("\x01\x00\x02", 3),
                                 QByteArray(),
                                 QVariant()};
    QSqlQuery ins(link.Db());
    ASSERT_TRUE(ins.prepare("insert into NativeVals (k, v) values (?, ?)"));
    // Each value three times: by QtSql, by the link from a variant, and from
    // where a business object holds it.
    for (int i = 0; i < values.size(); ++i) {
        ins.bindValue(0, 3 * i);
        ins.bindValue(1, values[i]);
        ASSERT_TRUE(ins.exec());
        DbRows r = link.Exec("insert into NativeVals (k, v) values (?, ?)", {3 * i + 1, values[i]});
        EXPECT_EQ(r.lastInsertId().toLongLong(), 3 * i + 2);
        const SlotValue k(qint64(3 * i + 2)), v(values[i]);
        DbRows s = link.ExecSlots("insert into NativeVals (k, v) values (?, ?)", {&k, &v});
        EXPECT_EQ(s.lastInsertId().toLongLong(), 3 * i + 3);
    }
    const QString sel = "select k, v, typeof(v) from NativeVals order by k";
    QList<Row> qt, native;
    QSqlQuery q(link.Db());
    ASSERT_TRUE(q.exec(sel));
    while (q.next())
        qt.append({q.value(0).toLongLong(), q.value(1), q.value(2).toString()});
    q.finish();
    DbRows r = link.Exec(sel);
    ASSERT_EQ(r.columnCount(), 3);
    EXPECT_EQ(r.columnName(1), "v");
    while (r.next())
        native.append({r.value(0).toLongLong(), r.value(1), r.value(2).toString()});
    ASSERT_EQ(qt.size(), 3 * values.size());
    ASSERT_EQ(native.size(), qt.size());
    for (int i = 0; i < qt.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(native[i].k, qt[i].k);
        EXPECT_EQ(native[i].v.typeId(), qt[i].v.typeId());
        EXPECT_EQ(native[i].v.isNull(), qt[i].v.isNull());
        EXPECT_EQ(native[i].v, qt[i].v);
        EXPECT_EQ(native[i].type, qt[i].type);
        if (i % 3 != 0) {  // written by the link: the same as QtSql wrote its row
            EXPECT_EQ(native[i].type, native[i - i % 3].type);
            EXPECT_EQ(native[i].v, native[i - i % 3].v);
        }
    }
}

// A business object's slot holds a value read from the database or given by
// a caller in its own form; it must read as the variant it was made of.
TEST(ErpSlotValue, ReadsAsTheVariantItWasMadeOf)
{
    const QVariantList values = {QString("abc"),
                                 QString(""),
                                 QString(),
                                 QVariant(QMetaType::fromType<QString>()),  // NULL as the database reads it
                                 QStringLiteral("12,5"),
                                 42,
                                 -7,
                                 qint64(5000000000LL),
                                 2.5,
                                 -0.0,
                                 true,
                                 QDate(2025, 3, 1),
                                 QByteArray("\x01\x00\x02", 3),
                                 QVariant::fromValue(nullptr),
                                 QVariant(QMetaType::fromType<int>()),
                                 QVariant()};
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariant& v = values[i];
        const SlotValue s(v);
        EXPECT_EQ(s.typeId(), v.typeId());
        EXPECT_EQ(s.isValid(), v.isValid());
        EXPECT_EQ(s.isNull(), v.isNull());
        EXPECT_EQ(s.toString(), v.toString());
        EXPECT_EQ(s.toString().isNull(), v.toString().isNull());
        EXPECT_EQ(s.toDouble(), v.toDouble());
        EXPECT_EQ(s.toLongLong(), v.toLongLong());
        EXPECT_EQ(s.toInt(), v.toInt());
        const QVariant back = s.ToVariant();
        EXPECT_EQ(back.typeId(), v.typeId());
        EXPECT_EQ(back.isNull(), v.isNull());
        EXPECT_EQ(back, v);
        // Copied and moved, it stays what it was.
        SlotValue c(s);
        EXPECT_EQ(c.ToVariant(), v);
        SlotValue m(std::move(c));
        EXPECT_EQ(m.ToVariant(), v);
        EXPECT_FALSE(c.isValid());
        c = m;
        EXPECT_EQ(c.ToVariant(), v);
        // The same value set again changes nothing (never set is never the same).
        EXPECT_EQ(s.Same(SlotValue(v)), v.isValid());
    }
    // A whole number is the same as the same real; an empty text is not NULL.
    EXPECT_TRUE(SlotValue(qint64(3)).Same(SlotValue(3.0)));
    EXPECT_TRUE(SlotValue(3).Same(SlotValue(qint64(3))));
    EXPECT_FALSE(SlotValue(qint64(3)).Same(SlotValue(3.5)));
    EXPECT_FALSE(SlotValue(QString("")).Same(SlotValue(QVariant(QMetaType::fromType<QString>()))));
    EXPECT_TRUE(SlotValue::NoValue().Same(SlotValue::NoValue()));
}

TEST(ErpDbLink, ErrorsAndReuseOfAStatement)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const DemoCompany demo = InitDemoCompany(tmp.path());
    DbLink link(demo.companyConnStr);
    link.Exec("create table U (a integer primary key, b text unique)");
    link.Exec("insert into U (b) values (?)", {QString("x")});
    try {
        link.Exec("insert into U (b) values (?)", {QString("x")});
        FAIL() << "a duplicate went in";
    } catch (const QzError& e) {
        EXPECT_TRUE(e.Message().contains("UNIQUE constraint failed")) << e.Message().toStdString();
    }
    EXPECT_THROW(link.Exec("select nosuchcolumn from U"), QzError);
    EXPECT_THROW(link.Exec("insert into U (b) values (?)", {}), QzError);
    // The same text again while an older result of it is dropped later: the newer read is not cut short.
    link.Exec("insert into U (b) values (?)", {QString("y")});
    std::optional<DbRows> older(link.Exec("select b from U order by a"));
    ASSERT_TRUE(older->next());
    DbRows newer = link.Exec("select b from U order by a");
    ASSERT_TRUE(newer.next());
    older.reset();
    EXPECT_EQ(newer.value(0).toString(), "x");
    ASSERT_TRUE(newer.next());
    EXPECT_EQ(newer.value(0).toString(), "y");
    EXPECT_FALSE(newer.next());
}

}  // namespace
