// MultiPlus and Santander CSV statements, the OWI1 check, the :61: field of
// both MT940 banks, failures that must leave nothing, and the ERP's record
// object reading back like a row the add-on writes.
#include "tests/cash/cash_fixture.h"

#include "common/dm.h"
#include "common/lookups.h"
#include "core/globals.h"
#include "platform/erp/banknumber.h"

using namespace cashtest;

namespace {

class Formats : public CashTest {
protected:
    QStringList memo, warnings;
    void Wire(TRaZozIz& e)
    {
        e.OnMemo1 = [this](const QString& t) { memo << t; };
        e.OnWarning = [this](const QString& t) { warnings << t; };
        e.WczytajDaneRaportu(ctx);
        e.BankId = 1;
    }
};

QByteArray MultiPlus(const QStringList& rows, const QString& count)
{
    QStringList l(37);
    l[0] = "mBank S.A. Bankowość Detaliczna;;;";
    l[10] = "Elektroniczne zestawienie operacji;";
    l[12] = "#Za okres:;";
    l[13] = "01.03.2025;31.03.2025;";
    l[16] = "#Waluta;";
    l[17] = "PLN;";
    l[18] = "#Numer rachunku;";
    l[19] = "'12 1140 2004 0000 3102 7654 3210';";
    l[29] = "#Podsumowanie obrotów na rachunku;#Liczba operacji;#Wartość operacji;";
    l[32] = "Łącznie;" + count + ";";
    l[36] = "#Data operacji;#Data księgowania;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;#Saldo po "
            "operacji;";
    l += rows;
    return EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250);
}

TEST_F(Formats, MultiPlusBooksDatesAndSkipsOperationsOutsideTheReport)
{
    TRaZozIz e;
    Wire(e);
    const QString p = Write("mp.csv", MultiPlus({
        "2025-03-04;2025-03-05;PRZELEW;Zapłata FV 7;FIRMA ABC;'11222233334444555566667777';2 000,00;0;",
        "2025-04-01;2025-04-02;PRZELEW;Kwiecień;X;;5,00;0;",
        "2025-03-09;2025-03-10;PRZELEW;Za czynsz;Y;;-300,10;0;"}, "3"));
    ASSERT_TRUE(e.ImportMultiPlus(p)) << memo.join("\n").toStdString();
    EXPECT_TRUE(memo.contains("Pominięto zapis - data spoza raportu"));
    const auto r = Rows();
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[0]["bzp_datadok"].toString().startsWith("2025-03-05"));
    EXPECT_EQ(r[0]["bzp_podmiotid"].toInt(), 2);
    EXPECT_EQ(r[0]["bzp_kontoprzeciwstawne"].toString(), "201-1");
    EXPECT_DOUBLE_EQ(r[1]["bzp_kwota"].toDouble(), 300.10);
    EXPECT_EQ(r[1]["bzp_kierunek"].toInt(), -1);
}

// A payer that was missing is remembered as missing only while the
// contractors stay unchanged: rows without one keep their own names, and a
// contractor added before the next statement is found by it.
TEST_F(Formats, MissingPayerIsLookedUpAgainOnceContractorsChange)
{
    Exec("insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_RachunekNr0) values (1, 77, "
         "'99888877776666555544443333')");
    TRaZozIz e;
    Wire(e);
    const QString p1 = Write("mp1.csv", MultiPlus({
        "2025-03-04;2025-03-05;PRZELEW;Wpłata pierwsza;NADAWCA A;;10,00;0;",
        "2025-03-04;2025-03-05;PRZELEW;Wpłata druga;NADAWCA B;;20,00;0;",
        "2025-03-04;2025-03-05;PRZELEW;Wpłata trzecia;NADAWCA C;'99888877776666555544443333';30,00;0;"}, "3"));
    ASSERT_TRUE(e.ImportMultiPlus(p1)) << memo.join("\n").toStdString();
    auto r = Rows();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0]["bzp_nazwa1"].toString(), "NADAWCA A");
    EXPECT_EQ(r[1]["bzp_nazwa1"].toString(), "NADAWCA B");
    EXPECT_EQ(r[2]["bzp_nazwa1"].toString(), "NADAWCA C");
    // The scheme's contractor is not there: the contractor without data.
    EXPECT_EQ(r[2]["bzp_podmiotid"].toInt(),
              Scalar("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = '!NIEOKREŚLONY!'").toInt());

    Exec("insert into CDN.Kontrahenci (Knt_KntId, Knt_Kod, Knt_Nazwa1, Knt_RachunekNr0) values (77, 'K77', "
         "'Kontrahent 77', '99888877776666555544443333')");
    const QString p2 = Write("mp2.csv", MultiPlus({
        "2025-03-06;2025-03-07;PRZELEW;Wpłata czwarta;NADAWCA D;'99888877776666555544443333';40,00;0;"}, "1"));
    ASSERT_TRUE(e.ImportMultiPlus(p2)) << memo.join("\n").toStdString();
    r = Rows();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[3]["bzp_podmiotid"].toInt(), 77);
    EXPECT_EQ(r[3]["bzp_nazwa1"].toString(), "Kontrahent 77");
}

TEST_F(Formats, MultiPlusAmountErrorLeavesNothing)
{
    TRaZozIz e;
    Wire(e);
    const QString p = Write("mp.csv", MultiPlus({"2025-03-04;2025-03-05;A;Tytuł 1;X;;1,00;0;",
                                                 "2025-03-04;2025-03-05;A;Tytuł 2;X;;zła;0;"}, "2"));
    EXPECT_FALSE(e.ImportMultiPlus(p));
    EXPECT_TRUE(Rows().isEmpty());
    // The statement refused whole, the operation named with its line of the file.
    EXPECT_EQ(warnings, QStringList{"Operacja 2 (wiersz 39) nie daje się odczytać: Błąd konwersji pola Kwota(zła):'zła' "
                                    "nie jest poprawną liczbą - wyciąg odrzucony w całości, nic nie zaksięgowano."});
    EXPECT_EQ(e.Rozliczenie.Odrzucone(), 2);
    EXPECT_EQ(e.Ctx.nextLp, 1);  // the numbers went back with the rows
}

QByteArray Santander(const QString& head, const QStringList& rows)
{
    return EncodeCodePage((QStringList{head} + rows).join("\r\n") + "\r\n", RowWindows1250);
}

TEST_F(Formats, SantanderRowsAndHeaderChecks)
{
    const QStringList rows = {
        "JAN NOWAK;1234;1234XXXXXXXX5678;12.50;K1;Warszawa;2025-03-03 10:11:12;A;B;;SKLEP 1;",
        "ANNA ŁĄCKA;9876;9876XXXXXXXX0000;7.50;K2;Kraków;2025-03-04 08:00:00;A;C;;SKLEP 2;"};
    {
        TRaZozIz e;
        Wire(e);
        EXPECT_FALSE(e.ImportSantander(Write("s1.csv", Santander("1;20.00", rows))));
        EXPECT_TRUE(memo.contains("Błąd ilości wierszy w pliku importu Santander Euronet.(1/2)"));
        EXPECT_FALSE(e.ImportSantander(Write("s2.csv", Santander("2;21.00", rows))));
        EXPECT_TRUE(memo.contains("Błąd nagłówka lub sumy kwot Santander Euronet. (21/20)")) << memo.join("\n").toStdString();
        EXPECT_TRUE(Rows().isEmpty());
    }
    TRaZozIz e;
    Wire(e);
    e.SantanderKonto = "29101010100165992223000000";  // the tax office's account: payer type 5
    ASSERT_TRUE(e.ImportSantander(Write("s3.csv", Santander("2;20.00", rows)))) << memo.join("\n").toStdString();
    const auto r = Rows();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0]["bzp_opis"].toString(), "JAN NOWAK;1234;K1;B;SKLEP 1");
    EXPECT_EQ(r[0]["bzp_kartanr"].toString(), "1234");
    EXPECT_EQ(r[0]["bzp_numerobcy"].toString(), "SKLEP 1");
    EXPECT_EQ(r[0]["bzp_podmiottyp"].toInt(), 5);
    EXPECT_EQ(r[0]["bzp_nazwa1"].toString(), QString("Urząd Skarbowy Warszawa-Śródmieście"));
    EXPECT_TRUE(r[1]["bzp_datadok"].toString().startsWith("2025-03-04"));
    EXPECT_TRUE(memo.contains("    szablon numeracji: \"@symbol/@numerek/@rejestr/@rok_kal\", symbol: \"KP\", "
                              "bra_symbol: \"BANK\""));
}

TEST_F(Formats, Owi1Check)
{
    struct Case {
        QStringList lines;
        bool ok;
        QString message;
    } cases[] = {
        {{"<SIMP>,2025-03-10,x", "a", "b", "</SIMP> il.trn.:2 wart.trn.:10.00\""}, true, "il trn=[2] wart=[10.00]"},
        // A footer that counts other operations than the file holds fails the check.
        {{"<SIMP>,2025-03-10,x", "a", "b", "</SIMP> il.trn.:3 wart.trn.:10.00\""}, false,
         "Błędna ilość operacji. (jest:3, powinno być:2)"},
        {{"<SIMP>,2025-03-10,x", "a", "b", "c", "</SIMP> il.trn.:1 wart.trn.:10.00\""}, false,
         "Błędna ilość operacji. (jest:1, powinno być:3)"},
        {{"<SIMP>,2025-04-01,x", "a", "</SIMP> il.trn.:1 wart.trn.:1.00\""}, false,
         "Błąd zakresu dat w stosunku do raportu."},
        {{"<SIMP>,2025-03-10,x", "a", "</SIMP> il.trn.:1 wart:1.00\""}, false,
         "Brak podsumowania: ilości oraz wartości operacji."},
        {{"<XML>", "</SIMP>"}, false, "Błąd nagłówka lub stopki. To nie jest plik OWI1 SIMP sta"},
        {{"<SIMP>,2025-03-10,x", "</SIMP> il.trn.:0 wart.trn.:0.00\""}, false, "il trn=[0] wart=[0.00]"},
    };
    for (const Case& c : cases) {
        memo.clear();
        warnings.clear();
        TRaZozIz e;
        Wire(e);
        EXPECT_EQ(e.SprawdzOwi1(Write("o.sta", c.lines.join("\r\n").toLatin1())), c.ok) << c.message.toStdString();
        EXPECT_TRUE(memo.contains(c.message)) << memo.join("\n").toStdString();
        EXPECT_EQ(warnings.isEmpty(), c.ok);
    }
    EXPECT_TRUE(Rows().isEmpty());
}

TEST(Pole61, BothBanksSplitTheStatementLine)
{
    TRaZozIz e;
    TmtOperacja ing;
    e.CzytajPole61("2503050306C1234,56S034REF-1//SIMP99", WariantING(), ing);
    EXPECT_EQ(ing.data_waluty, QDate(2025, 3, 5));
    EXPECT_EQ(ing.data_ksiegowania, QDate(2025, 3, 6));
    EXPECT_DOUBLE_EQ(ing.kwota_transakcji, 1234.56);
    EXPECT_EQ(ing.kod_operacji, "034");
    EXPECT_EQ(ing.numer_id_transakcji, "REF-1");
    EXPECT_EQ(ing.id_simp, "SIMP99");

    TmtOperacja pko;
    // PKO BP groups thousands with a mark (0xFF in its code page).
    e.CzytajPole61(QString("2503050305D1") + QChar(0x02D9) + "000,00N020REF2", WariantPKOBP(), pko);
    EXPECT_DOUBLE_EQ(pko.kwota_transakcji, -1000.0);
    EXPECT_EQ(pko.kod_operacji, "020");
    EXPECT_EQ(pko.numer_id_transakcji, "REF2");
    EXPECT_TRUE(pko.id_simp.isEmpty());

    TmtOperacja bad;
    e.CzytajPole61("25XX050305C1,00S034", WariantING(), bad);
    EXPECT_FALSE(bad.czytelna);
}

TEST_F(Formats, PkoSwrkAndAFailingThirdOperationLeavesNothing)
{
    // A payment scheme naming a contractor that does not exist: the third operation cannot be recorded.
    // The dangling scheme is the fixture's own breach, not the import's.
    sprawdzRegulyFirmy = false;
    Exec("insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_RachunekNr0) values (1, 999, "
         "'55555555555555555555555555')");
    const QStringList head = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012", ":60F:C250301PLN0,00"};
    const QStringList ops = {
        ":61:2503050305C10,00N034X", ":86:034~20Pierwsza~63ABC SWRK 1234567890123456789012345678901",
        ":61:2503060306C20,00N034X", ":86:034~20Druga",
        ":61:2503070307C30,00N020X", ":86:020~20Trzecia~2955555555555555555555555555",
        ":62F:C250331PLN60,00"};
    TRaZozIz e;
    Wire(e);
    EXPECT_FALSE(e.ImportMt940(Write("pko.sta", Cp852(head + ops)), WariantPKOBP()));
    EXPECT_TRUE(Rows().isEmpty());
    ASSERT_EQ(e.Wyciagi.size(), 1);
    ASSERT_EQ(e.Wyciagi[0].Operacje.size(), 3);
    EXPECT_EQ(e.Wyciagi[0].Operacje[0].numer_id_transakcji, "1234567890123456");
    // The identifier follows the 16-character transaction number.
    EXPECT_EQ(e.Wyciagi[0].Operacje[0].id_simp, "789012345678901");
    // Nothing of the statement booked, and every operation says so.
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    EXPECT_EQ(e.Rozliczenie.Odrzucone(), 3);

    // ING logs the same failure and goes on with the next operation.
    TRaZozIz i;
    Wire(i);
    QStringList ingOps = ops;
    for (QString& l : ingOps)
        if (l.startsWith(":61:"))
            l.replace("N0", "S0");
    EXPECT_TRUE(i.ImportMt940(Write("ing.sta", Cp852(head + ingOps)), WariantING()));
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_TRUE(memo.filter("Błąd dodawania zapisu:").size() == 1) << memo.join("\n").toStdString();
}

TEST_F(Formats, ApostropheInTheCounterAccountFindsItsPayer)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_RachunekNr0, Knt_KontoDost) values ('OH', "
         "'O''Hara', 'PL''1234', '202-9')");
    TRaZozIz e;
    Wire(e);
    const QString p = Write("ing.sta", Cp852({":20:MT940", ":25:/PL12114020040000310276543210", ":28C:1",
                                              ":60F:C250301PLN0,00", ":61:2503050305D5,00S020R",
                                              ":86:020~20Zwrot~38PL'1234", ":62F:D250331PLN5,00"}));
    ASSERT_TRUE(e.ImportMt940(p, WariantING()));
    const auto r = Rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["bzp_nazwa1"].toString(), "O'Hara");
    EXPECT_EQ(r[0]["bzp_kontoprzeciwstawne"].toString(), "202-9");
    // The contractor is the rule's answer; no other payer holds the account.
    EXPECT_FALSE(SzukajPlatnikaPoRachunku("PL'1234"));
}

TEST_F(Formats, ErpRecordReadsBackLikeADirectRow)
{
    // One row through the add-on's writer, one through the ERP's record object.
    TRaZozIz e;
    Wire(e);
    TOperacjaBnk op;
    op.kwota = -42.5;
    op.data = QDate(2025, 3, 3);
    op.opis = "bezpośrednio";
    ASSERT_TRUE(DodajZapisBnk(e.Ctx, e.DefinicjeKP[0], e.DefinicjeKW[0], 1, op, WariantMultiPlus(), {}, {}));
    auto s = login->CreateSession();
    auto z = s->CreateObject("CDN.ZapisyKB")->AddNew();
    z->Set("Rachunek", erp::ToVariant(s->CreateObject("CDN.Rachunki")->ItemWhere({{"BRa_BRaID", 1}})));
    z->Set("RaportKB", erp::ToVariant(s->CreateObject("CDN.RaportyKB")->ItemWhere({{"BRp_BRpID", 1}})));
    z->Set("DefinicjaDokumentu",
           erp::ToVariant(s->CreateObject("CDN.DefinicjeDokumentow")->ItemWhere({{"DDf_Symbol", "KW"}})));
    z->Set("KwotaKierunkowa", -10.0);
    z->Set("KwotaKierunkowaSys", -10.0);
    z->Set("DataDok", QDate(2025, 3, 4));
    // A payer nobody knows is the contractor without data, on both rows.
    z->Set("Podmiot", erp::ToVariant(s->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_Kod", "!NIEOKREŚLONY!"}})));
    s->Save();
    const auto r = Rows();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0]["bzp_podmiotid"].toString(), r[1]["bzp_podmiotid"].toString());
    for (const char* c : {"bzp_kierunek", "bzp_waluta", "bzp_brpid", "bzp_braid", "bzp_typ"})
        EXPECT_EQ(r[0][c].toString(), r[1][c].toString()) << c;
    // Each its own number, the template filled alike.
    EXPECT_EQ(r[0]["bzp_numerstring"].toString(), "KW/1/BANK/2025");
    EXPECT_EQ(r[1]["bzp_numerstring"].toString(), "KW/2/BANK/2025");
    EXPECT_EQ(r[1]["bzp_brplp"].toInt(), 2);
    EXPECT_EQ(r[1]["bzp_numernr"].toInt(), 2);
    EXPECT_DOUBLE_EQ(r[1]["bzp_kwota"].toDouble(), 10.0);
}

TEST(NumberTemplate, Placeholders)
{
    struct Case {
        QString tpl, out;
    } cases[] = {
        {"@symbol/@numerek/@rejestr/@rok_kal", "KP/7/BANK/2025"},
        {"@symbol/@miesiac/@rok_kal/@brak", "KP/03/2025"},
        {"@brak/@symbol", "KP"},
        {"@symbol@nieznany", "KP@nieznany"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(erp::ExpandBankNumberTemplate(c.tpl, "KP", 7, QDate(2025, 3, 1), "BANK"), c.out) << c.tpl.toStdString();
    // One call after another, as a statement's records number themselves:
    // each takes its own number, symbol, account and month (nothing of the
    // call before stays), and a placeholder a symbol brings in is expanded
    // as the steps go.
    const struct {
        const char *tpl, *symbol;
        qint64 number;
        QDate day;
        const char *account, *out;
    } calls[] = {
        {"@symbol/@numerek/@miesiac", "KP", 1, QDate(2025, 3, 1), "BANK", "KP/1/03"},
        {"@symbol/@numerek/@miesiac", "KP", 12, QDate(2025, 3, 1), "BANK", "KP/12/03"},
        {"@symbol/@numerek/@miesiac", "KW", 12, QDate(2025, 3, 1), "BANK", "KW/12/03"},
        {"@symbol/@numerek/@miesiac", "KW", 13, QDate(2025, 4, 1), "BANK", "KW/13/04"},
        {"@numerek-@numerek/@rejestr", "KW", 5, QDate(2025, 4, 1), "B2", "5-5/B2"},
        {"@numerek-@numerek/@rejestr", "KW", 6, QDate(2025, 4, 1), "B3", "6-6/B3"},
        {"@symbol/@rejestr", "X@numerek", 8, QDate(2025, 4, 1), "@rok_kal", "X8/@rok_kal"},
        {"@symbol", "\uffff@numerek", 9, QDate(2025, 4, 1), "", "\uffff9"},
        {"stały", "KP", 9, QDate(2025, 4, 1), "", "stały"},
        {"@symbol/@numerek/@miesiac", "KP", 14, QDate(2025, 3, 1), "BANK", "KP/14/03"},
    };
    for (const auto& c : calls)
        EXPECT_EQ(erp::ExpandBankNumberTemplate(QString::fromUtf8(c.tpl), QString::fromUtf8(c.symbol), c.number, c.day,
                                                QString::fromUtf8(c.account)),
                  QString::fromUtf8(c.out))
            << c.tpl << " " << c.number;
    // No template at all stays no text (a NULL column), an empty one an empty text.
    EXPECT_FALSE(erp::ExpandBankNumberTemplate(QLatin1String(""), "KP", 1, QDate(2025, 4, 1), "").isNull());
    EXPECT_TRUE(erp::ExpandBankNumberTemplate(QString(), "KP", 1, QDate(2025, 4, 1), "").isNull());
}

TEST_F(Formats, SettingsFileWithAnEmptyChoiceWritesZero)
{
    TRaZozIz e;
    Wire(e);
    e.BankId = 0;
    e.WybranyKW = -1;
    e.ZapiszUstawienia();
    QFile f(DataDir + "/qz_razoziz.cfg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 kp = login->CreateSession()->CreateObject("CDN.DefinicjeDokumentow")->ItemWhere({{"DDf_Symbol", "KP"}})->ID();
    EXPECT_EQ(f.readAll(), "0\r\n" + QByteArray::number(kp) + "\r\n0\r\n");
    TRaZozIz g;
    Wire(g);
    g.WczytajUstawienia();
    EXPECT_EQ(g.KluczKP(), kp);
    EXPECT_EQ(g.WybranyKW, -1);
}

}  // namespace

namespace {

TEST_F(Formats, TheOpenReportTravelsAsTheCurrentObject)
{
    const QVariant o = erp::FromDescriptor({{"kind", "object"},
                                            {"collection", "CDN.RaportyKB"},
                                            {"ID", 1},
                                            {"connection", company.companyConnStr},
                                            {"operator", company.operatorCode}});
    EXPECT_EQ(erp::GetProperty(o, "ID").toInt(), 1);
    EXPECT_EQ(erp::GetProperty(o, "DataOtw").toDate(), QDate(2025, 3, 1));
    EXPECT_TRUE(erp::GetProperty(o, "NumerPelny").toString().startsWith("RB/"));
}

}  // namespace

namespace {

TEST_F(Formats, CommittedFixturesImport)
{
    struct Case {
        TRodzajPliku kind;
        const char* file;
        int rows;
    } cases[] = {
        {TRodzajPliku::MBiznes, "mbank_mbiznes.csv", 3},   {TRodzajPliku::MultiPlus, "mbank_multiplus.csv", 2},
        {TRodzajPliku::Santander, "santander_euronet.csv", 2}, {TRodzajPliku::IngMt940, "ing_mt940.sta", 2},
        {TRodzajPliku::PkoMt940, "pko_mt940.sta", 2},      {TRodzajPliku::IngOwi1, "ing_owi1.sta", 0},
    };
    int total = 0;
    for (const Case& c : cases) {
        TRaZozIz e;
        Wire(e);
        EXPECT_TRUE(e.Importuj(c.kind, FixturePath(QString("cash/") + c.file))) << c.file << "\n"
                                                                              << memo.join("\n").toStdString();
        total += c.rows;
        EXPECT_EQ(Rows().size(), total) << c.file;
    }
    // ING: the operation booked on 1 April lies outside the March report.
    EXPECT_TRUE(memo.filter("wykonana poza zakresem raportu").size() == 1) << memo.join("\n").toStdString();
}

}  // namespace

// Both payer look-ups by counter-account find the rows the account matches
// as written (the collation's case aside: no blanks, dashes or prefixes
// taken away) and give them in one fixed order: by source, then by every
// column, so that the payer an import takes is always the same one.
TEST_F(Formats, PayerLookUpsByAccountMatchAsWrittenInAFixedOrder)
{
    // Schemes of payers that are not in the company: only the look-ups are asked.
    sprawdzRegulyFirmy = false;
    Exec(R"(
        insert into CDN.Kontrahenci (Knt_KntId, Knt_Kod, Knt_RachunekNr0, Knt_IBAN) values (300, 'R300', '55501', 0);
        insert into CDN.Kontrahenci (Knt_KntId, Knt_Kod, Knt_RachunekNr0, Knt_IBAN) values (250, 'R250', '55501', 1);
        insert into CDN.Kontrahenci (Knt_KntId, Knt_Kod, Knt_RachunekNr0, Knt_PodmiotTyp) values (260, 'R260', '55501', 3);
        insert into CDN.Kontrahenci (Knt_KntId, Knt_Kod, Knt_RachunekNr0) values (270, 'R270', 'PL55502');
        insert into CDN.Kontrahenci (Knt_KntId, Knt_Kod, Knt_RachunekNr0) values (280, 'R280', '55 503');
        insert into CDN.SchematPlatnosci (SPL_SplId, SPL_PodmiotTyp, SPL_PodmiotID, SPL_RachunekNr0) values (40, 1, 9, '55501');
        insert into CDN.SchematPlatnosci (SPL_SplId, SPL_PodmiotTyp, SPL_PodmiotID, SPL_RachunekNr0) values (41, 1, 3, '55501');
        insert into CDN.SchematPlatnosci (SPL_SplId, SPL_PodmiotTyp, SPL_PodmiotID, SPL_RachunekNr0) values (42, 2, 1, '55501');
        insert into CDN.UrzRachunki (URa_UrzId, URa_Lp, URa_RachunekNr0) values (1, 2, '55501');
        insert into CDN.UrzRachunki (URa_UrzId, URa_Lp, URa_RachunekNr0) values (1, 1, '55501');
    )");
    auto wiersze = [](TAdoQuery& q) {
        QStringList l;
        for (q.First(); !q.Eof(); q.Next())
            l << q.AsString("src") + ":" + q.AsString("PodmiotTyp") + ":" + q.AsString("PodmiotID") + ":" +
                     q.AsString("RachunekLp");
        q.First();
        return l.join(' ');
    };
    struct Przypadek {
        const char* konto;
        const char* import;   // SzukajPodmiotuPoRachunku (contractors as payers, MT940 and PDF)
        // SzukajPlatnikaPoRachunku (the payers that are no contractors, asked
        // after the rule of every import found none): a contractor's own
        // account or scheme never answers it.
        const char* platnik;
    };
    const Przypadek przypadki[] = {
        {"55501", "1:1:3:41 1:1:9:40 3:1:250:0 3:1:300:0", "1:2:1:42 2:5:1:1 2:5:1:2 3:3:260:0"},
        {"55 501", "", ""},
        {"555-01", "", ""},
        {"PL55501", "", ""},
        {"55502", "", ""},
        {"pl55502", "3:1:270:0", ""},
        {"PL55502", "3:1:270:0", ""},
        {"55 503", "3:1:280:0", ""},
        {"55503", "", ""},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.konto);
        const bool jest = SzukajPodmiotuPoRachunku(DM->AQ, p.konto);
        EXPECT_EQ(jest, *p.import != 0);
        EXPECT_EQ(jest ? wiersze(DM->AQ) : QString(), QString(p.import));
        const bool platnik = SzukajPlatnikaPoRachunku(p.konto);
        EXPECT_EQ(platnik, *p.platnik != 0);
        EXPECT_EQ(platnik ? wiersze(DM->AQSel) : QString(), QString(p.platnik));
    }
}
