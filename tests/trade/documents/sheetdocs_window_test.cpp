// The sheet/CSV and time-clock windows as a person uses them: the file type
// picked in the open dialog, "Importuj", the log lines, the progress bar and
// "Przerwij".
#include "platform/erp/demo_sheetdocs.h"
#include "tests/trade/tradetest.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/importxls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

class SheetDocsWindow : public tradetest::SheetDocsCompany {
protected:
    static QStringList Memo(QPlainTextEdit* m) { return m->toPlainText().split('\n'); }
};

}  // namespace

// Picking filter 4 in the open dialog selects the PW CSV profile. The rows alternate warehouse
// every 10 (i / 10 % 2), which gives 30 runs of 10 rows and so 30 documents. The same content is
// then booked at most once, whatever the file is called.
TEST_F(SheetDocsWindow, FileTypeChosenInTheDialogPicksTheProfile)
{
    // 300 receipt rows of 30 runs of warehouse and contractor.
    QString csv = QStringLiteral("Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\n-\n");
    // Trace of the run pattern: i = 0..9 gives 0 → "MAGAZYN", i = 15 gives 1 → "MAG2", i = 25
    // gives 2 % 2 = 0 → "MAGAZYN" again, so each block of ten rows is one document.
    for (int i = 0; i < 300; ++i)
        csv += QString("DOST-A;;%1;2025-05-06;KAWA250;1;10;10;23;kg\n").arg(i / 10 % 2 ? "MAG2" : "MAGAZYN");
    Write(data.path() + "/pw.csv", "\xEF\xBB\xBF" + csv.toUtf8());
    // One window serves every click in this test, so the grid, progress bar and button state carry
    // over between runs.
    TFrmImport_z_XLS w;
    w.RDOK->setText("307000");
    w.show();
    // This queues the answers the open dialog gives on the next click: the path, and in the next
    // line the file-type filter index.
    ui->fileAnswers << data.path() + "/pw.csv";
    ui->filterAnswers << 4;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    const QStringList memo = Memo(w.Memo1);
    // The memo holds only the current run's log. The loop below expects zero creation lines after
    // a run that created 30, so it is cleared on each click.
    EXPECT_EQ(memo.filter("Utworzono dokument: ").size(), 30) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.first(), "Local CSV loaded!");
    // The account follows the quoted end line, and the end box says the same.
    const int koniec = int(memo.indexOf("Przetwarzanie zakończone."));
    ASSERT_GE(koniec, 0);
    // The account line comes directly after the end line: 300 read and 300 booked, with none
    // skipped, refused or changed.
    EXPECT_EQ(memo.value(koniec + 1), "Rozliczenie importu: przeczytano 300, zaksięgowano 300, już były 0, odrzucono 0, "
                                      "zmieniono 0.");
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information);
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone.")) << ui->shown.last().text.toStdString();
    // After a finished run the progress bar stands at its maximum, and the grid holds every one of
    // the 300 file rows.
    EXPECT_EQ(w.PG->value(), w.PG->maximum());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 300);
    EXPECT_EQ(w.DBGrid1->columnWidth(0), 110);
    // Each file row became exactly one document element.
    EXPECT_EQ(Rows("select count(*) from CDN.TraElem"), QStringList({"300"}));
    // The import button is enabled again once the run ends, so a second click is possible.
    EXPECT_TRUE(w.Button1->isEnabled());
    // The file again, and then its copy under another name: a PW file has no
    // document number, so its documents are known by the register of the
    // file's content; nothing is booked twice and the run says so.
    QFile::copy(data.path() + "/pw.csv", data.path() + "/pw_kopia.csv");
    // The first pass re-reads the very same file and the second a byte-identical copy. Both must
    // be recognised by content and not by file name.
    for (const QString& plik : {QString("pw.csv"), QString("pw_kopia.csv")}) {
        ui->fileAnswers << data.path() + "/" + plik;
        ui->filterAnswers << 4;
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        const QStringList m = Memo(w.Memo1);
        // No new documents on either pass.
        EXPECT_EQ(m.filter("Utworzono dokument: ").size(), 0) << plik.toStdString();
        // Every one of the 30 documents is reported as skipped. The message names the file being
        // read, but also "pw.csv" as the file that first booked it, even when reading the copy.
        EXPECT_EQ(m.filter(QRegularExpression("^Dokument kontrahenta \"DOST-A\" magazyn \"MAG(AZYN|2)\" od wiersza "
                                              "\\d+ z pliku \"" + plik + "\" już zaimportowany .* z pliku \"pw.csv\" "
                                              "\\(PZ/.*\\) - pomijam\\.$"))
                      .size(),
                  30)
            << m.join('\n').toStdString();
        // All 300 rows are counted as already there, and the end box repeats that count.
        EXPECT_TRUE(m.contains("Rozliczenie importu: przeczytano 300, zaksięgowano 0, już były 300, odrzucono 0, "
                               "zmieniono 0."));
        EXPECT_TRUE(ui->shown.last().text.contains("Już były wcześniej (pominięte): 300"));
    }
    // Still 300 elements with a total quantity of 300 after both reruns, so nothing was booked
    // twice.
    EXPECT_EQ(Rows("select count(*), sum(TrE_Ilosc) from CDN.TraElem"), QStringList({"300|300"}));
    // The same file as an Action invoice (filter 1, "," separator): no contractor column, nothing imported.
    ui->fileAnswers << data.path() + "/pw.csv";
    // Filter 1 reads the file with the invoice profile, which looks for a "Dostawca" column that
    // this file lacks.
    ui->filterAnswers << 1;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_TRUE(Memo(w.Memo1).contains("Brak pola \"Dostawca\""));
    // The failed profile run adds no header: the 30 headers from the first click remain the only
    // ones.
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList({"30"}));
}

// With the box clicked, the rows are grouped by contractor, so the two DOST-A rows meet and form
// one document: two documents instead of three.
TEST_F(SheetDocsWindow, ConsolidationCheckBoxSortsTheRows)
{
    // Without the check box: DOST-A, ZZZ (the catch-all contractor), DOST-A again - three documents.
    Write(data.path() + "/a.csv", EncodeCodePage(QStringLiteral("Dostawca,ID produktu,Ilość\r\n-\r\nDOST-A,KAWA250,1\r\n"
                                                                "ZZZ,KAWA250,1\r\nDOST-A,HERB100,1\r\n"),
                                                 RowWindows1250));
    TFrmImport_z_XLS w;
    w.RDOK->setText("x");  // no number: an order to a supplier
    w.show();
    // This click changes the consolidation box from its default before the import is started.
    QTest::mouseClick(w.cb_sort_mag_knt, Qt::LeftButton);
    ui->fileAnswers << data.path() + "/a.csv";
    ui->filterAnswers << 1;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(Memo(w.Memo1).filter("Utworzono dokument: ").size(), 2) << w.Memo1->toPlainText().toStdString();
    // With non-numeric text in RDOK, every document made gets the single kind 309000.
    EXPECT_EQ(Rows("select distinct TrN_Rodzaj from CDN.TraNag"), QStringList({"309000"}));
}

// The invoice number is the key here. The first click books the invoice and the second finds it by
// foreign number and contractor, creating nothing.
TEST_F(SheetDocsWindow, TheSameFileTwiceInTheWindowMakesItsInvoicesOnce)
{
    // Prices as a Polish spreadsheet writes them; the second click finds the invoices made.
    Write(data.path() + "/fv.csv",
          EncodeCodePage(QStringLiteral("Dostawca,ID produktu,Ilość,Cena,Numer faktury\r\n-\r\n"
                                        "DOST-A,KAWA250,2,\"1\u00a0234,50\",FV/7/2025\r\n"
                                        "DOST-A,HERB100,1,\"1.000,00\",FV/7/2025\r\n"),
                         RowWindows1250));
    TFrmImport_z_XLS w;
    w.RDOK->setText("302000");
    w.show();
    for (int klik = 0; klik < 2; ++klik) {
        ui->fileAnswers << data.path() + "/fv.csv";
        ui->filterAnswers << 1;
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        const QStringList memo = Memo(w.Memo1);
        // One document on the first click, none on the second. The skip message appears only on
        // the second.
        EXPECT_EQ(memo.filter("Utworzono dokument: ").size(), klik == 0 ? 1 : 0) << memo.join('\n').toStdString();
        EXPECT_EQ(memo.filter("Dokument o numerze obcym \"FV/7/2025\" dla kontrahenta \"DOST-A\" już zaimportowany")
                      .size(),
                  klik == 0 ? 0 : 1);
        EXPECT_TRUE(memo.contains("Przetwarzanie zakończone."));
        // On the first click the account is the last log line. On the second a "Już było" summary
        // line follows it and names the contractor, number and file row.
        if (klik == 0)
            EXPECT_EQ(memo.last(), "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, "
                                   "zmieniono 0.");
        else
            EXPECT_TRUE(memo.last().startsWith("Już było: dokument kontrahenta \"DOST-A\" nr \"FV/7/2025\" (wiersz 4): "
                                               "dokument "))
                << memo.last().toStdString();
        EXPECT_TRUE(w.Button1->isEnabled());
    }
    // The net total is worked out from both rows: 2 × 1234.50 + 1 × 1000.00 = 2469 + 1000 = 3469,
    // which proves both separator styles were parsed.
    EXPECT_EQ(Rows("select TrN_NumerObcy, TrN_RazemNetto from CDN.TraNag"), QStringList({"FV/7/2025|3469"}));
}

// A document without a number is known by its content: one whose rows name
// their goods by EAN is still found after the company gave the goods
// another EAN (never booked again, nor refused for goods it lacks), and a
// file naming the goods by the new EAN is the same document too.
TEST_F(SheetDocsWindow, ADocumentKnownByItsContentSurvivesItsGoodsNewEan)
{
    // This writes a two-row file: the first row names its goods only by the EAN given, with an
    // empty product ID, and the second by the code HERB100. It returns the file's path.
    auto plik = [&](const QString& nazwa, const QString& ean) {
        Write(data.path() + "/" + nazwa,
              EncodeCodePage("Dostawca,ID produktu,EAN,Ilość,Cena\r\n-\r\nDOST-A,," + ean + ",2,10\r\n"
                             "DOST-A,HERB100,,1,5\r\n",
                             RowWindows1250));
        return data.path() + "/" + nazwa;
    };
    TFrmImport_z_XLS w;
    w.RDOK->setText("307000");
    w.show();
    // The helper runs one import through the invoice profile and returns the last account line, or
    // an empty string if the run logged none.
    auto run = [&](const QString& sciezka) {
        ui->fileAnswers << sciezka;
        ui->filterAnswers << 1;
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        const QStringList l = Memo(w.Memo1).filter("Rozliczenie importu:");
        return l.isEmpty() ? QString() : l.last();
    };
    const QString stary = plik("stary.csv", "5900000000017");
    // The first run books both rows as one document.
    EXPECT_EQ(run(stary), "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 0.");
    // KAWA250 gets a new EAN after its document is booked, so the old file's EAN now matches no
    // goods.
    Exec("update CDN.Towary set Twr_EAN = '2900000000015' where Twr_Kod = 'KAWA250'");
    // The old file (old EAN) and a new file (new EAN) must both be recognised as the already
    // booked document. Neither is refused nor booked again.
    for (const QString& sciezka : {stary, plik("nowy.csv", "2900000000015")}) {
        SCOPED_TRACE(sciezka.toStdString());
        EXPECT_EQ(run(sciezka),
                  "Rozliczenie importu: przeczytano 2, zaksięgowano 0, już były 2, odrzucono 0, zmieniono 0.")
            << w.Memo1->toPlainText().toStdString();
    }
    // A single document header exists after all three runs.
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList({"1"}));
}

// A row its document left out (a zero quantity) was never booked: the same
// file clicked again refuses it again with its reason, and the end box is a
// warning both times; the booked rows are the ones already there. The PW
// list's CSV profile and the invoice profile alike.
TEST_F(SheetDocsWindow, ARowRefusedOnTheFirstRunIsRefusedAgainOnARerun)
{
    // Each case holds a trace label, the dialog filter index, the text put in RDOK and the raw
    // file bytes. The file's HERB100 row has a zero quantity.
    struct Przypadek {
        const char* nazwa;
        int filtr;
        const char* rodzaj;
        QByteArray plik;
    };
    const Przypadek przypadki[] = {
        {"PW_csv", 4, "303000",
         "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\r\n"
         "--;--;--;--;--;--;--;--;--;--\r\n"
         "DOST-A;;MAG2;2025-05-06;KAWA250;2;10,00;20,00;23%;kg\r\n"
         "DOST-A;;MAG2;2025-05-06;HERB100;0,00;1;1;23%;szt.\r\n"
         "DOST-A;;MAG2;2025-05-06;CUKIER1;5;2;10;8%;szt.\r\n"},
        {"Action_csv", 1, "307000",
         "Dostawca,ID produktu,Ilość,Cena,Numer faktury\r\n-\r\n"
         "DOST-A,KAWA250,2,10,FV/8/2025\r\n"
         "DOST-A,HERB100,\"0,00\",1,FV/8/2025\r\n"
         "DOST-A,CUKIER1,5,2,FV/8/2025\r\n"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Both tables are emptied so that each profile case starts from no documents.
        Exec("delete from CDN.TraElem; delete from CDN.TraNag;");
        Write(data.path() + "/plik.csv", p.plik);
        // A fresh window is made for each case, and then clicked twice.
        TFrmImport_z_XLS w;
        w.RDOK->setText(p.rodzaj);
        w.show();
        for (int klik = 0; klik < 2; ++klik) {
            // Boxes recorded from the previous click are cleared, so shown.last() below is this
            // run's end box.
            ui->shown.clear();
            ui->fileAnswers << data.path() + "/plik.csv";
            ui->filterAnswers << p.filtr;
            QTest::mouseClick(w.Button1, Qt::LeftButton);
            const QStringList memo = Memo(w.Memo1);
            // First click: 3 read, 2 booked, 1 refused. Second click: the same refusal, with the 2
            // booked rows now counted as already there and not as booked.
            EXPECT_TRUE(memo.contains(klik == 0 ? QStringLiteral("Rozliczenie importu: przeczytano 3, zaksięgowano 2, "
                                                                 "już były 0, odrzucono 1, zmieniono 0.")
                                                : QStringLiteral("Rozliczenie importu: przeczytano 3, zaksięgowano 0, "
                                                                 "już były 2, odrzucono 1, zmieniono 0.")))
                << klik << "\n" << memo.join('\n').toStdString();
            // The refusal names the goods and the file row with its reason, exactly once a run.
            EXPECT_EQ(memo.filter(QRegularExpression("^Odrzucono: .*towar \"HERB100\" \\(wiersz 4\\): ilość pusta lub "
                                                     "zero$"))
                          .size(),
                      1)
                << memo.join('\n').toStdString();
            ASSERT_FALSE(ui->shown.isEmpty());
            // A run with any refused row ends with a warning box that starts with the "not
            // everything booked" sentence and includes the reason.
            EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
            EXPECT_TRUE(ui->shown.last().text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."))
                << ui->shown.last().text.toStdString();
            EXPECT_TRUE(ui->shown.last().text.contains("ilość pusta lub zero"));
        }
        // Only the two non-zero rows exist, in booking order, after both clicks.
        EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc from CDN.TraElem order by TrE_TrEID"),
                  QStringList({"KAWA250|2", "CUKIER1|5"}));
    }
}

// The one rule for a NUL read from the file: in the invoice number (a key)
// the document is refused with its rows; in a description it is cut and the
// row counted as changed; the end box shows no control character.
TEST_F(SheetDocsWindow, ANulInTheNumberRefusesTheDocumentAndInADescriptionIsCut)
{
    // Row 3 is a normal invoice. Rows 4 and 5 share an invoice number with a NUL inside it, so
    // that document and both its rows are refused. Row 6 has a NUL in its description, which is
    // cut to "Opis" and counted as changed. The totals are 4 read, 2 booked, 2 refused and 1
    // changed. The literal is split after \x00 because a hex escape keeps eating hex digits, so
    // "\x0001" would be read as a single character.
    static const char kWiersze[] = "DOST-A,KAWA250,2,10,FV/7/2025,zwykly\r\n"
                                   "DOST-A,HERB100,1,5,HK/1\x00" "01/2025,inny\r\n"
                                   "DOST-A,HERB100,1,5,HK/1\x00" "01/2025,drugi\r\n"
                                   "DOST-A,HERB100,1,5,FV/8/2025,Opis\x00ukryty\r\n";
    // The header is encoded separately. The rows are copied with their length, sizeof minus the
    // terminator, so the embedded NULs stay in the bytes instead of ending the string.
    Write(data.path() + "/nul.csv",
          EncodeCodePage(QStringLiteral("Dostawca,ID produktu,Ilość,Cena,Numer faktury,Opis\r\n-\r\n"),
                         RowWindows1250) +
              QByteArray(kWiersze, sizeof(kWiersze) - 1));
    TFrmImport_z_XLS w;
    w.RDOK->setText("307000");
    w.show();
    ui->fileAnswers << data.path() + "/nul.csv";
    ui->filterAnswers << 1;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    const QStringList memo = Memo(w.Memo1);
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 4, zaksięgowano 2, już były 0, odrzucono 2, "
                              "zmieniono 1."))
        << memo.join('\n').toStdString();
    EXPECT_EQ(Rows("select TrN_NumerObcy from CDN.TraNag order by TrN_NumerObcy"),
              QStringList({"FV/7/2025", "FV/8/2025"}));
    // No stored foreign number contains a NUL character.
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag where instr(TrN_NumerObcy, char(0)) > 0"), QStringList({"0"}));
    // The cut description is stored as "Opis", the text before the NUL.
    EXPECT_EQ(Rows("select TrE_Opis from CDN.TraElem order by TrE_Opis"), QStringList({"Opis", "zwykly"}));
    ASSERT_FALSE(ui->shown.isEmpty());
    const QString box = ui->shown.last().text;
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    // In the end box the NUL in the refused number is shown as the visible symbol U+2400, not as
    // the raw character.
    EXPECT_TRUE(box.contains(QStringLiteral("nr \"HK/1\u240001/2025\""))) << box.toStdString();
    // Besides newline and tab, no character below 0x20 may appear anywhere in the box text.
    for (const QChar ch : box)
        EXPECT_FALSE(ch != u'\n' && ch != u'\t' && ch.unicode() < 0x20) << "control character " << int(ch.unicode());
}

// The time-clock window books one day from a pair of punches, uses the warehouse from the context
// filter and closes as accepted after a clean run.
TEST_F(SheetDocsWindow, RcpWindowImportsAndCloses)
{
    // The two punch rows on 3 March, at 7 and at 16, make one day of work for card 00012345.
    Write(data.path() + "/k.rcp", "00012345;2025;3;3;7;0;0;0;\r\n00012345;2025;3;3;16;0;0;16;\r\n");
    // The window takes its warehouse from this filter and logs it. The booked header later carries
    // warehouse 2.
    ctx->SetFiltr("(TrN_MagZrdId = 2)");
    TFrmImport_z_RCP w;
    w.RDOK->setText("307000");
    w.show();
    EXPECT_TRUE(Memo(w.Memo1).contains("Id magazynu:2"));
    // When shown, the window starts at today's date with option rb2 checked, and the log names
    // algorithm 2.
    EXPECT_EQ(w.d_pocz->date(), QDate::currentDate());
    EXPECT_TRUE(w.rb2->isChecked());
    // Algorithm 2 over the whole day 3 March: 9 hours capped at 10:00 - 02:00.
    w.d_pocz->setDate(QDate(2025, 3, 3));
    w.d_kon->setDate(QDate(2025, 3, 3));
    w.g_pocz->setTime(QTime(0, 0));
    w.g_kon->setTime(QTime(23, 0));
    ui->fileAnswers << data.path() + "/k.rcp";
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    const QStringList memo = Memo(w.Memo1);
    EXPECT_TRUE(memo.contains(" algo 2")) << memo.join('\n').toStdString();
    // The end line is matched exactly as this window writes it, and the account follows it
    // directly.
    const int koniec = int(memo.indexOf("Przetwarzanie zakończone.."));
    ASSERT_GE(koniec, 0);
    EXPECT_EQ(memo.value(koniec + 1), "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, "
                                      "zmieniono 0.");
    ASSERT_EQ(ui->shown.size(), 2);  // the open dialog, then the end box
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information);
    // A clean run accepts the dialog. The element's quantity of 8, checked below, is the capped
    // day and not the raw 9 hours between the punches.
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(Rows("select TrE_Ilosc, TrN_MagZrdId from CDN.TraElem join CDN.TraNag on TrN_TrNID = TrE_TrNId"),
              QStringList({"8|2"}));
}

// The contractor of a card (RCP: its KOD_DODATKOWY; RCP2: its code) made
// inactive after a day was booked: that day is already there, a new day is
// refused naming the contractor, never booked on the contractor without data.
TEST_F(SheetDocsWindow, TimeClockDaysOfAnInactiveContractorAreThereOrRefusedNamingIt)
{
    // This returns the last account line in the given memo, or an empty string if there is none.
    auto rozliczenie = [](QPlainTextEdit* m) {
        const QStringList l = Memo(m).filter("Rozliczenie importu:");
        return l.isEmpty() ? QString() : l.last();
    };
    // RCP: the card 00012345 is PRACOWNIK-01's KOD_DODATKOWY.
    {
        TFrmImport_z_RCP w;
        w.RDOK->setText("307000");
        // The window shows today's range each time it is shown.
        auto pokaz = [&w] {
            w.show();
            w.d_pocz->setDate(QDate(2025, 3, 3));
            w.d_kon->setDate(QDate(2025, 3, 4));
            w.g_pocz->setTime(QTime(0, 0));
            w.g_kon->setTime(QTime(23, 0));
        };
        pokaz();
        // Day 3 is booked while the contractor is active.
        const QByteArray dzien3 = "00012345;2025;3;3;7;0;0;0;\r\n00012345;2025;3;3;16;0;0;16;\r\n";
        Write(data.path() + "/k1.rcp", dzien3);
        ui->fileAnswers << data.path() + "/k1.rcp";
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        EXPECT_EQ(rozliczenie(w.Memo1),
                  "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, zmieniono 0.");
        Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 1 where Knt_Kod = 'PRACOWNIK-01'");
        // The second file repeats day 3 and adds day 4. Day 3 is counted as already there, and day
        // 4 is refused because its card's contractor is inactive: 2 read, 1 already there, 1
        // refused.
        Write(data.path() + "/k2.rcp", dzien3 + "00012345;2025;3;4;7;0;0;0;\r\n00012345;2025;3;4;15;0;0;16;\r\n");
        ui->fileAnswers << data.path() + "/k2.rcp";
        pokaz();
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        EXPECT_EQ(rozliczenie(w.Memo1),
                  "Rozliczenie importu: przeczytano 2, zaksięgowano 0, już były 1, odrzucono 1, zmieniono 0.")
            << w.Memo1->toPlainText().toStdString();
        // The refusal names the inactive contractor both in the log and in the end box.
        EXPECT_FALSE(Memo(w.Memo1).filter("tylko nieaktywny kontrahent \"PRACOWNIK-01\"").isEmpty())
            << w.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(ui->shown.last().text.contains("tylko nieaktywny kontrahent \"PRACOWNIK-01\""))
            << ui->shown.last().text.toStdString();
    }
    // RCP2: PODWYKONAWCA-01 by its code.
    {
        TFrmImportRCP2 w;
        w.RDOK->setText("307000");
        w.show();
        const QByteArray naglowek = "Kod_Kontrahenta;Data_Dok;Min_Pracy\n";
        // One line holds contractor code, date and minutes worked, and it is booked as one day.
        Write(data.path() + "/r1.csv", naglowek + "PODWYKONAWCA-01;2025-06-02;60\n");
        ui->fileAnswers << data.path() + "/r1.csv";
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        EXPECT_EQ(rozliczenie(w.Memo1),
                  "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, zmieniono 0.")
            << w.Memo1->toPlainText().toStdString();
        Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 1 where Knt_Kod = 'PODWYKONAWCA-01'");
        // As with the other window, the repeated 2 June is counted as already there and the new 3
        // June is refused.
        Write(data.path() + "/r2.csv", naglowek + "PODWYKONAWCA-01;2025-06-02;60\nPODWYKONAWCA-01;2025-06-03;30\n");
        ui->fileAnswers << data.path() + "/r2.csv";
        w.show();
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        EXPECT_EQ(rozliczenie(w.Memo1),
                  "Rozliczenie importu: przeczytano 2, zaksięgowano 0, już były 1, odrzucono 1, zmieniono 0.")
            << w.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(ui->shown.last().text.contains("tylko nieaktywny kontrahent \"PODWYKONAWCA-01\""))
            << ui->shown.last().text.toStdString();
    }
    // One header from each window in total, so neither refused day was booked under another
    // contractor.
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList({"2"}));
}

// The window checks the break length against the total work time before anything else. Setting the
// break to 10:00 makes it no shorter than that total.
TEST_F(SheetDocsWindow, RcpWindowRefusesABreakAsLongAsTheMaximum)
{
    TFrmImport_z_RCP w;
    w.show();
    w.czasprzerwy->setTime(QTime(10, 0));
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_TRUE(Memo(w.Memo1).contains("Czas przerwy musi być krótszy niż łączny czas pracy!"));
    // The check fails before the open dialog is shown, so no box is recorded.
    EXPECT_TRUE(ui->shown.isEmpty());  // no open dialog
}

TEST_F(SheetDocsWindow, Rcp2StopAfterTheCurrentDocument)
{
    QString csv = "Kod_Kontrahenta;Data_Dok;Min_Pracy\n";
    // Forty one-day lines alternate between the two contractor codes.
    for (int i = 0; i < 40; ++i)
        csv += QString("%1;2025-06-02;60\n").arg(i % 2 ? "PODWYKONAWCA-01" : "DOST-A");
    Write(data.path() + "/r.csv", csv.toLatin1());
    Exec("update CDN.Kontrahenci set Knt_Ean = '2000000000107' where Knt_Kod = 'DOST-A'");
    TFrmImportRCP2 w;
    w.RDOK->setText("307000");
    w.show();
    // Watching the memo clicks Stop while the third document is being reported. The enabled check
    // keeps later text changes from clicking again.
    QObject::connect(w.Memo1, &QPlainTextEdit::textChanged, &w, [&w] {
        if (w.Memo1->toPlainText().count("Utworzono dokument: ") == 3 && w.btnStop->isEnabled())
            QTest::mouseClick(w.btnStop, Qt::LeftButton);
    });
    ui->fileAnswers << data.path() + "/r.csv";
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    const QStringList memo = Memo(w.Memo1);
    // The run stops at position 3, after the current document and with no further one started.
    EXPECT_TRUE(memo.contains("Przerwano na życzenie użytkownika na pozycji 3")) << memo.join('\n').toStdString();
    // The stop is no success: the end box says the run was stopped.
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie przerwane na żądanie użytkownika."));
    // The account counts only the three lines that were handled, and all three were booked.
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 3, zaksięgowano 3, już były 0, odrzucono 0, "
                              "zmieniono 0."));
    // A stopped run neither accepts nor closes the window.
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList({"3"}));
}

// A full disk stops the run at the first document that cannot be saved: no
// later document is tried, the error box names what was not booked, what was
// booked stays, and with room again the next click books the rest once.
// The sheet/CSV window and the time-clock windows' shared loop.
TEST_F(SheetDocsWindow, AFullDiskStopsTheSheetImportAtOnceAndTheRestComesOnce)
{
    // There are 200 invoices of three rows each, 600 rows in all with quantity 2 per row. Each
    // invoice has its own number, FA/d/2025.
    QByteArray csv = "Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n";
    for (int d = 1; d <= 200; ++d)
        for (const char* kod : {"KAWA250", "HERB100", "CUKIER1"})
            csv += QString("DOST-A,%1,2,2.5,2025-04-01,FA/%2/2025\r\n").arg(kod).arg(d).toLatin1();
    Write(data.path() + "/f.csv", csv);
    TFrmImport_z_XLS w;
    w.RDOK->setText("301000");
    w.show();
    QSqlQuery limit(DM->AC.Database());
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    // The CDN database may grow only six pages beyond its current size, so it fills after some
    // invoices and the next save fails as full.
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt() + 6)));
    ui->fileAnswers << data.path() + "/f.csv";
    ui->filterAnswers << 1;
    QTest::mouseClick(w.Button1, Qt::LeftButton);

    const QStringList memo = Memo(w.Memo1);
    // The box count proves the run stopped at the first failure: only the open dialog and one end
    // box, with no further error box for later documents.
    ASSERT_EQ(ui->shown.size(), 2) << memo.join('\n').toStdString();  // the open dialog, then the end box
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown.last().text.contains("Brak miejsca na dysku")) << ui->shown.last().text.toStdString();
    // The failing invoice's three rows were read but not booked, and the box gives that count.
    EXPECT_TRUE(ui->shown.last().text.contains("Nie zaksięgowano (przeczytane przed błędem): 3"))
        << ui->shown.last().text.toStdString();
    const int made = int(memo.filter("Utworzono dokument: ").size());
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 200);
    EXPECT_EQ(memo.filter("Nie udało się utworzyć dokumentu").size(), 1) << memo.join('\n').toStdString();
    // Read counts the booked rows plus the failed invoice's rows: with made = 50 that is 153 read
    // and 150 booked.
    EXPECT_EQ(memo.filter(QRegularExpression("^Rozliczenie importu: przeczytano " + QString::number(3 * made + 3) +
                                             ", zaksięgowano " + QString::number(3 * made) + ", już były 0, odrzucono 0"))
                  .size(),
              1)
        << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Import zatrzymany przez błąd: Brak miejsca na dysku").size(), 1);
    // Booked elements stay: 3 rows per made invoice at quantity 2 each, so 3 × made rows with a
    // total of 6 × made.
    EXPECT_EQ(Rows("select count(*), sum(TrE_Ilosc) from CDN.TraElem"),
              QStringList{QString("%1|%2").arg(3 * made).arg(6 * made)});
    EXPECT_TRUE(w.Button1->isEnabled());

    // The page limit is raised high again, so the next click has room.
    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));
    ui->fileAnswers << data.path() + "/f.csv";
    ui->filterAnswers << 1;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information) << ui->shown.last().text.toStdString();
    // After the rerun there is exactly one header per invoice number and quantities of 600 × 2 =
    // 1200. The earlier invoices were skipped, not booked twice.
    EXPECT_EQ(Rows("select count(*), count(distinct TrN_NumerObcy), sum((select sum(TrE_Ilosc) from CDN.TraElem"
                   " where TrE_TrNId = TrN_TrNID)) from CDN.TraNag where TrN_NumerObcy like 'FA/%'"),
              QStringList{"200|200|1200"});
}

TEST_F(SheetDocsWindow, AFullDiskStopsTheTimeClockImportAtOnceAndTheWindowStays)
{
    // Two contractors' rows alternating (both stand for the same service): a document a row.
    QByteArray csv = "Kod_Kontrahenta;Data_Dok;Min_Pracy\r\n";
    // There are 300 lines, one per day from 1 January, with 90 minutes each. The contractor
    // alternates, so every line makes its own document.
    for (int d = 0; d < 300; ++d)
        csv += QString("%1;%2;90\r\n")
                   .arg(d % 2 ? "PODWYKONAWCA-01" : "DOST-A", QDate(2025, 1, 1).addDays(d).toString(Qt::ISODate))
                   .toLatin1();
    Write(data.path() + "/r.csv", csv);
    Exec("update CDN.Kontrahenci set Knt_Ean = '2000000000107' where Knt_Kod = 'DOST-A'");
    TFrmImportRCP2 w;
    w.RDOK->setText("307000");
    w.show();
    QSqlQuery limit(DM->AC.Database());
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    // The database again gets six pages of room, so it fills partway through the run.
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt() + 6)));
    ui->fileAnswers << data.path() + "/r.csv";
    QTest::mouseClick(w.Button1, Qt::LeftButton);

    const QStringList memo = Memo(w.Memo1);
    ASSERT_EQ(ui->shown.size(), 2) << memo.join('\n').toStdString();
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown.last().text.contains("Brak miejsca na dysku")) << ui->shown.last().text.toStdString();
    const int made = int(memo.filter("Utworzono dokument: ").size());
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 300);
    EXPECT_EQ(memo.filter("Nie udało się utworzyć dokumentu").size(), 1) << memo.join('\n').toStdString();
    // One line is read past the booked ones, the line whose document failed to save.
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano " + QString::number(made + 1) + ", zaksięgowano " +
                              QString::number(made) + ", już były 0, odrzucono 0, zmieniono 0."))
        << memo.join('\n').toStdString();
    // Each booked day holds 90 minutes as quantity 1.5. The sums are compared as two-decimal text,
    // so floating-point rounding cannot make the comparison fail.
    EXPECT_EQ(Rows("select count(*), printf('%.2f', sum(TrE_Ilosc)) from CDN.TraElem"),
              QStringList{QString("%1|%2").arg(made).arg(1.5 * made, 0, 'f', 2)});
    // The window stays open for the next click.
    EXPECT_TRUE(w.isVisible());
    // Unlike a clean run, the failure leaves the dialog open and not accepted.
    EXPECT_NE(w.result(), int(QDialog::Accepted));

    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));
    ui->fileAnswers << data.path() + "/r.csv";
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information) << ui->shown.last().text.toStdString();
    // After the rerun all 300 days exist once each, with 300 × 1.5 = 450.00 in total.
    EXPECT_EQ(Rows("select count(*), count(distinct TrN_NumerObcy), printf('%.2f', sum(TrE_Ilosc)) from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID"),
              QStringList{"300|300|450.00"});
}
