// The posting windows as a person uses them: year and journal picked in the
// lookups, buttons clicked, dialogs answered, the log memo and the folders read.
#include "cash/postings/dekret_forms.h"
#include "common/dm.h"
#include "core/globals.h"
#include "platform/shell/ui_service.h"
#include "tests/cash/postings/dekret_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace dekrettest;

namespace {

class DekretWindow : public DekretTest {
protected:
    // The last message box shown (file dialogs are recorded too).
    ScriptedUi::Shown OstatniKomunikat() const
    {
        for (int i = int(ui->shown.size()) - 1; i >= 0; --i)
            if (ui->shown[i].kind == "message")
                return ui->shown[i];
        return {};
    }
    // The production window shown on the year's journal "INNE", over the
    // test's XML and CSV folders.
    void OtworzProdukcje(TProXML2Ks& w)
    {
        w.show();
        ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
        w.sciezkaxml->setText(data.path() + "/xml");
        w.sciezkacsv->setText(data.path() + "/csv");
    }
    // Lists the folders' documents and imports them, as the two buttons do.
    void ImportujProdukcje(TProXML2Ks& w)
    {
        ASSERT_NO_FATAL_FAILURE(OtworzProdukcje(w));
        QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
        QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    }
};

TEST_F(DekretWindow, ClhfWindowImportsAPickedPostingFile)
{
    const QString p = Write("reczny.hd", {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,"});
    TFrmCLHFFix w;
    w.show();
    // The company's one year is chosen and its journals listed; of several
    // journals, with none chosen before, none: the buttons wait and say why.
    ASSERT_EQ(w.Wybor->lkRokObrach->count(), 1);
    EXPECT_EQ(w.Wybor->lkRokObrach->currentText(), rok);
    EXPECT_TRUE(w.Wybor->lkDzienniki->isEnabled());
    EXPECT_GT(w.Wybor->lkDzienniki->count(), 1);
    EXPECT_EQ(w.Wybor->lkDzienniki->currentIndex(), -1);
    EXPECT_FALSE(w.impDekHdBtn->isEnabled());
    EXPECT_EQ(w.impDekHdBtn->toolTip(), "Dostępny po wybraniu roku obrachunkowego i dziennika.");
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    EXPECT_TRUE(w.impDekHdBtn->isEnabled());
    EXPECT_EQ(w.konto_nadrzedne->text(), "201");
    ui->fileAnswers = {p};
    QTest::mouseClick(w.impDekHdBtn, Qt::LeftButton);
    EXPECT_EQ(Lines("reczny").size(), 2);
    EXPECT_TRUE(w.mlog->toPlainText().contains("----- DEKRET -----"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QFile::exists(DataDir + "/ustawienia.xml"));

    // The window opens next time on the journal of the last run, ready;
    // another posting window keeps its own choice.
    TFrmCLHFFix w2;
    w2.show();
    EXPECT_EQ(w2.Wybor->lkDzienniki->currentText(), "INNE");
    EXPECT_TRUE(w2.impDekHdBtn->isEnabled());
    TFrmDid2Uv w3;
    w3.show();
    EXPECT_EQ(w3.Wybor->lkDzienniki->currentIndex(), -1);
}

TEST_F(DekretWindow, ClhfWindowKeepsItselfOpenWhenTheSaveFails)
{
    const QString p = Write("zly.hd", {"gl20250131", "700-01,221,10.00,a,,0.0000,0.00,"});
    TFrmCLHFFix w;
    w.show();
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    Exec("delete from CDN.Dzienniki where Dzi_Symbol = 'INNE'");  // the journal goes away meanwhile
    ui->fileAnswers = {p};
    QTest::mouseClick(w.impDekHdBtn, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // The end box is a warning naming the file that was not booked.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Warning);
    EXPECT_TRUE(Messages()[0].startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."));
    EXPECT_TRUE(Messages()[0].contains("plik \"zly.hd\"")) << Messages()[0].toStdString();
    EXPECT_EQ(Postings(), 0);
}

// A posting file picked in the window: a currency line whose PLN amount is
// not its amount at its rate, and a posting dated outside the chosen year
// (the company has that other year), each refused in a warning that names
// the line, or the date and the year; nothing of either is booked.
TEST_F(DekretWindow, ClhfWindowRefusesALineOffItsRateAndAPostingOutsideTheYear)
{
    Exec("insert into CDN.OkresyObrach (OOb_Symbol, OOb_Nazwa, OOb_DataOtw, OOb_DataZam, OOb_Zamkniety) values"
         " ('2026', 'Rok obrachunkowy 2026', '2026-01-01 00:00:00', '2026-12-31 00:00:00', 0)");
    const struct {
        QString plik;
        QStringList linie;
        QString powod;
    } cases[] = {
        {"kurs.hd", {"gl20250131", "700-01,,50.00,a,EUR,4.321,10.00,", ",221,50.00,b,,0.0000,0.00,"},
         "Błąd w linii 2 pliku kurs: kwota 50.00 PLN nie jest kwotą 10.00 EUR po kursie 4.321 (43.21 PLN)"},
        {"czerwiec.hd", {"gl20260630", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,"},
         "Dekret czerwiec z datą 2026-06-30 nie należy do wybranego okresu obrachunkowego 2025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plik.toStdString());
        ui->shown.clear();
        TFrmCLHFFix w;
        w.show();
        ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
        ui->fileAnswers = {Write(c.plik, c.linie)};
        QTest::mouseClick(w.impDekHdBtn, Qt::LeftButton);
        EXPECT_TRUE(w.mlog->toPlainText().contains(c.powod)) << w.mlog->toPlainText().toStdString();
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Warning);
        EXPECT_TRUE(Messages().last().startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."))
            << Messages().join("|").toStdString();
        EXPECT_TRUE(Messages().join("|").contains(c.powod)) << Messages().join("|").toStdString();
    }
    EXPECT_EQ(Postings(), 0);
}

// A production XML document whose CreateDate is 0026-12-01 is no document
// of the year 26 booked into the chosen year: the date cannot be read.
TEST_F(DekretWindow, ProductionXmlWindowRefusesADateOfTheYear26)
{
    Write("xml/rok26.xml", {"<?xml version=\"1.0\"?>",
                            "<Documents><Document><Id>1</Id><Type>RW</Type><Number>RW/1</Number>"
                            "<CreateDate>0026-12-01</CreateDate><Group>PRO</Group><FixedValue>5.00</FixedValue>"
                            "</Document></Documents>"});
    Write("csv/rok26.csv", {"1,0"});
    TProXML2Ks w;
    ASSERT_NO_FATAL_FAILURE(ImportujProdukcje(w));
    EXPECT_EQ(Postings(), 0);
    ASSERT_EQ(Messages().size(), 1) << Messages().join("|").toStdString();
    EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Warning);
    EXPECT_TRUE(Messages()[0].contains("Zaksięgowano: 0")) << Messages()[0].toStdString();
    EXPECT_TRUE(Messages()[0].contains("Nieprawidłowa data CreateDate \"0026-12-01\"")) << Messages()[0].toStdString();
}

// The production windows (choices 2 and 3) on the year 2025 of a company
// that has 2026 too: a document dated 2026-06-30 is refused naming its date
// and the year chosen, in the memo and the warning; the TXT file's row of
// 2025 beside it is booked.
TEST_F(DekretWindow, ProductionWindowsRefuseADocumentOutsideTheChosenYear)
{
    Exec("insert into CDN.OkresyObrach (OOb_Symbol, OOb_Nazwa, OOb_DataOtw, OOb_DataZam, OOb_Zamkniety) values"
         " ('2026', 'Rok obrachunkowy 2026', '2026-01-01 00:00:00', '2026-12-31 00:00:00', 0)");
    const QString poza = " z datą 2026-06-30 nie należy do wybranego okresu obrachunkowego 2025";
    auto sprawdz = [&](const QString& log, const QString& dokument) {
        SCOPED_TRACE(dokument.toStdString());
        EXPECT_TRUE(log.contains("Dekret " + dokument + poza)) << log.toStdString();
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Warning);
        EXPECT_TRUE(Messages().last().contains("Dekret " + dokument + poza)) << Messages().last().toStdString();
    };
    {
        Write("p/250630_ABCD_r.txt", {"TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                      "RWS,M1,10.00,kg,Surowiec,RW/1,2025-06-30,ZL/1,R",
                                      "RWS,M1,20.00,kg,Surowiec,RW/2,2026-06-30,ZL/1,R"});
        TFrmDid2Uv w;
        w.show();
        ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
        ui->fileAnswers = {data.path() + "/p/250630_ABCD_r.txt"};
        QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
        sprawdz(w.mlog->toPlainText(), "RW/2");
        EXPECT_EQ(Lines("RW/1").size(), 1);
        EXPECT_TRUE(Lines("RW/2").isEmpty());
    }
    ui->shown.clear();
    {
        Write("xml/lipiec.xml", {"<?xml version=\"1.0\"?>",
                                 "<Documents><Document><Id>1</Id><Type>RW</Type><Number>RW/3</Number>"
                                 "<CreateDate>2026-06-30T08:00:00</CreateDate><Group>PRO</Group>"
                                 "<FixedValue>5.00</FixedValue></Document></Documents>"});
        Write("csv/lipiec.csv", {"1,0"});
        TProXML2Ks w;
        ASSERT_NO_FATAL_FAILURE(ImportujProdukcje(w));
        sprawdz(w.mlog->toPlainText(), "lipiec.xml");
        EXPECT_TRUE(Messages().last().contains("Zaksięgowano: 0")) << Messages().last().toStdString();
    }
    EXPECT_EQ(Postings(), 1);
}

// A disk that fills while a posting is saved: nothing of it stays, and the
// end box is an error that names the disk and what was not booked.
TEST_F(DekretWindow, AFullDiskEndsTheRunInAnErrorBoxThatSaysWhatWasNotBooked)
{
    QStringList linie{"gl20250131"};
    for (int i = 0; i < 400; ++i)
        linie << QString("700-01,,10.00,przychód pokoju %1 z długim opisem pozycji,,0.0000,0.00,").arg(i)
              << QString(",221,10.00,rozrachunek pokoju %1 z długim opisem pozycji,,0.0000,0.00,").arg(i);
    const QString p = Write("duzy.hd", linie);
    TFrmCLHFFix w;
    w.show();
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    QSqlQuery limit(DM->AC.Database());
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt() + 2)));
    ui->fileAnswers = {p};
    QTest::mouseClick(w.impDekHdBtn, Qt::LeftButton);
    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));

    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Critical);
    EXPECT_TRUE(Messages()[0].contains("Brak miejsca na dysku")) << Messages()[0].toStdString();
    EXPECT_TRUE(Messages()[0].contains("Nie zaksięgowano (przeczytane przed błędem): 1")) << Messages()[0].toStdString();
    EXPECT_TRUE(w.mlog->toPlainText().contains("Import zatrzymany przez błąd: Brak miejsca na dysku"));
    EXPECT_EQ(Postings(), 0);
}

TEST_F(DekretWindow, ProductionTxtWindowUsesTheEditedAccounts)
{
    Write("p/250131_ABCD_x.txt", {"TYP_DOK,A,KWOTA,B,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                  "RWS,a,7.00,b,opis,RW/7,2025-01-31,ZL,R"});
    TFrmDid2Uv w;
    w.show();
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    w.konto_prod->setText("739");
    ui->fileAnswers = {data.path() + "/p/250131_ABCD_x.txt"};
    QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
    const QList<Linia> l = Lines("RW/7");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].wn, "739");
    EXPECT_FALSE(w.isVisible());
}

// A production file refused (an account that is not in the chart) keeps
// the window open with the box; nothing of it is saved.
TEST_F(DekretWindow, ProductionTxtWindowStaysOpenWhenTheFileIsRefused)
{
    Write("p/250131_ABCD_y.txt", {"TYP_DOK,A,KWOTA,B,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
                                  "RWS,a,7.00,b,opis,RW/8,2025-01-31,ZL,R"});
    TFrmDid2Uv w;
    w.show();
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    w.konto_prod->setText("999");
    ui->fileAnswers = {data.path() + "/p/250131_ABCD_y.txt"};
    QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // One box: the warning of the account, naming the row and why.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Warning);
    EXPECT_TRUE(Messages()[0].contains("Odrzucono: 1"));
    EXPECT_TRUE(Messages()[0].contains("(wiersz 2): Nie udało się znaleźć konta WN [999]."))
        << Messages()[0].toStdString();
    EXPECT_TRUE(w.mlog->toPlainText().contains("Nie udało się znaleźć konta WN [999]."));
    EXPECT_TRUE(w.mlog->toPlainText().contains(
        "Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 0, odrzucono 1, zmieniono 0."));
    EXPECT_EQ(Postings(), 0);
    // The same file with the right account: saved, and the window closes.
    w.konto_prod->setText("243-04");
    ui->fileAnswers = {data.path() + "/p/250131_ABCD_y.txt"};
    QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
    EXPECT_EQ(Lines("RW/8").size(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Information);
    EXPECT_TRUE(OstatniKomunikat().text.startsWith("Przetwarzanie zakończone."));

    // The same file once more, in a new window: nothing booked, and it says so.
    TFrmDid2Uv w2;
    w2.show();
    ASSERT_TRUE(w2.Wybor->Wybierz(rok, "INNE"));
    ui->fileAnswers = {data.path() + "/p/250131_ABCD_y.txt"};
    QTest::mouseClick(w2.WybierzPlik, Qt::LeftButton);
    EXPECT_EQ(Lines("RW/8").size(), 1);
    EXPECT_TRUE(OstatniKomunikat().text.startsWith("Przetwarzanie zakończone."));
    EXPECT_TRUE(OstatniKomunikat().text.contains("Już były wcześniej (pominięte): 1"));
    EXPECT_TRUE(w2.mlog->toPlainText().contains("już zaimportowany"));
}

TEST_F(DekretWindow, AutomaticModeImportsOneFilePerTickAndStopsWhenUnchecked)
{
    auto doc = [](const QString& id) {
        return "<Document><Id>" + id + "</Id><Type>RW</Type><Number>" + id +
               "</Number><CreateDate>2025-01-31</CreateDate><Group>PRO</Group><FixedValue>1.00</FixedValue></Document>";
    };
    for (const QString n : {"a", "b", "c"}) {
        Write("xml/" + n + ".xml", {"<?xml version=\"1.0\"?>", "<Documents>" + doc(n) + "</Documents>"});
        Write("csv/" + n + ".csv", {n + ",0"});
    }
    TProXML2Ks w;
    w.show();
    EXPECT_TRUE(w.windowTitle().startsWith("Import produkcji Falcon XML do O! KS"));
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    w.sciezkaxml->setText(data.path() + "/xml");
    w.sciezkacsv->setText(data.path() + "/csv");
    QTest::mouseClick(w.cbAutomat, Qt::LeftButton);
    EXPECT_TRUE(w.AkcjaImport->isActive());
    EXPECT_FALSE(w.Importuj_dok->isEnabled());
    for (int i = 1; i <= 3; ++i) {
        w.AkcjaImportTimer();  // the timer's tick, without the wait
        EXPECT_EQ(Postings(), i);
        EXPECT_TRUE(w.AkcjaImport->isActive());
    }
    EXPECT_EQ(Scalar("select group_concat(DeN_Dokument, '|') from (select DeN_Dokument from CDN.DekretyNag order by "
                     "DeN_DeNId)").toString(), "a.xml|b.xml|c.xml");
    // Unchecked while a tick runs: the tick does not start the timer again.
    Write("xml/d.xml", {"<?xml version=\"1.0\"?>", "<Documents>" + doc("d") + "</Documents>"});
    Write("csv/d.csv", {"d,0"});
    w.Engine().Dekret.OnPump = [&] {
        if (w.cbAutomat->isChecked())
            QTest::mouseClick(w.cbAutomat, Qt::LeftButton);
    };
    w.AkcjaImportTimer();
    EXPECT_FALSE(w.cbAutomat->isChecked());
    EXPECT_FALSE(w.AkcjaImport->isActive());
    EXPECT_TRUE(w.Importuj_dok->isEnabled());
    EXPECT_TRUE(w.mlog->toPlainText().contains("Przetwarzanie zakończone poprawnie"));
    // Closed while a tick runs (a later call from the ERP closes the window
    // during the import's processing of events): the file it was on is
    // booked, the timer is not started again, and no other file is begun -
    // the hidden window went on importing the folder.
    for (const QString n : {"e", "f"}) {
        Write("xml/" + n + ".xml", {"<?xml version=\"1.0\"?>", "<Documents>" + doc(n) + "</Documents>"});
        Write("csv/" + n + ".csv", {n + ",0"});
    }
    QTest::mouseClick(w.cbAutomat, Qt::LeftButton);
    bool zamkniete = false;
    w.Engine().Dekret.OnPump = [&] {
        if (!zamkniete) {
            zamkniete = true;
            w.close();
        }
    };
    w.AkcjaImportTimer();
    EXPECT_TRUE(zamkniete);
    EXPECT_FALSE(w.AkcjaImport->isActive());
    EXPECT_EQ(Postings(), 5);
    EXPECT_TRUE(QFile::exists(DataDir + "/qz_proxml2ks.xml"));
}

TEST_F(DekretWindow, AutomaticModeBooksAFileOnceWhenItsImportedFolderCannotBeMade)
{
    const QString doc = "<Document><Id>a</Id><Type>RW</Type><Number>a</Number><CreateDate>2025-01-31</CreateDate>"
                        "<Group>PRO</Group><FixedValue>1.00</FixedValue></Document>";
    Write("xml/a.xml", {"<?xml version=\"1.0\"?>", "<Documents>" + doc + "</Documents>"});
    Write("csv/a.csv", {"a,0"});
    Write("xml/Imported", {"x"});  // a file where the folder would be made
    {
        TProXML2Ks w;
        ASSERT_NO_FATAL_FAILURE(OtworzProdukcje(w));
        QTest::mouseClick(w.cbAutomat, Qt::LeftButton);
        for (int i = 0; i < 4; ++i)
            w.AkcjaImportTimer();
        EXPECT_EQ(Postings(), 1);
        EXPECT_TRUE(w.mlog->toPlainText().contains("nie zostanie zaimportowany ponownie"));
        // A click on "Importuj dokument" in manual mode books nothing either.
        QTest::mouseClick(w.cbAutomat, Qt::LeftButton);
        QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
        QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
        QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
        EXPECT_EQ(Postings(), 1);
        w.close();
    }
    // The next window (the record is in the company database): still once,
    // and the file moves once the folder can be made.
    QFile::remove(data.path() + "/xml/Imported");
    TProXML2Ks w;
    ASSERT_NO_FATAL_FAILURE(ImportujProdukcje(w));
    EXPECT_EQ(Postings(), 1);
    EXPECT_FALSE(QFile::exists(data.path() + "/xml/a.xml"));
    // The file recorded once, and its one document once.
    EXPECT_EQ(Scalar("select count(*) from CDN.QZ_ImportyPlikow where QIP_Modul = 'ProXML2KS'"
                     " and QIP_Nazwa not like 'dokument produkcji XML %'")
                  .toInt(),
              1);
    EXPECT_EQ(Scalar("select count(*) from CDN.QZ_ImportyPlikow where QIP_Modul = 'ProXML2KS'"
                     " and QIP_Nazwa like 'dokument produkcji XML %'")
                  .toInt(),
              1);
}

// The positions grid shows the file's day and values in the one form of a
// day and an amount, not as the XML writes them.
TEST_F(DekretWindow, ProductionPositionsShowDaysAndAmountsInOneForm)
{
    Write("xml/a.xml", {"<?xml version=\"1.0\"?>",
                        "<Documents><Document><Id>101</Id><Type>RW</Type><Number>RW/101</Number>"
                        "<CreateDate>2025-01-31T06:30:00</CreateDate><Group>PRO</Group>"
                        "<FixedValue>840.00</FixedValue><Description>x</Description></Document>"
                        "<Document><Id>102</Id><Type>PW</Type><Number>PW/102</Number>"
                        "<CreateDate>2025-02-01</CreateDate><Group>PRO</Group>"
                        "<FixedValue>1500</FixedValue><Description>y</Description></Document></Documents>"});
    Write("csv/a.csv", {"101,0", "102,0"});
    TProXML2Ks w;
    w.show();
    w.sciezkaxml->setText(data.path() + "/xml");
    w.sciezkacsv->setText(data.path() + "/csv");
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QAbstractItemModel* m = w.dbg2->model();
    if (m->rowCount() == 0 && w.dbg1->model()->rowCount() > 0)
        QTest::mouseClick(w.dbg1->viewport(), Qt::LeftButton, {},
                          w.dbg1->visualRect(w.dbg1->model()->index(0, 0)).center());
    ASSERT_EQ(m->rowCount(), 2);
    auto kolumna = [m](const QString& tytul) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == tytul)
                return c;
        return -1;
    };
    const int dzien = kolumna("CreateDate"), wartosc = kolumna("FixedValue"), opis = kolumna("Description");
    ASSERT_GE(dzien, 0);
    ASSERT_GE(wartosc, 0);
    ASSERT_GE(opis, 0);
    EXPECT_EQ(m->index(0, dzien).data().toString(), "31.01.2025 06:30");
    EXPECT_EQ(m->index(1, dzien).data().toString(), "01.02.2025");
    EXPECT_EQ(m->index(0, wartosc).data().toString(), "840,00");
    EXPECT_EQ(m->index(1, wartosc).data().toString(), "1500,00");
    EXPECT_EQ(m->index(0, opis).data().toString(), "x");
}

// A hotel file whose invoice number repeats: the posting is saved without
// the repeated line, and the end box is a warning that names it.
TEST_F(DekretWindow, ClhfWindowWarnsOfARepeatedInvoiceLine)
{
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "A/1", "20250131", "100,00"),
                                  ClhfLine("10000001", "A/1", "20250131", "300,00")});
    TFrmCLHFFix w;
    w.show();
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    ui->fileAnswers = {data.path() + "/in/clhf20250131.txt"};
    QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
    EXPECT_EQ(Postings(), 1);
    ASSERT_EQ(Messages().size(), 1) << Messages().join("|").toStdString();
    EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Warning);
    EXPECT_TRUE(Messages()[0].startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."));
    EXPECT_TRUE(Messages()[0].contains("Odrzucono: 1"));
    EXPECT_TRUE(Messages()[0].contains("faktura A/1 (300.00) z pliku clhf20250131.txt (wiersz 2): powtórzony numer "
                                       "faktury"))
        << Messages()[0].toStdString();
    EXPECT_FALSE(Messages()[0].contains("Zaksięgowano ze zmianą"));
}

// A guest the company keeps only inactive (its EAN held by no active
// contractor) is not posted on: the file is refused, and the end box names
// the contractor and its tax id. Made active again, the same file posts.
TEST_F(DekretWindow, ClhfWindowRefusesAGuestKeptOnlyInactiveNamingIt)
{
    Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 1 where Knt_Kod = 'GOSC-HOTEL'");
    Write("in/clhf20250131.txt", {ClhfLine("10000001", "A/1", "20250131", "100,00")});
    TFrmCLHFFix w;
    w.show();
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    ui->fileAnswers = {data.path() + "/in/clhf20250131.txt"};
    QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
    EXPECT_EQ(Postings(), 0);
    ASSERT_FALSE(Messages().isEmpty());
    const QString box = Messages().join("|");
    EXPECT_TRUE(box.contains("tylko nieaktywny kontrahent \"GOSC-HOTEL\" (NIP 1130001234)")) << box.toStdString();
    EXPECT_TRUE(box.contains("faktura A/1", Qt::CaseInsensitive)) << box.toStdString();
    EXPECT_TRUE(w.mlog->toPlainText().contains("nieaktywny kontrahent \"GOSC-HOTEL\""))
        << w.mlog->toPlainText().toStdString();

    Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 0 where Knt_Kod = 'GOSC-HOTEL'");
    ui->shown.clear();
    ui->fileAnswers = {data.path() + "/in/clhf20250131.txt"};
    QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
    EXPECT_EQ(Postings(), 1) << Messages().join("|").toStdString();
}

// A production file without a "PRO" document: no posting, and the end box
// is a warning that says why, not "Zaksięgowano: 1".
TEST_F(DekretWindow, ProductionXmlWindowWarnsOfAFileWithoutProDocuments)
{
    Write("xml/inne.xml", {"<?xml version=\"1.0\"?>",
                           "<Documents><Document><Id>1</Id><Type>RW</Type><Number>RW/1</Number>"
                           "<CreateDate>2025-01-31</CreateDate><Group>MAG</Group><FixedValue>5.00</FixedValue>"
                           "</Document></Documents>"});
    Write("csv/inne.csv", {"1,0"});
    TProXML2Ks w;
    ASSERT_NO_FATAL_FAILURE(ImportujProdukcje(w));
    EXPECT_EQ(Postings(), 0);
    ASSERT_EQ(Messages().size(), 1) << Messages().join("|").toStdString();
    EXPECT_EQ(OstatniKomunikat().icon, UiService::Icon::Warning);
    EXPECT_TRUE(Messages()[0].contains("Zaksięgowano: 0"));
    EXPECT_TRUE(Messages()[0].contains("nie zawiera dokumentów grupy \"PRO\"")) << Messages()[0].toStdString();
    EXPECT_TRUE(w.mlog->toPlainText().contains("Błąd przetwarzania pliku"));
    EXPECT_TRUE(w.isVisible());
}

// A file whose last document is of another group than "PRO" (passed over,
// as the sample file's is): the bar stands at its end once the run has
// ended, and "Przerwij" is off.
TEST_F(DekretWindow, ProductionXmlBarEndsFullWhenTheLastDocumentIsPassedOver)
{
    auto doc = [](const QString& id, const QString& grupa) {
        return "<Document><Id>" + id + "</Id><Type>RW</Type><Number>RW/" + id +
               "</Number><CreateDate>2025-01-31</CreateDate><Group>" + grupa +
               "</Group><FixedValue>1.00</FixedValue></Document>";
    };
    Write("xml/p.xml", {"<?xml version=\"1.0\"?>",
                        "<Documents>" + doc("1", "PRO") + doc("2", "PRO") + doc("3", "PRO") + doc("4", "MAG") +
                            "</Documents>"});
    Write("csv/p.csv", {"1,0", "2,0", "3,0", "4,0"});
    TProXML2Ks w;
    ASSERT_NO_FATAL_FAILURE(ImportujProdukcje(w));
    EXPECT_EQ(Postings(), 1);
    EXPECT_TRUE(w.mlog->toPlainText().contains("Przetwarzanie zakończone poprawnie")) << w.mlog->toPlainText().toStdString();
    EXPECT_EQ(w.pg->value(), w.pg->maximum());
    EXPECT_FALSE(w.Przerwij->isEnabled());
}

TEST_F(DekretWindow, StopButtonEndsTheRunWithoutSaving)
{
    QStringList linie = {"gl20250131"};
    for (int i = 0; i < 50; ++i)
        linie << "700-01,221,1.00,x,,0.0000,0.00,";
    const QString p = Write("dlugi.hd", linie);
    TFrmCLHFFix w;
    w.show();
    ASSERT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
    int n = 0;
    w.Engine().Dekret.OnPump = [&] {
        if (++n == 10)
            QTest::mouseClick(w.Przerwij, Qt::LeftButton);
    };
    ui->fileAnswers = {p};
    QTest::mouseClick(w.impDekHdBtn, Qt::LeftButton);
    EXPECT_TRUE(w.mlog->toPlainText().contains("Import przerwany przez użytkownika."));
    EXPECT_EQ(Postings(), 0);
    EXPECT_FALSE(w.Przerwij->isEnabled());
}

}  // namespace
