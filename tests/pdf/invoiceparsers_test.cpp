// The invoice parsers and their factory over invoices laid out like each
// issuer's (tests/pdf/invoicelayouts.h): recognition in factory order, the
// header fields and rows each parser reads, and the edge cases of the
// layouts. The committed files in tests/fixtures/pdf/invoices/ are the
// default layouts; the variants are written in memory.
#include "pdf/pdfimp.h"
#include "pdf/pdfparser.h"
#include "pdf/pdftext.h"
#include "tests/pdf/invoicelayouts.h"
#include "tests/pdf/pdftestutil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Gives the full path of a file named relative to the tests' fixture folder; FixtureBytes and
// OtherLayoutsAreUnknown build their paths on it.
QString FixturePath(const QString& relative); // tests/testsupport.h

namespace {

// An importer together with the lines it logs. The importer is held through a pointer, so a Read
// can be returned and moved by value while the importer object itself stays where it was made.
struct Read {
    std::unique_ptr<TPDFimp> imp = std::make_unique<TPDFimp>();
    QStringList log;
};

// Reads the given PDF bytes into a fresh importer. Success is not checked here: each test asserts
// on the recognised type or the page count before it relies on the content.
Read ReadPdf(const QByteArray& pdf)
{
    Read r;
    // Set before the import so the messages of the import itself are collected too.
    r.imp->LogCallback = [&log = r.log](const QString& l) { log << l; };
    r.imp->ImportFromMemory(pdf);
    return r;
}

QByteArray FixtureBytes(const QString& name)
{
    QFile f(FixturePath("pdf/invoices/" + name));
    // A missing or unreadable fixture gives empty bytes rather than an error, so a byte comparison
    // fails with the file's name and the read tests fail on their type assertion.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header's thirteen texts in the order of TTextDocHeader.
QStringList Header(const TTextDocument& d)
{
    // The order must match the expected lists in the tests, which compare all thirteen strings at
    // once; an empty document compares equal to thirteen empty strings.
    const TTextDocHeader& h = d.hdr;
    return {h.data_wys.s,   h.data_sprz.s, h.data_plat.s,  h.rodz_plat.s, h.sprz_nazwa.s, h.sprz_nip.s, h.sprz_adres.s,
            h.sprz_nrkonta.s, h.nr_dok.s,  h.nab_nazwa.s, h.nab_nip.s,   h.nab_adres.s, h.uwagi.s};
}

// Each row's cells joined with " | ".
QStringList Rows(const TTextDocument& d)
{
    // An empty cell still shows between its separators, as in TauronMulti's trailing "|  | ".
    QStringList out;
    for (const TPozDok& r : d.poz) {
        QStringList cells;
        for (const TTextItem& c : r)
            cells << c.s;
        out << cells.join(" | ");
    }
    return out;
}

// Builds a fresh factory, lets it recognise the imported file and returns the chosen parser's type
// name; the tests expect "Unknown" when no layout matches.
QString Type(TPDFimp& imp) { return TPDFParserFactory().IdentyfyAndCreatePDFParser(imp)->GetType(); }

TTextDocument Doc(TPDFimp& imp, int page = 1)
{
    // Reads one page (pages count from 1) with whichever parser recognition picks, so the result
    // depends on recognition as well as on that parser.
    return TPDFParserFactory().IdentyfyAndCreatePDFParser(imp)->GetDocument(imp, page);
}

// The committed files, made from the layouts' default data.
struct FixtureFile {
    // File name under pdf/invoices/ in the fixtures folder.
    const char* name;
    // Builds the pages the file was written from; the captureless lambdas in kFiles convert to
    // this pointer type.
    QList<LPage> (*pages)();
};
WsMWrocData WsNote(int k)
{
    // The k-th housing-community note of wsmwroc.pdf and of the demo samples. For k = 2: number
    // "13/2024", date "2024-03-02", amount "1 234,50" (the only one with a thousands blank),
    // object "lokal nr 12". Only k = 3 prints the due date in its own run. The date pattern holds
    // a single digit, so it suits k from 1 to 9.
    WsMWrocData d;
    d.nr = QString("%1/2024").arg(11 + k);
    d.date = QString("2024-03-0%1").arg(k);
    d.amount = k == 2 ? "1 234,50" : QString("%1,00").arg(100 * k);
    d.dueInOwnRun = k == 3;
    d.object = QString("lokal nr %1").arg(10 + k);
    return d;
}
// Shared by the byte comparison and by EveryParserOnEveryLayout, so a file added here is checked
// by both.
const FixtureFile kFiles[] = {
    {"getentra.pdf", [] { return QList<LPage>{GetEntraPage()}; }},
    {"wsmwroc.pdf", [] { return QList<LPage>{WsMWrocPage(WsNote(1)), WsMWrocPage(WsNote(2)), WsMWrocPage(WsNote(3)), WsMWrocPage(WsNote(4))}; }},
    {"n3net.pdf", [] { return QList<LPage>{N3NetPage()}; }},
    {"play.pdf", [] { return QList<LPage>{PlayPage()}; }},
    {"kmd.pdf", [] { return QList<LPage>{KmdPage()}; }},
    {"tauronmulti.pdf", [] { return TauronPages(); }},
};

// The committed files are what the layouts write; with QZ_WRITE_INVOICE_FIXTURES
// set to a folder, this writes them there (tests/fixtures/pdf/invoices/make_invoices.sh).
TEST(InvoiceFixtures, CommittedFilesAreTheLayouts)
{
    // Unset or empty means compare; a folder means write the files there instead.
    const QString out = qEnvironmentVariable("QZ_WRITE_INVOICE_FIXTURES");
    for (const FixtureFile& f : kFiles) {
        const QByteArray pdf = BuildLayoutPdf(f.pages());
        // In write mode nothing is compared; an unwritable target stops the test at once.
        if (!out.isEmpty()) {
            QFile w(QDir(out).filePath(f.name));
            ASSERT_TRUE(w.open(QIODevice::WriteOnly));
            w.write(pdf);
            continue;
        }
        // A byte-for-byte match, so any change to the PDF writer or to a layout's default data
        // needs the fixtures written again.
        EXPECT_EQ(FixtureBytes(f.name), pdf) << f.name << ": run tests/fixtures/pdf/invoices/make_invoices.sh";
    }
}

// The sample invoices "optima-sim init" writes beside the demo company: the
// layouts with each issuer's own bank account, the account its contractor in
// the demo company has (platform/erp/sim/samples.cpp), so the demo books
// every invoice on the party that issued it. With QZ_WRITE_DEMO_INVOICES set
// to a folder, this writes them there (platform/erp/sim/samples/).
TEST(InvoiceFixtures, DemoSamplesCarryTheirIssuersOwnAccounts)
{
    // Pages are held by value, not built by a function, because they depend on accounts set
    // locally in this test.
    struct Demo {
        const char* name;
        QList<LPage> pages;
    };
    QList<LPage> ws;
    // The same four notes as wsmwroc.pdf, each carrying the community's own account instead of the
    // default one.
    for (int k = 1; k <= 4; ++k) {
        WsMWrocData d = WsNote(k);
        d.account = "03 1020 5561 0000 3702 0012 3456";
        ws << WsMWrocPage(d);
    }
    N3NetData n3;
    n3.account = "72 2490 0005 0000 4600 1234 5678";
    PlayData play;
    play.account = "86 1160 2202 0000 0000 9876 5432";
    // GetEntra and Kmd keep their layouts' default accounts.
    const QList<Demo> demo = {{"faktura_getentra.pdf", {GetEntraPage()}},  // ENERGIA's payment schedule
                              {"faktura_wsmwroc.pdf", ws},
                              {"faktura_n3net.pdf", {N3NetPage(n3)}},
                              {"faktura_play.pdf", {PlayPage(play)}},
                              {"faktura_kmd.pdf", {KmdPage()}}};  // TELEKOM's own account
    const QString out = qEnvironmentVariable("QZ_WRITE_DEMO_INVOICES");
    for (const Demo& d : demo) {
        const QByteArray pdf = BuildLayoutPdf(d.pages);
        if (!out.isEmpty()) {
            QFile w(QDir(out).filePath(d.name));
            ASSERT_TRUE(w.open(QIODevice::WriteOnly));
            w.write(pdf);
            continue;
        }
        // Compared against the files in the source tree, located through QZ_SOURCE_DIR.
        QFile f(QString(QZ_SOURCE_DIR) + "/platform/erp/sim/samples/" + d.name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << d.name;
        EXPECT_EQ(f.readAll(), pdf) << d.name << ": run with QZ_WRITE_DEMO_INVOICES=platform/erp/sim/samples";
    }
}

// --- each issuer from its committed file ------------------------------------------------

TEST(InvoiceParsers, GetEntra)
{
    // The committed default layout. The expected texts show the parser normalising data:
    // "30.06.2024" becomes "2024-06-30", "do 15.07.2024" becomes "2024-07-15", the two buyer name
    // lines are joined with a blank, and street and city are joined with ", ".
    Read r = ReadPdf(FixtureBytes("getentra.pdf"));
    // An assertion, not an expectation, so the document is never read through a parser chosen for
    // the wrong layout.
    ASSERT_EQ(Type(*r.imp), "GetEntra");
    const TTextDocument d = Doc(*r.imp);
    EXPECT_EQ(Header(d), (QStringList{"2024-07-01", "2024-06-30", "2024-07-15", "przelew", "GET EnTra Sp. z o.o.",
                                      "8971773008", "ul. Energetyczna 5, 50-100 Wrocław", "12 1020 5226 0000 6102 0417 7895",
                                      "FV/07/2024/0042", "Firma Testowa Sp. z o.o.", "5250000001",
                                      "ul. Kupiecka 7, 00-950 Warszawa", "ul. Prądowa 1, Wrocław"}));
    // Every row, the third too (an entry without it lacked 1,23 of the invoice).
    EXPECT_EQ(Rows(d), (QStringList{"1. | Energia czynna | 1234 kWh | 0,5000 | 617,00 | 23% | 141,91 | 758,91",
                                    "2. | Opłata mocowa | 1 mc | 12,50 | 12,50 | 23% | 2,88 | 15,38",
                                    "3. | Opłata dodatkowa | 1 | 1,00 | 1,00 | 23% | 0,23 | 1,23"}));
    // The number field's position is part of what the parser hands on, not only its text.
    EXPECT_EQ(d.hdr.nr_dok.x, 4000);
    EXPECT_EQ(d.hdr.nr_dok.y, 78800);
}

TEST(InvoiceParsers, WsMWrocOneNotePerPage)
{
    Read r = ReadPdf(FixtureBytes("wsmwroc.pdf"));
    ASSERT_EQ(Type(*r.imp), "WsMWroc");
    // One note per page: WsNote(1) to WsNote(4).
    ASSERT_EQ(r.imp->PagesCount, 4);
    // Taken straight from the factory so every page, including the nonexistent fifth, is read with
    // this parser regardless of recognition.
    const PPDFParser p = TPDFParserFactory().Create_WsMWroc_Parser();
    const TTextDocument d1 = p->GetDocument(*r.imp, 1);
    // These notes print no addressee above the community: the page's first
    // run, read as the addressee, is the community itself.
    EXPECT_EQ(Header(d1), (QStringList{"2024-03-01", "2024-03-01", "2024-03-15", "przelew",
                                       "Wspólnota Mieszkaniowa ul. Różana 5", "896-000-00-00", "ul. Różana 5, 50-200 Wrocław",
                                       "12345678901234567890123456", "12/2024", "Wspólnota Mieszkaniowa ul. Różana 5",
                                       "", "ul. Różana 5, 50-200 Wrocław NIP: ", "lokal nr 11"}));
    // "100,00" is read as the amount 100 for quantity 1, while the last cell keeps the printed
    // text.
    EXPECT_EQ(Rows(d1), (QStringList{"1. | Fundusz remontowy 03/2024 | 1 | 100 | 100 | -2 | 0 | 100,00"}));
    // Thousands blank: read as the amount it is, not as 0.
    const TTextDocument d2 = p->GetDocument(*r.imp, 2);
    // "1 234,50" gives 1234,5: the thousands blank is dropped, not taken as the end of the number.
    EXPECT_EQ(Rows(d2), (QStringList{"1. | Fundusz remontowy 03/2024 | 1 | 1234,5 | 1234,5 | -2 | 0 | 1 234,50"}));
    EXPECT_EQ(d2.hdr.nr_dok.s, "13/2024");
    // The phrase alone: the date is the run to its right.
    EXPECT_EQ(p->GetDocument(*r.imp, 3).hdr.data_plat.s, "2024-03-15");
    EXPECT_EQ(p->GetDocument(*r.imp, 4).hdr.uwagi.s, "lokal nr 14");
    // Page 5 lies past the file's four pages and gives no rows.
    EXPECT_TRUE(p->GetDocument(*r.imp, 5).poz.isEmpty());
}

TEST(InvoiceParsers, WsMWrocReadsTheAddressee)
{
    WsMWrocData d;
    d.buyer = "Jan Kowalski";
    d.buyerAddr1 = "ul. Różana 5/12";
    d.buyerAddr2 = "50-200 Wrocław";
    d.buyerNipLine = "NIP: 8960000011";
    Read r = ReadPdf(BuildLayoutPdf({WsMWrocPage(d)}));
    ASSERT_EQ(Type(*r.imp), "WsMWroc");
    const TTextDocument doc = TPDFParserFactory().Create_WsMWroc_Parser()->GetDocument(*r.imp, 1);
    EXPECT_EQ(doc.hdr.nab_nazwa.s, "Jan Kowalski");
    // The two address lines are joined with a blank, and the tax number is what follows "NIP: ".
    EXPECT_EQ(doc.hdr.nab_adres.s, "ul. Różana 5/12 50-200 Wrocław");
    EXPECT_EQ(doc.hdr.nab_nip.s, "8960000011");
    // The seller's fields are read as before.
    EXPECT_EQ(doc.hdr.sprz_nazwa.s, "Wspólnota Mieszkaniowa ul. Różana 5");
    EXPECT_EQ(doc.hdr.sprz_nip.s, "896-000-00-00");
}

TEST(InvoiceParsers, N3Net)
{
    Read r = ReadPdf(FixtureBytes("n3net.pdf"));
    // The default layout has exactly 103 text fields; N3Net104Fields shows that one more makes the
    // file Unknown, so this count is part of recognition.
    ASSERT_EQ(GetTextFieldCount(r.imp->PageContent(1)), 103);
    ASSERT_EQ(Type(*r.imp), "N3Net");
    const TTextDocument d = Doc(*r.imp);
    EXPECT_EQ(Header(d), (QStringList{"2024-05-31", "2024-05-31", "2024-06-14", "przelew",
                                      "N3NET Spółka z ograniczoną odpowiedzialnością", "8992766777",
                                      "ul. Sieciowa 3, 50-001 Wrocław", "12345678901234567890123456", "FV/2024/05/123",
                                      "Firma Testowa Sp. z o.o.", "5250000001", "ul. Kupiecka 7, 00-950 Warszawa",
                                      "Abonament 05/2024"}));
    // "49.99 PLN" becomes "49,99" and "23 %" becomes "23": the currency is dropped and the decimal
    // point turned into a comma.
    EXPECT_EQ(Rows(d), (QStringList{"1 | Internet 300 Mb/s | 1 | 49,99 | 49,99 | 23 | 11,50 | 61,49",
                                    "2 | Telefon stacjonarny | 1 | 10,00 | 10,00 | 23 | 2,30 | 12,30"}));
}

TEST(InvoiceParsers, Play)
{
    Read r = ReadPdf(FixtureBytes("play.pdf"));
    ASSERT_EQ(Type(*r.imp), "Play");
    const TTextDocument d = Doc(*r.imp);
    EXPECT_EQ(Header(d), (QStringList{"2024-05-31", "2024-05-31", "2024-06-14", "przelew", "P4 Sp. z o.o.", "9512120077",
                                      "ul. Taśmowa 7, 02-677 Warszawa", "12345678901234567890123456", "F/12345678/05/24",
                                      "Firma Testowa Sp. z o.o.", "5250000001", "ul. Kupiecka 7, 00-950 Warszawa",
                                      "Abonament 05/2024"}));
    // The layout prints no row numbers, quantities or unit prices; the parser numbers rows from 1,
    // sets the quantity to 1 and repeats the net amount as the price.
    EXPECT_EQ(Rows(d), (QStringList{"1 | Abonament Firma | 1 | 100,00 | 100,00 | 23% | 23,00 | 123,00",
                                    "2 | Usługi dodatkowe | 1 | 10,00 | 10,00 | 23% | 2,30 | 12,30"}));
}

TEST(InvoiceParsers, Kmd)
{
    Read r = ReadPdf(FixtureBytes("kmd.pdf"));
    ASSERT_EQ(Type(*r.imp), "Kmd");
    const TTextDocument d = Doc(*r.imp);
    // The seller's name keeps its trailing blank and the remarks stay empty.
    EXPECT_EQ(Header(d), (QStringList{"2024-05-31", "2024-05-31", "2024-06-14", "przelew", "KMD Poland sp. z o.o. ",
                                      "8990000000", "ul. Przykładowa 1, 50-001 Wrocław", "12345678901234567890123456",
                                      "FV/2024/05/0042", "Firma Testowa Sp. z o.o.", "5250000001",
                                      "ul. Kupiecka 7, 00-950 Warszawa", ""}));
    // Descriptions printed on two lines are joined without a blank.
    EXPECT_EQ(Rows(d), (QStringList{"1 | Usługa wsparcia IT / IT support service | 1 | 100,00 | 100,00 | 23% | 23,00 | 123,00",
                                    "2 | Licencja roczna / Annual licence | 1 | 200,00 | 200,00 | 23% | 46,00 | 246,00"}));
}

TEST(InvoiceParsers, TauronMultiWithAnnexPages)
{
    Read r = ReadPdf(FixtureBytes("tauronmulti.pdf"));
    ASSERT_EQ(Type(*r.imp), "TauronMulti");
    ASSERT_EQ(r.imp->PagesCount, 4);
    // Explicit parser so that pages 2 to 4, which carry no header of their own, are still read as
    // TauronMulti.
    const PPDFParser p = TPDFParserFactory().Create_TauronMulti_Parser();
    const TTextDocument d = p->GetDocument(*r.imp, 1);
    EXPECT_EQ(Header(d), (QStringList{"2024-06-05", "2024-06-05", "2024-06-19", "przelew", "TAURON Sprzedaż sp. z o.o.",
                                      "6762308209", "ul. Łagiewnicka 60, 30-417 Kraków", "12345678901234567890123456",
                                      "P/24/05/001234", "Firma Testowa Sp. z o.o.", "5250000001",
                                      "ul. Kupiecka 7, 00-950 Warszawa", " 2024-05-01 do 2024-05-31"}));
    // The settlement rows never reach the document; "1." counts as row 1.
    EXPECT_EQ(Rows(d), (QStringList{"1 | Energia elektryczna - zał. 1 | 1 | 1234,56 | 1234,56 | 23 | 283,95 | 1518,51 |  | ",
                                    "2 | Opłata handlowa | 2 | 10 | 20,00 | 23 | 4,60 | 24,60 |  | "}));
    // Page 2 gives no rows.
    EXPECT_TRUE(p->GetDocument(*r.imp, 2).poz.isEmpty());
    // Annex: the supply point row, then its table without "Ogółem:".
    const TTextDocument a = p->GetDocument(*r.imp, 3);
    // Annex pages fill no header field.
    EXPECT_EQ(Header(a), QStringList(13, QString()));
    // The address "ul. Słoneczna 5, 12-345 Miasto" comes out as "Miasto,Słoneczna 5": town first,
    // postcode and "ul. " dropped.
    EXPECT_EQ(Rows(a), (QStringList{"zał |  |  |  |  |  |  |  | 590243000000000001 | Miasto,Słoneczna 5",
                                    "1 | Energia elektryczna czynna | 1234 | 0,5 | 617,28 | 23 | 141,97 | 759,25 |  | "}));
    // A quantity that reads as zero counts as 1.
    EXPECT_EQ(Rows(p->GetDocument(*r.imp, 4)),
              (QStringList{"zał |  |  |  |  |  |  |  | 590243000000000002 | Wieś,Polna 2",
                           "1 | Energia elektryczna czynna | 0,00 | 617,28 | 617,28 | 23 | 141,97 | 759,25 |  | "}));
}

// --- recognition ----------------------------------------------------------------------

struct RecogCase {
    // Case name, used for the instance's name and in failure messages.
    const char* name;
    // Builds the case's pages; BuildLayoutPdf writes them at test time.
    QList<LPage> (*pages)();
    // Type name the factory must choose.
    const char* type;
};
// Lets googletest print a case by its name instead of as raw bytes.
void PrintTo(const RecogCase& c, std::ostream* os) { *os << c.name; }
class Recognition : public ::testing::TestWithParam<RecogCase> {};

TEST_P(Recognition, FactoryPicksTheParser)
{
    // Every case is written in memory, not read from a committed file.
    Read r = ReadPdf(BuildLayoutPdf(GetParam().pages()));
    EXPECT_EQ(Type(*r.imp), GetParam().type);
}

// The last argument names each instance after its case, so case names must be unique and usable as
// test names.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Recognition,
    ::testing::Values(
        // Positions are exact: one run before the first label and it is not GetEntra.
        RecogCase{"GetEntraExtraRunFirst",
                  [] {
                      LPage p = GetEntraPage();
                      // A run placed before all of GetEntra's runs shifts every later run's index,
                      // and recognition then fails.
                      p.prepend(LBlock{LRun{20, 820, "Strona 1"}});
                      return QList<LPage>{p};
                  },
                  "Unknown"},
        RecogCase{"N3Net104Fields",
                  [] {
                      N3NetData d;
                      // One filler field more than the default 103.
                      d.fields = 104;
                      return QList<LPage>{N3NetPage(d)};
                  },
                  "Unknown"},
        RecogCase{"Tauron10IsNotAbove10",
                  [] {
                      TauronData d;
                      // The page count printed as "10" does not qualify; "11" does, as the next
                      // case shows.
                      d.pages = "10";
                      return TauronPages(d);
                  },
                  "Unknown"},
        RecogCase{"Tauron11",
                  [] {
                      TauronData d;
                      d.pages = "11";
                      return TauronPages(d);
                  },
                  "TauronMulti"},
        RecogCase{"PlayWithFourPartBuyer",
                  [] {
                      PlayData d;
                      // Four buyer lines (no "Sp. z o.o." line) still leave the page recognised as
                      // Play.
                      d.buyer = {"Jan Kowalski", "ul. Kupiecka 7", "00-950 Warszawa", "NIP: 525-000-00-01"};
                      return QList<LPage>{PlayPage(d)};
                  },
                  "Play"},
        // A GetEntra page that also carries a housing community's note text:
        // both recognisers accept it, the first in factory order wins.
        RecogCase{"TwoRecognisersFirstWins",
                  [] {
                      LPage p = GetEntraPage();
                      // Appended after all of GetEntra's blocks, so GetEntra's own runs keep their
                      // places and both recognisers accept the page.
                      p << LBlock{LRun{40, 100, "Wspólnota Mieszkaniowa X"}} << LBlock{LRun{40, 90, "x"}}
                        << LBlock{LRun{40, 80, "NIP: "}} << LBlock{LRun{40, 70, "Prosimy o zgodne zaksięgowanie"}}
                        << LBlock{LRun{40, 60, "NOTA KSIĘGOWA NR"}};
                      return QList<LPage>{p};
                  },
                  "GetEntra"},
        RecogCase{"NoPages", [] { return QList<LPage>{}; }, "Unknown"}),
    [](const ::testing::TestParamInfo<RecogCase>& info) { return std::string(info.param.name); });

// The Play file passed through cairo (pdftocairo -pdf) is one text block: not
// recognised. So is the LibreOffice invoice of the reader's fixtures.
TEST(InvoiceParsers, OtherLayoutsAreUnknown)
{
    // Each file must yield text (item count above zero), so "Unknown" comes from the layout and
    // not from a failed read.
    for (const QString& path : {FixturePath("pdf/invoices/play_cairo.pdf"), FixturePath("pdf/lo_faktura.pdf")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        Read r = ReadPdf(f.readAll());
        EXPECT_GT(GetTextItemCount(r.imp->PageContent(1)), 0) << path.toStdString();
        EXPECT_EQ(Type(*r.imp), "Unknown") << path.toStdString();
        EXPECT_TRUE(Doc(*r.imp).poz.isEmpty());
    }
}

// --- edge cases of each layout ----------------------------------------------------------

TEST(InvoiceParsers, GetEntraRowMarkerAsFirstRunGivesNoRows)
{
    LPage p = GetEntraPage();
    // A row marker at the row table's height, placed as the page's first run, leaves the document
    // without rows.
    p.prepend(LBlock{LRun{40, 481, "1."}});
    Read r = ReadPdf(BuildLayoutPdf({p}));
    EXPECT_TRUE(TPDFParserFactory().Create_GetEntra_Parser()->GetDocument(*r.imp, 1).poz.isEmpty());
}

TEST(InvoiceParsers, GetEntraDueDateShapes)
{
    // Both date shapes become ISO dates, with or without "do "; text that is no date passes
    // through unchanged.
    const std::pair<QString, QString> cases[] = {
        {"do 15.07.2024", "2024-07-15"}, {"2024-07-15", "2024-07-15"}, {"15.07.2024", "2024-07-15"}, {"zapłacono", "zapłacono"}};
    for (const auto& [printed, want] : cases) {
        GetEntraData d;
        d.due = printed;
        Read r = ReadPdf(BuildLayoutPdf({GetEntraPage(d)}));
        EXPECT_EQ(TPDFParserFactory().Create_GetEntra_Parser()->GetDocument(*r.imp, 1).hdr.data_plat.s, want)
            << printed.toStdString();
    }
}

TEST(InvoiceParsers, N3NetRowsSkipTvSmartAndEndAtZero)
{
    N3NetData d;
    // Row 1 mentions TV SMART and is skipped; row "0" ends the table, so row 3 after it is never
    // read either.
    d.rows = {{"1", "Abonament za TV SMART pakiet", "", "1", "20.00 PLN", "20.00 PLN", "23 %", "4.60 PLN", "24.60 PLN"},
              {"2", "Internet", "", "1", "49.99 PLN", "49.99 PLN", "23 %", "11.50 PLN", "61.49 PLN"},
              {"0", "Rabat", "", "1", "1.00 PLN", "1.00 PLN", "23 %", "0.23 PLN", "1.23 PLN"},
              {"3", "Po zerze", "", "1", "1.00 PLN", "1.00 PLN", "23 %", "0.23 PLN", "1.23 PLN"}};
    Read r = ReadPdf(BuildLayoutPdf({N3NetPage(d)}));
    ASSERT_EQ(Type(*r.imp), "N3Net");
    EXPECT_EQ(Rows(Doc(*r.imp)), (QStringList{"2 | Internet | 1 | 49,99 | 49,99 | 23 | 11,50 | 61,49"}));
}

TEST(InvoiceParsers, PlayBuyersAndSkippedGroups)
{
    PlayData d;
    d.buyer = {"Jan Kowalski", "ul. Kupiecka 7", "00-950 Warszawa", "NIP: 525-000-00-01"};
    // Abonament has an empty VAT cell, so its whole group is dropped and Roaming becomes row 1.
    d.rows = {{"", "Abonament", "", "", "", "50,00", "23%", "", "61,50"},
              {"", "Roaming", "", "", "", "5,00", "23%", "1,15", "6,15"}};
    Read r = ReadPdf(BuildLayoutPdf({PlayPage(d)}));
    ASSERT_EQ(Type(*r.imp), "Play");
    const TTextDocument doc = Doc(*r.imp);
    EXPECT_EQ(doc.hdr.nab_nazwa.s, "Jan Kowalski");
    EXPECT_EQ(doc.hdr.nab_adres.s, "ul. Kupiecka 7, 00-950 Warszawa");
    // The dashes are stripped from the tax number after "NIP: ".
    EXPECT_EQ(doc.hdr.nab_nip.s, "5250000001");
    // A group with an empty VAT part is skipped; the next gets number 1.
    EXPECT_EQ(Rows(doc), (QStringList{"1 | Roaming | 1 | 5,00 | 5,00 | 23% | 1,15 | 6,15"}));
}

TEST(InvoiceParsers, KmdBlankVatIsWorkedOut)
{
    KmdData d;
    // The VAT and gross are worked out from net and rate when the printed cells are blank, and a
    // lone blank counts as empty. For the second row: 100,10 × 23% = 23,023, shown as 23,02, and
    // gross 100,10 + 23,02 = 123,12. Worked amounts drop trailing zeros, hence "23" and "123" in
    // the first row.
    d.rows = {{"", "Usługa ", "/ Service", "1", "100,00", "", "23%", "", ""},
              {"", "Drobna ", "/ Small", "1", "100,10", "", "23%", " ", ""},
              {"", "Bez stawki ", "/ No rate", "1", "10,00", "", "zw", "", ""}};
    Read r = ReadPdf(BuildLayoutPdf({KmdPage(d)}));
    ASSERT_EQ(Type(*r.imp), "Kmd");
    EXPECT_EQ(Rows(Doc(*r.imp)), (QStringList{"1 | Usługa / Service | 1 | 100,00 | 100,00 | 23% | 23 | 123",
                                               "2 | Drobna / Small | 1 | 100,10 | 100,10 | 23% | 23,02 | 123,12",
                                               "3 | Bez stawki / No rate | 1 | 10,00 | 10,00 | zw | 2,3 | 12,3"}));
}

TEST(InvoiceParsers, UnknownAndMissingPagesGiveEmptyDocuments)
{
    // kmd.pdf is written from the single-page KmdPage, so its page 2 does not exist.
    Read r = ReadPdf(FixtureBytes("kmd.pdf"));
    TPDFParserFactory f;
    for (const PPDFParser& p : {f.Create_Unknown_Parser(), f.Create_GetEntra_Parser(), f.Create_WsMWroc_Parser(),
                                f.Create_n3Net_Parser(), f.Create_Play_Parser(), f.Create_Kmd_Parser(),
                                f.Create_TauronMulti_Parser()}) {
        // Each parser is called on that missing page directly, without recognition.
        const TTextDocument d = p->GetDocument(*r.imp, 2);
        EXPECT_EQ(Header(d), QStringList(13, QString())) << p->GetType().toStdString();
        EXPECT_TRUE(d.poz.isEmpty());
    }
    EXPECT_EQ(f.Create_Unknown_Parser()->GetType(), "Unknown");
    // Even on a page that exists, the Unknown parser gives no rows.
    EXPECT_TRUE(f.Create_Unknown_Parser()->GetDocument(*r.imp, 1).poz.isEmpty());
}

// Every parser on every layout's page (not only its own) keeps to the
// document contract: no crash, 8 cells a row (10 for TauronMulti).
TEST(InvoiceParsers, EveryParserOnEveryLayout)
{
    // Each parser reads each page of each committed file, its own layout and all the others.
    TPDFParserFactory f;
    for (const FixtureFile& file : kFiles) {
        Read r = ReadPdf(FixtureBytes(file.name));
        for (const PPDFParser& p : {f.Create_GetEntra_Parser(), f.Create_WsMWroc_Parser(), f.Create_n3Net_Parser(),
                                    f.Create_Play_Parser(), f.Create_Kmd_Parser(), f.Create_TauronMulti_Parser()})
            for (int page = 1; page <= r.imp->PagesCount; ++page)
                for (const TPozDok& row : p->GetDocument(*r.imp, page).poz)
                    EXPECT_EQ(row.size(), p->GetType() == "TauronMulti" ? 10 : 8) << file.name;
    }
}

} // namespace
