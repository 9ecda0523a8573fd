// Documents from sheets, CSV and time-clock files on a company made as
// "optima-sim init" makes it: the engines end to end (read back by SQL), the
// pairing algorithms as tables of cases, the text decoding and the sheet
// reader against python3-xlrd.
#include "core/codepages.h"
#include "platform/db/filetable.h"
#include "platform/db/sqlitefuncs.h"
#include "platform/erp/demo_sheetdocs.h"
#include "tests/support/otherprogram.h"
#include "tests/trade/tradetest.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/importxls.h"
#include "trade/documents/tekstplik.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <sqlite3.h>

namespace {

QByteArray Cp1250(const QString& s)
{
    return EncodeCodePage(s, RowWindows1250);
}

class SheetDocs : public tradetest::TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        erp::SeedDemoSheetDocuments(company);
        Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_PodmiotTyp) values ('DOST-A', 'Dostawca A', 1);"
             "insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_PodmiotTyp) values ('DOST-B', 'Dostawca B', 1);"
             "insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values ('MAG2', 'Drugi', 1, 0);");
    }
    QString Path(const QString& name) { return data.path() + "/" + name; }
    int Count(const QString& sql) { return Rows(sql).value(0).toInt(); }
    // A time-clock import as the window sets it up (goods receipt, the
    // first pairing rule), its memo lines into `log` when given.
    void UstawRcp(TRcpImportEngine& e, QStringList* log = nullptr)
    {
        if (log)
            e.OnMemo = [log](const QString& s) { *log << s; };
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.algorytm1 = true;
    }
    QStringList memo;
    void Wire(TXlsImportEngine& e)
    {
        e.SetLogin(login);
        e.OnMemo = [this](const QString& s) { memo << s; };
    }
};

}  // namespace

// ---------------------------------------------------------------- decoding

TEST(SheetDocsText, ByteOrderMarkOrValidUtf8ChooseTheEncodingElseWindows1250)
{
    const QString tekst = QStringLiteral("Łódź;żółć\nzażółć");
    const QByteArray utf8 = "\xEF\xBB\xBF" + tekst.toUtf8();
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar c : tekst) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    const QByteArray cp = EncodeCodePage(QStringLiteral("Łódź;żółć\r\nzażółć\r\n"), RowWindows1250);
    const QStringList oczekiwane = {QStringLiteral("Łódź;żółć"), QStringLiteral("zażółć")};
    EXPECT_EQ(DekodujLinie(utf8), oczekiwane);
    EXPECT_EQ(DekodujLinie(utf16le), oczekiwane);
    EXPECT_EQ(DekodujLinie(cp), oczekiwane);
    EXPECT_EQ(DekodujLinie("a\rb\n\nc"), QStringList({"a", "b", "", "c"}));
    // UTF-8 without a mark, as most Linux and web programs write it.
    EXPECT_EQ(DekodujLinie(QStringLiteral("Kawa łódzka;1\r\n").toUtf8()), QStringList({QStringLiteral("Kawa łódzka;1")}));
}

TEST(SheetDocsText, BlankDataLinesGoTheHeaderStays)
{
    QStringList l = {"", "a;b", " ", ";;", "\"\";\t", "c;d", ""};
    EXPECT_EQ(UsunPusteLinie(l, u';'), 4);
    EXPECT_EQ(l, QStringList({"", "a;b", "c;d"}));
    QStringList k = {"x,y", "1,2", ",,", "3,4"};
    EXPECT_EQ(UsunPusteLinie(k, u','), 1);
    EXPECT_EQ(k, QStringList({"x,y", "1,2", "3,4"}));
}

TEST(SheetDocsText, WarehouseFromTheListFilter)
{
    const QList<QPair<QString, int>> cases = {
        {"(TrN_MagZrdId = 3)", 3},
        {"TrN_TypDokumentu=307 AND (TrN_MagZrdId=12)", 12},
        {"trn_magzrdid = 7 )", 7},
        {"TrN_MagZrdId = 3", 1},              // no closing parenthesis
        {"(TrN_MagZrdId >= 3)", 1},           // two operator characters
        {"(TrN_MagZrdId = abc)", 1},
        {"(TrN_MagZrdId = 123456789)", 1},    // longer than the condition allows
        {"", 1},
        {"RpZ2_GUID = '{AB}'", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MagazynZFiltra(c.first), c.second) << c.first.toStdString();
}

TEST(SheetDocsText, MinutesToHoursAndHundredths)
{
    const QList<QPair<int, const char*>> cases = {{150, "2.50"}, {45, "0.75"}, {61, "1.02"}, {0, "0.00"},
                                                  {1, "0.02"},   {6, "0.10"},  {15, "0.25"}, {30, "0.50"},
                                                  {59, "0.98"},  {480, "8.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(MinutyNaGodziny(c.first), QString::fromLatin1(c.second)) << c.first;
}

// ---------------------------------------------------------------- algorithms

namespace {

QStringList Swipe(const char* karta, int y, int mo, int d, int h, int mi, int s, int op)
{
    return {QString::fromLatin1(karta), QString::number(y), QString::number(mo), QString::number(d),
            QString::number(h), QString::number(mi), QString::number(s), QString::number(op), QString()};
}

// The czas values of the rows left, in order.
QStringList Czasy(const TOdbicia& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.value(RcpCzas);
    return out;
}

}  // namespace

TEST(SheetDocsRcp, Algorithm1QuarterHoursOnTheSameDay)
{
    struct C {
        int h, mi, s;
        const char* czas;
    };
    for (const C& c : {C{15, 23, 10, "8.50"}, C{15, 38, 0, "8.75"}, C{15, 53, 0, "9.0"}, C{15, 7, 0, "8.0"},
                       C{14, 38, 0, "7.75"}}) {
        TOdbicia rows = {Swipe("7", 2025, 3, 3, 7, 0, 0, 0), Swipe("7", 2025, 3, 3, c.h, c.mi, c.s, 16)};
        LiczCzasAlg1(rows);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][RcpCzas], QString::fromLatin1(c.czas)) << c.h << ":" << c.mi;
    }
    // Across midnight nothing pairs: both rows stay without a time.
    TOdbicia noc = {Swipe("7", 2025, 3, 3, 22, 0, 0, 0), Swipe("7", 2025, 3, 4, 6, 0, 0, 16)};
    LiczCzasAlg1(noc);
    EXPECT_EQ(Czasy(noc), QStringList({"", ""}));
    // Two entries in a row: only the second pairs.
    TOdbicia dwa = {Swipe("7", 2025, 3, 3, 6, 0, 0, 0), Swipe("7", 2025, 3, 3, 7, 0, 0, 0),
                    Swipe("7", 2025, 3, 3, 15, 0, 0, 16)};
    LiczCzasAlg1(dwa);
    EXPECT_EQ(Czasy(dwa), QStringList({"", "8.0"}));
}

TEST(SheetDocsRcp, Algorithm2WindowAndNorm)
{
    const QDateTime start(QDate(2025, 3, 3), QTime(6, 0));
    const QDateTime end(QDate(2025, 3, 3), QTime(18, 0));
    struct C {
        int h1, m1, h2, m2;
        const char* czas;
    };
    for (const C& c : {C{7, 0, 16, 0, "8.00"}, C{7, 0, 14, 30, "7.50"}, C{5, 0, 9, 0, "3.00"}, C{15, 0, 19, 0, "3.00"},
                       C{7, 0, 7, 1, "0.02"}}) {
        TOdbicia rows = {Swipe("7", 2025, 3, 3, c.h1, c.m1, 0, 0), Swipe("7", 2025, 3, 3, c.h2, c.m2, 0, 16)};
        LiczCzasAlg2(rows, 600, 120, end, start, nullptr);
        ASSERT_EQ(rows.size(), 1) << c.h1;
        EXPECT_EQ(rows[0][RcpCzas], QString::fromLatin1(c.czas)) << c.h1 << ":" << c.m1;
    }
    // Across midnight inside the window it pairs.
    const QDateTime nocStart(QDate(2025, 3, 3), QTime(18, 0));
    const QDateTime nocEnd(QDate(2025, 3, 4), QTime(8, 0));
    TOdbicia noc = {Swipe("7", 2025, 3, 3, 22, 0, 0, 0), Swipe("7", 2025, 3, 4, 5, 30, 0, 16)};
    LiczCzasAlg2(noc, 600, 120, nocEnd, nocStart, nullptr);
    EXPECT_EQ(Czasy(noc), QStringList({"7.50"}));
}

TEST(SheetDocsRcp, Algorithm2RefusesSpansThatAreNotPositiveOrADayLong)
{
    const QDateTime start(QDate(2025, 3, 3), QTime(6, 0));
    const QDateTime end(QDate(2025, 3, 3), QTime(18, 0));
    QStringList log;
    auto l = [&log](const QString& s) { log << s; };
    // An entry after the window end: the clipped span would be negative.
    TOdbicia po = {Swipe("7", 2025, 3, 3, 19, 0, 0, 0), Swipe("7", 2025, 3, 3, 20, 0, 0, 16)};
    LiczCzasAlg2(po, 600, 120, end, start, l);
    EXPECT_EQ(Czasy(po), QStringList({"", ""}));
    EXPECT_TRUE(log.last().contains("nie dają dodatniego czasu")) << log.last().toStdString();
    // A missed exit: a day and more is not reduced to its remainder.
    const QDateTime end2(QDate(2025, 3, 5), QTime(18, 0));
    TOdbicia doba = {Swipe("7", 2025, 3, 3, 7, 0, 0, 0), Swipe("7", 2025, 3, 4, 8, 0, 0, 16)};
    LiczCzasAlg2(doba, 600, 120, end2, start, l);
    EXPECT_EQ(Czasy(doba), QStringList({"", ""}));
    EXPECT_TRUE(log.last().contains("co najmniej doba"));
}

TEST(SheetDocsRcp, SortComparesNumbersAsNumbersAndTrimmedCards)
{
    // Unpadded hours: 9 comes before 10, so the 9:00 entry pairs with the 17:00 exit.
    TOdbicia rows = {Swipe("5", 2025, 3, 3, 17, 0, 0, 16), Swipe(" 5 ", 2025, 3, 3, 9, 0, 0, 0),
                     Swipe("5", 2025, 3, 3, 10, 0, 0, 16)};
    SortujOdbicia(rows);
    EXPECT_EQ(rows[0][RcpGodzina], "9");
    EXPECT_EQ(rows[1][RcpGodzina], "10");
    EXPECT_EQ(rows[2][RcpGodzina], "17");
    // Zero-padded values keep the same order.
    TOdbicia pad = {{"5", "2025", "03", "03", "17", "00", "00", "16", ""}, {"5", "2025", "03", "03", "09", "00", "00", "0", ""}};
    SortujOdbicia(pad);
    EXPECT_EQ(pad[0][RcpGodzina], "09");
    LiczCzasAlg1(pad);
    EXPECT_EQ(Czasy(pad), QStringList({"8.0"}));
}

// ---------------------------------------------------------------- sheets

TEST_F(SheetDocs, SheetCellsAgreeWithXlrd)
{
    const QString file = FixturePath("trade/zamowienia.xls");
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, json, xlrd\n"
              "b = xlrd.open_workbook(sys.argv[1]); s = b.sheet_by_name('Zamowienia')\n"
              "def t(c):\n"
              "    if c.ctype == 3:\n"
              "        d = xlrd.xldate.xldate_as_datetime(c.value, b.datemode)\n"
              "        return d.strftime('%Y-%m-%d %H:%M:%S' if d.hour or d.minute or d.second else '%Y-%m-%d')\n"
              "    if c.ctype == 2: return repr(c.value)[:-2] if repr(c.value).endswith('.0') else repr(c.value)\n"
              "    return str(c.value)\n"
              "print(json.dumps([[t(c) for c in s.row(r)] for r in range(s.nrows)]))\n",
              file});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    auto t = TFileTable::OpenXls(file, "[Zamowienia$]", true);
    QStringList naglowek;
    for (const auto& c : rows.at(0).toArray())
        naglowek << c.toString();
    EXPECT_EQ(t->FieldNames(), naglowek);
    QStringList cells;
    for (int r = 1; r < rows.size(); ++r) {
        ASSERT_TRUE(t->Next(cells));
        QStringList expected;
        for (const auto& c : rows.at(r).toArray())
            expected << c.toString();
        EXPECT_EQ(cells, expected);
    }
    EXPECT_FALSE(t->Next(cells));
    EXPECT_THROW(TFileTable::OpenXls(file, "[Brak$]", true), QzError);
}

TEST_F(SheetDocs, OrdersSheetGivesOneDocumentPerSupplier)
{
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("309000");
    e.Importuj(FixturePath("trade/zamowienia.xls"), 2);
    const QString log = memo.join('\n');
    EXPECT_TRUE(log.contains("Pierwszy dataset:\"[Zamowienia$]\"")) << log.toStdString();
    ASSERT_EQ(e.Utworzone(), 2) << log.toStdString();
    // Blanks around " DOST-A " keep the second row in the first document.
    EXPECT_EQ(Rows("select TrN_Rodzaj, TrN_TypDokumentu, TrN_Bufor, TrN_TypNB, Knt_Kod, TrN_Uwagi, TrN_Waluta,"
                   " substr(TrN_DataWys, 1, 16), substr(TrN_DataOpe, 1, 10), substr(TrN_Termin, 1, 10)"
                   " from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID order by TrN_TrNID"),
              QStringList({QStringLiteral("309000|309|1|1|DOST-A|Zamówienie – żółć|PLN|2025-03-10 00:00|2025-03-10|2025-03-24"),
                           "309000|309|1|1|DOST-B|Drugi dostawca|PLN|2025-03-11 08:30|2025-03-11|2025-03-25"}));
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto from CDN.TraElem order by TrE_TrEID"),
              QStringList({"KAWA250|2|12.5|25", "HERB100|3|7.25|21.75", "CUKIER1|10|3.2|32"}));
}

TEST_F(SheetDocs, ShopSheetFindsGoodsByEanAloneAndRefusesTheUnknown)
{
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("307000");
    e.Importuj(FixturePath("trade/sklep_bom.xls"), 3);
    const QString log = memo.join('\n');
    EXPECT_TRUE(log.contains("Uwaga: brak w Optimie towaru o EAN \"5900000000999\" i kodzie \"\" - pozycja NIE zostanie "
                             "dodana."))
        << log.toStdString();
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT from CDN.TraElem"), QStringList({"KAWA250|4|11"}));
    EXPECT_EQ(Rows("select DDf_Symbol from CDN.TraNag join CDN.DokDefinicje on DDf_DDfID = TrN_DDfId"),
              QStringList({"PZ"}));
}

TEST_F(SheetDocs, SheetThatCannotBeOpenedStopsWithoutADocument)
{
    TXlsImportEngine e;
    Wire(e);
    // The orders workbook under the shop profile has no sheet SKLEP_BOM.
    e.Importuj(FixturePath("trade/zamowienia.xls"), 3);
    EXPECT_TRUE(memo.join('\n').contains("Błąd odczytu pliku")) << memo.join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.TraNag"), 0);
    memo.clear();
    e.Importuj(Path("brak.csv"), 1);
    EXPECT_TRUE(memo.join('\n').contains("Nie można odczytać pliku"));
}

// ---------------------------------------------------------------- CSV

namespace {

// An Action invoice file as its program writes it: Windows-1250, CR LF, a
// line of units under the header.
QByteArray ActionCsv(bool sn = true)
{
    QString s = "Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury,SN\r\n"
                ",,,szt,zł,zł,,,,,,\r\n"
                "DOST-A,KAWA250,,2,\"12,50\",25.00,Kawa ziarnista łagodna,PLN,2025-04-01,2025-04-15,FA/1/2025,SN-001\r\n"
                "DOST-A,HERB100,5900000000031,1,5,,Herbata,PLN,2025-04-01,2025-04-15,FA/1/2025,brak SN\r\n"
                "DOST-B,CUKIER1,,3,4,,Cukier,PLN,2025-04-02,,FA/2/2025,\r\n"
                "DOST-A,,5900000000024,0.000,5,,Zero,PLN,2025-04-03,,FA/3/2025,\r\n"
                "DOST-A,KAWA250,,1,12.5,,Kawa,PLN,2025-04-03,,FA/3/2025,\r\n";
    if (!sn)
        s.replace(",SN\r\n", ",X\r\n");
    return EncodeCodePage(s, RowWindows1250);
}

}  // namespace

TEST_F(SheetDocs, ActionCsvRunsOfSuppliersWithAndWithoutConsolidation)
{
    Write(Path("action.csv"), ActionCsv());
    {
        TXlsImportEngine e;
        Wire(e);
        e.UstawRodzaj("301000");
        e.Importuj(Path("action.csv"), 1);
        const QString log = memo.join('\n');
        // DOST-A, DOST-B, DOST-A again: three documents.
        ASSERT_EQ(e.Utworzone(), 3) << log.toStdString();
        // "0.000" is a zero quantity, whatever its text.
        EXPECT_TRUE(log.contains("ilością (0.000)")) << log.toStdString();
        // The EAN of another goods item wins over the code.
        EXPECT_TRUE(log.contains("Uwaga: kodowi EAN \"5900000000031\" w bazie odpowiada produkt o kodzie \"CUKIER1\" "
                                 "zamiast importowanego \"HERB100\""));
    }
    EXPECT_EQ(Rows("select TrN_NumerObcy, Knt_Kod, DDf_Symbol, substr(TrN_Termin, 1, 10) from CDN.TraNag"
                   " join CDN.Kontrahenci on Knt_KntId = TrN_PodID join CDN.DokDefinicje on DDf_DDfID = TrN_DDfId"
                   " order by TrN_TrNID"),
              QStringList({"FA/1/2025|DOST-A|FZ|2025-04-15", "FA/2/2025|DOST-B|FZ|2025-04-16",
                           "FA/3/2025|DOST-A|FZ|2025-04-17"}));
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto, TrE_Opis from CDN.TraElem"
                   " where TrE_TrNId = (select min(TrN_TrNID) from CDN.TraNag) order by TrE_Lp"),
              QStringList({QStringLiteral("KAWA250|2|12.5|25|Kawa ziarnista łagodna"), "CUKIER1|1|5|5|Herbata"}));
    // The position attribute: "brak SN" is not written.
    EXPECT_EQ(Rows("select TEA_Kod, TEA_Wartosc, TEA_TypDokumentu from CDN.TraElemAtr"),
              QStringList({"SN|SN-001|301"}));

    Exec("delete from CDN.TraElemAtr; delete from CDN.TraElem; delete from CDN.TraNag;");
    memo.clear();
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("301000");
    e.sortujMagKnt = true;
    e.Importuj(Path("action.csv"), 1);
    EXPECT_EQ(e.Utworzone(), 2) << memo.join('\n').toStdString();
    EXPECT_EQ(Rows("select Knt_Kod, count(*) from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID group by Knt_Kod order by Knt_Kod"),
              QStringList({"DOST-A|3", "DOST-B|1"}));
}

// Two invoices of one supplier in a row of lines: each is its own document
// under its own number; neither swallows the other's lines.
TEST_F(SheetDocs, ActionCsvOneSupplierTwoInvoiceNumbersGiveTwoDocuments)
{
    const QString csv = "Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury,SN\r\n"
                        ",,,szt,zł,zł,,,,,,\r\n"
                        "DOST-A,KAWA250,,2,10,,Kawa,PLN,2025-04-01,,HK/101/2025,\r\n"
                        "DOST-A,CUKIER1,,1,4,,Cukier,PLN,2025-04-01,,HK/101/2025,\r\n"
                        "DOST-A,KAWA250,,5,10,,Kawa,PLN,2025-04-01,,HK/102/2025,\r\n";
    Write(Path("action2.csv"), EncodeCodePage(csv, RowWindows1250));
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("301000");
    e.Importuj(Path("action2.csv"), 1);
    EXPECT_EQ(e.Utworzone(), 2) << memo.join('\n').toStdString();
    EXPECT_EQ(Rows("select TrN_NumerObcy, count(*), sum(TrE_Ilosc) from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID group by TrN_TrNID order by TrN_TrNID"),
              QStringList({"HK/101/2025|2|3", "HK/102/2025|1|5"}));
}

// An export that writes ", " between fields, a description with a comma
// quoted after its blank: the row keeps its fields in their places, and
// every row is booked on its invoice.
TEST_F(SheetDocs, ActionCsvWithBlanksBeforeAQuotedDescriptionBooksEveryRow)
{
    const QString csv = "Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury,SN\r\n"
                        ",,,szt,zł,zł,,,,,,\r\n"
                        "DOST-A, KAWA250, , 2, 10, , \"Kawa, mielona\", PLN, 2025-04-01, , HK/101/2025,\r\n"
                        "DOST-A, CUKIER1, , 1, 4, , Cukier, PLN, 2025-04-01, , HK/101/2025,\r\n";
    Write(Path("action3.csv"), EncodeCodePage(csv, RowWindows1250));
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("301000");
    e.Importuj(Path("action3.csv"), 1);
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
              "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 0.")
        << memo.join('\n').toStdString();
    EXPECT_EQ(e.Rozliczenie.Nierozliczone(), 0);
    EXPECT_EQ(Rows("select TrN_NumerObcy, TrN_Waluta, substr(TrN_DataWys, 1, 10), TrE_TwrKod, TrE_Opis from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID order by TrE_TrEID"),
              QStringList({"HK/101/2025|PLN|2025-04-01|KAWA250|Kawa, mielona", "HK/101/2025|PLN|2025-04-01|CUKIER1|Cukier"}));
}

// A row whose due date does not read stops its document: the row is refused
// with the reason, never left unaccounted.
TEST_F(SheetDocs, ActionCsvRowWhoseDueDateDoesNotReadIsRefusedByName)
{
    const QString csv = "Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury,SN\r\n"
                        ",,,szt,zł,zł,,,,,,\r\n"
                        "DOST-A,KAWA250,,2,10,,Kawa,PLN,2025-04-01,jutro,HK/101/2025,\r\n";
    Write(Path("action4.csv"), EncodeCodePage(csv, RowWindows1250));
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("301000");
    e.Importuj(Path("action4.csv"), 1);
    EXPECT_EQ(e.Rozliczenie.Nierozliczone(), 0) << e.Rozliczenie.Podsumowanie().toStdString();
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1) << e.Rozliczenie.Linie().join('\n').toStdString();
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 3);
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.contains("'jutro' nie jest poprawną datą"))
        << e.Rozliczenie.ListaOdrzuconych()[0].Powod.toStdString();
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"0"});
}

// Without a document number, the day tells documents apart: one contractor's
// rows of two days written next to each other are two documents, each of
// its day (in every layout without a number; consolidating the rows is the
// user's own choice).
TEST_F(SheetDocs, RowsOfOneContractorOnTwoDaysWithoutANumberAreTwoDocuments)
{
    const QString csv = "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\n"
                        "--;--;--;--;--;--;--;--;--;--\n"
                        "DOST-A;;MAG2;2025-05-06;KAWA250;2;10;20;23%;szt.\n"
                        "DOST-A;;MAG2;2025-05-06;CUKIER1;1;4;4;8%;szt.\n"
                        "DOST-A;;MAG2;2025-05-07;HERB100;3;5;15;23%;szt.\n";
    Write(Path("pw2.csv"), csv.toUtf8());
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("303000");
    e.Importuj(Path("pw2.csv"), 4);
    EXPECT_EQ(e.Utworzone(), 2) << memo.join('\n').toStdString();
    EXPECT_EQ(Rows("select substr(TrN_DataWys, 1, 10), group_concat(TrE_TwrKod) from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID group by TrN_TrNID order by TrN_TrNID"),
              QStringList({"2025-05-06|KAWA250,CUKIER1", "2025-05-07|HERB100"}));
    // The same file again books neither.
    TXlsImportEngine e2;
    Wire(e2);
    e2.UstawRodzaj("303000");
    e2.Importuj(Path("pw2.csv"), 4);
    EXPECT_EQ(e2.Rozliczenie.Zaksiegowane(), 0) << e2.Rozliczenie.Podsumowanie().toStdString();
    EXPECT_EQ(e2.Rozliczenie.JuzBylo(), 3);
}

// A document without a number of its own is known by what it is: the same
// receipt written again with its rows in another order and its numbers in
// other forms ("1,5" and "1,50", "10" and "10,00", thousands grouped, "23%"
// and "23 %") is the same document, booked once.
TEST_F(SheetDocs, PwDocumentWrittenAgainInAnotherOrderAndNumberFormsIsBookedOnce)
{
    const QString naglowek = "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\n"
                             "--;--;--;--;--;--;--;--;--;--\n";
    const QStringList pliki = {
        naglowek + "DOST-A;;MAG2;2025-05-06;KAWA250;1,5;10;15;23%;szt.\n"
                   "DOST-A;;MAG2;2025-05-06;CUKIER1;2;1004,5;2009;8%;szt.\n",
        naglowek + "DOST-A;;MAG2;2025-05-06;CUKIER1;2,00;1 004,50;2 009,00;8 %;szt.\n"
                   "DOST-A;;MAG2;2025-05-06;KAWA250;1,50;10,00;15,00;23%;szt.\n",
        naglowek + "DOST-A;;MAG2;2025-05-06;KAWA250;1.5;10.00;15;23;szt.\n"
                   "DOST-A;;MAG2;2025-05-06;CUKIER1;2;1.004,50;2009,0;8;szt.\n",
    };
    for (int i = 0; i < pliki.size(); ++i) {
        const QString plik = Path(QString("pw%1.csv").arg(i));
        Write(plik, pliki[i].toUtf8());
        TXlsImportEngine e;
        Wire(e);
        e.UstawRodzaj("303000");
        e.Importuj(plik, 4);
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), i == 0 ? 2 : 0) << i << ": " << memo.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), i == 0 ? 0 : 2) << i << ": " << e.Rozliczenie.Podsumowanie().toStdString();
    }
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT from CDN.TraElem order by TrE_TrEID"),
              QStringList({"KAWA250|1.5|10", "CUKIER1|2|1004.5"}));
}

// One supplier's number on two dates is no one invoice: refused whole, both
// dates named, in every run; a row under a number may leave its date
// empty (the number tells its document), one whose date does not read
// refuses the invoice by name.
TEST_F(SheetDocs, ActionCsvOneNumberOnTwoDatesIsRefusedNamingBoth)
{
    const QString csv = "Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury,SN\r\n"
                        ",,,szt,zł,zł,,,,,,\r\n"
                        "DOST-A,KAWA250,,2,10,,Kawa,PLN,2025-04-04,,H10/FZ/6,\r\n"
                        "DOST-A,CUKIER1,,1,4,,Cukier,PLN,2025-04-20,,H10/FZ/6,\r\n"
                        "DOST-B,KAWA250,,1,10,,Kawa,PLN,2025-04-05,,FA/2/2025,\r\n"
                        "DOST-A,KAWA250,,1,10,,Kawa,PLN,2025-04-07,,H11/FZ/1,\r\n"
                        "DOST-A,HERB100,,1,5,,Herbata,PLN,,,H11/FZ/1,\r\n"
                        "DOST-A,HERB100,,1,5,,Herbata,PLN,4 kwietnia,,H12/FZ/1,\r\n";
    Write(Path("dwie_daty.csv"), EncodeCodePage(csv, RowWindows1250));
    for (int przebieg = 0; przebieg < 2; ++przebieg) {
        TXlsImportEngine e;
        Wire(e);
        e.UstawRodzaj("301000");
        e.Importuj(Path("dwie_daty.csv"), 1);
        EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
                  przebieg == 0 ? "Rozliczenie importu: przeczytano 6, zaksięgowano 3, już były 0, odrzucono 3, zmieniono 0."
                                : "Rozliczenie importu: przeczytano 6, zaksięgowano 0, już były 3, odrzucono 3, zmieniono 0.")
            << memo.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.Nierozliczone(), 0);
        const auto odrzucone = e.Rozliczenie.ListaOdrzuconych();
        ASSERT_EQ(odrzucone.size(), 3);
        for (int i : {0, 1}) {
            EXPECT_EQ(odrzucone[i].Wiersz, 3 + i);
            EXPECT_TRUE(odrzucone[i].Co.contains("H10/FZ/6"));
            EXPECT_TRUE(odrzucone[i].Powod.contains("2025-04-04 i 2025-04-20")) << odrzucone[i].Powod.toStdString();
        }
        EXPECT_EQ(odrzucone[2].Wiersz, 8);
        EXPECT_TRUE(odrzucone[2].Powod.contains("data wystawienia '4 kwietnia' nie jest poprawną datą"))
            << odrzucone[2].Powod.toStdString();
    }
    EXPECT_EQ(Rows("select TrN_NumerObcy, substr(TrN_DataWys, 1, 10), count(*) from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID group by TrN_TrNID order by TrN_TrNID"),
              QStringList({"FA/2/2025|2025-04-05|1", "H11/FZ/1|2025-04-07|2"}));
}

// A sheet row without a date (or with one that does not read) belongs to no
// day: it is refused by name, alone, wherever it stands among its
// contractor's rows; the document around it keeps its day and its other
// rows, and no document is written without its date. The same rows in
// another order book nothing more.
TEST_F(SheetDocs, SheetRowWithoutADateIsRefusedByNameAndNoDocumentIsUndated)
{
    const QString naglowek = "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\n"
                             "--;--;--;--;--;--;--;--;--;--\n";
    const QString a = "DOST-A;;MAG2;2025-05-06;KAWA250;2;10;20;23%;szt.\n";
    const QString bezDaty = "DOST-A;;MAG2;;CUKIER1;1;4;4;8%;szt.\n";
    const QString c = "DOST-A;;MAG2;2025-05-06;HERB100;3;5;15;23%;szt.\n";
    const QString zlaData = "DOST-B;;MAG2;jutro;KAWA250;1;10;10;23;\n";
    Write(Path("pw_bez_daty.csv"), (naglowek + a + bezDaty + c + zlaData).toUtf8());
    Write(Path("pw_bez_daty2.csv"), (naglowek + zlaData + bezDaty + c + a).toUtf8());
    for (const QString& plik : {QString("pw_bez_daty.csv"), QString("pw_bez_daty2.csv")}) {
        TXlsImportEngine e;
        Wire(e);
        e.UstawRodzaj("303000");
        e.Importuj(Path(plik), 4);
        const bool pierwszy = plik == "pw_bez_daty.csv";
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), pierwszy ? 2 : 0) << memo.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), pierwszy ? 0 : 2);
        const auto odrzucone = e.Rozliczenie.ListaOdrzuconych();
        ASSERT_EQ(odrzucone.size(), 2) << e.Rozliczenie.Linie().join('\n').toStdString();
        QStringList powody;
        for (const auto& o : odrzucone)
            powody << QString::number(o.Wiersz) + ": " + o.Powod;
        powody.sort();
        EXPECT_EQ(powody, pierwszy ? QStringList({"4: brak daty wystawienia (pusta kolumna \"Data wystawienia\")",
                                                  "6: data wystawienia 'jutro' nie jest poprawną datą"})
                                   : QStringList({"3: data wystawienia 'jutro' nie jest poprawną datą",
                                                  "4: brak daty wystawienia (pusta kolumna \"Data wystawienia\")"}));
    }
    EXPECT_EQ(Rows("select substr(TrN_DataWys, 1, 10), group_concat(TrE_TwrKod) from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID group by TrN_TrNID"),
              QStringList({"2025-05-06|KAWA250,HERB100"}));
}

namespace {

// A receipt file of the six-warehouse program: UTF-8 with a mark, ";".
QByteArray PwCsv()
{
    const QString s = QStringLiteral(
        "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\n"
        "--;--;--;--;--;--;--;--;--;--\n"
        "DOST-A;Sklep „Pod Lipą” Łódź;MAG2;2025-05-06;KAWA250;2;10,00;20,00;23%;kg\n"
        "DOST-A;Sklep „Pod Lipą” Łódź;MAG2;2025-05-06;HERB100;0,00;1;1;23%;szt.\n"
        "DOST-A;;NIEMA;2025-05-06;CUKIER1;5;2;10;8 %;szt.\n"
        "DOST-A;;NIEMA;2025-05-06;KAWA250;1;10;10;23;\n"
        "NIKT;;;2025-05-07;KAWA250;1;10;10;23;\n"
        "DOST-B;;MAG2;nie-data;KAWA250;1;10;10;23;\n");
    return "\xEF\xBB\xBF" + s.toUtf8();
}

}  // namespace

TEST_F(SheetDocs, PwCsvWarehousesRecipientRatesUnitsAndGrossValues)
{
    Write(Path("pw.csv"), PwCsv());
    const QStringList kntPrzed = Rows("select * from CDN.Kontrahenci order by Knt_KntId");
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("305000");  // receipts: gross prices
    e.Importuj(Path("pw.csv"), 4);
    const QString log = memo.join('\n');
    ASSERT_EQ(e.Utworzone(), 3) << log.toStdString();
    EXPECT_TRUE(log.contains("Brak magazynu \"NIEMA\" wybrano domyślny.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Brak kontrahenta: \"NIKT\""));
    EXPECT_TRUE(log.contains("Zmieniam na \"!NIEOKREŚLONY!\"."));
    // A date that does not read is no day: the row is refused by name, never dated today.
    EXPECT_TRUE(log.contains("Wiersz 8 odrzucony: data wystawienia 'nie-data' nie jest poprawną datą."));
    // The recipient's name is the document's; the contractor record stays as it was.
    EXPECT_EQ(Rows("select * from CDN.Kontrahenci order by Knt_KntId"), kntPrzed);
    const QString dzis = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(Rows("select TrN_TypNB, Knt_Kod, TrN_OdbNazwa1, coalesce(Mag_Symbol, '-'), substr(TrN_DataWys, 1, 10),"
                   " DDf_Symbol from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                   " left join CDN.Magazyny on Mag_MagId = TrN_MagZrdId join CDN.DokDefinicje on DDf_DDfID = TrN_DDfId"
                   " order by TrN_TrNID"),
              QStringList({QStringLiteral("2|DOST-A|Sklep „Pod Lipą” Łódź|MAG2|2025-05-06|PA"),
                           "2|DOST-A|Dostawca A|-|2025-05-06|PA",
                           QStringLiteral("2|!NIEOKREŚLONY!|!NIEOKREŚLONY!|-|2025-05-07|PA")}));
    EXPECT_EQ(Count("select count(*) from CDN.TraNag where substr(TrN_DataWys, 1, 10) = '" + dzis + "'"), 0);
    // The value is gross on a receipt; the net value follows from the rate.
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_Stawka, TrE_Jm, TrE_WartoscBrutto, TrE_WartoscNetto"
                   " from CDN.TraElem order by TrE_TrEID"),
              QStringList({"KAWA250|2|10|23|kg|20|16.26", "CUKIER1|5|2|8|szt.|10|9.26", "KAWA250|1|10|23|szt.|10|8.13",
                           "KAWA250|1|10|23|szt.|10|8.13"}));
}

TEST_F(SheetDocs, ActionCsvAfterPwCsvInOneWindowUsesNoPwColumns)
{
    Write(Path("pw.csv"), PwCsv());
    Write(Path("action.csv"), ActionCsv(false));
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("307000");
    e.Importuj(Path("pw.csv"), 4);
    Exec("delete from CDN.TraElem; delete from CDN.TraNag;");
    memo.clear();
    e.Importuj(Path("action.csv"), 1);
    const QString log = memo.join('\n');
    EXPECT_FALSE(log.contains("Magazyn")) << log.toStdString();
    EXPECT_FALSE(log.contains("Nabywca"));
    EXPECT_FALSE(log.contains("\"VAT\""));
    EXPECT_FALSE(log.contains("\"Jm\""));
    EXPECT_EQ(Count("select count(*) from CDN.TraNag where TrN_MagZrdId is not null"), 0);
    EXPECT_EQ(e.cfg.str_f_Magazyn, "");
    EXPECT_EQ(e.cfg.Str_f_Jm, "");
}

TEST_F(SheetDocs, GoodsDialogSwapsSkipsAndLooksTheCodeUpAgain)
{
    Write(Path("dialog.csv"), Cp1250("Dostawca,ID produktu,EAN,Ilość\r\n-\r\n"
                                     "DOST-A,OBCY-1,,1\r\n"       // chosen: KAWA250
                                     "DOST-A,OBCY-2,,2\r\n"       // added under its own code
                                     "DOST-A,,5909990000001,3\r\n"  // by EAN: skip the rest
                                     "DOST-A,OBCY-3,,4\r\n"       // no dialog any more
                                     "DOST-B,OBCY-4,,5\r\n"));    // a new document asks again
    QList<TTowarZrodlowy> asked;
    TXlsImportEngine e;
    Wire(e);
    e.DopasujTowarOkno = [&](const TTowarZrodlowy& z, QString& kod) {
        asked << z;
        if (z.szukany == "OBCY-1") {
            kod = "KAWA250";
            return int(DopasowanieWybrano);
        }
        if (z.szukany == "OBCY-2") {
            // Added by another program while the dialog is open: the import
            // holds no snapshot of the goods from before the dialog.
            EXPECT_FALSE(DM->AC.BatchOpen());
            sqlite3* prog = nullptr;
            EXPECT_EQ(sqlite3_open(QFile::encodeName(company.companyPath).constData(), &prog), SQLITE_OK);
            EXPECT_EQ(RegisterSqlServerFunctions(prog, nullptr), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(prog, "insert into Towary (Twr_Kod, Twr_Nazwa) values ('OBCY-2', 'Dodany w oknie')",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(prog);
            kod = "OBCY-2";
            return int(DopasowanieDodano);
        }
        if (z.szukany == "OBCY-4") {
            // The first document, saved in the run's open batch, is
            // committed before the dialog opens: another program can write
            // meanwhile, and the memo already tells of the document.
            EXPECT_FALSE(DM->AC.BatchOpen());
            EXPECT_EQ(otherprogram::Exec(company.companyPath,
                                         "insert into Towary (Twr_Kod, Twr_Nazwa) values ('OBCY-9', 'Inny program')"),
                      QString());
            EXPECT_EQ(memo.filter("Utworzono dokument: ").size(), 1) << memo.join('\n').toStdString();
        }
        if (z.poEan)
            return int(DopasowaniePomin);
        return int(DopasowanieAnulowano);
    };
    e.Importuj(Path("dialog.csv"), 1);
    ASSERT_EQ(asked.size(), 4) << memo.join('\n').toStdString();
    EXPECT_EQ(asked[2].szukany, "5909990000001");
    EXPECT_TRUE(asked[2].poEan);
    EXPECT_EQ(asked[3].szukany, "OBCY-4");
    const QString log = memo.join('\n');
    EXPECT_TRUE(log.contains("Zamiana \"OBCY-1\" na \"KAWA250\"")) << log.toStdString();
    EXPECT_FALSE(log.contains("Dodano towar"));
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc from CDN.TraElem order by TrE_TrEID"),
              QStringList({"KAWA250|1", "OBCY-2|2"}));
    EXPECT_FALSE(DM->AC.BatchOpen());  // nothing of the import stays open
}

TEST_F(SheetDocs, CsvUnderASheetFilterIsShownNotImported)
{
    Write(Path("action.csv"), ActionCsv());
    TXlsImportEngine e;
    Wire(e);
    e.Importuj(Path("action.csv"), 2);
    EXPECT_EQ(Count("select count(*) from CDN.TraNag"), 0);
    ASSERT_TRUE(e.Pokazana());
    EXPECT_EQ(e.Pokazana()->RecordCount(), 6);
}

TEST_F(SheetDocs, OverlongValueIsLoggedNotCutSilently)
{
    const QString dlugi(300, QChar('x'));
    Write(Path("dlugi.csv"),
          Cp1250("Dostawca,ID produktu,Ilość,Opis\r\n-,-,-,-\r\nDOST-A,KAWA250,1," + dlugi + "\r\n"));
    TXlsImportEngine e;
    Wire(e);
    e.Importuj(Path("dlugi.csv"), 1);
    EXPECT_TRUE(memo.join('\n').contains("Uwaga: wartość pola \"Opis\" w wierszu 2 ma 300 znaków"))
        << memo.join('\n').toStdString();
}

TEST_F(SheetDocs, EmptyContractorCodeStopsTheImport)
{
    Write(Path("stop.csv"), Cp1250("Dostawca,ID produktu,Ilość\r\n-,-,-\r\nDOST-A,KAWA250,1\r\n,KAWA250,1\r\n"
                                   "DOST-B,KAWA250,1\r\n"));
    TXlsImportEngine e;
    Wire(e);
    e.Importuj(Path("stop.csv"), 1);
    EXPECT_EQ(e.Utworzone(), 1);
    EXPECT_TRUE(memo.join('\n').contains("Pusty kod kontrahenta! (dodatkowe dane na końcu pliku?)"));
    // The rows the stop leaves are counted for the user, from the line of the file it stopped at.
    EXPECT_TRUE(memo.join('\n').contains("Uwaga: import zatrzymany w wierszu 4 - nie wczytano 2 wierszy pliku."))
        << memo.join('\n').toStdString();
}

TEST_F(SheetDocs, BlankLinesInTheMiddleAndUnmarkedUtf8)
{
    // UTF-8 without a mark; an empty line and a line of separators between the suppliers.
    Write(Path("puste.csv"), QStringLiteral("Dostawca,ID produktu,Ilość,Cena,Opis,Numer faktury\r\n-,-,-,-,-,-\r\n"
                                            "DOST-A,KAWA250,1,10,Kawa łódzka,FA/20/2025\r\n"
                                            "\r\n"
                                            ",,,,,\r\n"
                                            "DOST-B,CUKIER1,2,3,Cukier,FA/21/2025\r\n")
                                 .toUtf8());
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("301000");
    e.Importuj(Path("puste.csv"), 1);
    const QString log = memo.join('\n');
    EXPECT_EQ(e.Utworzone(), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("Pominięto puste wiersze pliku: 2."));
    EXPECT_FALSE(log.contains("Pusty kod kontrahenta"));
    EXPECT_EQ(Rows("select TrN_NumerObcy, TrE_TwrKod, TrE_Opis from CDN.TraNag join CDN.TraElem on TrE_TrNId = TrN_TrNID"
                   " order by TrE_TrEID"),
              QStringList({QStringLiteral("FA/20/2025|KAWA250|Kawa łódzka"), "FA/21/2025|CUKIER1|Cukier"}));
}

TEST_F(SheetDocs, PricesInPolishNumberFormsAndARowThatDoesNotRead)
{
    // Thousands separated by a blank, by dots and by the no-break space a
    // Polish spreadsheet writes; one price that is no number at all.
    Write(Path("ceny.csv"),
          Cp1250(QStringLiteral("Dostawca,ID produktu,Ilość,Cena,Wartosc,Numer faktury\r\n-,-,-,-,-,-\r\n"
                                "DOST-A,KAWA250,1,\"1 234,50\",,FA/10/2025\r\n"
                                "DOST-A,CUKIER1,\"2,5\",\"1.234,50\",,FA/10/2025\r\n"
                                "DOST-A,HERB100,1,\"1\u00a0234,50\",\"1 234,50\",FA/10/2025\r\n"
                                "DOST-B,KAWA250,1,5,,FA/11/2025\r\n"
                                "DOST-B,CUKIER1,1,\"12,3,4\",,FA/11/2025\r\n"
                                "DOST-A,KAWA250,1,7,\"1 23,4\",FA/12/2025\r\n")));
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("301000");
    e.Importuj(Path("ceny.csv"), 1);
    const QString log = memo.join('\n');
    EXPECT_EQ(e.Utworzone(), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("1 234.50")) << log.toStdString();
    EXPECT_EQ(Rows("select TrN_NumerObcy, TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID order by TrE_TrEID"),
              QStringList({"FA/10/2025|KAWA250|1|1234.5|1234.5", "FA/10/2025|CUKIER1|2.5|1234.5|3086.25",
                           "FA/10/2025|HERB100|1|1234.5|1234.5"}));
    // Each failed row is named, and its document is not made.
    // Each failed row is named by its line of the file (the second line, a
    // row of dashes, is dropped by the profile and still counts).
    EXPECT_TRUE(log.contains("Błąd przypisania ceny:'12,3,4' nie jest poprawną wartością liczbową (wiersz 7, towar "
                             "\"CUKIER1\")"));
    EXPECT_TRUE(log.contains("Dokument dla kontrahenta \"DOST-B\" NIE zostanie utworzony - błędne wiersze: 7."));
    EXPECT_TRUE(log.contains("Błąd przypisania wartości:'1 23,4' nie jest poprawną wartością liczbową (wiersz 8"));
    EXPECT_TRUE(log.contains("Dokument dla kontrahenta \"DOST-A\" NIE zostanie utworzony - błędne wiersze: 8."));
    // The account refuses the rows of both documents, the failed ones by their line.
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 3);
    EXPECT_EQ(e.Rozliczenie.Odrzucone(), 3);
    EXPECT_FALSE(e.Rozliczenie.Czyste());
    EXPECT_TRUE(e.Rozliczenie.TekstOkna().contains("(wiersz 7): Błąd przypisania ceny:")) << e.Rozliczenie.TekstOkna().toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.TraNag where TrN_NumerObcy in ('FA/11/2025', 'FA/12/2025')"), 0);
}

TEST_F(SheetDocs, AFileImportedAgainMakesNoDocumentTwice)
{
    // DOST-A's FA/1/2025 twice in the file, apart: two documents of this run.
    Write(Path("dwa.csv"), Cp1250("Dostawca,ID produktu,Ilość,Cena,Numer faktury\r\n-\r\n"
                                  "DOST-A,KAWA250,1,10,FA/1/2025\r\n"
                                  "DOST-B,KAWA250,1,10,FA/1/2025\r\n"
                                  "DOST-A,CUKIER1,1,10,FA/1/2025\r\n"));
    {
        TXlsImportEngine e;
        Wire(e);
        e.UstawRodzaj("302000");
        e.Importuj(Path("dwa.csv"), 1);
        EXPECT_EQ(e.Utworzone(), 3) << memo.join('\n').toStdString();
        // The same window runs it again: nothing new.
        memo.clear();
        e.Importuj(Path("dwa.csv"), 1);
        EXPECT_EQ(e.Utworzone(), 0);
    }
    const QString log = memo.join('\n');
    EXPECT_EQ(memo.filter(QRegularExpression("^Dokument o numerze obcym \"FA/1/2025\" dla kontrahenta .* już "
                                             "zaimportowany z tego źródła \\(FA/.*\\) - pomijam\\.$"))
                  .size(),
              3)
        << log.toStdString();
    EXPECT_TRUE(log.contains("dla kontrahenta \"DOST-B\" już zaimportowany z tego źródła (FA/"));
    // A cancelled document does not count: the file makes it again.
    Exec("update CDN.TraNag set TrN_Anulowany = 1 where TrN_PodID = (select Knt_KntId from CDN.Kontrahenci"
         " where Knt_Kod = 'DOST-B')");
    TXlsImportEngine e;
    Wire(e);
    e.UstawRodzaj("302000");
    e.Importuj(Path("dwa.csv"), 1);
    EXPECT_EQ(e.Utworzone(), 1);
    EXPECT_EQ(Rows("select Knt_Kod, TrN_Anulowany, count(*) from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                   " group by Knt_Kod, TrN_Anulowany order by Knt_Kod, TrN_Anulowany"),
              QStringList({"DOST-A|0|2", "DOST-B|0|1", "DOST-B|1|1"}));
}

// ---------------------------------------------------------------- time clock

TEST_F(SheetDocs, RcpFileGivesOneDocumentPerCardWithADayAPosition)
{
    // Card 00012345 is a worker's KOD_DODATKOWY; card 999 nobody's.
    Write(Path("karty.rcp"), Cp1250("00012345;2025;3;3;7;0;0;0;\r\n"
                                    "00012345;2025;3;3;15;38;0;16;\r\n"
                                    "999;2025;3;3;8;0;0;0;\r\n"
                                    "999;2025;3;3;9;0;0;16;\r\n"
                                    " 00012345 ;2025;3;4;9;0;0;0;\r\n"
                                    "00012345;2025;3;4;10;0;0;16;\r\n"));
    TRcpImportEngine e;
    QStringList log;
    UstawRcp(e, &log);
    e.UstawMagazynZFiltra("(TrN_MagZrdId = 2)");
    e.Importuj(Path("karty.rcp"));
    const QString all = log.join('\n');
    EXPECT_EQ(e.Utworzone(), 1) << all.toStdString();
    EXPECT_TRUE(all.contains(" istnieje knt wg Ean lub Atr"));
    EXPECT_TRUE(all.contains("Brak kontrahenta: EAN=\"999\""));
    EXPECT_TRUE(all.contains("nie ma żadnej pozycji - dokument NIE zostanie utworzony"));
    EXPECT_TRUE(all.contains("Przetwarzanie zakończone.."));
    // One document per card, each day's shift a position; the card and its
    // first day in the foreign number, issued on that day.
    EXPECT_EQ(Rows("select Knt_Kod, TrN_NumerObcy, TrN_MagZrdId, substr(TrN_DataWys, 1, 10), DDf_Symbol, TrE_TwrKod,"
                   " TrE_Ilosc from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                   " join CDN.DokDefinicje on DDf_DDfID = TrN_DDfId join CDN.TraElem on TrE_TrNId = TrN_TrNID"
                   " order by TrN_TrNID, TrE_TrEID"),
              QStringList({"PRACOWNIK-01|00012345_2025-03-03|2|2025-03-03|PZ|KARTA-00012345|8.75",
                           "PRACOWNIK-01|00012345_2025-03-03|2|2025-03-03|PZ|KARTA-00012345|1"}));
    // The card nobody has: its shift refused in the account, with the reason.
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 2);
    EXPECT_EQ(e.Rozliczenie.Odrzucone(), 1);
    EXPECT_EQ(e.Rozliczenie.Nierozliczone(), 0);
    EXPECT_TRUE(e.Rozliczenie.Linie().join('\n').contains("Odrzucono: karta \"999\" z dnia 2025-03-03, 9:00 (wiersz 4): brak w "
                                                          "Optimie towaru o EAN \"999\""))
        << e.Rozliczenie.Linie().join('\n').toStdString();
    // Named by its line of the file (the pair's exit, line 4), though the
    // punches were ordered by card before they were paired.
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 4);
}

// A swipe whose hour or minute does not read pairs with none: it is refused
// naming the column and its value, not as a swipe without its pair; the
// card's other days are booked.
TEST_F(SheetDocs, RcpSwipeWhoseTimeDoesNotReadIsRefusedNamingIt)
{
    Write(Path("czas.rcp"), Cp1250("00012345;2025;3;3;7;0;0;0;\r\n"
                                   "00012345;2025;3;3;15x;0;0;16;\r\n"
                                   "00012345;2025;3;4;8;0;0;0;\r\n"
                                   "00012345;2025;3;4;9;;0;16;\r\n"
                                   "00012345;2025;3;5;7;0;0;0;\r\n"
                                   "00012345;2025;3;5;9;0;0;16;\r\n"));
    TRcpImportEngine e;
    QStringList log;
    UstawRcp(e, &log);
    e.Importuj(Path("czas.rcp"));
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1) << log.join('\n').toStdString();
    QStringList powody;
    for (const auto& o : e.Rozliczenie.ListaOdrzuconych())
        powody << QString::number(o.Wiersz) + ": " + o.Powod;
    powody.sort();
    EXPECT_EQ(powody, QStringList({"1: odbicie bez pary wejście-wyjście (brak czasu pracy)",
                                   "2: wartość '15x' w kolumnie \"godzina\" nie jest poprawną liczbą całkowitą"
                                   " (odbicie bez czasu pracy)",
                                   "3: odbicie bez pary wejście-wyjście (brak czasu pracy)",
                                   "4: brak wartości w kolumnie \"minuta\" (odbicie bez czasu pracy)"}));
    EXPECT_EQ(Rows("select substr(TrN_DataWys, 1, 10), TrE_Ilosc from CDN.TraNag join CDN.TraElem on"
                   " TrE_TrNId = TrN_TrNID"),
              QStringList({"2025-03-05|2"}));
}

TEST_F(SheetDocs, TimeClockFilesImportedAgainMakeNoDocumentTwice)
{
    Write(Path("dzien.rcp"), Cp1250("00012345;2025;3;3;7;0;0;0;\r\n\r\n00012345;2025;3;3;15;0;0;16;\r\n"));
    Write(Path("rcp2.csv"), Cp1250("Kod_Kontrahenta;Data_Dok;Min_Pracy\r\nPODWYKONAWCA-01;2025-06-02;150\r\n"));
    for (int run = 0; run < 2; ++run) {
        QStringList log;
        TRcpImportEngine e;
        UstawRcp(e, &log);
        e.Importuj(Path("dzien.rcp"));
        TRcp2ImportEngine e2;
        e2.OnMemo = [&](const QString& s) { log << s; };
        e2.SetLogin(login);
        e2.UstawRodzaj("307000");
        e2.Importuj(Path("rcp2.csv"));
        EXPECT_EQ(e.Utworzone() + e2.Utworzone(), run == 0 ? 2 : 0) << log.join('\n').toStdString();
        if (run == 1) {
            EXPECT_EQ(log.filter(QRegularExpression("^Dzień 2025-03-03 karty \"00012345\" już zaimportowany .* \\(PZ/.*, "
                                                    "plik \"dzien.rcp\"\\) - pomijam\\.$"))
                          .size(),
                      1)
                << log.join('\n').toStdString();
            EXPECT_EQ(log.filter("Dzień 2025-06-02 kontrahenta \"PODWYKONAWCA-01\" już zaimportowany").size(), 1);
            EXPECT_EQ(e.Rozliczenie.JuzBylo(), 1);
            EXPECT_EQ(e2.Rozliczenie.JuzBylo(), 1);
            EXPECT_EQ(e.Rozliczenie.Zaksiegowane() + e2.Rozliczenie.Zaksiegowane(), 0);
            EXPECT_TRUE(e.Rozliczenie.Czyste());
        }
    }
    EXPECT_EQ(Rows("select TrN_NumerObcy, count(*) from CDN.TraNag group by TrN_NumerObcy order by 1"),
              QStringList({"00012345_2025-03-03|1", "2000000000107_2025-06-02|1"}));
    EXPECT_EQ(Rows("select TrE_Ilosc from CDN.TraElem order by TrE_TrEID"), QStringList({"8", "2.5"}));
}

namespace {

// One shift of card 00012345 (07:00 to 15:00) on a day, as a time clock writes it.
QString Zmiana(const QDate& d, int od = 7, int dok = 15)
{
    return QString("00012345;%1;%2;%3;%4;0;0;0;\r\n00012345;%1;%2;%3;%5;0;0;16;\r\n")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(od)
        .arg(dok);
}

}  // namespace

// A longer file of the same card (another name, days added): one new
// document of the card holding only the new days, a day a position, named by
// the card and its first new day; the same file again books nothing. A row
// refused when its day was booked (an unpaired swipe, minutes missing or
// negative) is refused again with its reason, never counted as booked.
TEST_F(SheetDocs, LongerTimeClockFileBooksOneDocumentOfItsNewDays)
{
    struct Przypadek {
        const char* nazwa;
        bool rcp2;
        QByteArray krotki, dlugi;
        QStringList poPierwszym, poDrugim;  // number|issue date|quantity, per position
        int odrzuconeWDlugim;
        QString powod;
    };
    const QDate d3(2025, 3, 3), d4(2025, 3, 4), d5(2025, 3, 5);
    // Card 00012345: 3 March 7-15 and an entry at 16:00 without its exit.
    const QByteArray rcp3 = Cp1250(Zmiana(d3) + "00012345;2025;3;3;16;0;0;0;\r\n");
    const QByteArray rcp2Naglowek = "Kod_Kontrahenta;Data_Dok;Min_Pracy\r\n";
    const QByteArray rcp2Dni = "PODWYKONAWCA-01;2025-03-03;150\r\nPODWYKONAWCA-01;2025-03-03;\r\n";
    const Przypadek przypadki[] = {
        {"RCP", false, rcp3, rcp3 + Cp1250(Zmiana(d4, 8, 12) + Zmiana(d5, 9, 10)),
         {"00012345_2025-03-03|2025-03-03|8"},
         {"00012345_2025-03-03|2025-03-03|8", "00012345_2025-03-04|2025-03-04|4", "00012345_2025-03-04|2025-03-04|1"},
         1, "odbicie bez pary wejście-wyjście (brak czasu pracy)"},
        {"RCP2", true, rcp2Naglowek + rcp2Dni,
         rcp2Naglowek + rcp2Dni + "PODWYKONAWCA-01;2025-03-04;45\r\nPODWYKONAWCA-01;2025-03-05;61\r\n",
         {"2000000000107_2025-03-03|2025-03-03|2.5"},
         {"2000000000107_2025-03-03|2025-03-03|2.5", "2000000000107_2025-03-04|2025-03-04|0.75",
          "2000000000107_2025-03-04|2025-03-04|1.02"},
         1, "brak liczby minut"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        Exec("delete from CDN.TraElem; delete from CDN.TraNag;");
        const QString ext = p.rcp2 ? ".csv" : ".rcp";
        Write(Path(QString("marzec") + ext), p.krotki);
        Write(Path(QString("marzec_caly") + ext), p.dlugi);
        auto run = [&](const QString& plik) {
            QStringList log;
            std::unique_ptr<TRcpEngineBase> e;
            if (p.rcp2) {
                auto x = std::make_unique<TRcp2ImportEngine>();
                x->OnMemo = [&](const QString& s) { log << s; };
                x->SetLogin(login);
                x->UstawRodzaj("307000");
                x->Importuj(Path(plik + ext));
                e = std::move(x);
            } else {
                auto x = std::make_unique<TRcpImportEngine>();
                x->OnMemo = [&](const QString& s) { log << s; };
                x->SetLogin(login);
                x->UstawRodzaj("307000");
                x->algorytm1 = true;
                x->Importuj(Path(plik + ext));
                e = std::move(x);
            }
            return std::make_pair(e->Rozliczenie, log.join('\n'));
        };
        const QString pozycje = "select TrN_NumerObcy, substr(TrN_DataWys, 1, 10), TrE_Ilosc from CDN.TraNag"
                                " join CDN.TraElem on TrE_TrNId = TrN_TrNID order by TrN_TrNID, TrE_TrEID";
        auto [r1, log1] = run("marzec");
        EXPECT_EQ(r1.Zaksiegowane(), 1) << log1.toStdString();
        EXPECT_EQ(r1.Odrzucone(), 1);
        EXPECT_EQ(Rows(pozycje), p.poPierwszym);

        // The longer file under another name: the new days in one new document.
        auto [r2, log2] = run("marzec_caly");
        EXPECT_EQ(r2.Zaksiegowane(), 2) << log2.toStdString();
        EXPECT_EQ(r2.JuzBylo(), 1);
        EXPECT_EQ(r2.Odrzucone(), p.odrzuconeWDlugim) << r2.Linie().join('\n').toStdString();
        EXPECT_EQ(r2.Nierozliczone(), 0);
        ASSERT_EQ(r2.ListaOdrzuconych().size(), 1);
        EXPECT_EQ(r2.ListaOdrzuconych()[0].Powod, p.powod);
        EXPECT_EQ(Rows(pozycje), p.poDrugim);
        EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"2"});

        // Once more: nothing booked, the refused row refused again.
        auto [r3, log3] = run("marzec_caly");
        EXPECT_EQ(r3.Zaksiegowane(), 0) << log3.toStdString();
        EXPECT_EQ(r3.JuzBylo(), 3);
        EXPECT_EQ(r3.Odrzucone(), 1);
        ASSERT_EQ(r3.ListaOdrzuconych().size(), 1);
        EXPECT_EQ(r3.ListaOdrzuconych()[0].Powod, p.powod);
        EXPECT_EQ(Rows(pozycje), p.poDrugim);

        // The second document deleted in the ERP: its days come again, the first stays.
        Exec("delete from CDN.TraElem where TrE_TrNId = (select max(TrN_TrNID) from CDN.TraNag);"
             "delete from CDN.TraNag where TrN_TrNID = (select max(TrN_TrNID) from CDN.TraNag);");
        auto [r4, log4] = run("marzec_caly");
        EXPECT_EQ(r4.Zaksiegowane(), 2) << log4.toStdString();
        EXPECT_EQ(r4.JuzBylo(), 1);
        EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"2"});
    }
}

// A contractor's day in two runs of the file's rows (the work-time file is
// not ordered): two documents, each day's rows booked once, and a rerun books neither.
TEST_F(SheetDocs, Rcp2DayInTwoRunsOfRowsIsBookedInBoth)
{
    Write(Path("przeplot.csv"), Cp1250("Kod_Kontrahenta;Data_Dok;Min_Pracy\r\n"
                                       "PODWYKONAWCA-01;2025-06-02;60\r\n"
                                       "NIEZNANY;2025-06-02;30\r\n"
                                       "PODWYKONAWCA-01;2025-06-02;90\r\n"));
    for (int run = 0; run < 2; ++run) {
        TRcp2ImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.Importuj(Path("przeplot.csv"));
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run == 0 ? 2 : 0) << e.Rozliczenie.Linie().join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 2);
    }
    EXPECT_EQ(Rows("select TrN_NumerObcy, TrE_Ilosc from CDN.TraNag join CDN.TraElem on TrE_TrNId = TrN_TrNID"
                   " order by TrE_TrEID"),
              QStringList({"2000000000107_2025-06-02|1", "2000000000107_2025-06-02|1.5"}));
}

TEST_F(SheetDocs, AnEarlierVersionsTimeClockKeyIsReadByItsDocumentsDate)
{
    // "00012345_2025111" was written for 11 January and for 1 November alike:
    // the date of the document it names tells which day it booked.
    const QDate stycznia(2025, 1, 11), listopada(2025, 11, 1);
    for (const QDate& dawny : {stycznia, listopada}) {
        SCOPED_TRACE(dawny.toString(Qt::ISODate).toStdString());
        Exec("delete from CDN.TraElem; delete from CDN.TraNag;");
        Write(Path("dawny.rcp"), Cp1250(Zmiana(dawny)));
        {
            TRcpImportEngine e;
            UstawRcp(e);
            e.Importuj(Path("dawny.rcp"));
            ASSERT_EQ(e.Utworzone(), 1);
        }
        // As an earlier version named it (a document of the day, no record of the day).
        Exec("update CDN.TraNag set TrN_NumerObcy = '00012345_2025111'; delete from CDN.QZ_ImportyPlikow;");
        Write(Path("oba.rcp"), Cp1250(Zmiana(stycznia) + Zmiana(listopada)));
        TRcpImportEngine e;
        QStringList log;
        UstawRcp(e, &log);
        e.Importuj(Path("oba.rcp"));
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), 1) << log.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
        const QDate nowy = dawny == stycznia ? listopada : stycznia;
        EXPECT_EQ(Rows("select TrN_NumerObcy, substr(TrN_DataWys, 1, 10) from CDN.TraNag order by TrN_TrNID"),
                  QStringList({"00012345_2025111|" + dawny.toString(Qt::ISODate),
                               "00012345_" + nowy.toString(Qt::ISODate) + "|" + nowy.toString(Qt::ISODate)}));
    }
}

TEST_F(SheetDocs, RcpRefusesABreakNotShorterThanTheMaximum)
{
    TRcpImportEngine e;
    QStringList log;
    e.OnMemo = [&](const QString& s) { log << s; };
    e.maxCzasMin = 600;
    e.przerwaMin = 600;
    EXPECT_FALSE(e.SprawdzPrzerwe());
    EXPECT_EQ(log, QStringList({"Czas przerwy musi być krótszy niż łączny czas pracy!"}));
    e.algorytm1 = true;
    EXPECT_TRUE(e.SprawdzPrzerwe());
}

TEST_F(SheetDocs, Rcp2MinutesBecomeHoursOfTheServiceAtItsCost)
{
    Write(Path("rcp2.csv"), Cp1250("Kod_Kontrahenta;Data_Dok;Min_Pracy;Uwagi\r\n"
                                   "PODWYKONAWCA-01;2025-06-02;150;montaż\r\n"
                                   "PODWYKONAWCA-01;2025-06-03;-170;błąd\r\n"
                                   "PODWYKONAWCA-01;2025-06-04;45;\r\n"
                                   "NIEZNANY;2025-06-02;61;\r\n"
                                   "PODWYKONAWCA-01;2025-06-05;0;\r\n"));
    TRcp2ImportEngine e;
    QStringList log;
    e.OnMemo = [&](const QString& s) { log << s; };
    e.SetLogin(login);
    e.UstawRodzaj("307000");
    e.Importuj(Path("rcp2.csv"));
    const QString all = log.join('\n');
    EXPECT_EQ(e.Utworzone(), 2) << all.toStdString();
    EXPECT_TRUE(all.contains("Ujemna liczba minut (-170) w wierszu 3"));
    EXPECT_TRUE(all.contains("Brak kontrahenta: KOD=\"NIEZNANY\""));
    EXPECT_TRUE(all.contains("Uwaga: brak w Optimie towaru o kodzie EAN \"\" - pozycja NIE zostanie dodana."));
    EXPECT_EQ(Rows("select TrN_NumerObcy, substr(TrN_DataWys, 1, 10), TrN_MagZrdId from CDN.TraNag order by TrN_TrNID"),
              QStringList({"2000000000107_2025-06-02|2025-06-02|1", "2000000000107_2025-06-05|2025-06-05|1"}));
    // The negative row and the unknown contractor's row are refused by their lines.
    EXPECT_EQ(e.Rozliczenie.Odrzucone(), 2);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych().value(0).Wiersz, 3);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych().value(1).Wiersz, 5);
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto from CDN.TraElem order by TrE_TrEID"),
              QStringList({"USLUGA-PODW-01|2.5|50|125", "USLUGA-PODW-01|0.75|50|37.5", "USLUGA-PODW-01|0|50|0"}));
}

// Work time is booked on the day the file names: a row whose date is empty
// or does not read is refused naming the column and the value, never dated
// today; the contractor's other days are booked on their own dates, and a
// second run books nothing more.
TEST_F(SheetDocs, Rcp2RowWithoutAReadableDateIsRefusedByNameNeverDatedToday)
{
    Write(Path("daty.csv"), Cp1250("Kod_Kontrahenta;Data_Dok;Min_Pracy\r\n"
                                   "PODWYKONAWCA-01;;30\r\n"
                                   "PODWYKONAWCA-01;2025-06-02;60\r\n"
                                   "PODWYKONAWCA-01;2 czerwca;90\r\n"
                                   "PODWYKONAWCA-01;2025-06-03;120\r\n"));
    for (int przebieg = 0; przebieg < 2; ++przebieg) {
        TRcp2ImportEngine e;
        QStringList log;
        e.OnMemo = [&](const QString& s) { log << s; };
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.Importuj(Path("daty.csv"));
        EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
                  przebieg == 0 ? "Rozliczenie importu: przeczytano 4, zaksięgowano 2, już były 0, odrzucono 2, zmieniono 0."
                                : "Rozliczenie importu: przeczytano 4, zaksięgowano 0, już były 2, odrzucono 2, zmieniono 0.")
            << log.join('\n').toStdString();
        QStringList powody;
        for (const auto& o : e.Rozliczenie.ListaOdrzuconych())
            powody << QString::number(o.Wiersz) + ": " + o.Powod;
        EXPECT_EQ(powody, QStringList({"2: brak daty (pusta kolumna \"Data_Dok\")",
                                       "4: data '2 czerwca' w kolumnie \"Data_Dok\" nie jest poprawną datą"}));
    }
    EXPECT_EQ(Rows("select substr(TrN_DataWys, 1, 10), substr(TrN_DataOpe, 1, 10), TrE_Ilosc from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID order by TrE_TrEID"),
              QStringList({"2025-06-02|2025-06-02|1", "2025-06-02|2025-06-02|2"}));
}

// Minutes that are no whole number are no work time: their row is refused
// naming the column and the value, and the import goes on with the other
// rows and contractors (it used to end the run at that row).
TEST_F(SheetDocs, Rcp2MinutesThatAreNoWholeNumberRefuseTheirRowByName)
{
    Write(Path("zle.csv"), Cp1250("Kod_Kontrahenta;Data_Dok;Min_Pracy\r\nPODWYKONAWCA-01;2025-06-02;1,5\r\n"
                                  "PODWYKONAWCA-01;2025-06-03;60\r\nPODWYKONAWCA-01;2025-06-04;90x\r\n"
                                  "DOST-A;2025-06-02;10\r\n"));
    for (int przebieg = 0; przebieg < 2; ++przebieg) {
        TRcp2ImportEngine e;
        QStringList log;
        e.OnMemo = [&](const QString& s) { log << s; };
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.Importuj(Path("zle.csv"));
        EXPECT_EQ(e.Rozliczenie.Przeczytane(), 4) << log.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), przebieg == 0 ? 1 : 0);
        QStringList powody;
        for (const auto& o : e.Rozliczenie.ListaOdrzuconych())
            powody << QString::number(o.Wiersz) + ": " + o.Powod;
        EXPECT_EQ(powody.mid(0, 2),
                  QStringList({"2: liczba minut '1,5' w kolumnie \"Min_Pracy\" nie jest poprawną liczbą całkowitą",
                               "4: liczba minut '90x' w kolumnie \"Min_Pracy\" nie jest poprawną liczbą całkowitą"}));
        EXPECT_TRUE(log.join('\n').contains("DOST-A"));
    }
    EXPECT_EQ(Rows("select substr(TrN_DataWys, 1, 10), TrE_Ilosc from CDN.TraNag join CDN.TraElem on"
                   " TrE_TrNId = TrN_TrNID"),
              QStringList({"2025-06-03|1"}));
}
