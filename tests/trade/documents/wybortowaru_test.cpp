// The goods matching dialog: its list filtered by each field with texts that
// would break a pasted statement, an add with its price, and its four results.
#include "tests/trade/tradetest.h"
#include "trade/documents/wybortowaru.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace tradetest;

namespace {

class WyborTowaru : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        Exec(R"(
            insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_KodDostawcy, Twr_NumerKat, Twr_PLU, Twr_Opis)
                values ('O''BRIEN%', 'Nazwa ''z'' apostrofem', '59''1%', 'KD''1%', 'NK''1%', 'P''1%', 'opis ''x''%');
        )");
    }
};

TEST_F(WyborTowaru, EachFilterFieldTakesAnyTextAsAValue)
{
    TWyborTowaruEngine e(DM->AQc1, DM->AQc2);
    const QList<QPair<TWyborTowaruEngine::Pole, QString>> cases = {
        {TWyborTowaruEngine::Nazwa, "'z'"},  {TWyborTowaruEngine::Kod, "O'BRIEN%"},
        {TWyborTowaruEngine::EAN, "9'1%"},    {TWyborTowaruEngine::KodDostawcy, "D'1"},
        {TWyborTowaruEngine::NumerKat, "K'1%"}, {TWyborTowaruEngine::PLU, "P'1"},
        {TWyborTowaruEngine::Opis, "'x'%"}};
    for (const auto& [pole, tekst] : cases) {
        e.Filtruj(pole, tekst);
        ASSERT_EQ(e.Ilosc(), 1) << tekst.toStdString();
        EXPECT_EQ(DM->AQc1.AsString("Twr_Kod"), "O'BRIEN%");
    }
    e.Filtruj(TWyborTowaruEngine::Kod, "' or 1=1 --");
    EXPECT_EQ(e.Ilosc(), 0);
    e.OtworzPelnaListe();
    EXPECT_EQ(e.Ilosc(), 5);
}

TEST_F(WyborTowaru, RatesAndPricesAreReadOrRefused)
{
    TCurrency c = 0;
    EXPECT_TRUE(TWyborTowaruEngine::CzytajStawke("23 %", c));
    EXPECT_EQ(c, 230000);
    EXPECT_TRUE(TWyborTowaruEngine::CzytajStawke("8,00", c));
    EXPECT_EQ(c, 80000);
    EXPECT_FALSE(TWyborTowaruEngine::CzytajStawke("", c));
    EXPECT_FALSE(TWyborTowaruEngine::CzytajStawke("zw", c));
    EXPECT_TRUE(TWyborTowaruEngine::CzytajCene("12,50", c));
    EXPECT_EQ(c, 125000);
    EXPECT_FALSE(TWyborTowaruEngine::CzytajCene("abc", c));
    EXPECT_TRUE(TWyborTowaruEngine::CzytajCene("1 234,50", c));
    EXPECT_EQ(c, 12345000);
}

// The list shows what the filter typed selects once the delayed filter has
// run (a busy machine runs it later, never differently).
bool ListSettled(TFrmWyborTowaru& d)
{
    return QTest::qWaitFor([&] { return !d.Timer1->isActive(); }, 60000);
}

// Runs the dialog with the actions once it is shown and its list settled.
// The dialog pumps events before it is shown: an action run then (as a
// timer of a fixed length did on a busy machine) ended the dialog before
// its loop began, and the loop then waited for ever.
int Pokaz(TFrmWyborTowaru& d, std::function<void()> act)
{
    auto* poll = new QTimer(&d);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &d, [&d, poll, act] {
        if (!d.isVisible() || d.Timer1->isActive())
            return;
        poll->stop();
        act();
    });
    poll->start();
    return d.exec();
}

TEST_F(WyborTowaru, ResultsOfTheDialog)
{
    TTowarZrodlowy z;
    z.kod = "OBCY-1";
    z.nazwa = "Obcy towar";
    z.vat = "8 %";
    z.vatFlaga = "";
    z.cenaNetto = "12,50";
    z.waluta = "PLN";
    z.jm = "kg";
    {
        TFrmWyborTowaru d;
        d.Filtr->setText("KAWA");
        d.src = z;
        EXPECT_EQ(Pokaz(d, [&] { QTest::mouseClick(d.BtnOK, Qt::LeftButton); }), 1);
        EXPECT_EQ(d.ret_KOD_TOW(), "KAWA250");
    }
    {
        TFrmWyborTowaru d;
        d.Filtr->setText("NIC-TAKIEGO");
        d.src = z;
        EXPECT_EQ(Pokaz(d, [&] {
                      QTest::mouseClick(d.BtnOK, Qt::LeftButton);  // empty list: nothing happens
                      QTest::mouseClick(d.Button1, Qt::LeftButton);
                  }),
                  2);
        EXPECT_EQ(d.ret_KOD_TOW(), "");
    }
    {
        TFrmWyborTowaru d;
        d.src = z;
        EXPECT_EQ(Pokaz(d, [&] { QTest::mouseClick(d.Button2, Qt::LeftButton); }), 50);
    }
    {
        TFrmWyborTowaru d;
        d.Filtr->setText("NOWY-1");
        d.src = z;
        EXPECT_EQ(Pokaz(d, [&] {
                      d.lcb_ceny->setCurrentIndex(1);
                      QTest::mouseClick(d.BtnAdd, Qt::LeftButton);
                      EXPECT_FALSE(d.BtnAdd->isEnabled());
                      EXPECT_TRUE(ListSettled(d));
                      EXPECT_EQ(d.LblIlosc->text(), "[1]");
                      QTest::mouseClick(d.BtnOK, Qt::LeftButton);
                  }),
                  6);
        EXPECT_EQ(d.ret_KOD_TOW(), "NOWY-1");
    }
    EXPECT_EQ(Rows("select Twr_Kod, Twr_Nazwa, Twr_Stawka, Twr_Flaga, Twr_Jm, Twr_KodDostawcy, TwC_TwCNumer, TwC_Wartosc"
                   " from CDN.Towary join CDN.TwrCeny on TwC_TwrID = Twr_TwrId where Twr_Kod = 'NOWY-1'"),
              QStringList{"NOWY-1|Obcy towar|8|2|szt.|OBCY-1|2|12.5"});
    // An unreadable rate is refused with a message; nothing is written.
    auto ui = std::make_shared<ScriptedUi>();
    auto prev = SetUiService(ui);
    {
        TFrmWyborTowaru d;
        d.Filtr->setText("NOWY-2");
        z.vat = "zw";
        d.src = z;
        Pokaz(d, [&] {
            QTest::mouseClick(d.BtnAdd, Qt::LeftButton);
            EXPECT_TRUE(d.BtnAdd->isEnabled());
            QTest::mouseClick(d.Button1, Qt::LeftButton);
        });
    }
    SetUiService(prev);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Błąd dodawania towaru: Nie można odczytać stawki VAT"));
    EXPECT_EQ(Rows("select count(*) from CDN.Towary where Twr_Kod = 'NOWY-2'"), QStringList{"0"});
}

}  // namespace
