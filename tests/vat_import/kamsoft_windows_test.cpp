// The DBF, XLS and payment-tool windows used as a person uses them: the file
// chosen in the dialog, lists picked with the keyboard, buttons clicked, and
// what the window then shows.
#include "tests/support/companyrules.h"
#include "core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "tests/vat_import/dbfwrite.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/rvat_platnosci.h"
#include "vat_import/xls2vk.h"

#include <QApplication>
#include <QSqlError>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <tuple>
#include <gtest/gtest.h>

namespace {

class KamsoftWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        erp::AddDemoPurchases(company);
        // The sheets' documents are dated in 2025: so is the year they are posted into.
        RokObrachunkowyFirmy(company.companyPath, 2025);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        auto login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        ctx.SetLogin(login);
        ctx.SetSesja(erp::ToVariant(login->CreateSession()));
        ctx.SetAdoConnectionString(company.companyConnStr);
        ctx.SetFiltr("VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'");
        savedCtx = OptimaObj;
        OptimaObj = &ctx;
        ui = std::make_shared<ScriptedUi>();
        savedUi = SetUiService(ui);
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        SetUiService(savedUi);
        OptimaObj = savedCtx;
        DM->AQvatnag.Close();
        DM->atDBF.Close();
        DM->ACJet.Close();
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }
    int Count(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.Value(q.FieldNames().first()).toInt();
    }
    // `records` invoices; with `paragon` the second one is a receipt ("PAR").
    QString Dbf(int records, bool paragon = false)
    {
        QList<dbfwrite::Record> r;
        for (int i = 0; i < records; ++i) {
            dbfwrite::Record x;
            x.values = {{"TYPD", paragon && i == 1 ? "PAR" : "FZV"}, {"NDOK", "D/" + QString::number(i + 1)},
                        {"DTA2", "20250305"},
                        {"DTA4", "20250319"}, {"NIPK", "8121234567"}, {"P51", "100.00"}, {"P61", "23.00"},
                        {"P12", "100.00"}, {"P13", "23.00"}, {"P11", "123.00"}};
            r << x;
        }
        const QString path = data.path() + "/kamsoft.dbf";
        EXPECT_TRUE(dbfwrite::Write(path, dbfwrite::KamsoftFields(), r));
        return path;
    }
    static QStringList Memo(QPlainTextEdit* m) { return m->toPlainText().split('\n'); }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    TOptimaObj ctx;
    TOptimaObj* savedCtx = nullptr;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> savedUi;
    bool ownDm = false;
};

TEST_F(KamsoftWindows, DbfWindowImportsTheChosenFileAndStopsOnPrzerwij)
{
    TFrmDBF2VAT f;
    f.show();
    EXPECT_TRUE(f.windowTitle().startsWith("Import rejestru VAT z pliku DBF     v"));
    EXPECT_EQ(f.KodRej->text(), "ZAKUP");
    EXPECT_EQ(f.DFV->text(), "FZV");
    EXPECT_EQ(f.DKFV->text(), "KZV");
    ui->fileAnswers << Dbf(300);
    // The person clicks "Przerwij" once the memo shows the fifth document.
    bool clicked = false;
    QObject::connect(f.Memo2, &QPlainTextEdit::textChanged, [&] {
        if (!clicked && f.Memo2->toPlainText().count("Importowano dokument: ") == 5) {
            clicked = true;
            QTimer::singleShot(0, [&] { QTest::mouseClick(f.Button1, Qt::LeftButton); });
        }
    });
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_TRUE(clicked);
    const QStringList memo = Memo(f.Memo2);
    // The stop's own line, then the run's account saying what was not reached.
    ASSERT_TRUE(memo.contains("Przerwano przetwarzanie na żądanie użytkownika."));
    EXPECT_GT(memo.indexOf(QRegularExpression("Rozliczenie importu: przeczytano .*")),
              memo.lastIndexOf("Przerwano przetwarzanie na żądanie użytkownika."))
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.last().startsWith("Przerwano na żądanie użytkownika: nie przetworzono ")) << memo.join('\n').toStdString();
    const int imported = int(memo.filter("Importowano dokument: ").size());
    EXPECT_GE(imported, 5);
    EXPECT_LT(imported, 300);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'D/%'"), imported);
    EXPECT_LT(f.pg->value(), 300);
    for (const auto& s : ui->shown)
        EXPECT_NE(s.text, "Przetwarzanie zakończone.");

    // A whole run: the documents the stopped run booked pass over, the rest
    // is booked; the bar full and the closing box with the account.
    f.Memo2->clear();
    ui->fileAnswers << Dbf(12);
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    const int nowe = std::max(0, 12 - imported), byly = 12 - nowe;
    EXPECT_EQ(Memo(f.Memo2).filter("Importowano dokument: ").size(), nowe);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'D/%'"), imported + nowe);
    EXPECT_EQ(f.pg->value(), f.pg->maximum());
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone.\n\nPrzeczytano: 12\nZaksięgowano: " +
                                                 QString::number(nowe) + "\nJuż były wcześniej (pominięte): " +
                                                 QString::number(byly) + "\n"))
        << ui->shown.last().text.toStdString();
}

// A receipt in a table of invoices is of a kind the window leaves out: the
// memo names it passed over with its kind, and the end box counts it (it
// was read as the fourth of four and then said nothing: "przeczytano 3").
TEST_F(KamsoftWindows, DbfWindowNamesARecordOfAnExcludedKindPassedOver)
{
    TFrmDBF2VAT f;
    f.show();
    ui->fileAnswers << Dbf(4, true);
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    const QStringList memo = Memo(f.Memo2);
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 4, zaksięgowano 3, już były 0, odrzucono 0, zmieniono "
                              "0, pominięto 1."))
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.contains("Pominięto: dokument D/2 (wiersz 2): rodzaj dokumentu \"PAR\" spoza wybranych (FZV, KZV)"))
        << memo.join('\n').toStdString();
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone.\n\nPrzeczytano: 4\nZaksięgowano: 3\n"))
        << ui->shown.last().text.toStdString();
    EXPECT_TRUE(ui->shown.last().text.contains("\nPominięto (poza wybranymi rodzajami): 1"))
        << ui->shown.last().text.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'D/%'"), 3);
}

TEST_F(KamsoftWindows, XlsWindowNeedsYearJournalAndRegisterThenImports)
{
    TFrmXLS2VK f;
    f.show();
    EXPECT_TRUE(f.windowTitle().startsWith("Import VAT i DK     v"));
    EXPECT_EQ(f.konto_rozliczenia_vat->text(), "221-10");
    ASSERT_GE(f.lkRejVat->findText("ZAKUP"), 0);
    // The company's one year is chosen and its journals listed; of several
    // registers and journals, with no choice made before, none: "Importuj"
    // waits and says why.
    ASSERT_EQ(f.lkRokObrach->count(), 1);
    EXPECT_EQ(f.lkRokObrach->currentIndex(), 0);
    EXPECT_TRUE(f.lkDzienniki->isEnabled());
    EXPECT_GT(f.lkDzienniki->count(), 1);
    EXPECT_EQ(f.lkDzienniki->currentIndex(), -1);
    EXPECT_EQ(f.lkRejVat->currentIndex(), -1);
    EXPECT_FALSE(f.Button2->isEnabled());
    EXPECT_EQ(f.Button2->toolTip(), "Dostępny po wybraniu roku obrachunkowego, dziennika i rejestru VAT.");
    // Picked with the keyboard, as a person does in a closed list.
    while (f.lkRejVat->currentText() != "ZAKUP" && f.lkRejVat->currentIndex() < f.lkRejVat->count() - 1)
        QTest::keyClick(f.lkRejVat, Qt::Key_Down);
    ASSERT_EQ(f.lkRejVat->currentText(), "ZAKUP");
    while (f.lkDzienniki->currentText() != "ZAK" && f.lkDzienniki->currentIndex() < f.lkDzienniki->count() - 1)
        QTest::keyClick(f.lkDzienniki, Qt::Key_Down);
    ASSERT_EQ(f.lkDzienniki->currentText(), "ZAK");
    EXPECT_TRUE(f.Button2->isEnabled());
    ui->fileAnswers << FixturePath("vat_import/xls2vk.xls");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    const QStringList memo = Memo(f.Memo2);
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 3) << memo.join('\n').toStdString();
    EXPECT_EQ(f.DBGrid1->rowCount(), 12);
    EXPECT_EQ(f.DBGrid1->item(1, 0)->text(), "FZ/100/2025");
    EXPECT_EQ(f.DBGrid1->item(1, 3)->text(), "2025-07-16");
    ASSERT_FALSE(ui->shown.isEmpty());
    // Two documents of the sheet name accounts the company lacks: refused,
    // and the end box is a warning that names them, not a plain success.
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown.last().text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane.\n\n"
                                                 "Przeczytano: 5\nZaksięgowano: 3\nJuż były wcześniej (pominięte): 0\n"
                                                 "Odrzucono: 2"))
        << ui->shown.last().text.toStdString();
    EXPECT_TRUE(ui->shown.last().text.contains("dokument \"FZ/102/2025\" (wiersz 8): dekret niepełny"))
        << ui->shown.last().text.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag d join CDN.Dzienniki z on z.Dzi_DziId = d.DeN_DziId "
                    "where z.Dzi_Symbol = 'ZAK'"),
              3);
    // The settings and the map go to files of their own.
    f.konto_slownik_knt->setText("202");
    f.close();
    QFile cfg(DataDir + "/qz_xls2vk.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(cfg.readAll()).split('\n').mid(0, 6),
              (QStringList{"konto_slownik_knt", "202", "konto_rozliczenia_vat", "221-10", "konto_rozliczenia_kosztow",
                           "490-000"}));
    EXPECT_TRUE(QFile::exists(DataDir + "/qz_xls2vk_plat.cfg"));
    EXPECT_FALSE(QFile::exists(DataDir + "/qz_plat.cfg"));
    TFrmXLS2VK g;
    EXPECT_EQ(g.konto_slownik_knt->text(), "202");
    // The next window opens on the register and journal of the last run.
    g.show();
    EXPECT_EQ(g.lkRejVat->currentText(), "ZAKUP");
    EXPECT_EQ(g.lkDzienniki->currentText(), "ZAK");
    EXPECT_TRUE(g.Button2->isEnabled());
    EXPECT_TRUE(g.Button2->toolTip().isEmpty());
}

TEST_F(KamsoftWindows, XlsWindowImportIsReadyWhicheverListIsChosenLast)
{
    TFrmXLS2VK f;
    f.show();
    auto wybierz = [](QComboBox* c, const QString& tekst) {
        c->setFocus();
        while (c->currentText() != tekst && c->currentIndex() < c->count() - 1)
            QTest::keyClick(c, Qt::Key_Down);
        return c->currentText() == tekst;
    };
    // The year is chosen (the only one); the journal, then the register.
    ASSERT_EQ(f.lkRokObrach->currentIndex(), 0);
    ASSERT_TRUE(wybierz(f.lkDzienniki, "ZAK"));
    EXPECT_FALSE(f.Button2->isEnabled());
    ASSERT_TRUE(wybierz(f.lkRejVat, "ZAKUP"));
    EXPECT_TRUE(f.Button2->isEnabled());
}

TEST_F(KamsoftWindows, DifferentialPaymentsWindowListsCopiesGeneratesAndCloses)
{
    TFrmRVAT_PPL f;
    f.show();
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_EQ(f.dbgRejVat->rowCount(), 1);
    EXPECT_EQ(f.dbgRejVat->horizontalHeaderItem(8)->text(), "Różnica RV-PŁ");
    EXPECT_EQ(f.dbgRejVat->item(0, 8)->text(), "-12,34");
    EXPECT_TRUE(f.dbgRejVat->item(0, 5)->text().contains(',')) << f.dbgRejVat->item(0, 5)->text().toStdString();
    EXPECT_FALSE(f.Generuj->isEnabled());
    QTest::mouseClick(f.Kopiuj, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Skopiowano do schowka.");
    const QStringList clip = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(clip.size(), 2);
    EXPECT_TRUE(clip[0].startsWith("Rejestr;Kod kontrahenta;Nazwa Kontrahenta;"));
    EXPECT_TRUE(clip[1].startsWith("ZAKUP;ROLNIK;"));
    f.dbKP->setFocus();
    QTest::keyClick(f.dbKP, Qt::Key_Down);
    EXPECT_FALSE(f.Generuj->isEnabled());
    QTest::keyClick(f.dbKW, Qt::Key_Down);
    ASSERT_TRUE(f.Generuj->isEnabled());
    EXPECT_EQ(f.dbKP->currentText(), "KP");
    QTest::mouseClick(f.Generuj, Qt::LeftButton);
    EXPECT_EQ(ui->shown.last().text, "Przetwarzanie zakończone.");
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia b join CDN.DokDefinicje d on d.DDf_DDfID = b.BZd_DDfId "
                    "where d.DDf_Symbol = 'KP' and BZd_KwotaSys = 12.34"),
              1);
}

// Invoices paid in euro (one event of 250.00 EUR for 1000.00 PLN; a
// farmer's one of 3000.00 EUR for 12 345.60 PLN at 4.1152) beside the
// demo's. Each foreign amount holds the NBP rate of the day before it, as
// the ERP takes one; each document's totals are its position's.
void FakturyWEuro(TAdoConnection& c)
{
    QSqlQuery q(c.Database());
    const QString nbp = "(select WKu_WKuID from CDN.TypyKursowWalut where WKu_Symbol = 'NBP')";
    const QString dzien = "'" + QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 00:00:00'";
    for (const QString& sql :
         {QString("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID, VaN_RazemNetto, VaN_RazemVAT, "
                  "VaN_RazemBrutto, VaN_RazemNettoWal, VaN_RazemBruttoWal, VaN_Waluta, VaN_KursL, VaN_KursM, "
                  "VaN_KursLDoVAT, VaN_KursMDoVAT, VaN_WKuID, VaN_DataKur, VaN_WKuIDDoVAT, VaN_DataKurDoVAT) values "
                  "(1, 'ZAKUP', 'OBCY/EUR', 2, 780.49, 179.51, 960, 195.12, 240, 'EUR', 4, 1, 4, 1, %1, %2, %1, %2)")
              .arg(nbp, dzien),
          QString("insert into CDN.VatTab (VaT_VaNID, VaT_Stawka, VaT_Netto, VaT_VAT, VaT_Brutto, VaT_NettoSys, "
                  "VaT_VATSys, VaT_BruttoSys) values ((select max(VaN_VaNID) from CDN.VatNag), 23, 195.12, 44.88, 240, "
                  "780.49, 179.51, 960)"),
          QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_PodID, TrN_RazemNetto, TrN_RazemBrutto, "
                  "TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Waluta, TrN_KursL, TrN_WKuId, TrN_DataKur, TrN_VaNId) "
                  "values (301, 'FZ/EUR', 2, 813, 1000, 203.25, 250, 'EUR', 4, %1, %2, "
                  "(select max(VaN_VaNID) from CDN.VatNag))")
              .arg(nbp, dzien),
          QString("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc, TrE_Stawka, "
                  "TrE_WartoscNetto, TrE_WartoscBrutto) values ((select max(TrN_TrNID) from CDN.TraNag), 1, 'Usługa', "
                  "'szt', 1, 23, 203.25, 250)"),
          QString("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID, VaN_Rolnik, VaN_RazemNetto, "
                  "VaN_RazemBrutto, VaN_RazemNettoWal, VaN_RazemBruttoWal, VaN_Waluta) values (1, 'ZAKUP', 'OBCY/ROL', "
                  "2, 1, 12345.60, 12345.60, 12345.60, 12345.60, 'PLN')"),
          QString("insert into CDN.VatTab (VaT_VaNID, VaT_Stawka, VaT_Flaga, VaT_Netto, VaT_Brutto, VaT_NettoSys, "
                  "VaT_BruttoSys) values ((select max(VaN_VaNID) from CDN.VatNag), 0, 1, 12345.60, 12345.60, 12345.60, "
                  "12345.60)"),
          QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_PodID, TrN_RazemNetto, TrN_RazemBrutto, "
                  "TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Waluta, TrN_VaNId) values (301, 'FZ/ROL', 2, 12345.60, "
                  "12345.60, 12345.60, 12345.60, 'PLN', (select max(VaN_VaNID) from CDN.VatNag))"),
          QString("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc, TrE_Stawka, "
                  "TrE_WartoscNetto, TrE_WartoscBrutto) values ((select max(TrN_TrNID) from CDN.TraNag), 1, 'Zboże', "
                  "'t', 1, 0, 12345.60, 12345.60)"),
          QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_FaId) values (350, 'FRR/ROL', "
                  "(select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FZ/ROL'))")})
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
    // The euro payment of the invoice in euro takes its document's rate (the
    // ERP gives it one written without); the farmer's invoice in PLN is paid
    // at a rate of the payment's own.
    const struct {
        const char* faktura;
        double kwota, sys;
        QString kurs;
    } platnosci[] = {{"FZ/EUR", 250.0, 1000.0, "1, 1, 0, null"}, {"FZ/ROL", 3000.0, 12345.60, "4.1152, 1, " + nbp + ", " + dzien}};
    for (const auto& p : platnosci)
        EXPECT_TRUE(q.exec(QString("insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, "
                                   "BZd_Kwota, BZd_KwotaSys, BZd_PodmiotTyp, BZd_PodmiotID, BZd_FPlId, BZd_Waluta, "
                                   "BZd_BRaID, BZd_KursL, BZd_KursM, BZd_KursNumer, BZd_DataKur) values (1, (select "
                                   "TrN_TrNID from CDN.TraNag where TrN_NumerPelny = '%1'), -1, %2, %3, 1, 2, 2, 'EUR', 2, "
                                   "%4)")
                               .arg(p.faktura, QString::number(p.kwota, 'f', 2), QString::number(p.sys, 'f', 2), p.kurs)))
            << q.lastError().text().toStdString();
}

// The differential payment of an invoice paid in euro, with the schedule's
// currency chosen in the window: 10.00 EUR worth 40.00 PLN, not 10 PLN.
TEST_F(KamsoftWindows, DifferentialPaymentsWindowWritesTheScheduleCurrencyWithItsOwnAmount)
{
    FakturyWEuro(DM->AC);
    TFrmRVAT_PPL f;
    f.show();
    ASSERT_EQ(f.dbgRejVat->rowCount(), 2);
    EXPECT_EQ(f.dbgRejVat->item(1, 8)->text(), "-40,00");
    QTest::mouseClick(f.PobierzWalutezPreliminarza, Qt::LeftButton);
    EXPECT_FALSE(f.UzyjPLN->isChecked());
    f.dbKP->setFocus();
    QTest::keyClick(f.dbKP, Qt::Key_Down);
    QTest::keyClick(f.dbKW, Qt::Key_Down);
    ASSERT_TRUE(f.Generuj->isEnabled());
    QTest::mouseClick(f.Generuj, Qt::LeftButton);
    EXPECT_EQ(ui->shown.last().text, "Przetwarzanie zakończone.");
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia where BZd_Waluta = 'EUR' and BZd_Kwota = 10 and "
                    "BZd_KwotaSys = 40 and BZd_Kierunek = 1 and BZd_Opis like '% na kwotę -10 EUR'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia where BZd_Waluta = 'PLN' and BZd_Kwota = 12.34"), 1);
}

// The fund deduction of a farmer's invoice paid in euro, złoty chosen (the
// window's default): 12 PLN of its own, 2.92 EUR (12 PLN at the payment's
// rate) off the payment.
TEST_F(KamsoftWindows, FundWindowTakesTheDeductionOffAnEuroPaymentAtItsRate)
{
    FakturyWEuro(DM->AC);
    TFrmRVAT_FuPrOWa f;
    f.show();
    ASSERT_EQ(f.dbgRejVat->rowCount(), 2);
    EXPECT_TRUE(f.UzyjPLN->isChecked());
    f.dbKP->setFocus();
    QTest::keyClick(f.dbKP, Qt::Key_Down);
    QTest::keyClick(f.dbKW, Qt::Key_Down);
    QTest::mouseClick(f.Generuj, Qt::LeftButton);
    EXPECT_EQ(ui->shown.last().text, "Przetwarzanie zakończone.");
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia where BZd_Waluta = 'EUR' and BZd_Kwota = 2997.08 and "
                    "BZd_KwotaSys = 12333.60 and BZd_NumerObcy = 'FRR/ROL'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia where BZd_Waluta = 'PLN' and BZd_Kwota = 12 and "
                    "BZd_KwotaSys = 12 and BZd_NumerObcy = 'FRR/ROL'"),
              1);
}

TEST_F(KamsoftWindows, FundWindowWithNothingListedSaysSoAndCloses)
{
    ctx.SetFiltr("VaN_Rejestr = 'INNY'");
    TFrmRVAT_FuPrOWa f;
    f.show();
    EXPECT_EQ(f.Generuj->objectName(), "BtnGenPot");
    EXPECT_EQ(f.dbgRejVat->rowCount(), 0);
    QTest::keyClick(f.dbKP, Qt::Key_Down);
    QTest::keyClick(f.dbKW, Qt::Key_Down);
    ASSERT_TRUE(f.Generuj->isEnabled());
    QTest::mouseClick(f.Generuj, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Brak dokumentów do przetwarzania...");
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
