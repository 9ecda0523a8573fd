// The readers of the XML document formats, the column profile's presets and
// width rule, and the file routines of the watched folders.
#include "core/globals.h"
#include "tests/trade/tradetest.h"
#include "trade/documents/pliki.h"
#include "trade/documents/qzconfig.h"
#include "trade/documents/xmldokumenty.h"

#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace tradetest;

namespace {

TEST(Profile, PresetsAndFlags)
{
    // With default-constructed settings no client identifier matches, so the profile falls back to
    // the standard XML preset.
    TUstawieniaDokumentow u;
    Tqz_config c;
    WybierzProfilXml(c, u);
    EXPECT_EQ(c.Str_orv_ConfigName, "Standardowy_Import_z_XML");
    EXPECT_EQ(c.str_atr_kud, "___KUD");
    // Giving the own company the same identifier as both clients makes both client presets match
    // at once.
    u.NipFirmy = u.NipDranesk = u.NipKelvo = "123";
    WybierzProfilXml(c, u);
    // Both client presets match: Kelvo's values win where both write.
    EXPECT_EQ(c.Str_orv_ConfigName, "Kelvo_Import_z_XML");
    EXPECT_EQ(c.Str_f_NumerDokumentu, "numer_dok");
    EXPECT_EQ(c.Str_f_KodOdbiorcy, "OKOD");
    EXPECT_EQ(c.Str_ustawiaj_fap, "1");
    EXPECT_EQ(c.str_f_Magazyn, "MAGAZYN_ZRODLOWY") << "left by Kelvo as Dranesk wrote it";
    // Clearing only Kelvo's identifier leaves Dranesk as the sole match, and calling again on the
    // same config replaces the earlier Kelvo values.
    u.NipKelvo.clear();
    WybierzProfilXml(c, u);
    EXPECT_EQ(c.Str_orv_ConfigName, "Dranesk_Import_z_XML");
    // The Petrax preset is applied on top of Dranesk's values, so the empty attribute-code check
    // below shows it resets fields it does not set itself.
    UstawProfilPetraxWZ(c);
    EXPECT_EQ(c.Str_f_Wartosc, "WARTOSC_NETTO");
    EXPECT_EQ(c.Str_szerokosci2, "120,1,1,1,1,80,80,80,80,70,70,120,120,80");
    EXPECT_EQ(c.Str_f_ATRYBUTDOK_KOD, "") << "no preset survives into another";
    // Flaga accepts only the exact text "1": a trailing blank, a word, an empty string or a
    // leading zero all read as false.
    for (const char* off : {"1 ", "tak", "", "01"})
        EXPECT_FALSE(Flaga(off)) << off;
    EXPECT_TRUE(Flaga("1"));
}

TEST(Profile, WidthList)
{
    // Worked example: the tokens "10","0","-5","abc","","20" fall on positions 0-5; zero,
    // negative, non-numeric and empty tokens keep the default there (2,3,4,5), and positions past
    // the list keep theirs (7,8).
    EXPECT_EQ(SzerokosciZListy("10,0,-5,abc,,20", {1, 2, 3, 4, 5, 6, 7, 8}), (QList<int>{10, 2, 3, 4, 5, 20, 7, 8}));
    // An empty list changes nothing: the defaults come back as given.
    EXPECT_EQ(SzerokosciZListy("", {9}), QList<int>{9});
}

TEST(Readers, QuantityFractionOfZeros)
{
    // A fraction made only of zeros is dropped whatever its length ("100.00000" to "100"); one
    // non-zero digit keeps the whole text, trailing zeros included ("1.0500"); text without a dot,
    // or empty, is returned unchanged.
    const QList<QPair<QString, QString>> cases = {{"3.0000", "3"}, {"3.000", "3"}, {"3.00", "3"},    {"3.0", "3"},
                                                  {"3.05", "3.05"}, {"1.0500", "1.0500"}, {"2.5000", "2.5000"},
                                                  {"100.00000", "100"}, {"3", "3"},      {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BezZerUlamka(in), out) << in.toStdString();
}

class ReaderTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        // Every log line the reader writes lands in `log`, so the tests can search it with
        // filter().
        cz.Log = [this](const QString& s) { log << s; };
        // The reader's namespace settings come from the settings file; the expected messages below
        // name that file under DataDir.
        cz.Ustawienia = TUstawieniaDokumentow::Wczytaj();
        UstawProfilStandardowy(cfg);
        // The header and position tables must exist before the first read.
        cz.UtworzTabele();
    }
    int Read(const QByteArray& xml, bool wellFormed = true)
    {
        // Each call writes a new file r1.xml, r2.xml and so on. Tests that call Read once after
        // SetUp can therefore find their file as r1.xml.
        const QString p = folder + "/r" + QString::number(++n) + ".xml";
        Write(p, xml, wellFormed);
        // Returns the document kind read from the header, or -1 when the file is skipped.
        return cz.WczytajNaglowek(p);
    }
    Tqz_config cfg;
    TMemTable clds1, clds2;
    // Members are built in declaration order, so cfg, clds1 and clds2 exist before cz is
    // constructed from them.
    TCzytnikDokumentowXml cz{cfg, clds1, clds2};
    QStringList log;
    int n = 0;
};

TEST_F(ReaderTest, FormatDetectionByRootAndNamespace)
{
    // `kind` is the expected return of Read, `rows` the expected header records, and `logged` a
    // text that some log line must contain.
    struct Case {
        QString xml;
        int kind;
        int rows;
        QString logged;
    } cases[] = {
        {QString("<ROOT xmlns='http://inny/optima/dokument'><DOKUMENT/></ROOT>"), -1, 0, "Root:\"ROOT\""},
        {QString("<ROOT xmlns='%1'/>").arg(kNsOptima), -1, 0, "Brak wymaganych elementów w gałęzi DOKUMENT"},
        {QString("<Invoice xmlns='%1'><DocumentInfo><DocType>INVOICEDATA</DocType></DocumentInfo><Header>"
                 "<DocName>Korekta</DocName><InvoiceId>FA/12345/2025</InvoiceId><InvoiceDate>2025-03-01T00:00:00</InvoiceDate>"
                 "</Header></Invoice>").arg(kNsInvoice), -1, 1, "Root:\"Invoice\""},
        {QString("<Invoice xmlns='%1'><DocumentInfo><DocType>OTHER</DocType></DocumentInfo></Invoice>").arg(kNsInvoice), -1, 0, "Root:"},
        {QString("<Order xmlns='%1'><DocumentInfo><DocType>ORDER</DocType></DocumentInfo><Header><SourcePipe>ORD</SourcePipe>"
                 "<OrderId>ZAM/2025/000123</OrderId><OrderDate>2025-04-02T10:00:00</OrderDate><PaymentMethod>BankTransfer</PaymentMethod>"
                 "</Header></Order>").arg(kNsOrder), 309000, 1, "AbcOrd: ZAM/2025/000123"},
        {QString("<Order xmlns='%1'/>").arg(kNsInvoice), -1, 0, "Root:\"Order\""},
    };
    for (const Case& c : cases) {
        // Rebuilding the tables and clearing the log for each case makes the row count and the log
        // search see only that case.
        cz.UtworzTabele();
        log.clear();
        EXPECT_EQ(Read(c.xml.toUtf8()), c.kind) << c.xml.toStdString();
        EXPECT_EQ(clds1.RecordCount(), c.rows) << c.xml.toStdString();
        EXPECT_FALSE(log.filter(c.logged).isEmpty()) << c.xml.toStdString() << "\n" << log.join("\n").toStdString();
    }
    // A known root passed over for its namespace: the log says which key of
    // which file to set, and what the file declares.
    struct NsCase {
        QString xml;
        QString logged;
    } nsCases[] = {
        {"<ROOT xmlns='http://inny/optima/dokument'><DOKUMENT/></ROOT>",
         QString("(\"http://inny/optima/dokument\") różni się od ustawionej dla eksportu dokumentów Optimy (\"") +
             kNsOptima + "\" w pliku \"" + DataDir + "/qz_host.ini\", sekcja [Dokumenty], klucz NamespaceOptima) - "
             "plik pominięto."},
        {QString("<Order xmlns='%1'/>").arg(kNsInvoice), "klucz NamespaceOrder) - plik pominięto."},
    };
    for (const NsCase& c : nsCases) {
        cz.UtworzTabele();
        log.clear();
        EXPECT_EQ(Read(c.xml.toUtf8()), -1);
        EXPECT_FALSE(log.filter(c.logged).isEmpty()) << c.logged.toStdString() << "\n" << log.join("\n").toStdString();
    }
    {
        // The settings are saved here and restored at the end of the block, so later reads in this
        // test see the configured namespace again.
        const TUstawieniaDokumentow ustawione = cz.Ustawienia;
        // With the Optima namespace unset, a file that declares it is still skipped. The message
        // names the key to set and the namespace the file declares.
        cz.Ustawienia.NsOptima.clear();
        cz.UtworzTabele();
        log.clear();
        EXPECT_EQ(Read(QString("<ROOT xmlns='%1'><DOKUMENT/></ROOT>").arg(kNsOptima).toUtf8()), -1);
        EXPECT_EQ(clds1.RecordCount(), 0);
        const QString t = "Nie ustawiono przestrzeni nazw eksportu dokumentów Optimy (pliku \"" + DataDir +
                          "/qz_host.ini\", sekcja [Dokumenty], klucz NamespaceOptima; plik deklaruje \"" + kNsOptima +
                          "\") - plik \"" + folder + "/r";
        EXPECT_FALSE(log.filter(t).isEmpty()) << t.toStdString() << "\n" << log.join("\n").toStdString();
        cz.Ustawienia = ustawione;
    }
    // The last order read: the own company pays, the distributor sells; only dates are cut.
    cz.UtworzTabele();
    // The order case read again: its payment method BankTransfer comes out as "przelew", and its
    // date loses the time part.
    Read(cases[4].xml.toUtf8());
    EXPECT_EQ(clds1.AsString("NUMER_PELNY"), "ZAM/2025/000123");
    EXPECT_EQ(clds1.AsString("DATA_WYSTAWIENIA"), "2025-04-02");
    EXPECT_EQ(clds1.AsString("NIP"), kNipFirmy);
    EXPECT_EQ(clds1.AsString("SNIP"), "1130000000");
    EXPECT_EQ(clds1.AsString("PLATNOSC_FORMA"), "przelew");
    // The false flag tells Write to write the text as given; a truncated document makes the reader
    // throw.
    EXPECT_THROW(Read("<ROOT", false), QzError);
    // A document that is well formed but declares an entity in its DTD is refused with an
    // exception too.
    EXPECT_THROW(Read("<!DOCTYPE r [<!ENTITY a 'x'>]><ROOT>&a;</ROOT>"), QzError);
}

TEST_F(ReaderTest, ErpExportInWindows1250WithAbsentElementsAndAttributes)
{
    cfg.Str_doklejaj_ATRYBUTDOK_do_dokumentu = "1";
    cfg.Str_f_ATRYBUTDOK_KOD = "WAGA";
    QByteArray x = OptimaXml("FA/1/2025", 302000, "KNT1", "1112223344", "");
    // WAGA appears twice with values 1 and 2, and INNY lies between them. The expected "2" shows
    // that the last matching attribute's value is kept.
    x.replace("</NAGLOWEK>", "</NAGLOWEK><ATRYBUTY><ATRYBUT><KOD>WAGA</KOD><WARTOSC>1</WARTOSC></ATRYBUT>"
                             "<ATRYBUT><KOD>INNY</KOD><WARTOSC>9</WARTOSC></ATRYBUT>"
                             "<ATRYBUT><KOD>WAGA</KOD><WARTOSC>2</WARTOSC></ATRYBUT></ATRYBUTY>");
    EXPECT_EQ(Read(x), 302000);
    EXPECT_EQ(clds1.AsString("ULICA"), "Piotrkowska 1");
    EXPECT_EQ(clds1.AsString("MIASTO"), "Łódź");
    EXPECT_EQ(clds1.AsString("NAZWA"), "Żółta Spółka");
    EXPECT_EQ(clds1.AsString("ATRYBUT_DOK"), "2");
    EXPECT_EQ(clds1.AsString("TYP_XML"), "optima");
    EXPECT_EQ(clds1.AsString("OKOD"), "");
    // No positions: one empty position, which the import then refuses.
    cz.WczytajPozycje(folder + "/r1.xml");
    ASSERT_EQ(clds2.RecordCount(), 1);
    EXPECT_EQ(clds2.AsString("KodTowaru"), "");
    // The file really is windows-1250, as an independent tool reads it.
    QProcess p;
    // xmllint exits with 0 only when the bytes agree with the encoding the file declares.
    p.start("xmllint", {"--noout", folder + "/r1.xml"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST_F(ReaderTest, B2BInvoiceLines)
{
    const QString x = QString("<Invoice xmlns='%1'><DocumentInfo><DocType>INVOICEDATA</DocType></DocumentInfo><Header>"
                              "<DocName>Faktura VAT</DocName><InvoiceId>FA/12345/2025</InvoiceId></Header><Lines>"
                              "<Line><ProductId>P1</ProductId><Qty> 2.000 </Qty><Price>1.5</Price><VatCode>8</VatCode>"
                              "<Notices><Notice>uwaga</Notice></Notices></Line><Line><ProductId>P2</ProductId></Line>"
                              "</Lines></Invoice>").arg(kNsInvoice);
    EXPECT_EQ(Read(x.toUtf8()), 302000);
    EXPECT_EQ(clds1.AsString("NUMER_PELNY"), "FA/12345/2025");
    cz.WczytajPozycje(folder + "/r1.xml");
    ASSERT_EQ(clds2.RecordCount(), 2);
    // The blanks around the quantity are trimmed, but its zeros are kept here, unlike in
    // BezZerUlamka.
    EXPECT_EQ(clds2.AsString("ILOSC"), "2.000");
    EXPECT_EQ(clds2.AsString("STAWKA_VAT"), "8");
    EXPECT_EQ(clds2.AsString("OPIS"), "uwaga");
    EXPECT_EQ(clds2.AsString("JM"), "szt.");
}

TEST_F(ReaderTest, PetraxDocumentsByTheirPlaceInTheFile)
{
    UstawProfilPetraxWZ(cfg);
    cz.UtworzTabele(true);
    const QString p = folder + "/p.xml";
    Write(p, "<DokumentyWz><DokumentWZ><Numer>WZ 1</Numer><SymbolAsortymentu>KAWA250</SymbolAsortymentu>"
             "<IloscNetto>4.000</IloscNetto><CenaNetto>50</CenaNetto><KosztTransportuTony>12,50</KosztTransportuTony>"
             "</DokumentWZ><DokumentWZ><Numer>WZ 1</Numer><IloscNetto>0</IloscNetto><CenaNetto>5</CenaNetto>"
             "</DokumentWZ></DokumentyWz>");
    // Both elements carry the number "WZ 1". Each element still gives its own header record, so
    // documents are told apart by their place in the file.
    cz.WczytajNaglowkiPetrax(p);
    ASSERT_EQ(clds1.RecordCount(), 2);
    EXPECT_EQ(clds1.AsString("TYP_XML"), "petraxwz");
    // Index 0 picks the first element of that number.
    cz.WczytajPozycjePetrax(p, 0, "WZ 1");
    // Under the Petrax profile the net price comes out as 12.5: the transport cost "12,50" with
    // its comma read as a point, not the CenaNetto of 50.
    EXPECT_EQ(clds2.AsString("CENA_NETTO"), "12.5");
    EXPECT_EQ(clds2.AsString("ILOSC"), "4");
    EXPECT_EQ(clds2.AsString("KOSZT_TONY"), "12.50");
    // The second element has quantity 0, and reading its positions throws.
    EXPECT_THROW(cz.WczytajPozycjePetrax(p, 1, "WZ 1"), QzError) << "quantity 0";
    log.clear();
    cz.WczytajNaglowkiPetrax(folder + "/p.xml");
    Write(folder + "/q.xml", "<Inne><X/></Inne>");
    cz.WczytajNaglowkiPetrax(folder + "/q.xml");
    EXPECT_FALSE(log.filter("Unknown Root:\"Inne\"").isEmpty());
}

class Files : public TradeTest {};

TEST_F(Files, SearchSkipsTheResultFoldersAndMovesNeverOverwrite)
{
    for (const char* f : {"a.xml", "B.XML", "c.txt", "archiwum/d.xml", "archiwum/2024/e.xml", "archiwum/2024/x/f.xml",
                          "Imported/g.xml", "Errors/h.xml", "port/i.xml", "Err/j.xml", "sub/Imported/k.xml",
                          "sub/l.xml", "gotowe/m.xml"})
        Write(folder + "/" + f, "<a/>", false);
    // Only regular files are listed: a FIFO or a folder named like a document is not.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo.xml").constData(), 0644), 0);
    QDir().mkpath(folder + "/katalog.xml");
    QFile::link(folder + "/a.xml", folder + "/link.xml");
    // Strips the folder and its slash, so the expected lists can be written as relative paths.
    auto wzgledne = [&](QStringList l) {
        for (QString& s : l)
            s = s.mid(folder.size() + 1);
        return l;
    };
    QStringList l;
    // Exclusions are whole names ("port" and "Err" are not "Imported" or "Errors"),
    // or a path: an absolute one that folder alone.
    ZnajdzPliki(l, folder, "*.xml", "Imported;Errors;" + folder + "/gotowe", 2);
    EXPECT_EQ(wzgledne(l), (QStringList{"B.XML", "a.xml", "link.xml", "Err/j.xml", "archiwum/d.xml",
                                        "archiwum/2024/e.xml", "port/i.xml", "sub/l.xml"}));
    // ListaPlikow lists the top folder only. The link to a regular file counts like the file
    // itself.
    ListaPlikow(l, folder, "*.xml");
    EXPECT_EQ(wzgledne(l), (QStringList{"B.XML", "a.xml", "link.xml"}));

    // A fixed clock makes the stamped name predictable: "_yyMMdd_HHmmss" at 2025-03-05 14:07:09
    // gives "_250305_140709".
    UstawZegarPrzeniesien([] { return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)); });
    QStringList log;
    auto lg = [&](const QString& s) { log << s; };
    // The relative target "done" is taken inside the file's own folder.
    EXPECT_TRUE(PrzeniesPlik(folder + "/a.xml", "done", "_yyMMdd_HHmmss", lg).ok);
    EXPECT_TRUE(QFile::exists(folder + "/done/a_250305_140709.xml"));
    Write(folder + "/a.xml", "<b/>");
    // The same stamped name already exists, so the move fails, the source stays and the last log
    // line names both paths.
    const TWynikPrzeniesienia w = PrzeniesPlik(folder + "/a.xml", "done", "_yyMMdd_HHmmss", lg);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(QFile::exists(folder + "/a.xml"));
    EXPECT_EQ(log.last(), "Błąd przenoszenia: \"" + folder + "/a.xml\" do \"" + folder + "/done/a_250305_140709.xml\"");
    // The final true adds "_1" instead of failing; the target is given as an absolute path here.
    EXPECT_TRUE(PrzeniesPlik(folder + "/a.xml", folder + "/done", "_yyMMdd_HHmmss", lg, true).ok);
    EXPECT_TRUE(QFile::exists(folder + "/done/a_250305_140709_1.xml"));
    // A name without extension keeps only the time stamp.
    Write(folder + "/bez", "x");
    EXPECT_TRUE(PrzeniesPlik(folder + "/bez", "done", "_yyMMdd_HHmmss", lg).ok);
    EXPECT_TRUE(QFile::exists(folder + "/done/_250305_140709"));
    // A read-only target folder: the file stays where it is.
    QDir().mkpath(folder + "/ro");
    ::chmod(QFile::encodeName(folder + "/ro").constData(), 0555);
    // Root ignores the mode bits, so the read-only check runs only for other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(PrzeniesPlik(folder + "/B.XML", "ro", "", lg).ok);
        EXPECT_TRUE(QFile::exists(folder + "/B.XML"));
    }
    ::chmod(QFile::encodeName(folder + "/ro").constData(), 0755);
    // Clears the fixed clock, so later moves take the time from the default clock again.
    UstawZegarPrzeniesien(nullptr);
}

TEST_F(Files, AMoveAcrossFileSystemsNeitherOverwritesNorLeavesTwoCopies)
{
    QTemporaryDir shm("/dev/shm/qz_trade_XXXXXX");
    struct stat a {}, b {};
    // The test needs /dev/shm to be on a different device from the test folder; otherwise the move
    // would be a plain rename and the cross-file-system path would not run.
    if (!shm.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(folder).constData(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    Write(shm.path() + "/z.xml", "<z/>");
    EXPECT_TRUE(PrzeniesBezNadpisania(shm.path() + "/z.xml", folder + "/z.xml"));
    EXPECT_FALSE(QFile::exists(shm.path() + "/z.xml"));
    Write(shm.path() + "/z.xml", "<y/>");
    // The target exists, so the move returns false; the source is kept and the target keeps its
    // first contents.
    EXPECT_FALSE(PrzeniesBezNadpisania(shm.path() + "/z.xml", folder + "/z.xml"));
    EXPECT_TRUE(QFile::exists(shm.path() + "/z.xml"));
    QFile f(folder + "/z.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<z/>");
    // Hidden files are listed too, so a leftover temporary file of the copy would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"z.xml"}) << "no temporary left";
}

}  // namespace
