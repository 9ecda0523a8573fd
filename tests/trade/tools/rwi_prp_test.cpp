// The RWI from stock and the proportional discounts on a company made as
// "optima-sim init" makes it, read back by SQL.
#include "tests/trade/tradetest.h"
#include "trade/tools/genrwi.h"
#include "trade/tools/prp.h"

#include "core/textutils.h"
#include "platform/db/dberror.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tradetest;

namespace {

class RwiTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        erp::SeedDemoPozycje(company);
        e.OnStatus = [this](const QString& t) { log << t; };
        e.OnKomunikat = [this](const QString& t) { komunikaty << t; };
    }
    TGenRwiEngine e;
    QStringList log, komunikaty;
};

TEST_F(RwiTest, StockOfTheWarehouseBecomesABufferedRwiWithFractionalQuantities)
{
    EXPECT_EQ(e.Magazyny(), (QStringList{"MAGAZYN", "PRZELEWOWE"}));
    const int mag = e.IdMagazynu("MAGAZYN");
    ASSERT_GT(mag, 0);
    QStringList lines;
    ASSERT_TRUE(e.sprawdzStany(mag, lines));
    EXPECT_EQ(lines, (QStringList{"HERB100,5.5", "KAWA250,12"}));
    EXPECT_TRUE(log.contains("Numer Mag:" + QString::number(mag)));
    // A code that is another goods' EAN is still the goods of that code.
    Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN) values ('INNY', 'Inny', 'KAWA250');");
    lines << "BRAK,1" << "bez przecinka";
    const qint64 id = e.DodajPozycjeDokumentu(lines, "MAGAZYN", true);
    ASSERT_GT(id, 0) << log.join('\n').toStdString();
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(Rows("select TrN_Rodzaj, TrN_TypDokumentu, TrN_Bufor, TrN_NumerPelny, Knt_Kod, TrN_MagZrdId from"
                   " CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID where TrN_TrNID = " +
                   QString::number(id)),
              QStringList{"304000|304|1|RWI/1/" + year + "|!NIEOKREŚLONY!|" + QString::number(mag)});
    EXPECT_EQ(Rows("select TrE_Lp, TrE_TwrKod, TrE_Ilosc, TrE_MagId from CDN.TraElem where TrE_TrNId = " +
                   QString::number(id) + " order by TrE_Lp"),
              (QStringList{"1|HERB100|5.5|" + QString::number(mag), "2|KAWA250|12|" + QString::number(mag)}));
    EXPECT_TRUE(log.contains("Uwaga: brak w Optimie towaru o tym kodzie (oraz kodzie EAN) \"BRAK\" - pozycja NIE "
                             "zostanie dodana."));
    EXPECT_TRUE(log.contains("Uwaga: brak w Optimie towaru o tym kodzie (oraz kodzie EAN) \"\" - pozycja NIE "
                             "zostanie dodana."));
    EXPECT_TRUE(log.contains("Skończono dodawać pozycje do dok. RWI/1/" + year));
    // Unknown goods are refused in the account with their line of the list.
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 2);
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 2);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Co, "pozycja \"BRAK\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 3);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[1].Wiersz, 4);
}

// A release is made on the contractor without data; a company without it is
// told so in Polish, and nothing is written.
TEST_F(RwiTest, WithoutTheContractorWithoutDataNothingIsReleased)
{
    Exec("update CDN.Kontrahenci set Knt_Kod = 'OGOLNY' where Knt_Kod = '!NIEOKREŚLONY!'");
    EXPECT_EQ(e.DodajPozycjeDokumentu({"HERB100,5.5"}, "MAGAZYN", true), 0);
    ASSERT_EQ(komunikaty.size(), 1);
    EXPECT_TRUE(komunikaty[0].contains("Brak w Optimie kontrahenta \"!NIEOKREŚLONY!\", na którym powstaje dokument RWI"))
        << komunikaty[0].toStdString();
    EXPECT_FALSE(komunikaty[0].contains("Knt_Kod")) << komunikaty[0].toStdString();
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag where TrN_TypDokumentu = 304"), QStringList{"0"});
    Exec("update CDN.Kontrahenci set Knt_Kod = '!NIEOKREŚLONY!' where Knt_Kod = 'OGOLNY'");
    EXPECT_GT(e.DodajPozycjeDokumentu({"HERB100,5.5"}, "MAGAZYN", true), 0);
}

// The release names no prices: each position takes its goods' purchase price
// from the price list (HERB100 7.20, KAWA250 14.00), not a sales price, which
// would overstate what the release cost.
TEST_F(RwiTest, ReleasedPositionsArePricedFromTheGoodsPriceList)
{
    const qint64 id = e.DodajPozycjeDokumentu({"HERB100,5.5", "KAWA250,12"}, "MAGAZYN", true);
    ASSERT_GT(id, 0) << log.join('\n').toStdString();
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_CenaT, TrE_WartoscNetto from CDN.TraElem where TrE_TrNId = " +
                   QString::number(id) + " order by TrE_Lp"),
              (QStringList{"HERB100|7.2|39.6", "KAWA250|14|168"}));
    EXPECT_EQ(Rows("select TrN_RazemNetto from CDN.TraNag where TrN_TrNID = " + QString::number(id)),
              QStringList{"207.6"});
}

// The same stock released again while the first release waits in the buffer
// would release the goods twice: its lines are already there. Once the stock
// changes (or for another warehouse) a release is a new one.
TEST_F(RwiTest, SameStockWhileTheFirstReleaseIsBufferedIsAlreadyThere)
{
    const QStringList lines{"HERB100,5.5", "KAWA250,12"};
    ASSERT_GT(e.DodajPozycjeDokumentu(lines, "MAGAZYN", true), 0);
    EXPECT_EQ(e.DodajPozycjeDokumentu({"KAWA250,12", "", "HERB100,5.5"}, "MAGAZYN", true), 0);
    EXPECT_EQ(e.Rozliczenie.JuzBylo(), 2);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    const QString year = QString::number(QDate::currentDate().year());
    ASSERT_EQ(e.Rozliczenie.ListaJuzBylo().size(), 2);
    EXPECT_EQ(e.Rozliczenie.ListaJuzBylo()[1].Powod, "na dokumencie RWI/1/" + year + " w buforze");
    EXPECT_EQ(e.Rozliczenie.ListaJuzBylo()[1].Wiersz, 3);
    EXPECT_GT(e.DodajPozycjeDokumentu({"HERB100,5.5", "KAWA250,11"}, "MAGAZYN", true), 0);
    EXPECT_GT(e.DodajPozycjeDokumentu(lines, "PRZELEWOWE", true), 0);
    EXPECT_EQ(Rows("select TrN_NumerPelny, sum(TrE_Ilosc) from CDN.TraNag join CDN.TraElem on TrE_TrNId = TrN_TrNID"
                   " where TrN_TypDokumentu = 304 group by TrN_NumerPelny order by TrN_TrNID"),
              (QStringList{"RWI/1/" + year + "|17.5", "RWI/2/" + year + "|16.5", "RWI/3/" + year + "|17.5"}));
}

TEST_F(RwiTest, UncheckedBufferConfirmsAndAMissingWarehouseKeepsTheDefault)
{
    const qint64 id = e.DodajPozycjeDokumentu({"KAWA250,1"}, "NIEMA", false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Rows("select TrN_Bufor from CDN.TraNag where TrN_TrNID = " + QString::number(id)), QStringList{"0"});
    EXPECT_TRUE(log.contains("Nie znaleziono magazynu o symbolu \"NIEMA\""));
    // Without the numbering definition nothing is saved.
    Exec("update CDN.DokDefinicje set DDf_Symbol = 'XRWI' where DDf_Symbol = 'RWI';");
    EXPECT_EQ(e.DodajPozycjeDokumentu({"KAWA250,1"}, "MAGAZYN", true), 0);
    EXPECT_EQ(komunikaty.size(), 1);
    EXPECT_TRUE(komunikaty.value(0).startsWith("Nie udało się zapisać dokumentu . Błąd: "));
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag where TrN_TypDokumentu = 304"), QStringList{"1"});
}

class PrpTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        e.OnLog = [this](const QString& t) { log << t; };
    }
    // A buffered net document with positions (quantity, initial price, value).
    int Dokument(const QList<std::tuple<double, double, double>>& poz, const QString& uwagi = QString(), int typNB = 1)
    {
        Exec(QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_TypNB, TrN_Bufor, TrN_NumerPelny,"
                     " TrN_Waluta, TrN_Uwagi) values (302, 302000, %1, 1, 'FA/P', 'PLN', '%2');")
                 .arg(typNB)
                 .arg(uwagi));
        const int id = Rows("select max(TrN_TrNID) from CDN.TraNag").value(0).toInt();
        int lp = 1;
        double suma = 0;
        QString skrypt;  // one script: a document of 1,500 positions is made at once
        for (const auto& [q, c0, v] : poz) {
            skrypt += QString("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrKod, TrE_Ilosc, TrE_Cena0, TrE_CenaT,"
                              " TrE_Stawka, TrE_WartoscNetto, TrE_WartoscBrutto) values (%1, %2, 'KAWA250', %3, %4, %5,"
                              " 0, %6, %6);\n")
                          .arg(id)
                          .arg(lp++)
                          .arg(q)
                          .arg(c0)
                          .arg(v / q)
                          .arg(v);
            suma += v;
        }
        Exec(skrypt + QString("update CDN.TraNag set TrN_RazemNetto = %1, TrN_RazemNettoWal = %1, TrN_RazemBrutto = %1,"
                              " TrN_RazemBruttoWal = %1 where TrN_TrNID = %2;")
                          .arg(suma)
                          .arg(id));
        ctx->SetrecID(uint32_t(id));
        return id;
    }
    QStringList Wartosci(int id)
    {
        return Rows("select TrE_WartoscNetto from CDN.TraElem where TrE_TrNId = " + QString::number(id) +
                    " order by TrE_Lp");
    }
    QString Uwagi(int id) { return Rows("select TrN_Uwagi from CDN.TraNag where TrN_TrNID = " + QString::number(id)).value(0); }
    QStringList Rabaty(int id)
    {
        return Rows("select TrE_Rabat, TrE_CenaT, TrE_WartoscNetto from CDN.TraElem where TrE_TrNId = " +
                    QString::number(id) + " order by TrE_Lp");
    }
    // The document as the ERP's own session holds it while it is open.
    QVariant Otwarty(int id)
    {
        return erp::ToVariant(
            login->CreateSession()->CreateObject("CDN.DokumentyHaMag")->Item("Trn_TrnId=" + QString::number(id)));
    }
    TPrpEngine e;
    QStringList log;
};

TEST_F(PrpTest, AmountIsSpreadToTheGroszAndGivenWhole)
{
    const int id = Dokument({{1, 10, 10}, {1, 20, 20}, {1, 30, 30}});
    EXPECT_TRUE(e.RabatKwotowy("10"));
    EXPECT_EQ(Wartosci(id), (QStringList{"8.33", "16.67", "25"}));
    EXPECT_EQ(Rows("select TrN_RazemNetto from CDN.TraNag where TrN_TrNID = " + QString::number(id)),
              QStringList{"50"});
    EXPECT_EQ(Uwagi(id), "Udzielono proporcjonalnego rabatu kwotowego w wysokości 10 PLN");
    EXPECT_TRUE(log.contains("\"od Netto\", ilosc el.: 3, suma: 60"));
    EXPECT_EQ(log.filter("roznica= 0").size(), 3);
}

// The discount given is the amount asked, to the grosz, however many
// positions share it and whatever their quantities: a part of a grosz cut
// off every position is carried, not lost (1,500 positions of 20.00 once
// gave 105.00 for 100.00). The remarks state what was given.
TEST_F(PrpTest, DiscountGivenIsTheAmountAskedForAnyNumberOfPositions)
{
    using Poz = std::tuple<double, double, double>;
    const auto jednakowe = [](int n, double v) { return QList<Poz>(n, Poz{1, v, v}); };
    QList<Poz> mieszane;  // quantities other than 1 around one position of quantity 1
    for (int i = 0; i < 7; ++i)
        mieszane << (i == 2 ? Poz{1, 7.77, 7.77} : Poz{double(i + 2), 3.33, 3.33 * (i + 2)});
    const struct {
        const char* nazwa;
        QList<Poz> pozycje;
        const char* kwota;
        bool opRabatem;
        int typNB;
    } przypadki[] = {
        {"1 pozycja", jednakowe(1, 20), "0.07", false, 1},
        {"3 pozycje po 3.33", jednakowe(3, 3.33), "1", false, 1},
        {"3 pozycje, rabat procentem pozycji", jednakowe(3, 3.33), "1", true, 1},
        {"7 pozycji po 1.01", jednakowe(7, 1.01), "0.1", false, 1},
        {"7 pozycji, różne ilości", mieszane, "10.01", false, 1},
        {"7 pozycji, od brutto", jednakowe(7, 14.29), "33.33", false, 2},
        {"1500 pozycji po 20.00", jednakowe(1500, 20), "100", false, 1},
        {"1500 pozycji po 20.00, rabat procentem pozycji", jednakowe(1500, 20), "99.99", true, 1},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        Exec("delete from CDN.TraElem; delete from CDN.TraNag where TrN_NumerPelny = 'FA/P';");
        const int id = Dokument(p.pozycje, QString(), p.typNB);
        TPrpEngine e;
        e.opRabatem = p.opRabatem;
        ASSERT_TRUE(e.RabatKwotowy(p.kwota));
        const QString pole = p.typNB == 1 ? "TrE_WartoscNetto" : "TrE_WartoscBrutto";
        const QString razem = p.typNB == 1 ? "TrN_RazemNetto" : "TrN_RazemBrutto";
        double przed = 0;
        for (const auto& [q, c0, v] : p.pozycje)
            przed += v;
        const qint64 grosze = std::llround(przed * 100) - std::llround(TPrpEngine::CzytajLiczbe(p.kwota) * 100);
        EXPECT_EQ(Rows("select cast(round(sum(" + pole + ") * 100) as integer), min(" + pole +
                       ") >= 0 from CDN.TraElem where TrE_TrNId = " + QString::number(id)),
                  QStringList{QString::number(grosze) + "|1"});
        EXPECT_EQ(Rows("select cast(round(" + razem + " * 100) as integer) from CDN.TraNag where TrN_TrNID = " +
                       QString::number(id)),
                  QStringList{QString::number(grosze)});
        EXPECT_EQ(Uwagi(id), "Udzielono proporcjonalnego rabatu kwotowego w wysokości " +
                                 TPrpEngine::Kwota(std::llround(TPrpEngine::CzytajLiczbe(p.kwota) * 10000)) + " PLN");
    }
}

TEST_F(PrpTest, DifferenceOfATruncatedPriceIsCarriedToTheNextPosition)
{
    const int id = Dokument({{2, 10, 20}, {1, 20, 20}}, "Stara uwaga");
    EXPECT_TRUE(e.RabatKwotowy("6,02"));
    EXPECT_EQ(Wartosci(id), (QStringList{"16.98", "17"}));
    EXPECT_EQ(Rows("select TrE_CenaT from CDN.TraElem where TrE_TrNId = " + QString::number(id) + " order by TrE_Lp"),
              (QStringList{"8.49", "17"}));
    ASSERT_EQ(log.filter("poz[").size(), 2);
    EXPECT_EQ(log.filter("poz[").value(0),
              "poz[0]: cena:10,  wartość:20, po rabacie: 16.99, cena po rab= 8.495, cena po obcieciu= 8.49, "
              "ilosc= 2, iloscJM= 2, wart_test= 16.98, roznica= 0.01");
    EXPECT_EQ(Uwagi(id), "Stara uwaga\r\nUdzielono proporcjonalnego rabatu kwotowego w wysokości 6.02 PLN");
}

TEST_F(PrpTest, DiscountPercentReachesTheTargetForAnyQuantity)
{
    const int id = Dokument({{2, 10, 20}, {1, 20, 20}});
    e.opRabatem = true;
    EXPECT_TRUE(e.RabatKwotowy("4"));
    EXPECT_EQ(Wartosci(id), (QStringList{"18", "18"}));
    EXPECT_EQ(Rows("select TrE_Rabat, TrE_Cena0, TrE_CenaT from CDN.TraElem where TrE_TrNId = " + QString::number(id) +
                   " order by TrE_Lp"),
              (QStringList{"10|10|9", "10|20|18"}));
}

TEST_F(PrpTest, AmountsOutsideTheTotalAndConfirmedDocumentsAreRefused)
{
    const int id = Dokument({{1, 10, 10}, {1, 20, 20}});
    EXPECT_FALSE(e.RabatKwotowy("30.01"));
    EXPECT_FALSE(e.RabatKwotowy("-1"));
    // Each refusal is the document's record in the run's account, with its reason.
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 2);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych().value(0).Co, "rabat dokumentu FA/P");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych().value(0).Powod, "Kwota rabatu 30.01 musi mieścić się w przedziale od 0 do 30.");
    EXPECT_THROW(e.RabatKwotowy("dziesięć"), QzError);
    Exec("update CDN.TraNag set TrN_Bufor = 0;");
    EXPECT_FALSE(e.RabatKwotowy("1"));
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych().value(2).Powod, "Dokument FA/P NIE jest w buforze.");
    EXPECT_EQ(Wartosci(id), (QStringList{"10", "20"}));
    EXPECT_EQ(Uwagi(id), "");
}

// A discount spread over the document once is not spread again by a second
// run (nor by one that saw the document before the first saved): the second
// counts as already there and names the note; removing the note from the
// remarks is how another discount is given on purpose.
TEST_F(PrpTest, SecondDiscountOfTheSameDocumentIsAlreadyThereUntilItsNoteIsRemoved)
{
    const int id = Dokument({{1, 10, 10}, {1, 20, 20}, {1, 30, 30}}, "Dostawa pilna");
    EXPECT_TRUE(e.RabatKwotowy("6"));
    TPrpEngine drugi;
    for (const char* kwota : {"6", "1"}) {
        drugi.Rozliczenie.Wyczysc();
        EXPECT_FALSE(drugi.RabatKwotowy(kwota));
        EXPECT_EQ(drugi.Rozliczenie.JuzBylo(), 1);
        EXPECT_EQ(drugi.Rozliczenie.Zaksiegowane(), 0);
        ASSERT_EQ(drugi.Rozliczenie.ListaJuzBylo().size(), 1);
        EXPECT_TRUE(drugi.Rozliczenie.ListaJuzBylo()[0].Powod.contains(
            "Udzielono proporcjonalnego rabatu kwotowego w wysokości 6 PLN"));
    }
    EXPECT_EQ(Wartosci(id), (QStringList{"9", "18", "27"}));
    EXPECT_EQ(Uwagi(id), "Dostawa pilna\r\nUdzielono proporcjonalnego rabatu kwotowego w wysokości 6 PLN");
    Exec(QString("update CDN.TraNag set TrN_Uwagi = 'Dostawa pilna' where TrN_TrNID = %1;").arg(id));
    drugi.Rozliczenie.Wyczysc();
    EXPECT_TRUE(drugi.RabatKwotowy("5.4"));
    EXPECT_EQ(drugi.Rozliczenie.Zaksiegowane(), 1);
    EXPECT_EQ(Wartosci(id), (QStringList{"8.1", "16.2", "24.3"}));
}

// The positions are worked out outside the write lock, serving the window's
// events: a position another program saved meanwhile is not overwritten -
// the discount is refused, nothing of it saved, and a rerun gives it.
TEST_F(PrpTest, PositionsChangedWhileTheDiscountIsWorkedOutAreNotOverwritten)
{
    const int id = Dokument({{1, 10, 10}, {1, 20, 20}, {1, 30, 30}});
    bool zmieniono = false;
    e.ProcessEvents = [&] {
        if (!zmieniono) {
            zmieniono = true;
            Exec(QString("update CDN.TraElem set TrE_Ilosc = 2, TrE_WartoscNetto = 40, TrE_WartoscBrutto = 40"
                         " where TrE_TrNId = %1 and TrE_Lp = 2;")
                     .arg(id));
        }
    };
    EXPECT_FALSE(e.RabatKwotowy("10"));
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.startsWith("Pozycje dokumentu FA/P zmieniono w czasie"))
        << e.Rozliczenie.ListaOdrzuconych()[0].Powod.toStdString();
    EXPECT_EQ(Wartosci(id), (QStringList{"10", "40", "30"}));
    EXPECT_EQ(Uwagi(id), "");
    e.ProcessEvents = nullptr;
    e.Rozliczenie.Wyczysc();
    EXPECT_TRUE(e.RabatKwotowy("8"));
    EXPECT_EQ(Wartosci(id), (QStringList{"9", "36", "27"}));
}

// The window ends the run with its account: the end box of a repeated
// discount says the document had it already.
TEST_F(PrpTest, WindowEndsWithTheAccountOfTheDocument)
{
    auto ui = std::make_shared<ScriptedUi>();
    auto old = SetUiService(ui);
    const int id = Dokument({{1, 10, 10}, {1, 30, 30}});
    for (int run = 0; run < 2; ++run) {
        TFrmPRP w;
        w.show();
        QTest::keyClicks(w.Edit1, "4");
        QTest::mouseClick(w.RabatKwotowy, Qt::LeftButton);
        EXPECT_EQ(w.isVisible(), run == 1);  // a saved discount closes the window
    }
    SetUiService(old);
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Information);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Przetwarzanie zakończone.")) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Zaksięgowano: 0")) << ui->shown[1].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Już były wcześniej (pominięte): 1")) << ui->shown[1].text.toStdString();
    EXPECT_EQ(Wartosci(id), (QStringList{"9", "27"}));
}

// Given in the window: the amount typed in its edit, its button clicked; the
// run ends with its account and the window closes on the saved document.
TEST_F(PrpTest, WindowGivesTheAmountTypedOverFifteenHundredPositions)
{
    auto ui = std::make_shared<ScriptedUi>();
    auto old = SetUiService(ui);
    const int id = Dokument(QList<std::tuple<double, double, double>>(1500, {1, 20, 20}));
    {
        TFrmPRP w;
        w.show();
        QTest::keyClicks(w.Edit1, "100,00");
        QTest::mouseClick(w.RabatKwotowy, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    SetUiService(old);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Przetwarzanie zakończone.")) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[0].text.contains("Zaksięgowano: 1")) << ui->shown[0].text.toStdString();
    EXPECT_EQ(Rows("select TrN_RazemNetto from CDN.TraNag where TrN_TrNID = " + QString::number(id)),
              QStringList{"29900"});
    EXPECT_EQ(Rows("select round(sum(TrE_WartoscNetto), 2) from CDN.TraElem where TrE_TrNId = " + QString::number(id)),
              QStringList{"29900"});
    EXPECT_EQ(Uwagi(id), "Udzielono proporcjonalnego rabatu kwotowego w wysokości 100 PLN");
}

TEST_F(PrpTest, PercentOfTheTotalBecomesTheAmount)
{
    const int id = Dokument({{1, 50, 50}, {2, 75, 150}});
    QString kwota;
    EXPECT_TRUE(e.RabatProcentowy("10", kwota));
    EXPECT_EQ(kwota, "20");
    EXPECT_TRUE(log.contains("rabat: 200*0.9 --> 180"));
    EXPECT_EQ(Wartosci(id), (QStringList{"45", "135"}));
    EXPECT_EQ(Uwagi(id), "Udzielono proporcjonalnego rabatu 10 procentowego w wysokości 20 PLN");
}

TEST_F(PrpTest, PercentPointsAreAddedToEveryPositionWithinZeroToHundred)
{
    const int id = Dokument({{1, 10, 10}, {2, 20, 40}}, "Uwaga");
    Exec("update CDN.TraElem set TrE_Rabat = 5 where TrE_Lp = 2;");
    EXPECT_TRUE(e.OdejmijProcenty("2,5"));
    EXPECT_EQ(Rows("select TrE_Rabat, TrE_CenaT, TrE_WartoscNetto from CDN.TraElem where TrE_TrNId = " +
                   QString::number(id) + " order by TrE_Lp"),
              (QStringList{"2.5|9.75|9.75", "7.5|18.5|37"}));
    EXPECT_EQ(Uwagi(id), "Uwaga\r\nPowiększono rabat każdej pozycji o 2.5%");
    EXPECT_EQ(Rows("select TrN_RazemNetto from CDN.TraNag where TrN_TrNID = " + QString::number(id)),
              QStringList{"46.75"});
    Exec("update CDN.TraNag set TrN_Uwagi = 'Uwaga';");
    EXPECT_FALSE(e.OdejmijProcenty("95"));
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Powod,
              "Rabat pozycji KAWA250 wyniósłby 102.5% - musi mieścić się w przedziale od 0 do 100%.");
    EXPECT_EQ(Rows("select TrE_Rabat from CDN.TraElem where TrE_TrNId = " + QString::number(id) + " order by TrE_Lp"),
              (QStringList{"2.5", "7.5"}));
}

// Each run of the raise is one record of the account. A document raised
// once is not raised again by a second run, nor by one that opened the
// document before the first saved (two runs at once): the check reads the
// remarks in the database inside the unit that saves. Removing the note asks
// for another raise on purpose.
TEST_F(PrpTest, RaiseOfEveryPositionIsGivenOnceUntilItsNoteIsRemoved)
{
    const int id = Dokument({{1, 10, 10}, {2, 20, 40}}, "Dostawa pilna");
    const QVariant pierwszy = Otwarty(id);
    const QVariant drugi = Otwarty(id);  // opened at the same time, before the first run saved
    ctx->SetDokHaMag(pierwszy);
    EXPECT_TRUE(e.OdejmijProcenty("5"));
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
    for (const QVariant& dok : {drugi, Otwarty(id)}) {
        ctx->SetDokHaMag(dok);
        TPrpEngine kolejny;
        for (const char* punkty : {"5", "1"}) {
            kolejny.Rozliczenie.Wyczysc();
            EXPECT_FALSE(kolejny.OdejmijProcenty(punkty));
            EXPECT_EQ(kolejny.Rozliczenie.Przeczytane(), 1);
            EXPECT_EQ(kolejny.Rozliczenie.JuzBylo(), 1);
            EXPECT_EQ(kolejny.Rozliczenie.Zaksiegowane(), 0);
            ASSERT_EQ(kolejny.Rozliczenie.ListaJuzBylo().size(), 1);
            EXPECT_TRUE(kolejny.Rozliczenie.ListaJuzBylo()[0].Powod.contains(
                "Powiększono rabat każdej pozycji o 5%"));
        }
    }
    EXPECT_EQ(Rabaty(id), (QStringList{"5|9.5|9.5", "5|19|38"}));
    EXPECT_EQ(Uwagi(id), "Dostawa pilna\r\nPowiększono rabat każdej pozycji o 5%");
    Exec(QString("update CDN.TraNag set TrN_Uwagi = 'Dostawa pilna' where TrN_TrNID = %1;").arg(id));
    ctx->SetDokHaMag(Otwarty(id));
    TPrpEngine ponowny;
    EXPECT_TRUE(ponowny.OdejmijProcenty("1"));
    EXPECT_EQ(ponowny.Rozliczenie.Zaksiegowane(), 1);
    EXPECT_EQ(Rabaty(id), (QStringList{"6|9.4|9.4", "6|18.8|37.6"}));
}

// The window ends each run of the raise with its account: the first saves and
// closes the window, the second says the document had it already; a company
// held by another program stops the run with that error and changes nothing.
TEST_F(PrpTest, RaiseWindowEndsWithTheAccountAndStopsOnABusyCompany)
{
    auto ui = std::make_shared<ScriptedUi>();
    auto old = SetUiService(ui);
    const int id = Dokument({{1, 10, 10}, {1, 30, 30}});
    for (int run = 0; run < 2; ++run) {
        TFrmPRP w;
        w.show();
        QTest::keyClicks(w.Edit3, "2,5");
        QTest::mouseClick(w.OdejmijProcenty, Qt::LeftButton);
        EXPECT_EQ(w.isVisible(), run == 1);  // a saved raise closes the window
    }
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Information);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Przetwarzanie zakończone.")) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Zaksięgowano: 0")) << ui->shown[1].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Już były wcześniej (pominięte): 1")) << ui->shown[1].text.toStdString();
    EXPECT_EQ(Rabaty(id), (QStringList{"2.5|9.75|9.75", "2.5|29.25|29.25"}));

    Exec(QString("update CDN.TraNag set TrN_Uwagi = '' where TrN_TrNID = %1;").arg(id));
    const int czekanie = CzasCzekaniaNaBaze();
    UstawCzasCzekaniaNaBaze(200);
    {
        QProcess sqlite;
        sqlite.start("sqlite3", {company.companyPath});
        ASSERT_TRUE(sqlite.waitForStarted());
        sqlite.write("begin immediate;\nselect 'trzymam';\n");
        ASSERT_TRUE(sqlite.waitForReadyRead(10000));
        TFrmPRP w;
        w.show();
        QTest::keyClicks(w.Edit3, "1");
        QTest::mouseClick(w.OdejmijProcenty, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        sqlite.write("rollback;\n.quit\n");
        sqlite.closeWriteChannel();
        ASSERT_TRUE(sqlite.waitForFinished(10000));
    }
    UstawCzasCzekaniaNaBaze(czekanie);
    SetUiService(old);
    ASSERT_EQ(ui->shown.size(), 3);
    EXPECT_EQ(ui->shown[2].icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown[2].text.contains("Baza danych firmy jest zajęta przez inny program"))
        << ui->shown[2].text.toStdString();
    EXPECT_EQ(Rabaty(id), (QStringList{"2.5|9.75|9.75", "2.5|29.25|29.25"}));
}

}  // namespace
