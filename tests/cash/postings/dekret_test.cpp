// The posting imports on a real company database: the posting file with its
// account checks and contractor references, the hotel conversions (CLHF and
// GL), the production TXT and XML imports; every saved posting read back.
#include "cash/postings/clhffix.h"
#include "cash/postings/did2uv.h"
#include "cash/postings/fidelio.h"
#include "cash/postings/proxml2ks.h"
#include "core/textutils.h"
#include "tests/cash/postings/dekret_fixture.h"
#include "tests/support/otherprogram.h"

#include <QDir>

using namespace dekrettest;

namespace {

QString Gl(const QString& konto, const QString& kwota, const QString& opis)
{
    return konto.leftJustified(6) + " 000000 20250131 " + kwota.rightJustified(16) + " " + opis.leftJustified(25);
}

class Dekret : public DekretTest {};

TEST(DekretText, NamesAmountsAndSourceLines)
{
    const QList<QPair<QString, QString>> nazwy = {
        {"/a/b/clhf20250131.txt", "clhf20250131"}, {"gl.2025.txt", "gl"}, {"bez", "bez"}, {"/x/.ukryty", ""}};
    for (const auto& [p, n] : nazwy)
        EXPECT_EQ(NazwaBezRozszerzenia(p), n) << p.toStdString();
    const QList<QPair<QString, QString>> kwoty = {
        {"1230", "1230.00"}, {"12,5", "12.50"},   {"-7", "-7.00"},      {"0.125", "0.125"},
        {" 3.4567 ", "3.4567"}, {"+5", "5.00"},   {".5", "0.50"},       {"1e3", "1000.00"},
        {"0.12345", "0.1235"},  {"-0", "0.00"},   {"899999999999999.9999", "899999999999999.9999"},
        {"-0.0001", "-0.0001"}, {"-12.3400", "-12.34"}, {"10.01", "10.01"}, {"-100", "-100.00"}};
    for (const auto& [t, k] : kwoty)
        EXPECT_EQ(KwotaNaTekst(KwotaZTekstu(t)), k) << t.toStdString();
    for (const char* zla : {"12a", "", "-", ".", "900000000000001", "1.2.3"})
        EXPECT_THROW(KwotaZTekstu(zla), QzConvertError) << zla;
    // A line of the hotel's GL ledger names the column of an amount that is
    // not whole grosze, and of a day that does not read.
    for (const auto& [linia, powod] :
         QList<QPair<QString, QString>>{{"700-01 000000 20250131           12.345 opis", "kwota (znaki 24-39): '12.345'"},
                                        {"700-01 000000 20250231            12.34 opis", "data (znaki 15-22)"}}) {
        TZapisDekretuGL z;
        try {
            z.ParsujString(linia, "gl");
            ADD_FAILURE() << linia.toStdString();
        } catch (const QzConvertError& e) {
            EXPECT_TRUE(e.Message().contains("pole " + powod)) << e.Message().toStdString();
        }
    }
    struct Z {
        const char* linia;
        QDate data;
        int rodzaj;
    };
    const Z zrodla[] = {{"clhf20140131.txt", QDate(2014, 1, 31), 1},
                        {"GL20140228", QDate(2014, 2, 28), 2},
                        {"dekret 2014-03-05", QDate(2014, 3, 5), 1},
                        {"2014-04-30", QDate(2014, 4, 30), 1}};
    for (const Z& z : zrodla) {
        const TZrodloDekretu r = ZrodloDekretu(z.linia);
        EXPECT_EQ(r.data, z.data) << z.linia;
        EXPECT_EQ(r.rodzaj, z.rodzaj) << z.linia;
    }
    EXPECT_THROW(ZrodloDekretu("gl2014"), QzConvertError);
    // A short line never takes the fields of a longer one split before it.
    EXPECT_EQ(PolaLinii("a,b,c,d,e,f,g,h,").size(), 8);
    EXPECT_EQ(PolaLinii(" x , \"y\" ,").size(), 2);
    EXPECT_EQ(PolaLinii(" x , \"y\" ,").value(1), "y");
}

TEST(FidelioLines, FixedWidthChecks)
{
    QStringList bledy;
    TclhfDekret d;
    d.OnBlad = [&](const QString& t) { bledy << t; };
    const QString l82 = ClhfLine("10000001", "FV/1", "20250131", "12,50").left(82);
    d.DodajFakture(l82);
    EXPECT_TRUE(bledy.isEmpty()) << bledy.join("|").toStdString();
    EXPECT_EQ(d.Faktury(0).KwotaBruttoTekst(), "12.50");
    d.DodajFakture(ClhfLine("10000001", "FV/2", "20250131", "1230").left(81));
    EXPECT_EQ(bledy, QStringList{"Błąd separatora w kol.17"});
    d.DodajFakture(ClhfLine("10000001", "FV/1", "20250131", "5"));
    d.DodajFakture(ClhfLine("10000001", "FV/1", "20250131", "6"));
    EXPECT_EQ(d.Faktury(2).FaStatus, 90);
    EXPECT_EQ(d.Faktury(3).FaStatus, 90);
    EXPECT_EQ(d.GetSumaAsString(), "1242.50");
    d.DodajFakture(ClhfLine("", "FV/9", "20250131", "1"));
    EXPECT_EQ(d.Faktury(4).FaStatus, 99);
    EXPECT_EQ(d.GetSumaAsString(), "1242.50");

    TglhfDekret g;
    g.OnBlad = [&](const QString& t) { bledy << t; };
    g.DodajZapis(Gl("700-01", "-100.00", QString(25, u'x')));
    EXPECT_EQ(g.Zapisy(0).GetAbsKwotaAsString(), "100.00");
    EXPECT_EQ(g.Zapisy(0).opis.size(), 25);
    EXPECT_EQ(g.GetSumaAsString(), "-100.00");
    g.DodajZapis(Gl("221", "-7", "vat"));
    EXPECT_EQ(g.Zapisy(1).KwotaTekst(), "-7.00");
    EXPECT_EQ(g.GetSumaAsAbsString(), "107.00");
    EXPECT_THROW(g.DodajZapis(Gl("221", "1x", "zla kwota")), QzConvertError);
    // Amounts whose sum leaves the range: refused, the sum stays as it was.
    g.DodajZapis(Gl("100", "900000000000000", "a"));
    EXPECT_THROW(g.DodajZapis(Gl("100", "900000000000000", "b")), QzConvertError);
    EXPECT_EQ(g.ZapisyCount(), 3);
    TclhfDekret duze;
    duze.DodajFakture(ClhfLine("10000001", "FV/1", "20250131", "900000000000000"));
    EXPECT_THROW(duze.DodajFakture(ClhfLine("10000001", "FV/2", "20250131", "900000000000000")), QzConvertError);
    EXPECT_EQ(duze.GetSumaAsString(), "900000000000000.00");
}

TEST_F(Dekret, GlSourceChecksTheYearBareDateTheParentAccount)
{
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    const QStringList linie = {"700-01,,100.00,noclegi,,0.0000,0.00,", ",221,100.00,vat,,0.0000,0.00,"};
    EXPECT_FALSE(e.ImportujLinie(QStringList{"2025-01-31"} + linie, "data", login->CreateSession()));
    EXPECT_EQ(Messages().value(0), "BRAK w Optimie konta słownikowego dla kontrahenta:\n\"700-01\"");
    EXPECT_EQ(Postings(), 0);
    EXPECT_TRUE(e.ImportujLinie(QStringList{"gl20250131"} + linie, "gl20250131", login->CreateSession()));
    const QList<Linia> l = Lines("gl20250131");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].wn, "700-01");
    EXPECT_EQ(l[1].ma, "221");
    EXPECT_DOUBLE_EQ(l[0].kwota, 100.0);
    EXPECT_EQ(Scalar("select DeN_DziId from CDN.DekretyNag").toLongLong(), dzi);
    EXPECT_EQ(Scalar("select substr(DeN_DataDok, 1, 10) from CDN.DekretyNag").toString(), "2025-01-31");
}

TEST_F(Dekret, ContractorReferencesBecomeDictionaryAccounts)
{
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    const QString p = Write("ref.hd", {"DEKRET 2025-01-31", "303-5900000000017,,50.00,ean,,0.0000,0.00,20250215,",
                                       "303-113-000-12-34,,30.00,nip,,0.0000,0.00,",
                                       "303-1,,10.00,bez kursu,EUR,0.0000,5.00,",
                                       ",735,90.00,zamkniecie,EUR,4.2500,21.18,"});
    ASSERT_TRUE(e.ImportujPlik(p, login->CreateSession())) << log.join("\n").toStdString();
    const QList<Linia> l = Lines("ref");
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0].wn, "303-2");
    EXPECT_EQ(l[0].slownikId, KntId("BIURO-PODROZY"));
    EXPECT_EQ(l[0].slownikTyp, 1);
    EXPECT_EQ(l[0].flaga, 1);
    EXPECT_EQ(l[0].termin, "20250215");
    EXPECT_EQ(l[1].wn, "303-1");  // tax id -> the contractor's hotel code -> its account
    EXPECT_EQ(l[1].slownikId, KntId("GOSC-HOTEL"));
    EXPECT_TRUE(l[1].termin.isEmpty());
    EXPECT_TRUE(l[2].waluta.isEmpty());  // a rate of 0: home currency only
    EXPECT_DOUBLE_EQ(l[2].kwotaWal, 0.0);
    EXPECT_EQ(l[3].ma, "735");
    EXPECT_EQ(l[3].waluta, "EUR");
    EXPECT_DOUBLE_EQ(l[3].kurs, 4.25);
    EXPECT_DOUBLE_EQ(l[3].kwotaWal, 21.18);
    EXPECT_DOUBLE_EQ(Imbalance(), 0.0);
}

TEST_F(Dekret, AnAccountOfTheChartStaysAnAccountWhateverItsTail)
{
    Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) values (" + QString::number(oob) +
         ", '100-5900000000017', 'kasa walutowa')");
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    ASSERT_TRUE(e.ImportujLinie({"gl20250131", "100-5900000000017,,5.00,x,,0.0000,0.00,", ",100,5.00,y,,0.0000,0.00,"},
                                "k", login->CreateSession()));
    const QList<Linia> l = Lines("k");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].wn, "100-5900000000017");
    EXPECT_EQ(l[0].slownikId, 0);
}

// The accounts of a posting are read by the ids of a chart read earlier (a
// window reads it once): an account renumbered since then is not taken for
// its old number; the account that holds the number now is.
TEST_F(Dekret, ChartReadBeforeARenumberingPostsToTheAccountOfTheNumberNow)
{
    const QString o = QString::number(oob);
    Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) values (" + o + ", '130-1', 'stare')");
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    e.Konta().Wczytaj();
    e.IndeksWczytany = true;
    const qint64 stare = Scalar("select Acc_AccId from CDN.Konta where Acc_Numer = '130-1'").toLongLong();
    Exec("update CDN.Konta set Acc_Numer = '130-9' where Acc_AccId = " + QString::number(stare));
    Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) values (" + o + ", '130-1', 'nowe')");
    ASSERT_TRUE(e.ImportujLinie({"gl20250131", "130-1,,7.00,x,,0.0000,0.00,", ",100,7.00,y,,0.0000,0.00,"}, "r",
                                login->CreateSession()));
    const QList<Linia> l = Lines("r");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].wn, "130-1");
    EXPECT_EQ(Scalar("select count(*) from CDN.DekretyElem where DeE_KontoWnId = " + QString::number(stare)).toInt(), 0);
    EXPECT_EQ(l[1].ma, "100");
}

// The chart is read once for the files of a run while nothing writes to it:
// an account added since (by this program or by another) is found by the
// next read, and two engines each keep a chart of their own.
TEST_F(Dekret, ChartReadAgainOnlyAfterTheAccountsChanged)
{
    const QString o = QString::number(oob);
    TDekretEngine e, drugi;
    e.Konta().Wczytaj();
    const int n = e.Konta().Count();
    ASSERT_GT(n, 0);
    EXPECT_EQ(e.Konta().WRoku(oob, "130-7"), nullptr);
    e.Konta().Wczytaj();
    EXPECT_EQ(e.Konta().Count(), n);

    Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) values (" + o + ", '130-7', 'nowe')");
    e.Konta().Wczytaj();
    EXPECT_EQ(e.Konta().Count(), n + 1);
    ASSERT_NE(e.Konta().WRoku(oob, "130-7"), nullptr);

    // Another engine's read leaves the first one's chart whole.
    drugi.Konta().Wczytaj();
    EXPECT_EQ(drugi.Konta().Count(), n + 1);
    e.Konta().Wczytaj();
    EXPECT_EQ(e.Konta().Count(), n + 1);

    ASSERT_EQ(otherprogram::Exec(company.companyPath,
                                 ("insert into Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) values (" + o + ", '130-8', 'inny')")
                                     .toUtf8()
                                     .constData()),
              "");
    e.Konta().Wczytaj();
    EXPECT_EQ(e.Konta().Count(), n + 2);
    EXPECT_NE(e.Konta().WRoku(oob, "130-8"), nullptr);
}

TEST_F(Dekret, TwoSidedLineTakesTheCreditDictionary)
{
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    ASSERT_TRUE(e.ImportujLinie({"gl20250131", "201-1,303-2,12.00,obie,,0.0000,0.00,"}, "o", login->CreateSession()));
    const QList<Linia> l = Lines("o");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].slownikId, KntId("BIURO-PODROZY"));
}

TEST_F(Dekret, BadLinesAndMissingPiecesSaveNothing)
{
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    // Too few fields: refused with the line named.
    EXPECT_FALSE(e.ImportujLinie({"gl20250131", "700-01,,1.00,", ",221,1.00,x,,0.0000,0.00,"}, "a", login->CreateSession()));
    EXPECT_TRUE(Messages().value(0).contains("linii dekretu nr 2") || Messages().value(0).contains("linia dekretu nr 2"))
        << Messages().value(0).toStdString();
    // The unchecked side missing in the chart: the line cannot be built, nothing saved.
    EXPECT_FALSE(e.ImportujLinie({"gl20250131", "700-01,999,1.00,x,,0.0000,0.00,"}, "b", login->CreateSession()));
    EXPECT_TRUE(log.join("\n").contains("Nie udało się znaleźć konta MA [999]."));
    // An unknown currency.
    EXPECT_FALSE(e.ImportujLinie({"gl20250131", "700-01,221,4.00,x,USD,4.0,1.00,"}, "c", login->CreateSession()));
    EXPECT_TRUE(log.join("\n").contains("Nie udało się dodać waluty"));
    // A journal that does not exist: the save fails.
    e.DziId = 999;
    EXPECT_FALSE(e.ImportujLinie({"gl20250131", "700-01,221,1.00,x,,0.0000,0.00,"}, "d", login->CreateSession()));
    EXPECT_TRUE(log.join("\n").contains("Wystąpił błąd podczas dodawania dekretu"));
    EXPECT_TRUE(e.OstatniBladZapisu);
    // A field that is no number: the conversion error, nothing saved.
    e.DziId = dzi;
    EXPECT_THROW(e.ImportujLinie({"gl20250131", "700-01,221,1.x0,x,,0.0000,0.00,"}, "e", login->CreateSession()),
                 QzConvertError);
    EXPECT_EQ(Postings(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.DekretyElem").toInt(), 0);
}

// A posting whose sides differ is not saved; the log and a box say by how much.
TEST_F(Dekret, UnbalancedPostingSavesNothing)
{
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    const QString p = Write("niezbil.hd", {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,9.00,b,,0.0000,0.00,",
                                           "700-01,221,5.00,obie,,0.0000,0.00,"});
    EXPECT_FALSE(e.ImportujPlik(p, login->CreateSession()));
    const QString msg = "Dekret niezbil nie bilansuje się: Wn 15.00, Ma 14.00, różnica 1.00. Dekret nie został zapisany.";
    EXPECT_EQ(Messages(), QStringList{msg});
    EXPECT_TRUE(log.contains(msg));
    EXPECT_FALSE(log.join("\n").contains("Zapisano dekret"));
    EXPECT_EQ(Postings(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.DekretyElem").toInt(), 0);
}

// Every value of the file that cannot be read is named in Polish with its line.
TEST_F(Dekret, ConversionErrorsArePolishAndNameTheLine)
{
    struct Case {
        QStringList linie;
        QString fragment;
    } cases[] = {
        {{"gl20250131", "700-01,221,99999999999999999999.00,x,,0.0000,0.00,"}, "linii 2 pliku k: pole kwota: '99999999999999999999.00' nie jest poprawną liczbą"},
        {{"gl20250131", "700-01,221,1.00,x,,0.0000,0.00,", "700-01,221,1.00,y,,0.0000,0.00,2025013"}, "linii 3 pliku k: pole termin:"},
        // The ledger is kept to the grosz: no amount is rounded to one.
        {{"gl20250131", "700-01,221,1.005,x,,0.0000,0.00,"}, "linii 2 pliku k: pole kwota: '1.005' ma część grosza"},
        {{"gl20250131", "700-01,221,1.00001,x,,0.0000,0.00,"}, "linii 2 pliku k: pole kwota: '1.00001' ma część grosza"},
        {{"gl20250131", "700-01,221,4.00,x,EUR,4.0000,1.0000001,"}, "pole kwota w walucie: '1.0000001' ma część grosza"},
        {{"gl20250131", "700-01,221, ,x,,0.0000,0.00,"}, "linii 2 pliku k: pole kwota jest puste"},
        {{"gl20250131", "700-01,221,1.00,x,,4;2,0.00,"}, "linii 2 pliku k:"},
        {{"gl2025", "700-01,221,1.00,x,,0.0000,0.00,"}, "linii 1 pliku k"},
    };
    for (const Case& c : cases) {
        TDekretEngine e;
        Wire(e);
        e.KontoNadrzedne = "303";
        try {
            e.ImportujLinie(c.linie, "k", login->CreateSession());
            ADD_FAILURE() << c.fragment.toStdString();
        } catch (const QzConvertError& x) {
            EXPECT_TRUE(x.Message().contains(c.fragment)) << x.Message().toStdString();
            EXPECT_FALSE(x.Message().contains("not a valid")) << x.Message().toStdString();
        }
    }
    EXPECT_EQ(Postings(), 0);
}

// A line in a currency books the amount in the currency at its rate: one
// whose PLN amount says otherwise is refused by its line, and nothing of its
// posting is saved. A line that agrees keeps its rate as one typed in, of
// the posting's day.
TEST_F(Dekret, ACurrencyLineIsItsAmountAtItsRate)
{
    struct Case {
        const char* pln;
        bool zapisano;
    } cases[] = {{"50.00", false}, {"43.21", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pln);
        TDekretEngine e;
        Wire(e);
        e.KontoNadrzedne = "303";
        ui->shown.clear();
        const QString pln = QString::fromLatin1(c.pln);
        EXPECT_EQ(e.ImportujLinie({"gl20250131", "700-01,," + pln + ",a,EUR,4.321,10.00,", ",221," + pln + ",b,,0.0000,0.00,"},
                                  "w" + pln, login->CreateSession()),
                  c.zapisano);
        if (!c.zapisano) {
            ASSERT_EQ(Messages().size(), 1);
            EXPECT_EQ(Messages()[0], "Błąd w linii 2 pliku w50.00: kwota 50.00 PLN nie jest kwotą 10.00 EUR po kursie 4.321"
                                     " (43.21 PLN): \"700-01,,50.00,a,EUR,4.321,10.00,\". Dekret nie został zapisany.");
            continue;
        }
        const QList<Linia> l = Lines("w43.21");
        ASSERT_EQ(l.size(), 2);
        EXPECT_EQ(l[0].waluta, "EUR");
        EXPECT_DOUBLE_EQ(l[0].kwotaWal, 10.0);
        EXPECT_EQ(Scalar("select WKu_Symbol || ' ' || substr(DeE_DataKur, 1, 10) from CDN.DekretyElem join"
                         " CDN.TypyKursowWalut on WKu_WKuID = DeE_KursNumer where DeE_KwotaWal <> 0")
                      .toString(),
                  "<--> 2025-01-31");
    }
    EXPECT_EQ(Postings(), 1);
}

// A posting goes into the accounting year its date lies in: a file dated in
// another year the company has is refused naming its date and the year
// chosen; a year cut short (0026) is no date at all.
TEST_F(Dekret, APostingOutsideTheChosenYearIsRefused)
{
    Exec("insert into CDN.OkresyObrach (OOb_Symbol, OOb_Nazwa, OOb_DataOtw, OOb_DataZam, OOb_Zamkniety) values"
         " ('2026', 'Rok obrachunkowy 2026', '2026-01-01 00:00:00', '2026-12-31 00:00:00', 0)");
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    EXPECT_FALSE(e.ImportujLinie({"gl20260630", "700-01,221,1.00,x,,0.0000,0.00,"}, "lipiec", login->CreateSession()));
    EXPECT_EQ(Messages(), QStringList{"Dekret lipiec z datą 2026-06-30 nie należy do wybranego okresu obrachunkowego 2025"
                                      " (od 2025-01-01 do 2025-12-31). Dekret nie został zapisany."});
    EXPECT_THROW(e.ImportujLinie({"gl00261201", "700-01,221,1.00,x,,0.0000,0.00,"}, "rok26", login->CreateSession()),
                 QzConvertError);
    EXPECT_TRUE(e.ImportujLinie({"gl20251231", "700-01,221,1.00,x,,0.0000,0.00,"}, "grudzien", login->CreateSession()));
    EXPECT_EQ(Postings(), 1);
}

// A closed accounting year takes no posting any more, whatever its date:
// the file is refused naming the year.
TEST_F(Dekret, APostingIntoAClosedYearIsRefused)
{
    Exec("update CDN.OkresyObrach set OOb_Zamkniety = 1 where OOb_Symbol = '2025'");
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    EXPECT_FALSE(e.ImportujLinie({"gl20250630", "700-01,221,1.00,x,,0.0000,0.00,"}, "czerwiec", login->CreateSession()));
    EXPECT_EQ(Messages(), QStringList{"Dekret czerwiec z datą 2025-06-30: okres obrachunkowy 2025 jest zamknięty - nie"
                                      " można w nim księgować. Dekret nie został zapisany."});
    EXPECT_EQ(Postings(), 0);
}

// The issue and operation dates the log names are the posting's own.
TEST_F(Dekret, LogNamesTheDatesThePostingHolds)
{
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "303";
    ASSERT_TRUE(e.ImportujLinie({"gl20250131", "700-01,221,1.00,x,,0.0000,0.00,"}, "d", login->CreateSession()));
    const QString d = DateToStr(QDate(2025, 1, 31), FmtDot);
    EXPECT_TRUE(log.contains("dek.datawys:" + d)) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("dek.dataope:" + d));
    EXPECT_EQ(Scalar("select substr(DeN_DataWys, 1, 10) || substr(DeN_DataOpe, 1, 10) from CDN.DekretyNag").toString(),
              "2025-01-312025-01-31");
}

TEST_F(Dekret, TheClosingLineIsCheckedInTheYearToo)
{
    TDekretEngine e;
    Wire(e);
    e.KontoNadrzedne = "201";
    EXPECT_FALSE(e.ImportujLinie({"clhf20250131", "201-1,,5.00,x,,0.0000,0.00,", ",999,5.00,zamkniecie,,0.0000,0.00,", ""},
                                 "z", login->CreateSession()));
    EXPECT_EQ(Messages().value(0), "BRAK w Optimie konta w bieżącym okresie obrachunkowym:\n\"999\"");
    EXPECT_EQ(Postings(), 0);
}

TEST_F(Dekret, MainAccountFilterMeansNoParent)
{
    // "Acc_ParId=NULL" in the data module's filter selects the main accounts.
    DM->atKonta.Open();
    DM->atKonta.SetFilter("Acc_Numer = '201' and Acc_ParId=NULL  and Acc_OOBId=" + QString::number(oob));
    EXPECT_EQ(DM->atKonta.RecordCount(), 1);
    DM->atKonta.SetFilter("Acc_Numer = '201-1' and Acc_ParId=NULL  and Acc_OOBId=" + QString::number(oob));
    EXPECT_EQ(DM->atKonta.RecordCount(), 0);
}

QString LinieDekretu(DekretTest& t, int n);

class ClhfConv : public DekretTest {
protected:
    void SetUp() override
    {
        DekretTest::SetUp();
        Wire(c.Dekret);
        c.OnError = [this](const QString& t) { bledy << t; };
        c.NowaSesja = [this] { return erp::ObjectPtr(login->CreateSession()); };
    }
    TClhfFix c;
    QStringList bledy;
};

// A posting file whose posting lines are all empty would give a posting
// with no line: nothing is saved, and the file is refused with the reason.
TEST_F(ClhfConv, PostingFileWithoutLinesSavesNothing)
{
    const QString p = Write("pusty.hd", {"2025-01-31", "", "  "});
    c.Dekret.Rozliczenie.Wyczysc();
    EXPECT_FALSE(c.ImportujPlikHd(p));
    EXPECT_EQ(Postings(), 0);
    EXPECT_TRUE(Messages().contains("Plik pusty nie zawiera żadnej linii dekretu. Dekret nie został zapisany."))
        << Messages().join("|").toStdString();
    const TRozliczenieImportu& r = c.Dekret.Rozliczenie;
    EXPECT_EQ(r.Podsumowanie(), "Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 0, odrzucono 1, zmieniono 0.");
    ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(r.ListaOdrzuconych()[0].Co, "plik \"pusty.hd\"");
}

TEST_F(ClhfConv, InvoicesBalanceAgainstTheClosingAccount)
{
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "FV/1/2025", "20250131", "100.00"),
                                  ClhfLine("10000001", "FV/2/2025", "20250130", "50,5"),
                                  ClhfLine("10000001", "FV/1/2025", "20250131", "999.00")});
    ASSERT_TRUE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250131.txt")) << log.join("\n").toStdString();
    const QList<Linia> l = Lines("clhf20250131");
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].wn, "201-1");
    EXPECT_EQ(l[0].opis, "FV/1/2025 - 10000001");
    EXPECT_EQ(l[1].termin, "20250130");
    EXPECT_DOUBLE_EQ(l[1].kwota, 50.5);
    EXPECT_EQ(l[2].ma, "243-04");
    EXPECT_DOUBLE_EQ(l[2].kwota, 150.5);
    EXPECT_DOUBLE_EQ(Imbalance(), 0.0);
    EXPECT_TRUE(QFile::exists(DataDir + "/dek_clhf.hd"));
    EXPECT_TRUE(log.contains("Przetwarzanie pośrednie zakończone poprawnie."));
}

// An invoice number met again in one file: the line is not posted (the
// posting holds the first one), and its amount is booked nowhere, so the
// line is refused by name and the run ends in a warning, not as a success
// with a change.
TEST_F(ClhfConv, ARepeatedInvoiceNumberIsRefusedByName)
{
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "A/1", "20250131", "100,00"),
                                  ClhfLine("10000001", "A/1", "20250131", "300,00")});
    c.Dekret.Rozliczenie.Wyczysc();
    ASSERT_TRUE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250131.txt")) << log.join("\n").toStdString();
    EXPECT_EQ(LinieDekretu(*this, 0), "201-1/ 100.00 A/1 - 10000001; /243-04 100.00 clhf20250131");
    const TRozliczenieImportu& r = c.Dekret.Rozliczenie;
    EXPECT_EQ(r.Podsumowanie(), "Rozliczenie importu: przeczytano 2, zaksięgowano 1, już były 0, odrzucono 1, zmieniono 0.");
    ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(r.ListaOdrzuconych()[0].Co, "faktura A/1 (300.00) z pliku clhf20250131.txt");
    EXPECT_EQ(r.ListaOdrzuconych()[0].Wiersz, 2);
    EXPECT_TRUE(r.ListaOdrzuconych()[0].Powod.startsWith("powtórzony numer faktury (pierwszy raz w wierszu 1)"))
        << r.ListaOdrzuconych()[0].Powod.toStdString();
    EXPECT_FALSE(r.Czyste());
    EXPECT_TRUE(r.TekstOkna().startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."));
    // Run again: the first invoice was booked, the repeated line is still refused.
    c.Dekret.Rozliczenie.Wyczysc();
    EXPECT_FALSE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250131.txt"));
    EXPECT_EQ(r.Podsumowanie(), "Rozliczenie importu: przeczytano 2, zaksięgowano 0, już były 1, odrzucono 1, zmieniono 0.");
    EXPECT_EQ(Postings(), 1);
}

TEST_F(ClhfConv, InvoiceWithoutCodeOrAccountPostsNothing)
{
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "FV/1", "20250131", "1.00"), ClhfLine("", "FV/2", "20250131", "2.00")});
    EXPECT_FALSE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250131.txt"));
    EXPECT_TRUE(bledy.value(0).startsWith("Nieprawidłowe dane kontrahenta dla faktury: FV/2 - popraw plik"));
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Ean) values ('BEZKONTA', 'Bez konta', '20000002')");
    Write("in/clhf20250201.txt", {ClhfLine("10000001", "FV/3", "20250201", "1.00"), ClhfLine("20000002", "FV/4", "20250201", "2.00")});
    EXPECT_FALSE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250201.txt"));
    EXPECT_TRUE(Messages().contains("BRAK w Optimie konta słownikowego dla kontrahenta o kodzie: \"20000002\""));
    Write("in/clhf20250202.txt", {ClhfLine("30000003", "FV/5", "20250202", "1.00")});
    EXPECT_FALSE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250202.txt"));
    EXPECT_TRUE(Messages().contains("BRAK w Optimie kontrahenta o kodzie: \"30000003\""));
    EXPECT_EQ(Postings(), 0);
}

TEST_F(ClhfConv, MainAccountCheckAndFolderOrder)
{
    c.konto_glowne = true;
    c.konto_nadrzedne = "201-1";
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "FV/1", "20250131", "1.00")});
    EXPECT_FALSE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250131.txt"));
    EXPECT_TRUE(Messages().contains("BRAK w Optimie konta nadrzędnego o numerze: 201-1"));
    c.konto_nadrzedne = "201";
    Write("in/clhf20250201.txt", {ClhfLine("10000001", "FV/2", "20250201", "2.00")});
    Write("in/notes.txt", {"x"});
    EXPECT_EQ(c.PrzetwarzajKatalog(data.path() + "/in"), 2);
    EXPECT_EQ(Scalar("select group_concat(DeN_Dokument, '|') from (select DeN_Dokument from CDN.DekretyNag order by "
                     "DeN_DeNId)")
                  .toString(),
              "clhf20250131|clhf20250201");
    EXPECT_EQ(c.PrzetwarzajKatalog(data.path()), -1);
    EXPECT_TRUE(bledy.contains("Nie znaleziono odpowiednich plików CLHF"));
}

TEST_F(ClhfConv, GlLedgerWithDictionary)
{
    const QString in = data.path() + "/in";
    Write("in/gl20250131.txt", {Gl("700-01", "100.00", "noclegi"), Gl("221", "-23.00", "vat"), Gl("HOTX", "5.00", "x")});
    EXPECT_FALSE(c.PrzetwarzajPlikGL(in, "gl20250131.txt"));
    EXPECT_FALSE(c.PrzetwarzajPlikGL(in, "gl20250131.txt"));
    QFile f(TClhfFix::SciezkaSlownika());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString slownik = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_EQ(slownik, "Słownik konwertera CLHF: Fidelio-->OPT!MA\r\nHOTX=\r\n");
    EXPECT_EQ(Postings(), 0);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Słownik konwertera CLHF: Fidelio-->OPT!MA\r\nhotx=100\r\n");
    f.close();
    ASSERT_TRUE(c.PrzetwarzajPlikGL(in, "gl20250131.txt")) << log.join("\n").toStdString();
    const QList<Linia> l = Lines("gl20250131");
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[1].ma, "221");
    EXPECT_EQ(l[2].wn, "100");
    EXPECT_EQ(l[3].ma, "243-02");
    EXPECT_DOUBLE_EQ(l[3].kwota, 82.0);
    EXPECT_DOUBLE_EQ(Imbalance(), 0.0);
    // Amounts summing to zero: no closing line.
    Write("in/gl20250201.txt", {Gl("700-01", "40.00", "a"), Gl("100", "-40.00", "b")});
    ASSERT_TRUE(c.PrzetwarzajPlikGL(in, "gl20250201.txt"));
    EXPECT_EQ(Lines("gl20250201").size(), 2);
    EXPECT_DOUBLE_EQ(Imbalance(), 0.0);
}

TEST_F(ClhfConv, WildcardsInFileValuesMatchNothing)
{
    // "%" and "_" from a file are characters, not patterns.
    Write("in/gl20250131.txt", {Gl("700%", "10.00", "a"), Gl("221", "-10.00", "b")});
    EXPECT_FALSE(c.PrzetwarzajPlikGL(data.path() + "/in", "gl20250131.txt"));
    EXPECT_EQ(Messages().filter("BRAK w Optimie konta o kodzie: 700%\n").size(), 1) << Messages().join("|").toStdString();
    Write("in/clhf20250131.txt", {ClhfLine("1000000%", "FV/1", "20250131", "1.00")});
    EXPECT_FALSE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250131.txt"));
    Write("in/clhf20250201.txt", {ClhfLine("1000000_", "FV/2", "20250201", "1.00")});
    EXPECT_FALSE(c.PrzetwarzajPlikCL(data.path() + "/in", "clhf20250201.txt"));
    EXPECT_TRUE(Messages().contains("BRAK w Optimie kontrahenta o kodzie: \"1000000%\""));
    EXPECT_TRUE(Messages().contains("BRAK w Optimie kontrahenta o kodzie: \"1000000_\""));
    EXPECT_EQ(Postings(), 0);
}

// Every hotel source is booked once: a second run, and the same bytes under
// another name, book nothing and say so (each invoice or ledger entry of a
// file counted as a record, a posting file as one); deleting the posting in
// the ERP lets the file be booked again.
TEST_F(ClhfConv, ASourceIsBookedOnceWhateverItsName)
{
    const QString in = data.path() + "/in";
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "FV/1/2025", "20250131", "100.00")});
    Write("in/clhf20250131_kopia.txt", {ClhfLine("10000001", "FV/1/2025", "20250131", "100.00")});
    Write("in/gl20250131.txt", {Gl("700-01", "40.00", "a"), Gl("100", "-40.00", "b")});
    Write("in/gl20250131_kopia.txt", {Gl("700-01", "40.00", "a"), Gl("100", "-40.00", "b")});
    Write("in/reczny.hd", {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,"});
    Write("in/reczny_kopia.hd", {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,"});
    const struct {
        QString plik, kopia, dokument;
        int zapisy;
    } zrodla[] = {{"clhf20250131.txt", "clhf20250131_kopia.txt", "clhf20250131", 1},
                  {"gl20250131.txt", "gl20250131_kopia.txt", "gl20250131", 2},
                  {"reczny.hd", "reczny_kopia.hd", "reczny", 1}};
    auto import = [&](const QString& plik) {
        c.Dekret.Rozliczenie.Wyczysc();
        return plik.endsWith(".hd") ? c.ImportujPlikHd(in + "/" + plik) : c.PrzetwarzajPlik(in + "/" + plik);
    };
    for (const auto& z : zrodla) {
        ASSERT_TRUE(import(z.plik)) << z.plik.toStdString() << log.join("\n").toStdString();
        EXPECT_EQ(c.Dekret.Rozliczenie.Zaksiegowane(), z.zapisy);
        for (const QString& p : {z.plik, z.kopia}) {
            EXPECT_FALSE(import(p)) << p.toStdString();
            const TRozliczenieImportu& r = c.Dekret.Rozliczenie;
            EXPECT_EQ(r.Zaksiegowane(), 0) << p.toStdString();
            EXPECT_EQ(r.JuzBylo(), z.zapisy) << p.toStdString();
            EXPECT_TRUE(r.Czyste()) << p.toStdString();
            EXPECT_TRUE(log.contains("Plik \"" + p + "\" już " + r.ListaJuzBylo()[0].Powod + " - pomijam."))
                << p.toStdString();
        }
        EXPECT_EQ(Scalar("select count(*) from CDN.DekretyNag where DeN_Dokument = '" + z.dokument + "'").toInt(), 1);
    }
    EXPECT_DOUBLE_EQ(Imbalance(), 0.0);
    // The posting of the CLHF file deleted in the ERP: the file may come again.
    Exec("delete from CDN.DekretyElem where DeE_DeNId in (select DeN_DeNId from CDN.DekretyNag where DeN_Dokument ="
         " 'clhf20250131')");
    Exec("delete from CDN.DekretyNag where DeN_Dokument = 'clhf20250131'");
    EXPECT_TRUE(import("clhf20250131_kopia.txt"));
    EXPECT_EQ(Scalar("select count(*) from CDN.DekretyNag where DeN_Dokument like 'clhf20250131%'").toInt(), 1);
}

// The lines of the n-th posting booked (0: the first) as "Wn/Ma amount description".
QString LinieDekretu(DekretTest& t, int n)
{
    return t.Scalar("select group_concat(x, '; ') from (select coalesce(w.Acc_Numer, '') || '/' ||"
                    " coalesce(m.Acc_Numer, '') || ' ' || printf('%.2f', e.DeE_Kwota) || ' ' || e.DeE_Opis as x"
                    " from CDN.DekretyElem e left join CDN.Konta w on w.Acc_AccId = e.DeE_KontoWnId"
                    " left join CDN.Konta m on m.Acc_AccId = e.DeE_KontoMaId where e.DeE_DeNId ="
                    " (select DeN_DeNId from CDN.DekretyNag order by DeN_DeNId limit 1 offset " +
                    QString::number(n) + ") order by e.DeE_Lp)")
        .toString();
}

// One day's hotel export read again, longer: each invoice or ledger entry is
// booked once, a posting of its own day holds only the lines not booked
// before with a closing line of their sum; equal ledger entries of one file
// are each booked; an invoice met again with another amount is refused; a
// posting deleted in the ERP is booked again.
TEST_F(ClhfConv, ALongerExportOfTheDayBooksOnlyItsNewLines)
{
    const QString fv1 = ClhfLine("10000001", "FV/1/2025", "20250131", "100.00");
    const QString fv2 = ClhfLine("10000001", "FV/2/2025", "20250131", "50.50");
    const QString fv3 = ClhfLine("10000001", "FV/3/2025", "20250131", "30.00");
    const QString fv4 = ClhfLine("10000001", "FV/4/2025", "20250131", "20.00");
    const QString a = Gl("700-01", "40.00", "nocleg"), b = Gl("100", "-30.00", "kasa"), c2 = Gl("221", "-10.00", "vat");
    const struct {
        QString plik;
        QStringList linie;
        int zaksiegowane, juzByly, odrzucone;
        QString dekret;  // the new posting's lines; empty: none booked
    } przebiegi[] = {
        {"clhf20250131.txt", {fv1, fv2}, 2, 0, 0,
         "201-1/ 100.00 FV/1/2025 - 10000001; 201-1/ 50.50 FV/2/2025 - 10000001; /243-04 150.50 clhf20250131"},
        {"clhf20250131.txt", {fv1, fv2, fv3, fv4}, 2, 2, 0,
         "201-1/ 30.00 FV/3/2025 - 10000001; 201-1/ 20.00 FV/4/2025 - 10000001; /243-04 50.00 clhf20250131"},
        {"clhf20250131.txt", {fv1, fv2, fv3, fv4}, 0, 4, 0, ""},
        {"clhf20250131.txt", {ClhfLine("10000001", "FV/2/2025", "20250131", "55.00"),
                              ClhfLine("10000001", "FV/5/2025", "20250131", "10.00")}, 1, 0, 1,
         "201-1/ 10.00 FV/5/2025 - 10000001; /243-04 10.00 clhf20250131"},
        {"gl20250131.txt", {a, a, b}, 3, 0, 0, "700-01/ 40.00 nocleg; 700-01/ 40.00 nocleg; /100 30.00 kasa; /243-02 50.00 gl20250131"},
        {"gl20250131.txt", {a, a, b, a, c2}, 2, 3, 0, "700-01/ 40.00 nocleg; /221 10.00 vat; /243-02 30.00 gl20250131"},
        {"gl20250131.txt", {b, a, c2, a, a}, 0, 5, 0, ""},
    };
    int dekrety = 0;
    for (const auto& p : przebiegi) {
        SCOPED_TRACE(p.linie.join("|").toStdString());
        Write("in/" + p.plik, p.linie);
        c.Dekret.Rozliczenie.Wyczysc();
        EXPECT_EQ(c.PrzetwarzajPlik(data.path() + "/in/" + p.plik), !p.dekret.isEmpty()) << log.join("\n").toStdString();
        const TRozliczenieImportu& r = c.Dekret.Rozliczenie;
        EXPECT_EQ(r.Przeczytane(), p.linie.size());
        EXPECT_EQ(r.Zaksiegowane(), p.zaksiegowane);
        EXPECT_EQ(r.JuzBylo(), p.juzByly);
        EXPECT_EQ(r.Odrzucone(), p.odrzucone);
        if (!p.dekret.isEmpty()) {
            EXPECT_EQ(LinieDekretu(*this, dekrety++), p.dekret);
        }
        EXPECT_EQ(Postings(), dekrety);
        for (const auto& j : r.ListaJuzBylo())
            EXPECT_TRUE(j.Powod.startsWith("zaimportowany ") && j.Powod.contains(p.plik)) << j.Powod.toStdString();
    }
    EXPECT_DOUBLE_EQ(Imbalance(), 0.0);
    // What an entry already there is and its line of the file.
    ASSERT_EQ(c.Dekret.Rozliczenie.ListaJuzBylo().size(), 5);
    EXPECT_EQ(c.Dekret.Rozliczenie.ListaJuzBylo()[0].Co, "zapis 100 -30.00 \"kasa\" z pliku gl20250131.txt");
    EXPECT_EQ(c.Dekret.Rozliczenie.ListaJuzBylo()[4].Wiersz, 5);
    // The invoice met again with another amount names both.
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "FV/2/2025", "20250131", "55.00")});
    c.Dekret.Rozliczenie.Wyczysc();
    EXPECT_FALSE(c.PrzetwarzajPlik(data.path() + "/in/clhf20250131.txt"));
    ASSERT_EQ(c.Dekret.Rozliczenie.ListaOdrzuconych().size(), 1);
    const auto& odrzucona = c.Dekret.Rozliczenie.ListaOdrzuconych()[0];
    EXPECT_EQ(odrzucona.Co, "faktura FV/2/2025 z pliku clhf20250131.txt");
    EXPECT_EQ(odrzucona.Wiersz, 1);
    EXPECT_TRUE(odrzucona.Powod.contains("(kwota 50.50), w tym pliku kwota 55.00")) << odrzucona.Powod.toStdString();
    // The second posting (FV/3, FV/4) deleted in the ERP: the longer file books them again, and only them.
    Exec("delete from CDN.DekretyElem where DeE_DeNId = (select DeN_DeNId from CDN.DekretyNag order by DeN_DeNId"
         " limit 1 offset 1)");
    Exec("delete from CDN.DekretyNag where DeN_DeNId = (select DeN_DeNId from CDN.DekretyNag order by DeN_DeNId"
         " limit 1 offset 1)");
    Write("in/clhf20250131.txt", {fv1, fv2, fv3, fv4});
    c.Dekret.Rozliczenie.Wyczysc();
    EXPECT_TRUE(c.PrzetwarzajPlik(data.path() + "/in/clhf20250131.txt"));
    EXPECT_EQ(c.Dekret.Rozliczenie.Zaksiegowane(), 2);
    EXPECT_EQ(c.Dekret.Rozliczenie.JuzBylo(), 2);
    EXPECT_EQ(LinieDekretu(*this, dekrety - 1),
              "201-1/ 30.00 FV/3/2025 - 10000001; 201-1/ 20.00 FV/4/2025 - 10000001; /243-04 50.00 clhf20250131");
    EXPECT_DOUBLE_EQ(Imbalance(), 0.0);
}

class Produkcja : public DekretTest {
protected:
    void SetUp() override
    {
        DekretTest::SetUp();
        Wire(d.Dekret);
        Wire(x.Dekret);
        d.NowaSesja = [this] { return erp::ObjectPtr(login->CreateSession()); };
        x.NowaSesja = d.NowaSesja;
    }
    TDid2Uv d;
    TProXML2KsEngine x;
};

TEST_F(Produkcja, TxtRowsBecomeOnePostingEach)
{
    Write("p/250131_ABCD_dzien.txt", {"TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                      "RWS,M1, 100.50 ,kg,Surowiec,RW/1,2025-01-31,ZL/1,R",
                                      "pwp,M2,200.00,szt,Wyrob,PW/1,2025-01-30,ZL/2,P", ""});
    ASSERT_TRUE(d.PrzetwarzajWybrany(data.path() + "/p/250131_ABCD_dzien.txt")) << log.join("\n").toStdString();
    const QList<Linia> rw = Lines("RW/1");
    ASSERT_EQ(rw.size(), 1);
    EXPECT_EQ(rw[0].wn, "243-04");
    EXPECT_EQ(rw[0].ma, "243-02");
    EXPECT_DOUBLE_EQ(rw[0].kwota, 100.5);
    EXPECT_EQ(rw[0].opis, "Surowiec");
    const QList<Linia> pw = Lines("PW/1");
    ASSERT_EQ(pw.size(), 1);
    EXPECT_EQ(pw[0].wn, "735");
    EXPECT_EQ(pw[0].ma, "243-04");
    EXPECT_EQ(Scalar("select DeN_Opis from CDN.DekretyNag where DeN_Dokument = 'PW/1'").toString(), "ZL/2");
    EXPECT_EQ(Scalar("select substr(DeN_DataDok,1,10) from CDN.DekretyNag where DeN_Dokument = 'PW/1'").toString(),
              "2025-01-30");
    EXPECT_TRUE(QFile::exists(DataDir + "/dek_Did2Uv.hd"));
    // The refused name, and a row with a bad amount: nothing of its file saved.
    EXPECT_FALSE(d.PrzetwarzajWybrany(data.path() + "/p/250131-ABCD-dzien.txt"));
    Write("p/250201_ABCD_zly.txt", {"TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                    "RWS,M1,1.00,kg,a,RW/2,2025-02-01,ZL/3,R", "RWS,M1,x,kg,b,RW/3,2025-02-01,ZL/3,R"});
    d.Dekret.Rozliczenie.Wyczysc();
    try {
        d.PrzetwarzajWybrany(data.path() + "/p/250201_ABCD_zly.txt");
        ADD_FAILURE() << "a row with a bad amount was taken";
    } catch (const QzConvertError& e) {
        EXPECT_TRUE(e.Message().startsWith("Błąd w linii 3 pliku: pole KWOTA: 'x' nie jest poprawną liczbą"))
            << e.Message().toStdString();
    }
    EXPECT_EQ(Postings(), 2);
    // Both rows refused, the broken one first with its line.
    const TRozliczenieImportu& r = d.Dekret.Rozliczenie;
    EXPECT_EQ(r.Przeczytane(), 2);
    EXPECT_EQ(r.Odrzucone(), 2);
    ASSERT_FALSE(r.ListaOdrzuconych().isEmpty());
    EXPECT_EQ(r.ListaOdrzuconych()[0].Wiersz, 3);
    EXPECT_TRUE(r.ListaOdrzuconych()[0].Powod.contains("pole KWOTA: 'x'"));
}

// The rows of a production file are documents of their own: a second run
// books nothing, and a longer file under another name books only its new row.
TEST_F(Produkcja, TxtRunTwiceAndALongerFileBookOnlyWhatIsNew)
{
    const QString naglowek = "TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP";
    const QString rw = "RWS,M1,10.00,kg,Surowiec,RW/1,2025-01-31,ZL/1,R";
    const QString pw = "PWP,M2,20.00,szt,Wyrob,PW/1,2025-01-31,ZL/2,P";
    Write("p/250131_ABCD_a.txt", {naglowek, rw, pw});
    Write("p/250131_ABCD_b.txt", {naglowek, rw, pw, "RWS,M1,5.00,kg,Surowiec,RW/2,2025-01-31,ZL/1,R"});
    const struct {
        QString plik;
        int zaksiegowane, juzByly;
    } przebiegi[] = {{"250131_ABCD_a.txt", 2, 0}, {"250131_ABCD_a.txt", 0, 2}, {"250131_ABCD_b.txt", 1, 2}};
    for (const auto& p : przebiegi) {
        d.Dekret.Rozliczenie.Wyczysc();
        EXPECT_TRUE(d.PrzetwarzajWybrany(data.path() + "/p/" + p.plik)) << log.join("\n").toStdString();
        EXPECT_EQ(d.Dekret.Rozliczenie.Zaksiegowane(), p.zaksiegowane) << p.plik.toStdString();
        EXPECT_EQ(d.Dekret.Rozliczenie.JuzBylo(), p.juzByly) << p.plik.toStdString();
        EXPECT_TRUE(d.Dekret.Rozliczenie.Czyste());
    }
    EXPECT_TRUE(log.contains("Plik \"250131_ABCD_a.txt\" już zaimportowany " +
                             Scalar("select replace(substr(QIP_Data, 1, 19), 'T', ' ') from CDN.QZ_ImportyPlikow"
                                    " where QIP_Nazwa = '250131_ABCD_a.txt'")
                                 .toString() +
                             " - pomijam."));
    EXPECT_EQ(Postings(), 3);
    EXPECT_DOUBLE_EQ(Scalar("select sum(DeE_Kwota) from CDN.DekretyElem").toDouble(), 35.0);
}

// Two equal rows of one production file are two documents, each booked once:
// a longer file books only a third one; a document met again with another
// amount is refused and says what was booked.
TEST_F(Produkcja, TxtEqualRowsAreEachBookedOnce)
{
    const QString naglowek = "TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP";
    const QString rw = "RWS,M1,10.00,kg,Surowiec,RW/1,2025-01-31,ZL/1,R";
    const struct {
        QStringList wiersze;
        int zaksiegowane, juzByly, odrzucone;
        double suma;  // of every posting line booked so far
    } przebiegi[] = {{{naglowek, rw, rw}, 2, 0, 0, 20.0},
                     {{naglowek, rw, rw, rw}, 1, 2, 0, 30.0},
                     {{naglowek, rw, "RWS,M1,12.00,kg,Surowiec,RW/1,2025-01-31,ZL/1,R"}, 0, 1, 1, 30.0}};
    for (const auto& p : przebiegi) {
        SCOPED_TRACE(p.wiersze.join("|").toStdString());
        Write("p/250131_ABCD_a.txt", p.wiersze);
        d.Dekret.Rozliczenie.Wyczysc();
        d.PrzetwarzajWybrany(data.path() + "/p/250131_ABCD_a.txt");
        const TRozliczenieImportu& r = d.Dekret.Rozliczenie;
        EXPECT_EQ(r.Zaksiegowane(), p.zaksiegowane) << log.join("\n").toStdString();
        EXPECT_EQ(r.JuzBylo(), p.juzByly);
        EXPECT_EQ(r.Odrzucone(), p.odrzucone);
        EXPECT_DOUBLE_EQ(Scalar("select sum(DeE_Kwota) from CDN.DekretyElem").toDouble(), p.suma);
    }
    ASSERT_EQ(d.Dekret.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(d.Dekret.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 3);
    EXPECT_TRUE(d.Dekret.Rozliczenie.ListaOdrzuconych()[0].Powod.contains("kwota 12.00"))
        << d.Dekret.Rozliczenie.ListaOdrzuconych()[0].Powod.toStdString();
}

void Xml(DekretTest& t, const QString& name, const QString& docs)
{
    t.Write("xml/" + name, {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", "<Documents>" + docs + "</Documents>"});
}

QString Doc(const QString& id, const QString& type, const QString& group, const QString& value,
            const QString& date = "2025-01-31T08:00:00")
{
    return "<Document><Id>" + id + "</Id><Type>" + type + "</Type><Number>N-" + id + "</Number><CreateDate>" + date +
           "</CreateDate><Group>" + group + "</Group><FixedValue>" + value + "</FixedValue><Description>Wyrób " + id +
           "</Description></Document>";
}

TEST_F(Produkcja, XmlFileBecomesOnePostingAndMoves)
{
    Xml(*this, "prod1.xml", Doc("A1", "RW", "PRO", "10.50") + Doc("A2", "PW", "PRO", "20.00") + Doc("A3", "RW", "INNE", "5"));
    Write("csv/prod1.csv", {"a1,1", "A2,0"});
    x.sciezka_xml = data.path() + "/xml";
    x.sciezka_csv = data.path() + "/csv";
    x.Odswiez();
    ASSERT_EQ(x.clds1.RecordCount(), 1);
    EXPECT_EQ(x.clds2.RecordCount(), 3);
    ASSERT_TRUE(x.Importuj()) << log.join("\n").toStdString();
    const QList<Linia> l = Lines("prod1.xml");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].wn, "243-99");
    EXPECT_EQ(l[0].ma, "243-99");
    EXPECT_EQ(l[0].opis, "N-A1 A1");
    EXPECT_EQ(l[1].wn, "735");
    EXPECT_EQ(l[1].ma, "243-04");
    EXPECT_EQ(l[1].opis, "Wyrób A2");
    EXPECT_TRUE(log.contains(" Zapis \"N-A3\" z grupy \"INNE\" - nie importujemy go."));
    EXPECT_EQ(Scalar("select DeN_Opis from CDN.DekretyNag").toString(), "Created by QZ");
    EXPECT_EQ(QDir(data.path() + "/xml/Imported").entryList({"prod1_*.xml"}).size(), 1);
    EXPECT_FALSE(QFile::exists(data.path() + "/xml/prod1.xml"));

    // A bad amount, and a date that cannot be read: the file goes to Errors, nothing saved.
    Xml(*this, "prod2.xml", Doc("B1", "RW", "PRO", "1.00") + Doc("B2", "RW", "PRO", "1,2,3"));
    Write("csv/prod2.csv", {"B1,0"});
    x.Odswiez();
    EXPECT_FALSE(x.Importuj());
    Xml(*this, "prod3.xml", Doc("C1", "RW", "PRO", "1.00", "31.01.2025"));
    Write("csv/prod3.csv", {"C1,0"});
    x.Odswiez();
    EXPECT_FALSE(x.Importuj());
    EXPECT_EQ(QDir(data.path() + "/xml/Errors").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(Postings(), 1);

    // The imported file put back under another name: recognised by its
    // content, not booked, said so and moved away again.
    const QString zaimportowany = QDir(data.path() + "/xml/Imported").entryList({"prod1_*.xml"}).value(0);
    ASSERT_TRUE(QFile::copy(data.path() + "/xml/Imported/" + zaimportowany, data.path() + "/xml/ponownie.xml"));
    Write("csv/ponownie.csv", {"a1,1", "A2,0"});
    x.Odswiez();
    x.Dekret.Rozliczenie.Wyczysc();
    EXPECT_FALSE(x.Importuj());
    EXPECT_EQ(x.Dekret.Rozliczenie.JuzBylo(), 1);
    EXPECT_EQ(x.Dekret.Rozliczenie.Zaksiegowane(), 0);
    EXPECT_TRUE(x.Dekret.Rozliczenie.Czyste());
    EXPECT_FALSE(QFile::exists(data.path() + "/xml/ponownie.xml"));
    EXPECT_EQ(Postings(), 1);
}

// A production document dated outside the chosen year is refused naming its
// date and the year; a year cut short (0026) is a date that cannot be read.
// Rows of the TXT file are documents of their own: the others are booked.
TEST_F(Produkcja, DocumentsOutsideTheChosenYearAreRefused)
{
    Exec("insert into CDN.OkresyObrach (OOb_Symbol, OOb_Nazwa, OOb_DataOtw, OOb_DataZam, OOb_Zamkniety) values"
         " ('2026', 'Rok obrachunkowy 2026', '2026-01-01 00:00:00', '2026-12-31 00:00:00', 0)");
    const QString poza = "nie należy do wybranego okresu obrachunkowego 2025 (od 2025-01-01 do 2025-12-31)";
    Write("p/250630_ABCD_a.txt", {"TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                  "RWS,M1,10.00,kg,Surowiec,RW/1,2025-06-30,ZL/1,R",
                                  "RWS,M1,20.00,kg,Surowiec,RW/2,2026-06-30,ZL/1,R"});
    d.Dekret.Rozliczenie.Wyczysc();
    d.PrzetwarzajWybrany(data.path() + "/p/250630_ABCD_a.txt");
    EXPECT_EQ(d.Dekret.Rozliczenie.Zaksiegowane(), 1);
    ASSERT_EQ(d.Dekret.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(d.Dekret.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 3);
    EXPECT_EQ(d.Dekret.Rozliczenie.ListaOdrzuconych()[0].Powod,
              "Dekret RW/2 z datą 2026-06-30 " + poza + ". Dekret nie został zapisany.");
    Write("p/250630_ABCD_b.txt", {"TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                  "RWS,M1,30.00,kg,Surowiec,RW/3,0026-12-01,ZL/1,R"});
    EXPECT_THROW(d.PrzetwarzajWybrany(data.path() + "/p/250630_ABCD_b.txt"), QzConvertError);
    EXPECT_EQ(Postings(), 1);

    x.sciezka_xml = data.path() + "/xml";
    x.sciezka_csv = data.path() + "/csv";
    const struct {
        const char* plik;
        const char* data;
        QString powod;
    } pliki[] = {{"rok26.xml", "0026-12-01T08:00:00",
                  "Nieprawidłowa data CreateDate \"0026-12-01T08:00:00\" w pliku rok26.xml (oczekiwano rrrr-mm-dd) -"
                  " dekret nie został utworzony."},
                 {"lipiec.xml", "2026-06-30T08:00:00", "Dekret lipiec.xml z datą 2026-06-30 " + poza +
                                                           ". Dekret nie został zapisany."}};
    for (const auto& p : pliki) {
        SCOPED_TRACE(p.plik);
        Xml(*this, p.plik, Doc("A1", "RW", "PRO", "10.50", p.data));
        Write("csv/" + QString(p.plik).replace(".xml", ".csv"), {"A1,0"});
        x.Odswiez();
        x.Dekret.Rozliczenie.Wyczysc();
        EXPECT_FALSE(x.Importuj());
        EXPECT_EQ(x.Dekret.Rozliczenie.Zaksiegowane(), 0);
        ASSERT_EQ(x.Dekret.Rozliczenie.ListaOdrzuconych().size(), 1);
        EXPECT_EQ(x.Dekret.Rozliczenie.ListaOdrzuconych()[0].Powod, p.powod);
    }
    EXPECT_EQ(Postings(), 1);
}

// A production file with no document of the group "PRO" books nothing: no
// posting is saved (not one without lines), the file goes to the errors
// folder and the account refuses it with the reason.
TEST_F(Produkcja, XmlFileWithoutProDocumentsBooksNothingAndSaysWhy)
{
    Xml(*this, "inne.xml", Doc("A1", "RW", "INNE", "10.50") + Doc("A2", "PW", "MAG", "20.00"));
    Write("csv/inne.csv", {"A1,0"});
    x.sciezka_xml = data.path() + "/xml";
    x.sciezka_csv = data.path() + "/csv";
    x.Odswiez();
    ASSERT_EQ(x.clds1.RecordCount(), 1);
    x.Dekret.Rozliczenie.Wyczysc();
    EXPECT_FALSE(x.Importuj());
    EXPECT_EQ(Postings(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.DekretyElem").toInt(), 0);
    const TRozliczenieImportu& r = x.Dekret.Rozliczenie;
    EXPECT_EQ(r.Podsumowanie(), "Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 0, odrzucono 1, zmieniono 0.");
    ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(r.ListaOdrzuconych()[0].Co, "plik \"inne.xml\"");
    EXPECT_EQ(r.ListaOdrzuconych()[0].Powod,
              "Plik inne.xml nie zawiera dokumentów grupy \"PRO\" (2 dokumenty innych grup) - dekret nie został "
              "utworzony.");
    EXPECT_TRUE(log.contains(" Zapis \"N-A2\" z grupy \"MAG\" - nie importujemy go."));
    EXPECT_EQ(QDir(data.path() + "/xml/Errors").entryList({"inne_*.xml"}).size(), 1);
}

// A refresh keeps what it read of a file's root while the file is unchanged;
// a file written again is read again (its count, or that it is no longer a
// file of documents).
TEST_F(Produkcja, ARefreshReadsAFileWrittenAgain)
{
    x.sciezka_xml = data.path() + "/xml";
    x.sciezka_csv = data.path() + "/csv";
    Xml(*this, "prod1.xml", Doc("A1", "RW", "PRO", "10.50"));
    x.Odswiez();
    ASSERT_EQ(x.clds1.RecordCount(), 1);
    EXPECT_EQ(x.clds1.AsString("POZYCJE"), "1");
    x.Odswiez();
    EXPECT_EQ(x.clds1.AsString("POZYCJE"), "1");
    Xml(*this, "prod1.xml", Doc("A1", "RW", "PRO", "10.50") + Doc("A2", "PW", "PRO", "20.00"));
    x.Odswiez();
    ASSERT_EQ(x.clds1.RecordCount(), 1);
    EXPECT_EQ(x.clds1.AsString("POZYCJE"), "2");
    Write("xml/prod1.xml", {"<?xml version=\"1.0\"?>", "<Inne><A/></Inne>"});
    log.clear();
    x.Odswiez();
    EXPECT_EQ(x.clds1.RecordCount(), 0);
    EXPECT_TRUE(log.filter("Root:\"Inne\"").size() == 1) << log.join("\n").toStdString();
}

// A file of the folder the refresh cannot read (empty, half-written, no
// document list) stays there, and the import's account names it as not
// read; the automatic mode names each such file once per window.
TEST_F(Produkcja, UnreadableXmlFilesStayAndAreAccountedAsNotRead)
{
    x.sciezka_xml = data.path() + "/xml";
    x.sciezka_csv = data.path() + "/csv";
    Xml(*this, "a_prod.xml", Doc("A1", "RW", "PRO", "10.50"));
    Write("csv/a_prod.csv", {"A1,0"});
    Write("xml/b_pusty.xml", {});
    Write("xml/c_polowa.xml", {"<?xml version=\"1.0\"?>", "<Documents><Document><Id>X"});
    Write("xml/d_inne.xml", {"<?xml version=\"1.0\"?>", "<Inne><A/></Inne>"});
    x.Odswiez();
    ASSERT_EQ(x.clds1.RecordCount(), 1);
    x.Dekret.Rozliczenie.Wyczysc();
    ASSERT_TRUE(x.Importuj()) << log.join("\n").toStdString();
    EXPECT_EQ(x.Dekret.Rozliczenie.Zaksiegowane(), 1);
    EXPECT_FALSE(x.Dekret.Rozliczenie.Czyste());
    const auto& nie = x.Dekret.Rozliczenie.ListaNieodczytanych();
    ASSERT_EQ(nie.size(), 3);
    EXPECT_EQ(nie[0].Co, "plik \"b_pusty.xml\"");
    EXPECT_EQ(nie[1].Co, "plik \"c_polowa.xml\"");
    EXPECT_EQ(nie[2].Co, "plik \"d_inne.xml\"");
    EXPECT_EQ(nie[2].Powod, "plik nie jest listą dokumentów produkcji (Documents) - plik pozostaje w folderze");
    for (const char* f : {"b_pusty.xml", "c_polowa.xml", "d_inne.xml"})
        EXPECT_TRUE(QFile::exists(data.path() + "/xml/" + f)) << f;

    // Unattended: said once, not at every tick.
    x.Automat = true;
    for (int tick = 0; tick < 2; ++tick) {
        x.Odswiez();
        x.Dekret.Rozliczenie.Wyczysc();
        x.Importuj();
        EXPECT_EQ(x.Dekret.Rozliczenie.ListaNieodczytanych().size(), tick == 0 ? 3 : 0) << tick;
    }
}

}  // namespace
