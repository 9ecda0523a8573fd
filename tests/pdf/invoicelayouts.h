#pragma once
// Invoice layouts of the six supported issuers, written with the tests' PDF
// writer: one BT..ET block per text field and one Tm + Tj per run, in a Type0
// font with a ToUnicode map, so the runs, fields and positions the reader
// gives are exactly the ones laid out here. Each issuer function takes the
// invoice's data and returns its pages as blocks, which a test may change
// (insert a run, add a field) before BuildLayoutPdf writes the file.
// tests/fixtures/pdf/invoices/ holds the files written from the default data
// (made by invoicegen_tool, see make_invoices.sh there).
#include <QByteArray>
#include <QList>
#include <QString>

struct LRun {
    double x = 0, y = 0; // points
    QString text;
};
using LBlock = QList<LRun>; // one text block: one field
using LPage = QList<LBlock>;

QByteArray BuildLayoutPdf(const QList<LPage>& pages);
// The same pages written another way (line ends, cross-reference streams,
// compression): the same invoice in other bytes.
struct LayoutPdfOptions {
    bool crlf = false, objectStreams = false, flate = true;
};
QByteArray BuildLayoutPdf(const QList<LPage>& pages, const LayoutPdfOptions& options);

struct LRow {
    QString lp, name, name2, qty, price, net, rate, vat, gross;
};

struct GetEntraData {
    QString dataWys = "2024-07-01", dataSprz = "30.06.2024", nr = "FV/07/2024/0042";
    QString sellerStreet = "ul. Energetyczna 5", sellerCity = "50-100 Wrocław";
    QString buyer1 = "Firma Testowa", buyer2 = "Sp. z o.o.", buyer3 = "ul. Kupiecka 7", buyer4 = "00-950 Warszawa";
    QString buyerNip = "5250000001";
    QString account = "12 1020 5226 0000 6102 0417 7895", ppe = "ul. Prądowa 1, Wrocław", due = "do 15.07.2024";
    QList<LRow> rows = {{"1.", "Energia czynna", "", "1234 kWh", "0,5000", "617,00", "23%", "141,91", "758,91"},
                        {"2.", "Opłata mocowa", "", "1 mc", "12,50", "12,50", "23%", "2,88", "15,38"},
                        {"3.", "Opłata dodatkowa", "", "1", "1,00", "1,00", "23%", "0,23", "1,23"}};
};
LPage GetEntraPage(const GetEntraData& d = {});

struct WsMWrocData {
    QString name = "Wspólnota Mieszkaniowa ul. Różana 5", address = "ul. Różana 5, 50-200 Wrocław";
    QString nip = "896-000-00-00", nr = "12/2024", date = "2024-03-01", object = "lokal nr 12";
    QString amount = "250,00", description = "Fundusz remontowy 03/2024";
    QString due = "2024-03-15";
    bool dueInOwnRun = false; // the phrase alone, the date in a run to its right
    QString account = "12 3456 7890 1234 5678 9012 3456";
    // The addressee above everything else (the page's first runs), when set:
    // name, two address lines and the tax-number line.
    QString buyer, buyerAddr1, buyerAddr2, buyerNipLine;
};
LPage WsMWrocPage(const WsMWrocData& d = {});

struct N3NetData {
    QString nr = "FV/2024/05/123", dataWys = "2024-05-31", dataSprz = "2024-05-31", due = "2024-06-14";
    QString buyer = "Firma Testowa Sp. z o.o.", buyerStreet = "ul. Kupiecka 7", buyerCity = "00-950 Warszawa";
    QString buyerNip = "525-000-00-01", account = "12 3456 7890 1234 5678 9012 3456", title = "Abonament 05/2024";
    QList<LRow> rows = {{"1", "Internet 300 Mb/s", "", "1", "49.99 PLN", "49.99 PLN", "23 %", "11.50 PLN", "61.49 PLN"},
                        {"2", "Telefon stacjonarny", "", "1", "10.00 PLN", "10.00 PLN", "23 %", "2.30 PLN", "12.30 PLN"}};
    int fields = 103; // filler fields are added up to this count
};
LPage N3NetPage(const N3NetData& d = {});

struct PlayData {
    QString nr = "F/12345678/05/24", dataWys = "31.05.2024", uwagi = "Abonament 05/2024", due = "14.06.2024";
    QString account = "12 3456 7890 1234 5678 9012 3456", payment = "przelew";
    QList<QString> buyer = {"Firma Testowa", "Sp. z o.o.", "ul. Kupiecka 7", "00-950 Warszawa", "NIP: 525-000-00-01"};
    QList<LRow> rows = {{"", "Abonament Firma", "", "", "", "100,00", "23%", "23,00", "123,00"},
                        {"", "Usługi dodatkowe", "", "", "", "10,00", "23%", "2,30", "12,30"}};
};
LPage PlayPage(const PlayData& d = {});

struct KmdData {
    QString nr = "FV/2024/05/0042", dataWys = "31.05.2024", dataSprz = "31.05.2024", due = "14.06.2024";
    QString buyer1 = "Firma Testowa", buyer2 = " Sp. z o.o.", buyerStreet = "ul. Kupiecka 7", buyerCity = "00-950 Warszawa";
    QString sellerNip = "PL8990000000", buyerNip = "5250000001", account = "PL12 3456 7890 1234 5678 9012 3456";
    QList<LRow> rows = {{"", "Usługa wsparcia IT ", "/ IT support service", "1", "100,00", "", "23%", "23,00", "123,00"},
                        {"", "Licencja roczna ", "/ Annual licence", "1", "200,00", "", "23%", "46,00", "246,00"}};
};
LPage KmdPage(const KmdData& d = {});

struct TauronData {
    QString nr = "P/24/05/001234", pages = "15", dataWys = "2024-06-05", due = "2024-06-19";
    QString period = "2024-05-01 do 2024-05-31", account = "12 3456 7890 1234 5678 9012 3456";
    QList<LRow> rows = {{"1.", "Energia elektryczna - zał. 1", "", "1", "", "1 234,56", "23", "283,95", "1 518,51"},
                        {"2.", "Opłata handlowa", "", "2", "", "20,00", "23", "4,60", "24,60"},
                        {"3.", "Wynik rozliczenia ( 1 + 2 )", "", "1", "", "1 254,56", "23", "288,55", "1 543,11"},
                        {"4.", "Do zapłaty", "", "1", "", "1 254,56", "23", "288,55", "1 543,11"}};
    // Annex pages (from page 2 of the file): one supply point each.
    struct Point {
        QString ppe, address;
        QList<LRow> rows;
    };
    QList<Point> points = {
        {"590243000000000001", "ul. Słoneczna 5, 12-345 Miasto",
         {{"1.", "Energia elektryczna czynna", "", "1234", "", "617,28", "23", "141,97", "759,25"},
          {"2.", "Ogółem:", "", "1", "", "617,28", "23", "141,97", "759,25"}}},
        {"590243000000000002", "ul. Polna 2, 54-321 Wieś",
         {{"1.", "Energia elektryczna czynna", "", "0,00", "", "617,28", "23", "141,97", "759,25"}}}};
};
LPage TauronPage1(const TauronData& d = {});
LPage TauronAnnexPage(const TauronData::Point& p);
QList<LPage> TauronPages(const TauronData& d = {});
