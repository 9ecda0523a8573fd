// The till-report windows as a person uses them: settings read at show,
// buttons clicked, the lists and the memo read, "Przerwij" pressed.
#include "cash/shop/shop_forms.h"
#include "core/globals.h"
#include "core/scramble.h"
#include "platform/shell/ui_service.h"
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
    for (const QString n : {"1", "2"}) {
        QFile f(folder + "/r" + n + ".txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((d + "\r\n089\r\n" + n + "\r\n30\r\n3\r\n1\r\n").toLatin1());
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
    // The run ends with its account: the box and the memo say what was booked.
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information);
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone."));
    EXPECT_TRUE(ui->shown.last().text.contains("Zaksięgowano: 1"));
    EXPECT_TRUE(w.Memo2->toPlainText().contains(
        "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, zmieniono 0."));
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

// A report that cannot be booked (its store has no cash account) ends in a
// warning that names it and why, not in "Przetwarzanie zakończone."; picked
// again after the account was added, it is booked.
TEST_F(ShopWindow, VaRarWarnsOfARefusedReportAndBooksItOnceMended)
{
    const QString folder = data.path() + "/txt";
    QDir().mkpath(folder);
    const QString d = day.toString("yyyy-MM-dd");
    QFile f(folder + "/r5.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((d + "\r\n5\r\n1\r\n30\r\n3\r\n12\r\n").toLatin1());
    f.close();
    TFrmVaRar w;
    w.show();
    w.sciezkatxt->setText(folder);
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w.dbg1->rowCount(), 1);
    ui->shown.clear();
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_FALSE(ui->shown[0].text.startsWith("Przetwarzanie zakończone."));
    EXPECT_TRUE(ui->shown[0].text.contains("Odrzucono: 1"));
    EXPECT_TRUE(ui->shown[0].text.contains("r5.txt"));
    EXPECT_TRUE(ui->shown[0].text.contains("NR005"));
    EXPECT_TRUE(w.Memo2->toPlainText().contains("Odrzucono: raport \"r5.txt\""));
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 0);

    // The account NR005 (with its cash report of the day) is added in the
    // ERP; the report is picked again.
    Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta) select 'NR005', 'Kasa sklepu 5',"
         " BRa_Typ, BRa_Waluta from CDN.BnkRachunki"
         " where BRa_Symbol = 'NR089'");
    Exec(QString("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam) select BRa_BRaID,"
                 " 'RKB/5', '%1 00:00:00.000', '%1 00:00:00.000' from CDN.BnkRachunki where BRa_Symbol = 'NR005'")
             .arg(d));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w.dbg1->rowCount(), 1);
    ui->shown.clear();
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Information);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Przetwarzanie zakończone."));
    EXPECT_DOUBLE_EQ(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), 33);
    EXPECT_DOUBLE_EQ(Scalar("select BZp_Kwota from CDN.BnkZapisy").toDouble(), 12);
}

}  // namespace
