// The PCMarket till-report imports end to end: a company database from the
// stand-in, a PCMarket SQLite file of both layouts, receipts/invoices and
// KW records read back through SQL.
#include "shop_fixture.h"
#include "platform/db/adodataset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

using namespace shoptest;

namespace {

struct Elem {
    QString kod;
    double ilosc, cena, brutto;
};

}  // namespace

class ShopImportTest : public ShopTest {
protected:
    QList<Elem> Elementy(const QString& uwagiLike)
    {
        QList<Elem> out;
        for (const auto& r : Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscBrutto from CDN.TraElem"
                                  " inner join CDN.TraNag on TrN_TrNID = TrE_TrNId where TrN_Uwagi like '" +
                                  uwagiLike + "%' order by TrE_Lp"))
            out << Elem{r["tre_twrkod"].toString(), r["tre_ilosc"].toDouble(), r["tre_cenat"].toDouble(),
                        r["tre_wartoscbrutto"].toDouble()};
        return out;
    }
    QList<QVariantMap> Kw()
    {
        return Rows("select BZp_Kwota, BZp_Kierunek, BZp_Opis, Knt_Kod, BRa_Symbol, BZp_BRpID from CDN.BnkZapisy"
                    " inner join CDN.BnkRachunki on BRa_BRaID = BZp_BRaID"
                    " left join CDN.Kontrahenci on Knt_KntId = BZp_PodmiotID order by BZp_BZpID");
    }
};

TEST_F(ShopImportTest, OlderLayoutReceiptsWithKwAndUnknownEanLeavesNothing)
{
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89(), RaportNieznanyEan()});
    TPcmImport e(TPcmWariant::VaRar2);
    Engine(e);
    e.Odswiez();
    ASSERT_EQ(e.aq1.RecordCount(), 2);
    EXPECT_TRUE(MemoHas("Liczba elementów do importu: 2. Data: " + e.edata));
    // The positions of the first report: two piece goods and one clothing row (summed per position rounded).
    ASSERT_EQ(e.aq2.RecordCount(), 3);
    e.aq2.First();
    EXPECT_EQ(e.aq2.AsString("Kod"), "1");
    EXPECT_DOUBLE_EQ(e.aq2.AsFloat("WartoscBrutto"), 45.00);
    e.cbAutomat = true;
    e.Importuj();

    const auto nag = Rows("select * from CDN.TraNag order by TrN_TrNID");
    ASSERT_EQ(nag.size(), 2);
    const qint64 mag = Scalar("select Mag_MagId from CDN.Magazyny where Mag_Symbol = 'MAGAZYN SKLEP NR 89'").toLongLong();
    const qint64 fpl = Scalar("select FPl_FPlId from CDN.FormyPlatnosci where FPl_Nazwa = 'SK-89'").toLongLong();
    for (const auto& n : nag) {
        EXPECT_EQ(n["trn_rodzaj"].toInt(), 305000);
        EXPECT_EQ(n["trn_typdokumentu"].toInt(), 305);
        EXPECT_EQ(n["trn_bufor"].toInt(), 1);
        EXPECT_EQ(n["trn_magzrdid"].toLongLong(), mag);
        EXPECT_EQ(n["trn_fplid"].toLongLong(), fpl);
        EXPECT_EQ(n["trn_kategoriaopis"].toString(), "1");
        EXPECT_TRUE(n["trn_numerpelny"].toString().startsWith("PA"));
    }
    EXPECT_TRUE(nag[0]["trn_uwagi"].toString().startsWith("RK/89/1 - chemia\r\nSuma: 84.35"));

    const auto chemia = Elementy("RK/89/1 - chemia");
    ASSERT_EQ(chemia.size(), 2);
    EXPECT_EQ(chemia[0].kod, "MYDLO");
    EXPECT_DOUBLE_EQ(chemia[0].ilosc, 3);
    EXPECT_DOUBLE_EQ(chemia[0].cena, 4.92);
    EXPECT_DOUBLE_EQ(chemia[0].brutto, 14.76);
    EXPECT_EQ(chemia[1].kod, "PROSZEK");
    EXPECT_DOUBLE_EQ(chemia[1].brutto, 24.60);
    const auto odziez = Elementy(QStringLiteral("RK/89/1 - odzież"));
    ASSERT_EQ(odziez.size(), 1);
    EXPECT_EQ(odziez[0].kod, "T999");
    EXPECT_NEAR(odziez[0].ilosc, 15.0, 1e-4);
    // The report's total is 0.01 below the documents: the last element absorbs
    // it, and its value set as the ERP's positions take it gives the price
    // (to four decimals) 44.99 / 15.
    EXPECT_DOUBLE_EQ(odziez[0].brutto, 44.99);
    EXPECT_DOUBLE_EQ(odziez[0].cena, 2.9993);
    EXPECT_EQ(LogCount(" ALL diff = 0.01 - skorygowano na ostatniej pozycji dokumentu"), 1);
    EXPECT_NEAR(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), 84.35, 1e-9);

    // KW: card sales, internet sales (12,50 + 7.5), the withdrawal; none of the failed report.
    const auto kw = Kw();
    ASSERT_EQ(kw.size(), 3);
    EXPECT_DOUBLE_EQ(kw[0]["bzp_kwota"].toDouble(), 20);
    EXPECT_EQ(kw[0]["knt_kod"].toString(), "KARTY");
    EXPECT_EQ(kw[0]["bzp_opis"].toString(), "RK/89/1");
    EXPECT_DOUBLE_EQ(kw[1]["bzp_kwota"].toDouble(), 20);
    EXPECT_EQ(kw[1]["bzp_opis"].toString(), "IS:RK/89/1");
    EXPECT_DOUBLE_EQ(kw[2]["bzp_kwota"].toDouble(), 50);
    EXPECT_EQ(kw[2]["knt_kod"].toString(), QStringLiteral("!NIEOKREŚLONY!"));
    for (const auto& k : kw) {
        EXPECT_EQ(k["bzp_kierunek"].toInt(), -1);
        EXPECT_EQ(k["bra_symbol"].toString(), "NR089");
        EXPECT_GT(k["bzp_brpid"].toLongLong(), 0);
    }
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag where TrN_Uwagi like 'RK/2089%'").toInt(), 0);
    EXPECT_TRUE(MemoHas("Uwaga: brak w Optimie towaru o kodzie EAN \"5909999999999\""));
    EXPECT_EQ(LogCount("Przetwarzanie zakończone"), 1);
    EXPECT_EQ(LogCount("Błąd przetwarzania dokumentu"), 1);
}

TEST_F(ShopImportTest, NewerLayoutSplitsByGroupsAndInvoicesAddTheBuyer)
{
    erp::TPcmRaport fa;
    fa.faktura = true;
    fa.sklep = 89;
    fa.kasa = 89;
    fa.nrdok = "FV/89/7";
    fa.nip = "5250000000";
    fa.knazwa = "Hurtownia Odzieży";
    fa.ulica = "Polna";
    fa.nrDomu = "3";
    fa.miasto = "Łódź";
    fa.kod = "90-001";
    fa.pozycje = {{"5900000000011", "Mydło", 320, 2, 8.0, 2300}, {"ODZ-1", "Bluzka", 2, 1, 20.3252, 2300}};
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89(), fa});

    {
        TPcmImport e(TPcmWariant::VaRar3);
        Engine(e);
        e.edtAsort_NieOdziez = "320";
        e.ListaGrup = {"TOWARY HANDLOWE_CH", "", "TOWAR_HANDLWY_OUTLET"};
        e.Odswiez();
        ASSERT_EQ(e.aq1.RecordCount(), 1);
        EXPECT_EQ(e.aq1.AsString("NR_KASY"), "1");
        e.Importuj();
        EXPECT_EQ(Elementy("RK/89/1 - TOWARY HANDLOWE_CH").size(), 1);
        EXPECT_EQ(Elementy("RK/89/1 - TOWAR_HANDLWY_OUTLET").size(), 1);
        EXPECT_EQ(Elementy(QStringLiteral("RK/89/1 - odzież")).size(), 1);
        EXPECT_EQ(Kw().size(), 2);  // card sales and the withdrawal: no internet sales here
    }
    {
        TPcmImport e(TPcmWariant::VaRar3);
        Engine(e, 302000);
        e.edtAsort_NieOdziez = "320";
        e.ListaGrup = {"TOWARY HANDLOWE_CH"};
        e.Odswiez();
        ASSERT_EQ(e.aq1.RecordCount(), 1);
        EXPECT_EQ(e.aq1.AsString("NIP"), "5250000000");
        e.Importuj();
    }
    const auto fv = Rows("select * from CDN.TraNag where TrN_Rodzaj = 302000 order by TrN_TrNID");
    ASSERT_EQ(fv.size(), 2);
    const auto knt = Rows("select * from CDN.Kontrahenci where Knt_Kod = 'KNT_5250000000'");
    ASSERT_EQ(knt.size(), 1);
    EXPECT_EQ(knt[0]["knt_nazwa1"].toString(), QStringLiteral("Hurtownia Odzieży"));
    EXPECT_EQ(knt[0]["knt_miasto"].toString(), QStringLiteral("Łódź"));
    for (const auto& n : fv) {
        EXPECT_EQ(n["trn_podid"].toLongLong(), knt[0]["knt_kntid"].toLongLong());
        EXPECT_TRUE(n["trn_numerpelny"].toString().startsWith("FA"));
    }
    EXPECT_EQ(Kw().size(), 2);  // invoices book no KW
}

// A report's lines of one code and rate are one position, their quantities
// and values summed (each line's gross rounded first); the same code at
// another rate is a position of its own; positions come ordered by code and
// rate, in both table layouts.
TEST_F(ShopImportTest, LinesOfOneCodeAndRateAreOnePositionInCodeOrder)
{
    erp::TPcmRaport r = RaportSklepu89();
    r.pozycje = {{"5900000000028", "Proszek", 320, 1, 20.0, 2300},
                 {"5900000000011", QStringLiteral("Mydło"), 320, 3, 12.0, 2300},
                 {"ODZ-1", "Bluzka", 2, 1, 20.3252, 2300},
                 {"5900000000028", "Proszek", 320, 2, 40.01, 2300},
                 {"5900000000011", QStringLiteral("Mydło"), 320, 1, 5.0, 800},
                 {"ODZ-2", "Sweter", 2, 2, 16.2602, 2300}};
    erp::WritePcMarketDay(pcm, day, {r});
    struct Pozycja {
        QString kod, nazwa;
        double stawka, ilosc, netto, brutto;
    };
    const Pozycja oczekiwane[] = {{"1", QStringLiteral("Odzież"), 23, 3, 36.5854, 45.00},
                                  {"5900000000011", QStringLiteral("Mydło"), 8, 1, 5.0, 5.40},
                                  {"5900000000011", QStringLiteral("Mydło"), 23, 3, 12.0, 14.76},
                                  {"5900000000028", "Proszek", 23, 3, 60.01, 73.81}};
    for (const TPcmWariant w : {TPcmWariant::VaRar2, TPcmWariant::VaRar3}) {
        SCOPED_TRACE(int(w));
        TPcmImport e(w);
        Engine(e);
        e.edtAsort_NieOdziez = "320";
        e.Odswiez();
        ASSERT_EQ(e.aq2.RecordCount(), 4);
        EXPECT_EQ(e.aq2.FieldNames(), QStringList({"DATA", "NR_SKLEPU", "NR_KASY", "Stawka", "Kod", "ilosc",
                                                   "WartoscNetto", "WartoscBrutto", "Nazwa", "Magid"}));
        e.aq2.First();
        for (const Pozycja& p : oczekiwane) {
            SCOPED_TRACE(p.kod.toStdString() + " " + std::to_string(p.stawka));
            EXPECT_EQ(e.aq2.AsString("Kod"), p.kod);
            EXPECT_EQ(e.aq2.AsString("Nazwa"), p.nazwa);
            EXPECT_DOUBLE_EQ(e.aq2.AsFloat("Stawka"), p.stawka);
            EXPECT_DOUBLE_EQ(e.aq2.AsFloat("ilosc"), p.ilosc);
            EXPECT_NEAR(e.aq2.AsFloat("WartoscNetto"), p.netto, 1e-9);
            EXPECT_NEAR(e.aq2.AsFloat("WartoscBrutto"), p.brutto, 1e-9);
            EXPECT_EQ(e.aq2.AsInteger("NR_SKLEPU"), 89);
            e.aq2.Next();
        }
        EXPECT_TRUE(e.aq2.Eof());
    }
}

TEST_F(ShopImportTest, EmptyAssortmentListAndBadPrefixNeverReachTheSql)
{
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89()});
    TPcmImport e(TPcmWariant::VaRar3);
    Engine(e);
    e.edtAsort_NieOdziez = "";
    e.Odswiez();
    // No assortment named: every goods item is clothing, and the SQL stays valid.
    ASSERT_EQ(e.aq2.RecordCount(), 1);
    EXPECT_EQ(e.aq2.AsString("Kod"), "1");
    e.edtAsort_NieOdziez = "320) or (1=1";
    EXPECT_FALSE(e.PobierzPozycje());
    EXPECT_TRUE(MemoHas("Błąd pobierania pozycji raportu: nieprawidłowa lista asortymentów"));

    TPcmImport e2(TPcmWariant::VaRar2);
    Engine(e2);
    e2.epfx = "dbo.Dok; drop table Dok; --";
    e2.Odswiez();
    EXPECT_FALSE(e2.aq1.Active());
    EXPECT_TRUE(MemoHas("Błąd: nieprawidłowy prefiks nazwy tabel źródłowych"));
}

TEST_F(ShopImportTest, TheSameDayRunTwiceBooksNothingTwice)
{
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89(), RaportNieznanyEan()});
    // Each variant twice, as a window opened again (the next morning) would.
    const struct {
        TPcmWariant w;
        const char* modul;
    } warianty[] = {{TPcmWariant::VaRar2, "VaRar2/305000"}, {TPcmWariant::VaRar3, "VaRar3/305000"},
                    {TPcmWariant::RapKas, "Pcm2RapKas/305000"}};
    for (const auto& v : warianty) {
        Exec("delete from CDN.TraElem");
        Exec("delete from CDN.TraNag");
        Exec("delete from CDN.BnkZapisy");
        int nag = -1, zap = -1, zaksiegowane = -1;
        for (int run = 0; run < 2; ++run) {
            TPcmImport e(v.w);
            Engine(e);
            e.Odswiez();
            e.cbAutomat = true;
            e.Importuj();
            // Every report read is settled: booked, already there or refused.
            const TRozliczenieImportu& r = e.Rozliczenie;
            EXPECT_EQ(r.Przeczytane(), 2) << v.modul;
            EXPECT_EQ(r.Nierozliczone(), 0) << v.modul;
            if (run == 0) {
                nag = Scalar("select count(*) from CDN.TraNag").toInt();
                zap = Scalar("select count(*) from CDN.BnkZapisy").toInt();
                EXPECT_GT(nag + zap, 0) << v.modul;
                zaksiegowane = r.Zaksiegowane();
                EXPECT_GE(zaksiegowane, 1) << v.modul;
                EXPECT_EQ(r.JuzBylo(), 0) << v.modul;
            } else {
                // The second run books nothing and says so.
                EXPECT_EQ(r.Zaksiegowane(), 0) << v.modul;
                EXPECT_EQ(r.JuzBylo(), zaksiegowane) << v.modul;
                EXPECT_TRUE(r.Linie().join('\n').contains("Już było: raport \"RK/")) << v.modul;
            }
        }
        EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), nag) << v.modul;
        EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy").toInt(), zap) << v.modul;
        EXPECT_GE(LogCount("- pomijam, nie zostanie zaimportowany ponownie."), 1) << v.modul;
        EXPECT_GE(Scalar(QString("select count(*) from CDN.QZ_ImportyPlikow where QIP_Modul = '%1'").arg(v.modul))
                      .toInt(),
                  1)
            << v.modul;
    }
}

TEST_F(ShopImportTest, EveryReportOfALargeDayIsListedInEveryVariant)
{
    // A chain of 220 stores with three tills each: more reports in a day
    // than a list cut to its first rows held, in both layouts. The list is
    // of reports, their totals and withdrawals: their goods and texts, read
    // only when a report is imported, are left out.
    QList<erp::TPcmRaport> raporty;
    for (int r = 0; r < 660; ++r) {
        erp::TPcmRaport x = RaportSklepu89();
        x.pozycje.clear();
        x.teksty.clear();
        x.sklep = r / 3 + 1;
        x.kasa = x.sklep + (r % 3) * 2000;
        x.nrdok = "RK/" + QString::number(r);
        raporty << x;
    }
    erp::WritePcMarketDay(pcm, day, raporty);
    for (const TPcmWariant w : {TPcmWariant::VaRar2, TPcmWariant::VaRar3, TPcmWariant::RapKas}) {
        TPcmImport e(w);
        Engine(e);
        e.Odswiez();
        EXPECT_EQ(e.aq1.RecordCount(), 660) << int(w);
    }
}

TEST_F(ShopImportTest, DailyReportsBecomeCashReportsWithKpAndKw)
{
    // Account NR089 has only a report that opens later than the day imported.
    Exec("delete from CDN.BnkRaporty where BRp_BRaID = (select BRa_BRaID from CDN.BnkRachunki where BRa_Symbol='NR089')");
    const qint64 acc = Scalar("select BRa_BRaID from CDN.BnkRachunki where BRa_Symbol='NR089'").toLongLong();
    Exec(QString("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam) values (%1, 'LATER',"
                 " '%2 00:00:00.000', '%3 00:00:00.000')")
             .arg(acc)
             .arg(day.addDays(2).toString("yyyy-MM-dd"), day.addDays(9).toString("yyyy-MM-dd")));
    erp::TPcmRaport a = RaportSklepu89();
    erp::TPcmRaport b = RaportNieznanyEan();  // till 2089: store 89 too
    b.wyplaty.clear();
    erp::TPcmRaport c;
    c.sklep = 5;
    c.kasa = 5;
    c.nrdok = "RK/5/1";
    c.pozycje = {{"5900000000011", "Mydło", 320, 1, 4.0, 2300}};
    erp::WritePcMarketDay(pcm, day, {a, b, c});

    TPcmImport e(TPcmWariant::RapKas);
    Engine(e);
    e.Odswiez();
    ASSERT_EQ(e.aq1.RecordCount(), 3);
    e.cbAutomat = true;
    e.Importuj();

    const auto rap = Rows(QString("select * from CDN.BnkRaporty where BRp_BRaID = %1 order by BRp_BRpID").arg(acc));
    ASSERT_EQ(rap.size(), 2);
    EXPECT_TRUE(rap[1]["brp_datadok"].toString().startsWith(day.toString("yyyy-MM-dd")));
    EXPECT_TRUE(rap[1]["brp_datazam"].toString().startsWith(day.toString("yyyy-MM-dd")));
    EXPECT_EQ(LogCount(QStringLiteral("już istnieje !")), 1);  // the second till finds the day's report

    const auto z = Rows("select * from CDN.BnkZapisy order by BZp_BZpID");
    ASSERT_EQ(z.size(), 3);  // two KP, one KW; nothing for the store without an account
    EXPECT_EQ(z[0]["bzp_kierunek"].toInt(), 1);
    EXPECT_DOUBLE_EQ(z[0]["bzp_kwota"].toDouble(), 84.35 - 20);
    EXPECT_EQ(z[0]["bzp_opis"].toString(), "RK/89/1");
    EXPECT_EQ(z[1]["bzp_kierunek"].toInt(), -1);
    EXPECT_DOUBLE_EQ(z[1]["bzp_kwota"].toDouble(), 50);
    EXPECT_EQ(z[1]["bzp_opis"].toString(), "KW/89/1");
    EXPECT_EQ(z[2]["bzp_kierunek"].toInt(), 1);
    for (const auto& r : z)
        EXPECT_EQ(r["bzp_brpid"].toLongLong(), rap[1]["brp_brpid"].toLongLong());
    EXPECT_TRUE(MemoHas("Nie udało się pobrać informacji o rachunku dla Symbolu \"NR005\"") ||
                LogCount("Nie udało się pobrać informacji o rachunku dla Symbolu \"NR005\"") > 0);
    // A day without withdrawals is no error; the unknown account is.
    EXPECT_EQ(LogCount("Błąd konwersji kwoty wypłaty"), 0);
    EXPECT_EQ(LogCount("Błąd przetwarzania dokumentu"), 1);
}

TEST_F(ShopImportTest, RecordWithoutAccountFailsAndZeroKwIsStillKw)
{
    auto s = login->CreateSession();
    TAdoQuery q(&DM->AC);
    const QDateTime d(day, QTime(0, 0));
    EXPECT_FALSE(DodajZapisKB(s, q, "NR999", -1, 10, "x", d, QString(), {}));
    EXPECT_EQ(LogCount("Nie udało się pobrać informacji o rachunku dla Symbolu \"NR999\""), 1);
    EXPECT_TRUE(DodajZapisKB(s, q, "NR089", -1, 0, "zero", d, QString(), {}));
    const auto z = Rows("select * from CDN.BnkZapisy");
    ASSERT_EQ(z.size(), 1);
    EXPECT_EQ(z[0]["bzp_kierunek"].toInt(), -1);
    EXPECT_DOUBLE_EQ(z[0]["bzp_kwota"].toDouble(), 0);
    EXPECT_TRUE(z[0]["bzp_numerstring"].toString().startsWith("KW"));
    // No report covers a date far away: the record is refused, not saved without one.
    EXPECT_FALSE(DodajZapisKB(s, q, "NR089", 1, 5, "x", QDateTime(QDate(2001, 1, 1), QTime()), QString(), {}));
    EXPECT_EQ(Rows("select * from CDN.BnkZapisy").size(), 1);
}

// The contractor of the card payments the settings name is found as every
// import finds a party by its code (blanks and letter case aside); one the
// company keeps only inactive refuses the record naming it, and a code
// nobody holds is said so in Polish.
TEST_F(ShopImportTest, CardPaymentsContractorFoundByTheRuleOfEveryImport)
{
    Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Nip) values"
         " (1, 'OPERATOR-KART', 'Operator kart', '5260250995')");
    Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_Nieaktywny) values"
         " (1, 'OPERATOR-DAWNY', 'Dawny operator', '7740001454', 1)");
    auto s = login->CreateSession();
    TAdoQuery q(&DM->AC);
    const QDateTime d(day, QTime(0, 0));
    const struct {
        const char* kod;
        bool zapisany;
        const char* log;  // what the memo or log says when it is not
    } przypadki[] = {
        {" operator-kart ", true, ""},
        {"OPERATOR-DAWNY", false, "tylko nieaktywny kontrahent \"OPERATOR-DAWNY\" (NIP 7740001454)"},
        {"NIKT", false, "brak w Optimie kontrahenta o kodzie \"NIKT\""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.kod);
        const int przed = int(Rows("select * from CDN.BnkZapisy").size());
        EXPECT_EQ(DodajZapisKB(s, q, "NR089", -1, 7, "karta", d, QString::fromUtf8(p.kod), {}), p.zapisany);
        const auto z = Rows("select * from CDN.BnkZapisy");
        ASSERT_EQ(z.size(), przed + (p.zapisany ? 1 : 0));
        if (p.zapisany)
            EXPECT_EQ(z.last()["bzp_podmiotid"].toLongLong(),
                      Scalar("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = 'OPERATOR-KART'").toLongLong());
        else
            EXPECT_TRUE(MemoHas(QString::fromUtf8(p.log)) || LogCount(QString::fromUtf8(p.log)) > 0) << p.log;
    }
}

TEST_F(ShopImportTest, OnlyRoundingDifferencesAreCorrectedAndEachTillBooksItsOwnInternetSales)
{
    erp::TPcmRaport b = RaportSklepu89();
    b.kasa = 2089;
    b.nrdok = "RK/2089/1";
    b.teksty.clear();
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89(), b});
    {
        // Washing powder is in no group of the list: its 24.60 would go onto
        // the clothing; the row fails instead and leaves nothing.
        TPcmImport e(TPcmWariant::VaRar3);
        Engine(e);
        e.edtAsort_NieOdziez = "320";
        e.ListaGrup = {"TOWARY HANDLOWE_CH"};
        e.Odswiez();
        e.Importuj();
        EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 0);
        EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy").toInt(), 0);
        EXPECT_TRUE(MemoHas("jest większa niż zaokrąglenia pozycji"));
        EXPECT_TRUE(MemoHas("Błąd przetwarzania dokumentu"));
    }
    TPcmImport e(TPcmWariant::VaRar2);
    Engine(e);
    e.Odswiez();
    e.cbAutomat = true;
    e.Importuj();
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 4);
    // Till 89's internet sales once; till 2089 has none of its own.
    EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy where BZp_Opis like 'IS:%'").toInt(), 1);
}

// A busy till: 1066 rolls at 0.45 gross (8 %) and one clothing line. The
// price of the rolls kept to four decimals leaves 0.04 for the clothing line
// to take; the receipts add up to the report's 492.04.
TEST_F(ShopImportTest, BusyTillReportTakesThePriceRoundingOfItsQuantity)
{
    erp::TPcmRaport r;
    r.sklep = 89;
    r.kasa = 89;
    r.nrdok = "RK/89/5";
    r.pozycje = {{"5900000000011", "Bułka", 320, 1066, 444.20, 800}, {"ODZ-1", "Bluzka", 2, 1, 10.00, 2300}};
    erp::WritePcMarketDay(pcm, day, {r});
    TPcmImport e(TPcmWariant::VaRar2);
    Engine(e);
    e.Odswiez();
    e.Importuj();
    EXPECT_FALSE(MemoHas("jest większa niż zaokrąglenia pozycji"));
    const auto chemia = Elementy("RK/89/5 - chemia");
    ASSERT_EQ(chemia.size(), 1);
    EXPECT_DOUBLE_EQ(chemia[0].ilosc, 1066);
    EXPECT_DOUBLE_EQ(chemia[0].brutto, 479.70);
    const auto odziez = Elementy(QStringLiteral("RK/89/5 - odzież"));
    ASSERT_EQ(odziez.size(), 1);
    EXPECT_DOUBLE_EQ(odziez[0].brutto, 12.34);
    EXPECT_NEAR(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), 492.04, 1e-9);
    EXPECT_EQ(LogCount(" ALL diff = -0.04 - skorygowano na ostatniej pozycji dokumentu"), 1);
}

// Without clothing the last position of the last document takes the
// rounding: the receipts are the till's total (12.30 and 123.00, not 12.32
// and 123.20).
TEST_F(ShopImportTest, ReportWithoutClothingIsReconciledToo)
{
    erp::TPcmRaport a;
    a.sklep = 89;
    a.kasa = 89;
    a.nrdok = "RK/89/6";
    a.pozycje = {{"5900000000011", "Mydło", 320, 700, 10.00, 2300}};
    erp::TPcmRaport b = a;
    b.kasa = 2089;
    b.nrdok = "RK/2089/6";
    b.pozycje = {{"5900000000028", "Proszek", 320, 7000, 100.00, 2300}};
    erp::WritePcMarketDay(pcm, day, {a, b});
    TPcmImport e(TPcmWariant::VaRar2);
    Engine(e);
    e.Odswiez();
    e.cbAutomat = true;
    e.Importuj();
    const auto suma = [&](const QString& uwagi) {
        return Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag where TrN_Uwagi like '" + uwagi + "%'").toDouble();
    };
    EXPECT_NEAR(suma("RK/89/6 - chemia"), 12.30, 1e-9);
    EXPECT_NEAR(suma("RK/2089/6 - chemia"), 123.00, 1e-9);
    const auto mydlo = Elementy("RK/89/6 - chemia");
    ASSERT_EQ(mydlo.size(), 1);
    EXPECT_DOUBLE_EQ(mydlo[0].ilosc, 700);
    EXPECT_DOUBLE_EQ(mydlo[0].brutto, 12.30);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
    EXPECT_EQ(LogCount("Błąd przetwarzania dokumentu"), 0);
}

// A report whose total is 3.85 above its lines is no rounding: refused, nothing booked.
TEST_F(ShopImportTest, ReportFarFromItsLinesIsRefused)
{
    erp::TPcmRaport r = RaportSklepu89();
    r.razem = 84.36 + 3.85;
    r.teksty.clear();
    erp::WritePcMarketDay(pcm, day, {r});
    TPcmImport e(TPcmWariant::VaRar2);
    Engine(e);
    e.Odswiez();
    e.Importuj();
    EXPECT_TRUE(MemoHas("różnica -3.85 między sumą dokumentów a sprzedażą raportu 88.21 jest większa niż "
                        "zaokrąglenia pozycji"));
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy").toInt(), 0);
}

// A cash report made for a till's day gets its full number.
TEST_F(ShopImportTest, NewCashReportIsNumbered)
{
    auto s = login->CreateSession();
    ASSERT_TRUE(DodajRaportKB(s, "NR089", QDate(2001, 1, 5), QDate(2001, 1, 5)));
    ASSERT_TRUE(DodajRaportKB(s, "NR089", QDate(2001, 1, 6), QDate(2001, 1, 6)));
    const auto r = Rows("select BRp_NumerPelny from CDN.BnkRaporty where BRp_DataDok like '2001%' order by BRp_BRpID");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0]["brp_numerpelny"].toString(), "RKB/1/NR089/2001");
    EXPECT_EQ(r[1]["brp_numerpelny"].toString(), "RKB/2/NR089/2001");
}

// The point-of-sale file is read in one read transaction per batch of
// reports; once the import ends (or is stopped) its program may write the
// file again at once: no read lock of the import is left behind.
TEST_F(ShopImportTest, ThePointOfSaleFileIsFreeForItsWriterAfterTheImport)
{
    erp::TPcmRaport drugi = RaportSklepu89();
    drugi.nrdok = "RK/89/2";
    drugi.kasa = 2089;
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89(), drugi});
    auto zapisz = [this](const QString& nazwa) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pcm-pisarz");
        db.setDatabaseName(pcm);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        bool ok = db.open();
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec("insert into Towar (TowId, Kod, Nazwa, AsId) values ((select max(TowId) + 1 from Towar), '" +
                        nazwa + "', 'nowy', 0)");
            if (!ok)
                ADD_FAILURE() << q.lastError().text().toStdString();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("pcm-pisarz");
        return ok;
    };
    for (const bool przerwij : {false, true}) {
        if (przerwij)
            Exec("delete from CDN.QZ_ImportyPlikow");  // the reports are taken again
        TPcmImport e(TPcmWariant::VaRar2);
        Engine(e);
        e.Odswiez();
        e.cbAutomat = true;
        if (przerwij)
            e.OnPump = [&e] { e.STOPFLAGA = 1; };
        e.Importuj();
        EXPECT_TRUE(zapisz(przerwij ? "PO-PRZERWANIU" : "PO-IMPORCIE")) << przerwij;
    }
    EXPECT_EQ(LogCount("Przetwarzanie zakończone"), 3);
    // The record of a report keeps the local time of its import.
    const QString zapisano = Scalar("select max(QIP_Data) from CDN.QZ_ImportyPlikow").toString();
    const QDateTime kiedy = QDateTime::fromString(zapisano, Qt::ISODate);
    ASSERT_TRUE(kiedy.isValid()) << zapisano.toStdString();
    EXPECT_EQ(zapisano.size(), 19) << zapisano.toStdString();
    EXPECT_LE(std::abs(kiedy.secsTo(QDateTime::currentDateTime())), 120) << zapisano.toStdString();
}

// The dates of the point-of-sale rows: the database's forms (with or without
// time, seconds and fractions) and the Polish day form; anything else, or
// a day or time that does not exist, is no date.
TEST(ShopDates, TextsAreReadOnlyInTheirShapes)
{
    const struct {
        const char* tekst;
        QDateTime wynik;  // invalid: no date
    } przypadki[] = {
        {"2026-12-14", QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
        {" 2026-12-14 ", QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
        {"2026-12-14 08:05", QDateTime(QDate(2026, 12, 14), QTime(8, 5))},
        {"2026-12-14T08:05:09", QDateTime(QDate(2026, 12, 14), QTime(8, 5, 9))},
        {"2026-12-14 08:05:09.5", QDateTime(QDate(2026, 12, 14), QTime(8, 5, 9))},
        {"2026-12-14 08:05:09.123", QDateTime(QDate(2026, 12, 14), QTime(8, 5, 9))},
        {"14.12.2026", QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
        {"1.2.2026", QDateTime(QDate(2026, 2, 1), QTime(0, 0))},
        {"2026-02-30", QDateTime()},
        {"2026-12-14 24:00:00", QDateTime()},
        {"2026-12-14 08:05:09.1234", QDateTime()},
        {"2026-12-14 08:05:", QDateTime()},
        {"2026-12-14x", QDateTime()},
        {"2026/12/14", QDateTime()},
        {"0000-01-01", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& p : przypadki) {
        QDateTime v;
        const bool ok = DataZTekstu(QString::fromUtf8(p.tekst), v);
        EXPECT_EQ(ok, p.wynik.isValid()) << p.tekst;
        if (ok && p.wynik.isValid()) {
            EXPECT_EQ(v, p.wynik) << p.tekst;
        }
    }
}

namespace {

// An invoice of store `sklep` to the buyer of that tax id.
erp::TPcmRaport Faktura(int sklep, const QString& nrdok, const QString& nip, const QString& nazwa,
                        const erp::TPcmPozycja& poz)
{
    erp::TPcmRaport fa;
    fa.faktura = true;
    fa.sklep = sklep;
    fa.kasa = sklep;
    fa.nrdok = nrdok;
    fa.nip = nip;
    fa.knazwa = nazwa;
    fa.miasto = QStringLiteral("Łódź");
    fa.ulica = "Polna";
    fa.nrDomu = "3";
    fa.kod = "90-001";
    fa.pozycje = {poz};
    return fa;
}

}  // namespace

// In the newer layout a document id is numbered per store: two stores'
// invoices (and reports) of one day both have id 1. Each is booked once, on
// its own buyer and with its own store's lines; a second run books nothing.
TEST_F(ShopImportTest, TwoStoresWithEqualDocumentIdsAreEachBookedOnceWithTheirOwnLines)
{
    erp::WritePcMarketDay(pcm, day,
                          {Faktura(89, "FV/89/1", "5250000000", QStringLiteral("Hurtownia A"),
                                   {"5900000000011", "Mydło", 320, 2, 8.0, 2300}),
                           Faktura(7, "FV/7/1", "7740001454", QStringLiteral("Sklep B"),
                                   {"5900000000028", "Proszek", 320, 1, 20.0, 2300})});
    for (int run = 0; run < 2; ++run) {
        TPcmImport e(TPcmWariant::VaRar3);
        Engine(e, 302000);
        e.edtAsort_NieOdziez = "320";
        e.ListaGrup = {"TOWARY HANDLOWE_CH", "TOWAR_HANDLWY_OUTLET"};
        e.Odswiez();
        ASSERT_EQ(e.aq1.RecordCount(), 2);
        e.aq1.First();
        const QString id1 = e.aq1.AsString("dokid");
        e.aq1.Next();
        ASSERT_EQ(e.aq1.AsString("dokid"), id1);  // the same document id in both stores
        e.aq1.First();
        e.PobierzPozycje();
        e.cbAutomat = true;
        e.Importuj();
        EXPECT_EQ(e.Rozliczenie.Przeczytane(), 2);
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run == 0 ? 2 : 0);
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), run == 0 ? 0 : 2);
        EXPECT_EQ(e.Rozliczenie.Odrzucone(), 0);
    }
    // One invoice per buyer, each with the goods its own store sold.
    ExpectEachBuyersOwnGoods();
    EXPECT_EQ(LogCount("już zaimportowany"), 2);
}

// A record an older version wrote for the newer layout (the document id
// alone, with the report's number) still stands for that report: it is not
// booked again, while the other store's report of the same id is booked.
// Deleting what was booked lets a report be booked again.
TEST_F(ShopImportTest, RecordsOfTheOlderKeyAreRecognisedAndDeletedDocumentsMayComeAgain)
{
    erp::TPcmRaport siedem;
    siedem.sklep = 7;
    siedem.kasa = 7;
    siedem.nrdok = "RK/7/1";
    siedem.pozycje = {{"5900000000011", "Mydło", 320, 1, 4.0, 2300}};
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89(), siedem});
    {
        TRejestrImportowPlikow stary(DM->AC, "VaRar3/305000");
        DM->AC.BeginUnit();
        stary.Zapisz(TozsamoscZrodla("pcmarket_19:1"), QString(), "RK/89/1");
        DM->AC.CommitUnit();
    }
    auto run = [&] {
        TPcmImport e(TPcmWariant::VaRar3);
        Engine(e);
        e.edtAsort_NieOdziez = "320";
        e.Odswiez();
        e.cbAutomat = true;
        e.Importuj();
        return std::make_pair(e.Rozliczenie.Zaksiegowane(), e.Rozliczenie.JuzBylo());
    };
    EXPECT_EQ(run(), std::make_pair(1, 1));
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag where TrN_Uwagi like 'RK/89/1%'").toInt(), 0);
    EXPECT_GE(Scalar("select count(*) from CDN.TraNag where TrN_Uwagi like 'RK/7/1%'").toInt(), 1);
    EXPECT_EQ(LogCount("(zapis wcześniejszej wersji programu)"), 1);

    // The user deletes store 7's receipts in the ERP: that report may come again.
    Exec("delete from CDN.TraElem where TrE_TrNId in (select TrN_TrNID from CDN.TraNag where TrN_Uwagi like 'RK/7/1%')");
    Exec("delete from CDN.TraNag where TrN_Uwagi like 'RK/7/1%'");
    EXPECT_EQ(run(), std::make_pair(1, 1));
    EXPECT_GE(Scalar("select count(*) from CDN.TraNag where TrN_Uwagi like 'RK/7/1%'").toInt(), 1);
}
