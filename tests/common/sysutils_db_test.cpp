/*
 * Exercises database helpers against a throwaway SQLite file: listing a query's parameters as
 * text, and writing a record's blob to disk either unpacked or as stored. Each test gets a fresh
 * data directory and connection from the fixture, and packs its own blob with ZlibPack.
 */
#include "common/sysutils_db.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "tests/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Sizes the buffer with compressBound, the largest output zlib can produce; compress2 then writes
// the real length into n, and the buffer is cut to it.
QByteArray ZlibPack(const QByteArray& d)
{
    uLongf n = compressBound(static_cast<uLong>(d.size()));
    QByteArray out(static_cast<qsizetype>(n), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(d.constData()),
              static_cast<uLong>(d.size()), 9);
    out.resize(static_cast<qsizetype>(n));
    return out;
}

class SysUtilsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file is created empty first so that the SQLite connection string names an existing
        // database file before the table is made in it.
        const QString file = data.path() + "/firma.db";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        conn.SetConnectionString("Provider=QZSQLite;Data Source=" + file + ";");
        conn.ExecScript("CREATE TABLE CDN.Wydruki (Wdr_Id INTEGER PRIMARY KEY, Wdr_Kod TEXT, Wdr_Dane BLOB);");
    }
    TempDataDir data;
    TAdoConnection conn;
};

}  // namespace

TEST_F(SysUtilsDb, QueryParamsToTextListsNamesAndQuotedValues)
{
    TAdoQuery q(&conn);
    q.SetSQL("select * from CDN.Wydruki where Wdr_Id = :id or Wdr_Kod = :kod");
    // Parameters are listed in the order of the SQL, each as [name]="value" ending in CRLF. An
    // unset parameter and a null one both show as empty quotes, and a query without parameters
    // gives an empty string.
    EXPECT_EQ(QueryParamsToText(q), "[id]=\"\"\r\n[kod]=\"\"\r\n");
    q.SetParam("id", 5);
    q.SetParam("kod", QVariant());
    EXPECT_EQ(QueryParamsToText(q), "[id]=\"5\"\r\n[kod]=\"\"\r\n");
    TAdoQuery none(&conn);
    none.SetSQL("select 1");
    EXPECT_EQ(QueryParamsToText(none), "");
}

TEST_F(SysUtilsDb, SaveBlobToFileUnpacksTheCurrentRecordsBlob)
{
    const QByteArray pdf = QByteArray("%PDF-1.4 kopia wydruku ").repeated(100);
    TAdoQuery ins(&conn);
    ins.SetSQL("insert into CDN.Wydruki (Wdr_Id, Wdr_Kod, Wdr_Dane) values (:id, 'FA', :dane)");
    ins.SetParam("id", 1);
    ins.SetParam("dane", ZlibPack(pdf));
    ASSERT_EQ(ins.ExecSQL(), 1);

    TAdoQuery q(&conn);
    q.SetSQL("select Wdr_Dane from CDN.Wydruki where Wdr_Id = :id");
    q.SetParam("id", 1);
    q.Open();
    // The first two bytes of the stored blob, as hex, are the header of a level-9 zlib stream, so
    // the column holds the packed form.
    EXPECT_EQ(BlobHeadHex(q, "Wdr_Dane", 2), "78DA");
    const QString out = data.path() + "/kopia.pdf";
    // SaveBlobToFile inflates the blob, so the file equals the original text; SaveBlobToFileEx
    // with false then writes the stored bytes unchanged over the same file.
    SaveBlobToFile(q, "Wdr_Dane", out);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf);
    f.close();
    SaveBlobToFileEx(q, "Wdr_Dane", out, false);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ZlibPack(pdf));

    // No records: nothing is written.
    q.SetParam("id", 2);
    // Reruns the query with id 2, which matches no row.
    q.Requery();
    SaveBlobToFile(q, "Wdr_Dane", data.path() + "/brak.pdf");
    EXPECT_FALSE(QFile::exists(data.path() + "/brak.pdf"));
}
