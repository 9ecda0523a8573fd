// The sheet/CSV and time-clock windows reached the way a user reaches them:
// the PZ list (25023) offers "Import z plików XLS lub CSV", "Import z RCP" and
// "Import z CSV (RCP2)", the purchase invoice list (29046) the sheet import
// first; in process on a company made as "optima-sim init" makes it (each
// window saved after a real run as <id>-<class>.png when QZ_SCREENSHOT_DIR is
// set), and through the bus with the ERP stand-in's script print.
#include "tests/support/companyrules.h"
#include "core/codepages.h"
#include "platform/erp/demo_sheetdocs.h"
#include "platform/erp/session.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/importxls.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimeEdit>

using namespace dispatchtest;

namespace {

class SheetDocsWindows : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoSheetDocuments(company);
        connStr = company.companyConnStr + "Password=x;";
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        c.ExecScript("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-A', 'Hurtownia Łódź');"
                     "insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-B', 'Kawiarnia Żółw');");
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        if (DM)
            DM->AC.Close();
        DispatchTest::TearDown();
    }
    void Context(int id, const QString& filter)
    {
        TOptimaObj* o = CompanyContext(id, connStr, company.operatorCode);
        o->SetFiltr(filter);
    }
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString p = dir.path() + "/" + name;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    static QStringList Memo(QPlainTextEdit* m) { return m->toPlainText().split('\n'); }
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    QString connStr;
};

QByteArray ActionCsv()
{
    return EncodeCodePage(
        QStringLiteral("Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury\r\n"
                       ",,,szt,zł,zł,,,,,\r\n"
                       "DOST-A,KAWA250,,2,\"12,50\",25.00,Kawa ziarnista,PLN,2025-04-01,2025-04-15,FA/1/2025\r\n"
                       "DOST-A,HERB100,,1,5,,Herbata,PLN,2025-04-01,2025-04-15,FA/1/2025\r\n"
                       "DOST-B,CUKIER1,,3,4,,Cukier,PLN,2025-04-02,,FA/2/2025\r\n"
                       "DOST-B,KAWA250,,3,4,,Kawa,PLN,2025-04-02,,FA/2/2025\r\n"),
        RowWindows1250);
}

TEST_F(SheetDocsWindows, SheetImportIsTheSecondChoiceOfThePzList)
{
    Context(25023, "(TrN_MagZrdId = 1)");
    const QString csv = File("action.csv", ActionCsv());
    QString title, rdok;
    int rows = -1;
    QStringList memo;
    ModalDriver driver({Press(2), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmImport_z_XLS*>(w);
                            ASSERT_NE(f, nullptr);
                            title = f->windowTitle();
                            rdok = f->RDOK->text();
                            ui_->fileAnswers << csv;
                            ui_->filterAnswers << 1;
                            f->Button1->click();
                            memo = Memo(f->Memo1);
                            rows = f->DBGrid1->model()->rowCount();
                            Shot(f, "25023-TFrmImport_z_XLS");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(title.startsWith("Import dokumentu z arkusza XLS lub pliku CSV     v")) << title.toStdString();
    EXPECT_EQ(rdok, "307000");
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(memo.filter("Utworzono dokument: PZ").size(), 2) << memo.join('\n').toStdString();
}

TEST_F(SheetDocsWindows, SheetImportOpensFirstForPurchaseInvoices)
{
    Context(29046, "");
    QString rdok;
    QStringList memo;
    ModalDriver driver({Press(1), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmImport_z_XLS*>(w);
                            ASSERT_NE(f, nullptr);
                            rdok = f->RDOK->text();
                            ui_->fileAnswers << FixturePath("trade/zamowienia.xls");
                            ui_->filterAnswers << 2;
                            f->Button1->click();
                            memo = Memo(f->Memo1);
                            Shot(f, "29046-TFrmImport_z_XLS");
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(rdok, "301000");
    EXPECT_EQ(memo.filter("Utworzono dokument: FZ").size(), 2) << memo.join('\n').toStdString();
}

TEST_F(SheetDocsWindows, TimeClockImportIsTheThirdChoice)
{
    Context(25023, "(TrN_MagZrdId = 2)");
    const QString rcp = File("karty.rcp", "00012345;2025;3;3;7;0;0;0;\r\n00012345;2025;3;3;15;38;0;16;\r\n"
                                          "00012345;2025;3;4;6;55;0;0;\r\n00012345;2025;3;4;14;10;0;16;\r\n");
    QStringList memo;
    bool closed = false;
    ModalDriver driver({Press(3), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmImport_z_RCP*>(w);
                            ASSERT_NE(f, nullptr);
                            f->rb1->click();
                            ui_->fileAnswers << rcp;
                            // The window closes when the import is done: its picture is taken just before.
                            f->Engine().OnZamknij = [f, &closed] {
                                Shot(f, "25023-TFrmImport_z_RCP");
                                closed = true;
                                f->accept();
                            };
                            f->Button1->click();
                            memo = Memo(f->Memo1);
                            if (f->isVisible())
                                f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(closed);
    // One document per card, each day's shift a position: the sample's two days in one.
    EXPECT_EQ(memo.filter("Utworzono dokument: PZ").size(), 1) << memo.join('\n').toStdString();
    // The warehouse of the list's filter ("Id magazynu:2" at show; the import clears the memo).
    EXPECT_TRUE(LogFrom("Id magazynu:").value(0) == "Id magazynu:2");
    TAdoConnection c;
    c.SetConnectionString(company.companyConnStr);
    TAdoQuery q(&c);
    q.SetSQL("select TrN_MagZrdId, (select sum(TrE_Ilosc) from CDN.TraElem) from CDN.TraNag");
    q.Open();
    EXPECT_EQ(q.AsString(q.FieldNames().at(0)) + "|" + q.AsString(q.FieldNames().at(1)), "2|16");  // 8.75 + 7.25
}

TEST_F(SheetDocsWindows, WorkTimeImportIsTheSixthChoice)
{
    Context(25023, "");
    const QString csv = File("praca.csv", EncodeCodePage(QStringLiteral("Kod_Kontrahenta;Data_Dok;Min_Pracy;Uwagi\r\n"
                                                                        "PODWYKONAWCA-01;2025-06-02;150;montaż\r\n"
                                                                        "PODWYKONAWCA-01;2025-06-03;-20;błąd\r\n"
                                                                        "PODWYKONAWCA-01;2025-06-04;61;\r\n"),
                                                         RowWindows1250));
    QStringList memo;
    ModalDriver driver({Press(6), [&](QWidget* w) {
                            auto* f = dynamic_cast<TFrmImportRCP2*>(w);
                            ASSERT_NE(f, nullptr);
                            ui_->fileAnswers << csv;
                            f->Engine().OnZamknij = [f] {
                                Shot(f, "25023-TFrmImportRCP2");
                                f->accept();
                            };
                            f->Button1->click();
                            memo = Memo(f->Memo1);
                            if (f->isVisible())
                                f->close();
                        }});
    PokazOkno("x");
    // One document per contractor, each day a position: the sample's two good days in one.
    EXPECT_EQ(memo.filter("Utworzono dokument: PZ").size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Ujemna liczba minut").size(), 1);
}

// Three sheet documents the engine once booked wrongly, imported as a person
// does: the list's choice, the file and its type answered in the dialog, the
// button clicked, the memo and the end box read. A receipt written again in
// another order and other number forms is there already; one invoice number
// on two dates is refused naming both, nothing booked for it; a row without
// a date is refused by name and no document is written without one.
TEST_F(SheetDocsWindows, SheetDocumentsRefusedOrKnownAgainAsThePersonSeesThem)
{
    const QString pw = "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm\n"
                       "--;--;--;--;--;--;--;--;--;--\n";
    const QString action = "Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury\r\n"
                           ",,,szt,zł,zł,,,,,\r\n";
    struct Przypadek {
        int id;
        QString filtr;
        int wybor;
        int typPliku;
        QList<QByteArray> pliki;      // imported one after another in the window
        QStringList wPamieci;         // memo lines of the last run
        QString wOknieKonca;          // the end box of the last run
        QString sql;                  // what the company holds after
        QStringList wiersze;
    };
    const QList<Przypadek> przypadki = {
        {25031, "(TrN_MagZrdId = 1)", 1, 4,
         {(pw + "DOST-A;;;2025-05-06;KAWA250;1,50;10;15;23%;szt.\n"
                "DOST-A;;;2025-05-06;CUKIER1;2;1004,5;2009;8%;szt.\n").toUtf8(),
          (pw + "DOST-A;;;2025-05-06;CUKIER1;2,00;1 004,50;2 009,00;8 %;szt.\n"
                "DOST-A;;;2025-05-06;KAWA250;1,5;10,00;15,00;23%;szt.\n").toUtf8()},
         {},
         "Przeczytano: 2\nZaksięgowano: 0\nJuż były wcześniej (pominięte): 2\nOdrzucono: 0",
         "select group_concat(TrE_TwrKod || ':' || TrE_Ilosc) from CDN.TraNag join CDN.TraElem on TrE_TrNId = TrN_TrNID"
         " join CDN.Kontrahenci on Knt_KntId = TrN_PodID where Knt_Kod = 'DOST-A' group by TrN_TrNID",
         {"KAWA250:1.5,CUKIER1:2"}},
        {29046, "", 1, 1,
         {EncodeCodePage(action + "DOST-A,KAWA250,,2,10,,Kawa,PLN,2025-04-04,,H10/FZ/6\r\n"
                                  "DOST-A,CUKIER1,,1,4,,Cukier,PLN,2025-04-20,,H10/FZ/6\r\n"
                                  "DOST-B,KAWA250,,1,10,,Kawa,PLN,2025-04-05,,FA/2/2025\r\n",
                         RowWindows1250)},
         {"2025-04-04 i 2025-04-20"},
         "Przeczytano: 3\nZaksięgowano: 1\nJuż były wcześniej (pominięte): 0\nOdrzucono: 2",
         "select TrN_NumerObcy || '|' || substr(TrN_DataWys, 1, 10) from CDN.TraNag where TrN_NumerObcy in"
         " ('H10/FZ/6', 'FA/2/2025')",
         {"FA/2/2025|2025-04-05"}},
        {25031, "(TrN_MagZrdId = 1)", 1, 4,
         {(pw + "DOST-B;;;2025-05-08;KAWA250;2;10;20;23%;szt.\n"
                "DOST-B;;;;CUKIER1;1;4;4;8%;szt.\n"
                "DOST-B;;;2025-05-08;HERB100;3;5;15;23%;szt.\n").toUtf8()},
         {"Wiersz 4 odrzucony: brak daty wystawienia (pusta kolumna \"Data wystawienia\")."},
         "Przeczytano: 3\nZaksięgowano: 2\nJuż były wcześniej (pominięte): 0\nOdrzucono: 1",
         "select coalesce(substr(TrN_DataWys, 1, 10), 'bez daty') || '|' || group_concat(TrE_TwrKod) from CDN.TraNag"
         " join CDN.TraElem on TrE_TrNId = TrN_TrNID join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
         " where Knt_Kod = 'DOST-B' and TrN_TypDokumentu <> 301 group by TrN_TrNID",
         {"2025-05-08|KAWA250,HERB100"}},
    };
    int n = 0;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(n);
        Context(p.id, p.filtr);
        QStringList memo;
        QString koniec;
        ModalDriver driver({Press(p.wybor), [&](QWidget* w) {
                                auto* f = dynamic_cast<TFrmImport_z_XLS*>(w);
                                ASSERT_NE(f, nullptr);
                                for (int i = 0; i < p.pliki.size(); ++i) {
                                    ui_->fileAnswers << File(QString("plik%1_%2.csv").arg(n).arg(i), p.pliki[i]);
                                    ui_->filterAnswers << p.typPliku;
                                    ui_->shown.clear();
                                    f->Button1->click();
                                }
                                memo = Memo(f->Memo1);
                                for (const auto& s : ui_->shown)
                                    if (s.kind == "message")
                                        koniec = s.text;
                                f->close();
                            }});
        PokazOkno("x");
        FreeModuleWindows();
        for (const QString& l : p.wPamieci)
            EXPECT_GE(memo.filter(l).size(), 1) << l.toStdString() << "\n" << memo.join('\n').toStdString();
        EXPECT_TRUE(koniec.contains(p.wOknieKonca)) << koniec.toStdString();
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(p.sql);
        q.Open();
        QStringList wiersze;
        for (; !q.Eof(); q.Next())
            wiersze << q.AsString(q.FieldNames().at(0));
        EXPECT_EQ(wiersze, p.wiersze) << memo.join('\n').toStdString();
        ++n;
    }
}

// Through the bus: the stand-in's script print of the PZ list starts the
// program, the UI script chooses "Import z RCP", answers the open dialog and
// starts the import; the window closes itself when it is done.
TEST(SheetDocsWindowsThroughBus, PzListTimeClockImport)
{
    ASSERT_TRUE(QFileInfo::exists(QzProgram()));
    QTemporaryFile rcp(QDir::tempPath() + "/XXXXXX.rcp");
    ASSERT_TRUE(rcp.open());
    rcp.write("00012345;2025;3;3;7;0;0;0;\r\n00012345;2025;3;3;15;38;0;16;\r\n");
    rcp.flush();
    WindowBus run;
    ASSERT_TRUE(run.ok());
    const QStringList t =
        run.Print("25023", {"--filter", "(TrN_MagZrdId = 1)"},
                  QString("wait 300\nselect 3\nwait 500\nclick rb1\nfile %1\nclick Button1\n").arg(rcp.fileName()).toUtf8());
    ExpectOpenedAndClosed(t);
    EXPECT_EQ(t.filter("Utworzono dokument: PZ").size(), 1) << t.join('\n').toStdString();
    EXPECT_TRUE(t.contains("Przetwarzanie zakończone..")) << t.join('\n').toStdString();
}

}  // namespace
