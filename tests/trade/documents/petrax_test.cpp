// The Petrax goods-issue import through its window: every document of every
// file once in the ERP, every file moved once.
#include "tests/trade/tradetest.h"
#include "trade/documents/pliki.h"
#include "trade/documents/xmlimport2.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace tradetest;

namespace {

QByteArray Wz(const QString& numer, const QString& kod, const QString& ilosc, const QString& netto)
{
    return QString("<DokumentWZ><Numer>%1</Numer><DataWystawienia>2025-03-01</DataWystawienia>"
                   "<DataWydania>2025-03-02</DataWydania><NipNabywcy>1112223344</NipNabywcy>"
                   "<FormaPlatnosciNaFakturze>gotówka</FormaPlatnosciNaFakturze>"
                   "<SymbolAsortymentu>%2</SymbolAsortymentu><JednostkaMiary>szt.</JednostkaMiary>"
                   "<IloscNetto>%3</IloscNetto><CenaNetto>%4</CenaNetto><KosztTransportuTony>12,50</KosztTransportuTony>"
                   "</DokumentWZ>")
        .arg(numer, kod, ilosc, netto)
        .toUtf8();
}

class PetraxWindow : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        Write(data.path() + "/sciezka.txt", folder.toUtf8() + "\n");
        // The end box of every import is answered as a person would.
        ui = std::make_shared<ScriptedUi>();
        prevUi = SetUiService(ui);
    }
    void TearDown() override
    {
        SetUiService(prevUi);
        TradeTest::TearDown();
    }
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> prevUi;
    QStringList Memo(TFrmXML_import2& w) { return w.Memo2->toPlainText().split('\n'); }
};

TEST_F(PetraxWindow, EveryDocumentOnceEveryFileMovedOnce)
{
    Write(folder + "/a.xml", "<DokumentyWz>" + Wz("WZ/1", "KAWA250", "3.000", "30") + Wz("WZ/2", "HERB100", "2", "5") +
                                 Wz("WZ/3", "CUKIER1", "1", "2.5") + "</DokumentyWz>");
    // The second document of b.xml cannot give a unit price: it fails alone.
    Write(folder + "/b.xml", "<DokumentyWz>" + Wz("WZ/4", "KAWA250", "1", "10") + Wz("WZ/5", "KAWA250", "0", "10") +
                                 Wz("WZ/6", "HERB100", "1", "1") + "</DokumentyWz>");
    TFrmXML_import2 w;
    w.show();
    EXPECT_TRUE(w.windowTitle().startsWith("Import Dokumentów z pliku Petrax WZ XML"));
    EXPECT_EQ(w.RDOK->text(), "306000");
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w.dbg1->model()->rowCount(), 6);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    const QStringList memo = Memo(w);
    EXPECT_EQ(memo.filter("Przetwarzanie zakończone poprawnie: ").size(), 5) << memo.join("\n").toStdString();
    EXPECT_TRUE(memo.contains("Błąd pobierania pozycji dokumentu \"WZ/5\": Dzielenie przez zero (ilość 0)"));
    EXPECT_TRUE(memo.contains("BŁĄD przetwarzania dokumentu WZ/5 w pliku:" + folder + "/b.xml"));
    EXPECT_EQ(Rows("select TrN_Rodzaj, substr(TrN_NumerPelny,1,3), Knt_Kod, count(*) from CDN.TraNag"
                   " join CDN.Kontrahenci on Knt_KntId = TrN_PodID group by 1, 2, 3"),
              QStringList{"306000|WZ/|!NIEOKREŚLONY!|5"});
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT from CDN.TraElem order by TrE_TrEID"),
              (QStringList{"KAWA250|3|10", "HERB100|2|2.5", "CUKIER1|1|2.5", "KAWA250|1|10", "HERB100|1|1"}));
    EXPECT_EQ(Files(folder), QStringList());
    EXPECT_EQ(Files(folder + "/imported").size(), 1);
    EXPECT_TRUE(Files(folder + "/imported").value(0).startsWith("a_"));
    EXPECT_EQ(Files(folder + "/errors").size(), 1);
    EXPECT_TRUE(memo.contains("Nie zaimportowano dokumentów: WZ/5 z pliku \"" + folder + "/b.xml\""));
    EXPECT_EQ(w.dbg1->model()->rowCount(), 0);
    // The run's account: a warning naming the document that failed.
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 6, zaksięgowano 5, już były 0, odrzucono 1, "
                              "zmieniono 0."));
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[0].text.contains("WZ/5")) << ui->shown[0].text.toStdString();
    // The imported file put back into the folder under another name: its
    // documents are known by its content, skipped and counted as booked before.
    ASSERT_TRUE(QFile::rename(folder + "/imported/" + Files(folder + "/imported").value(0), folder + "/znowu.xml"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"5"});
    EXPECT_TRUE(Memo(w).contains("Rozliczenie importu: przeczytano 3, zaksięgowano 0, już były 3, odrzucono 0, "
                                 "zmieniono 0."))
        << Memo(w).join("\n").toStdString();
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_EQ(ui->shown[1].icon, UiService::Icon::Information);
    EXPECT_EQ(Files(folder), QStringList());
}

// A file of the folder that cannot be read (empty, half-written, of no
// known format) stays there and is in the run's account as not read.
TEST_F(PetraxWindow, UnreadableFilesStayInTheFolderAndTheEndBoxIsAWarning)
{
    const QByteArray dobry = "<DokumentyWz>" + Wz("WZ/7", "KAWA250", "1", "10") + "</DokumentyWz>";
    Write(folder + "/a.xml", dobry);
    Write(folder + "/b_pusty.xml", "", false);
    Write(folder + "/c_polowa.xml", dobry.left(dobry.size() / 2), false);
    Write(folder + "/d_obcy.xml", "<Inny/>");
    TFrmXML_import2 w;
    w.show();
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w.dbg1->model()->rowCount(), 1);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"1"});
    EXPECT_EQ(Files(folder), (QStringList{"b_pusty.xml", "c_polowa.xml", "d_obcy.xml"}));
    EXPECT_EQ(Memo(w).filter(QRegularExpression("^Nie odczytano: plik \"[bcd]_\\w+\\.xml\": .+ - plik pozostaje w "
                                                "folderze$"))
                  .size(),
              3)
        << Memo(w).join('\n').toStdString();
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[0].text.contains("Nie odczytano: plik \"b_pusty.xml\"")) << ui->shown[0].text.toStdString();
}

}  // namespace

namespace {

// A goods issue names its buyer only by tax id: a buyer the ERP knows gets
// the document, whatever form the id is written in; the catch-all contractor
// only stands in for a buyer that is not there.
TEST_F(PetraxWindow, TheBuyerIsFoundByTaxIdBeforeTheCatchAll)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip) values ('PIEKARNIA', 'Piekarnia', '111-222-33-44');");
    QByteArray obcy = Wz("WZ/8", "HERB100", "1", "5");
    obcy.replace("1112223344", "9990001111");
    Write(folder + "/c.xml", "<DokumentyWz>" + Wz("WZ/7", "KAWA250", "1", "10") + obcy + "</DokumentyWz>");
    TFrmXML_import2 w;
    w.show();
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Rows("select Knt_Kod from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID order by TrN_TrNID"),
              (QStringList{"PIEKARNIA", "!NIEOKREŚLONY!"}))
        << Memo(w).join("\n").toStdString();
}

// A full disk stops the run at the document that met it: no later document
// is tried, the file stays in the folder, and a run after room was made books
// every document once.
TEST_F(PetraxWindow, AFullDiskStopsTheRunAndTheRerunBooksEachDocumentOnce)
{
    QByteArray x = "<DokumentyWz>";
    for (int d = 0; d < 40; ++d)
        x += Wz(QString("WZ/%1").arg(d), "KAWA250", QString::number(d + 1), "10");
    Write(folder + "/a.xml", x + "</DokumentyWz>");
    TFrmXML_import2 w;
    w.show();
    QSqlQuery limit(DM->AC.Database());
    // No free page left in the file: the first page a save needs is refused.
    ASSERT_TRUE(limit.exec("vacuum CDN")) << limit.lastError().text().toStdString();
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt())));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown[0].text.contains("Brak miejsca na dysku")) << ui->shown[0].text.toStdString();
    const QStringList memo = Memo(w);
    const int booked = Rows("select count(*) from CDN.TraNag").value(0).toInt();
    EXPECT_LT(booked, 40);
    EXPECT_EQ(memo.filter("Przetwarzanie zakończone poprawnie: ").size(), booked);
    EXPECT_EQ(memo.filter(QString("Rozliczenie importu: przeczytano %1, zaksięgowano %2,").arg(booked + 1).arg(booked))
                  .size(),
              1)
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.filter("BŁĄD przetwarzania dokumentu").isEmpty());
    EXPECT_EQ(Files(folder), QStringList{"a.xml"});

    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    // Each source document once (told apart by its quantity).
    EXPECT_EQ(Rows("select count(distinct TrE_Ilosc), count(*), sum(TrE_Ilosc) from CDN.TraElem"),
              QStringList{"40|40|820"});
    EXPECT_EQ(Files(folder), QStringList());
}

}  // namespace
