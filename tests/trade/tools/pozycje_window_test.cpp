// The positions, RWI and discount windows used as a person uses them: text
// typed or pasted, files chosen in the (scripted) dialogs, buttons clicked;
// what they show and what reached the database.
#include "tests/trade/tradetest.h"
#include "core/textutils.h"
#include "trade/tools/genrwi.h"
#include "trade/tools/importpozycji.h"
#include "trade/tools/prp.h"

#include "common/dm.h"
#include "core/globals.h"
#include "core/textutils.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace tradetest;

namespace {

class PozycjeWindow : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        erp::SeedDemoPozycje(company);
        dokId = Rows("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'").value(0).toInt();
        ctx->SetrecID(uint32_t(dokId));
        ui = std::make_shared<ScriptedUi>();
        old = SetUiService(ui);
    }
    void TearDown() override
    {
        SetUiService(old);
        TradeTest::TearDown();
    }
    QStringList Nowe()
    {
        return Rows("select TrE_TwrKod, TrE_Ilosc from CDN.TraElem where TrE_TrNId = " + QString::number(dokId) +
                    " and TrE_Lp > 2 order by TrE_Lp");
    }
    static QStringList Lines(QPlainTextEdit* m) { return m->toPlainText().split('\n'); }
    // Lines "KAWA250,1" to "KAWA250,n" typed and added with room for only
    // `pages` more pages in the company file; the memo after the run.
    QStringList AddOnAFullDisk(TFrmImportPozycji& w, int n, int pages)
    {
        w.show();
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << QString("KAWA250,%1").arg(i + 1);
        w.Memo1->setPlainText(lines.join('\n'));
        QSqlQuery limit(DM->AC.Database());
        EXPECT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
        EXPECT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt() + pages)));
        QTest::mouseClick(w.DodajPozycje, Qt::LeftButton);
        EXPECT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));
        return Lines(w.mlog);
    }
    int dokId = 0;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> old;
};

TEST_F(PozycjeWindow, TypedLinesAreAddedAndTheWindowClosesWithItsSettingsSaved)
{
    TFrmImportPozycji w;
    EXPECT_TRUE(w.windowTitle().startsWith("QZ:murvek - Import/eksport pozycji dokumentu     v"));
    EXPECT_EQ(w.n_kuk->text(), "KOD_U_KONTRAHENTA");
    EXPECT_FALSE(w.CheckBox1->isEnabled());
    w.show();
    QTest::keyClicks(w.Memo1, "KAWA250,2");
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, "HK-HERBATA,3");
    w.n_cechy->setText("PARTIA");
    QTest::mouseClick(w.DodajPozycje, Qt::LeftButton);
    EXPECT_EQ(Nowe(), (QStringList{"KAWA250|2", "HERB100|3"}));
    EXPECT_TRUE(Lines(w.mlog).contains("Dodaję 2 KuK: HK-HERBATA, ilość: 3")) << w.mlog->toPlainText().toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    QFile f(DataDir + "/qz_murvek.cfg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "PARTIA\nKOD_U_KONTRAHENTA\n232_read.exe\n");
    // The next window starts with them.
    TFrmImportPozycji w2;
    EXPECT_EQ(w2.n_cechy->text(), "PARTIA");
}

// A full disk stops the positions run at the first save it fails: no later
// line is tried, the error box says how many lines were not added, and the
// positions saved before stay.
TEST_F(PozycjeWindow, AFullDiskStopsTheRunAtOnceAndKeepsWhatWasSaved)
{
    TFrmImportPozycji w;
    QTest::mouseClick(w.cb_often, Qt::LeftButton);  // a save after every line
    const QStringList memo = AddOnAFullDisk(w, 400, 4);
    ASSERT_EQ(ui->shown.size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown.last().text.contains("Brak miejsca na dysku")) << ui->shown.last().text.toStdString();
    const QStringList nowe = Nowe();
    EXPECT_GT(nowe.size(), 0);
    EXPECT_LT(nowe.size(), 400);
    // The lines saved are the first ones, in order, each once.
    for (int i = 0; i < nowe.size(); ++i)
        EXPECT_EQ(nowe[i], QString("KAWA250|%1").arg(i + 1));
    EXPECT_EQ(memo.filter("Nie udało się dodać").size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter(QRegularExpression("^Rozliczenie importu: przeczytano " + QString::number(nowe.size() + 1) +
                                             ", zaksięgowano " + QString::number(nowe.size()) + ", już były 0, odrzucono 0"))
                  .size(),
              1)
        << memo.join('\n').toStdString();
    EXPECT_TRUE(w.isVisible());
}

// Without a save after every line the saves of every 30 lines are committed
// a few at a time. A full disk in a later batch keeps the batches committed
// before it; the batch it rolled back is refused line by line with its
// reason, and the log names as added only what the database holds.
TEST_F(PozycjeWindow, AFullDiskInALaterBatchKeepsTheCommittedOnesAndAccountsForTheRest)
{
    TFrmImportPozycji w;
    const QStringList memo = AddOnAFullDisk(w, 1200, 24);
    ASSERT_EQ(ui->shown.size(), 1) << memo.join('\n').toStdString();
    EXPECT_TRUE(ui->shown.last().text.contains("Brak miejsca na dysku")) << ui->shown.last().text.toStdString();
    const QStringList nowe = Nowe();
    // Committed in whole batches of ten saves (the first save after line 1,
    // then every 30 lines): 271 lines, then 300 more each.
    ASSERT_GT(nowe.size(), 0) << memo.join('\n').toStdString();
    ASSERT_LT(nowe.size(), 1200);
    EXPECT_EQ((nowe.size() - 271) % 300, 0) << nowe.size();
    for (int i = 0; i < nowe.size(); ++i)
        EXPECT_EQ(nowe[i], QString("KAWA250|%1").arg(i + 1));
    // The account: what is in the database booked, the rolled-back batch
    // refused with its reason (the memo lists ten and counts the others),
    // the lines since the last save not booked.
    const QRegularExpression konto("^Rozliczenie importu: przeczytano (\\d+), zaksięgowano (\\d+), już były 0, odrzucono (\\d+)");
    const QStringList konta = memo.filter(konto);
    ASSERT_EQ(konta.size(), 1) << memo.join('\n').toStdString();
    const QRegularExpressionMatch m = konto.match(konta.first());
    const int przeczytano = m.captured(1).toInt(), zaksiegowano = m.captured(2).toInt(), odrzucono = m.captured(3).toInt();
    EXPECT_EQ(zaksiegowano, nowe.size());
    EXPECT_GT(odrzucono, 0);
    const QStringList wymienione = memo.filter(QRegularExpression("^Odrzucono: pozycja \"KAWA250\" \\(wiersz \\d+\\): "));
    EXPECT_EQ(wymienione.filter(": nie udało się zatwierdzić zapisu: Brak miejsca na dysku").size(), wymienione.size());
    const QStringList inne = memo.filter(QRegularExpression("^Odrzucono: … i \\d+ (inny rekord|inne rekordy|innych rekordów)$"));
    EXPECT_EQ(wymienione.size() + (inne.isEmpty() ? 0 : inne.first().split(' ').value(3).toInt()), odrzucono);
    EXPECT_EQ(memo.filter(QRegularExpression("^Import zatrzymany przez błąd: Brak miejsca na dysku.*Nie zaksięgowano " +
                                             LiczbaPoPolsku(przeczytano - zaksiegowano - odrzucono,
                                                            "przeczytanego rekordu", "przeczytanych rekordów",
                                                            "przeczytanych rekordów")))
                  .size(),
              1)
        << memo.join('\n').toStdString();
    // The log file: every position it tells as added, and not withdrawn, is
    // one the database holds.
    int dodane = 0;
    for (const QString& l : data.LogLines()) {
        const QRegularExpressionMatch d = QRegularExpression("^\\S+ \\S+ Dodaję (\\d+) Kod: KAWA250").match(l);
        if (d.hasMatch()) {
            ++dodane;
            EXPECT_LE(d.captured(1).toInt(), nowe.size()) << l.toStdString();
        }
    }
    EXPECT_EQ(dodane, nowe.size());
}

TEST_F(PozycjeWindow, ClipboardAndCsvFileAreImportedAndAMissingKeyKeepsTheWindowOpen)
{
    TFrmImportPozycji w;
    w.show();
    w.Engine().DopasujTowar = nullptr;  // nobody to answer the goods dialog
    QApplication::clipboard()->setText("ean,ilosc\r\nCUKIER1,4\r\nNIEMA,1");
    QTest::mouseClick(w.btnImportZeSchowka, Qt::LeftButton);
    EXPECT_EQ(Nowe(), QStringList{"CUKIER1|4"});
    EXPECT_TRUE(Lines(w.mlog).contains(
        "Uwaga: brak w Optimie towaru \"NIEMA\" (brak wg Kod,Ean,KuD i KuK) - pozycja NIE zostanie dodana."));
    EXPECT_FALSE(w.isVisible()) << "a goods key not found is no failure: the run ended normally";
    w.show();
    // A CSV file in Windows-1250 with a Polish name.
    Write(data.path() + "/poz.csv", EncodeCodePage(QString("HERB100,2,1.5,Herbata źródlana\r\n"), RowWindows1250));
    ui->fileAnswers << data.path() + "/poz.csv";
    QTest::mouseClick(w.ImpCsvbtn, Qt::LeftButton);
    // The clipboard run ended with its account: the goods key not found is
    // refused with its line; then the file dialog.
    ASSERT_EQ(ui->shown.size(), 3) << ui->shown.value(0).text.toStdString();
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[0].text.contains("NIEMA")) << ui->shown[0].text.toStdString();
    EXPECT_EQ(ui->shown[1].title, "Import pliku CSV lub TXT z kolektora jako pozycje dokumentu z partiami");
    EXPECT_TRUE(ui->shown[2].text.startsWith("Przetwarzanie zakończone.")) << ui->shown[2].text.toStdString();
    EXPECT_EQ(Rows("select TrE_TwrNazwa from CDN.TraElem where TrE_TwrKod = 'HERB100' and TrE_Lp > 2"),
              QStringList{"Herbata źródlana"});
    EXPECT_TRUE(w.Memo1->toPlainText().startsWith("HERB100,2,1.5,Herbata źródlana"));
}

// A price typed that does not read ("1 004.50", grouped) adds nothing: the
// memo names the line and its price, the end box warns with the reason, and
// the window stays open; the goods' list price never takes its place.
TEST_F(PozycjeWindow, ATypedPriceThatDoesNotReadIsRefusedByName)
{
    TFrmImportPozycji w;
    w.show();
    QTest::keyClicks(w.Memo1, "HERB100,1,1 004.50");
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, "KAWA250,2,3.5");
    QTest::mouseClick(w.DodajPozycje, Qt::LeftButton);
    EXPECT_EQ(Nowe(), QStringList{"KAWA250|2"});
    EXPECT_TRUE(Lines(w.mlog).contains("Nie udało się odczytać ceny \"1 004.50\" w linii 1 (towar \"HERB100\") - "
                                       "pozycja NIE zostanie dodana."))
        << w.mlog->toPlainText().toStdString();
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown.last().text.contains("nieprawidłowa cena \"1 004.50\"")) << ui->shown.last().text.toStdString();
    EXPECT_TRUE(w.isVisible());
}

// A CSV file whose goods name holds a NUL: the name is stored up to it, and
// the end box counts the position as booked with a change.
TEST_F(PozycjeWindow, CsvNameWithANulIsCutAndCountedAsChanged)
{
    TFrmImportPozycji w;
    w.show();
    Write(data.path() + "/nul.csv", EncodeCodePage(QString("KAWA250,2,1.5,Kawa") + QChar(0) + "łódzka\r\n", RowWindows1250));
    ui->fileAnswers << data.path() + "/nul.csv";
    QTest::mouseClick(w.ImpCsvbtn, Qt::LeftButton);
    EXPECT_EQ(Rows("select TrE_TwrNazwa from CDN.TraElem where TrE_TwrKod = 'KAWA250' and TrE_Lp > 2"),
              QStringList{"Kawa"});
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_TRUE(ui->shown[1].text.startsWith("Przetwarzanie zakończone.")) << ui->shown[1].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Zaksięgowano ze zmianą: 1")) << ui->shown[1].text.toStdString();
    EXPECT_TRUE(Lines(w.mlog).contains(
        "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, zmieniono 1."))
        << w.mlog->toPlainText().toStdString();
}

TEST_F(PozycjeWindow, StopButtonEndsALongRunAtTheLastSave)
{
    TFrmImportPozycji w;
    w.show();
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << "KAWA250,1";
    w.Memo1->setPlainText(lines.join('\n'));
    // "przerwij" is pressed while the run serves its messages.
    bool clicked = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (!clicked && w.pg->value() >= 40) {
            clicked = true;
            QTest::mouseClick(w.Button2, Qt::LeftButton);
        }
    });
    t.start(0);
    QTest::mouseClick(w.DodajPozycje, Qt::LeftButton);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(Lines(w.mlog).contains("Przerwano przetwarzanie na żądanie użytkownika."));
    EXPECT_TRUE(w.isVisible());
    const int n = Nowe().size();
    EXPECT_EQ((n - 1) % 30, 0) << n;
    EXPECT_LT(n, 200);
    EXPECT_EQ(w.pg->maximum(), 200);
}

TEST_F(PozycjeWindow, ExportCopiesTheChosenFormatToTheClipboard)
{
    TFrmImportPozycji w;
    w.show();
    QApplication::clipboard()->clear();
    QTest::mouseClick(w.rb_kic, Qt::LeftButton);
    QTest::mouseClick(w.btnEksport, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "KAWA250,1,20\nHERB100,2,10");
    EXPECT_FALSE(w.isVisible());
}

TEST_F(PozycjeWindow, SheetChosenInTheDialogIsImported)
{
    const QString path = data.path() + "/p.xls";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", "import xlwt\nwb=xlwt.Workbook()\nws=wb.add_sheet('Arkusz1')\n"
                                       "ws.write(0,0,'kod');ws.write(0,1,'ilosc')\nws.write(1,0,'5900000000017');"
                                       "ws.write(1,1,3)\nwb.save(r'" + path + "')\n"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    TFrmImportPozycji w;
    w.show();
    ui->fileAnswers << path;
    QTest::mouseClick(w.btnImportzXLS, Qt::LeftButton);
    EXPECT_EQ(Nowe(), QStringList{"KAWA250|3"});
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Lines(w.mlog).contains("Dodaję ean: 5900000000017"));
}

TEST_F(PozycjeWindow, RwiWindowListsTheStockOfTheChosenWarehouseAndMakesTheDocument)
{
    TFrmGenRWI w;
    w.show();
    EXPECT_TRUE(w.windowTitle().startsWith("Generowanie dokumentu RWI ze stanów aktualnych     v"));
    ASSERT_EQ(w.cbMagDoc->count(), 2);
    EXPECT_EQ(w.cbMagDoc->currentText(), "MAGAZYN");
    EXPECT_TRUE(w.PW_w_buforze->isChecked());
    emit w.cbMagDoc->activated(0);
    EXPECT_EQ(w.Memo1->toPlainText(), "HERB100,5.5\nKAWA250,12");
    // The user edits a line before creating the document.
    w.Memo1->setPlainText("HERB100,2.25\nKAWA250,12");
    QTest::mouseClick(w.PW_w_buforze, Qt::LeftButton);
    QTest::mouseClick(w.DodajPozycje, Qt::LeftButton);
    EXPECT_EQ(w.StatusBar1->currentMessage(),
              "Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 0.");
    EXPECT_FALSE(data.LogLines().filter("Skończono dodawać pozycje do dok. RWI/1/").isEmpty());
    EXPECT_EQ(Rows("select TrN_Bufor, TrE_TwrKod, TrE_Ilosc from CDN.TraNag join CDN.TraElem on TrE_TrNId = TrN_TrNID"
                   " where TrN_Rodzaj = 304000 order by TrE_Lp"),
              (QStringList{"0|HERB100|2.25", "0|KAWA250|12"}));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(PozycjeWindow, DiscountWindowSpreadsTheAmountAndClosesUnlessItsMemoIsShown)
{
    {
        TFrmPRP w;
        w.show();
        EXPECT_TRUE(w.windowTitle().startsWith("Rabaty...     v"));
        EXPECT_FALSE(w.Memo1->isVisible());
        QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(w.Memo1->isVisible());
        QTest::keyClicks(w.Edit1, "4,5");
        QTest::mouseClick(w.RabatKwotowy, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(Lines(w.Memo1).contains("zapisano sesję")) << w.Memo1->toPlainText().toStdString();
        EXPECT_EQ(Rows("select TrN_RazemNetto, TrN_Uwagi from CDN.TraNag where TrN_TrNID = " + QString::number(dokId)),
                  QStringList{"35.5|Udzielono proporcjonalnego rabatu kwotowego w wysokości 4.5 PLN"});
    }
    // Another discount is asked for on purpose by removing the note of the first.
    Exec("update CDN.TraNag set TrN_Uwagi = '' where TrN_TrNID = " + QString::number(dokId) + ";");
    TFrmPRP w;
    w.show();
    QTest::keyClicks(w.Edit2, "10");
    QTest::mouseClick(w.RabatProcentowy, Qt::LeftButton);
    EXPECT_EQ(w.Edit1->text(), "3.55");  // 10% of 35.50
    EXPECT_FALSE(w.isVisible());
    // Bad input: a message, nothing saved, the window open.
    TFrmPRP w3;
    w3.show();
    QTest::keyClicks(w3.Edit3, "dwa");
    QTest::mouseClick(w3.OdejmijProcenty, Qt::LeftButton);
    EXPECT_TRUE(w3.isVisible());
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_TRUE(ui->shown.last().text.startsWith("Błąd: ")) << ui->shown.last().text.toStdString();
}

}  // namespace
