/*
 * Draws synthetic invoice pages in the layouts the PDF import recognises and turns them into PDF
 * bytes. Each layout function builds an LPage from a data struct: a list of LBlocks, each a list
 * of text runs placed at x, y in points. Seller texts that tell issuers apart are read from
 * PdfIssuerConstants() when the page is built, so changing the constants first changes what the
 * page prints. BuildLayoutPdf writes each block as one text object in a single Type0 font at 9
 * points, with one PDF page per LPage.
 */
#include "tests/pdf/invoicelayouts.h"
#include "pdf/pdfparser.h"
#include "tests/pdf/pdfwriter.h"

namespace {

// A block holding a single run, so every label and value passed through One is its own block.
LBlock One(double x, double y, const QString& t) { return {LRun{x, y, t}}; }

// A block of runs on one line, 60 points apart.
LBlock Line(double x, double y, const QStringList& texts)
{
    LBlock b;
    for (const QString& t : texts) {
        b << LRun{x, y, t};
        // The spacing is fixed and ignores text length. For example, x=40 with three texts places
        // them at 40, 100 and 160.
        x += 60;
    }
    return b;
}

// Filler fields down the right margin up to `fields` fields.
void Fill(LPage& page, int fields, double x = 520)
{
    // Blocks are counted, not runs, and nothing is added when the page already has `fields`
    // blocks. The y position wraps every 30 fields: i=0 gives 300, i=29 gives 68, and i=30 returns
    // to 300.
    for (int i = 0; page.size() < fields; ++i)
        page << One(x, 300 - 8 * (i % 30), QString("stopka %1").arg(i + 1));
}

} // namespace

QByteArray BuildLayoutPdf(const QList<LPage>& pages)
{
    return BuildLayoutPdf(pages, LayoutPdfOptions());
}

QByteArray BuildLayoutPdf(const QList<LPage>& pages, const LayoutPdfOptions& options)
{
    TestPdfWriter w;
    // One font serves every page. Its resource name is used in each Tf and passed to Hex so that
    // each text is encoded for that font.
    const QByteArray f = w.AddType0Font();
    for (const LPage& page : pages) {
        QByteArray c;
        for (const LBlock& b : page) {
            // Each block becomes one BT/ET text object, so the runs of a Line block stay together
            // in the content stream.
            c += "BT /" + f + " 9 Tf\n";
            for (const LRun& r : b)
                c += "1 0 0 1 " + TestPdfWriter::Num(r.x) + " " + TestPdfWriter::Num(r.y) + " Tm " + w.Hex(f, r.text)
                     + " Tj\n";
            c += "ET\n";
        }
        w.AddPage(c);
    }
    TestPdfWriter::BuildOptions o;
    o.flate = options.flate;
    o.crlf = options.crlf;
    // Object streams are chosen only on request; otherwise the writer's default xref form is kept.
    if (options.objectStreams)
        o.xref = TestPdfWriter::Xref::ObjectStreams;
    return w.Build(o);
}

LPage GetEntraPage(const GetEntraData& d)
{
    // The constants are read once per page. A page built before SetPdfIssuerConstants keeps the
    // old texts.
    const TPdfIssuerConstants& k = PdfIssuerConstants();
    LPage p;
    // Blocks are not added in top-to-bottom order. The number at y 788 follows the buyer rows at
    // 652, and the seller NIP line at 712 comes last.
    p << One(400, 800, "data wystawienia:") << One(480, 800, d.dataWys) << One(400, 788, "data sprzedaży:")
      << One(480, 788, d.dataSprz) << One(300, 740, "Nabywca:") << One(300, 700, d.buyer1) << One(300, 688, d.buyer2)
      << One(300, 676, d.buyer3) << One(300, 664, d.buyer4) << One(300, 652, "NIP: " + d.buyerNip)
      << One(40, 800, "FAKTURA VAT Nr") << One(40, 788, d.nr) << One(40, 760, "Sprzedawca:")
      << One(40, 580, "Nr rachunku:") << One(130, 580, d.account) << One(200, 620, "Adres punktu poboru:")
      << One(40, 748, "GET EnTra Sp. z o.o.") << One(40, 736, d.sellerStreet) << One(40, 724, d.sellerCity)
      << One(200, 608, d.ppe) << One(40, 540, "Termin płatności:") << One(130, 540, d.due)
      << One(40, 712, k.getEntraNipLine);
    // The header and row cells share these eight x positions. Two headers keep the trailing space
    // they are printed with.
    const double cols[8] = {40, 70, 250, 300, 350, 410, 450, 500};
    const QStringList heads = {"LP.", "Nazwa towaru lub usługi", "Zużycie ", "Cena**", "Netto", "Stawka", "Podatek ", "Brutto"};
    for (int c = 0; c < 8; ++c)
        p << One(cols[c], 500, heads[c]);
    // Rows start 20 points below the header and step down 15 points each, one block per cell.
    double y = 480;
    for (const LRow& r : d.rows) {
        const QStringList cells = {r.lp, r.name, r.qty, r.price, r.net, r.rate, r.vat, r.gross};
        for (int c = 0; c < 8; ++c)
            p << One(cols[c], y, cells[c]);
        y -= 15;
    }
    return p;
}

LPage WsMWrocPage(const WsMWrocData& d)
{
    LPage p;
    // The buyer's four lines are drawn only when a buyer is given.
    if (!d.buyer.isEmpty())
        p << One(350, 830, d.buyer) << One(350, 818, d.buyerAddr1) << One(350, 806, d.buyerAddr2)
          << One(350, 794, d.buyerNipLine);
    p << One(40, 800, d.name) << One(40, 788, d.address) << One(40, 776, "NIP: ") << One(70, 776, d.nip)
      << One(300, 740, "NOTA KSIĘGOWA NR") << One(420, 740, d.nr) << One(480, 740, "z dnia") << One(510, 740, d.date)
      << One(40, 700, "Dotyczy obiektów:") << One(150, 700, d.object)
      << One(40, 660, "Obciążyliśmy Państwa konto kwotą:") << One(42, 645, d.amount) << One(150, 645, d.description);
    // The due date is either its own run after the label, or joined to the label with ": " in one
    // run.
    if (d.dueInOwnRun)
        p << One(40, 600, "Należność płatna w terminie do dnia") << One(200, 600, d.due);
    else
        p << One(40, 600, "Należność płatna w terminie do dnia: " + d.due);
    p << One(40, 580, "przelewem na konto:") << One(60, 570, d.account) << One(40, 540, "Prosimy o zgodne zaksięgowanie");
    return p;
}

LPage N3NetPage(const N3NetData& d)
{
    const QStringList head = {"Faktura VAT nr: " + d.nr,
                              "Data wystawienia:",
                              d.dataWys,
                              "Data sprzedaży:",
                              d.dataSprz,
                              "Termin płatności: " + d.due,
                              "Sprzedawca:",
                              "N3NET Spółka z ograniczoną odpowiedzialnością",
                              "ul. Sieciowa 3",
                              "50-001 Wrocław",
                              PdfIssuerConstants().n3NetNipLine,
                              "Nabywca",
                              d.buyer,
                              d.buyerStreet,
                              d.buyerCity,
                              "NIP: " + d.buyerNip,
                              "Numer konta bankowego:",
                              "mBank S.A.",
                              d.account,
                              "Tytuł przelewu:",
                              "-",
                              d.title,
                              "Lp.",
                              "Nazwa",
                              "Ilość",
                              "J.m.",
                              "Cena netto",
                              "Wartość netto",
                              "VAT",
                              "Kwota VAT"};
    LPage p;
    double y = 800;
    for (int i = 0; i < head.size(); ++i)
        p << One(i < 22 ? 40 + 250 * (i % 2) : 40 + 60 * (i - 22), i < 22 ? (y -= 10) : 480, head[i]);
    y = 460;
    for (const LRow& r : d.rows) {
        // The unit "szt." is inserted as the fourth cell, so each row has nine cells from x=40 to
        // x=520.
        const QStringList cells = {r.lp, r.name, r.qty, "szt.", r.price, r.net, r.rate, r.vat, r.gross};
        for (int c = 0; c < cells.size(); ++c)
            p << One(40 + 60 * c, y, cells[c]);
        y -= 12;
    }
    // "Razem:" sits at the y where the next row would have gone.
    p << One(40, y, "Razem:");
    // The page is padded to d.fields blocks, with every header text and cell counted.
    Fill(p, d.fields);
    return p;
}

LPage PlayPage(const PlayData& d)
{
    const TPdfIssuerConstants& k = PdfIssuerConstants();
    LPage p;
    // Each labelled line is a single block of label and value runs, 60 points apart. The buyer is
    // a list of texts drawn as one Line.
    p << Line(40, 800, {"Numer faktury", d.nr})
      << Line(40, 780, {"Miejsce wystawienia", "Warszawa", "Okres rozliczeniowy", "01.05.2024-31.05.2024",
                        "Data wystawienia", d.dataWys, "Dotyczy", d.uwagi})
      << Line(40, 760, {"Numer konta bankowego", d.account, "Forma płatności", d.payment})
      << Line(40, 740, {"DO ZAPŁATY", "135,30 zł", "TERMIN PŁATNOŚCI:", d.due})
      << Line(40, 700, {"SPRZEDAWCA", "P4 Sp. z o.o.", k.playStreet, k.playPostcodeCity, k.playNipLine})
      << Line(40, 680, {"Infolinia", "790 500 500"}) << One(40, 670, "www.play.pl") << One(40, 660, "Strona 1 z 1")
      << Line(40, 650, {"Kod klienta", "123456"}) << One(300, 700, "NABYWCA") << Line(300, 690, d.buyer);
    QStringList table = {"FAKTURA VAT", "NAZWA TOWARU LUB USŁUGI", "NETTO (ZŁ)", "STAWKA VAT", "VAT (ZŁ)", "BRUTTO (ZŁ)"};
    for (const LRow& r : d.rows)
        table << r.name << r.net << r.rate << r.vat << r.gross;
    LBlock t;
    // The whole table is one block. Index i goes to column i%6 (90 points apart) and to row i/6,
    // each row 12 points below the header at 600.
    for (int i = 0; i < table.size(); ++i)
        t << LRun{40.0 + 90 * (i % 6), 600.0 - 12 * (i / 6), table[i]};
    // The totals here and the "DO ZAPŁATY" amount are fixed texts that do not depend on d.rows.
    p << t << Line(40, 400, {"RAZEM", "110,00", "25,30", "135,30"}) << One(40, 380, "Dziękujemy");
    return p;
}

LPage KmdPage(const KmdData& d)
{
    LPage p;
    // Values come before their bilingual labels in these Line blocks. For example, d.dataSprz is
    // at x 40 and its label at x 100.
    p << One(400, 800, d.nr) << Line(40, 800, {"FAKTURA VAT NR / VAT INVOICE NO", d.dataWys})
      << Line(40, 790, {d.dataSprz, "Data sprzedaży / Date of sale"})
      << Line(40, 780, {d.due, "Termin płatności/ Due date  :"})
      << Line(40, 770, {"Sposób płatności / Payment method :", "przelew / transfer"}) << One(40, 760, "Oryginał / Original")
      << One(400, 760, "Strona / Page 1/1") << One(400, 750, "Waluta / Currency : PLN")
      << Line(40, 720, {"Wystawca/ Issuer:", "KMD Poland sp. z o.o. ", "ul. Przykładowa 1", "50-001 Wrocław"})
      << Line(40, 710, {d.sellerNip, "NIP/VAT ID:"})
      << Line(300, 720, {"Odbiorca / Recipient :", d.buyer1, d.buyer2, d.buyerStreet, d.buyerCity})
      << Line(300, 710, {d.buyerNip, "NIP/VAT ID :"})
      << Line(40, 650, {d.account, "Nr rachunku beneficjenta / Beneficiary's account number :"});
    p << One(60, 500, "Nazwa (rodzaj) towaru lub ") << One(60, 480, "Product or service description")
      << One(200, 480, "Quantity") << One(260, 500, "Cena ") << One(330, 500, "Stawka VAT/ ") << One(380, 500, "Kwota VAT/")
      << One(440, 500, "Wartość ");
    double y = 450;
    for (const LRow& r : d.rows) {
        p << One(60, y, r.name) << One(60, y - 10, r.name2) << One(200, y, r.qty) << One(270, y, r.price)
          << One(340, y, r.rate) << One(390, y, r.vat) << One(450, y, r.gross);
        // Each row takes 30 points, because its second name line sits 10 points below the first.
        y -= 30;
    }
    // The page is padded to 47 blocks.
    Fill(p, 47);
    return p;
}

LPage TauronPage1(const TauronData& d)
{
    const TPdfIssuerConstants& k = PdfIssuerConstants();
    LPage p;
    // A non-breaking space comes before "NR", and d.pages follows the number in the same line.
    p << Line(40, 800, {"FAKTURA VAT", "\u00a0NR", d.nr, d.pages})
      << Line(40, 780, {"Sprzedawca:", "TAURON Sprzedaż sp. z o.o.", "ul. Łagiewnicka 60, 30-417 Kraków", k.tauronNipLine,
                        "REGON 000000000", "KRS 0000000000", "Kapitał zakładowy 1 000 000 zł", "BOK 32 606 0 606",
                        "Numer rachunku:", d.account})
      << Line(40, 760, {"Nabywca:", "Firma Testowa", "Sp. z o.o.", "ul. Kupiecka 7", "00-950 Warszawa",
                        "NIP: 525-000-00-01"})
      << One(40, 740, "Data wystawienia:") << One(140, 740, d.dataWys) << One(40, 730, "Termin płatności:")
      << One(140, 730, d.due) << One(40, 720, "Za okres od " + d.period) << One(40, 600, "Lp:");
    const QStringList heads = {"Wyszczególnienie", "Wartość netto", "Stawka VAT", "Kwota VAT", "Wartość brutto", "Ilość"};
    for (int i = 0; i < heads.size(); ++i)
        p << One(70 + 70 * i, 600, heads[i]);
    // Rows start 15 points below the header row and step down 12 points each, with cells 70 points
    // apart from x=40.
    double y = 585;
    for (const LRow& r : d.rows) {
        const QStringList cells = {r.lp, r.name, r.net, r.rate, r.vat, r.gross, r.qty};
        for (int c = 0; c < cells.size(); ++c)
            p << One(40 + 70 * c, y, cells[c]);
        y -= 12;
    }
    p << One(40, y, "Razem");
    // The page is padded to 59 blocks.
    Fill(p, 59);
    return p;
}

LPage TauronAnnexPage(const TauronData::Point& pt)
{
    LPage p;
    // The point number is printed with a "PPE: " prefix after its label.
    p << One(40, 800, "Załącznik nr 1 do faktury") << One(40, 780, "Nr punktu poboru:") << One(140, 780, "PPE: " + pt.ppe)
      << One(40, 770, "Adres punktu poboru:") << One(140, 770, pt.address) << One(40, 700, "Lp")
      << Line(70, 700, {"Nr punktu poboru", "PPE"});
    const QStringList heads = {"Wyszczególnienie", "Wartość netto", "Stawka VAT", "Kwota VAT", "Ilość"};
    for (int i = 0; i < heads.size(); ++i)
        p << One(190 + 60 * i, 700, heads[i]);
    double y = 685;
    for (const LRow& r : pt.rows) {
        const QStringList cells = {r.lp, r.name, r.net, r.rate, r.vat, r.gross, r.qty};
        for (int c = 0; c < cells.size(); ++c)
            p << One(40 + 70 * c, y, cells[c]);
        y -= 12;
    }
    p << One(40, y, "Razem");
    return p;
}

QList<LPage> TauronPages(const TauronData& d)
{
    // The pages are the invoice page, then a second page with a single information line, then one
    // annex page for each point in order.
    QList<LPage> pages{TauronPage1(d), LPage{One(40, 800, "Strona 2: informacje dodatkowe")}};
    for (const TauronData::Point& pt : d.points)
        pages << TauronAnnexPage(pt);
    return pages;
}
