// Statements of a currency account: each record carries the account's rate,
// its type and the operation's day, and its amount in złoty at that rate; an
// account that keeps no rate type or no rate refuses the statement before
// anything of it is booked, naming the account and what to set, in every
// statement kind that names its currency, and the window's end box warns.
#include "tests/cash/cash_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace cashtest;

namespace {

const QString kNbp = QStringLiteral("(select WKu_WKuID from CDN.TypyKursowWalut where WKu_Symbol = 'NBP')");

QByteArray WEuro(QByteArray csv)
{
    return csv.replace("\r\nPLN;\r\n", "\r\nEUR;\r\n");
}

class StatementRate : public CashTest {
protected:
    TRozliczenieImportu Importuj(TRodzajPliku rodzaj, const QString& plik)
    {
        TRaZozIz e;
        e.WczytajDaneRaportu(ctx);
        e.Importuj(rodzaj, plik);
        return e.Rozliczenie;
    }
};

TEST_F(StatementRate, ACurrencyAccountBooksAtItsRateOrRefusesTheStatement)
{
    struct Przypadek {
        const char* nazwa;
        TRodzajPliku rodzaj;
        QByteArray plik;
    };
    const QList<Przypadek> przypadki = {
        {"ING", TRodzajPliku::IngMt940,
         Cp852({":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00001", ":60F:C250301EUR1000,00",
                ":61:2503050305C100,00S034REF1", ":86:034~20Faktura 1~32JAN NOWAK",
                ":61:2503060306D20,50S034REF2", ":86:034~20Opłata~32SKLEP", ":62F:C250306EUR1079,50"})},
        {"mBank", TRodzajPliku::MBiznes,
         WEuro(MBiznes({"2025-03-05;2025-03-05;PRZELEW;Faktura 1;JAN NOWAK;;100,00;100,00;",
                        "2025-03-06;2025-03-06;PRZELEW;Opłata;SKLEP;;-20,50;79,50;"},
                       "2"))},
        {"MultiPlus", TRodzajPliku::MultiPlus,
         WEuro(MultiPlus({"2025-03-05;2025-03-05;PRZELEW;Faktura 1;JAN NOWAK;;100,00;100,00;",
                          "2025-03-06;2025-03-06;PRZELEW;Opłata;SKLEP;;-20,50;79,50;"}))},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Exec("delete from CDN.BnkZapisy");
        const QString plik = Write("euro.txt", c.plik);
        // Without a rate type, and with a type the company lacks: nothing
        // booked, each operation refused naming the account.
        for (const QString& typ : {QString("0"), QString("999")}) {
            Exec("update CDN.BnkRachunki set BRa_Waluta = 'EUR', BRa_KursL = 1, BRa_KursM = 1, BRa_KursNumer = " + typ +
                 " where BRa_Symbol = 'BANK'");
            const TRozliczenieImportu r = Importuj(c.rodzaj, plik);
            EXPECT_EQ(r.Zaksiegowane(), 0) << r.Linie().join('\n').toStdString();
            EXPECT_EQ(r.Odrzucone(), 2) << r.Linie().join('\n').toStdString();
            ASSERT_FALSE(r.ListaOdrzuconych().isEmpty());
            EXPECT_TRUE(r.ListaOdrzuconych().first().Powod.startsWith("Rachunek BANK (waluta EUR)"))
                << r.ListaOdrzuconych().first().Powod.toStdString();
            EXPECT_TRUE(r.ListaOdrzuconych().first().Powod.contains("ustaw tam typ kursu waluty"));
            EXPECT_NE(r.TekstOkna(), "Przetwarzanie zakończone.");
            EXPECT_TRUE(Rows().isEmpty());
        }
        // With its rate and type: booked at them, on the operation's day.
        Exec("update CDN.BnkRachunki set BRa_KursL = 4.2954, BRa_KursNumer = " + kNbp + " where BRa_Symbol = 'BANK'");
        const TRozliczenieImportu r = Importuj(c.rodzaj, plik);
        EXPECT_EQ(r.Zaksiegowane(), 2) << r.Linie().join('\n').toStdString();
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0]["bzp_waluta"].toString(), "EUR");
        EXPECT_DOUBLE_EQ(rows[0]["bzp_kursl"].toDouble(), 4.2954);
        EXPECT_EQ(rows[0]["bzp_kursnumer"].toInt(), Scalar("select " + kNbp).toInt());
        EXPECT_DOUBLE_EQ(rows[0]["bzp_kwotasys"].toDouble(), 429.54);
        EXPECT_DOUBLE_EQ(rows[1]["bzp_kwotasys"].toDouble(), 88.06);
        EXPECT_EQ(rows[1]["bzp_datakur"].toString().left(10), "2025-03-06");
    }
}

// Through the window: the end box is a warning that names the account.
TEST_F(StatementRate, TheWindowWarnsOfAnAccountWithoutItsRate)
{
    Exec("update CDN.BnkRachunki set BRa_Waluta = 'CHF', BRa_KursL = 1, BRa_KursM = 1, BRa_KursNumer = 0"
         " where BRa_Symbol = 'BANK'");
    const QString p = Write("chf.sta", Cp852({":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00001",
                                             ":60F:C250301CHF1000,00", ":61:2503050305C100,00S034REF1",
                                             ":86:034~20Faktura 1~32JAN NOWAK", ":62F:C250305CHF1100,00"}));
    TFrmRaZozIz w;
    w.show();
    ui->fileAnswers = {p};
    ui->filterAnswers = {int(TRodzajPliku::IngMt940)};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ui->shown.clear();
    QTest::mouseClick(w.ImpINGMT940, Qt::LeftButton);
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown.last().text.contains("Rachunek BANK (waluta CHF) nie ma typu kursu waluty"))
        << ui->shown.last().text.toStdString();
    EXPECT_TRUE(w.Memo1->toPlainText().contains("odrzucono 1")) << w.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(Rows().isEmpty());
}

}  // namespace
