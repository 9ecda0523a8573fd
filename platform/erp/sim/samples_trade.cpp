#include "platform/erp/sim/samples_trade.h"

#include "core/codepages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// A document of the given kind exported by the demo company's own ERP (the
// payer is the demo's bakery customer), in windows-1250 as such exports are.
QByteArray DokumentXml(int rodzaj, const QString& numer)
{
    return EncodeCodePage(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                       "<ROOT xmlns=\"http://www.cdn.com.pl/optima/dokument\"><DOKUMENT><NAGLOWEK>"
                       "<GENERATOR>Comarch Opt!ma</GENERATOR><RODZAJ_DOKUMENTU>%1</RODZAJ_DOKUMENTU>"
                       "<NUMER_PELNY>%2</NUMER_PELNY><DATA_WYSTAWIENIA>2025-03-03</DATA_WYSTAWIENIA>"
                       "<DATA_OPERACJI>2025-03-03</DATA_OPERACJI><TYP_NETTO_BRUTTO>1</TYP_NETTO_BRUTTO>"
                       "<OPIS>Dostawa do piekarni</OPIS><PLATNIK><KOD>PIEKARNIA</KOD><NAZWA>Piekarnia Złoty Kłos</NAZWA>"
                       "<NIP>796-000-34-87</NIP><ADRES><MIASTO>Radom</MIASTO><ULICA>Żeromskiego 5</ULICA></ADRES>"
                       "</PLATNIK><WALUTA><SYMBOL>PLN</SYMBOL></WALUTA><PLATNOSC><FORMA>przelew</FORMA>"
                       "<TERMIN>2025-03-17</TERMIN></PLATNOSC></NAGLOWEK><POZYCJE>"
                       "<POZYCJA><TOWAR><KOD>KAWA250</KOD><NAZWA>Kawa mielona 250 g</NAZWA></TOWAR><STAWKA_VAT>"
                       "<STAWKA>23</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT><CENY><PO_RABACIE_WAL_DOKUMENTU>12.50"
                       "</PO_RABACIE_WAL_DOKUMENTU></CENY><JM>szt.</JM><ILOSC>10.0000</ILOSC></POZYCJA>"
                       "<POZYCJA><TOWAR><KOD></KOD><EAN>5900000000031</EAN><NAZWA>Cukier</NAZWA></TOWAR><STAWKA_VAT>"
                       "<STAWKA>8</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT><CENY><PO_RABACIE_WAL_DOKUMENTU>3.20"
                       "</PO_RABACIE_WAL_DOKUMENTU></CENY><JM>szt.</JM><ILOSC>25.0000</ILOSC></POZYCJA>"
                       "</POZYCJE></DOKUMENT></ROOT>\r\n")
            .arg(rodzaj)
            .arg(numer),
        RowWindows1250);
}

}  // namespace

void WriteTradeSamples(const QString& samples)
{
    // A supplier's invoice file in the CSV form of the sheet import (its
    // first filter): one invoice of the coffee wholesaler, three goods; it
    // becomes one document of the list's kind.
    Write(samples + "/arkusze/dostawy_04_2025.csv",
          EncodeCodePage(QStringLiteral("Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury\r\n"
                                        ",,,szt,zł,zł,,,,,\r\n"
                                        "HURTOWNIA-KAWY,KAWA250,,2,\"12,50\",25.00,Kawa mielona,PLN,2025-04-01,2025-04-15,"
                                        "HK/101/2025\r\n"
                                        "HURTOWNIA-KAWY,HERB100,,1,5,,Herbata,PLN,2025-04-01,2025-04-15,HK/101/2025\r\n"
                                        "HURTOWNIA-KAWY,CUKIER1,,3,4,,Cukier,PLN,2025-04-01,2025-04-15,HK/101/2025\r\n"),
                         RowWindows1250));
    // A time clock's entries and exits of the card 00012345 (Jan Kowalski)
    // over two days: card;year;month;day;hour;minute;second;event.
    Write(samples + "/rcp/karty_03_2025.rcp", "00012345;2025;3;3;7;0;0;0;\r\n00012345;2025;3;3;15;38;0;16;\r\n"
                                              "00012345;2025;3;4;6;55;0;0;\r\n00012345;2025;3;4;14;10;0;16;\r\n");
    // A subcontractor's minutes of work (the RCP2 CSV form).
    Write(samples + "/rcp2/praca_06_2025.csv",
          EncodeCodePage(QStringLiteral("Kod_Kontrahenta;Data_Dok;Min_Pracy;Uwagi\r\n"
                                        "PODWYKONAWCA-01;2025-06-02;150;montaż\r\n"
                                        "PODWYKONAWCA-01;2025-06-04;61;\r\n"),
                         RowWindows1250));
    // A data collector's read-out: goods code, quantity and optionally price.
    Write(samples + "/pozycje/kolektor.csv", "KAWA250,2\r\nHERB100,1,4.5\r\n");
    // A supplier's invoice to the demo company as the supplier's ERP exports
    // it (the seller is the demo's telecom supplier, known by its tax id):
    // in a purchase-side list it becomes a purchase invoice or a goods
    // receipt of that seller.
    Write(samples + "/xml_zakup/fs_telekom_2025.xml",
          QStringLiteral(
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<ROOT xmlns=\"http://www.cdn.com.pl/optima/dokument\"><DOKUMENT><NAGLOWEK>"
              "<GENERATOR>Comarch Opt!ma</GENERATOR><RODZAJ_DOKUMENTU>302000</RODZAJ_DOKUMENTU>"
              "<NUMER_PELNY>FS/77/2025</NUMER_PELNY><DATA_WYSTAWIENIA>2025-03-10</DATA_WYSTAWIENIA>"
              "<DATA_OPERACJI>2025-03-10</DATA_OPERACJI><TYP_NETTO_BRUTTO>1</TYP_NETTO_BRUTTO>"
              "<OPIS>Kawa do biura</OPIS><PLATNIK><KOD>DEMO</KOD><NAZWA>Firma Demonstracyjna</NAZWA>"
              "<NIP>779-200-00-01</NIP></PLATNIK><SPRZEDAWCA><NAZWA>Dostawca Usług Sp. z o.o.</NAZWA>"
              "<NIP>899-000-00-00</NIP><ADRES><MIASTO>Wrocław</MIASTO><ULICA>Legnicka 1</ULICA></ADRES>"
              "</SPRZEDAWCA><WALUTA><SYMBOL>PLN</SYMBOL></WALUTA><PLATNOSC><FORMA>przelew</FORMA>"
              "<TERMIN>2025-03-24</TERMIN></PLATNOSC></NAGLOWEK><POZYCJE>"
              "<POZYCJA><TOWAR><KOD>KAWA250</KOD><NAZWA>Kawa mielona 250 g</NAZWA></TOWAR><STAWKA_VAT><STAWKA>23"
              "</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT><CENY><PO_RABACIE_WAL_DOKUMENTU>11.00</PO_RABACIE_WAL_DOKUMENTU>"
              "</CENY><JM>szt.</JM><ILOSC>6.0000</ILOSC></POZYCJA>"
              "</POZYCJE></DOKUMENT></ROOT>\r\n")
              .toUtf8());
    // One document of each further kind the document lists import from XML
    // (goods issue, internal receipt, orders, receipt ...), each in its own
    // folder: the import takes every file of the folder it is shown.
    const QList<QPair<int, QString>> rodzaje = {{306000, "WZ/7/2025"}, {303000, "PW/7/2025"}, {308000, "RO/7/2025"},
                                                {309000, "ZD/7/2025"}, {317000, "DOK/7/2025"}, {305000, "PA/7/2025"},
                                                {320000, "ZF/7/2025"}};
    for (const auto& [rodzaj, numer] : rodzaje) {
        const QString k = QString::number(rodzaj / 1000);
        Write(samples + "/xml_" + k + "/dok_" + k + ".xml", DokumentXml(rodzaj, numer));
    }
    // Discounts and goods attributes of the demo's customers and goods
    // (made by samples/make_rabaty_sample.py).
    QFile xls(":/samples/rabaty_przyklad.xls");
    if (xls.open(QIODevice::ReadOnly))
        Write(samples + "/rabaty_przyklad.xls", xls.readAll());
}
