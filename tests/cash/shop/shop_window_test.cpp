// The till-report windows as a person uses them: settings read at show,
// buttons clicked, the lists and the memo read, "Przerwij" pressed.
#include "cash/shop/shop_forms.h"
#include "core/globals.h"
#include "core/scramble.h"
#include "shop_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace shoptest;

namespace {

class ShopWindow : public ShopTest {
protected:
    void Ustawienia(const QString& plik, bool rapKas)
    {
        QStringList l;
        if (rapKas)
            l << data.path() + "/pcm" << "pcmarket_19" << "sa" << ScrambleStr("tajne") << "KARTY"
              << erp::PcMarketSqliteTemplate();
        else
            l << "T999" << "3" << data.path() + "/pcm" << "pcmarket_19" << "sa" << ScrambleStr("tajne")
              << erp::PcMarketSqliteTemplate() << "KARTY" << "320" << "TOWARY HANDLOWE_CH" << "TOWAR_HANDLWY_OUTLET"
              << "";
        QFile f(DataDir + "/" + plik);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(l.join("\r\n").toUtf8());
    }
};

TEST_F(ShopWindow, VaRar2RefreshesImportsAllRowsAndKeepsThePasswordScrambled)
{
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89(), RaportNieznanyEan()});
    Ustawienia("pa2_cfg.txt", false);
    TFrmVaRar2 w;
    w.RDOK->setText("305000");
    w.show();
    EXPECT_EQ(w.edata->text(), QDate::currentDate().addDays(-1).toString("dd.MM.yyyy"));
    EXPECT_TRUE(w.Memo2->toPlainText().contains("ACpcm.connected!"));
    EXPECT_EQ(w.epwd->text(), "tajne");
    EXPECT_TRUE(w.windowTitle().startsWith("Import Raportów kasowych z bazy PCMarket jako PA w Optimie     v"));
    EXPECT_FALSE(w.wczorajszy_raport->isEnabled());
    QTest::keyClicks(w.tylko_sklep, "89");
    EXPECT_TRUE(w.wczorajszy_raport->isEnabled());
    w.tylko_sklep->clear();
    w.edata->setText(day.toString("yyyy-MM-dd"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    EXPECT_EQ(w.dbg1->rowCount(), 2);
    EXPECT_EQ(w.dbg2->rowCount(), 3);
    EXPECT_TRUE(w.Memo2->toPlainText().contains("Liczba elementów do importu: 2. Data: " + day.toString("yyyy-MM-dd")));
    w.cbAutomat->setChecked(true);
    EXPECT_FALSE(w.Odswiez_dokumenty_btn->isVisible());
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    EXPECT_TRUE(w.Importuj_dok->isVisible());
    const QString m = w.Memo2->toPlainText();
    EXPECT_TRUE(m.contains("Przetwarzanie zakończone"));
    EXPECT_TRUE(m.contains("Błąd przetwarzania dokumentu"));
    EXPECT_TRUE(m.contains("Wystąpiły błędy braku kodów EAN w bazie optimy (Ilość: 1)."));
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);

    // A password with ";" is kept scrambled, never in the clear.
    QTest::mouseClick(w.btnZmienTowar, Qt::LeftButton);
    EXPECT_TRUE(w.gb_zmien->isVisible());
    w.epwd->setText("a;b");
    QTest::mouseClick(w.Zapisz_Konfiguracje, Qt::LeftButton);
    QFile f(DataDir + "/pa2_cfg.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList l = QString::fromUtf8(f.readAll()).split("\r\n");
    ASSERT_GE(l.size(), 8);
    EXPECT_NE(l[5], "a;b");
    EXPECT_EQ(UnscrambleStr(l[5]), "a;b");
    EXPECT_FALSE(QString(l.join("\n")).contains("a;b"));
}

TEST_F(ShopWindow, VaRar3ForInvoicesAndStopBetweenRows)
{
    erp::TPcmRaport a = RaportSklepu89();
    erp::TPcmRaport b = RaportSklepu89();
    b.kasa = 2089;
    b.nrdok = "RK/89/2";
    erp::TPcmRaport c = RaportSklepu89();
    c.kasa = 4089;
    c.nrdok = "RK/89/3";
    erp::WritePcMarketDay(pcm, day, {a, b, c});
    Ustawienia("pa3_cfg.txt", false);
    {
        TFrmVaRar3 w;
        w.RDOK->setText("302000");
        w.show();
        EXPECT_TRUE(w.windowTitle().startsWith("VaRar3: Import raportów kasowych z bazy PCMarket jako FA w Optimie"));
        EXPECT_EQ(w.Importuj_dok->text(), QStringLiteral("Importuj fakturę"));
        EXPECT_EQ(w.lblKtow->text(), "Towar na fakturze:");
        EXPECT_FALSE(w.ekarty->isVisible());
        EXPECT_EQ(w.ListaGrup->toPlainText(), QStringLiteral("TOWARY HANDLOWE_CH\nTOWAR_HANDLWY_OUTLET\nGrupa Główna"));
    }
    TFrmVaRar3 w;
    w.show();
    w.edata->setText(day.toString("yyyy-MM-dd"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w.dbg1->rowCount(), 3);
    w.cbAutomat->setChecked(true);
    // "Przerwij" pressed while the first row is being booked: the run ends after it.
    QTimer::singleShot(0, w.Przerwij, [&w] { QTest::mouseClick(w.Przerwij, Qt::LeftButton); });
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag where TrN_Uwagi like 'RK/89/1%'").toInt(), 3);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag where TrN_Uwagi like 'RK/89/2%'").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag where TrN_Uwagi like 'RK/89/3%'").toInt(), 0);
}

TEST_F(ShopWindow, Pcm2RapKasBooksTheListedReports)
{
    erp::WritePcMarketDay(pcm, day, {RaportSklepu89()});
    Ustawienia("pcm2rapkas_cfg.txt", true);
    TFrmPcm2RapKas w;
    w.show();
    EXPECT_FALSE(w.ekarty->isVisible());
    EXPECT_FALSE(w.dbg2->isVisible());
    w.edata->setText(day.toString("yyyy-MM-dd"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    EXPECT_TRUE(w.Memo2->toPlainText().contains("Liczba elementów do importu:1"));
    ASSERT_EQ(w.dbg1->rowCount(), 1);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    EXPECT_TRUE(w.Memo2->toPlainText().contains("Przetwarzanie zakończone"));
    EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy").toInt(), 2);
}

TEST_F(ShopWindow, VaRarListsImportsAndRunsAutomatically)
{
    const QString folder = data.path() + "/txt";
    QDir().mkpath(folder);
    QFile sp(DataDir + "/sciezka_pa.txt");
    ASSERT_TRUE(sp.open(QIODevice::WriteOnly));
    sp.write(folder.toUtf8() + "\r\n");
    sp.close();
    const QString d = day.toString("yyyy-MM-dd");
    for (const QString n : {"r1", "r2"}) {
        QFile f(folder + "/" + n + ".txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((d + "\r\n089\r\n1\r\n30\r\n3\r\n1\r\n").toLatin1());
    }
    TFrmVaRar w;
    w.show();
    EXPECT_EQ(w.sciezkatxt->text(), folder);
    EXPECT_EQ(w.ktow->text(), "T999");
    EXPECT_TRUE(w.windowTitle().startsWith("Import Raportów kasowych z plików TXT     v"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    EXPECT_EQ(w.dbg1->rowCount(), 2);
    EXPECT_EQ(w.dbg1->horizontalHeaderItem(5)->text(), QStringLiteral("Wypłata z kasy"));
    // Enter in the list imports the row.
    QTest::keyClick(w.dbg1, Qt::Key_Return);
    EXPECT_TRUE(w.Memo2->toPlainText().contains("Przetwarzanie zakończone poprawnie"));
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
    w.cbAutomat->setChecked(true);
    EXPECT_FALSE(w.Importuj_dok->isVisible());
    EXPECT_TRUE(w.AkcjaImport->isActive());
    w.AkcjaImportTimer();
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 4);
    w.AkcjaImportTimer();
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 4);
    w.cbAutomat->setChecked(false);
    EXPECT_FALSE(w.AkcjaImport->isActive());
    EXPECT_TRUE(w.Importuj_dok->isVisible());
}

}  // namespace
