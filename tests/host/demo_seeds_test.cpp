// What "optima-sim init" writes for the modules, tried on its demo company
// the way a person tries it: the window opened from its ERP list through the
// selection window, used through its controls, its memo and boxes read, the
// rows it wrote read back by SQL. The add-on's data folder is the one init
// wrote into (a private XDG data folder).
#include "tests/support/companyrules.h"
#include "cash/shop/shop_forms.h"
#include "host/dispatch_table.h"
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/host/dispatch_fixture.h"
#include "trade/documents/xmlimport.h"
#include "vat_import/falcon2vat_form.h"
#include "vat_import/mc2vat.h"

#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace dispatchtest;

namespace {

class DemoSeeds : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        const QString xdg = dir.path() + "/xdg";
        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path() + "/home");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/home/.config");
        env.insert("XDG_DATA_HOME", xdg);
        sim.setProcessEnvironment(env);
        companyDir = dir.path() + "/optima";
        sim.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", companyDir});
        ASSERT_TRUE(sim.waitForFinished(120000));
        ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
        // The program reads its settings where init wrote them; the log stays in the test's folder.
        DataDir = xdg + "/QZ";
        ASSERT_TRUE(QFileInfo(DataDir).isDir());
        connStr = erp::SqliteConnectionString(companyDir + "/company.db");
        samples = erp::DemoSamplesDir(companyDir);
    }

    // The ERP's context of a list window on the demo company.
    void Context(int procId, const QString& filter = QString())
    {
        TOptimaObj* c = NewContext(procId);
        c->SetAdoConnectionString(connStr);
        c->SetLogin(erp::Login::Create(connStr, "CDNOperator"));
        c->SetFiltr(filter);
    }
    static int Choice(uint32_t id, const QString& cls)
    {
        const DispatchEntry* e = FindDispatchEntry(id);
        for (size_t i = 0; e && i < e->functions.size(); ++i)
            if (e->functions[i].windowClass == cls)
                return int(i) + 1;
        return 0;
    }
    int Count(const QString& sql)
    {
        erp::DbLink db(connStr);
        erp::DbRows r = db.Exec(sql);
        return r.next() ? r.value(0).toInt() : -1;
    }
    QStringList Boxes() const
    {
        QStringList out;
        for (const auto& s : ui_->shown)
            if (s.kind == "message")
                out << s.text;
        return out;
    }

    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (!companyDir.isEmpty())
            ExpectCompanyRulesHold(companyDir + "/company.db", "po teście");
        DispatchTest::TearDown();
    }
    QString companyDir, connStr, samples;
};

// The windows whose main button waits for a choice in look-up lists open on
// the demo company with every list chosen (its only entry, or the choice
// init keeps as the last one where a list holds several) and the button
// ready, as the ERP opens them from their lists.
TEST_F(DemoSeeds, ListWindowsOpenReadyToRun)
{
    struct Case {
        uint32_t procId;
        QString filter, cls;
        QList<QPair<QString, QString>> chosen;  // list, entry shown
        QString button;
    };
    const QString rok = QString::number(QDate::currentDate().year());
    const QList<Case> cases = {
        {20100, "VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'", "TFrmXLS2VK",
         {{"lkRokObrach", rok}, {"lkRejVat", "ZAKUP"}, {"lkDzienniki", "ZAK"}}, "Button2"},
        {20100, "VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'", "TFrmPDF2Vat", {{"lkRejVatZak", "ZAKUP"}}, "STARTBUTTON"},
        {26001, "DeN_DeNId = 0", "TFrmCLHFFix", {{"lkRokObrach", rok}, {"lkDzienniki", "INNE"}}, "WybierzKatalog"},
        {26001, "DeN_DeNId = 0", "TFrmDid2Uv", {{"lkRokObrach", rok}, {"lkDzienniki", "INNE"}}, "WybierzKatalog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls.toStdString());
        Context(int(c.procId), c.filter);
        const int choice = Choice(c.procId, c.cls);
        ASSERT_GT(choice, 0);
        QStringList shown;
        bool ready = false;
        QString tip;
        ModalDriver driver({Press(choice), [&](QWidget* w) {
                                EXPECT_EQ(QString(w->metaObject()->className()), c.cls);
                                for (const auto& [name, entry] : c.chosen) {
                                    auto* list = w->findChild<QComboBox*>(name);
                                    shown << (list ? name + "=" + list->currentText() : name + " brak");
                                }
                                auto* b = w->findChild<QPushButton*>(c.button);
                                ready = b && b->isEnabled();
                                tip = b ? b->toolTip() : QString();
                                w->close();
                            }});
        PokazOkno("x");
        QStringList want;
        for (const auto& [name, entry] : c.chosen)
            want << name + "=" + entry;
        EXPECT_EQ(shown, want);
        EXPECT_TRUE(ready) << tip.toStdString();
        DropDispatcherDummy();
    }
}

// MC (20100, choice 13): the window connects to the demo company at once, its
// file dialog opens in the samples folder, and the sample is converted and
// imported into the sales register.
TEST_F(DemoSeeds, McConnectsAndImportsItsSample)
{
    Context(20100, "VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    QString title, dialogDir;
    bool polaczono = false;
    int rejestry = 0;
    ModalDriver driver({Press(13), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmMC2Vat*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            title = f->windowTitle();
                            polaczono = f->Polaczono();
                            ASSERT_GT(f->lkRokObrach->count(), 0);
                            f->lkRokObrach->setFocus();
                            QTest::keyClick(f->lkRokObrach, Qt::Key_Down);
                            ui_->fileAnswers << samples + "/inv0001.001";
                            QTest::mouseClick(f->WybierzPlik, Qt::LeftButton);
                            for (const auto& s : ui_->shown)
                                if (s.kind == "open")
                                    dialogDir = s.dir;
                            rejestry = f->cb_rej_pliku->count();
                            f->cb_rej_pliku->setCurrentIndex(0);
                            QTest::mouseClick(f->Button2, Qt::LeftButton);
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(polaczono);
    EXPECT_FALSE(title.contains("konfiguracja")) << title.toStdString();
    EXPECT_FALSE(Boxes().contains("Nie udało się połączyć z bazą")) << Boxes().join('\n').toStdString();
    EXPECT_EQ(QDir(dialogDir).absolutePath(), QDir(samples).absolutePath());
    EXPECT_EQ(rejestry, 1);
    EXPECT_FALSE(Boxes().filter(QRegularExpression("^Przetwarzanie zakończone\\.\n")).isEmpty())
        << Boxes().join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Rejestr = 'SPRZEDAŻ' and VaN_Dokument like 'MC/%'"), 2);
}

// The XML document import of the sales invoices (25001): the watched folder
// is the samples' "xml" folder, whose ERP export is listed and imported as a
// sales invoice for the bakery.
TEST_F(DemoSeeds, XmlImportListsAndImportsItsSample)
{
    Context(25001);
    QString folder, memo;
    int wiersze = -1;
    ModalDriver driver({Press(Choice(25001, "TFrmXML_import")), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmXML_import*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            folder = f->sciezkaxml->text();
                            QTest::mouseClick(f->Odswiez_dokumenty_btn, Qt::LeftButton);
                            wiersze = f->dbg1->model() ? f->dbg1->model()->rowCount() : -1;
                            QTest::mouseClick(f->Importuj_dok, Qt::LeftButton);
                            memo = f->Memo2->toPlainText();
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(QDir(folder).absolutePath(), QDir(samples + "/xml").absolutePath());
    EXPECT_EQ(wiersze, 1) << memo.toStdString();
    EXPECT_FALSE(memo.contains("przestrzeni nazw")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone poprawnie")) << memo.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                    " where TrN_Rodzaj = 302000 and Knt_Kod = 'PIEKARNIA'"),
              1);
}

// Without the namespace of the ERP's export the sample is not listed, and the
// window and the log say which setting is missing and where, in Polish.
TEST_F(DemoSeeds, XmlImportWithoutANamespaceSaysWhatToSet)
{
    {
        QSettings host(DataDir + "/qz_host.ini", QSettings::IniFormat);
        host.remove("Dokumenty/NamespaceOptima");
        host.sync();
    }
    Context(25001);
    QString memo;
    int wiersze = -1;
    ModalDriver driver({Press(Choice(25001, "TFrmXML_import")), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmXML_import*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            QTest::mouseClick(f->Odswiez_dokumenty_btn, Qt::LeftButton);
                            wiersze = f->dbg1->model() ? f->dbg1->model()->rowCount() : -1;
                            memo = f->Memo2->toPlainText();
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(wiersze, 0);
    const QString t = "Nie ustawiono przestrzeni nazw eksportu dokumentów Optimy (pliku \"" + DataDir +
                      "/qz_host.ini\", sekcja [Dokumenty], klucz NamespaceOptima; plik deklaruje "
                      "\"http://www.cdn.com.pl/optima/dokument\")";
    EXPECT_TRUE(memo.contains(t)) << memo.toStdString();
    EXPECT_FALSE(LogFrom(t).isEmpty());
    EXPECT_EQ(Count("select count(*) from CDN.TraNag where TrN_Rodzaj = 302000 and TrN_NumerObcy = 'FA/1/2025'"), 0);
}

// The TXT till reports of the receipt list (29045, choice 3): the settings
// are there (no error in the memo), the sample report is listed and becomes
// two receipts and the KW of the till's withdrawal.
TEST_F(DemoSeeds, TxtTillReportsListAndImportTheirSample)
{
    Context(29045);
    QString folder, ktow, ckg, memoAtStart, memo;
    int wiersze = -1;
    ModalDriver driver({Press(3), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmVaRar*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            folder = f->sciezkatxt->text();
                            ktow = f->ktow->text();
                            ckg = f->ckg->text();
                            memoAtStart = f->Memo2->toPlainText();
                            QTest::mouseClick(f->Odswiez_dokumenty_btn, Qt::LeftButton);
                            wiersze = f->dbg1->rowCount();
                            QTest::mouseClick(f->Importuj_dok, Qt::LeftButton);
                            memo = f->Memo2->toPlainText();
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(QDir(folder).absolutePath(), QDir(samples + "/raporty_txt").absolutePath());
    EXPECT_EQ(ktow, "T999");
    EXPECT_EQ(ckg, "3");
    EXPECT_FALSE(memoAtStart.contains("Błąd")) << memoAtStart.toStdString();
    EXPECT_FALSE(memoAtStart.contains("No such file")) << memoAtStart.toStdString();
    EXPECT_TRUE(memoAtStart.contains("Wczytano konfigurację z")) << memoAtStart.toStdString();
    EXPECT_EQ(wiersze, 1);
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone poprawnie")) << memo.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.TraNag where TrN_Rodzaj = 305000"), 2);
    EXPECT_EQ(Count("select count(*) from CDN.BnkZapisy join CDN.BnkRachunki on BRa_BRaID = BZp_BRaID"
                    " where BRa_Symbol = 'NR089' and BZp_Kwota = 100"),
              1);
}

// A data folder without the till-report settings: the window says in Polish
// which defaults it took and where to change them.
TEST_F(DemoSeeds, TxtTillReportsWithoutSettingsSayWhatTheyTook)
{
    ASSERT_TRUE(QFile::remove(DataDir + "/pa_cfg.txt"));
    Context(29045);
    QString memo;
    ModalDriver driver({Press(3), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmVaRar*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            memo = f->Memo2->toPlainText();
                            f->close();
                        }});
    PokazOkno("x");
    EXPECT_TRUE(memo.contains("Brak pliku konfiguracji \"" + DataDir +
                              "/pa_cfg.txt\" - przyjęto towar \"T999\" i cenę \"3\" zł za 1 kg"))
        << memo.toStdString();
    EXPECT_FALSE(memo.contains("No such file")) << memo.toStdString();
}

// Falcon (20100, choice 11) on the demo, which has no Falcon server: without a
// settings file the window says what to set and where; the driver's errors
// are led by a Polish sentence, in the memo and the log.
TEST_F(DemoSeeds, FalconSaysWhatToSetAndLeadsDriverErrorsInPolish)
{
    Context(20100, "VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    const QString plik = DataDir + "/falcon2vat_cfg.txt";
    ASSERT_FALSE(QFileInfo::exists(plik));
    QString memoAtStart, memoRefresh, memoSaved;
    ModalDriver driver({Press(11), [&](QWidget* w) {
                            auto* f = qobject_cast<TFrmFalcon2Vat*>(w);
                            ASSERT_NE(f, nullptr) << w->metaObject()->className();
                            memoAtStart = f->Memo2->toPlainText();
                            QTest::mouseClick(f->Odswiez_dokumenty_btn, Qt::LeftButton);
                            memoRefresh = f->Memo2->toPlainText();
                            // The server named by a folder that holds no server socket.
                            QTest::mouseClick(f->btnZmienTowar, Qt::LeftButton);
                            f->eserwer->setText(dir.path() + "/brak-serwera");
                            QTest::mouseClick(f->Zapisz_Konfiguracje, Qt::LeftButton);
                            memoSaved = f->Memo2->toPlainText();
                            f->close();
                        }});
    PokazOkno("x");
    const QString porada = "Brak ustawień połączenia z bazą Falcon (plik \"" + plik +
                           "\" nie istnieje). Kliknij „Konfiguruj”, wpisz serwer bazy PostgreSQL systemu Falcon, "
                           "nazwę bazy, użytkownika i hasło, wybierz rejestry VAT i kliknij „Zapisz konfigurację”";
    EXPECT_TRUE(memoAtStart.contains(porada)) << memoAtStart.toStdString();
    EXPECT_FALSE(LogFrom(porada).isEmpty());
    EXPECT_FALSE(memoAtStart.contains("No such file")) << memoAtStart.toStdString();
    EXPECT_FALSE(memoAtStart.contains("ACFalcon")) << memoAtStart.toStdString();
    EXPECT_TRUE(memoRefresh.contains("Brak połączenia z bazą Falcon - ustaw połączenie (przycisk „Konfiguruj”"))
        << memoRefresh.toStdString();
    // Saved: the settings file is there, the connection is tried, and the
    // driver's text comes after the Polish sentence.
    EXPECT_TRUE(QFileInfo::exists(plik));
    const QString zdanie = "Błąd: Nie udało się połączyć z bazą Falcon: ";
    QString linia;
    for (const QString& l : memoSaved.split('\n'))
        if (l.startsWith(zdanie))
            linia = l;
    EXPECT_GT(linia.size(), zdanie.size()) << memoSaved.toStdString();
    EXPECT_TRUE(linia.contains("brak-serwera")) << linia.toStdString();
    EXPECT_FALSE(LogFrom(zdanie).isEmpty());
    EXPECT_TRUE(memoSaved.contains("Sprawdź ustawienia połączenia: przycisk „Konfiguruj”")) << memoSaved.toStdString();
}

}  // namespace
