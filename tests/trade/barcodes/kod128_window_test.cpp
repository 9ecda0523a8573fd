// The barcode generator window used as a person uses it: text typed, buttons
// clicked, what the memo, the picture and the data folder show afterwards.
#include "core/globals.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "trade/barcodes/kod128.h"
#include "trade/barcodes/labelprint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString LastLine(QPlainTextEdit* m)
{
    // The text after the memo's last newline.
    return m->toPlainText().split('\n').last();
}

// zbarimg's reading of a saved symbol. The window's default left margin (25
// px) is narrower than Code 128's quiet zone of 10 modules (40 px at module
// 4), which zbar refuses: the picture is padded here, the saved file is not.
QByteArray DecodePadded(const QString& file)
{
    const QString zbar = QStandardPaths::findExecutable("zbarimg");
    QImage img(file);
    // The image goes 100 px in from the left: at module 4 that is 25 modules of white, more than
    // the 10 zbar needs. The padded copy goes under another name, so the saved file stays as the
    // window wrote it.
    QImage padded(img.width() + 200, img.height() + 40, QImage::Format_RGB32);
    padded.fill(Qt::white);
    QPainter(&padded).drawImage(100, 20, img);
    const QString tmp = file + ".padded.png";
    padded.save(tmp);
    QProcess p;
    p.start(zbar, {"--raw", "-q", tmp});
    p.waitForFinished(30000);
    QByteArray out = p.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

}  // namespace

class Kod128Window : public ::testing::Test {
protected:
    TempDataDir data;
    std::shared_ptr<ScriptedUi> ui = std::make_shared<ScriptedUi>();
    std::shared_ptr<UiService> previousUi;
    std::unique_ptr<TFrmKod128> w;
    void SetUp() override
    {
        // The scripted UI goes in before the window is built, so its message boxes are recorded
        // instead of shown. The printer list and the default are overridden, so the choice does
        // not depend on the machine.
        previousUi = SetUiService(ui);
        TLabelPrinters::Instance().ListOverride = [] { return QStringList{"Biuro HP", "ZDesigner ZEBRA GK420d"}; };
        TLabelPrinters::Instance().DefaultOverride = [] { return QString("Biuro HP"); };
        w = std::make_unique<TFrmKod128>();
        w->show();
    }
    void TearDown() override
    {
        // The window goes first, then the UI and printer state are put back. The current printer
        // is cleared because ZplPrintAndPreview sets an unreachable socket.
        w.reset();
        SetUiService(previousUi);
        TLabelPrinters::Instance().ListOverride = nullptr;
        TLabelPrinters::Instance().DefaultOverride = nullptr;
        TLabelPrinters::Instance().SetCurrent({});
    }
    void Type(QLineEdit* e, const QString& text)
    {
        // Keys typed one by one drive the line edit as a person would. QTest sends ASCII only.
        e->clear();
        QTest::keyClicks(e, text);
    }
};

TEST_F(Kod128Window, GeneratesSavesAndScans)
{
    EXPECT_EQ(w->windowTitle(), "Generator kodów Code128/EAN128");
    // The default is "Biuro HP", yet the window picks the Zebra. The label printer wins over the
    // system default.
    EXPECT_EQ(w->cb1->currentText(), "ZDesigner ZEBRA GK420d") << "label printer preselected";
    EXPECT_EQ(TLabelPrinters::Instance().Current(), "ZDesigner ZEBRA GK420d");
    Type(w->Edit1, "12345678");
    QTest::mouseClick(w->btnGeneruj, Qt::LeftButton);
    EXPECT_EQ(LastLine(w->Memo1), "px.len=316");
    EXPECT_EQ(w->Edit2->text(), "12345678") << "empty line below filled from the data";
    ASSERT_FALSE(w->kod->pixmap().isNull());
    EXPECT_EQ(w->kod->pixmap().size(), QSize(675, 165));
    QTest::mouseClick(w->btnZapisz, Qt::LeftButton);
    // DataDir is the TempDataDir folder, so nothing is written outside the test.
    const QString saved = DataDir + "/kod.bmp";
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(LastLine(w->Memo1), "Zapisano kod w pliku " + saved);
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg not installed";
    EXPECT_EQ(DecodePadded(saved), "12345678");

    // GS1 with FNC1 between element strings.
    Type(w->Edit1, "10ABC*117123456");
    Type(w->modx, "2");
    w->Edit2->clear();
    w->cb_ean->setChecked(true);
    w->cbFNC->setChecked(true);
    QTest::mouseClick(w->btnGeneruj, Qt::LeftButton);
    QTest::mouseClick(w->btnZapisz, Qt::LeftButton);
    // With FNC on, "*1" becomes FNC1, which zbar returns as GS.
    EXPECT_EQ(DecodePadded(saved), "10ABC\x1d" "17123456");
}

TEST_F(Kod128Window, ReportsRefusedTextAndTooWideSymbol)
{
    w->Edit1->setText(QStringLiteral("Zażółć"));  // QTest types ASCII only
    QTest::mouseClick(w->btnGeneruj, Qt::LeftButton);
    EXPECT_TRUE(LastLine(w->Memo1).startsWith("px.len=0 (tekstu nie można zakodować")) << LastLine(w->Memo1).toStdString();
    // 26 letters make 29 values, so 11·29 + 2 = 321 modules, or 1284 px at module 4. That is wider
    // than the 675 px picture.
    Type(w->Edit1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QTest::mouseClick(w->btnGeneruj, Qt::LeftButton);
    EXPECT_TRUE(LastLine(w->Memo1).contains("kod szerszy niż obraz")) << LastLine(w->Memo1).toStdString();
}

TEST_F(Kod128Window, BatchSavesSafeNamesAndEndsAtTheEndOfTheList)
{
    // The window's own list has three lines, the third empty; an empty line saves as kod.bmp. The
    // counter stops at 4, past the end. The end of the list goes to both the memo and the log,
    // once each.
    QTest::mouseClick(w->Jeden, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(DataDir + "/test.bmp"));
    EXPECT_TRUE(QFile::exists(DataDir + "/3312335264441.bmp"));
    EXPECT_TRUE(QFile::exists(DataDir + "/kod.bmp")) << "the empty third line";
    EXPECT_EQ(w->nr->text(), "4");
    EXPECT_EQ(LastLine(w->Memo1), "Koniec listy: brak wiersza 4 (wierszy: 3)");
    EXPECT_TRUE(data.LogLines().filter("Koniec listy").size() == 1);

    // Names from data stay in the data folder and never replace a file.
    w->lista->setPlainText("123,../../uciekam\n456,/tmp/qz-etykieta\n789,test\n");
    w->nr->setText("1");
    w->ile->setText("3");
    QTest::mouseClick(w->Jeden, Qt::LeftButton);
    const QStringList files = QDir(DataDir).entryList({"*.bmp"}, QDir::Files, QDir::Name);
    EXPECT_TRUE(files.contains("_.._uciekam.bmp")) << files.join(' ').toStdString();
    EXPECT_TRUE(files.contains("_tmp_qz-etykieta.bmp")) << files.join(' ').toStdString();
    EXPECT_TRUE(files.contains("test_1.bmp")) << files.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists("/tmp/qz-etykieta.bmp"));
    EXPECT_FALSE(QFile::exists(DataDir + "/../../uciekam.bmp"));

    // A file name made from the data turns "/" into "_". Saving twice keeps the first file and
    // adds "_1".
    w->cb_gen_fname->setChecked(true);
    Type(w->Edit1, "12/34");
    QTest::mouseClick(w->btnGeneruj, Qt::LeftButton);
    EXPECT_EQ(w->nazwa->text(), "12_34.bmp");
    QTest::mouseClick(w->btnZapisz, Qt::LeftButton);
    QTest::mouseClick(w->btnZapisz, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(DataDir + "/12_34.bmp"));
    EXPECT_TRUE(QFile::exists(DataDir + "/12_34_1.bmp"));
    EXPECT_EQ(LastLine(w->Memo1), "Zapisano kod w pliku " + DataDir + "/12_34_1.bmp");
}

TEST_F(Kod128Window, ZplPrintAndPreview)
{
    QTest::mouseClick(w->btnZPL, Qt::LeftButton);
    EXPECT_TRUE(w->Memo1->toPlainText().startsWith("^XA~TA000"));
    EXPECT_TRUE(w->Memo1->toPlainText().endsWith("^PQ1,0,1,Y^XZ"));

    // Printing to a destination that cannot be reached still leaves lastprint.txt.
    TLabelPrinters::Instance().SetCurrent("socket://127.0.0.1:1");
    // Port 1 on loopback refuses the connection, but the ZPL still goes to lastprint.txt with CRLF
    // at the end.
    QTest::mouseClick(w->btnPrint, Qt::LeftButton);
    QFile f(DataDir + "/lastprint.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("^XA~TA000~JSN"));
    EXPECT_TRUE(bytes.endsWith("^PQ1,0,1,Y^XZ\r\n"));
    EXPECT_TRUE(data.LogLines().filter("Drukowanie zakończono...").size() == 1);

    // The preview is answered once it is shown (a slow build may show it
    // after several ticks).
    QWidget* seen = nullptr;
    // The preview is modal, so the click does not return until it closes. A timer polls every 20
    // ms for a modal widget other than the window and closes it.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m == w.get())
            return;
        answer.stop();
        seen = m;
        const QString shots = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            seen->grab().save(shots + "/podglad_etykiety.png");
        seen->close();
    });
    answer.start();
    QTest::mouseClick(w->btnPreview, Qt::LeftButton);
    // Stopped again in case the preview never showed.
    answer.stop();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->windowTitle(), "Podgląd etykiety");
    EXPECT_EQ(seen->size(), QSize(468, 702));
    auto* bar = seen->findChild<QLabel*>("barkod1");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->pixmap().isNull());
    EXPECT_NE(seen->findChild<QLabel*>("gtin1_lbl"), nullptr);
    EXPECT_NE(seen->findChild<QLabel*>("linia1"), nullptr);
}

TEST_F(Kod128Window, CheckDigitButtons)
{
    // Twelve digits get their EAN-13 check digit. The weights 1 and 3 alternating from the left
    // sum to 83, and (10 - 3) mod 10 = 7.
    Type(w->Edit1, "590123412345");
    w->btnAddChkDigit->click();  // a hidden button
    EXPECT_EQ(w->Edit2->text(), "5901234123457");
    Type(w->Edit1, "12A45");
    w->btnAddChkDigit->click();  // a hidden button
    // A non-digit gets one critical message and no result.
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    Type(w->Edit1, "01234");
    w->Button1->click();  // a hidden button
    EXPECT_EQ(w->Edit2->text().left(5), "01234");
    // Button1 appends one character to five digits.
    EXPECT_EQ(w->Edit2->text().size(), 6);
}
