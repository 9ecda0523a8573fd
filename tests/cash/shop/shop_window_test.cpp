// The till-report windows as a person uses them: settings read at show,
// buttons clicked, the lists and the memo read, "Przerwij" pressed.
#include "cash/shop/shop_forms.h"
#include "common/rozliczenie.h"
#include "core/globals.h"
#include "core/scramble.h"
#include "platform/shell/ui_service.h"
#include "shop_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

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
    // `ile` TXT reports of store 089 for the day, tills 1, 2, ..., each of
    // 30.00 (3 cash, 1 card), in the folder the window reads (its
    // sciezka_pa.txt names it); answers the folder.
    QString RaportyTxt(int ile)
    {
        const QString folder = data.path() + "/txt";
        QDir().mkpath(folder);
        QFile sp(DataDir + "/sciezka_pa.txt");
        EXPECT_TRUE(sp.open(QIODevice::WriteOnly));
        sp.write(folder.toUtf8() + "\r\n");
        const QString d = day.toString("yyyy-MM-dd");
        for (int n = 1; n <= ile; ++n) {
            QFile f(folder + "/r" + QString::number(n) + ".txt");
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write((d + "\r\n089\r\n" + QString::number(n) + "\r\n30\r\n3\r\n1\r\n").toLatin1());
        }
        return folder;
    }
    // A company file with no free page left and room for `strony` more: the
    // first saves that need more fail as on a full disk.
    void BrakMiejsca(int strony)
    {
        QSqlQuery q(DM->AC.Database());
        ASSERT_TRUE(q.exec("vacuum CDN"));
        ASSERT_TRUE(q.exec("pragma CDN.page_count") && q.next());
        ASSERT_TRUE(q.exec(QString("pragma CDN.max_page_count = %1").arg(q.value(0).toInt() + strony)));
    }
    void MiejsceZnow()
    {
        QSqlQuery q(DM->AC.Database());
        ASSERT_TRUE(q.exec("pragma CDN.max_page_count = 1073741823"));
    }
    // What the log calls created or saved (the lines of a unit rolled back
    // are marked as such and left out): `wzor` captures the document's number.
    QSet<QString> WLogu(const QString& wzor) const
    {
        const QRegularExpression re(wzor);
        QSet<QString> r;
        for (const QString& l : data.LogLines())
            if (const auto m = re.match(l); m.hasMatch() && !l.contains("(wycofano)"))
                r.insert(m.captured(1));
        return r;
    }
    QSet<QString> WBazie(const QString& sql)
    {
        QSet<QString> r;
        for (const QVariantMap& m : Rows(sql))
            r.insert(m.first().toString());
        return r;
    }
    // The counts of the memo's last account line.
    static TLiczbyRozliczenia Rozliczenie(const QString& memo)
    {
        TLiczbyRozliczenia r;
        const QStringList l = memo.split('\n');
        for (auto it = l.crbegin(); it != l.crend(); ++it)
            if (CzytajLinieRozliczenia(*it, r))
                break;
        return r;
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
    const QString folder = RaportyTxt(2);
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

// An exact copy of a booked report, put into the folder: a refresh finds it
// booked and moves it away, and however many refreshes come before the next
// import (also the automatic mode's own), that import's account counts it
// as already there - once.
TEST_F(ShopWindow, VaRarAccountsACopyOfABookedReportFoundByAnEarlierRefresh)
{
    const QString folder = RaportyTxt(1);
    TFrmVaRar w;
    w.show();
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::keyClick(w.dbg1, Qt::Key_Return);
    ASSERT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
    ASSERT_TRUE(QFile::copy(folder + "/imported/" + QDir(folder + "/imported").entryList(QDir::Files).value(0),
                            folder + "/kopia.txt"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    EXPECT_TRUE(w.Memo2->toPlainText().contains("Pomijam plik \"" + folder + "/kopia.txt\" - raport był już zaimportowany."));
    EXPECT_FALSE(QFileInfo::exists(folder + "/kopia.txt"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    const TLiczbyRozliczenia r = Rozliczenie(w.Memo2->toPlainText());
    EXPECT_EQ(r.Przeczytano, 1);
    EXPECT_EQ(r.JuzByly, 1) << w.Memo2->toPlainText().toStdString();
    EXPECT_EQ(r.Zaksiegowano, 0);
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_TRUE(ui->shown.last().text.contains(QString::fromUtf8("Już były wcześniej (pominięte): 1")))
        << ui->shown.last().text.toStdString();
    EXPECT_TRUE(w.Memo2->toPlainText().contains(QString::fromUtf8("Już było: raport \"kopia.txt\"")));
    // Said once: the next import says nothing of it again.
    QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Rozliczenie(w.Memo2->toPlainText()).JuzByly, 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2);
}

// A later call from the ERP closes the window during automatic mode (the
// report's import serves the window's events): the report it was on is
// booked, and no other is begun - the timer was started again after the
// close, and the hidden window went on importing the folder.
TEST_F(ShopWindow, VaRarAutomaticModeClosedDuringAnImportBeginsNoOtherReport)
{
    RaportyTxt(4);
    TFrmVaRar w;
    w.show();
    w.AkcjaImport->setInterval(20);
    bool zamkniete = false;
    QObject::connect(w.Memo2, &QPlainTextEdit::textChanged, &w, [&] {
        if (zamkniete || !w.Memo2->toPlainText().contains("Przetwarzanie zakończone poprawnie"))
            return;
        zamkniete = true;
        // Served at the import's next processing of events, as the ERP's call is.
        QTimer::singleShot(0, &w, [&] { w.close(); });
    });
    w.cbAutomat->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zamkniete && !w.isVisible(); }, 120000));
    QTest::qWait(300);  // many ticks of the timer
    EXPECT_FALSE(w.AkcjaImport->isActive());
    EXPECT_EQ(Scalar("select count(*) from CDN.TraNag").toInt(), 2) << w.Memo2->toPlainText().toStdString();
}

// The lists before the import show a day and an amount in one form in every
// row, whatever form the report file or the point-of-sale database wrote them
// in: "15.12.2026", "123,45" and "60,00", never "2026-12-15" beside "60.00".
TEST_F(ShopWindow, ListsShowDaysAndAmountsInOneForm)
{
    const QString folder = data.path() + "/txt";
    QDir().mkpath(folder);
    QFile sp(DataDir + "/sciezka_pa.txt");
    ASSERT_TRUE(sp.open(QIODevice::WriteOnly));
    sp.write(folder.toUtf8() + "\r\n");
    sp.close();
    {
        QFile f(folder + "/r1.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2026-12-15\r\n089\r\n1\r\n123,45\r\n60.00\r\n7\r\n");
    }
    {
        TFrmVaRar w;
        w.show();
        QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
        ASSERT_EQ(w.dbg1->rowCount(), 1);
        QStringList wiersz;
        for (int c = 0; c < 6; ++c)
            wiersz << w.dbg1->item(0, c)->text();
        EXPECT_EQ(wiersz, QStringList({"15.12.2026", "089", "1", "123,45", "60,00", "7,00"}));
    }

    erp::WritePcMarketDay(pcm, day, {RaportSklepu89()});
    Ustawienia("pa2_cfg.txt", false);
    TFrmVaRar2 w;
    w.RDOK->setText("305000");
    w.show();
    w.edata->setText(day.toString("yyyy-MM-dd"));
    QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w.dbg1->rowCount(), 1);
    QHash<QString, QString> komorki;
    for (int c = 0; c < w.dbg1->columnCount(); ++c)
        komorki.insert(w.dbg1->horizontalHeaderItem(c)->text(), w.dbg1->item(0, c)->text());
    EXPECT_EQ(komorki.value("Data"), day.toString("dd.MM.yyyy"));
    EXPECT_EQ(komorki.value(QStringLiteral("Sprzedaż gotówka")), "64,35");
    EXPECT_EQ(komorki.value(QStringLiteral("Sprzedaż karta")), "20,00");
    EXPECT_EQ(komorki.value(QStringLiteral("Wypłata z kasy")), "50,00");
    // The positions: amounts with two decimals after a comma, quantities and
    // rates as numbers with a comma.
    ASSERT_GE(w.dbg2->rowCount(), 1);
    const QRegularExpression kwota("^-?\\d+,\\d\\d$");
    for (int r = 0; r < w.dbg2->rowCount(); ++r)
        for (int c = 0; c < w.dbg2->columnCount(); ++c) {
            const QString tytul = w.dbg2->horizontalHeaderItem(c)->text();
            const QString t = w.dbg2->item(r, c)->text();
            if (tytul.startsWith(QStringLiteral("Wartość"))) {
                EXPECT_TRUE(kwota.match(t).hasMatch()) << tytul.toStdString() << ": " << t.toStdString();
            }
            if (tytul == QStringLiteral("Ilość") || tytul == "St. Vat") {
                EXPECT_FALSE(t.contains('.')) << tytul.toStdString() << ": " << t.toStdString();
            }
        }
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

// A disk that fills part way through the reports of a day, in every window
// over the point-of-sale database: the run stops at the report it hits with
// an error box, no later report is tried, what the log calls booked is in
// the company, and the next click with room books the rest, each once.
struct PelnyDysk {
    const char* nazwa;
    TPcmWariant wariant;
    int rodzaj;
    const char* ustawienia;
    const char* modul;
};

class ShopWindowFullDisk : public ShopWindow, public ::testing::WithParamInterface<PelnyDysk> {
protected:
    // The run's end box came, and before it at most the newer layout's
    // warning that its memo holds remarks or errors.
    bool TylkoKoniec() const
    {
        if (ui->shown.isEmpty())
            return false;
        for (int i = 0; i + 1 < ui->shown.size(); ++i)
            if (GetParam().wariant != TPcmWariant::VaRar3 || !ui->shown[i].text.startsWith("Wykryto uwagi lub błędy"))
                return false;
        return true;
    }
};

TEST_P(ShopWindowFullDisk, StopsAtTheReportItHitsAndTheNextClickBooksTheRestOnce)
{
    const PelnyDysk c = GetParam();
    const bool rapKas = c.wariant == TPcmWariant::RapKas;
    const bool faktury = c.rodzaj == 302000;
    // Stores 101..140, one till each, with their cash accounts and reports of the day.
    constexpr int ile = 40;
    QList<erp::TPcmRaport> raporty;
    for (int i = 0; i < ile; ++i) {
        erp::TPcmRaport r = RaportSklepu89();
        r.sklep = r.kasa = 101 + i;
        r.nrdok = QString("RK/%1").arg(101 + i);
        if (faktury) {
            r.faktura = true;
            r.nip = "5250000000";
            r.knazwa = "Hurtownia Odzieży";
            r.ulica = "Polna";
            r.nrDomu = "3";
            r.kod = "90-001";
            r.miasto = "Łódź";
            r.razem = -1;
        }
        raporty << r;
        Exec(QString("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta) select 'NR%1',"
                     " 'Kasa sklepu %1', BRa_Typ, BRa_Waluta from CDN.BnkRachunki where BRa_Symbol = 'NR089'")
                 .arg(101 + i));
        Exec(QString("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam) select"
                     " BRa_BRaID, 'RKB/%1', '%2 00:00:00.000', '%2 00:00:00.000' from CDN.BnkRachunki"
                     " where BRa_Symbol = 'NR%1'")
                 .arg(101 + i)
                 .arg(day.toString("yyyy-MM-dd")));
    }
    erp::WritePcMarketDay(pcm, day, raporty);
    Ustawienia(c.ustawienia, rapKas);
    const double sprzedaz = faktury ? erp::PcmBrutto(raporty[0].pozycje[0]) + erp::PcmBrutto(raporty[0].pozycje[1]) +
                                          erp::PcmBrutto(raporty[0].pozycje[2]) + erp::PcmBrutto(raporty[0].pozycje[3])
                                    : raporty[0].razem;
    auto w = std::make_unique<TFrmPcmImport>(c.wariant);
    if (!rapKas)
        w->RDOK->setText(QString::number(c.rodzaj));
    w->show();
    w->edata->setText(day.toString("yyyy-MM-dd"));
    QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(w->dbg1->rowCount(), ile);
    const QString zarejestrowane =
        QString("select count(*) from CDN.QZ_ImportyPlikow where QIP_Modul = '%1'").arg(c.modul);
    // The first report on its own, with room.
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    ASSERT_EQ(Scalar(zarejestrowane).toInt(), 1) << w->Memo2->toPlainText().toStdString();

    BrakMiejsca(0);
    w->cbAutomat->setChecked(true);
    ui->shown.clear();
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    MiejsceZnow();

    const QString memo = w->Memo2->toPlainText();
    ASSERT_TRUE(TylkoKoniec()) << memo.toStdString();
    const auto& box = ui->shown.last();
    EXPECT_EQ(box.icon, UiService::Icon::Critical);
    EXPECT_TRUE(box.text.contains("Brak miejsca na dysku")) << box.text.toStdString();
    // One report was being booked when the disk filled; none after it was read.
    EXPECT_TRUE(box.text.contains("Nie zaksięgowano (przeczytane przed błędem): 1 ")) << box.text.toStdString();
    EXPECT_TRUE(memo.contains("Import zatrzymany przez błąd: Brak miejsca na dysku"));
    const int zaksiegowane = Scalar(zarejestrowane).toInt();
    EXPECT_LT(zaksiegowane, ile);
    const TLiczbyRozliczenia r = Rozliczenie(memo);
    EXPECT_EQ(r.Zaksiegowano, zaksiegowane - 1) << memo.toStdString();
    EXPECT_EQ(r.Przeczytano, r.Zaksiegowano + r.JuzByly + r.Odrzucono + 1) << memo.toStdString();
    // The reports the memo names are the first ones of the list, up to the one the disk stopped.
    QSet<int> nazwane;
    const QRegularExpression nr("\"RK/(\\d+)[\" ]");
    for (auto it = nr.globalMatch(memo); it.hasNext();)
        nazwane.insert(it.next().captured(1).toInt());
    EXPECT_LE(nazwane.size(), 1 + r.Przeczytano);
    for (int n : nazwane)
        EXPECT_LE(n, 100 + nazwane.size()) << n;
    // What the log calls created is what the company holds.
    if (rapKas)
        EXPECT_EQ(WLogu("KB\\.Id=(\\d+)$"), WBazie("select BZp_BZpID from CDN.BnkZapisy"));
    else
        EXPECT_EQ(WLogu("Utworzono dokument: (.+)$"), WBazie("select TrN_NumerPelny from CDN.TraNag"));
    EXPECT_TRUE(w->Importuj_dok->isVisible());

    // Room again: the next click goes on with the report the disk stopped.
    ui->shown.clear();
    QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
    ASSERT_TRUE(TylkoKoniec());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information) << ui->shown.last().text.toStdString();
    EXPECT_EQ(Scalar(zarejestrowane).toInt(), ile);
    // Each report once: the money of every report, no more.
    if (rapKas) {
        EXPECT_NEAR(Scalar("select sum(BZp_Kwota) from CDN.BnkZapisy where BZp_Kierunek = 1").toDouble(),
                    ile * (raporty[0].razem - raporty[0].karta), 0.001);
        EXPECT_NEAR(Scalar("select sum(BZp_Kwota) from CDN.BnkZapisy where BZp_Kierunek = -1").toDouble(),
                    ile * raporty[0].wyplaty[0], 0.001);
    } else {
        EXPECT_NEAR(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), ile * sprzedaz, 0.001);
        EXPECT_EQ(Scalar("select count(distinct substr(TrN_Uwagi, 1, 6)) from CDN.TraNag").toInt(), ile);
    }
}

INSTANTIATE_TEST_SUITE_P(Okna, ShopWindowFullDisk,
                         ::testing::Values(PelnyDysk{"VaRar2Paragony", TPcmWariant::VaRar2, 305000, "pa2_cfg.txt",
                                                     "VaRar2/305000"},
                                           PelnyDysk{"VaRar2Faktury", TPcmWariant::VaRar2, 302000, "pa2_cfg.txt",
                                                     "VaRar2/302000"},
                                           PelnyDysk{"VaRar3Paragony", TPcmWariant::VaRar3, 305000, "pa3_cfg.txt",
                                                     "VaRar3/305000"},
                                           PelnyDysk{"VaRar3Faktury", TPcmWariant::VaRar3, 302000, "pa3_cfg.txt",
                                                     "VaRar3/302000"},
                                           PelnyDysk{"Pcm2RapKas", TPcmWariant::RapKas, 0, "pcm2rapkas_cfg.txt",
                                                     "Pcm2RapKas/305000"}),
                         [](const auto& i) { return std::string(i.param.nazwa); });

// TXT reports imported automatically: a disk that fills stops the automatic
// mode with an error box instead of meeting the error at every tick; the
// report it hit stays in the folder, and once there is room the ticks book
// the rest, each once.
TEST_F(ShopWindow, VaRarAFullDiskStopsTheAutomaticModeAndTheRestComesOnce)
{
    const QString folder = data.path() + "/txt";
    QDir().mkpath(folder);
    const QString d = day.toString("yyyy-MM-dd");
    constexpr int ile = 40;
    for (int n = 1; n <= ile; ++n) {
        QFile f(folder + QString("/r%1.txt").arg(n, 2, 10, QChar('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((d + "\r\n089\r\n" + QString::number(n) + "\r\n30\r\n3\r\n12\r\n").toLatin1());
    }
    const auto wFolderze = [&] { return QDir(folder).entryList({"*.txt"}, QDir::Files).size(); };
    TFrmVaRar w;
    w.show();
    w.sciezkatxt->setText(folder);
    w.cbAutomat->setChecked(true);
    w.AkcjaImportTimer();
    ASSERT_EQ(wFolderze(), ile - 1);
    BrakMiejsca(0);
    ui->shown.clear();
    int tykniecia = 0;
    while (w.cbAutomat->isChecked() && tykniecia < ile) {
        w.AkcjaImportTimer();
        ++tykniecia;
    }
    MiejsceZnow();
    // The tick that met the full disk was the last: the automatic mode is off.
    ASSERT_LT(tykniecia, ile) << w.Memo2->toPlainText().right(3000).toStdString();
    EXPECT_FALSE(w.cbAutomat->isChecked());
    EXPECT_FALSE(w.AkcjaImport->isActive());
    EXPECT_TRUE(w.Importuj_dok->isVisible());
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown[0].text.contains("Brak miejsca na dysku")) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[0].text.contains("Nie zaksięgowano (przeczytane przed błędem): 1 "))
        << ui->shown[0].text.toStdString();
    const QString memo = w.Memo2->toPlainText();
    EXPECT_TRUE(memo.contains("Import zatrzymany przez błąd: Brak miejsca na dysku")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Import automatyczny wyłączony")) << memo.toStdString();
    // The reports of the ticks before are booked, and the log names their receipts only.
    const int zaksiegowane = tykniecia;
    EXPECT_DOUBLE_EQ(Scalar("select coalesce(sum(TrN_RazemBrutto), 0) from CDN.TraNag").toDouble(), 33 * zaksiegowane);
    EXPECT_EQ(WLogu("Utworzono dokument: (.+)$"), WBazie("select TrN_NumerPelny from CDN.TraNag"));
    EXPECT_EQ(wFolderze(), ile - zaksiegowane);

    // Room again, the automatic mode on: every report once.
    w.cbAutomat->setChecked(true);
    for (int i = 0; i < ile && wFolderze() > 0; ++i)
        w.AkcjaImportTimer();
    EXPECT_EQ(wFolderze(), 0);
    EXPECT_DOUBLE_EQ(Scalar("select sum(TrN_RazemBrutto) from CDN.TraNag").toDouble(), 33 * ile);
    EXPECT_DOUBLE_EQ(Scalar("select sum(BZp_Kwota) from CDN.BnkZapisy").toDouble(), 12 * ile);
    EXPECT_EQ(Scalar("select count(distinct TrN_KategoriaOpis) from CDN.TraNag").toInt(), ile);
}

}  // namespace
