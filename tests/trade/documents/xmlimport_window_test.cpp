// The XML document import window used as a person uses it: folder typed,
// "Odswież dokumenty" and "Importuj dokument" clicked, automatic mode checked;
// what it wrote read back from the company database by SQL.
#include "tests/trade/tradetest.h"
#include "trade/documents/pliki.h"
#include "trade/documents/xmlimport.h"
#include "vat_import/vatpattern.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

using namespace tradetest;

namespace {

class XmlImportWindow : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        UstawZegarPrzeniesien([] { return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)); });
        Exec(R"(
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE) values ('KNT1', 'Odbiorca', '1112223344', '1112223344');
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_PodatekVat) values ('HURT', 'Hurtownia', '7770001122', '7770001122', 1);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_PodatekVat) values ('ABCDATA', 'ABC Data', '1130000000', '1130000000', 1);
        )");
        Write(data.path() + "/sciezka.txt", folder.toUtf8() + "\n");
        // The end box of every import is answered as a person would.
        ui = std::make_shared<ScriptedUi>();
        prevUi = SetUiService(ui);
    }
    void TearDown() override
    {
        SetUiService(prevUi);
        UstawZegarPrzeniesien(nullptr);
        TradeTest::TearDown();
    }
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> prevUi;
    // Shows the window with a document kind, as the dispatcher would.
    std::unique_ptr<TFrmXML_import> Open(const QString& rdok)
    {
        auto w = std::make_unique<TFrmXML_import>();
        w->RDOK->setText(rdok);
        w->show();
        return w;
    }
    QStringList Memo(TFrmXML_import& w) { return w.Memo2->toPlainText().split('\n'); }
    // Refresh, then import the first listed file, as a person does.
    void RefreshAndImport(TFrmXML_import& w)
    {
        QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
        QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    }
};

// A distributor's B2B invoice ("Faktura VAT") in UTF-8.
QByteArray B2bInvoice(const QString& numer, const QString& klient, const QString& nipNabywcy,
                      const QString& nipSprzedawcy, const QString& ilosc = "4", const QString& cena = "5.25")
{
    return QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="%1"><DocumentInfo><DocType>INVOICEDATA</DocType></DocumentInfo>
<Header><DocName>Faktura VAT</DocName><InvoiceId>%2</InvoiceId><InvoiceDate>2026-01-10T00:00:00</InvoiceDate>
<SaleDate>2026-01-10T00:00:00</SaleDate><DueDate>2026-01-24T00:00:00</DueDate><ClientId>%3</ClientId>
<Currency>PLN</Currency><PaymentMethod>przelew</PaymentMethod>
<Seller><Name>Sprzedawca</Name><TaxId>%5</TaxId></Seller>
<BillTo><Name>Nabywca</Name><TaxId>%4</TaxId></BillTo></Header>
<Lines><Line><ProductId>HERB100</ProductId><Qty>%6</Qty><Price>%7</Price><VatCode>23</VatCode></Line></Lines></Invoice>
)")
        .arg(kNsInvoice, numer, klient, nipNabywcy, nipSprzedawcy, ilosc, cena)
        .toUtf8();
}

TEST_F(XmlImportWindow, ErpExportBecomesABufferedInvoiceAndTheFileMovesToImported)
{
    Write(folder + "/doc.xml",
          OptimaXml("FA/7/2025", 302000, "KNT1", "111-222-33-44",
                    Pozycja("KAWA250", "", "3.0000", "10.50", "S1") + Pozycja("", "5900000000024", "2.50", "4") +
                        Pozycja("DK-CUK-1", "", "1", "3.2")));
    auto w = Open("302000");
    EXPECT_TRUE(w->windowTitle().startsWith("Import Dokumentów z pliku XML     v"));
    EXPECT_EQ(w->sciezkaxml->text(), folder);
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w->dbg1->model()->rowCount(), 1);
    EXPECT_EQ(w->dbg2->model()->rowCount(), 3);
    EXPECT_EQ(w->pg->value(), w->pg->maximum());
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone poprawnie")) << memo.join("\n").toStdString();
    EXPECT_TRUE(memo.contains("Produkt rozpoznany jako  \"CUKIER1\" na podstawie Kodu u Dostawcy \"DK-CUK-1\"."));
    EXPECT_EQ(memo.filter("Brak pola \"Wartosc\"").size(), 3);
    // The log holds the document's lines as the memo shows them, in order,
    // before the line that tells it was made (written together once it was).
    const QStringList log = data.LogLines();
    const QStringList pozycji = log.filter("Brak pola \"Wartosc\"");
    ASSERT_EQ(pozycji.size(), 3) << log.join('\n').toStdString();
    const QStringList utworzono = log.filter("Utworzono dokument: ");
    ASSERT_EQ(utworzono.size(), 1);
    EXPECT_LT(log.lastIndexOf(pozycji.last()), log.indexOf(utworzono.first()));
    EXPECT_LT(log.indexOf(utworzono.first()), log.indexOf(log.filter("Przetwarzanie zakończone poprawnie").value(0)));
    EXPECT_TRUE(log.filter("wycofano").isEmpty());
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(Rows("select TrN_Rodzaj, TrN_TypDokumentu, TrN_Bufor, TrN_NumerPelny, Knt_Kod, TrN_Uwagi, FPl_Nazwa,"
                   " Mag_Symbol, substr(TrN_DataWys,1,10), substr(TrN_Termin,1,10) from CDN.TraNag"
                   " join CDN.Kontrahenci on Knt_KntId = TrN_PodID join CDN.FormyPlatnosci on FPl_FPlId = TrN_FPlId"
                   " join CDN.Magazyny on Mag_MagId = TrN_MagZrdId"),
              QStringList{"302000|302|1|FA/1/" + year + "|KNT1|Dostawa dla Łódź|gotówka|MAGAZYN|2025-03-01|2025-03-16"});
    EXPECT_EQ(Rows("select TrE_Lp, TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto, TrE_Jm from CDN.TraElem order by TrE_Lp"),
              (QStringList{"1|KAWA250|3|10.5|31.5|szt.", "2|HERB100|2.5|4|10|szt.", "3|CUKIER1|1|3.2|3.2|szt."}));
    EXPECT_EQ(Files(folder), QStringList());
    EXPECT_EQ(Files(folder + "/Imported"), QStringList{"doc_250305_140709.xml"});
    EXPECT_TRUE(w->plikdoimportu->text().isEmpty());
}

TEST_F(XmlImportWindow, InvoiceToTheOwnCompanyIsTakenFromTheSellerAsAPurchaseInvoice)
{
    Write(folder + "/sub/fv.xml", QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="%1"><DocumentInfo><DocType>INVOICEDATA</DocType></DocumentInfo>
<Header><DocName>Faktura VAT</DocName><InvoiceId>FA/12345/2025</InvoiceId><InvoiceDate>2025-03-01T00:00:00</InvoiceDate>
<SaleDate>2025-03-01T00:00:00</SaleDate><DueDate>2025-03-15T00:00:00</DueDate><ClientId>NASZA</ClientId>
<ClientOrderId>ZAM-1</ClientOrderId><Notices>pilne</Notices><Currency>PLN</Currency><PaymentMethod>przelew</PaymentMethod>
<Seller><Name>Hurtownia</Name><TaxId>777-000-11-22</TaxId></Seller>
<BillTo><Name>My</Name><TaxId>PL%2</TaxId></BillTo></Header>
<Lines><Line><ProductId>HERB100</ProductId><Qty> 4 </Qty><Price>5.25</Price><VatCode>23</VatCode></Line></Lines></Invoice>
)").arg(kNsInvoice, kNipFirmy).toUtf8());
    auto w = Open("301000");
    QTest::keyClicks(w->sciezkaxml, "");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w->dbg1->model()->rowCount(), 1);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("zamiana: sprzedawca-->knt. NIP:777-000-11-22")) << memo.join("\n").toStdString();
    // The window's kind is created, in its own series; the whole invoice number is kept.
    EXPECT_EQ(Rows("select TrN_Rodzaj, substr(TrN_NumerPelny,1,3), Knt_Kod, FPl_Nazwa, TrN_NumerObcy, TrN_Uwagi from CDN.TraNag"
                   " join CDN.Kontrahenci on Knt_KntId = TrN_PodID join CDN.FormyPlatnosci on FPl_FPlId = TrN_FPlId"),
              QStringList{"301000|FZ/|HURT|przelew (PK-B1)|FA/12345/2025|ZAM-1|pilne"});
    EXPECT_EQ(Files(folder + "/sub/Imported"), QStringList{"fv_250305_140709.xml"});
}

// The VAT_R window wrote the shared payment map with its payment numbers
// only: the document import still finds its transfer row, books the invoice
// as a transfer and keeps the file out of Errors; on close it adds its rows
// and keeps the VAT_R ones.
TEST_F(XmlImportWindow, ATransferStaysATransferAfterTheVatRWindowWroteTheMap)
{
    ASSERT_TRUE(TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()).Save(TMapaPlatnosci::DefaultPath()));
    Write(folder + "/fv.xml", QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="%1"><DocumentInfo><DocType>INVOICEDATA</DocType></DocumentInfo>
<Header><DocName>Faktura VAT</DocName><InvoiceId>FA/555/2025</InvoiceId><InvoiceDate>2025-03-01T00:00:00</InvoiceDate>
<SaleDate>2025-03-01T00:00:00</SaleDate><DueDate>2025-03-15T00:00:00</DueDate><ClientId>NASZA</ClientId>
<Currency>PLN</Currency><PaymentMethod>przelew</PaymentMethod>
<Seller><Name>Hurtownia</Name><TaxId>777-000-11-22</TaxId></Seller>
<BillTo><Name>My</Name><TaxId>PL%2</TaxId></BillTo></Header>
<Lines><Line><ProductId>HERB100</ProductId><Qty>1</Qty><Price>5.25</Price><VatCode>23</VatCode></Line></Lines></Invoice>
)").arg(kNsInvoice, kNipFirmy).toUtf8());
    {
        auto w = Open("301000");
        QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
        ASSERT_EQ(w->dbg1->model()->rowCount(), 1);
        QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
        const QStringList memo = Memo(*w);
        EXPECT_TRUE(memo.filter("Nie znaleziono odpowiedniej nazwy płatności").isEmpty()) << memo.join("\n").toStdString();
        EXPECT_EQ(Rows("select FPl_Nazwa from CDN.TraNag join CDN.FormyPlatnosci on FPl_FPlId = TrN_FPlId"),
                  QStringList{"przelew (PK-B1)"});
        EXPECT_EQ(Files(folder + "/Imported"), QStringList{"fv_250305_140709.xml"});
        EXPECT_EQ(Files(folder + "/Errors"), QStringList());
        w->close();
    }
    QList<TMapaPlatnosci::Row> rows;
    ASSERT_TRUE(TMapaPlatnosci::ReadRows(TMapaPlatnosci::DefaultPath(), rows));
    for (const auto& r : TMapaPlatnosci::DomyslneWierszeVatR())
        EXPECT_TRUE(rows.contains(r)) << r.first.toStdString();
    EXPECT_TRUE(rows.contains(TMapaPlatnosci::Row{"przelew", "przelew (PK-B1)"}));
}

TEST_F(XmlImportWindow, UnknownContractorGoesToTheCatchAllOnlyWhenNotStrict)
{
    Write(folder + "/a.xml", OptimaXml("FA/1", 302000, "NIEMA", "999", Pozycja("KAWA250", "", "1", "1")));
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    EXPECT_TRUE(Memo(*w).contains("Brak kontrahenta z NIP: \"999\""));
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"0"});
    EXPECT_EQ(Files(folder + "/Errors"), QStringList{"a_250305_140709.xml"});

    Write(folder + "/a.xml", OptimaXml("FA/1", 302000, "NIEMA", "999", Pozycja("KAWA250", "", "1", "1")));
    QTest::mouseClick(w->ck_strict_knt, Qt::LeftButton);
    ASSERT_FALSE(w->ck_strict_knt->isChecked());
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("Brak kontrahenta: \"NIEMA\""));
    EXPECT_TRUE(memo.contains("Zmieniam na \"!NIEOKREŚLONY!\"."));
    EXPECT_EQ(Rows("select Knt_Kod from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"),
              QStringList{"!NIEOKREŚLONY!"});
}

TEST_F(XmlImportWindow, RejectedAndFailedFilesNeverBlockTheFolder)
{
    // A foreign order offered as our invoice: refused; a second file of the same
    // name gets a counter instead of staying in the folder.
    const QByteArray ro = OptimaXml("RO/1", 308000, "KNT1", "", Pozycja("KAWA250", "", "1", "1"));
    Write(folder + "/x.xml", ro);
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    Write(folder + "/x.xml", ro);
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    EXPECT_TRUE(Memo(*w).contains("Błąd: niedozwolona zamiana typu src->opt (np. import obcego RO jako nasza FA) (308000,302000)"));
    EXPECT_EQ(Files(folder + "/Errors"), (QStringList{"x_250305_140709.xml", "x_250305_140709_1.xml"}));
    EXPECT_EQ(Files(folder), QStringList());
}

TEST_F(XmlImportWindow, AnImportedFileThatCannotMoveIsNeverImportedAgain)
{
    Write(folder + "/d.xml", OptimaXml("FA/9", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "1")));
    Write(folder + "/Imported/d_250305_140709.xml", "zajęte", false);
    auto ui = std::make_shared<ScriptedUi>();
    auto prev = SetUiService(ui);
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    EXPECT_EQ(w->dbg1->model()->rowCount(), 0);
    SetUiService(prev);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"1"});
    EXPECT_TRUE(Memo(*w).filter("Błąd przenoszenia:").size() == 1);
    // The box that the file could not move, then the end box.
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_TRUE(ui->shown[0].text.contains("nie zostanie zaimportowany ponownie"));
    EXPECT_TRUE(ui->shown[1].text.startsWith("Przetwarzanie zakończone."));
    EXPECT_EQ(QFile(folder + "/Imported/d_250305_140709.xml").size(), QByteArray("zajęte").size());
    w.reset();

    // The promise outlives the window: the company database records the file
    // with its document, so the next window does not import it again: it
    // names it as booked before, counts it so and moves it (with a counter
    // beside the name taken).
    auto w2 = Open("302000");
    QTest::mouseClick(w2->Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w2->Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"1"});
    EXPECT_FALSE(Memo(*w2).filter("zaimportowano już").isEmpty());
    EXPECT_TRUE(Memo(*w2).contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 1, odrzucono 0, "
                                   "zmieniono 0."));
    EXPECT_FALSE(QFile::exists(folder + "/d.xml"));
    EXPECT_TRUE(QFile::exists(folder + "/Imported/d_250305_140709_1.xml"));
}

TEST_F(XmlImportWindow, AutomaticModeImportsEveryFileAndLocksTheControls)
{
    for (int i = 1; i <= 3; ++i)
        Write(folder + QString("/f%1.xml").arg(i),
              OptimaXml(QString("FA/%1").arg(i), 302000, "KNT1", "", Pozycja("NIEZNANY", "", "1", "1")));
    Write(folder + "/f0.xml", OptimaXml("FA/0", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "1")));
    UstawZegarPrzeniesien(nullptr);
    auto w = Open("302000");
    QTest::mouseClick(w->ck_strict_tow, Qt::LeftButton);
    w->AkcjaImport->setInterval(20);
    QTest::mouseClick(w->cbAutomat, Qt::LeftButton);
    EXPECT_TRUE(w->ck_strict_tow->isChecked());
    EXPECT_FALSE(w->ck_strict_tow->isEnabled());
    EXPECT_FALSE(w->Importuj_dok->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Files(folder).isEmpty(); }, 120000));
    QTest::mouseClick(w->cbAutomat, Qt::LeftButton);
    EXPECT_TRUE(w->Importuj_dok->isEnabled());
    EXPECT_EQ(Rows("select TrN_NumerObcy from CDN.TraNag"), QStringList{""});
    EXPECT_EQ(Files(folder + "/Imported").size(), 1) << Memo(*w).join("\n").toStdString();
    EXPECT_EQ(Files(folder + "/Errors").size(), 3);
    EXPECT_EQ(Memo(*w).filter(QRegularExpression("^Brak w optimie towaru o kodzie: \"NIEZNANY\"")).size(), 3);
    // Automatic mode waits on no box: each file's account is in the log.
    EXPECT_EQ(Memo(*w).filter(QRegularExpression("^Odrzucono: dokument \"[^\"]*\" z pliku \"f\\d.xml\": Brak w optimie towaru o kodzie: "
                                                 "\"NIEZNANY\"")).size(),
              3);
}

// A later call from the ERP closes the window during automatic mode (its
// import serves the window's events): the file it was on is booked, and no
// other is begun - the timer was started again after the close, and the
// hidden window went on importing the folder.
TEST_F(XmlImportWindow, AutomaticModeClosedDuringAnImportBeginsNoOtherFile)
{
    for (int i = 1; i <= 5; ++i)
        Write(folder + QString("/f%1.xml").arg(i),
              OptimaXml(QString("FA/%1").arg(i), 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "1")));
    auto w = Open("302000");
    w->AkcjaImport->setInterval(20);
    bool zamkniete = false;
    QObject::connect(w->Memo2, &QPlainTextEdit::textChanged, w.get(), [&] {
        if (zamkniete || !w->Memo2->toPlainText().contains("Przetwarzanie zakończone poprawnie"))
            return;
        zamkniete = true;
        // Served at the import's next processing of events, as the ERP's call is.
        QTimer::singleShot(0, w.get(), [&] { w->close(); });
    });
    QTest::mouseClick(w->cbAutomat, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zamkniete && !w->isVisible(); }, 120000));
    QTest::qWait(300);  // many ticks of the timer
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"1"});
    EXPECT_EQ(Files(folder + "/Imported").size(), 1);
    EXPECT_EQ(Files(folder).size(), 4);
}

TEST_F(XmlImportWindow, ForeignCurrencyRateAndGoodsByPlu)
{
    auto eur = [](const QString& typ) {
        QByteArray x = OptimaXml("FA/E/" + QString(typ).remove(' '), 302000, "KNT1", "", Pozycja("", "103", "1", "2"));
        x.replace("<WALUTA><SYMBOL>PLN</SYMBOL></WALUTA>",
                  ("<WALUTA><SYMBOL>EUR</SYMBOL><KURS_L>4.2575</KURS_L><KURS_NUMER>" + typ +
                   "</KURS_NUMER><KURS_DATA>2025-02-28</KURS_DATA></WALUTA>").toUtf8());
        return x;
    };
    Write(folder + "/e1.xml", eur("1"));
    Write(folder + "/e2.xml", eur("1 or 1=1"));
    auto w = Open("302000");
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
        QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    }
    // The rate type is taken only by a whole number.
    EXPECT_EQ(Rows("select TrN_Waluta, WKu_Symbol, TrN_KursL, substr(TrN_DataKur,1,10), TrE_TwrKod from CDN.TraNag"
                   " join CDN.TypyKursowWalut on WKu_WKuID = TrN_WKuId join CDN.TraElem on TrE_TrNId = TrN_TrNID"),
              QStringList{"EUR|NBP|4.2575|2025-02-28|CUKIER1"});
    EXPECT_EQ(Memo(*w).count("UWAGA: Brak kursu waluty (KURS), daty kursu (DATAKURSU) lub typu kursu (TYPKURSU)."), 1);
    EXPECT_EQ(Files(folder + "/Errors").size(), 1);
}

TEST_F(XmlImportWindow, ClientPresetWritesDocumentAndPositionAttributes)
{
    QSettings(data.path() + "/qz_host.ini", QSettings::IniFormat).setValue("Dokumenty/NipDranesk", kNipFirmy);
    Exec(R"(
        insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ) values ('WAGA', 4);
        insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ) values ('STANOWISKO', 1);
    )");
    const QString atr = "<ATRYBUTY><ATRYBUT><KOD>WAGA</KOD><WARTOSC>10 kg</WARTOSC></ATRYBUT>"
                        "<ATRYBUT><KOD>WAGA</KOD><WARTOSC>12 kg</WARTOSC></ATRYBUT></ATRYBUTY>";
    QByteArray x = OptimaXml("PZ/5", 307000, "KNT1", "", Pozycja("KAWA250", "", "2", "1"), "", "gotówka");
    x.replace("<POZYCJE>", EncodeCodePage(atr, 1) + "<POZYCJE>");
    x.replace("<NAZWA>Towar</NAZWA>", "<NAZWA>Towar</NAZWA><OPIS>St. 4</OPIS>");
    Write(folder + "/pz.xml", x);
    auto w = Open("307000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("CFG Dranesk_Import_z_XML loaded")) << memo.join("\n").toStdString();
    EXPECT_TRUE(memo.contains("Ustawiam Opis Kat na \"PZ/5\""));
    EXPECT_EQ(Rows("select substr(TrN_NumerPelny,1,3), TrN_KategoriaOpis, DAt_Kod, DAt_WartoscTxt from CDN.TraNag"
                   " join CDN.DokAtrybuty on DAt_TrNId = TrN_TrNID"),
              QStringList{"PZ/|PZ/5|WAGA|12 kg"});
    EXPECT_EQ(Rows("select TEA_Kod, TEA_Wartosc, TEA_TypDokumentu from CDN.TraElemAtr"), QStringList{"STANOWISKO|St. 4|307"})
        << memo.join("\n").toStdString();
}

TEST_F(XmlImportWindow, APriceWithADecimalCommaIsReadAndAnUnreadableOneFailsTheDocument)
{
    Write(folder + "/a.xml", OptimaXml("FA/1", 302000, "KNT1", "", Pozycja("KAWA250", "", "2", "12,50")));
    Write(folder + "/b.xml", B2bInvoice("FV/2/2026", "KNT1", "1112223344", "7770001122", "1,5", "1 234,50"));
    Write(folder + "/c.xml", OptimaXml("FA/3", 302000, "KNT1", "",
                                       Pozycja("KAWA250", "", "1", "1") + Pozycja("HERB100", "", "1", "12;50")));
    auto w = Open("302000");
    for (int i = 0; i < 3; ++i)
        RefreshAndImport(*w);
    const QStringList memo = Memo(*w);
    EXPECT_EQ(Rows("select TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto from CDN.TraElem"
                   " order by TrE_TrNId, TrE_Lp"),
              (QStringList{"KAWA250|2|12.5|25", "HERB100|1.5|1234.5|1851.75"}))
        << memo.join("\n").toStdString();
    // The unreadable price names its field and value; nothing of that document is saved.
    EXPECT_TRUE(memo.contains("Błędna wartość pola \"CENA_NETTO\": \"12;50\" - dokument NIE zostanie utworzony."));
    EXPECT_EQ(memo.filter("Utworzono dokument: ").size(), 2);
    EXPECT_EQ(memo.filter("Przetwarzanie zakończone poprawnie").size(), 2);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"2"});
    EXPECT_EQ(Files(folder + "/Imported"), (QStringList{"a_250305_140709.xml", "b_250305_140709.xml"}));
    EXPECT_EQ(Files(folder + "/Errors"), QStringList{"c_250305_140709.xml"});
}

// A price or quantity of more than four decimals, or a due date written
// that does not read, refuses the document by the field's name and value:
// no rounding books another price, no default term another date. Trailing
// zeros past the fourth decimal are the same price.
TEST_F(XmlImportWindow, APriceOfMoreThanFourDecimalsOrAnUnreadableDueDateFailsTheDocumentByName)
{
    Write(folder + "/a.xml", OptimaXml("FA/6", 302000, "KNT1", "", Pozycja("KAWA250", "", "2", "12.34567")));
    Write(folder + "/b.xml", OptimaXml("FA/7", 302000, "KNT1", "", Pozycja("KAWA250", "", "1.00001", "10")));
    Write(folder + "/c.xml", OptimaXml("FA/8", 302000, "KNT1", "", Pozycja("KAWA250", "", "3", "12.345000")));
    QByteArray termin = OptimaXml("FA/9", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "10"), "", "przelew");
    termin.replace("<TERMIN></TERMIN>", "<TERMIN>za 14 dni</TERMIN>");
    Write(folder + "/d.xml", termin);
    auto w = Open("302000");
    for (int i = 0; i < 4; ++i)
        RefreshAndImport(*w);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("Błędna wartość pola \"CENA_NETTO\": '12.34567' ma więcej niż 4 miejsca po przecinku"
                              " - dokument NIE zostanie utworzony."))
        << memo.join("\n").toStdString();
    EXPECT_TRUE(memo.contains("Błędna wartość pola \"ILOSC\": '1.00001' ma więcej niż 4 miejsca po przecinku"
                              " - dokument NIE zostanie utworzony."));
    EXPECT_TRUE(memo.contains("Błędna wartość pola \"PLATNOSC_TERMIN\": \"za 14 dni\" - dokument NIE zostanie "
                              "utworzony."));
    EXPECT_EQ(Rows("select TrE_Ilosc, TrE_CenaT from CDN.TraElem"), QStringList{"3|12.345"});
    EXPECT_EQ(Files(folder + "/Errors"), (QStringList{"a_250305_140709.xml", "b_250305_140709.xml",
                                                      "d_250305_140709.xml"}));
}

// An issue date that is empty or does not read refuses the document by the
// field's name: it is never dated today in place of its date.
TEST_F(XmlImportWindow, AnIssueDateEmptyOrUnreadableFailsTheDocumentByName)
{
    QByteArray pusta = B2bInvoice("FV/4/2026", "KNT1", "1112223344", "7770001122");
    pusta.replace("<InvoiceDate>2026-01-10T00:00:00</InvoiceDate>", "<InvoiceDate></InvoiceDate>");
    QByteArray zla = B2bInvoice("FV/5/2026", "KNT1", "1112223344", "7770001122");
    zla.replace("<InvoiceDate>2026-01-10T00:00:00</InvoiceDate>", "<InvoiceDate>jutro</InvoiceDate>");
    Write(folder + "/d.xml", pusta);
    Write(folder + "/e.xml", zla);
    auto w = Open("302000");
    for (int i = 0; i < 2; ++i)
        RefreshAndImport(*w);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("Błędna wartość pola \"DATA_WYSTAWIENIA\": \"\" - dokument NIE zostanie utworzony."))
        << memo.join("\n").toStdString();
    EXPECT_TRUE(memo.contains("Błędna wartość pola \"DATA_WYSTAWIENIA\": \"jutro\" - dokument NIE zostanie "
                              "utworzony."));
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"0"});
    EXPECT_EQ(Files(folder + "/Errors"), (QStringList{"d_250305_140709.xml", "e_250305_140709.xml"}));
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown.last().text.contains("DATA_WYSTAWIENIA")) << ui->shown.last().text.toStdString();
}

TEST_F(XmlImportWindow, APurchaseInvoiceOfAnotherBuyerIsRefusedAndGoesToErrors)
{
    Exec(R"(
        insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_PodatekVat)
            select 'KLIENT-PL', 'Klient Krajowy', '5260250274', '526-025-02-74', 1
            where not exists (select 1 from CDN.Kontrahenci where Knt_Kod = 'KLIENT-PL');
        insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_PodatekVat) values ('TELEKOM', 'Telekom', '8990000000', '899-000-00-00', 1);
    )");
    // The buyer is another company (whose seller the ERP knows): not our purchase.
    Write(folder + "/fz1.xml", B2bInvoice("FV/1/2026", "KLIENT-PL", "5260250274", "PL 899-000-00-00"));
    // Our company, its tax id written with the country prefix, blanks and
    // dashes, from a seller the company does not know.
    Write(folder + "/fz2.xml", B2bInvoice("FV/2/2026", "NASZA", "PL 525-000-10-09", "PL 123-456-32-18"));
    // Our company from a seller it knows: booked against that seller.
    Write(folder + "/fz3.xml", B2bInvoice("FV/3/2026", "NASZA", "525-000-10-09", "PL 899-000-00-00"));
    auto w = Open("301000");
    RefreshAndImport(*w);
    // The end box warns and names the reason; the log has the same account.
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown.last().text.contains("z pliku \"fz1.xml\": Błąd: nabywca dokumentu (NIP \"5260250274\") nie "
                                               "jest naszą firmą (NIP \"5250001009\") - dokument NIE zostanie "
                                               "utworzony."))
        << ui->shown.last().text.toStdString();
    EXPECT_TRUE(Memo(*w).contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 0, odrzucono 1, "
                                  "zmieniono 0."));
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"0"});
    EXPECT_EQ(Files(folder + "/Errors"), QStringList{"fz1_250305_140709.xml"});
    RefreshAndImport(*w);
    RefreshAndImport(*w);
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information);
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone.")) << ui->shown.last().text.toStdString();
    // The payer's tax id in the same written form is found too.
    w->RDOK->setText("302000");
    Write(folder + "/fa.xml", OptimaXml("FA/5", 302000, "NIEMA", "PL 111-222-33-44", Pozycja("KAWA250", "", "1", "1")));
    RefreshAndImport(*w);
    const QStringList memo = Memo(*w);
    EXPECT_EQ(Rows("select TrN_Rodzaj, Knt_Kod, TrN_NumerObcy from CDN.TraNag"
                   " join CDN.Kontrahenci on Knt_KntId = TrN_PodID order by TrN_TrNID"),
              (QStringList{"301000|TELEKOM|FV/3/2026", "302000|KNT1|"}))
        << memo.join("\n").toStdString();
    EXPECT_TRUE(memo.contains("Nie znaleziono w Optimie sprzedawcy dokumentu (NIP \"PL 123-456-32-18\") - dokument NIE "
                              "zostanie utworzony."));
    EXPECT_FALSE(memo.join('\n').contains("Uwaga: nabywca"));
    EXPECT_EQ(Files(folder + "/Imported"), (QStringList{"fa_250305_140709.xml", "fz3_250305_140709.xml"}));
    EXPECT_EQ(Files(folder + "/Errors"), (QStringList{"fz1_250305_140709.xml", "fz2_250305_140709.xml"}));
}

TEST_F(XmlImportWindow, AnErpExportOfTwoDocumentsIsRefusedWhole)
{
    QByteArray x = OptimaXml("FA/1", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "1"));
    const qsizetype od = x.indexOf(" <DOKUMENT>"), koniec = x.indexOf("</ROOT>");
    QByteArray drugi = x.mid(od, koniec - od);
    drugi.replace("FA/1", "FA/2");
    x.insert(koniec, drugi);
    Write(folder + "/dwa.xml", x);
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w->dbg1->model()->rowCount(), 1);
    const QString powod = "Plik \"" + folder + "/dwa.xml\" zawiera więcej niż jeden dokument (elementów DOKUMENT: 2), a "
                          "import przyjmuje jeden dokument z pliku - plik NIE zostanie zaimportowany.";
    EXPECT_TRUE(Memo(*w).contains(powod)) << Memo(*w).join("\n").toStdString();
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("Błąd przetwarzania pliku"));
    EXPECT_FALSE(memo.contains("Przetwarzanie zakończone poprawnie"));
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"0"});
    EXPECT_EQ(Files(folder + "/Errors"), QStringList{"dwa_250305_140709.xml"});
}

TEST_F(XmlImportWindow, AFifoInTheFolderBlocksNeitherTheRefreshNorAutomaticMode)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/a_fifo.xml").constData(), 0644), 0);
    QDir().mkpath(folder + "/katalog.xml");
    Write(folder + "/b.xml", OptimaXml("FA/1", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "1")));
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w->dbg1->model()->rowCount(), 1);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    Write(folder + "/c.xml", OptimaXml("FA/2", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "1")));
    w->AkcjaImport->setInterval(20);
    QTest::mouseClick(w->cbAutomat, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(folder + "/c.xml"); }, 120000));
    QTest::mouseClick(w->cbAutomat, Qt::LeftButton);
    EXPECT_TRUE(w->Odswiez_dokumenty_btn->isEnabled());
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"2"}) << Memo(*w).join("\n").toStdString();
    EXPECT_EQ(Files(folder + "/Imported"), (QStringList{"b_250305_140709.xml", "c_250305_140709.xml"}));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/a_fifo.xml").constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(XmlImportWindow, OnlySubfoldersNamedWhollyAsResultFoldersAreSkipped)
{
    const auto doc = [](const char* numer) {
        return OptimaXml(numer, 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "1"));
    };
    Write(folder + "/port/p.xml", doc("FA/P"));
    Write(folder + "/Err/e.xml", doc("FA/E"));
    Write(folder + "/Imported/stary.xml", doc("FA/S"));
    Write(folder + "/Errors/zly.xml", doc("FA/Z"));
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    EXPECT_EQ(w->dbg1->model()->rowCount(), 2);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    RefreshAndImport(*w);
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    EXPECT_EQ(w->dbg1->model()->rowCount(), 0);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"2"}) << Memo(*w).join("\n").toStdString();
    EXPECT_EQ(Files(folder + "/port/Imported"), QStringList{"p_250305_140709.xml"});
    EXPECT_EQ(Files(folder + "/Err/Imported"), QStringList{"e_250305_140709.xml"});
    EXPECT_EQ(Files(folder + "/Imported"), QStringList{"stary.xml"});
    EXPECT_EQ(Files(folder + "/Errors"), QStringList{"zly.xml"});
}

TEST_F(XmlImportWindow, ALargeWindows1250OrIso88592FileImports)
{
    // About 10.5 MB: above the 10 MB at which the parser's converter of
    // declared encodings gave up, within the size bound. The padding is
    // document attributes, which the standard profile does not read; long
    // values, so that the size comes from the text to convert and not from
    // a hundred thousand elements (each a few allocations the sanitizer
    // build pays dearly for).
    QString wypelnienie;
    const QString atr =
        "<ATRYBUT><KOD>UWAGI</KOD><WARTOSC>" + QString("Zażółć gęślą jaźń, Łódź. ").repeated(400) + "</WARTOSC></ATRYBUT>\n";
    const qsizetype rozmiar = 10 * 1024 * 1024 + 512 * 1024;
    wypelnienie.reserve(rozmiar + 1024);
    while (wypelnienie.size() < rozmiar)
        wypelnienie += atr;
    const QString x = DecodeCodePage(OptimaXml("FA/D", 302000, "KNT1", "", Pozycja("KAWA250", "", "2", "3,5")), 1)
                          .replace("<POZYCJE>", "<ATRYBUTY>" + wypelnienie + "</ATRYBUTY><POZYCJE>");
    Write(folder + "/a1250.xml", EncodeCodePage(x, 1));
    // Another document (the same one in another encoding is booked once).
    Write(folder + "/b88592.xml",
          EncodeCodePage(QString(x).replace("windows-1250", "ISO-8859-2").replace("FA/D<", "FA/D2<"), 3));
    auto w = Open("302000");
    for (int i = 0; i < 2; ++i)
        RefreshAndImport(*w);
    EXPECT_EQ(Rows("select TrN_Uwagi, TrE_TwrKod, TrE_Ilosc, TrE_CenaT from CDN.TraNag"
                   " join CDN.TraElem on TrE_TrNId = TrN_TrNID order by TrN_TrNID"),
              QStringList(2, "Dostawa dla Łódź|KAWA250|2|3.5"))
        << Memo(*w).join("\n").toStdString();
    EXPECT_EQ(Files(folder + "/Imported").size(), 2);
}

// A full disk stops the import at once: an error box saying so, the file
// left in the folder (not among the failed files), and clicks after room was
// made book every file once.
TEST_F(XmlImportWindow, AFullDiskStopsTheRunAndLeavesTheFileForTheNextClick)
{
    for (int i = 0; i < 12; ++i)
        Write(folder + QString("/d%1.xml").arg(i, 2, 10, QChar('0')),
              OptimaXml(QString("FA/%1").arg(i), 302000, "KNT1", "", Pozycja("KAWA250", "", QString::number(i + 1), "10")));
    auto w = Open("302000");
    QSqlQuery limit(DM->AC.Database());
    // No free page left in the file: the first page a save needs is refused.
    ASSERT_TRUE(limit.exec("vacuum CDN")) << limit.lastError().text().toStdString();
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt())));
    int clicks = 0;
    while (clicks < 12 && (ui->shown.isEmpty() || ui->shown.last().icon != UiService::Icon::Critical)) {
        RefreshAndImport(*w);
        ++clicks;
    }
    ASSERT_EQ(ui->shown.last().icon, UiService::Icon::Critical) << Memo(*w).join('\n').toStdString();
    EXPECT_TRUE(ui->shown.last().text.contains("Brak miejsca na dysku")) << ui->shown.last().text.toStdString();
    EXPECT_TRUE(Memo(*w).last().startsWith("Import zatrzymany przez błąd: Brak miejsca na dysku"));
    const int booked = Rows("select count(*) from CDN.TraNag").value(0).toInt();
    EXPECT_EQ(booked, clicks - 1);
    EXPECT_EQ(Files(folder).size(), 12 - booked);
    EXPECT_FALSE(QDir(folder + "/Errors").exists());

    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));
    for (int i = booked; i < 12; ++i)
        RefreshAndImport(*w);
    // Each source document once (told apart by its quantity).
    EXPECT_EQ(Rows("select count(distinct TrE_Ilosc), count(*), sum(TrE_Ilosc) from CDN.TraElem"),
              QStringList{"12|12|78"});
    EXPECT_EQ(Files(folder), QStringList());
}

// Two windows over one folder: a file the other window took between the
// refresh and the click is that window's; this one says so and books nothing.
TEST_F(XmlImportWindow, AFileTakenByAnotherWindowIsNeitherBookedNorAnError)
{
    Write(folder + "/d.xml", OptimaXml("FA/4", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "10")));
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_TRUE(QFile::rename(folder + "/d.xml", data.path() + "/d.xml"));
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"0"});
    EXPECT_TRUE(Memo(*w).contains("Rozliczenie importu: przeczytano 0, zaksięgowano 0, już były 0, odrzucono 0, "
                                  "zmieniono 0."))
        << Memo(*w).join('\n').toStdString();
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Information);
    EXPECT_FALSE(QDir(folder + "/Errors").exists());
}

// A file the folder holds but the listing cannot read (empty, half-written,
// broken, of no known format) stays in the folder, and the run's account
// names it as not read: the end box is a warning, whether a readable file
// was booked beside it or not.
TEST_F(XmlImportWindow, UnreadableFilesStayInTheFolderAndTheEndBoxIsAWarning)
{
    const QByteArray dobry = OptimaXml("FA/5", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "10"));
    Write(folder + "/a_dobry.xml", dobry);
    Write(folder + "/b_pusty.xml", "", false);
    Write(folder + "/c_polowa.xml", dobry.left(dobry.size() / 2), false);
    Write(folder + "/d_zly.xml", "to nie jest <XML", false);
    Write(folder + "/e_obcy.xml", "<?xml version=\"1.0\"?><Zamowienie><Nr>1</Nr></Zamowienie>");
    const QStringList nieodczytane{"b_pusty.xml", "c_polowa.xml", "d_zly.xml", "e_obcy.xml"};
    auto w = Open("302000");
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w->dbg1->model()->rowCount(), 1);
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"1"});
    EXPECT_EQ(Files(folder), nieodczytane);
    const QStringList memo = Memo(*w);
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, "
                              "zmieniono 0."))
        << memo.join('\n').toStdString();
    for (const QString& p : nieodczytane)
        EXPECT_EQ(memo.filter(QRegularExpression("^Nie odczytano: plik \"" + QRegularExpression::escape(p) +
                                                 "\": .+ - plik pozostaje w folderze$"))
                      .size(),
                  1)
            << p.toStdString() << "\n" << memo.join('\n').toStdString();
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."))
        << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[0].text.contains("Nie odczytano: plik \"b_pusty.xml\"")) << ui->shown[0].text.toStdString();

    // Nothing readable left: still a warning naming them, nothing booked.
    RefreshAndImport(*w);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"1"});
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_EQ(ui->shown[1].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[1].text.contains("Nie odczytano: plik \"c_polowa.xml\"")) << ui->shown[1].text.toStdString();

    // The half-written file finished: the next run books it, and names only the others.
    Write(folder + "/c_polowa.xml", OptimaXml("FA/6", 302000, "KNT1", "", Pozycja("KAWA250", "", "1", "10")));
    RefreshAndImport(*w);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"2"});
    ASSERT_EQ(ui->shown.size(), 3);
    EXPECT_FALSE(ui->shown[2].text.contains("c_polowa.xml")) << ui->shown[2].text.toStdString();
    EXPECT_TRUE(ui->shown[2].text.contains("d_zly.xml"));
}

}  // namespace
