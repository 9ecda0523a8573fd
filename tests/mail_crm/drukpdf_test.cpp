// Printing a document to PDF through the ERP stand-in's print engine, and
// the lookups around it.
#include "core/log.h"
#include "mail_crm/drukpdf.h"
#include "tests/mail_crm/mailtest.h"

#include <QFile>
#include <QFileInfo>
#include <zlib.h>

using namespace mailtest;

namespace {

QByteArray Gzip(const QByteArray& data)
{
    z_stream z{};
    // windowBits 31 (15 + 16) makes zlib write a gzip wrapper rather than a zlib header.
    deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // Sizing the buffer by deflateBound plus a margin lets a single Z_FINISH call finish the
    // stream.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes deflate actually wrote.
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

class DrukPdf : public MailCompanyTest {
protected:
    void SetUp() override
    {
        MailCompanyTest::SetUp();
        // Invoice 4385 of type 302 for KLIENT-PL, dated 2024-03-05; that date gives the year and
        // month folder in the target path.
        Exec("insert into CDN.TraNag (TrN_TrNID, TrN_TypDokumentu, TrN_Rodzaj, TrN_NumerPelny, TrN_DataWys, TrN_DataDok,"
             " TrN_PodID, TrN_OdbID, TrN_RazemNetto, TrN_RazemVat, TrN_RazemBrutto, TrN_RazemNettoWal, TrN_RazemBruttoWal,"
             " TrN_Waluta) select 4385, 302, 302000, 'FA/4385/2024', '2024-03-05 00:00:00.000',"
             " '2024-03-05 00:00:00.000', Knt_KntId, Knt_KntId, 10, 2.3, 12.3, 10, 12.3, 'PLN' from CDN.Kontrahenci"
             " where Knt_Kod = 'KLIENT-PL'");
        // Its one position, whose values are the invoice's totals.
        Exec("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc, TrE_Stawka, TrE_WartoscNetto,"
             " TrE_WartoscBrutto) values (4385, 1, 'Telefon stacjonarny', 'szt', 1, 23, 10, 12.3)");
        base = data.path() + "/x/";
        // The path is the kind folder "fa", then year, month and document id.
        target = base + "fa/2024/03/4385.pdf";
    }
    QString Print(int id, int src, int printId)
    {
        QString status;
        // DrukujDokumentPdf reports its outcome only through the status text, which starts with a
        // three-digit code.
        DrukujDokumentPdf(ctx->Sesja(), base, id, src, printId, status);
        return status;
    }
    void Archive(const QString& table, const QByteArray& blob)
    {
        TAdoConnection c;
        c.SetConnectionString(demo.companyConnStr);
        TAdoQuery q(&c);
        // The object type 302 and id 4385 match the invoice, so the print looks the copy up by
        // them.
        q.SetSQL("insert into " + table + " (WdKE_ProcId, WdKE_ObjType, WdKE_ObjId, WdKE_PrnContent,"
                 " WdKE_PrnContentLen) values (0, 302, 4385, :b, :n)");
        q.SetParam("b", blob);
        q.SetParam("n", int(blob.size()));
        q.ExecSQL();
    }
    static QByteArray Head(const QString& f)
    {
        QFile x(f);
        x.open(QIODevice::ReadOnly);
        // The first five bytes are enough to tell a PDF, which starts with "%PDF-".
        return x.read(5);
    }
    QString base, target;
};

TEST_F(DrukPdf, AnInvoiceLandsInItsKindYearAndMonthFolder)
{
    // A file of an earlier run at the target is printed again.
    QDir().mkpath(QFileInfo(target).path());
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stary plik");
    old.close();

    const QString status = Print(4385, 0, 1);
    // The prefix "000 Printout created at " is 24 characters long, so mid(24) leaves only the
    // path.
    EXPECT_EQ(status, "000 Printout created at " + target);
    EXPECT_EQ(status.mid(24), target);
    // The "stary plik" file from the earlier run has been replaced by a real PDF.
    EXPECT_EQ(Head(target), "%PDF-");
    const QString text = PdfToText(target);
    EXPECT_TRUE(text.contains("FA/4385/2024"));
    EXPECT_TRUE(text.contains("Klient Krajowy Sp. z o.o."));
    EXPECT_TRUE(text.contains("Id dokumentu: 4385")) << text.toStdString();
    const QStringList lines = data.LogLines();
    EXPECT_FALSE(lines.filter("IDENTYFIKATOR=[4385]").isEmpty());
    EXPECT_FALSE(lines.filter("NRIO:").isEmpty());
    EXPECT_FALSE(lines.filter("after Wydruk").isEmpty());
    EXPECT_FALSE(lines.filter("   critsection.exit").isEmpty());
}

TEST_F(DrukPdf, ADocumentTypeOutsideTheTableGoesStraightIntoYearAndMonth)
{
    Exec("update CDN.TraNag set TrN_TypDokumentu = 999 where TrN_TrNID = 4385");
    // Type 999 has no kind folder, so the file goes to base/2024/03/4385.pdf.
    EXPECT_EQ(Print(4385, 0, 1), "000 Printout created at " + base + "2024/03/4385.pdf");
}

TEST_F(DrukPdf, ArchivedCopiesPackedWithZlibOrGzipAreReplacedByAFreshPrintout)
{
    for (const auto& [table, blob] :
         {qMakePair(QString("CDN.WdrKopieElektroniczne"), qCompress(QByteArray("ARCHIWUM-ZLIB"), 9).mid(4)),
          qMakePair(QString("cdn_wydruki.WdrKopieElektroniczne"), Gzip("ARCHIWUM-GZIP"))}) {
        SCOPED_TRACE(table.toStdString());
        // Both archive tables are emptied each round, so only the copy under test exists.
        Exec("delete from CDN.WdrKopieElektroniczne");
        Exec("delete from cdn_wydruki.WdrKopieElektroniczne");
        Archive(table, blob);
        EXPECT_EQ(Print(4385, 0, 1), "000 Printout created at " + target);
        EXPECT_EQ(Head(target), "%PDF-");
    }
    // Each packing was found in the archive (logged twice), yet each print still wrote a fresh
    // PDF.
    EXPECT_EQ(data.LogLines().filter("mamy wydruk w ARCHIWUM!").size(), 2);

    // A copy that cannot be unpacked is only logged; the printout goes on.
    Exec("delete from cdn_wydruki.WdrKopieElektroniczne");
    Archive("CDN.WdrKopieElektroniczne", QByteArray("\x78\x9c zepsute dane", 16));
    EXPECT_EQ(Print(4385, 0, 1), "000 Printout created at " + target);
    EXPECT_FALSE(data.LogLines().filter(" Save from Arch Err:").isEmpty());
}

TEST_F(DrukPdf, RelatedReceiptsAreHandedOnlyToTheUserPrintsThatListThem)
{
    const int fz = DocId("FZ/1/2024");
    // The whole grid runs once with the company connection string and once with it cleared; the
    // results must not differ.
    for (bool emptyConnStr : {false, true}) {
        if (emptyConnStr)
            CompanyConnStr.clear();  // the ERP's own string carried the password
        for (int src : {0, 1})
            for (int id : {22, 25, 26, 27, 30, 5}) {
                SCOPED_TRACE(QString("%1 %2:%3").arg(emptyConnStr).arg(src).arg(id).toStdString());
                // Counting the log lines before and after each print shows whether this print, and
                // not an earlier one, handed over the receipt list.
                const qsizetype before = data.LogLines().filter("Lista_PZ=[PZ/1/2024]").size();
                const QString status = Print(fz, src, id);
                const bool listed = data.LogLines().filter("Lista_PZ=[PZ/1/2024]").size() > before;
                // The receipt list goes only to user prints (src 1), and never to print 5.
                EXPECT_EQ(listed, src == 1 && id != 5);
                // Only user prints 22 and 5 exist in the demo's configuration database.
                EXPECT_EQ(status.left(3), src == 1 && (id == 22 || id == 5) ? "000" : "031") << status.toStdString();
            }
    }
    EXPECT_TRUE(PdfToText(base + "fz/2024/03/" + QString::number(fz) + ".pdf").contains("FZ/1/2024"));
}

TEST_F(DrukPdf, AMissingPrintDefinitionEndsWithTheErrorStatus)
{
    // Print definition 777 does not exist: the status carries code 031 and names the definition,
    // and no file is left behind.
    const QString status = Print(4385, 1, 777);
    EXPECT_TRUE(status.startsWith("031 Print error for docid[4385] desc:EOleException + ")) << status.toStdString();
    EXPECT_TRUE(status.contains("777"));
    EXPECT_FALSE(QFileInfo::exists(target));
    // An unknown document id ends with the same 031 status.
    EXPECT_TRUE(Print(424242, 0, 1).startsWith("031 Print error for docid[424242] desc:"));
}

TEST_F(DrukPdf, TheConfigurationDatabaseIsNamedByTheCompanySetting)
{
    // The name is read from setting 1002 in CDN.SystemCDN; the demo company holds "config".
    EXPECT_EQ(BazaKonfigZFirmy(DM->AC), "config");
    Exec("insert into CDN.SystemCDN (SYS_ID, SYS_Wartosc) values (1003, 'x')");
    Exec("update CDN.SystemCDN set SYS_ID = 1002 where SYS_ID = 1003 and 0 = 1");
    TAdoConnection c;
    c.SetConnectionString(demo.companyConnStr);
    Exec("create table CDN.SystemCDN2 as select * from CDN.SystemCDN");
    // Two rows for the setting: no name.
    Exec("drop table CDN.SystemCDN");
    Exec("create table CDN.SystemCDN (SYS_ID INTEGER, SYS_Wartosc TEXT)");
    Exec("insert into CDN.SystemCDN values (1002, 'config'); insert into CDN.SystemCDN values (1002, 'inna')");
    // Two rows for setting 1002 give an empty name, and the log reports the row count.
    EXPECT_EQ(BazaKonfigZFirmy(DM->AC), "");
    EXPECT_FALSE(data.LogLines().filter("Uwaga na info o bazie konfiguracyjnej. Liczba rekordów: 2").isEmpty());
}

TEST_F(DrukPdf, ArchiveLookupsAnswerPerDatabase)
{
    TAdoQuery q(&DM->AC);
    // The first lookup does not see a copy stored in the cdn_wydruki table; the second does, and
    // only for the matching object type (301 misses).
    EXPECT_FALSE(CzyIstWydrArch(q, 4385, 302));
    EXPECT_FALSE(CzyIstWydrArch2(q, 4385, 302));
    Archive("cdn_wydruki.WdrKopieElektroniczne", "x");
    EXPECT_FALSE(CzyIstWydrArch(q, 4385, 302));
    EXPECT_TRUE(CzyIstWydrArch2(q, 4385, 302));
    EXPECT_FALSE(CzyIstWydrArch2(q, 4385, 301));
    // After the lookups the passed query is left closed.
    EXPECT_FALSE(q.Active());
}

}  // namespace
