// Two operations or statements that share what a careless key shares (a
// statement number, a day, an amount, a title) and differ in what makes them
// two (another day or balance, another counter-account, another card, another
// payer) are both booked, in every statement kind; a run of the same files
// again books nothing and counts them as already there, also after the
// payer was entered on a contractor (or taken off one) between two files.
// On a company database made by the ERP stand-in.
#include "tests/cash/cash_fixture.h"

#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "tests/support/otherprogram.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace cashtest;

namespace {

const QString kRachunek = QStringLiteral(":25:/PL12114020040000310276543210");

// One ING statement: number, opening day (yymmdd), opening balance, its
// operations (":61:" and ":86:" lines) and closing balance.
QStringList Wyciag(const QString& numer, const QString& dzien, const QString& otwarcie, const QStringList& operacje,
                   const QString& zamkniecie)
{
    return QStringList{":20:MT940", kRachunek, ":28C:" + numer, ":60F:C" + dzien + "PLN" + otwarcie} + operacje +
           QStringList{":62F:C" + dzien + "PLN" + zamkniecie};
}

// Two statements that the bank numbers alike (":28C:0" on each): 5,00 in on
// the 3rd of March, 7,00 in on the 4th.
QStringList DwaWyciagiZero()
{
    return Wyciag("0", "250303", "1000,00", {":61:2503030303C5,00S034R1", ":86:034~20Wpłata A~32JAN NOWAK"}, "1005,00") +
           Wyciag("0", "250304", "1005,00", {":61:2503040304C7,00S034R2", ":86:034~20Wpłata B~32ANNA NOWAK"}, "1012,00");
}

// The statement's lines in the bank's code page with LF line ends: the same
// statement in other bytes than Cp852 gives.
QByteArray Lf(const QStringList& lines)
{
    return ConvertPolishChars(EncodeCodePage(lines.join("\n") + "\n", RowWindows1250), RowWindows1250, RowCP852);
}

const QStringList kKarta = {":61:2503050305D12,50S073R1", ":86:073~20Karta sklep~3899888877776666555544443333~32SKLEP"};

class BankTwins : public CashTest {
protected:
    TRozliczenieImportu Importuj(TRodzajPliku rodzaj, const QString& plik)
    {
        TRaZozIz e;
        QStringList memo;
        e.OnMemo1 = [&memo](const QString& t) { memo << t; };
        e.WczytajDaneRaportu(ctx);
        e.SantanderKonto = "29101010100165992223000000";
        e.Importuj(rodzaj, plik);
        memo_ = memo;
        return e.Rozliczenie;
    }
    QStringList memo_;
};

// Each case: the files of one kind, imported one after another (each with
// what it must book and find already there), and the amounts the report then
// holds; every file run once more books nothing.
TEST_F(BankTwins, EveryStatementKindBooksBothTwinsAndARerunNothing)
{
    struct Plik {
        QByteArray bajty;
        int ksiegowane;
        int juzByly;
        QString przed = {};  // what changes in the company before the file is read
    };
    struct Przypadek {
        const char* nazwa;
        TRodzajPliku rodzaj;
        QList<Plik> pliki;
        QList<double> kwoty;
    };
    const QList<Przypadek> przypadki = {
        {"ING: two statements numbered 0 in one file, on two days",
         TRodzajPliku::IngMt940,
         {{Cp852(DwaWyciagiZero()), 2, 0}},
         {5, 7}},
        {"PKO BP: the same",
         TRodzajPliku::PkoMt940,
         {{Cp852(Pko(DwaWyciagiZero())), 2, 0}},
         {5, 7}},
        {"ING: two statements of one number and one day, the same card payment in each",
         TRodzajPliku::IngMt940,
         {{Cp852(Wyciag("0", "250305", "1000,00", kKarta, "987,50") + Wyciag("0", "250305", "987,50", kKarta, "975,00")),
           2, 0}},
         {-12.5, -12.5}},
        {"ING: statements numbered 0 in two files",
         TRodzajPliku::IngMt940,
         {{Cp852(DwaWyciagiZero().mid(0, 7)), 1, 0}, {Cp852(DwaWyciagiZero().mid(7)), 1, 0}},
         {5, 7}},
        {"ING: a statement of the file booked before in a file of its own, then the file",
         TRodzajPliku::IngMt940,
         {{Cp852(DwaWyciagiZero().mid(0, 7)), 1, 0}, {Cp852(DwaWyciagiZero()), 1, 1}},
         {5, 7}},
        {"ING: two files of one day, each a cash payment of one amount and title by a stranger",
         TRodzajPliku::IngMt940,
         {{Cp852(Wyciag("1", "250305", "1000,00", {":61:2503050305C50,00S034R1", ":86:034~20Czynsz~32JAN KOWALSKI"},
                        "1050,00")),
           1, 0},
          {Cp852(Wyciag("2", "250305", "1050,00", {":61:2503050305C50,00S034R2", ":86:034~20Czynsz~32ANNA NOWAK"},
                        "1100,00")),
           1, 0},
          // Both again in a file of the day: nothing new.
          {Cp852(Wyciag("3", "250305", "1000,00",
                        {":61:2503050305C50,00S034R1", ":86:034~20Czynsz~32JAN KOWALSKI",
                         ":61:2503050305C50,00S034R2", ":86:034~20Czynsz~32ANNA NOWAK"},
                        "1100,00")),
           0, 2}},
         {50, 50}},
        {"mBank: two files of one day, each a payment of one amount and title by a stranger without an account",
         TRodzajPliku::MBiznes,
         {{MBiznes({"2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;JAN KOWALSKI;;50,00;0,00;"}, "1"), 1, 0},
          {MBiznes({"2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;ANNA NOWAK;;50,00;0,00;"}, "1"), 1, 0},
          {MBiznes({"2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;JAN KOWALSKI;;50,00;0,00;",
                    "2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;ANNA NOWAK;;50,00;0,00;"},
                   "2"),
           0, 2}},
         {50, 50}},
        {"mBank MultiPlus: the same",
         TRodzajPliku::MultiPlus,
         {{MultiPlus({"2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;JAN KOWALSKI;;50,00;0;"}), 1, 0},
          {MultiPlus({"2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;ANNA NOWAK;;50,00;0;"}), 1, 0},
          {MultiPlus({"2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;JAN KOWALSKI;;50,00;0;",
                      "2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;ANNA NOWAK;;50,00;0;"}),
           0, 2}},
         {50, 50}},
        {"ING: a stranger's payment from an account, then the account entered on a contractor",
         TRodzajPliku::IngMt940,
         {{Cp852(Wyciag("1", "250305", "1000,00",
                        {":61:2503050305C50,00S034R1", ":86:034~20Czynsz~2955666677778888999900001111~32JAN KOWALSKI"},
                        "1050,00")),
           1, 0},
          {Cp852(Wyciag("2", "250305", "1000,00",
                        {":61:2503050305C50,00S034R1", ":86:034~20Czynsz~2955666677778888999900001111~32JAN KOWALSKI"},
                        "1050,00")),
           0, 1, "update CDN.Kontrahenci set Knt_RachunekNr0 = '55666677778888999900001111' where Knt_Kod = 'ABC'"}},
         {50}},
        {"ING: a contractor's payment from its account, then the account taken off the contractor",
         TRodzajPliku::IngMt940,
         {{Cp852(Wyciag("1", "250305", "1000,00",
                        {":61:2503050305C50,00S034R1", ":86:034~20Czynsz~2911222233334444555566667777~32FIRMA ABC"},
                        "1050,00")),
           1, 0},
          {Cp852(Wyciag("2", "250305", "1000,00",
                        {":61:2503050305C50,00S034R1", ":86:034~20Czynsz~2911222233334444555566667777~32FIRMA ABC"},
                        "1050,00")),
           0, 1, "update CDN.Kontrahenci set Knt_RachunekNr0 = '' where Knt_Kod = 'ABC'"}},
         {50}},
        {"ING: a stranger's payment with a SIMP id, then the id entered on a contractor",
         TRodzajPliku::IngMt940,
         {{Cp852(Wyciag("1", "250305", "1000,00", {":61:2503050305C50,00S034R1//SIMP777", ":86:034~20Czynsz~32JAN KOWALSKI"},
                        "1050,00")),
           1, 0},
          {Cp852(Wyciag("2", "250305", "1000,00", {":61:2503050305C50,00S034R1//SIMP777", ":86:034~20Czynsz~32JAN KOWALSKI"},
                        "1050,00")),
           0, 1, "update CDN.Kontrahenci set Knt_Zezwolenie = 'SIMP777' where Knt_Kod = 'ABC'"}},
         {50}},
        {"ING: a contractor's payment by its SIMP id without an account, then the id taken off the contractor"
         " and the statement read again with one more operation",
         TRodzajPliku::IngMt940,
         {{Cp852(Wyciag("1", "250305", "1000,00", {":61:2503050305C50,00S034R1//SIMP123", ":86:034~20Czynsz~32FIRMA ABC"},
                        "1050,00")),
           1, 0},
          {Cp852(Wyciag("1", "250305", "1000,00",
                        {":61:2503050305C50,00S034R1//SIMP123", ":86:034~20Czynsz~32FIRMA ABC",
                         ":61:2503060306C7,00S034R2", ":86:034~20Odsetki~32JAN NOWAK"},
                        "1057,00")),
           1, 1, "update CDN.Kontrahenci set Knt_Zezwolenie = '' where Knt_Kod = 'ABC'"}},
         {50, 7}},
        {"ING: a payment of nobody named, without an account, in two files",
         TRodzajPliku::IngMt940,
         {{Cp852(Wyciag("1", "250305", "1000,00", {":61:2503050305C50,00S034R1", ":86:034~20Czynsz"}, "1050,00")), 1, 0},
          {Cp852(Wyciag("2", "250305", "1000,00", {":61:2503050305C50,00S034R1", ":86:034~20Czynsz"}, "1050,00")), 0, 1}},
         {50}},
        {"mBank: one day, amount and title, two counter-accounts",
         TRodzajPliku::MBiznes,
         {{MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata FV 1/2025;FIRMA A;11222233334444555566667777;10,00;0,00;",
                    "2025-03-05;2025-03-05;PRZELEW;Zapłata FV 1/2025;FIRMA B;99888877776666555544443333;10,00;0,00;"},
                   "2"),
           2, 0}},
         {10, 10}},
        {"mBank MultiPlus: the same",
         TRodzajPliku::MultiPlus,
         {{MultiPlus({"2025-03-05;2025-03-05;PRZELEW;Zapłata FV 1/2025;FIRMA A;'11222233334444555566667777';10,00;0;",
                      "2025-03-05;2025-03-05;PRZELEW;Zapłata FV 1/2025;FIRMA B;'99888877776666555544443333';10,00;0;"}),
           2, 0}},
         {10, 10}},
        {"Santander: one day and amount, two cards",
         TRodzajPliku::Santander,
         {{Santander({"JAN NOWAK;1234;1234XXXXXXXX5678;12.50;K1;Warszawa;2025-03-03 10:11:12;A;B;;SKLEP 1;",
                      "ANNA NOWAK;9876;9876XXXXXXXX0000;12.50;K1;Warszawa;2025-03-03 10:11:12;A;B;;SKLEP 1;"}),
           2, 0}},
         {12.5, 12.5}},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Exec("delete from CDN.BnkZapisy");
        Exec("update CDN.Kontrahenci set Knt_RachunekNr0 = '11222233334444555566667777', Knt_Zezwolenie = 'SIMP123'"
             " where Knt_Kod = 'ABC'");
        QStringList sciezki;
        for (int i = 0; i < c.pliki.size(); ++i) {
            SCOPED_TRACE(i);
            if (!c.pliki[i].przed.isEmpty())
                Exec(c.pliki[i].przed);
            sciezki << Write(QString("plik%1_%2.sta").arg(&c - przypadki.data()).arg(i), c.pliki[i].bajty);
            const TRozliczenieImportu r = Importuj(c.rodzaj, sciezki.last());
            const std::string konto = r.Linie().join('\n').toStdString() + "\n" + memo_.join('\n').toStdString();
            EXPECT_EQ(r.Zaksiegowane(), c.pliki[i].ksiegowane) << konto;
            EXPECT_EQ(r.JuzBylo(), c.pliki[i].juzByly) << konto;
            EXPECT_EQ(r.Odrzucone(), 0) << konto;
            EXPECT_TRUE(r.Czyste()) << konto;
        }
        EXPECT_EQ(Kwoty(), c.kwoty);
        for (int i = 0; i < c.pliki.size(); ++i) {
            SCOPED_TRACE("again " + std::to_string(i));
            const TRozliczenieImportu r = Importuj(c.rodzaj, sciezki[i]);
            EXPECT_EQ(r.Zaksiegowane(), 0) << r.Linie().join('\n').toStdString();
            EXPECT_EQ(r.JuzBylo(), c.pliki[i].ksiegowane + c.pliki[i].juzByly) << r.Linie().join('\n').toStdString();
        }
        EXPECT_EQ(Kwoty(), c.kwoty);
    }
}

// The sample statement 00001 pays 250,50 to an office supplier on the 7th;
// the next statement 00002, whose opening balance continues the first's
// closing, pays the same payee 250,50 again that day with the same title:
// another bank reference, or none at all ("NONREF", "NOTPROVIDED": another
// balance after it). Both
// payments are booked through the window, one file after the other, and the
// report holds what the statements hold; either statement read again, or
// both in one export that overlaps them, books nothing.
TEST_F(BankTwins, AnEqualPaymentOfTheNextStatementIsBookedThroughTheWindow)
{
    const QString zakup = ":86:020~20Zakup materiałów biurowych~32BIURO-ŁÓDŹ SP. Z O.O.~3811111111111111111111111111";
    for (const auto& [pierwsza, druga] :
         {std::pair{"REF0002", "REF0003"}, std::pair{"NONREF", "NONREF"}, std::pair{"NOTPROVIDED", "NOTPROVIDED"}}) {
        SCOPED_TRACE(druga);
        Exec("delete from CDN.BnkZapisy");
        const QStringList w1 =
            Wyciag("00001", "250307", "1000,00",
                   {":61:2503030303C1476,00S034REF0001//",
                    ":86:034~00SIMP~20Zapłata za FS/1/03/2025~32PIEKARNIA ZŁOTY KŁOS~38796000348700000000000000",
                    ":61:2503070307D250,50S020" + QString(pierwsza), zakup},
                   "2225,50");
        const QStringList w2 =
            Wyciag("00002", "250307", "2225,50", {":61:2503070307D250,50S020" + QString(druga), zakup}, "1975,00");
        auto okno = [&](const QString& plik, const char* rozliczenie) {
            TFrmRaZozIz w;
            w.show();
            ui->fileAnswers = {plik};
            ui->filterAnswers = {int(TRodzajPliku::IngMt940)};
            QTest::mouseClick(w.Button1, Qt::LeftButton);
            ui->shown.clear();
            QTest::mouseClick(w.ImpINGMT940, Qt::LeftButton);
            const QString memo = w.Memo1->toPlainText();
            EXPECT_TRUE(memo.contains(rozliczenie)) << memo.toStdString();
            ASSERT_FALSE(ui->shown.isEmpty());
            EXPECT_TRUE(ui->shown.last().text.contains("Przetwarzanie zakończone.")) << ui->shown.last().text.toStdString();
        };
        okno(Write("wyciag1.sta", Cp852(w1)),
             "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 0.");
        okno(Write("wyciag2.sta", Cp852(w2)),
             "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, zmieniono 0.");
        EXPECT_EQ(Kwoty(), (QList<double>{1476, -250.5, -250.5}));
        // The report's records add up to the bank's balances.
        EXPECT_DOUBLE_EQ(Scalar("select sum(BZp_KwotaKierunkowa) from CDN.BnkZapisy").toDouble(), 1975.0 - 1000.0);
        // The two statements in one export, and the second again with other
        // line ends: nothing new.
        okno(Write("oba.sta", Cp852(w1 + w2)),
             "Rozliczenie importu: przeczytano 3, zaksięgowano 0, już były 3, odrzucono 0, zmieniono 0.");
        okno(Write("wyciag2 lf.sta", Lf(w2)),
             "Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 1, odrzucono 0, zmieniono 0.");
        EXPECT_EQ(Kwoty().size(), 3);
    }
}

// A company made before the records kept their identity: the stand-in adds
// the column when it prepares the company again, and the records booked
// before (no identity kept) are still found when the same statements come
// again in another export, in every statement kind; the records booked now
// keep their identity.
TEST_F(BankTwins, RecordsBookedBeforeIdentitiesWereKeptAreStillAlreadyThere)
{
    struct Przypadek {
        const char* nazwa;
        TRodzajPliku rodzaj;
        QByteArray plik, inny;
        int ile;
    };
    const QStringList ing = Wyciag("1", "250305", "1000,00",
                                   {":61:2503050305C50,00S034R1", ":86:034~20Czynsz~32JAN KOWALSKI",
                                    ":61:2503050305D12,50S073NONREF", ":86:073~20Karta sklep~32SKLEP"},
                                   "1037,50");
    const QStringList mb = {"2025-03-05;2025-03-05;WPŁATA;Czynsz marzec;JAN KOWALSKI;;50,00;50,00;",
                            "2025-03-06;2025-03-06;PRZELEW;Zapłata FV 1/2025;FIRMA A;11222233334444555566667777;10,00;60,00;"};
    const QStringList san = {"JAN NOWAK;1234;1234XXXXXXXX5678;12.50;K1;Warszawa;2025-03-03 10:11:12;A;B;;SKLEP 1;"};
    const QList<Przypadek> przypadki = {
        {"ING", TRodzajPliku::IngMt940, Cp852(ing), Lf(ing), 2},
        {"mBank", TRodzajPliku::MBiznes, MBiznes(mb, "2"), MBiznes(mb, "2") + ";\r\n", 2},
        {"MultiPlus", TRodzajPliku::MultiPlus, MultiPlus(mb), MultiPlus({mb[1], mb[0]}), 2},
        {"Santander", TRodzajPliku::Santander, Santander(san), Santander(san).replace("\r\n", "\n"), 1},
    };
    // The company as an earlier version left it: no identity column.
    DM->AC.Close();
    ASSERT_EQ(otherprogram::Exec(company.companyPath, "drop trigger BZpKwotaKierunkowaWstaw;"
                                                      " drop trigger BZpKwotaKierunkowaZmien;"
                                                      " alter table BnkZapisy drop column BZp_Tozsamosc"),
              QString());
    company = erp::InitDemoCompany(data.path() + "/optima", false);
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Exec("delete from CDN.BnkZapisy");
        EXPECT_EQ(Importuj(c.rodzaj, Write("stary.csv", c.plik)).Zaksiegowane(), c.ile);
        EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy where BZp_Tozsamosc <> ''").toInt(), c.ile);
        // What an earlier version kept: no identity.
        Exec("update CDN.BnkZapisy set BZp_Tozsamosc = ''");
        const TRozliczenieImportu r = Importuj(c.rodzaj, Write("inny.csv", c.inny));
        EXPECT_EQ(r.Zaksiegowane(), 0) << r.Linie().join('\n').toStdString() << memo_.join('\n').toStdString();
        EXPECT_EQ(r.JuzBylo(), c.ile) << r.Linie().join('\n').toStdString();
    }
}

// The register keeps knowing a statement by its number and account, as it
// did before statements of one number were told apart: the first statement
// of that number in a file is still recorded so, and a file whose second
// statement an earlier run lost (counted then as already there) books just
// that one now.
TEST_F(BankTwins, TheFirstStatementOfANumberKeepsTheIdentityEarlierRunsStored)
{
    const QString plik = Write("zero.sta", Cp852(DwaWyciagiZero()));
    EXPECT_EQ(Importuj(TRodzajPliku::IngMt940, plik).Zaksiegowane(), 2);
    EXPECT_EQ(Scalar("select count(*) from CDN.QZ_ImportyPlikow where QIP_Czesc = "
                     "'wyciąg 0 rachunku 12114020040000310276543210'")
                  .toInt(),
              1);
    // What an earlier run left: the first statement alone.
    Exec("delete from CDN.BnkZapisy where BZp_DataDok >= '2025-03-04'");
    Exec("delete from CDN.QZ_ImportyPlikow where QIP_Czesc <> 'wyciąg 0 rachunku 12114020040000310276543210'");
    const TRozliczenieImportu r = Importuj(TRodzajPliku::IngMt940, plik);
    EXPECT_EQ(r.Zaksiegowane(), 1) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(r.JuzBylo(), 1) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(Kwoty(), (QList<double>{5, 7}));
}

}  // namespace
