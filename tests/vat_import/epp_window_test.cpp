// The two EPP windows used as a person uses them: files chosen in the dialog,
// "Importuj" and "Przerwij" clicked, the receipts box ticked, and what the
// window then shows; the database read as another program would.
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "tests/vat_import/vatcontext_fixture.h"
#include "tests/vat_import/epp_support.h"
#include "vat_import/epp2vat.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace epptest;

namespace {

// The fixture's ui records every box and dialog shown, with its kind, title, text and icon, and
// queues the answers for the file dialogs. A click made with no queued answer acts as a cancelled
// dialog, as the first Subiekt test shows.
class EppWindowUse : public VatContextTest {
protected:
    // A sales file of `n` invoices numbered prefix/1.. (a new contractor every fifth).
    QString SalesFile(const QString& name, const QByteArray& prefix, int n)
    {
        QList<Document> docs;
        // Contractor NIPs come from 10000 + i / 5. For n = 12, i = 1..4 share 774010000, i = 5..9
        // share 774010001 and i = 10..12 share 774010002, so there are three contractors. Version
        // 1.05.4 is one the header check accepts.
        for (int i = 1; i <= n; ++i)
            docs << Document{Doc("FS", prefix + "/" + QByteArray::number(i),
                                 "77400" + QByteArray::number(10000 + i / 5)),
                             {Rate("23.00", "100.00", "23.00")}};
        const QString path = data.path() + "/" + name;
        Write(path, File(docs, Info("1.05.4")));
        return path;
    }
    // The sqlite3 shell runs as a separate process on the company file, so it sees only committed
    // rows.
    QStringList Sql(const QString& sql) { return Shell(company.companyPath, sql); }
    int Count(const QString& where)
    {
        // Reads the first output row. When there is no output, value(0) is empty and toInt gives
        // 0. When there is only an error, it is the "ERR:" row, which also gives 0.
        return Sql("select count(*) from VatNag where " + where).value(0).toInt();
    }
    static QStringList Memo(const TVatImportForm& f) { return f.Memo2->toPlainText().split('\n'); }
    // Clicks "Przerwij" (through the event queue, as a person's click
    // arrives) once the memo holds `n` lines containing `text` after `after`.
    static void PrzerwijAt(TVatImportForm& f, const QString& after, const QString& text, int n, bool* clicked)
    {
        // Rechecks on each memo change. It counts text only after the first occurrence of after
        // (the whole memo if after is empty), and waits while after has not appeared yet. It fires
        // when the count equals n, once, guarded by *clicked. The click is queued with a zero
        // timer, so it arrives between steps of a run that processes events, not inside this
        // handler.
        QObject::connect(f.Memo2, &QPlainTextEdit::textChanged, &f, [&f, after, text, n, clicked] {
            if (*clicked)
                return;
            const QString memo = f.Memo2->toPlainText();
            const int from = after.isEmpty() ? 0 : memo.indexOf(after);
            if (from >= 0 && memo.mid(from).count(text) == n) {
                *clicked = true;
                QTimer::singleShot(0, &f, [&f] { QTest::mouseClick(f.Button1, Qt::LeftButton); });
            }
        });
    }
    bool Shown(const QString& text) const
    {
        // True if any recorded box had exactly this text.
        for (const auto& s : ui->shown)
            if (s.text == text)
                return true;
        return false;
    }

};

// ---------------------------------------------------------------------------
// Subiekt GT

TEST_F(EppWindowUse, SubiektFileThenASecondOneInThePurchaseRegister)
{
    // The filter names the ZAKUP register, which the window shows in KodRej.
    ctx.SetFiltr("VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'");
    TFrmSgt2VAT f;
    f.show();
    EXPECT_TRUE(f.windowTitle().startsWith("Import rejestru VAT z pliku EPP Subiekta GT")) << f.windowTitle().toStdString();
    EXPECT_EQ(f.KodRej->text(), "ZAKUP");
    EXPECT_TRUE(ui->shown.isEmpty());
    ui->fileAnswers << FixturePath("epp/sgt_cp1250.epp");
    // Button2 opens the file dialog and runs the import at once, so the dialog is shown[0] and the
    // closing box is last.
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown[0].kind, "open");
    EXPECT_EQ(ui->shown[0].title, "Import pliku EPP z Subiekta GT do rejestru VAT Comarch Optima");
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone.\n\nPrzeczytano: 3\nZaksięgowano: 3\n"))
        << ui->shown.last().text.toStdString();
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information);
    QStringList memo = Memo(f);
    EXPECT_EQ(memo.first(), "Wczytuję plik danych \"" + FixturePath("epp/sgt_cp1250.epp") + "\"...");
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 3);
    EXPECT_EQ(f.pg->value(), f.pg->maximum());
    EXPECT_EQ(Count("VaN_Rejestr = 'ZAKUP' and VaN_Dokument not like 'BO/%'"), 3);

    ui->shown.clear();
    ui->fileAnswers << FixturePath("epp/sgt_cp852.epp");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone.\n")) << ui->shown.last().text.toStdString();
    // The second fixture adds three more purchase documents, all numbered B/, which brings the
    // total to 6.
    EXPECT_EQ(Count("VaN_Rejestr = 'ZAKUP' and VaN_Dokument not like 'BO/%'"), 6);
    EXPECT_EQ(Count("VaN_Dokument like 'B/%'"), 3);
    // The log of the run holds what the memo shows.
    EXPECT_EQ(data.LogLines().filter("Importowano dokument: ").size(), 6);

    // A cancelled dialog does nothing.
    const int lines = Memo(f).size();
    // Nothing is queued for the dialog, so this click cancels it: only the open dialog is
    // recorded, and the memo does not grow.
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(Memo(f).size(), lines);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].kind, "open");
}

// A disk without room part way: the run ends through the same stop as
// every VAT import - an error box naming the cause, the account saying
// what was booked and that the rest of the file was not read - and each
// document is counted once (nothing "unaccounted").
TEST_F(EppWindowUse, SubiektOnAFullDiskEndsInTheSharedStop)
{
    const QString file = SalesFile("duzy.epp", "P", 1000);
    TFrmSgt2VAT f;
    f.show();
    // Set after the window is shown and before the import starts, so the run begins with a working
    // disk.
    DyskPelnyZa(40);
    ui->shown.clear();
    ui->fileAnswers << file;
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    ASSERT_EQ(ui->shown.size(), 2);  // the file dialog, then the end box
    const QString box = ui->shown[1].text;
    EXPECT_EQ(ui->shown[1].icon, UiService::Icon::Critical);
    EXPECT_TRUE(box.startsWith("Import zatrzymany przez błąd:\nBrak miejsca na dysku")) << box.toStdString();
    EXPECT_TRUE(box.contains("Nie zaksięgowano (przeczytane przed błędem): ")) << box.toStdString();
    EXPECT_TRUE(box.contains(" oraz dalsza część źródła")) << box.toStdString();
    EXPECT_FALSE(box.contains("Nierozliczone")) << box.toStdString();
    const QStringList memo = Memo(f);
    EXPECT_EQ(memo.filter("Import zatrzymany przez błąd: Brak miejsca na dysku").size(), 1);
    EXPECT_EQ(memo.filter("Nierozliczono").size(), 0) << memo.join('\n').toStdString();
    // Some but not all of the 1000 documents were committed. The memo's account must state that
    // same number as booked, so the account agrees with the database.
    const int booked = Count("VaN_Dokument like 'P/%'");
    EXPECT_GT(booked, 0);
    EXPECT_LT(booked, 1000);
    EXPECT_EQ(memo.filter(QRegularExpression("^Rozliczenie importu: przeczytano \\d+, zaksięgowano " +
                                             QString::number(booked) + ",")).size(), 1)
        << memo.join('\n').toStdString();
    // Button2 is enabled again after the stop, which the retry below relies on.
    EXPECT_TRUE(f.Button2->isEnabled());

    // Room again: the next click books the rest, each document once.
    DyskWolny();
    ui->fileAnswers << file;
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(Count("VaN_Dokument like 'P/%'"), 1000);
    EXPECT_EQ(Sql("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'P/%'").value(0), "1000");
}

TEST_F(EppWindowUse, SubiektPrzerwijStopsAfterTheCurrentDocument)
{
    const QString file = SalesFile("s.epp", "W", 400);
    TFrmSgt2VAT f;
    f.show();
    bool clicked = false;
    // The click is queued once the fifth "Importowano dokument: " line appears.
    PrzerwijAt(f, QString(), "Importowano dokument: ", 5, &clicked);
    // What the run had saved when the click reached the window (the data
    // module's connection sees the open batch).
    int savedAtClick = -1;
    // This runs when the queued click reaches Button1. It counts W/ rows through the data module's
    // connection, which per the note above also sees the open batch.
    QObject::connect(f.Button1, &QPushButton::clicked, [&] {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select count(*) as n from CDN.VatNag where VaN_Dokument like 'W/%'");
        q.Open();
        savedAtClick = q.Value("n").toInt();
    });
    ui->fileAnswers << file;
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_TRUE(clicked);
    const QStringList memo = Memo(f);
    // The stop's own line, then the run's account saying what was not reached.
    ASSERT_TRUE(memo.contains("Przerwano przetwarzanie na żądanie użytkownika."));
    // The account line must come after the last stop line.
    EXPECT_GT(memo.indexOf(QRegularExpression("Rozliczenie importu: przeczytano .*")),
              memo.lastIndexOf("Przerwano przetwarzanie na żądanie użytkownika."))
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.last().startsWith("Przerwano na żądanie użytkownika: nie przetworzono ")) << memo.join('\n').toStdString();
    const int imported = memo.filter("Importowano dokument: ").size();
    EXPECT_GE(imported, 5);
    ASSERT_GE(savedAtClick, 5);
    // At most one document more than was saved when the click arrived, so the run stops within the
    // document in hand.
    EXPECT_LE(imported, savedAtClick + 1) << "stopped within one document";
    EXPECT_EQ(Count("VaN_Dokument like 'W/%'"), imported);
    // The progress bar stays short of its maximum after a stop.
    EXPECT_LT(f.pg->value(), f.pg->maximum());
    EXPECT_FALSE(Shown("Przetwarzanie zakończone.")) << "no closing box after a stop";
}

TEST_F(EppWindowUse, SubiektWithoutARegisterWarnsAndChoosesNoFile)
{
    // The filter names no register, so the window warns as soon as it is shown.
    ctx.SetFiltr("VaN_Typ = 1");
    TFrmSgt2VAT f;
    f.show();
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Nie ustawiono rejestru VAT w Optimie.");
    ui->shown.clear();
    // Without a register, Button2 shows a warning instead of the file dialog; no "open" entry is
    // recorded.
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Nie ustawiono rejestru...");
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
}

TEST_F(EppWindowUse, SubiektLogsAMapThatCannotBeSavedOnClose)
{
    // The map's file cannot be written: its name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(TMapaPlatnosci::DefaultPath()));
    {
        TFrmSgt2VAT f;
        f.show();
        f.close();
    }
    // The block above ends f's life before the log is read, so whatever close or destruction
    // logged is present. Exactly one error line naming the path is expected.
    const QStringList lines = data.LogLines().filter("Błąd: zapiu pliku \"" + TMapaPlatnosci::DefaultPath() + "\". Opis błędu: \"");
    EXPECT_EQ(lines.size(), 1);
}

// ---------------------------------------------------------------------------
// PetroRetail/Lotos

TEST_F(EppWindowUse, LotosThreeFilesWithARefusedOneInTheMiddle)
{
    TFrmLotos2VAT f;
    f.show();
    EXPECT_EQ(f.windowTitle().left(47), "Import plików PetroRetail/Lotos do rejestru VAT");
    EXPECT_FALSE(f.btnImportSingle->isVisible());
    EXPECT_EQ(f.btnImportAll->text(), "Importuj");
    // A run that took files up again and again would never end: stop it.
    QObject::connect(f.Memo2, &QPlainTextEdit::textChanged, &f, [&f] {
        if (f.Memo2->toPlainText().count("Wczytuję plik danych") > 10)
            f.Engine().STOPFLAGA = 1;
    });
    const QStringList files = {FixturePath("epp/lotos_1.epp"), FixturePath("epp/lotos_bad.epp"),
                               FixturePath("epp/lotos_3.epp")};
    ui->filesAnswers << files;
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    const QStringList memo = Memo(f);
    // Each of the three files is loaded once. The refused middle file is logged with its header
    // message and removed from the list, and the list ends empty.
    EXPECT_EQ(memo.filter("Wczytuję plik danych").size(), 3);
    EXPECT_TRUE(f.pliki->toPlainText().isEmpty()) << f.pliki->toPlainText().toStdString();
    EXPECT_TRUE(memo.contains("Przetwarzanie pliku \"" + files[0] + "\" zakończone."));
    EXPECT_TRUE(memo.contains("Nieznana wersja (1.06) nagłówka pliku EPP. Wymagana aktualizacja modułu QZ."));
    EXPECT_TRUE(memo.contains("Pominięto plik \"" + files[1] + "\" - usunięto go z listy plików."));
    EXPECT_TRUE(memo.contains("Przetwarzanie pliku \"" + files[2] + "\" zakończone."));
    EXPECT_LT(memo.indexOf("Przetwarzanie pliku \"" + files[0] + "\" zakończone."),
              memo.indexOf("Przetwarzanie pliku \"" + files[2] + "\" zakończone."));
    EXPECT_EQ(Count("VaN_Dokument like '%/L/2025'"), 4);
    EXPECT_EQ(Count("VaN_Dokument like '%/M/2025'"), 2);
    EXPECT_EQ(Count("VaN_Dokument like '%/X/2025'"), 0);
    EXPECT_EQ(f.pg->value(), f.pg->maximum());
    // The run of the three files ends as every VAT import ends: its account
    // in the memo, and the end box, a warning naming the file not read.
    EXPECT_EQ(memo.filter(QRegularExpression("^Rozliczenie importu: przeczytano \\d+, zaksięgowano 6, już były 0, "
                                             "odrzucono 0, zmieniono 0\\.$"))
                  .size(),
              1)
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.contains("Nie odczytano: plik \"" + files[1] +
                              "\": nagłówek pliku EPP nie do odczytania (szczegóły w logu)"));
    ASSERT_EQ(ui->shown.size(), 2);  // the file dialog, then the end box
    EXPECT_EQ(ui->shown[1].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[1].text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."))
        << ui->shown[1].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Zaksięgowano: 6")) << ui->shown[1].text.toStdString();
    // The log holds a single account for the whole three-file run, not one per file.
    EXPECT_EQ(data.LogLines().filter("Rozliczenie importu: ").size(), 1);

    // Files that all go through: the plain end box, the account of this run alone.
    ui->shown.clear();
    // The account of this run reads 4 and 4, so the counts of the earlier run are not carried
    // over.
    ui->filesAnswers << QStringList{SalesFile("d.epp", "D", 4)};
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_EQ(ui->shown[1].icon, UiService::Icon::Information);
    EXPECT_TRUE(ui->shown[1].text.startsWith("Przetwarzanie zakończone.\n\nPrzeczytano: 4\nZaksięgowano: 4\n"))
        << ui->shown[1].text.toStdString();
    EXPECT_EQ(Memo(f).filter("Rozliczenie importu: przeczytano 4, zaksięgowano 4, już były 0, odrzucono 0, "
                             "zmieniono 0.").size(),
              1);
}

TEST_F(EppWindowUse, LotosPrzerwijInTheSecondFileThenASecondRun)
{
    const QStringList files = {SalesFile("a.epp", "A", 12), SalesFile("b.epp", "B", 30), SalesFile("c.epp", "C", 5)};
    TFrmLotos2VAT f;
    f.show();
    bool clicked = false;
    // The count starts only after the second file's load line, so the click follows the seventh B/
    // import.
    PrzerwijAt(f, "Wczytuję plik danych \"" + files[1], "Importowano dokument: ", 7, &clicked);
    ui->filesAnswers << files;
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(Memo(f).contains("Przerwano przetwarzanie na żądanie użytkownika."));
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie przerwane na żądanie użytkownika."))
        << ui->shown.last().text.toStdString();
    // The finished first file has left the list. The interrupted file stays at its head, with the
    // untouched third file after it.
    EXPECT_EQ(f.pliki->toPlainText().split('\n'), (QStringList{files[1], files[2]}));
    const int b = Count("VaN_Dokument like 'B/%'");
    // Seven B/ rows were imported before the click, and at most one more after it, so 7 or 8.
    EXPECT_GE(b, 7);
    EXPECT_LE(b, 8);
    EXPECT_EQ(Count("VaN_Dokument like 'A/%'"), 12);
    EXPECT_EQ(Count("VaN_Dokument like 'C/%'"), 0);

    // The next click (no new file chosen) takes the interrupted file up where it stopped.
    f.Memo2->clear();
    // No answer is queued, so the dialog is cancelled and the run works from the remaining list.
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    const QStringList memo = Memo(f);
    EXPECT_TRUE(memo.contains("Wznawiam import pliku \"" + files[1] + "\": pomijam " + QString::number(b) +
                              " dokumentów zaimportowanych przed przerwaniem."))
        << memo.join('\n').toStdString();
    // It skips the b documents already in, then imports the rest of B and all of C. For b = 7 that
    // is 23 + 5 = 28.
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 30 - b + 5);
    EXPECT_TRUE(f.pliki->toPlainText().isEmpty());
    // 12 + 30 + 5 = 47, and the 30 distinct B/ numbers show that none went in twice.
    EXPECT_EQ(Count("VaN_Dokument like 'A/%' or VaN_Dokument like 'B/%' or VaN_Dokument like 'C/%'"), 47);
    EXPECT_EQ(Sql("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'B/%'").value(0), "30");
}

TEST_F(EppWindowUse, LotosReceiptsBoxAndOddLinesOfTheFileList)
{
    TFrmLotos2VAT f;
    f.show();
    // The click is aimed at the left end of the box, half way down its height.
    QTest::mouseClick(f.ck_no_pa, Qt::LeftButton, {}, QPoint(6, f.ck_no_pa->height() / 2));
    ASSERT_TRUE(f.ck_no_pa->isChecked());
    // An empty line and the same file twice in the list.
    const QString one = FixturePath("epp/lotos_1.epp");
    // An empty first line, then the same fixture twice. Both odd lines are reported in the memo
    // and dropped from the list.
    f.pliki->setPlainText("\n" + one + "\n" + one);
    // An empty answer adds no files, so the run uses the list as set.
    ui->filesAnswers << QStringList();
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    const QStringList memo = Memo(f);
    EXPECT_TRUE(memo.contains("Pominięto pusty wiersz listy plików."));
    EXPECT_TRUE(memo.contains("Plik \"" + one + "\" był już importowany w tym przebiegu - usunięto go z listy plików."));
    EXPECT_TRUE(f.pliki->toPlainText().isEmpty());
    EXPECT_EQ(Count("VaN_Dokument like '%/L/2025'"), 3);
    EXPECT_EQ(Count("VaN_Dokument like 'PA%'"), 0);

    // Unticked, the receipts go in as well.
    QTest::mouseClick(f.ck_no_pa, Qt::LeftButton, {}, QPoint(6, f.ck_no_pa->height() / 2));
    ui->filesAnswers << QStringList{FixturePath("epp/lotos_3.epp")};
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    // Once unticked, the PA receipt from the third fixture is booked.
    EXPECT_EQ(Count("VaN_Dokument = 'PA 1/M/2025'"), 1);
}

TEST_F(EppWindowUse, LotosLostConnectionKeepsTheFileAtTheHead)
{
    const QString file = SalesFile("a.epp", "K", 8);
    TFrmLotos2VAT f;
    f.show();
    const QString moved = company.companyPath + ".przeniesiona";
    bool gone = false;
    QObject::connect(f.Memo2, &QPlainTextEdit::textChanged, &f, [&] {
        // After the third import, the company file is moved away once, and the run loses its
        // database part way through.
        if (!gone && f.Memo2->toPlainText().count("Importowano dokument: ") == 3) {
            gone = true;
            QFile::rename(company.companyPath, moved);
        }
    });
    ui->filesAnswers << QStringList{file};
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    ASSERT_TRUE(gone);
    // Moved back before any check, so Count and the next run can open the file again.
    ASSERT_TRUE(QFile::rename(moved, company.companyPath));
    EXPECT_TRUE(Memo(f).contains("Przerwano import pliku: utracono połączenie z bazą danych firmy."));
    // Four documents were read but only three booked, because the fourth was in hand when the
    // connection went.
    EXPECT_EQ(Memo(f).filter("Rozliczenie importu: przeczytano 4, zaksięgowano 3,").size(), 1)
        << Memo(f).join('\n').toStdString();
    // The file stays at the head of the list for the next click.
    EXPECT_EQ(f.pliki->toPlainText(), file);
    EXPECT_EQ(Count("VaN_Dokument like 'K/%'"), 3);

    // A second click, with no new file chosen, books the other five. Eight distinct K/ numbers
    // show that nothing went in twice.
    QTest::mouseClick(f.btnImportAll, Qt::LeftButton);
    EXPECT_TRUE(f.pliki->toPlainText().isEmpty());
    EXPECT_EQ(Count("VaN_Dokument like 'K/%'"), 8);
    EXPECT_EQ(Sql("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'K/%'").value(0), "8");
}

}  // namespace
