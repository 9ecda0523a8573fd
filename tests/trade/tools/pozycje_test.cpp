// Positions of the open document on a company made as "optima-sim init"
// makes it: lines of every key kind, the periodic saves, the stop, the
// delivery feature, the goods dialog, export then import, the data
// collector with a program in the program's folder, and the sheet import;
// everything read back by SQL.
#include "tests/trade/tradetest.h"
#include "trade/tools/pozycje.h"

#include "core/globals.h"

#include "tests/support/otherprogram.h"

#include <QFile>
#include <sqlite3.h>
#include <QFileInfo>

using namespace tradetest;

namespace {

class PozycjeTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        erp::SeedDemoPozycje(company);
        Exec("update CDN.Towary set Twr_NumerKat = 'NK-77' where Twr_Kod = 'CUKIER1';");
        dokId = Rows("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'").value(0).toInt();
        ctx->SetrecID(uint32_t(dokId));
        e.OnLog = [this](const QString& t) { log << t; };
        e.OnKomunikat = [this](const QString& t) { komunikaty << t; };
        e.OnDane = [this](const QStringList& l) { dane = l; };
    }
    // Positions added by the run (the two of the seed left out).
    QStringList Nowe(const QString& cols = "TrE_Lp, TrE_TwrKod, TrE_Ilosc")
    {
        return Rows("select " + cols + " from CDN.TraElem where TrE_TrNId = " + QString::number(dokId) +
                    " and TrE_Lp > 2 order by TrE_Lp");
    }
    int dokId = 0;
    TImportPozycjiEngine e;
    QStringList log, komunikaty, dane;
};

TEST_F(PozycjeTest, EveryKeyKindAddsItsGoodsAndSkipsTheLinesThatAreNoPositions)
{
    // A goods code that is another goods' EAN: the code wins.
    Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN) values ('5900000000024', 'Kod jak EAN', '');");
    const QStringList lines = {"ean,ilosc",      "KAWA250,2",          "5900000000031,1.5", "NK-77,3",
                               "DK-KAWA-250,4",  "HK-HERBATA,5,2.5",   "",                  "rw",
                               "PW",             "5900000000024,1",    "\"KAWA250\",6,1.25,Kawa na prezent",
                               "KAWA250,1,12,50", "ean,7"};
    EXPECT_TRUE(e.DodajPozycjeDokumentu(lines.mid(0, 12))) << log.join('\n').toStdString();
    EXPECT_EQ(Nowe(), (QStringList{"3|KAWA250|2", "4|CUKIER1|1.5", "5|CUKIER1|3", "6|KAWA250|4", "7|HERB100|5",
                                   "8|5900000000024|1", "9|KAWA250|6", "10|KAWA250|1"}));
    EXPECT_EQ(log.filter("Dodaję ").join('\n').toStdString(),
              QStringList({"Dodaję 2 Kod: KAWA250, ilość: 2", "Dodaję 3 EAN: 5900000000031, ilość: 1.5",
                           "Dodaję 4 NrKat: NK-77, ilość: 3", "Dodaję 5 KuD: DK-KAWA-250, ilość: 4",
                           "Dodaję 6 KuK: HK-HERBATA, ilość: 5", "Dodaję 10 Kod: 5900000000024, ilość: 1",
                           "Dodaję 11 Kod: KAWA250, ilość: 6", "Dodaję 12 Kod: KAWA250, ilość: 1"})
                  .join('\n')
                  .toStdString());
    // Prices, names and values; a decimal comma splits the price (12) from the name (50).
    EXPECT_EQ(Nowe("TrE_Lp, TrE_CenaT, TrE_WartoscNetto, TrE_TwrNazwa").mid(4),
              (QStringList{"7|2.5|12.5|Herbata czarna 100 szt.", "8|0|0|Kod jak EAN", "9|1.25|7.5|Kawa na prezent",
                           "10|12|12|50"}));
    // The lines without a price take their goods' list price (KAWA250 18.50,
    // CUKIER1 4.20; the goods "5900000000024" have none).
    EXPECT_EQ(Nowe("TrE_Lp, TrE_CenaT, TrE_WartoscNetto").mid(0, 4),
              (QStringList{"3|18.5|37", "4|4.2|6.3", "5|4.2|12.6", "6|18.5|74"}));
    // The totals were worked out again: the seed's 40 plus the lines.
    EXPECT_EQ(Rows("select TrN_RazemNetto from CDN.TraNag where TrN_TrNID = " + QString::number(dokId)),
              QStringList{"201.9"});
    EXPECT_TRUE(log.contains("Skończono dodawać pozycje do dok. FA/BUFOR/1"));
    // "ean" further down is a key like any other and is reported missing.
    log.clear();
    e.DodajPozycjeDokumentu({"KAWA250,1", "ean,7"});
    EXPECT_TRUE(log.contains("Uwaga: brak w Optimie towaru \"ean\" (brak wg Kod,Ean,KuD i KuK) - pozycja NIE zostanie dodana."));
}

// A position's value is its quantity at its price rounded to the grosz as
// the ERP rounds: a half grosz up, also where its double lies just below
// the half (23.5 x 9.61 = 225.835, 30.5 x 56.51 = 1723.555).
TEST_F(PozycjeTest, AValueOfAHalfGroszIsRoundedUp)
{
    EXPECT_TRUE(e.DodajPozycjeDokumentu({"KAWA250,23.5,9.61", "HERB100,30.5,56.51"})) << log.join('\n').toStdString();
    EXPECT_EQ(Nowe("TrE_TwrKod, TrE_WartoscNetto"), (QStringList{"KAWA250|225.84", "HERB100|1723.56"}));
}

TEST_F(PozycjeTest, UnreadableQuantityOrPriceAddsNothingAndKeepsTheWindowOpen)
{
    // A price written and not read (a grouped "1 004.50", "5x", a part of
    // the fourth decimal) is refused by name: never the goods' list price
    // (HERB100 9.80) in its place. An empty price is the list price.
    EXPECT_FALSE(e.DodajPozycjeDokumentu({"KAWA250,abc", "HERB100,1,5x", "CUKIER1,", "KAWA250,2",
                                          "HERB100,1,1 004.50", "HERB100,2,1.00005", "KAWA250,1.00001",
                                          "HERB100,3,"}));
    EXPECT_EQ(Nowe("TrE_TwrKod, TrE_Ilosc, TrE_CenaT"), (QStringList{"KAWA250|2|18.5", "HERB100|3|9.8"}));
    EXPECT_EQ(log.filter("Nie udało się odczytać ilości").size(), 3) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("Nie udało się odczytać ceny").size(), 3) << log.join('\n').toStdString();
    // The account names each refused line by its place in the source.
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
              "Rozliczenie importu: przeczytano 8, zaksięgowano 2, już były 0, odrzucono 6, zmieniono 0.");
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 6);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 1);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Powod, "nieprawidłowa ilość \"abc\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[1].Wiersz, 2);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[1].Powod, "nieprawidłowa cena \"5x\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[2].Wiersz, 3);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[2].Co, "pozycja \"CUKIER1\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[3].Wiersz, 5);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[3].Powod, "nieprawidłowa cena \"1 004.50\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[4].Powod, "nieprawidłowa cena \"1.00005\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[5].Powod, "nieprawidłowa ilość \"1.00001\"");
}

// The one rule for a NUL, field by field (at a field's end too, where the
// split trims control characters): in the goods key, the quantity, the
// price or a delivery feature (it names a lot) the line is refused and
// named; in the goods name it is cut there and the position counted as
// changed once saved.
TEST_F(PozycjeTest, NulInAFieldRefusesTheLineOrCutsTheName)
{
    const QString nul(QChar(0));
    const struct {
        QString linia;
        bool cecha;
        QString pozycja;  // "code|quantity|name" of the position added; empty: refused
        QString powod;    // the account's reason
    } przypadki[] = {
        {"KAWA250,1,2,Kawa" + nul + "łódzka", false, "KAWA250|1|Kawa", "pole nazwa obcięte na znaku NUL"},
        {"KAWA250,1,2,Kawa łódzka" + nul, false, "KAWA250|1|Kawa łódzka", "pole nazwa obcięte na znaku NUL"},
        {"KAWA" + nul + "250,1", false, "", "Pole kod towaru zawiera znak NUL: \"KAWA\\0250\" (linia 1)"},
        {"KAWA250" + nul + ",1", false, "", "Pole kod towaru zawiera znak NUL: \"KAWA250\\0\" (linia 1)"},
        {"KAWA250,1" + nul + "0", false, "", "Pole ilość zawiera znak NUL: \"1\\00\" (linia 1)"},
        {"KAWA250,1,2" + nul + "5", false, "", "Pole cena zawiera znak NUL: \"2\\05\" (linia 1)"},
        {"KAWA250,1,2,L" + nul + "01", true, "", "Pole wartość cechy zawiera znak NUL: \"L\\001\" (linia 1)"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(QString(p.linia).replace(QChar(0), "<NUL>").toStdString());
        Exec("delete from CDN.TraElem where TrE_Lp > 2;");
        e.cb_cecha = p.cecha;
        const bool ok = e.DodajPozycjeDokumentu({p.linia, "HERB100,1"});
        const TRozliczenieImportu& r = e.Rozliczenie;
        if (!p.pozycja.isEmpty()) {
            EXPECT_TRUE(ok) << log.join('\n').toStdString();
            EXPECT_EQ(Nowe("TrE_TwrKod, TrE_Ilosc, TrE_TwrNazwa").value(0), p.pozycja);
            EXPECT_EQ(r.Podsumowanie(),
                      "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 1.");
            ASSERT_EQ(r.ListaZmienionych().size(), 1);
            EXPECT_EQ(r.ListaZmienionych()[0].Wiersz, 1);
            EXPECT_EQ(r.ListaZmienionych()[0].Powod, p.powod);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Nowe("TrE_TwrKod"), QStringList{"HERB100"});
            EXPECT_EQ(r.Podsumowanie(),
                      "Rozliczenie importu: przeczytano 2, zaksięgowano 1, już były 0, odrzucono 1, zmieniono 0.");
            ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
            EXPECT_EQ(r.ListaOdrzuconych()[0].Wiersz, 1);
            EXPECT_EQ(r.ListaOdrzuconych()[0].Powod, p.powod);
        }
    }
    // No text of the positions holds a NUL.
    EXPECT_EQ(Rows("select count(*) from CDN.TraElem where instr(TrE_TwrNazwa, char(0)) > 0 or "
                   "instr(TrE_TwrKod, char(0)) > 0"),
              QStringList{"0"});
}

TEST_F(PozycjeTest, ConfirmedDocumentTakesNoPosition)
{
    Exec("update CDN.TraNag set TrN_Bufor = 0;");
    EXPECT_FALSE(e.DodajPozycjeDokumentu({"KAWA250,2"}));
    EXPECT_EQ(komunikaty, QStringList{"Dokument FA/BUFOR/1 NIE jest w buforze."});
    EXPECT_TRUE(Nowe().isEmpty());
}

TEST_F(PozycjeTest, SixtyOneLinesSaveAtZeroThirtySixtyAndAtTheEnd)
{
    QStringList lines;
    for (int i = 0; i < 61; ++i)
        lines << QString("KAWA250,%1").arg(i + 1);
    QList<int> zapisane;
    // What is in the database each time the log says the session was renewed.
    e.OnLog = [&](const QString& t) {
        if (t == "odnawiam sesję")
            zapisane << Rows("select count(*) from CDN.TraElem where TrE_Lp > 2").value(0).toInt();
    };
    EXPECT_TRUE(e.DodajPozycjeDokumentu(lines));
    EXPECT_EQ(zapisane, (QList<int>{1, 31, 61}));
    EXPECT_EQ(e.OstatnieZapisy(), 4);
    EXPECT_EQ(Nowe().size(), 61);
    EXPECT_EQ(Rows("select sum(TrE_Ilosc) from CDN.TraElem where TrE_Lp > 2"), QStringList{"1891"});
}

TEST_F(PozycjeTest, StopKeepsWhatTheLastSaveWrote)
{
    QStringList lines;
    for (int i = 0; i < 61; ++i)
        lines << "HERB100,1";
    for (bool often : {false, true}) {
        Exec("delete from CDN.TraElem where TrE_Lp > 2;");
        e.cb_often = often;
        e.stop = false;
        e.OnProgress = [&](int pos, int) {
            if (pos == 40)
                e.stop = true;
        };
        log.clear();
        EXPECT_FALSE(e.DodajPozycjeDokumentu(lines));
        EXPECT_TRUE(log.contains("Przerwano przetwarzanie na żądanie użytkownika."));
        EXPECT_FALSE(log.contains("Przeliczam agregaty..."));
        EXPECT_EQ(Nowe().size(), often ? 41 : 31) << often;
        if (often)
            continue;
        // The program log names as added what the save at line 31 wrote; the
        // lines after it stand as withdrawn, the stop after them.
        const QStringList plik = data.LogLines();
        auto gdzie = [&](const QString& tekst) {
            for (int i = 0; i < plik.size(); ++i)
                if (plik[i].contains(tekst))
                    return i;
            return -1;
        };
        EXPECT_GE(gdzie("Dodaję 31 Kod: HERB100"), 0);
        EXPECT_LT(gdzie("(wycofano) Dodaję 31 "), 0);
        EXPECT_LT(gdzie("(wycofano) Dodaję 32 "), gdzie("(wycofano) Dodaję 41 Kod: HERB100, ilość: 1"));
        EXPECT_GE(gdzie("(wycofano) Dodaję 32 "), 0);
        EXPECT_GT(gdzie("Przerwano przetwarzanie na żądanie użytkownika."), gdzie("(wycofano) Dodaję 41 "));
        EXPECT_LT(gdzie("(wycofano) Przerwano"), 0);
    }
}

TEST_F(PozycjeTest, FieldFourAsDeliveryFeature)
{
    e.cb_cecha = true;
    EXPECT_TRUE(e.DodajPozycjeDokumentu({"KAWA250,3,2.5,PARTIA-7", "HERB100,2"}));
    EXPECT_EQ(Rows("select DeA_Kod, TED_Kod, TED_Cecha, TED_Wartosc, TED_Ilosc, TrE_TwrKod from CDN.TraElemDostawy"
                   " join CDN.TraElem on TrE_TrEID = TED_TrEId join CDN.DefAtrybuty on DeA_DeAId = TED_DeAId"),
              QStringList{"CECHA1|CECHA1|PARTIA-7|7.5|3|KAWA250"});
    EXPECT_EQ(Nowe("TrE_TwrNazwa").value(0), "Kawa mielona 250 g") << "the name stays";
    e.n_cechy = "BRAK";
    log.clear();
    EXPECT_TRUE(e.DodajPozycjeDokumentu({"CUKIER1,1,1,P1"}));
    EXPECT_TRUE(log.contains("Brak zdefiniowanej cechy \"BRAK\""));
    EXPECT_EQ(Nowe().size(), 3);
}

TEST_F(PozycjeTest, GoodsDialogReplacesTheKeyOrIsSkippedForTheRest)
{
    QList<int> answers = {DopasowanieWybrano, DopasowaniePomin};
    QStringList asked;
    e.DopasujTowar = [&](const TTowarZrodlowy& z, QString& kod) {
        asked << z.kod + "|" + z.nazwa + "|" + z.cenaNetto + "|" + QString::number(z.dostawcaId);
        kod = "CUKIER1";
        return answers.takeFirst();
    };
    EXPECT_TRUE(e.DodajPozycjeDokumentu({"OBCY-1,2,3.5,Cukier trzcinowy", "OBCY-2,1", "OBCY-3,1"}));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.value(0).section('|', 0, 2), "OBCY-1|Cukier trzcinowy|3,5");
    EXPECT_TRUE(log.contains("Zamiana \"OBCY-1\" na \"CUKIER1\""));
    EXPECT_EQ(log.filter("Uwaga: brak w Optimie towaru ").size(), 2) << "OBCY-2 skipped, OBCY-3 not asked";
    EXPECT_EQ(Nowe("TrE_TwrKod, TrE_Ilosc, TrE_TwrNazwa"), QStringList{"CUKIER1|2|Cukier trzcinowy"});
}

// The look-ups between saves share one read of the file, which is let go
// while the goods dialog is open: goods another program adds meanwhile are
// found when the dialog names them.
TEST_F(PozycjeTest, GoodsAddedWhileTheDialogIsOpenAreFound)
{
    bool otwarta = true;
    e.DopasujTowar = [&](const TTowarZrodlowy&, QString& kod) {
        otwarta = DM->AC.BatchOpen();
        EXPECT_EQ(otherprogram::Exec(company.companyPath, "insert into Towary (Twr_Kod, Twr_Nazwa) values ('NOWY-1', 'Nowy')"), QString());
        kod = "NOWY-1";
        return int(DopasowanieDodano);
    };
    EXPECT_TRUE(e.DodajPozycjeDokumentu({"CUKIER1,1", "OBCY-9,2"}));
    EXPECT_FALSE(otwarta);
    EXPECT_EQ(Nowe("TrE_TwrKod, TrE_Ilosc"), (QStringList{"CUKIER1|1", "NOWY-1|2"}));
    EXPECT_FALSE(DM->AC.BatchOpen());
}

TEST_F(PozycjeTest, RememberedGoodsFollowEveryTableTheLookUpsRead)
{
    // The answers of the first run are remembered; an EAN added afterwards
    // (another table than the goods') finds goods for a key not found
    // before, and goes before the catalogue number that found other goods.
    EXPECT_TRUE(e.DodajPozycjeDokumentu({"NK-77,1", "EAN-NOWY,2", "NK-77,3"}));
    EXPECT_EQ(Nowe("TrE_TwrKod, TrE_Ilosc"), (QStringList{"CUKIER1|1", "CUKIER1|3"}));
    Exec("insert into CDN.TwrEan (TwE_TwrId, TwE_EAN) select Twr_TwrId, 'EAN-NOWY' from CDN.Towary where Twr_Kod = "
         "'HERB100';"
         "insert into CDN.TwrEan (TwE_TwrId, TwE_EAN) select Twr_TwrId, 'NK-77' from CDN.Towary where Twr_Kod = "
         "'KAWA250';");
    log.clear();
    EXPECT_TRUE(e.DodajPozycjeDokumentu({"EAN-NOWY,4", "NK-77,5"}));
    EXPECT_EQ(Nowe("TrE_TwrKod, TrE_Ilosc").mid(2), (QStringList{"HERB100|4", "KAWA250|5"}));
    EXPECT_EQ(log.filter("Dodaję ").join('\n').toStdString(),
              "Dodaję 1 EAN: EAN-NOWY, ilość: 4\nDodaję 2 EAN: NK-77, ilość: 5");
    // A goods code changed: the key no longer finds them by code.
    Exec("update CDN.Towary set Twr_Kod = 'KAWA-STARA' where Twr_Kod = 'KAWA250';");
    log.clear();
    e.DodajPozycjeDokumentu({"KAWA250,1"});
    EXPECT_TRUE(log.contains("Uwaga: brak w Optimie towaru \"KAWA250\" (brak wg Kod,Ean,KuD i KuK) - pozycja NIE "
                             "zostanie dodana."))
        << log.join('\n').toStdString();
}

TEST_F(PozycjeTest, ExportThenImportGivesTheSameGoodsAndQuantities)
{
    Exec("update CDN.TraElem set TrE_Ilosc = -3, TrE_TwrNazwa = 'Herbata, czarna' where TrE_Lp = 2;");
    bool ok = false;
    e.format = TImportPozycjiEngine::Format::KodIloscCenaNazwa;
    const QStringList out = e.EksportujPozycjeDokumentu(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(out, (QStringList{"KAWA250,1,20,Kawa mielona 250 g", "HERB100,3,10,Herbata czarna"}));
    e.format = TImportPozycjiEngine::Format::EanIlosc;
    EXPECT_EQ(e.EksportujPozycjeDokumentu(ok), (QStringList{"5900000000017,1", "5900000000024,3"}));
    // Into another buffered document.
    Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_Bufor, TrN_NumerPelny) values (302, 302000, 1, 'FA/2');");
    e.recID = Rows("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/2'").value(0).toInt();
    EXPECT_TRUE(e.DodajPozycjeDokumentu(out));
    EXPECT_EQ(Rows("select TrE_Lp, TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_TwrNazwa from CDN.TraElem where TrE_TrNId = " +
                   QString::number(e.recID) + " order by TrE_Lp"),
              (QStringList{"1|KAWA250|1|20|Kawa mielona 250 g", "2|HERB100|3|10|Herbata czarna"}));
    // A document without positions has nothing to copy.
    Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Bufor, TrN_NumerPelny) values (302, 1, 'FA/3');");
    e.recID = Rows("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/3'").value(0).toInt();
    EXPECT_TRUE(e.EksportujPozycjeDokumentu(ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(komunikaty, QStringList{"Brak pozycji na dokumencie, nie ma czego kopiować do schowka"});
}

class KolektorTest : public PozycjeTest {
protected:
    void SetUp() override
    {
        PozycjeTest::SetUp();
        oldProgramDir = ProgramDir;
        ProgramDir = data.path() + "/bin";
        QDir().mkpath(ProgramDir);
    }
    void TearDown() override
    {
        ProgramDir = oldProgramDir;
        PozycjeTest::TearDown();
    }
    void FakeProgram(const QString& name)
    {
        // Writes the quantities to the file named by its one argument (less ",1,1").
        const QString p = ProgramDir + "/" + name;
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n"
                "f=\"${1%,1,1}\"\nprintf 'KAWA250,2\\r\\nrw\\r\\nHERB100,1.5\\r\\n' > \"$f\"\necho 'odczytano 2 pozycje'\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QString oldProgramDir;
};

TEST_F(KolektorTest, ProgramFromTheProgramFolderWritesTheFileThatIsImported)
{
    FakeProgram("232_read.exe");
    // Data of an earlier transfer: moved aside, never imported again.
    Write(DataDir + "/dane.txt", "CUKIER1,9\r\n");
    EXPECT_TRUE(e.Kolektor()) << log.join('\n').toStdString();
    EXPECT_EQ(Nowe(), (QStringList{"3|KAWA250|2", "4|HERB100|1.5"}));
    QFile a(ProgramDir + "/args.txt");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(a.readAll()), "1\n" + DataDir + "/dane.txt,1,1\n");
    const QStringList aside = QDir(DataDir).entryList({"dane_*.txt"});
    ASSERT_EQ(aside.size(), 1);
    QFile old(DataDir + "/" + aside[0]);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "CUKIER1,9\r\n");
    EXPECT_EQ(dane, (QStringList{"KAWA250,2", "rw", "HERB100,1.5"}));
}

TEST_F(KolektorTest, MissingProgramImportsNoStaleFile)
{
    Write(DataDir + "/dane.txt", "CUKIER1,9\r\n");
    EXPECT_FALSE(e.Kolektor());
    EXPECT_TRUE(Nowe().isEmpty());
    EXPECT_TRUE(dane.contains("Brak pliku: " + ProgramDir + "/232_read.exe")) << dane.join('\n').toStdString();
    EXPECT_TRUE(dane.contains("Nie udało się uruchomić polecenia: " + ProgramDir + "/232_read.exe"));
    EXPECT_TRUE(dane.contains("Brak pliku: " + DataDir + "/dane.txt"));
    // A name that leaves the program folder is not run.
    FakeProgram("232_read.exe");
    e.rs232read_name = "../bin/232_read.exe";
    EXPECT_FALSE(e.Kolektor());
    EXPECT_TRUE(Nowe().isEmpty());
}

TEST(PozycjeTekst, FileTextIsDecodedByItsByteOrderMarkAsUtf8OrAsWindows1250)
{
    const QString pl = "ZAŻÓŁĆ,1,2.5,gęślą jaźń";
    EXPECT_EQ(DekodujTekstPozycji(EncodeCodePage(pl, RowWindows1250)), pl);
    EXPECT_EQ(DekodujTekstPozycji("\xEF\xBB\xBF" + pl.toUtf8()), pl);
    EXPECT_EQ(DekodujTekstPozycji(pl.toUtf8()), pl) << "valid UTF-8 without a mark";
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : pl) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    EXPECT_EQ(DekodujTekstPozycji(le), pl);
    EXPECT_EQ(DekodujTekstPozycji(be), pl);
    TempDataDir d;
    QFile f(d.path() + "/big.csv");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'x'));
    f.close();
    EXPECT_THROW(WczytajTekstPozycji(f.fileName(), 1000), QzError);
    EXPECT_EQ(WczytajTekstPozycji(f.fileName(), 2000).size(), 2000);
}

TEST(PozycjeTekst, LineFieldsAndNumbers)
{
    struct Case {
        QString line;
        TLiniaPozycji::Rodzaj rodzaj;
        QString klucz;
        bool iloscOk;
        double ilosc;
        TCurrency cena;
        QString tekst;
        bool cenaOk = true;
    };
    const QList<Case> cases = {
        {"  ", TLiniaPozycji::Pusta, "", false, 0, 0, ""},
        {"Rw", TLiniaPozycji::RwPw, "", false, 0, 0, ""},
        {"EAN,1", TLiniaPozycji::Naglowek, "EAN", false, 0, 0, ""},
        {"A1 , 2.5 , 3.3333 , Nazwa ", TLiniaPozycji::Pozycja, "A1", true, 2.5, 33333, "Nazwa"},
        {"A1,1,2,5", TLiniaPozycji::Pozycja, "A1", true, 1, 20000, "5"},
        {"\"A,1\",-2,x", TLiniaPozycji::Pozycja, "A,1", true, -2, 0, "", false},
        {"A1,1e3", TLiniaPozycji::Pozycja, "A1", false, 0, 0, ""},
        {"A1", TLiniaPozycji::Pozycja, "A1", false, 0, 0, ""},
        {"A1,.5,1.00005", TLiniaPozycji::Pozycja, "A1", true, 0.5, 0, "", false},
        {"A1,2,1 004.50", TLiniaPozycji::Pozycja, "A1", true, 2, 0, "", false},
        {"A1,2, ,x", TLiniaPozycji::Pozycja, "A1", true, 2, 0, "x", true},
        {"A1,nan,inf", TLiniaPozycji::Pozycja, "A1", false, 0, 0, "", false},
        {"A1,+1.5,5.", TLiniaPozycji::Pozycja, "A1", true, 1.5, 50000, ""},
        {"A1,1.2.3,-", TLiniaPozycji::Pozycja, "A1", false, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        const TLiniaPozycji l = ParsujLiniePozycji(c.line, c.rodzaj == TLiniaPozycji::Naglowek ? 0 : 3);
        EXPECT_EQ(l.rodzaj, c.rodzaj) << c.line.toStdString();
        EXPECT_EQ(l.klucz, c.klucz) << c.line.toStdString();
        EXPECT_EQ(l.iloscOk, c.iloscOk) << c.line.toStdString();
        EXPECT_DOUBLE_EQ(l.ilosc, c.ilosc) << c.line.toStdString();
        EXPECT_EQ(l.cena, c.cena) << c.line.toStdString();
        EXPECT_EQ(l.tekst, c.tekst) << c.line.toStdString();
        EXPECT_EQ(l.cenaOk, c.cenaOk) << c.line.toStdString();
    }
    EXPECT_EQ(ParsujLiniePozycji("EAN,1", 1).rodzaj, TLiniaPozycji::Pozycja);
}

// Sheets made by xlwt: the first row is the header; the key, the quantity and the price.
class ArkuszTest : public PozycjeTest {
protected:
    QString Xls(const QString& rows)
    {
        const QString path = data.path() + "/pozycje.xls";
        const QString py = "import xlwt\nwb=xlwt.Workbook()\nws=wb.add_sheet('Arkusz1')\nwb.add_sheet('Inny')\n"
                           "rows=" + rows + "\nfor r,row in enumerate(rows):\n  for c,v in enumerate(row):\n"
                           "    if v is not None: ws.write(r,c,v)\nwb.save(r'" + path + "')\n";
        QProcess p;
        p.start("/usr/bin/python3", {"-c", py});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return path;
    }
};

TEST_F(ArkuszTest, RowsUntilTheFirstEmptyKeyEanBeforeCodeFailedRowsLogged)
{
    // A code that is another goods' EAN: the sheet takes the EAN's goods.
    Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN) values ('5900000000031', 'Kod jak EAN', '');");
    const QString f = Xls("[['kod','ilosc','cena'],['KAWA250',2,3.5],['5900000000031',1.5,None],"
                          "['HERB100','dużo',1],['NIEMA',1,1],[None,1,1],['CUKIER1',1,1]]");
    EXPECT_FALSE(e.ImportujXls(f)) << log.join('\n').toStdString();
    EXPECT_EQ(dane, (QStringList{"Arkusz1", "Inny"}));
    EXPECT_EQ(Nowe("TrE_Lp, TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto"),
              (QStringList{"3|KAWA250|2|3.5|7", "4|CUKIER1|1.5|4.2|6.3"}));  // no price: CUKIER1's list price
    EXPECT_TRUE(log.contains("Dodaję kod: KAWA250"));
    EXPECT_TRUE(log.contains("Dodaję ean: 5900000000031"));
    EXPECT_EQ(log.filter("Nie udało się dodać wiersza 3 (\"HERB100\")").size(), 1);
    // The account counts the sheet's rows from its first (the header): the
    // third data row is the sheet's row 4.
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 2);
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 2);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Co, "pozycja \"HERB100\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 4);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[1].Co, "pozycja \"NIEMA\"");
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[1].Wiersz, 5);
    EXPECT_TRUE(log.contains("Uwaga: brak w Optimie towaru o tym kodzie (oraz kodzie EAN) \"NIEMA\" - pozycja NIE zostanie dodana."));
    // Totals recomputed before the save.
    EXPECT_EQ(Rows("select TrN_RazemNetto from CDN.TraNag where TrN_TrNID = " + QString::number(dokId)),
              QStringList{"53.3"});
}

// A price cell that does not read refuses its row by name; an empty one
// keeps the goods' list price.
TEST_F(ArkuszTest, APriceThatDoesNotReadRefusesItsRow)
{
    const QString f = Xls("[['kod','ilosc','cena'],['HERB100',1,'1 004.50'],['KAWA250',2,None]]");
    EXPECT_FALSE(e.ImportujXls(f)) << log.join('\n').toStdString();
    EXPECT_EQ(Nowe("TrE_TwrKod, TrE_Ilosc, TrE_CenaT"), QStringList{"KAWA250|2|18.5"});
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Wiersz, 2);
    EXPECT_EQ(e.Rozliczenie.ListaOdrzuconych()[0].Powod, "nieprawidłowa cena \"1 004.50\"");
}

TEST_F(ArkuszTest, SheetThatCannotBeOpenedImportsNothing)
{
    Write(data.path() + "/zly.xls", "to nie jest arkusz");
    EXPECT_FALSE(e.ImportujXls(data.path() + "/zly.xls"));
    EXPECT_EQ(dane.value(0), "Błąd otwarcia pliku imporu");
    EXPECT_TRUE(Nowe().isEmpty());
}

}  // namespace

namespace {

TEST_F(PozycjeTest, PositionWhoseSaveFailedIsDroppedAndTheRunGoesOn)
{
    // The database refuses one quantity; the position of that line must not
    // stay pending and fail every later save.
    QProcess p;
    p.start("sqlite3", {company.companyPath, "create trigger zakaz before insert on TraElem when new.TrE_Ilosc = 13"
                                            " begin select raise(abort, 'zakazana ilość'); end;"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    e.cb_often = true;
    EXPECT_FALSE(e.DodajPozycjeDokumentu({"KAWA250,1", "HERB100,13", "CUKIER1,2", "KAWA250,3"}));
    EXPECT_EQ(Nowe(), (QStringList{"3|KAWA250|1", "4|CUKIER1|2", "6|KAWA250|3"}));
    ASSERT_EQ(log.filter("Nie udało się dodać ").size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("Nie udało się dodać ").value(0).startsWith("Nie udało się dodać \"HERB100\". Błąd: \""));
    EXPECT_TRUE(log.contains("Skończono dodawać pozycje do dok. FA/BUFOR/1"));
}

}  // namespace
