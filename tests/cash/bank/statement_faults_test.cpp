// Statement files whose amounts, balances or framing a careless reader takes
// for something else: each is refused naming its real cause, or read as the
// bank meant it; and the signed amount of every record, however it was
// written into the report.
#include "tests/cash/cash_fixture.h"

#include "platform/erp/demo.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

using namespace cashtest;

namespace {

class StatementFaults : public CashTest {
protected:
    // One import of the kind on the report as the fixture made it.
    TRozliczenieImportu Importuj(TRodzajPliku rodzaj, const QByteArray& bytes, QStringList* memo = nullptr)
    {
        TRaZozIz e;
        e.OnMemo1 = [memo](const QString& t) {
            if (memo)
                *memo << t;
        };
        e.WczytajDaneRaportu(ctx);
        e.SantanderKonto = "29101010100165992223000000";
        e.Importuj(rodzaj, Write(QString("plik%1.sta").arg(++n_), bytes));
        return e.Rozliczenie;
    }
private:
    int n_ = 0;
};

const QStringList kNaglowek = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012", ":60F:C250301PLN1000,00"};

// An amount that is not digits with one decimal comma, or one that no S, N
// or F mark follows, refuses its statement whole, naming the line; in both
// banks' actions. The closing balances are those a reader of the digits
// before the fault would find right, so that only the amount can refuse.
TEST_F(StatementFaults, MalformedAmountsRefuseTheStatementNamingTheLine)
{
    struct Przypadek {
        const char* nazwa;
        QString pole;    // the :61: data of the second operation, ING form
        QString saldo;   // closing balance
        QString powod;   // what the refusal says of the line
    } przypadki[] = {
        {"litera O zamiast zera", "2503060306C1O0,00S034R2", "1201,00",
         "Nie udało się pobrać poprawnej kwoty księgowania: \"1O0,00\""},
        {"dwa przecinki", "2503060306C10,00,00S034R2", "1210,00",
         "Nie udało się pobrać poprawnej kwoty księgowania: \"10,00,00\""},
        {"bez przecinka", "2503060306C100S034R2", "1300,00",
         "Nie udało się pobrać poprawnej kwoty księgowania: \"100\""},
        {"przecinek bez cyfr przed nim", "2503060306C,50S034R2", "1200,50",
         "Nie udało się pobrać poprawnej kwoty księgowania: \",50\""},
        {"trzy miejsca po przecinku", "2503060306C1,005S034R2", "1201,01",
         "Nie udało się pobrać poprawnej kwoty księgowania: \"1,005\""},
        {"bez znacznika typu", "2503060306C100,00034R2", "1300,00",
         "Nie udało się pobrać poprawnej kwoty księgowania: \"100,00034R2\""},
        {"znacznik inny niż S, N, F", "2503060306C100,00X034R2", "1300,00",
         "Brak znacznika typu transakcji (S, N lub F) po kwocie \"100,00\": \"X034\""},
        {"koniec po kwocie", "2503060306C100,00", "1300,00",
         "Brak znacznika typu transakcji (S, N lub F) po kwocie \"100,00\""},
        {"kod typu niepełny", "2503060306C100,00S03", "1300,00",
         "Nie udało się odczytać kodu typu transakcji po znaczniku S: \"03\""},
    };
    for (const bool pko : {false, true}) {
        for (const Przypadek& c : przypadki) {
            SCOPED_TRACE(std::string(pko ? "PKO BP: " : "ING: ") + c.nazwa);
            Exec("delete from CDN.BnkZapisy");
            QString bledne = ":61:" + c.pole;
            if (pko)
                bledne.replace(QRegularExpression("S(?=[0-9])"), "N");
            QStringList l = kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20Wpłata A"};
            if (pko)
                l = Pko(l);
            l << bledne << ":86:034~20Wpłata B" << ":62F:C250331PLN" + c.saldo;
            QStringList memo;
            const TRozliczenieImportu r =
                Importuj(pko ? TRodzajPliku::PkoMt940 : TRodzajPliku::IngMt940, Cp852(l), &memo);
            EXPECT_TRUE(Rows().isEmpty()) << memo.join("\n").toStdString();
            EXPECT_EQ(r.Zaksiegowane(), 0);
            EXPECT_EQ(r.Odrzucone(), 2);
            QString powod = c.powod;
            if (pko)
                powod.replace("znaczniku S", "znaczniku N");
            EXPECT_TRUE(r.TekstOkna().contains("operacja 2 (wiersz 7) nie daje się odczytać: " + powod))
                << r.TekstOkna().toStdString();
            EXPECT_FALSE(r.TekstOkna().contains("nie bilansuje")) << r.TekstOkna().toStdString();
        }
    }
    // The forms the banks do write are read: a whole amount with its comma,
    // and the F mark.
    Exec("delete from CDN.BnkZapisy");
    const TRozliczenieImportu r = Importuj(
        TRodzajPliku::IngMt940, Cp852(kNaglowek + QStringList{":61:2503050305C200,S034R1", ":86:034~20A",
                                                              ":61:2503060306D0,5F020R2", ":86:020~20B",
                                                              ":62F:C250331PLN1199,50"}));
    EXPECT_TRUE(r.Czyste()) << r.TekstOkna().toStdString();
    EXPECT_EQ(Kwoty(), (QList<double>{200, -0.5}));
}

// Through the window, PKO BP: a letter O among the amount's digits is no
// amount of 1,00 booked with the success box; the end box is a warning that
// names the line, and nothing is booked.
TEST_F(StatementFaults, LetterInTheAmountThroughTheWindowShowsTheWarning)
{
    const QString p = Write("pko.sta", Cp852(kNaglowek + QStringList{":61:2503050305C1O0,00N034R1", ":86:034~20Wpłata",
                                                                     ":62F:C250331PLN1001,00"}));
    TFrmRaZozIz w;
    w.show();
    w.debug->setChecked(false);
    ui->fileAnswers = {p};
    ui->filterAnswers = {4};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ASSERT_TRUE(w.ImpMT940pkobp->isEnabled());
    ui->shown.clear();
    QTest::mouseClick(w.ImpMT940pkobp, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    const QString box = ui->shown[0].text;
    EXPECT_TRUE(box.contains("Zaksięgowano: 0")) << box.toStdString();
    EXPECT_TRUE(box.contains("operacja 1 (wiersz 5) nie daje się odczytać: Nie udało się pobrać poprawnej kwoty "
                             "księgowania: \"1O0,00\""))
        << box.toStdString();
    EXPECT_FALSE(box.contains("Przetwarzanie zakończone.")) << box.toStdString();
    EXPECT_TRUE(w.Memo1->toPlainText().contains("odrzucono 1")) << w.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(Rows().isEmpty());
}

// An ING statement that balances with a line of type 940 before its end:
// booked up to that line and said so, never called unbalanced; the balance is
// still the whole statement's.
TEST_F(StatementFaults, IngTypeNineFortyStopsTheStatementAndSaysSo)
{
    const QStringList ops = {":61:2503050305C60,00S034R1",  ":86:034~20Wpłata",
                             ":61:2503060306C0,00S940R2",   ":86:940~20Informacja",
                             ":61:2503070307C70,00S034R3",  ":86:034~20Druga wpłata"};
    QStringList memo;
    TRozliczenieImportu r = Importuj(TRodzajPliku::IngMt940, Cp852(kNaglowek + ops + QStringList{":62F:C250331PLN1130,00"}), &memo);
    EXPECT_EQ(Kwoty(), QList<double>{60}) << memo.join("\n").toStdString();
    EXPECT_EQ(r.Zaksiegowane(), 1);
    EXPECT_EQ(r.Odrzucone(), 2);
    const QString box = r.TekstOkna();
    EXPECT_FALSE(box.contains("nie bilansuje")) << box.toStdString();
    EXPECT_TRUE(box.contains("(wiersz 7): wyciąg kończy się na operacji typu 940 (wiersz 7): ta i dalsze operacje "
                             "wyciągu nie są importowane"))
        << box.toStdString();
    EXPECT_TRUE(box.contains("(wiersz 9): wyciąg kończy się na operacji typu 940")) << box.toStdString();

    // A statement with that line that does not balance is refused whole as such.
    Exec("delete from CDN.BnkZapisy");
    r = Importuj(TRodzajPliku::IngMt940, Cp852(kNaglowek + ops + QStringList{":62F:C250331PLN1060,00"}));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(r.TekstOkna().contains("wyciąg się nie bilansuje: saldo początkowe 1000,00 + operacje 130,00 = "
                                       "1130,00, a saldo końcowe 1060,00"))
        << r.TekstOkna().toStdString();
}

// A balance without its currency cannot be read; it is not a balance of
// another amount.
TEST_F(StatementFaults, BalanceWithoutCurrencyIsUnreadableNotUnbalanced)
{
    const QStringList op = {":61:2503050305C130,00S034R1", ":86:034~20Wpłata"};
    struct Przypadek {
        QStringList plik;
        QString powod;
    } przypadki[] = {
        {kNaglowek + op + QStringList{":62F:C2503311130,00"},
         "Nie udało się odczytać salda końcowego: \"C2503311130,00\""},
        {QStringList{":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012", ":60F:C2503011000,00"} + op +
             QStringList{":62F:C250331PLN1130,00"},
         "Nie udało się odczytać salda początkowego: \"C2503011000,00\""},
        {kNaglowek + op + QStringList{":62F:C250331EUR1130,00"},
         "Waluta salda końcowego (EUR) inna niż salda początkowego (PLN)"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.powod.toStdString());
        const TRozliczenieImportu r = Importuj(TRodzajPliku::IngMt940, Cp852(c.plik));
        EXPECT_TRUE(Rows().isEmpty());
        EXPECT_TRUE(r.TekstOkna().contains(c.powod)) << r.TekstOkna().toStdString();
        EXPECT_FALSE(r.TekstOkna().contains("nie bilansuje")) << r.TekstOkna().toStdString();
        EXPECT_FALSE(r.TekstOkna().contains("innego rachunku")) << r.TekstOkna().toStdString();
    }
}

// A statement in a SWIFT envelope, with or without the transmission's SOH and
// ETX bytes, or after a line that is no statement, is read past its framing
// as public MT940 readers do.
TEST_F(StatementFaults, SwiftEnvelopeAndSohAreReadPast)
{
    const QStringList wyciag =
        kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20Wpłata", ":62F:C250331PLN1200,00"};
    const QStringList drugi = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00013",
                               ":60F:C250331PLN1200,00", ":61:2503310331D50,00S020R2", ":86:020~20Opłata",
                               ":62F:C250331PLN1150,00"};
    const QString koperta = "{1:F01INGBPLPWAXXX0000000000}{2:I940INGBPLPWXXXXN}{4:";
    const QString soh(QChar(0x01)), etx(QChar(0x03));
    struct Przypadek {
        const char* nazwa;
        QStringList plik;
        QList<double> kwoty;
    } przypadki[] = {
        {"koperta", QStringList{koperta} + wyciag + QStringList{"-}"}, {200}},
        {"koperta z blokami 3 i 5", QStringList{koperta.left(koperta.size() - 3) + "{3:{108:ABC}}{4:"} + wyciag +
                                        QStringList{"-}{5:{CHK:123456789ABC}}"},
         {200}},
        {"dwie koperty", QStringList{koperta} + wyciag + QStringList{"-}", koperta} + drugi + QStringList{"-}"},
         {200, -50}},
        {"SOH przed kopertą, ETX po niej", QStringList{soh + koperta} + wyciag + QStringList{"-}" + etx}, {200}},
        {"SOH w osobnym wierszu", QStringList{soh} + wyciag + QStringList{etx}, {200}},
        {"tekst koperty w jej wierszu", QStringList{koperta + kNaglowek[0]} + wyciag.mid(1) + QStringList{"-}"},
         {200}},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Exec("delete from CDN.BnkZapisy");
        QStringList memo;
        const TRozliczenieImportu r = Importuj(TRodzajPliku::IngMt940, Cp852(c.plik), &memo);
        EXPECT_EQ(Kwoty(), c.kwoty) << memo.join("\n").toStdString();
        EXPECT_TRUE(r.Czyste()) << r.TekstOkna().toStdString();
        EXPECT_FALSE(memo.contains("Brak nagłówka MT940.")) << memo.join("\n").toStdString();
    }

    // A line before the ":20:" that is none of these: the warning, and the
    // statement after it read (not one of no account before it).
    Exec("delete from CDN.BnkZapisy");
    QStringList memo;
    TRozliczenieImportu r = Importuj(TRodzajPliku::IngMt940, Cp852(QStringList{"WYCIAG BANKOWY"} + wyciag), &memo);
    EXPECT_TRUE(memo.contains("Brak nagłówka MT940.")) << memo.join("\n").toStdString();
    EXPECT_EQ(Kwoty(), QList<double>{200});
    EXPECT_TRUE(r.Czyste()) << r.TekstOkna().toStdString();

    // A file that ends inside a header: refused for the header line it lacks.
    Exec("delete from CDN.BnkZapisy");
    r = Importuj(TRodzajPliku::IngMt940, Cp852(QStringList{koperta, ":20:MT940", "-}"}));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(r.TekstOkna().contains("Brak numeru konta firmy Użytkownika")) << r.TekstOkna().toStdString();
    EXPECT_FALSE(r.TekstOkna().contains("innego rachunku")) << r.TekstOkna().toStdString();
}

// The records of the three CSV kinds hold their signed amounts as the MT940
// records do, though they are inserted by SQL; and a company made before the
// database derived them gets them for its rows once the stand-in's "init"
// runs over it again.
TEST_F(StatementFaults, CsvRecordsHoldTheirSignedAmounts)
{
    auto sprawdz = [this](const QList<double>& kwoty) {
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), kwoty.size());
        for (int i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(rows[i]["bzp_kwotakierunkowa"].toDouble(), kwoty[i]);
            EXPECT_DOUBLE_EQ(rows[i]["bzp_kwotakierunkowasys"].toDouble(), kwoty[i]);
            EXPECT_DOUBLE_EQ(rows[i]["bzp_kwota"].toDouble(), std::abs(kwoty[i]));
            EXPECT_EQ(rows[i]["bzp_kierunek"].toInt(), kwoty[i] < 0 ? -1 : 1);
        }
    };
    struct Przypadek {
        const char* nazwa;
        TRodzajPliku rodzaj;
        QByteArray plik;
        QList<double> kwoty;
    } przypadki[] = {
        {"mBank MBiznes", TRodzajPliku::MBiznes,
         MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata 1/2025;FIRMA ABC;;1 200,50;0,00;",
                  "2025-03-06;2025-03-06;PRZELEW;Czynsz;FIRMA ABC;;-120,00;0,00;"},
                 "2"),
         {1200.5, -120}},
        {"mBank MultiPlus", TRodzajPliku::MultiPlus,
         MultiPlus({"2025-03-04;2025-03-05;PRZELEW;Zapłata FV 7;FIRMA X;;2 000,00;0;",
                    "2025-03-09;2025-03-10;PRZELEW;Za czynsz;Y;;-300,10;0;"}),
         {2000, -300.1}},
        {"Santander Euronet", TRodzajPliku::Santander,
         EncodeCodePage(QStringLiteral("2;10.00\r\nJAN NOWAK;1234;1234XXXXXXXX5678;12.50;K1;Warszawa;2025-03-03 10:11:12;A;B;;SKLEP 1;\r\n"
                        "ANNA NOWAK;9876;9876XXXXXXXX0000;-2.50;K2;Kraków;2025-03-04 08:00:00;A;C;;SKLEP 2;\r\n"),
                        RowWindows1250),
         {12.5, -2.5}},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Exec("delete from CDN.BnkZapisy");
        const TRozliczenieImportu r = Importuj(c.rodzaj, c.plik);
        EXPECT_EQ(r.Zaksiegowane(), c.kwoty.size()) << r.TekstOkna().toStdString();
        sprawdz(c.kwoty);
    }
    // A record whose direction or amount is changed by SQL follows.
    Exec("update CDN.BnkZapisy set BZp_Kierunek = -1, BZp_Kwota = 7, BZp_KwotaSys = 7 where BZp_BRpLp = "
         "(select min(BZp_BRpLp) from CDN.BnkZapisy)");
    sprawdz({-7, -2.5});

    // A company made before: no derivation in its file, a row written by SQL
    // at 0. The stand-in's "init" over it keeps its rows and mends them.
    Exec("drop trigger CDN.BZpKwotaKierunkowaWstaw");
    Exec("drop trigger CDN.BZpKwotaKierunkowaZmien");
    Exec("update CDN.BnkZapisy set BZp_KwotaKierunkowa = 0, BZp_KwotaKierunkowaSys = 0");
    erp::InitDemoCompany(company.dir, false);
    sprawdz({-7, -2.5});
    Exec("delete from CDN.BnkZapisy");
    Importuj(TRodzajPliku::Santander, przypadki[2].plik);
    sprawdz({12.5, -2.5});
}

}  // namespace

namespace {

// Every amount, balance and date of a CSV row read exactly: one that cannot
// be read, is empty or holds part of a grosz refuses the statement whole,
// naming the field, never booked with a default in its place; and an MT940
// statement whose opening balance cannot be read names each of its
// operations as refused.
TEST_F(StatementFaults, EveryNumberAndDateOfARowIsReadExactlyOrRefusesTheStatement)
{
    const QString dobry = "2025-03-06;2025-03-06;PRZELEW;Czynsz;JAN NOWAK;;10,00;20,00;";
    struct Przypadek {
        TRodzajPliku rodzaj;
        QString wiersz;
        const char* powod;
    };
    const QList<Przypadek> przypadki = {
        {TRodzajPliku::MBiznes, "2025-03-05;2025-03-05;PRZELEW;Czynsz;JAN NOWAK;;10,005;10,00;", "pola #Kwota(10,005)"},
        {TRodzajPliku::MBiznes, "2025-03-05;2025-03-05;PRZELEW;Czynsz;JAN NOWAK;;;10,00;", "pola #Kwota()"},
        {TRodzajPliku::MBiznes, "2025-03-05;2025-03-05;PRZELEW;Czynsz;JAN NOWAK;;10,00;10,0x;", "pola #Saldo po operacji(10,0x)"},
        {TRodzajPliku::MBiznes, "2025-03-05;2025-03-05;PRZELEW;Czynsz;JAN NOWAK;;10,00;;", "pola #Saldo po operacji()"},
        {TRodzajPliku::MBiznes, "2025-03-05;2025-03-05;PRZELEW;Czynsz;JAN NOWAK;;10,00;1.234;", "pola #Saldo po operacji(1.234)"},
        {TRodzajPliku::MBiznes, "2025-03-05;2025-02-30;PRZELEW;Czynsz;JAN NOWAK;;10,00;10,00;", "daty operacji(2025-02-30)"},
        {TRodzajPliku::MultiPlus, ";2025-03-05;PRZELEW;Czynsz;JAN NOWAK;;10,00;10,00;", "daty operacji()"},
        {TRodzajPliku::MultiPlus, "2025-03-05;2025-03-05;PRZELEW;Czynsz;JAN NOWAK;;10,00;10,001;", "pola Saldo po operacji(10,001)"},
        {TRodzajPliku::Santander, "JAN;1234;1234XXXXXXXX5678;12.505;K1;Łódź;2025-03-03 10:11:12;A;B;;SKLEP;", "pola Kwota(12.505)"},
        {TRodzajPliku::Santander, "JAN;1234;1234XXXXXXXX5678;12.50;K1;Łódź;2025-03-03 25:11:12;A;B;;SKLEP;", "czasu operacji"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.wiersz.toStdString());
        QByteArray plik;
        if (c.rodzaj == TRodzajPliku::MBiznes)
            plik = MBiznes({c.wiersz, dobry}, "2");
        else if (c.rodzaj == TRodzajPliku::MultiPlus)
            plik = MultiPlus({c.wiersz, dobry});
        else
            plik = Santander({c.wiersz, "ANNA;9876;9876XXXXXXXX0000;7.50;K2;Łódź;2025-03-04 08:00:00;A;C;;SKLEP;"});
        const TRozliczenieImportu r = Importuj(c.rodzaj, plik);
        EXPECT_EQ(r.Zaksiegowane(), 0) << r.Linie().join('\n').toStdString();
        EXPECT_EQ(r.Odrzucone(), 2) << r.Linie().join('\n').toStdString();
        ASSERT_FALSE(r.ListaOdrzuconych().isEmpty());
        EXPECT_TRUE(r.ListaOdrzuconych().first().Powod.contains(c.powod))
            << r.ListaOdrzuconych().first().Powod.toStdString();
        EXPECT_TRUE(Rows().isEmpty());
    }
    // MT940: the opening balance with part of a grosz.
    const TRozliczenieImportu r = Importuj(
        TRodzajPliku::IngMt940, Cp852({":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012",
                                       ":60F:C250301PLN1000,005", ":61:2503050305C100,00S034R1", ":86:034~20A",
                                       ":62F:C250331PLN1100,00"}));
    EXPECT_EQ(r.Przeczytane(), 1) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(r.Odrzucone(), 1) << r.Linie().join('\n').toStdString();
    ASSERT_FALSE(r.ListaOdrzuconych().isEmpty());
    EXPECT_TRUE(r.ListaOdrzuconych().first().Powod.contains("Nie udało się odczytać salda początkowego"))
        << r.ListaOdrzuconych().first().Powod.toStdString();
    EXPECT_TRUE(Rows().isEmpty());
}

}  // namespace
