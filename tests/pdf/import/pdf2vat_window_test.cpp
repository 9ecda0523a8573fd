// The PDF import window used as a person uses it: opened for the purchase
// register list (20100, "Import z PDF (spółdzielnie)"), the register list
// closed, the files chosen in the dialog, "Importuj", "Przerwij" and
// "Pokaż dane strony:" clicked, and what the window then shows.
#include "core/globals.h"
#include "common/dm.h"
#include "host/dispatch_table.h"
#include "platform/shell/window_registry.h"
#include "host/all_module_windows.h"
#include "pdf/pdfparser.h"
#include "pdf/ui/updf2vat.h"
#include "platform/shell/ui_service.h"
#include "tests/pdf/import/pdfimport_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

class Pdf2VatWindow : public PdfImportTest {
protected:
    QStringList Memo(TFrmPDF2Vat& f) { return f.LOG->toPlainText().split('\n'); }
    // Shows the window: the register the list names is chosen, and
    // "Importuj" works at once.
    void Open(TFrmPDF2Vat& f)
    {
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        ASSERT_EQ(f.lkRejVatZak->currentText(), "ZAKUP");
        ASSERT_TRUE(f.STARTBUTTON->isEnabled());
        ASSERT_FALSE(f.lkRejVatZak->PopupShown());
    }
    // Answers the dialog with the files and clicks "Importuj".
    void Importuj(TFrmPDF2Vat& f, const QStringList& files)
    {
        ui->filesAnswers << files;
        QTest::mouseClick(f.STARTBUTTON, Qt::LeftButton);
    }
    QList<ScriptedUi::Shown> Boxes()
    {
        QList<ScriptedUi::Shown> r;
        for (const auto& s : ui->shown)
            if (s.kind == "message")
                r << s;
        return r;
    }
    void Screenshot(QWidget* w, const QString& name)
    {
        const QPixmap p = w->grab();
        EXPECT_FALSE(p.isNull());
        const QString dir = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(p.save(QDir(dir).filePath(name), "PNG"));
        }
    }
};

TEST_F(Pdf2VatWindow, OpenedByTheDispatcherForTheRegisterList)
{
    const DispatchEntry* e = FindDispatchEntry(20100);
    ASSERT_NE(e, nullptr);
    const QStringList captions = DispatchCaptions(*e);
    const int choice = captions.indexOf("Import z PDF (spółdzielnie)");
    ASSERT_EQ(choice, 11) << "choice 12";
    RegisterAllModuleWindows();
    std::unique_ptr<QWidget> w(CreateModuleWindow(EffectiveWindowClass(e->functions[size_t(choice)])));
    auto* f = dynamic_cast<TFrmPDF2Vat*>(w.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle().left(10), "QZ:Pdf2Vat");
    EXPECT_EQ(f->MODULENAME->text(), "qz_pdf2vat");
    EXPECT_TRUE(f->cb_bez_kat->isHidden());
    EXPECT_TRUE(f->cb_bez_knt->isHidden());
    EXPECT_FALSE(f->lkRejVat->isEnabled());
}

TEST_F(Pdf2VatWindow, DodajKntTakesThePostOfficeApartAndSavesOnTheRunsSession)
{
    TFrmPDF2Vat f;
    f.Silnik().TakeLoginFromContext();
    f.OdnowSesje();
    ASSERT_TRUE(f.DodajKnt(f.Silnik().Kontrahenci, "NOWY", "Nowy Dostawca", "1234563218", "Polna", "1", "2",
                           "05-090", "Janki", "Raszyn", "22 111", "22 222", "biuro@nowy.pl"));
    EXPECT_EQ(Sql("select Knt_Miasto || '|' || Knt_Poczta from Kontrahenci where Knt_Kod='NOWY'").toString(),
              "Janki|Raszyn");
}

TEST_F(Pdf2VatWindow, TheFilterPositionsThePurchaseListOnlyAsTheListWritesIt)
{
    // Two purchase registers: the list alone does not decide.
    Sql("insert into VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID) values (1, 'ZAKUP2', 'BO/ZAKUP2',"
        " (select Knt_KntId from Kontrahenci where Knt_Kod = '!NIEOKREŚLONY!'))");
    struct Case {
        QString filter, current, logged;
        bool dropped;  // the list dropped down for the person
    };
    const QList<Case> cases = {
        {"VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'", "ZAKUP", "rej:ZAKUP", false},
        {"van_typ = 1 and van_rejestr = 'ZAKUP'", "", "rej:van_typ = 1 and van_rejestr = 'ZAKUP'", false},
        {"VaN_Typ = 1 AND VaN_Rejestr = 'INNY'", "", "rej:INNY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        ctx.SetFiltr(c.filter);
        TFrmPDF2Vat f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        ASSERT_EQ(f.lkRejVatZak->count(), 2);
        EXPECT_EQ(f.lkRejVatZak->currentText(), c.current);
        EXPECT_TRUE(Memo(f).contains(c.logged));
        EXPECT_EQ(f.lkRejVat->count(), 1) << "the sales registers";
        if (!c.current.isEmpty()) {
            // Chosen by the list: "Importuj" works at once.
            EXPECT_TRUE(f.STARTBUTTON->isEnabled());
            EXPECT_FALSE(f.lkRejVatZak->PopupShown());
        } else {
            // Not chosen: "Importuj" waits, saying why, until the person
            // closes the register list (dropped down for the purchase list).
            EXPECT_EQ(f.lkRejVatZak->PopupShown(), c.dropped);
            EXPECT_FALSE(f.STARTBUTTON->isEnabled());
            EXPECT_EQ(f.STARTBUTTON->toolTip(), "Dostępny po wybraniu rejestru VAT zakupu.");
            if (!c.dropped)
                f.lkRejVatZak->showPopup();
            f.lkRejVatZak->hidePopup();
            EXPECT_TRUE(f.STARTBUTTON->isEnabled());
        }
        f.close();
    }
}

// Opened from a list that names no purchase register: the only one is
// chosen; of several, the one the last run used.
TEST_F(Pdf2VatWindow, WithoutARegisterFromTheListTheOnlyOneElseTheLastRunsOne)
{
    ctx.SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    {
        TFrmPDF2Vat f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(f.lkRejVatZak->currentText(), "ZAKUP");
        EXPECT_TRUE(f.STARTBUTTON->isEnabled());
    }
    Sql("insert into VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID) values (1, 'ZAKUP2', 'BO/ZAKUP2',"
        " (select Knt_KntId from Kontrahenci where Knt_Kod = '!NIEOKREŚLONY!'))");
    {
        TFrmPDF2Vat f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(f.lkRejVatZak->currentIndex(), -1);
        EXPECT_FALSE(f.STARTBUTTON->isEnabled());
        EXPECT_EQ(f.STARTBUTTON->toolTip(), "Dostępny po wybraniu rejestru VAT zakupu.");
        // The person picks ZAKUP2 and starts a run (the file dialog cancelled).
        f.lkRejVatZak->setCurrentIndex(f.lkRejVatZak->findText("ZAKUP2"));
        f.lkRejVatZak->showPopup();
        f.lkRejVatZak->hidePopup();
        ui->filesAnswers << QStringList();
        QTest::mouseClick(f.STARTBUTTON, Qt::LeftButton);
        f.close();
    }
    TFrmPDF2Vat f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.lkRejVatZak->currentText(), "ZAKUP2");
    EXPECT_TRUE(f.STARTBUTTON->isEnabled());
}

TEST_F(Pdf2VatWindow, ARunShowsItsLinesAndBoxAndACleanRunAfterItShowsNone)
{
    TFrmPDF2Vat f;
    Open(f);
    ASSERT_TRUE(f.STARTBUTTON->isEnabled());
    N3NetData second;
    second.nr = "FV/OKNO/2";
    Importuj(f, {Fixture("n3net.pdf"), FixturePath("pdf/lo_faktura.pdf"), Plik("b.pdf", BuildLayoutPdf({N3NetPage(second)}))});

    ASSERT_EQ(ui->shown.first().kind, "openMany");
    EXPECT_EQ(ui->shown.first().title, "Import plików PDF do rejestru VAT Comarch Optima");
    EXPECT_EQ(ui->shown.first().text, "Pliki PDF do importu (*.pdf)");
    const QStringList memo = Memo(f);
    EXPECT_EQ(memo.filter("  Importowano zapis: ").size(), 2);
    EXPECT_TRUE(memo.contains("ERR: Dokumentu NIE rozpoznano!"));
    EXPECT_TRUE(memo.contains("Page: 001"));
    // The Part's closing line, then the account of the run.
    const int koniec = memo.indexOf("Przetwarzanie zakończone...");
    ASSERT_GE(koniec, 0);
    EXPECT_EQ(memo.value(koniec + 1),
              "Rozliczenie importu: przeczytano 3, zaksięgowano 2, już były 0, odrzucono 1, zmieniono 0.");
    EXPECT_TRUE(f.pg2->isVisibleTo(&f));
    EXPECT_EQ(f.pg2->value(), f.pg2->maximum());
    EXPECT_EQ(f.pg2->maximum(), 3);
    EXPECT_TRUE(f.STARTBUTTON->isEnabled());
    EXPECT_TRUE(f.BtnShowDoc->isEnabled());
    // The end box is the account: a warning naming the file not recognised.
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("lo_faktura.pdf")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, UiService::Icon::Warning);
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_ImportAppId='qzpdf2vat'"), 2);
    EXPECT_TRUE(data.LogLines().filter("Wybrano 3 pliki do importu").size() == 1);
    Screenshot(&f, "pdf2vat-window.png");

    // The memo still holds the first run's "ERR:" lines; a clean run shows no box.
    N3NetData third;
    third.nr = "FV/OKNO/3";
    Importuj(f, {Plik("c.pdf", BuildLayoutPdf({N3NetPage(third)}))});
    EXPECT_TRUE(f.LOG->toPlainText().contains("ERR:"));
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].text.startsWith("Przetwarzanie zakończone.")) << boxes[1].text.toStdString();
    EXPECT_EQ(boxes[1].icon, UiService::Icon::Information);
    EXPECT_FALSE(f.pg2->isVisibleTo(&f)) << "one file: no file bar";
    EXPECT_TRUE(data.LogLines().filter("Wybrano plik \"" + data.path() + "/c.pdf\" do importu").size() == 1);
}

TEST_F(Pdf2VatWindow, IssuerTextsAreSetInTheSettingsNotInTheProgram)
{
    // Invoices of four issuers whose printed texts are not the program's defaults.
    TPdfIssuerConstants nowe{"NIP 111-111-11-11", "NIP: 222-222-22-22", "ul. Nowa 1", "00-001 Warszawa",
                             "NIP: 333-333-33-33", "NIP: 444-444-44-44"};
    SetPdfIssuerConstants(nowe);
    GetEntraData ge;
    ge.nr = "FV/NOWA/1";
    N3NetData n3;
    n3.nr = "FV/NOWA/2";
    PlayData pl;
    pl.nr = "F/NOWA/3";
    TauronData ta;
    ta.nr = "P/NOWA/4";
    const QStringList pliki = {Plik("g.pdf", BuildLayoutPdf({GetEntraPage(ge)})),
                               Plik("n.pdf", BuildLayoutPdf({N3NetPage(n3)})),
                               Plik("p.pdf", BuildLayoutPdf({PlayPage(pl)})), Plik("t.pdf", BuildLayoutPdf(TauronPages(ta)))};
    SetPdfIssuerConstants(PdfIssuerDefaults());
    {
        TFrmPDF2Vat f;
        Open(f);
        // The settings panel shows every text with its default.
        ASSERT_TRUE(f.CFG->isVisibleTo(&f));
        for (const char* l : {"GetEntra.NIP=NIP 897-17-73-008", "N3Net.NIP=NIP: 899-27-66-777", "Play.Ulica=ul. Taśmowa 7",
                              "Play.KodMiasto=02-677 Warszawa", "Play.NIP=NIP: 951-21-20-077",
                              "Tauron.NIP=NIP: 676-23-08-209"})
            EXPECT_TRUE(f.CFG->toPlainText().split('\n').contains(l)) << l;
        Importuj(f, pliki);
        EXPECT_EQ(Memo(f).filter("ERR: Dokumentu NIE rozpoznano!").size(), 4);
        f.close();
    }
    // Three texts edited in the settings file...
    const QString cfg = DataDir + "/qz_pdf2vat.cfg";
    QFile plik(cfg);
    ASSERT_TRUE(plik.open(QIODevice::ReadOnly));
    QString tekst = QString::fromUtf8(plik.readAll());
    plik.close();
    tekst.replace("GetEntra.NIP=NIP 897-17-73-008", "GetEntra.NIP=NIP 111-111-11-11");
    tekst.replace("N3Net.NIP=NIP: 899-27-66-777", "N3Net.NIP=NIP: 222-222-22-22");
    tekst.replace("Play.Ulica=ul. Taśmowa 7\nPlay.KodMiasto=02-677 Warszawa\nPlay.NIP=NIP: 951-21-20-077",
                  "Play.Ulica=ul. Nowa 1\nPlay.KodMiasto=00-001 Warszawa\nPlay.NIP=NIP: 333-333-33-33");
    ASSERT_TRUE(plik.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plik.write(tekst.toUtf8());
    plik.close();

    TFrmPDF2Vat g;
    Open(g);
    // ...and the fourth typed into the panel.
    QString panel = g.CFG->toPlainText();
    panel.replace("Tauron.NIP=NIP: 676-23-08-209", QString());
    g.CFG->setPlainText(panel.trimmed());
    g.CFG->moveCursor(QTextCursor::End);
    QTest::keyClick(g.CFG, Qt::Key_Return);
    QTest::keyClicks(g.CFG, "Tauron.NIP=NIP: 444-444-44-44");
    // The invoices now print those tax ids: the suppliers have them too (the
    // seller found by the account must be the one the invoice names).
    Sql("update Kontrahenci set Knt_NipE='111-111-11-11' where Knt_Kod='ENERGIA'");
    Sql("update Kontrahenci set Knt_NipE='2222222222' where Knt_Kod='N3NET'");
    Sql("update Kontrahenci set Knt_NipE='333-333-33-33' where Knt_Kod='PLAY'");
    Sql("update Kontrahenci set Knt_NipE='4444444444' where Knt_Kod='TAURON'");
    Importuj(g, pliki);
    const QStringList memo = Memo(g);
    EXPECT_EQ(memo.filter("ERR: Dokumentu NIE rozpoznano!").size(), 0) << memo.join('\n').toStdString();
    // Each recognised: three imported, the TAURON layout read by its parser
    // (its first row points to an annex, which refuses it on its own ground).
    EXPECT_EQ(memo.filter("  Importowano zapis: ").size(), 3) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("ERR: Punkt poboru \"590243000000000001\" z załącznika").size(), 1);
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument in ('FV/NOWA/1', 'FV/NOWA/2', 'F/NOWA/3') "
                    "and VaN_ImportAppId='qzpdf2vat'"),
              3);
    // The element lines write amounts in the process-wide form, with ".".
    EXPECT_EQ(memo.filter("    Dodano Element: ").filter("VAT = \"141.91\"").size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("    Dodano Element: ").filter(QRegularExpression("VAT = \"[0-9]+,")).size(), 0);
    g.close();
    SetPdfIssuerConstants(PdfIssuerDefaults());
}

TEST_F(Pdf2VatWindow, PrzerwijStopsTheRunBetweenFiles)
{
    QStringList files;
    for (int i = 1; i <= 30; ++i) {
        PlayData d;
        d.nr = QString("F/STOP/%1").arg(i);
        files << Plik(QString("p%1.pdf").arg(i), BuildLayoutPdf({PlayPage(d)}));
    }
    TFrmPDF2Vat f;
    Open(f);
    bool clicked = false;
    QObject::connect(f.LOG, &QPlainTextEdit::textChanged, [&] {
        if (!clicked && f.LOG->toPlainText().count("  Importowano zapis: ") == 3) {
            clicked = true;
            QTimer::singleShot(0, [&] { QTest::mouseClick(f.STOPBUTTON, Qt::LeftButton); });
        }
    });
    Importuj(f, files);
    ASSERT_TRUE(clicked);
    const QStringList memo = Memo(f);
    EXPECT_TRUE(memo.contains("ERR: Przerwano na żądanie użytkownika"));
    const int imported = memo.filter("  Importowano zapis: ").size();
    EXPECT_GE(imported, 3);
    EXPECT_LE(imported, 4) << "stopped within one file";
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument like 'F/STOP/%'"), imported);
    // The account says the run was stopped, not that it ended.
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].text.startsWith("Przetwarzanie przerwane na żądanie użytkownika."));
    EXPECT_TRUE(f.STARTBUTTON->isEnabled());
}

TEST_F(Pdf2VatWindow, CancelledDialogSettingsAndTheMapAcrossShows)
{
    {
        TFrmPDF2Vat f;
        Open(f);
        f.CFG->setPlainText("ustawienie=1");
        f.MapaPlatnosci->setRowCount(0);  // the person cleared the map
        QTest::mouseClick(f.STARTBUTTON, Qt::LeftButton);  // and cancels the dialog
        EXPECT_EQ(f.STOPFLAGA(), 1);
        EXPECT_EQ(Memo(f).filter("Ret from OpenDialog").size(), 0);
        f.close();
    }
    EXPECT_TRUE(QFile::exists(QDir(DataDir).filePath("qz_pdf2vat.cfg")));
    EXPECT_FALSE(QFile::exists(QDir(DataDir).filePath("qz_plat.cfg"))) << "an empty map is not written";
    TFrmPDF2Vat g;
    Open(g);
    // The module's own line kept, the issuer texts added after it with their defaults.
    const QStringList linie = g.CFG->toPlainText().split('\n');
    EXPECT_EQ(linie.first(), "ustawienie=1");
    EXPECT_EQ(linie.mid(1), PdfIssuerMissingLines({}));
    EXPECT_EQ(g.MapaPlatnosci->rowCount(), 2) << "the default map stays";
}

TEST_F(Pdf2VatWindow, AMapThatCannotBeWrittenOnCloseIsLogged)
{
    // Something else holds the map file's name: the write fails.
    ASSERT_TRUE(QDir(DataDir).mkpath("qz_plat.cfg/x"));
    {
        TFrmPDF2Vat f;
        Open(f);
        f.close();
    }
    EXPECT_EQ(data.LogLines().filter("Błąd: nie udało się zapisać mapowania form płatności").size(), 1);
}

TEST_F(Pdf2VatWindow, ReaderLinesReachTheMemoAtTheTimerTick)
{
    TFrmPDF2Vat f;
    Open(f);
    f.LogLevel->setValue(7);
    f.cb_donotimport->setChecked(true);
    // The timer is held while the file is read, so that no tick falls
    // between the reader's last line and the look at the memo (a loaded
    // machine reads slower than the timer's half second).
    f.Timer1->stop();
    Importuj(f, {Fixture("kmd.pdf")});
    ASSERT_FALSE(f.PendingLog.isEmpty());
    EXPECT_TRUE(f.PendingLog.first().startsWith("["));
    EXPECT_TRUE(Memo(f).contains("Zablokowano import do Optimy!"));
    const QString last = f.PendingLog.last();
    ASSERT_FALSE(f.LOG->toPlainText().endsWith(last));
    f.Timer1->start();
    QTRY_VERIFY_WITH_TIMEOUT(f.PendingLog.isEmpty(), 2000);
    EXPECT_TRUE(f.LOG->toPlainText().endsWith(last));
    EXPECT_EQ(f.Timer1->interval(), 500);
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_ImportAppId='qzpdf2vat'"), 0);
}

TEST_F(Pdf2VatWindow, ShowingAPageDrawsItInThePreviewOpenedOnTheWay)
{
    TFrmPDF2Vat f;
    Open(f);
    f.cb_donotimport->setChecked(true);
    Importuj(f, {Fixture("n3net.pdf")});
    ASSERT_EQ(f.Podglad(), nullptr) << "never opened";
    f.cb_show->setChecked(true);
    f.cb_save->setChecked(true);
    f.LOG->clear();
    QTest::mouseClick(f.BtnShowDoc, Qt::LeftButton);
    ASSERT_NE(f.Podglad(), nullptr);
    EXPECT_TRUE(f.Podglad()->isVisible());
    const QImage& img = f.Podglad()->Obraz;
    ASSERT_FALSE(img.isNull());
    int dark = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (qGray(img.pixel(x, y)) < 128)
                ++dark;
    EXPECT_GT(dark, 100) << "the runs' texts are drawn";
    const QStringList memo = Memo(f);
    EXPECT_TRUE(memo.contains("Page: 001"));
    EXPECT_TRUE(memo.contains("mar_x:20 mar_y:20"));
    // The dump files carry the name of the file the listed reader read.
    EXPECT_TRUE(QFile::exists(QDir(LogDir).filePath("n3net.pdf_p001.log")));
    QTest::qWait(50);
    Screenshot(f.Podglad(), "pdf2vat-preview.png");
    // The button shows the same preview again.
    TPdfViewForm* first = f.Podglad();
    QTest::mouseClick(f.PdfPreviewBtn, Qt::LeftButton);
    EXPECT_EQ(f.Podglad(), first);
}

}  // namespace
