// Twins in the trade imports: two records that share what a careless key
// shares (a number, a day, a gross, a goods code) and differ in what makes
// them two (another buyer or supplier, another day, another warehouse,
// another card, another discount subject, another line of a document) are
// both booked, or one is refused naming why; never counted as booked before
// when it never was. The same sources again book nothing, and a twin that
// comes in another import is not masked by the first. A document on the
// catch-all contractor keeps the party its source names. On company
// databases made by the ERP stand-in, whose own rules are checked after
// every test.
#include "platform/erp/demo_sheetdocs.h"
#include "tests/trade/tradetest.h"
#include "trade/documents/importrcp.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/importxls.h"
#include "trade/documents/xmlimport.h"
#include "trade/documents/xmlimport2.h"
#include "trade/tools/pozycje.h"
#include "trade/tools/xls2rabat.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <functional>

using namespace tradetest;

namespace {

// Two parties the company has no contractor for.
const QString kNipA = QStringLiteral("5213003700");
const QString kNipB = QStringLiteral("7777777777");

QByteArray Cp1250(const QString& s)
{
    return EncodeCodePage(s, RowWindows1250);
}

class TradeTwins : public SheetDocsCompany {
protected:
    QString Path(const QString& name) { return data.path() + "/" + name; }
    int Int(const QString& sql) { return Rows(sql).value(0).toInt(); }
    int LastDocument() { return Int("select coalesce(max(TrN_TrNID), 0) from CDN.TraNag"); }
    // The documents after `od` as "kind|payer's code|payer's name on the document|its tax id|foreign number".
    QStringList Documents(int od)
    {
        return Rows("select TrN_Rodzaj, Knt_Kod, TrN_PodNazwa1, TrN_PodNipE, TrN_NumerObcy from CDN.TraNag"
                    " join CDN.Kontrahenci on Knt_KntId = TrN_PodID where TrN_TrNID > " +
                    QString::number(od) + " order by TrN_TrNID");
    }
    static std::string Konto(const TRozliczenieImportu& r) { return r.Linie().join('\n').toStdString(); }

};

}  // namespace

// ---------------------------------------------------------------- XML documents

// Every kind the XML document import is offered for: two files of one number,
// day and gross, of two buyers the company does not know, are two documents
// on the catch-all contractor, each keeping its buyer's tax id and name; the
// same files again book nothing.
TEST_F(TradeTwins, XmlImportOfEveryKindBooksBothBuyersTwinsOnceEach)
{
    struct Rodzaj {
        const char* rdok;
        int zrodlo;  // the kind the file says
    };
    const QList<Rodzaj> rodzaje = {{"302000", 302000}, {"0", 302000},      {"306000", 306000}, {"307000", 307000},
                                   {"303000", 303000}, {"308000", 308000}, {"309000", 309000}, {"317000", 317000},
                                   {"305000", 305000}, {"301000", 301000}, {"320000", 320000}};
    int nr = 0;
    for (const Rodzaj& r : rodzaje) {
        SCOPED_TRACE(r.rdok);
        const QString numer = QString("DOK/%1/2025").arg(++nr);
        auto pliki = [&] {
            Write(folder + "/a.xml", OptimaXml(numer, r.zrodlo, "NABYWCA-A", kNipA, Pozycja("KAWA250", "", "1", "10")));
            Write(folder + "/b.xml", OptimaXml(numer, r.zrodlo, "NABYWCA-B", kNipB, Pozycja("KAWA250", "", "1", "10")));
        };
        const int od = LastDocument();
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            pliki();
            TXmlImportEngine e;
            QStringList memo;
            e.OnMemo = [&](const QString& s) { memo << s; };
            e.SetLogin(login);
            e.PrzyPokazaniu(r.rdok);
            e.sciezkaxml = folder;
            e.importedFilesPath = "Imported";
            e.strictKnt = false;
            for (int plik = 0; plik < 2; ++plik) {
                e.Odswiez();
                ASSERT_EQ(e.clds1.RecordCount(), 2 - plik) << memo.join('\n').toStdString();
                e.Importuj();
                EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run == 0 ? 1 : 0) << Konto(e.Rozliczenie) << memo.join('\n').toStdString();
                EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 1) << Konto(e.Rozliczenie);
                EXPECT_EQ(e.Rozliczenie.Odrzucone(), 0) << Konto(e.Rozliczenie);
            }
            EXPECT_EQ(Files(folder), QStringList());
            EXPECT_EQ(Files(folder + "/Imported").size(), 2);
            QDir(folder + "/Imported").removeRecursively();
        }
        const QString obcy = r.zrodlo == 301000 || r.zrodlo == 307000 || r.zrodlo == 308000 ? numer : QString();
        const QString rodzaj = QString::number(r.zrodlo);
        EXPECT_EQ(Documents(od), (QStringList{rodzaj + "|!NIEOKREŚLONY!|Żółta Spółka|" + kNipA + "|" + obcy,
                                              rodzaj + "|!NIEOKREŚLONY!|Żółta Spółka|" + kNipB + "|" + obcy}));
    }
}

// ---------------------------------------------------------------- Petrax goods issues

namespace {

QByteArray Wz(const QString& numer, const QString& nip)
{
    return QString("<DokumentWZ><Numer>%1</Numer><DataWystawienia>2025-03-01</DataWystawienia>"
                   "<DataWydania>2025-03-02</DataWydania><NipNabywcy>%2</NipNabywcy>"
                   "<FormaPlatnosciNaFakturze>gotówka</FormaPlatnosciNaFakturze>"
                   "<SymbolAsortymentu>KAWA250</SymbolAsortymentu><JednostkaMiary>szt.</JednostkaMiary>"
                   "<IloscNetto>1</IloscNetto><CenaNetto>10</CenaNetto><KosztTransportuTony>1</KosztTransportuTony>"
                   "</DokumentWZ>")
        .arg(numer, nip)
        .toUtf8();
}

}  // namespace

// Two goods issues of one number for two buyers, in one file and in two
// files imported one after the other: each is booked once and keeps its
// buyer's tax id on the catch-all contractor.
TEST_F(TradeTwins, PetraxGoodsIssuesOfTwoBuyersAreBothBookedInOneFileAndInTwo)
{
    struct Przypadek {
        const char* nazwa;
        QList<QByteArray> pliki;  // imported in turn, each alone in the folder
        QString numer;
    };
    const QList<Przypadek> przypadki = {
        {"one file", {"<DokumentyWz>" + Wz("WZ/1", kNipA) + Wz("WZ/1", kNipB) + "</DokumentyWz>"}, "WZ/1"},
        {"two files",
         {"<DokumentyWz>" + Wz("WZ/2", kNipA) + "</DokumentyWz>", "<DokumentyWz>" + Wz("WZ/2", kNipB) + "</DokumentyWz>"},
         "WZ/2"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        const int od = LastDocument();
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            int zaksiegowane = 0, juzByly = 0;
            for (const QByteArray& plik : c.pliki) {
                Write(folder + "/wz.xml", plik);
                TPetraxImportEngine e;
                QStringList memo;
                e.OnMemo = [&](const QString& s) { memo << s; };
                e.SetLogin(login);
                e.PrzyPokazaniu("306000");
                e.sciezkaxml = folder;
                e.Odswiez();
                e.Importuj();
                zaksiegowane += e.Rozliczenie.Zaksiegowane();
                juzByly += e.Rozliczenie.JuzBylo();
                EXPECT_EQ(e.Rozliczenie.Odrzucone(), 0) << Konto(e.Rozliczenie) << memo.join('\n').toStdString();
                QDir(folder + "/imported").removeRecursively();
            }
            EXPECT_EQ(zaksiegowane, run == 0 ? 2 : 0);
            EXPECT_EQ(juzByly, run == 0 ? 0 : 2);
        }
        const QString nazwa = Rows("select Knt_Nazwa1 from CDN.Kontrahenci where Knt_Kod = '!NIEOKREŚLONY!'").value(0);
        EXPECT_EQ(Documents(od), (QStringList{"306000|!NIEOKREŚLONY!|" + nazwa + "|" + kNipA + "|",
                                              "306000|!NIEOKREŚLONY!|" + nazwa + "|" + kNipB + "|"}));
    }
}

// ---------------------------------------------------------------- sheets and CSV files

// The layouts of the sheet import (CSV files and .xls sheets): documents of
// one number and day of two suppliers the company does not know (on the
// catch-all contractor), of one supplier on two days, of one contractor in
// two warehouses, of two unknown contractors of one day, of a known and an
// unknown contractor. Each file is imported in turn; every
// document is booked once, and the same files again book nothing.
TEST_F(TradeTwins, SheetImportBooksEveryLayoutsTwinsOnceEach)
{
    const QString action = "Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n";
    const QString pw = "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\n--\n";
    struct Przypadek {
        const char* nazwa;
        QString rdok;
        int filtr;
        QStringList pliki;  // imported in turn: CSV text, or a sheet's rows ("a,b;c,d") for filters 2 and 3
        QStringList dokumenty;  // "payer's code|payer's name|foreign number|warehouse"
    };
    const QList<Przypadek> przypadki = {
        {"Action CSV: two unknown suppliers in one file", "301000", 1,
         {action + "NIEZNANY-A,KAWA250,1,10,2025-04-01,FA/9/2025\r\nNIEZNANY-B,KAWA250,1,10,2025-04-01,FA/9/2025\r\n"},
         {"!NIEOKREŚLONY!|NIEZNANY-A|FA/9/2025|-", "!NIEOKREŚLONY!|NIEZNANY-B|FA/9/2025|-"}},
        {"Action CSV: two unknown suppliers in two files", "301000", 1,
         {action + "NIEZNANY-A,KAWA250,1,10,2025-04-01,FA/8/2025\r\n",
          action + "NIEZNANY-B,KAWA250,1,10,2025-04-01,FA/8/2025\r\n"},
         {"!NIEOKREŚLONY!|NIEZNANY-A|FA/8/2025|-", "!NIEOKREŚLONY!|NIEZNANY-B|FA/8/2025|-"}},
        {"Action CSV: one supplier's number on two days", "301000", 1,
         {action + "DOST-A,KAWA250,1,10,2025-04-01,7\r\n", action + "DOST-A,KAWA250,1,10,2026-04-01,7\r\n"},
         {"DOST-A|Dostawca A|7|-", "DOST-A|Dostawca A|7|-"}},
        {"PW CSV: one contractor in two warehouses", "303000", 4,
         {pw + "DOST-A;;MAG2;2025-05-06;KAWA250;1;10;10;23;\nDOST-A;;MAGAZYN;2025-05-06;KAWA250;1;10;10;23;\n"},
         {"DOST-A|Dostawca A||MAG2", "DOST-A|Dostawca A||MAGAZYN"}},
        {"PW CSV: two unknown contractors", "303000", 4,
         {pw + "NIKT-1;;MAG2;2025-05-06;KAWA250;1;10;10;23;\nNIKT-2;;MAG2;2025-05-06;KAWA250;1;10;10;23;\n"},
         {"!NIEOKREŚLONY!|NIKT-1||MAG2", "!NIEOKREŚLONY!|NIKT-2||MAG2"}},
        {"orders sheet: two unknown contractors of one day", "309000", 2,
         {"KodKontrahenta,KodTowaru,IloscTowaru,Cena,Data;NIKT-3,KAWA250,1,10,2025-05-06;"
          "NIKT-4,KAWA250,1,10,2025-05-06"},
         {"!NIEOKREŚLONY!|NIKT-3||-", "!NIEOKREŚLONY!|NIKT-4||-"}},
        {"shop sheet (IMPOEXO of a receipt): one contractor and another", "307000", 3,
         {"KodKontrahenta,KT,Stan,Cena zakupu,Data;DOST-A,KAWA250,1,10,2025-05-06;NIKT-5,KAWA250,1,10,2025-05-06"},
         {"DOST-A|Dostawca A||-", "!NIEOKREŚLONY!|NIKT-5||-"}},
    };
    // A sheet of the rows, named as the profile reads it, written by python3-xlwt.
    auto arkusz = [&](const QString& sciezka, const QString& nazwa, const QString& wiersze) {
        QProcess py;
        py.start("/usr/bin/python3", {"-c",
                                      "import sys, xlwt\n"
                                      "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet(sys.argv[2])\n"
                                      "for r, row in enumerate(sys.argv[3].split(';')):\n"
                                      "    for c, v in enumerate(row.split(',')):\n"
                                      "        ws.write(r, c, float(v) if r and c in (2, 3) else v)\n"
                                      "wb.save(sys.argv[1])\n",
                                      sciezka, nazwa, wiersze});
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    };
    int nr = 0;
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        const int od = LastDocument();
        QStringList sciezki;
        for (const QString& p : c.pliki) {
            const bool xls = c.filtr == 2 || c.filtr == 3;
            sciezki << Path(QString("plik%1.%2").arg(++nr).arg(xls ? "xls" : "csv"));
            if (xls)
                arkusz(sciezki.last(), c.filtr == 2 ? "Zamowienia" : "SKLEP_BOM", p);
            else
                Write(sciezki.last(), c.filtr == 4 ? p.toUtf8() : Cp1250(p));
        }
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            int utworzone = 0, juzByly = 0;
            for (const QString& s : sciezki) {
                TXlsImportEngine e;
                QStringList memo;
                e.OnMemo = [&](const QString& l) { memo << l; };
                e.SetLogin(login);
                e.UstawRodzaj(c.rdok);
                e.Importuj(s, c.filtr);
                utworzone += e.Utworzone();
                juzByly += e.Rozliczenie.JuzBylo();
                EXPECT_EQ(e.Rozliczenie.Odrzucone(), 0) << Konto(e.Rozliczenie) << memo.join('\n').toStdString();
            }
            EXPECT_EQ(utworzone, run == 0 ? 2 : 0);
            EXPECT_EQ(juzByly, run == 0 ? 0 : 2);
        }
        EXPECT_EQ(Rows("select Knt_Kod, TrN_PodNazwa1, TrN_NumerObcy, coalesce(Mag_Symbol, '-') from CDN.TraNag"
                       " join CDN.Kontrahenci on Knt_KntId = TrN_PodID left join CDN.Magazyny on Mag_MagId = TrN_MagZrdId"
                       " where TrN_TrNID > " + QString::number(od) + " order by TrN_TrNID"),
                  c.dokumenty);
    }
}

// A document an earlier run booked on the catch-all contractor without its
// party (as runs did before parties were kept) still stands for its number:
// the file that made it books nothing again.
TEST_F(TradeTwins, ACatchAllDocumentWithoutItsPartyStillStandsForItsNumber)
{
    const QString plik = Path("action.csv");
    Write(plik, Cp1250("Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n"
                       "NIEZNANY-A,KAWA250,1,10,2025-04-01,FA/5/2025\r\n"));
    auto run = [&] {
        TXlsImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("301000");
        e.Importuj(plik, 1);
        return e.Utworzone();
    };
    ASSERT_EQ(run(), 1);
    Exec("update CDN.TraNag set TrN_PodNipE = '', TrN_PodNazwa1 = (select Knt_Nazwa1 from CDN.Kontrahenci"
         " where Knt_Kod = '!NIEOKREŚLONY!')");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(Int("select count(*) from CDN.TraNag"), 1);
}

// ---------------------------------------------------------------- time clock

// Two cards nobody has, on one day, and one card on two days: each card's
// day is booked once on its own document (a card nobody has keeps its card
// number on the catch-all contractor), and the same file again books nothing.
TEST_F(TradeTwins, TimeClockCardsOfOneDayAndOneCardsDaysAreEachBookedOnce)
{
    Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_Stawka) values"
         " ('KARTA-777', 'Karta 777', '777', 'godz.', 23), ('KARTA-888', 'Karta 888', '888', 'godz.', 23);");
    Write(Path("karty.rcp"), Cp1250("777;2025;3;3;7;0;0;0;\r\n777;2025;3;3;15;0;0;16;\r\n"
                                    "888;2025;3;3;7;0;0;0;\r\n888;2025;3;3;15;0;0;16;\r\n"
                                    "00012345;2025;3;3;7;0;0;0;\r\n00012345;2025;3;3;15;0;0;16;\r\n"
                                    "00012345;2025;3;4;7;0;0;0;\r\n00012345;2025;3;4;15;0;0;16;\r\n"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TRcpImportEngine e;
        QStringList memo;
        e.OnMemo = [&](const QString& s) { memo << s; };
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.algorytm1 = true;
        e.Importuj(Path("karty.rcp"));
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run == 0 ? 4 : 0) << Konto(e.Rozliczenie) << memo.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 4) << Konto(e.Rozliczenie);
        EXPECT_EQ(e.Rozliczenie.Odrzucone(), 0) << Konto(e.Rozliczenie);
    }
    EXPECT_EQ(Rows("select Knt_Kod, TrN_PodNazwa1, TrE_TwrKod, TrE_Ilosc from CDN.TraNag join CDN.Kontrahenci on"
                   " Knt_KntId = TrN_PodID join CDN.TraElem on TrE_TrNId = TrN_TrNID order by TrE_TrEID"),
              (QStringList{"PRACOWNIK-01|Jan Kowalski (karta RCP)|KARTA-00012345|8", "PRACOWNIK-01|Jan Kowalski (karta RCP)|KARTA-00012345|8",
                           "!NIEOKREŚLONY!|777|KARTA-777|8", "!NIEOKREŚLONY!|888|KARTA-888|8"}));
}

// Two contractors' minutes of one day, and one contractor's two days: each
// day is booked once, and the same file again books nothing.
TEST_F(TradeTwins, WorkTimeOfTwoContractorsOfOneDayIsEachBookedOnce)
{
    Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean) values"
         " (1, 'PODWYKONAWCA-02', 'Drugi podwykonawca', '2000000000114');"
         "insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_Stawka, Twr_KosztUslugiTyp, Twr_KosztUslugi)"
         " values ('USLUGA-PODW-02', 'Usługa 2', '2000000000114', 'godz.', 23, 1, 40);");
    Write(Path("rcp2.csv"), Cp1250("Kod_Kontrahenta;Data_Dok;Min_Pracy\r\n"
                                   "PODWYKONAWCA-01;2025-06-02;60\r\n"
                                   "PODWYKONAWCA-02;2025-06-02;60\r\n"
                                   "PODWYKONAWCA-02;2025-06-03;60\r\n"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TRcp2ImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.Importuj(Path("rcp2.csv"));
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run == 0 ? 3 : 0) << Konto(e.Rozliczenie);
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 3) << Konto(e.Rozliczenie);
    }
    EXPECT_EQ(Rows("select Knt_Kod, TrE_TwrKod, TrE_Ilosc from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID order by TrE_TrEID"),
              (QStringList{"PODWYKONAWCA-01|USLUGA-PODW-01|1", "PODWYKONAWCA-02|USLUGA-PODW-02|1",
                           "PODWYKONAWCA-02|USLUGA-PODW-02|1"}));
}

// ---------------------------------------------------------------- discounts and attributes

// The discounts and attributes import on the list tools' demo data.
class TradeTwinsRabaty : public TradeTwins {
protected:
    void SetUp() override
    {
        TradeTwins::SetUp();
        erp::SeedDemoDocuments(company);
        erp::SeedDemoListTools(company);
    }
};

// Discounts of one goods and one percent for different subjects (everyone,
// one contractor, a contractor group, another contractor) are each their own
// discount; the same rows again change nothing.
TEST_F(TradeTwinsRabaty, DiscountsOfOneGoodsForDifferentSubjectsAreEachTheirOwn)
{
    Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1) values (1, 'KLIENT-2', 'Drugi klient');");
    struct Wiersz {
        int typ;
        const char* knt;
        const char* grupa;
    };
    const QList<Wiersz> wiersze = {{8, "", ""}, {6, "KLIENT-PL", ""}, {6, "KLIENT-2", ""}, {4, "", "HURTOWNIE"}};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TXls2RabatEngine e;
        e.Log = [](const QString&) {};
        for (const Wiersz& w : wiersze)
            EXPECT_TRUE(e.ImportujRabat(DM->AQ, w.typ, w.knt, w.grupa, "KAWA250", "", 50000, 0, "PLN", "5%"));
    }
    EXPECT_EQ(Rows("select Rab_Typ, coalesce(Knt_Kod, Gru_Nazwa, '-'), Rab_Rabat from CDN.Rabaty"
                   " left join CDN.Kontrahenci on Rab_Typ = 6 and Knt_KntId = Rab_PodmiotId"
                   " left join CDN.Grupy on Rab_Typ = 4 and Gru_GruID = Rab_PodmiotId order by Rab_RabId"),
              (QStringList{"8|-|5", "6|KLIENT-PL|5", "6|KLIENT-2|5", "4|HURTOWNIE|5"}));
}

// An attribute value of one goods for the goods, for each of two contractors
// and for a contractor the company does not have: the first three are each
// their own value; the last is refused naming the contractor, never written
// over the goods' own value. The same sheet again writes nothing.
TEST_F(TradeTwinsRabaty, AttributeValuesOfOneGoodsForDifferentContractorsAreEachTheirOwn)
{
    Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1) values (1, 'KLIENT-2', 'Drugi klient');");
    const QString xls = Path("atrybuty.xls");
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, xlwt\n"
              "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('AtrybutyElem')\n"
              "rows = [['Lp','KodAtrybutu','KodTowaru','KodKontrahenta','Wartosc'],\n"
              "  [1,'CECHA1','KAWA250','','arabica'], [2,'CECHA1','KAWA250','KLIENT-PL','robusta'],\n"
              "  [3,'CECHA1','KAWA250','KLIENT-2','liberica'], [4,'CECHA1','KAWA250','NIEMA','excelsa']]\n"
              "for r, row in enumerate(rows):\n"
              "    for c, v in enumerate(row):\n"
              "        ws.write(r, c, v)\n"
              "wb.save(sys.argv[1])\n",
              xls});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TXls2RabatEngine e;
        QStringList log;
        e.Log = [&](const QString& t) { log << t; };
        ASSERT_EQ(e.Importuj(xls, TXls2RabatEngine::Rodzaj::Atrybuty, DM->AQ), TXls2RabatEngine::Wynik::Zakonczono);
        const TRozliczenieImportu& r = e.Rozliczenie;
        EXPECT_EQ(r.Zaksiegowane(), run == 0 ? 3 : 0) << Konto(r) << log.join('\n').toStdString();
        EXPECT_EQ(r.JuzBylo(), run == 0 ? 0 : 3) << Konto(r);
        ASSERT_EQ(r.ListaOdrzuconych().size(), 1) << Konto(r);
        EXPECT_EQ(r.ListaOdrzuconych()[0].Wiersz, 5);
        EXPECT_EQ(r.ListaOdrzuconych()[0].Powod, "brak kontrahenta \"NIEMA\"");
    }
    EXPECT_EQ(Rows("select coalesce(Knt_Kod, '-'), coalesce(TKA_WartoscTxt, TwA_WartoscTxt) from CDN.TwrAtrybuty"
                   " join CDN.Towary on Twr_TwrId = TwA_TwrId left join CDN.TwrKntAtrybuty on TKA_TwAId = TwA_TwAId"
                   " left join CDN.Kontrahenci on Knt_KntId = TKA_PodmiotId where Twr_Kod = 'KAWA250' order by 1"),
              (QStringList{"-|arabica", "KLIENT-2|liberica", "KLIENT-PL|robusta"}));
}

// ---------------------------------------------------------------- positions of a document

// Lines of one goods that differ in price or delivery feature, and the same
// line twice (two scans), are each a position of the document: repeated
// keys are never summed or dropped.
TEST_F(TradeTwins, PositionLinesOfOneGoodsAreEachAPosition)
{
    erp::SeedDemoPozycje(company);
    const int dokId = Int("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'");
    ctx->SetrecID(uint32_t(dokId));
    TImportPozycjiEngine e;
    QStringList log;
    e.OnLog = [&](const QString& t) { log << t; };
    e.cb_cecha = true;
    EXPECT_TRUE(e.DodajPozycjeDokumentu(
        {"KAWA250,2,10", "KAWA250,2,12", "KAWA250,2,10,PARTIA-1", "KAWA250,2,10,PARTIA-2", "KAWA250,2,10"}))
        << log.join('\n').toStdString();
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 5) << Konto(e.Rozliczenie);
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, coalesce((select TED_Cecha from CDN.TraElemDostawy"
                   " where TED_TrEId = TrE_TrEID), '-') from CDN.TraElem where TrE_TrNId = " +
                   QString::number(dokId) + " and TrE_Lp > 2 order by TrE_Lp"),
              (QStringList{"KAWA250|2|10|-", "KAWA250|2|12|-", "KAWA250|2|10|PARTIA-1", "KAWA250|2|10|PARTIA-2",
                           "KAWA250|2|10|-"}));
}

// ---------------------------------------------------------------- the sheet window as a person uses it

// Two suppliers the company does not know send invoices of one number and
// day, in two files picked one after the other in the window: the second is
// booked beside the first (the memo says so, and the end account); picked
// again, each is already there.
TEST_F(TradeTwins, SheetWindowBooksAnUnknownSuppliersTwinFromALaterFile)
{
    const QString naglowek = "Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n";
    Write(Path("a.csv"), Cp1250(naglowek + "NIEZNANY-A,KAWA250,1,10,2025-04-01,FV/3/2025\r\n"));
    Write(Path("b.csv"), Cp1250(naglowek + "NIEZNANY-B,KAWA250,1,10,2025-04-01,FV/3/2025\r\n"));
    TFrmImport_z_XLS w;
    w.RDOK->setText("301000");
    w.show();
    for (int run = 0; run < 2; ++run) {
        for (const char* plik : {"a.csv", "b.csv"}) {
            SCOPED_TRACE(std::string(plik) + " run " + std::to_string(run));
            ui->fileAnswers << Path(plik);
            ui->filterAnswers << 1;
            QTest::mouseClick(w.Button1, Qt::LeftButton);
            const QStringList memo = w.Memo1->toPlainText().split('\n');
            EXPECT_EQ(memo.filter("Utworzono dokument: ").size(), run == 0 ? 1 : 0) << memo.join('\n').toStdString();
            EXPECT_EQ(memo.last(), run == 0 ? "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, "
                                              "odrzucono 0, zmieniono 0."
                                            : "Już było: dokument kontrahenta \"" +
                                                  QString(plik[0] == 'a' ? "NIEZNANY-A" : "NIEZNANY-B") +
                                                  "\" nr \"FV/3/2025\" (wiersz 3): dokument FZ/" +
                                                  QString::number(plik[0] == 'a' ? 1 : 2) + "/" +
                                                  QString::number(QDate::currentDate().year()))
                << memo.join('\n').toStdString();
        }
    }
    EXPECT_EQ(Rows("select TrN_PodNazwa1, TrN_NumerObcy from CDN.TraNag order by TrN_TrNID"),
              (QStringList{"NIEZNANY-A|FV/3/2025", "NIEZNANY-B|FV/3/2025"}));
}

// A purchase document booked on the contractor without data by the XML
// import (its party's tax id and name kept) does not stand for another
// unknown supplier's document of that number and day from a sheet; the
// sheet's own document, once booked, is found by the sheet again.
TEST_F(TradeTwins, AnotherImportsTwinOnTheCatchAllIsNotMasked)
{
    Write(folder + "/fz.xml", OptimaXml("FZ/77/2025", 301000, "NIEZNANY-X", kNipA, Pozycja("KAWA250", "", "1", "10")));
    TXmlImportEngine x;
    x.SetLogin(login);
    x.PrzyPokazaniu("301000");
    x.sciezkaxml = folder;
    x.strictKnt = false;
    x.Odswiez();
    x.Importuj();
    ASSERT_EQ(x.Rozliczenie.Zaksiegowane(), 1) << Konto(x.Rozliczenie);

    Write(Path("fz.csv"), Cp1250("Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n"
                                 "NIEZNANY-Y,KAWA250,1,10,2025-03-01,FZ/77/2025\r\n"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TXlsImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("301000");
        e.Importuj(Path("fz.csv"), 1);
        EXPECT_EQ(e.Utworzone(), run == 0 ? 1 : 0) << Konto(e.Rozliczenie);
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 1) << Konto(e.Rozliczenie);
    }
    EXPECT_EQ(Rows("select TrN_PodNazwa1, TrN_PodNipE, TrN_NumerObcy, substr(TrN_DataWys, 1, 10) from CDN.TraNag"
                   " order by TrN_TrNID"),
              (QStringList{"Żółta Spółka|" + kNipA + "|FZ/77/2025|2025-03-01", "NIEZNANY-Y||FZ/77/2025|2025-03-01"}));
}

// ---------------------------------------------------------------- a party or a file changed between runs

// An invoice of a supplier the company lacks is booked on the catch-all
// contractor, keeping the supplier's code; the user adds that supplier and
// imports the same file again (in the engine and through the window): the
// invoice is there once, still where it was booked.
TEST_F(TradeTwins, SheetInvoiceOfASupplierAddedLaterIsNotBookedAgain)
{
    Write(Path("fz.csv"), Cp1250("Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n"
                                 "HURT-NOWY,KAWA250,2,10,2025-04-01,FV/12/2025\r\n"
                                 "HURT-NOWY,HERB100,1,5,2025-04-01,FV/12/2025\r\n"));
    {
        TXlsImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("301000");
        e.Importuj(Path("fz.csv"), 1);
        ASSERT_EQ(e.Utworzone(), 1) << Konto(e.Rozliczenie);
    }
    Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1) values (1, 'HURT-NOWY', 'Hurtownia Nowa');");
    {
        TXlsImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("301000");
        e.Importuj(Path("fz.csv"), 1);
        EXPECT_EQ(e.Utworzone(), 0) << Konto(e.Rozliczenie);
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), 2) << Konto(e.Rozliczenie);
    }
    TFrmImport_z_XLS w;
    w.RDOK->setText("301000");
    w.show();
    ui->fileAnswers << Path("fz.csv");
    ui->filterAnswers << 1;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    const QStringList memo = w.Memo1->toPlainText().split('\n');
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 2, zaksięgowano 0, już były 2, odrzucono 0, zmieniono 0."))
        << memo.join('\n').toStdString();
    EXPECT_EQ(Rows("select Knt_Kod, TrN_PodNazwa1, TrN_NumerObcy from CDN.TraNag join CDN.Kontrahenci"
                   " on Knt_KntId = TrN_PodID order by TrN_TrNID"),
              QStringList{"!NIEOKREŚLONY!|HURT-NOWY|FV/12/2025"});
}

// A document is its own, not its file's bytes: the ERP's sample invoice
// exported again with a line end between elements, and a supplier's
// purchase invoice sent again under another name with CR LF, each book
// nothing the second time (in the engine, and through the window).
TEST_F(TradeTwins, XmlDocumentExportedAgainWithOtherBytesIsBookedOnce)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_PodatekVat) values"
         " ('PIEKARNIA', 'Piekarnia Złoty Kłos', '7960003487', '7960003487', 1),"
         " ('HURT', 'Hurtownia', '7770001122', '7770001122', 1);");
    const QByteArray fa = OptimaXml("FA/1/2025", 302000, "PIEKARNIA", "796-000-34-87", Pozycja("KAWA250", "", "10", "12.50"));
    QByteArray faZnowu = fa;
    faZnowu.replace("><", ">\n<");
    // The supplier's sales invoice, to the own company: a purchase in a purchase window.
    QByteArray fz = OptimaXml("FV 5/03/2025", 302000, "FIRMA", kNipFirmy, Pozycja("CUKIER1", "", "25", "3.20"));
    QByteArray fzZnowu = fz;
    fzZnowu.replace("\n", "\r\n");
    struct Plik {
        QString nazwa;
        QByteArray tresc;
        QString rdok;
        bool nowy;
    };
    const QList<Plik> pliki = {{"fa_1_2025.xml", fa, "302000", true},
                               {"fa_1_2025.xml", faZnowu, "302000", false},
                               {"fz.xml", fz, "301000", true},
                               {"fz_ponownie.xml", fzZnowu, "301000", false}};
    for (const Plik& p : pliki) {
        SCOPED_TRACE(p.nazwa.toStdString() + (p.nowy ? "" : " again"));
        Write(folder + "/" + p.nazwa, p.tresc);
        TXmlImportEngine e;
        e.SetLogin(login);
        e.PrzyPokazaniu(p.rdok);
        e.sciezkaxml = folder;
        e.Odswiez();
        e.Importuj();
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), p.nowy ? 1 : 0) << Konto(e.Rozliczenie);
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), p.nowy ? 0 : 1) << Konto(e.Rozliczenie);
        EXPECT_EQ(Files(folder), QStringList());
    }
    // Once more through the window, the sample invoice with blanks between elements.
    QByteArray faOdstepy = fa;
    faOdstepy.replace("><", ">\r\n   <");
    Write(folder + "/fa_1_2025 (2).xml", faOdstepy);
    Write(data.path() + "/sciezka.txt", folder.toUtf8() + "\n");
    TFrmXML_import w;
    w.RDOK->setText("302000");
    w.show();
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    const QStringList memo = w.Memo2->toPlainText().split('\n');
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 1, odrzucono 0, zmieniono 0."))
        << memo.join('\n').toStdString();
    EXPECT_EQ(Rows("select TrN_Rodzaj, Knt_Kod, TrN_RazemNetto from CDN.TraNag join CDN.Kontrahenci"
                   " on Knt_KntId = TrN_PodID order by TrN_TrNID"),
              (QStringList{"302000|PIEKARNIA|125", "301000|HURT|80"}));
}
