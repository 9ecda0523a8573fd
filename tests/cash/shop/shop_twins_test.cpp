// Two till reports or point-of-sale documents that share what a careless key
// shares (a till and a day, a document number or id) and differ in what
// makes them two (another store, till, day or buyer) are both booked, each
// with its own amounts and goods; a report of the same store, till and day
// with other amounts is refused naming why, never taken for the one booked;
// the same sources again book nothing. On a company database made by the
// ERP stand-in and a point-of-sale file written by the test.
#include "shop_fixture.h"

#include "core/codepages.h"

#include <QDir>

using namespace shoptest;

namespace {

class ShopTwins : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        folder = data.path() + "/raporty";
        QDir().mkpath(folder + "/imported");
        t.sciezkatxt = folder;
        t.Baza = &DM->AC;
        auto l = login;
        t.NowaSesja = [l] { return l->CreateSession(); };
        t.OnLog = [this](const QString& s) { memo << s; };
    }
    QString folder;
    TVaRar t;
};

// Each case: six-line reports imported one after another, each with what it
// must book, find already there or refuse; then the receipts' total. Every
// report put in the folder again books nothing: a booked one was there
// already, a refused one is refused again.
TEST_F(ShopTwins, TxtReportsOfOneTillAndDayAreTwoOnlyInTheirOwnStoreTillAndDay)
{
    const QString d = day.toString("yyyy-MM-dd");
    const QString wczoraj = day.addDays(-1).toString("yyyy-MM-dd");
    auto raport = [](const QString& dzien, const QString& sklep, const QString& kasa, const QString& gotowka) {
        return EncodeCodePage(dzien + "\r\n" + sklep + "\r\n" + kasa + "\r\n" + gotowka + "\r\n6\r\n\r\n",
                              RowWindows1250);
    };
    struct Plik {
        QString nazwa;
        QByteArray bajty;
        int ksiegowane, juzByly, odrzucone;
    };
    struct Przypadek {
        const char* nazwa;
        QList<Plik> pliki;
        double brutto;  // of every receipt booked
    };
    const QList<Przypadek> przypadki = {
        {"two stores, one till number and day",
         {{"a.txt", raport(d, "89", "1", "30"), 1, 0, 0}, {"b.txt", raport(d, "7", "1", "30"), 1, 0, 0}},
         72},
        {"one store, two tills of one day",
         {{"a.txt", raport(d, "89", "1", "30"), 1, 0, 0}, {"b.txt", raport(d, "89", "2", "30"), 1, 0, 0}},
         72},
        {"one store and till on two days",
         {{"a.txt", raport(d, "89", "1", "30"), 1, 0, 0}, {"b.txt", raport(wczoraj, "89", "1", "30"), 1, 0, 0}},
         72},
        {"one store, till and day exported again in other bytes",
         {{"a.txt", raport(d, "89", "1", "30"), 1, 0, 0}, {"b.txt", raport(d, "089", "1", "30,00"), 0, 1, 0}},
         36},
        {"one store, till and day with other amounts",
         {{"a.txt", raport(d, "89", "1", "30"), 1, 0, 0}, {"b.txt", raport(d, "89", "1", "45"), 0, 0, 1}},
         36},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        for (const Plik& f : p.pliki) {
            SCOPED_TRACE(f.nazwa.toStdString());
            QFile plik(folder + "/" + f.nazwa);
            ASSERT_TRUE(plik.open(QIODevice::WriteOnly));
            plik.write(f.bajty);
            plik.close();
            t.plikdoimportu = plik.fileName();
            EXPECT_EQ(t.Importuj(), f.ksiegowane == 1) << memo.join('\n').toStdString();
            const TRozliczenieImportu& r = t.Rozliczenie;
            EXPECT_EQ(r.Zaksiegowane(), f.ksiegowane) << r.Linie().join('\n').toStdString();
            EXPECT_EQ(r.JuzBylo(), f.juzByly) << r.Linie().join('\n').toStdString();
            EXPECT_EQ(r.Odrzucone(), f.odrzucone) << r.Linie().join('\n').toStdString();
            if (f.odrzucone) {
                ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
                EXPECT_TRUE(r.ListaOdrzuconych()[0].Powod.contains("zaimportowano już") &&
                            r.ListaOdrzuconych()[0].Powod.contains("ma inne kwoty: gotówka 45.00, karta 6.00"))
                    << r.ListaOdrzuconych()[0].Powod.toStdString();
                // It stays where the person put it.
                EXPECT_TRUE(QFile::exists(plik.fileName()));
            }
        }
        EXPECT_DOUBLE_EQ(Scalar("select coalesce(sum(TrN_RazemBrutto), 0) from CDN.TraNag").toDouble(), p.brutto);
        for (const Plik& f : p.pliki) {
            SCOPED_TRACE("again " + f.nazwa.toStdString());
            QFile plik(folder + "/" + f.nazwa);
            ASSERT_TRUE(plik.open(QIODevice::WriteOnly));
            plik.write(f.bajty);
            plik.close();
            t.plikdoimportu = plik.fileName();
            EXPECT_FALSE(t.Importuj());
            EXPECT_EQ(t.Rozliczenie.Zaksiegowane(), 0) << t.Rozliczenie.Linie().join('\n').toStdString();
            EXPECT_EQ(t.Rozliczenie.JuzBylo(), f.ksiegowane + f.juzByly) << t.Rozliczenie.Linie().join('\n').toStdString();
            EXPECT_EQ(t.Rozliczenie.Odrzucone(), f.odrzucone) << t.Rozliczenie.Linie().join('\n').toStdString();
            QFile::remove(plik.fileName());
        }
        EXPECT_DOUBLE_EQ(Scalar("select coalesce(sum(TrN_RazemBrutto), 0) from CDN.TraNag").toDouble(), p.brutto);
        Exec("delete from CDN.TraElem");
        Exec("delete from CDN.TraNag");
        Exec("delete from CDN.QZ_ImportyPlikow");
        QDir(folder + "/imported").removeRecursively();
        QDir().mkpath(folder + "/imported");
    }
}

erp::TPcmRaport Faktura(int kasa, const QString& nrdok, const QString& nip, const erp::TPcmPozycja& poz)
{
    erp::TPcmRaport fa;
    fa.faktura = true;
    fa.sklep = 89;
    fa.kasa = kasa;
    fa.nrdok = nrdok;
    fa.nip = nip;
    fa.knazwa = "Nabywca " + nip;
    fa.miasto = QStringLiteral("Łódź");
    fa.ulica = "Polna";
    fa.nrDomu = "3";
    fa.kod = "90-001";
    fa.pozycje = {poz};
    return fa;
}

// Two invoices of one till and day for two buyers, in both layouts (the
// invoices of the receipts' window and of the sales invoices' window): each
// invoice holds its own goods, not the day's goods of its till; a second run
// books nothing.
TEST_F(ShopTwins, TwoInvoicesOfOneTillAndDayHoldEachItsOwnGoods)
{
    erp::WritePcMarketDay(pcm, day,
                          {Faktura(89, "FV/89/1", "5250000000", {"5900000000011", "Mydło", 320, 2, 8.0, 2300}),
                           Faktura(89, "FV/89/2", "7740001454", {"5900000000028", "Proszek", 320, 1, 20.0, 2300})});
    for (const TPcmWariant w : {TPcmWariant::VaRar2, TPcmWariant::VaRar3}) {
        SCOPED_TRACE(int(w));
        Exec("delete from CDN.TraElem");
        Exec("delete from CDN.TraNag");
        for (int run = 0; run < 2; ++run) {
            TPcmImport e(w);
            Engine(e, 302000);
            e.edtAsort_NieOdziez = "320";
            e.ListaGrup = {"TOWARY HANDLOWE_CH", "TOWAR_HANDLWY_OUTLET"};
            e.Odswiez();
            ASSERT_EQ(e.aq1.RecordCount(), 2);
            e.cbAutomat = true;
            e.Importuj();
            EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run == 0 ? 2 : 0) << memo.join('\n').toStdString();
            EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 2);
            EXPECT_EQ(e.Rozliczenie.Odrzucone(), 0) << e.Rozliczenie.Linie().join('\n').toStdString();
        }
        ExpectEachBuyersOwnGoods();
    }
}

// Two tills of one store and day and two stores of one till number, in every
// variant of the till reports: each report is booked with its own sales, and
// a second run books nothing.
TEST_F(ShopTwins, ReportsOfTwoTillsOrStoresOfOneDayAreEachBookedOnce)
{
    auto raport = [](int sklep, int kasa, const QString& nr, double cena) {
        erp::TPcmRaport r;
        r.sklep = sklep;
        r.kasa = kasa;
        r.nrdok = nr;
        r.pozycje = {{"5900000000011", "Mydło", 320, 1, cena, 2300}};
        return r;
    };
    erp::WritePcMarketDay(pcm, day, {raport(89, 89, "RK/89/1", 4.0), raport(89, 2089, "RK/2089/1", 8.0),
                                     raport(7, 7, "RK/7/1", 12.0)});
    const struct {
        TPcmWariant w;
        const char* nazwa;
    } warianty[] = {{TPcmWariant::VaRar2, "VaRar2"}, {TPcmWariant::VaRar3, "VaRar3"}, {TPcmWariant::RapKas, "RapKas"}};
    for (const auto& v : warianty) {
        SCOPED_TRACE(v.nazwa);
        Exec("delete from CDN.TraElem");
        Exec("delete from CDN.TraNag");
        Exec("delete from CDN.BnkZapisy");
        double brutto = -1, kasa = -1;
        for (int run = 0; run < 2; ++run) {
            TPcmImport e(v.w);
            Engine(e);
            e.edtAsort_NieOdziez = "320";
            e.Odswiez();
            e.cbAutomat = true;
            e.Importuj();
            EXPECT_EQ(e.Rozliczenie.Przeczytane(), 3);
            EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run == 0 ? 3 : 0) << e.Rozliczenie.Linie().join('\n').toStdString();
            EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 3);
            const double b = Scalar("select coalesce(sum(TrN_RazemBrutto), 0) from CDN.TraNag").toDouble();
            const double k = Scalar("select coalesce(sum(BZp_Kwota), 0) from CDN.BnkZapisy").toDouble();
            if (run == 0) {
                brutto = b;
                kasa = k;
                // Each report's own sales: 4.92 + 9.84 + 14.76 gross.
                EXPECT_NEAR(b + (v.w == TPcmWariant::RapKas ? k : 0), 29.52, 0.005);
            } else {
                EXPECT_DOUBLE_EQ(b, brutto);
                EXPECT_DOUBLE_EQ(k, kasa);
            }
        }
    }
}

}  // namespace
