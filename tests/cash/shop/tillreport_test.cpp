// Six-line TXT till reports into receipts and a KW, on a company database:
// code pages, the automatic mode over several ticks with a failing report,
// the move into "imported"; and the tables of store numbers, templates,
// classification and the dialect's rounding cast.
#include "shop_fixture.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "common/lookups.h"
#include "platform/db/sqldialect.h"

#include <QDir>
#include <QFileInfo>

using namespace shoptest;

class TillReportTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        folder = data.path() + "/raporty";
        QDir().mkpath(folder);
        e.sciezkatxt = folder;
        e.Baza = &DM->AC;
        auto l = login;
        e.NowaSesja = [l] { return l->CreateSession(); };
        e.OnLog = [this](const QString& s) { memo << s; };
        e.Zegar = [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); };
    }
    QString Plik(const QString& name, const QByteArray& bytes)
    {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray Cp1250(const QString& text) { return EncodeCodePage(text, RowWindows1250); }
    QString folder;
    TVaRar e;
};

TEST_F(TillReportTest, AutomaticModeBooksGoodReportsOnceAndTheFailingOneNever)
{
    const QString d = day.toString("yyyy-MM-dd");
    Plik("a_r1.txt", Cp1250(d + QStringLiteral("\r\n0089\r\nKasa główna\r\n120,00\r\n0\r\n50,5\r\n")));
    Plik("b_r2.txt", "\xEF\xBB\xBF" + (d + QStringLiteral("\n7\nKasa śródmieście\n30.00\n15\n\n")).toUtf8());
    // Store 5 has no cash account: its KW fails, and so does the whole report.
    Plik("c_bad.txt", Cp1250(d + "\r\n5\r\n1\r\n9\r\n0\r\n1\r\n"));
    Plik("d_short.txt", Cp1250(d + "\r\n89\r\n1\r\n9\r\n0\r\n"));
    for (int i = 0; i < 6; ++i)
        e.Tick();

    // Two good reports, each a cash and a card receipt.
    const auto nag = Rows("select * from CDN.TraNag order by TrN_TrNID");
    ASSERT_EQ(nag.size(), 4);
    EXPECT_EQ(nag[0]["trn_kategoriaopis"].toString(), QStringLiteral("Kasa główna"));
    EXPECT_EQ(nag[2]["trn_kategoriaopis"].toString(), QStringLiteral("Kasa śródmieście"));
    const qint64 sk89 = Scalar("select FPl_FPlId from CDN.FormyPlatnosci where FPl_Nazwa='SK-89'").toLongLong();
    const qint64 karta = Scalar("select FPl_FPlId from CDN.FormyPlatnosci where FPl_Nazwa='karta'").toLongLong();
    EXPECT_EQ(nag[0]["trn_fplid"].toLongLong(), sk89);
    EXPECT_EQ(nag[1]["trn_fplid"].toLongLong(), karta);
    const auto el = Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscBrutto from CDN.TraElem order by TrE_TrEID");
    ASSERT_EQ(el.size(), 4);
    EXPECT_EQ(el[0]["tre_twrkod"].toString(), "T999");
    EXPECT_DOUBLE_EQ(el[0]["tre_ilosc"].toDouble(), 40);   // 120,00 at 3 per kg
    EXPECT_DOUBLE_EQ(el[0]["tre_wartoscbrutto"].toDouble(), 120);
    EXPECT_DOUBLE_EQ(el[1]["tre_ilosc"].toDouble(), 0);    // card sales "0"
    // KW of the withdrawal of 0089 on NR089; the report with an empty withdrawal has none.
    const auto kw = Rows("select BZp_Kwota, BZp_Opis, BRa_Symbol from CDN.BnkZapisy inner join CDN.BnkRachunki"
                         " on BRa_BRaID = BZp_BRaID");
    ASSERT_EQ(kw.size(), 1);
    EXPECT_DOUBLE_EQ(kw[0]["bzp_kwota"].toDouble(), 50.5);
    EXPECT_EQ(kw[0]["bra_symbol"].toString(), "NR089");
    EXPECT_EQ(kw[0]["bzp_opis"].toString(), "a_r1.txt");
    EXPECT_EQ(LogCount("Błąd konwersji kwoty wypłaty: "), 1);

    // The failing report stays in the folder, is recorded once and never booked.
    EXPECT_TRUE(QFileInfo::exists(folder + "/c_bad.txt"));
    // It booked nothing and no list keeps it out for ever: only the automatic
    // mode passes it over (once said), a person may import it again.
    EXPECT_EQ(LogCount("Import automatyczny pomija plik \"" + folder + "/c_bad.txt\""), 1);
    EXPECT_FALSE(QFileInfo::exists(DataDir + "/pa_bledne.txt"));
    EXPECT_EQ(LogCount("(wycofano) Nie udało się pobrać informacji o rachunku dla Symbolu \"NR005\""), 1);
    EXPECT_GE(LogCount("Niepoprawny plik raportu: \"" + folder + "/d_short.txt\" - liczba linii<>6"), 1);
    // "imported" was made and holds the booked files with the time stamp.
    EXPECT_TRUE(QFileInfo::exists(folder + "/imported/a_r1_20240506_070809.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/imported/b_r2_20240506_070809.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/a_r1.txt"));
}

// A shop's cash account kept in euro: the report's withdrawal in złoty is
// not booked there at the placeholder rate 1; the report fails whole and
// the log names the account.
TEST_F(TillReportTest, AWithdrawalIntoAnAccountInAnotherCurrencyFailsTheReport)
{
    Exec("update CDN.BnkRachunki set BRa_Waluta = 'EUR' where BRa_Symbol = 'NR089'");
    Plik("a_r1.txt", Cp1250(day.toString("yyyy-MM-dd") + QStringLiteral("\r\n0089\r\nKasa główna\r\n120,00\r\n0\r\n50,5\r\n")));
    for (int i = 0; i < 3; ++i)
        e.Tick();
    EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 0);
    EXPECT_GE(LogCount("Rachunek NR089 (waluta EUR) nie przyjmie zapisu w PLN"), 1) << memo.join('\n').toStdString();
}

// A NUL in a field could book a report's money to another shop ("08\0 9"
// cut to 8): such a report is refused, the others are booked; and a report
// file over the bound is refused before it is hashed or read.
TEST(TillReportText, ReadAlikeInWindows1250AndUtf8WithOrWithoutMark)
{
    const QString text = QStringLiteral("2024-05-06\r\n7\r\nKasa śródmieście ŁÓDŹ\r\n");
    for (const QByteArray& bytes : {EncodeCodePage(text, RowWindows1250), text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8()})
        EXPECT_EQ(DekodujRaportTxt(bytes), text) << bytes.toHex().left(16).toStdString();
}

TEST_F(TillReportTest, ReportWithNulInAFieldOrOverTheBoundIsNeverBooked)
{
    const QString d = day.toString("yyyy-MM-dd");
    QByteArray nul = Cp1250(d + "\r\n08");
    nul += '\0';
    nul += Cp1250(" 9\r\n1\r\n3\r\n3\r\n\r\n");
    const QString zNul = Plik("a_nul.txt", nul);
    const QString duzy = Plik("b_duzy.txt", QByteArray());
    ASSERT_TRUE(QFile::resize(duzy, 2 * 1024 * 1024 * qint64(1024)));
    Plik("c_ok.txt", Cp1250(d + "\r\n89\r\n1\r\n3\r\n3\r\n\r\n"));
    for (int i = 0; i < 4; ++i)
        e.Tick();

    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
    EXPECT_TRUE(QFileInfo::exists(zNul));
    EXPECT_TRUE(QFileInfo::exists(duzy));
    EXPECT_GE(LogCount("Pole NR_SKLEPU zawiera znak NUL: \"08\\0 9\" (raport " + zNul + ")"), 1);
    EXPECT_GE(LogCount(OutsideFileTooLargeMessage(duzy, 2 * 1024 * 1024 * qint64(1024), OutsideFiles::TillReport)), 1);
    EXPECT_TRUE(memo.join('\n').contains("jest za duży (2048 MB)"));
}

TEST_F(TillReportTest, BookedButNotMovedIsNeverBookedAgainAndUnknownGoodsRefuse)
{
    const QString d = day.toString("yyyy-MM-dd");
    // "imported" cannot be made: a file stands in its place.
    Plik("imported", "x");
    Plik("r.txt", Cp1250(d + "\r\n89\r\n1\r\n3\r\n3\r\n\r\n"));
    e.Tick();
    EXPECT_EQ(LogCount("Błąd przenoszenia: "), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "/r.txt"));
    e.Tick();
    e.Tick();
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);

    QFile::remove(folder + "/r.txt");
    e.ktow = "BRAK";
    Plik("s.txt", Cp1250(d + "\r\n89\r\n2\r\n3\r\n3\r\n\r\n"));
    e.Tick();
    EXPECT_EQ(LogCount("Uwaga: brak w Optimie towaru o kodzie \"BRAK\" - pozycja NIE zostanie dodana."), 1);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
    // A date that is there but no date refuses the report.
    e.ktow = "T999";
    Plik("t.txt", Cp1250("31.02.2025\r\n89\r\n1\r\n3\r\n3\r\n\r\n"));
    e.Tick();
    EXPECT_EQ(LogCount("Błąd: nieprawidłowa data raportu \"31.02.2025\""), 1);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
}

TEST_F(TillReportTest, AFailingReportLeavesNoCreatedDocumentInTheLogAndItsNumbersAreNotClaimed)
{
    const QString d = day.toString("yyyy-MM-dd");
    // Both receipts are saved inside the report's unit, then the withdrawal
    // "abc" fails it: the unit rolls back.
    Plik("a_bad.txt", Cp1250(d + "\r\n89\r\n1\r\n30\r\n3\r\nabc\r\n"));
    Plik("b_ok.txt", Cp1250(d + "\r\n89\r\n2\r\n30\r\n3\r\n1\r\n"));
    e.Tick();
    e.Tick();
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
    // Every line that says a document was created names one in the database;
    // the rolled-back ones are marked as such.
    QStringList utworzone;
    for (const QString& l : data.LogLines()) {
        const int at = l.indexOf("Utworzono dokument: ");
        if (at < 0)
            continue;
        if (l.contains("(wycofano) "))
            continue;
        utworzone << l.mid(at + 20);
    }
    ASSERT_EQ(utworzone.size(), 2);
    for (const QString& n : utworzone)
        EXPECT_EQ(Rows("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = :n", {{"n", n}}).size(), 1)
            << n.toStdString();
    EXPECT_EQ(LogCount("(wycofano) Utworzono dokument: "), 2);
    EXPECT_EQ(LogCount("Raport nie został zapisany - wycofano dokumenty: "), 1);
}

TEST_F(TillReportTest, AReportBookedButNotMovedIsRecognisedByTheNextWindowFromTheDatabase)
{
    const QString d = day.toString("yyyy-MM-dd");
    Plik("imported", "x");  // the move will fail
    Plik("r.txt", Cp1250(d + "\r\n89\r\n1\r\n3\r\n3\r\n\r\n"));
    e.Tick();
    ASSERT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
    // The record is in the company database, written with the documents.
    EXPECT_EQ(Scalar("select count(*) from CDN.QZ_ImportyPlikow where QIP_Modul='VaRar_TXT' and QIP_Nazwa='r.txt'")
                  .toInt(),
              1);
    // A new window (nothing remembered in memory), the file still there:
    // refused, and moved once "imported" can be made.
    QFile::remove(folder + "/imported");
    TVaRar nowe;
    nowe.sciezkatxt = folder;
    nowe.Baza = &DM->AC;
    auto l = login;
    nowe.NowaSesja = [l] { return l->CreateSession(); };
    nowe.plikdoimportu = folder + "/r.txt";
    EXPECT_FALSE(nowe.Importuj());
    EXPECT_EQ(LogCount("zaimportowano już"), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + "/r.txt"));
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
}

// A report whose import failed booked nothing: once the user mends the
// cause (here the receipt's goods), the same file is imported by hand.
TEST_F(TillReportTest, AFailedReportIsImportedAgainOnceTheCauseIsMended)
{
    const QString d = day.toString("yyyy-MM-dd");
    const QString r = Plik("r.txt", Cp1250(d + "\r\n89\r\n1\r\n30\r\n6\r\n10\r\n"));
    e.ktow = "BRAK";
    e.plikdoimportu = r;
    EXPECT_FALSE(e.Importuj());
    EXPECT_EQ(e.Rozliczenie.Przeczytane(), 1);
    ASSERT_EQ(e.Rozliczenie.Odrzucone(), 1);
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.contains("\"BRAK\""));
    EXPECT_FALSE(e.Rozliczenie.Czyste());
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy").toInt(), 0);
    EXPECT_TRUE(QFileInfo::exists(r));
    // The automatic mode passes it over; a refresh by hand lists it.
    e.Odswiez(true);
    EXPECT_TRUE(e.clds1.isEmpty());
    e.Odswiez();
    ASSERT_EQ(e.clds1.size(), 1);

    e.ktow = "T999";
    e.Biezacy = 0;
    EXPECT_TRUE(e.Importuj());
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
    EXPECT_TRUE(e.Rozliczenie.Czyste());
    // Cash 30 and card 6 at 3 per kg, the withdrawal of 10 on NR089.
    EXPECT_DOUBLE_EQ(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), 36);
    EXPECT_DOUBLE_EQ(Scalar("select sum(BZp_Kwota) from CDN.BnkZapisy").toDouble(), 10);
    EXPECT_FALSE(QFileInfo::exists(r));
}

// A report is what it is, whatever its file: the same bytes under another
// name, or the same store, till and day in other bytes, are not booked
// again, and the account says where they were booked.
TEST_F(TillReportTest, TheSameReportUnderAnotherNameOrInOtherBytesIsNotBookedTwice)
{
    const QString d = day.toString("yyyy-MM-dd");
    const QByteArray bajty = Cp1250(d + "\r\n89\r\n1\r\n30\r\n6\r\n10\r\n");
    e.plikdoimportu = Plik("r.txt", bajty);
    ASSERT_TRUE(e.Importuj());
    struct {
        QString nazwa;
        QByteArray bajty;
        QString komunikat;
    } const przypadki[] = {
        {"kopia.txt", bajty, "jako \"r.txt\""},
        {"inny.txt", Cp1250(d + "\n089\n1\n30,00\n6\n10\n"), "Raport sklepu 89, kasy 1 z dnia " + d},
    };
    for (const auto& p : przypadki) {
        e.plikdoimportu = Plik(p.nazwa, p.bajty);
        EXPECT_FALSE(e.Importuj()) << p.nazwa.toStdString();
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
        ASSERT_EQ(e.Rozliczenie.JuzBylo(), 1);
        EXPECT_TRUE(e.Rozliczenie.Czyste());
        EXPECT_TRUE(e.Rozliczenie.ListaJuzBylo()[0].Powod.contains(p.komunikat))
            << e.Rozliczenie.ListaJuzBylo()[0].Powod.toStdString();
    }
    EXPECT_DOUBLE_EQ(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), 36);
    EXPECT_DOUBLE_EQ(Scalar("select sum(BZp_Kwota) from CDN.BnkZapisy").toDouble(), 10);
}

// A person puts a booked report back from "imported" and runs the window
// again: the refresh leaves it off the list, and the import's account says
// it was there already and what it booked, instead of reading nothing.
TEST_F(TillReportTest, AReportPutBackFromImportedIsAccountedAsAlreadyThere)
{
    const QString d = day.toString("yyyy-MM-dd");
    e.plikdoimportu = Plik("r.txt", Cp1250(d + "\r\n89\r\n1\r\n30\r\n6\r\n10\r\n"));
    ASSERT_TRUE(e.Importuj());
    const QString przeniesiony = folder + "/imported/r_20240506_070809.txt";
    ASSERT_TRUE(QFile::rename(przeniesiony, folder + "/r.txt"));

    e.Odswiez();
    EXPECT_TRUE(e.clds1.isEmpty());
    EXPECT_FALSE(e.Importuj());
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    ASSERT_EQ(e.Rozliczenie.JuzBylo(), 1);
    EXPECT_TRUE(e.Rozliczenie.Czyste());
    EXPECT_TRUE(e.Rozliczenie.ListaJuzBylo()[0].Powod.contains("(PA/1/")) << e.Rozliczenie.ListaJuzBylo()[0].Powod.toStdString();
    EXPECT_DOUBLE_EQ(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), 36);
    EXPECT_DOUBLE_EQ(Scalar("select sum(BZp_Kwota) from CDN.BnkZapisy").toDouble(), 10);
    EXPECT_TRUE(QFileInfo::exists(przeniesiony));
    // Said once: the next import of nothing says nothing of it again.
    EXPECT_FALSE(e.Importuj());
    EXPECT_EQ(e.Rozliczenie.JuzBylo(), 0);
}

// A report of the folder that cannot be read (not six lines, empty) stays
// there and the import's account names it as not read; the automatic mode
// names each such file once per window (a tick does not repeat it).
TEST_F(TillReportTest, AnUnreadableReportStaysAndIsAccountedAsNotRead)
{
    const QString d = day.toString("yyyy-MM-dd");
    Plik("a_ok.txt", Cp1250(d + "\r\n89\r\n1\r\n3\r\n3\r\n\r\n"));
    Plik("b_krotki.txt", Cp1250(d + "\r\n89\r\n1\r\n3\r\n"));
    Plik("c_pusty.txt", QByteArray());
    e.Odswiez();
    ASSERT_EQ(e.clds1.size(), 1);
    EXPECT_TRUE(e.Importuj());
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
    EXPECT_FALSE(e.Rozliczenie.Czyste());
    const auto& nie = e.Rozliczenie.ListaNieodczytanych();
    ASSERT_EQ(nie.size(), 2);
    EXPECT_EQ(nie[0].Co, "raport \"b_krotki.txt\"");
    EXPECT_EQ(nie[0].Powod, "niepoprawny plik raportu - liczba linii różna od 6 - plik pozostaje w folderze");
    EXPECT_EQ(nie[1].Co, "raport \"c_pusty.txt\"");
    EXPECT_TRUE(QFileInfo::exists(folder + "/b_krotki.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/c_pusty.txt"));

    e.Tick();
    EXPECT_EQ(e.Rozliczenie.ListaNieodczytanych().size(), 2);
    e.Tick();
    EXPECT_TRUE(e.Rozliczenie.ListaNieodczytanych().isEmpty());
    EXPECT_TRUE(e.Rozliczenie.Czyste());
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
}

TEST(TillReportTables, StoreNumbersSymbolsAndNames)
{
    struct {
        QString txt;
        int pcm;
        int sklepTxt, sklepPcm;
        QString symbol;
    } const cases[] = {{"0089", 89, 89, 89, "NR089"},   {"7", 7, 7, 7, "NR007"},      {"2089", 2089, 2089, 89, "NR089"},
                       {"4089", 4089, 4089, 89, "NR089"}, {"2000", 2000, 2000, 2000, "NR2000"}, {"1089", 1089, 1089, 1089, "NR1089"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NumerSklepuTxt(c.txt), c.sklepTxt) << c.txt.toStdString();
        EXPECT_EQ(PcmNumerSklepu(c.pcm, true), c.sklepPcm) << c.pcm;
        EXPECT_EQ(PcmNumerSklepu(c.pcm, false), c.pcm);
        EXPECT_EQ(PcmSymbolKasy(c.sklepPcm), c.symbol);
    }
    EXPECT_EQ(PcmSymbolKasy(89), "NR089");
    const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
    EXPECT_EQ(NazwaPoImporcie("r1.txt", t), "r1_20240506_070809.txt");
    EXPECT_EQ(NazwaPoImporcie("a.txt.txt", t), "a_20240506_070809.txt");
    EXPECT_EQ(NazwaPoImporcie("bez", t), "bez_20240506_070809");

    QStringList l;
    EXPECT_TRUE(LinieRaportuTxt("1\r\n2\r\n3\r\n4\r\n5\r\n6", l));
    EXPECT_TRUE(LinieRaportuTxt("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", l));
    EXPECT_FALSE(LinieRaportuTxt("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\n", l));
    EXPECT_FALSE(LinieRaportuTxt("1\n2\n3\n4\n5", l));
    double v = 0;
    EXPECT_TRUE(KwotaZTekstu("12,50", v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_TRUE(KwotaZTekstu(" 7.5 ", v));
    EXPECT_FALSE(KwotaZTekstu("", v));
    EXPECT_FALSE(KwotaZTekstu("1.000,50", v));
    EXPECT_FALSE(KwotaZTekstu("nan", v));
    // The amounts of the messages: four decimals at most, no needless zeros,
    // no "-0"; large ones as the general format writes them.
    const struct {
        double v;
        const char* tekst;
    } kwoty[] = {{45, "45"},         {0.01, "0.01"},      {12.5, "12.5"},           {-0.00001, "0"},
                 {0.1 + 0.2, "0.3"}, {-7.12346, "-7.1235"}, {1234567.125, "1234567.125"},
                 {99999999999.5, "99999999999.5"}, {123456789012.25, "123456789012.25"}, {1e20, "1e+20"}};
    for (const auto& k : kwoty)
        EXPECT_EQ(KwotaTekst(k.v), k.tekst) << k.v;
}

TEST(TillReportTables, TemplateQuotingAndWhatMayEnterTheSql)
{
    const QString t = TPcmImport::DomyslnySzablon();
    EXPECT_EQ(PcmWypelnijSzablon(t, "tajne", "sa", "pcmarket_19", "srv\\PCM"),
              "Provider=SQLOLEDB.1;Password=tajne;Persist Security Info=True;User ID=sa;Initial Catalog=pcmarket_19;"
              "Data Source=srv\\PCM");
    // A password with ";" stays one value.
    const QString s = PcmWypelnijSzablon(t, "a;Data Source=evil", "sa", "db", "srv");
    const auto entries = ParseConnectionString(s);
    EXPECT_EQ(ConnStrValue(entries, "Password"), "a;Data Source=evil");
    EXPECT_EQ(ConnStrValue(entries, "Data Source"), "srv");
    // Only the first occurrence of a placeholder is replaced.
    EXPECT_EQ(PcmWypelnijSzablon("%USR%-%USR%", "", "u", "", ""), "u-%USR%");

    // The point-of-sale file is attached under the schema its SQL names.
    EXPECT_EQ(MapConnectionString("Provider=QZSQLite;Data Source=/tmp/p.db;Schema=dbo").schema, "dbo");
    EXPECT_EQ(MapConnectionString("Provider=QZSQLite;Data Source=/tmp/p.db").schema, "CDN");
    EXPECT_THROW(MapConnectionString("Provider=QZSQLite;Data Source=/tmp/p.db;Schema=\"a b\""), QzError);
    EXPECT_THROW(MapConnectionString("Provider=QZSQLite;Data Source=/tmp/p.db;Schema=main"), QzError);

    EXPECT_TRUE(PcmPoprawnaListaAsort("2,26"));
    EXPECT_TRUE(PcmPoprawnaListaAsort(" 2 , 26 "));
    EXPECT_TRUE(PcmPoprawnaListaAsort(""));
    EXPECT_FALSE(PcmPoprawnaListaAsort("2,"));
    EXPECT_FALSE(PcmPoprawnaListaAsort("2) or (1=1"));
    EXPECT_TRUE(PcmPoprawnyPrefiks("dbo."));
    EXPECT_TRUE(PcmPoprawnyPrefiks("pcm_2."));
    EXPECT_FALSE(PcmPoprawnyPrefiks("dbo"));
    EXPECT_FALSE(PcmPoprawnyPrefiks("x.Dok;--."));

    const QStringList sq = TranslateSqlBatch("select sum(cast(a*(100+(b/100))/100 as decimal(8,2))) as x, cast(c as "
                                             "decimal(5)) as y, cast(d as varchar(10)) as z from t",
                                             TSqlDialect::SQLite);
    ASSERT_EQ(sq.size(), 1);
    EXPECT_TRUE(sq[0].contains("sum(round(a*(100+(b/100))/100 ,2))")) << sq[0].toStdString();
    EXPECT_TRUE(sq[0].contains("round(c ,0)")) << sq[0].toStdString();
    EXPECT_TRUE(sq[0].contains("cast(d as varchar(10))")) << sq[0].toStdString();
}

class TillReportTablesDb : public ShopTest {};

TEST_F(TillReportTablesDb, ClassificationAndInternetSales)
{
    TAdoQuery q(&DM->AC);
    struct {
        QString kodFiltr, grupa, kod;
        int wynik;
        QString towar;
        int brak;
    } const cases[] = {
        {"1", "", "1", 1, "1", 0},
        {"1", "", "5900000000011", 0, "", 0},
        {"", "", "1", 0, "", 0},
        {"", "", "5900000000011", 1, "MYDLO", 0},
        {"5900000000028", "", "5900000000011", 0, "MYDLO", 0},
        {"", "TOWARY HANDLOWE_CH", "5900000000011", 1, "MYDLO", 0},
        {"", "TOWAR_HANDLWY_OUTLET", "5900000000011", 0, "MYDLO", 0},
        {"", "", "5909999999999", 0, "", 1},
    };
    for (const auto& c : cases) {
        int brak = 0;
        QString towar;
        EXPECT_EQ(KlasyfikujPozycjeEan({}, q, c.kodFiltr, c.grupa, c.kod, brak, towar), c.wynik) << c.kod.toStdString();
        EXPECT_EQ(towar, c.towar);
        EXPECT_EQ(brak, c.brak);
    }

    erp::TPcmRaport r = RaportSklepu89();
    r.teksty = {"a;b;12,50;3;", "x;y;2.25;3;", "p;q;99;4;", "zle;zle;abc;3;"};
    erp::WritePcMarketDay(pcm, day, {r});
    TPcmImport e(TPcmWariant::VaRar2);
    Engine(e);
    // Third fields of the texts of meaning 1000 with ";3;" summed; a malformed amount ends the sum with the error.
    const double s = e.GetInternetSell(day.toString("yyyy-MM-dd"), 89);
    EXPECT_DOUBLE_EQ(s, 14.75);
    EXPECT_TRUE(MemoHas(" get internet sell error:"));
    EXPECT_DOUBLE_EQ(e.GetInternetSell(day.toString("yyyy-MM-dd"), 7), 0);
    // The query is made once per prefix: a prefix changed after it ran is
    // checked again, not run with the text made before.
    e.epfx = "dbo; drop table Dok; --";
    EXPECT_DOUBLE_EQ(e.GetInternetSell(day.toString("yyyy-MM-dd"), 89), 0);
    EXPECT_TRUE(MemoHas("nieprawidłowy prefiks nazwy tabel źródłowych"));
}
