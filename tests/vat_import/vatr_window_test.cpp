// The VAT_R window used as a person uses it: the file chosen in the dialog,
// the register picked in the combo, "Importuj" and "Przerwij" clicked, and
// what the window then shows.
#include "common/dm.h"
#include "common/rozliczenie.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/db/sqlitecompat.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/support/readonly.h"
#include "tests/support/removed_folder.h"
#include "tests/testsupport.h"
#include "tests/vat_import/vatcontext_fixture.h"
#include "tests/vat_import/vatr_lines.h"
#include "vat_import/vatr2vat.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

class VatRWindowUse : public VatContextTest {
protected:
    QString WriteFile(int documents)
    {
        QList<QByteArray> lines;
        for (int i = 0; i < documents; ++i)
            lines << vatrtest::Linia(i + 1, "1234563218");
        const QString path = data.path() + "/vat_r.txt";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n") + "\r\n");
        return path;
    }
    int Committed(const QString& sql)
    {
        const QString raw = "w-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", raw);
            db.setDatabaseName(company.companyPath);
            EXPECT_TRUE(db.open());
            RegisterSqlServerCompat(db);
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            if (q.next())
                n = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(raw);
        return n;
    }
    QStringList Memo(TFrmVatR2VAT& f) { return f.Memo2->toPlainText().split('\n'); }
    // Opens the window, picks the file in the dialog and the register in the combo.
    void ChooseFile(TFrmVatR2VAT& f, const QString& path)
    {
        f.show();
        ui->fileAnswers << path;
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_EQ(f.Button2->text(), "Importuj");
        ASSERT_EQ(f.ed_wyb_plik->text(), path);
        ASSERT_EQ(f.cb_rej_pliku->count(), 1);
        f.cb_rej_pliku->setCurrentIndex(0);
    }

};

}  // namespace

TEST_F(VatRWindowUse, TwoThousandDocumentsShowTheirLinesAndAFullBar)
{
    TFrmVatR2VAT f;
    ChooseFile(f, WriteFile(2000));
    QList<int> seen;  // the bar's values while the run goes on
    QObject::connect(f.pg, &QProgressBar::valueChanged, [&](int v) {
        if (seen.isEmpty() || seen.last() != v)
            seen << v;
    });
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    const QStringList memo = Memo(f);
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 2000);
    EXPECT_TRUE(memo.contains("Wczytano plik. Ilość linii:2000"));
    EXPECT_EQ(memo.filter("...odnawiam sesję...").size(), 100);
    EXPECT_EQ(f.pg->maximum(), 2000);
    EXPECT_EQ(f.pg->value(), 2000);
    ASSERT_GT(seen.size(), 1000) << "the bar moves document by document";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_TRUE(ui->shown.last().text.startsWith("Przetwarzanie zakończone.\n\nPrzeczytano: 2000\nZaksięgowano: 2000\n"))
        << ui->shown.last().text.toStdString();
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 2000);
    EXPECT_EQ(data.LogLines().filter("Importowano dokument: ").size(), 2000);
    // docs/vatr-import-run.png is taken here (QZ_VATR_RUN_SCREENSHOT_PNG=path).
    const QString shot = qEnvironmentVariable("QZ_VATR_RUN_SCREENSHOT_PNG");
    if (!shot.isEmpty())
        f.grab().save(shot, "PNG");
}

TEST_F(VatRWindowUse, PrzerwijDuringARunStopsItAfterTheCurrentDocument)
{
    TFrmVatR2VAT f;
    ChooseFile(f, WriteFile(500));
    // The person clicks "Przerwij" once the memo shows the fifth document;
    // the click reaches the window through its event queue, as a real one does.
    bool clicked = false;
    QObject::connect(f.Memo2, &QPlainTextEdit::textChanged, [&] {
        if (!clicked && f.Memo2->toPlainText().count("Importowano dokument: ") == 5) {
            clicked = true;
            QTimer::singleShot(0, [&] { QTest::mouseClick(f.Button1, Qt::LeftButton); });
        }
    });
    // What the run had saved when the click reached the window (the data
    // module's connection sees the open batch).
    int savedAtClick = -1;
    QObject::connect(f.Button1, &QPushButton::clicked, [&] {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select count(*) as n from CDN.VatNag where VaN_Dokument like 'W/%'");
        q.Open();
        savedAtClick = q.Value("n").toInt();
    });
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    const QStringList memo = Memo(f);
    ASSERT_TRUE(clicked);
    // The stop's own line, then the run's account saying what was not reached.
    ASSERT_TRUE(memo.contains("Przerwano przetwarzanie na żądanie użytkownika."));
    EXPECT_GT(memo.indexOf(QRegularExpression("Rozliczenie importu: przeczytano .*")),
              memo.lastIndexOf("Przerwano przetwarzanie na żądanie użytkownika."))
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.last().startsWith("Przerwano na żądanie użytkownika: nie przetworzono ")) << memo.join('\n').toStdString();
    const int imported = memo.filter("Importowano dokument: ").size();
    EXPECT_GE(imported, 5);
    ASSERT_GE(savedAtClick, 5);
    EXPECT_LE(imported, savedAtClick + 1) << "stopped within one document";
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), imported);
    EXPECT_LT(f.pg->value(), 500);
    for (const auto& s : ui->shown)
        EXPECT_NE(s.text, "Przetwarzanie zakończone.") << "no closing box after a stop";
    // The next click starts a new run that imports the rest (the blocking
    // check skips what is already there).
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 500);
    EXPECT_EQ(Memo(f).filter("Pominięto zdublowany zapis:").size(), imported);
}

// The company's folder removed part way through a run (after the 40th
// document's line): no later document can be booked, so the run stops at
// the next one through the shared stop, without trying document after
// document. The box is an error that names the company's file and says
// what to do; the account counts the rest as not reached, none as refused.
TEST_F(VatRWindowUse, ACompanyFolderRemovedPartWayStopsTheRunAtOnce)
{
    TFrmVatR2VAT f;
    ChooseFile(f, WriteFile(1000));
    const QString folder = QFileInfo(company.companyPath).absolutePath();
    RemoveFolderAtLine usun(f.Memo2, folder, "Importowano dokument: ", 40);
    // The company is gone at the end: there is nothing left to check.
    sprawdzRegulyFirmy = false;
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    ASSERT_TRUE(usun.removed());
    const QStringList memo = Memo(f);
    ASSERT_EQ(ui->shown.size(), 1) << memo.join('\n').toStdString();
    const QString box = ui->shown[0].text;
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical) << box.toStdString();
    EXPECT_TRUE(box.startsWith("Import zatrzymany przez błąd:\n")) << box.toStdString();
    EXPECT_TRUE(box.contains("\"" + folder + "\" zniknął w trakcie pracy")) << box.toStdString();
    EXPECT_TRUE(box.contains("Odrzucono: 0\n")) << box.toStdString();
    EXPECT_TRUE(box.contains(" oraz dalsza część źródła")) << box.toStdString();
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat").size(), 0) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Import zatrzymany przez błąd: ").size(), 1);
    // Stopped at once: the document under way when the removal was found
    // is the one not booked, the rest of the file was not read. (The
    // removal came with the lines of a batch already committed.)
    TLiczbyRozliczenia r;
    const QStringList konto = memo.filter(QRegularExpression("^Rozliczenie importu: "));
    ASSERT_EQ(konto.size(), 1) << memo.join('\n').toStdString();
    ASSERT_TRUE(CzytajLinieRozliczenia(konto[0], r)) << konto[0].toStdString();
    EXPECT_LT(r.Przeczytano, 1000);
    EXPECT_EQ(r.Przeczytano - r.Zaksiegowano, 1) << konto[0].toStdString();
    EXPECT_EQ(r.Odrzucono, 0);
    EXPECT_EQ(memo.filter(QRegularExpression("^Importowano dokument: ")).size(), r.Zaksiegowano);
    EXPECT_TRUE(f.Button2->isEnabled());
}

TEST_F(VatRWindowUse, WithoutARegisterImportujWritesNothing)
{
    ctx.SetFiltr("VaN_Typ = 2");
    TFrmVatR2VAT f;
    ChooseFile(f, WriteFile(3));
    ASSERT_TRUE(f.KodRej->text().isEmpty());
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Nie ustawiono rejestru w Optimie.");
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_EQ(Memo(f).filter("Nie ustawiono rejestru w Optimie. Import nie został rozpoczęty.").size(), 1);
    EXPECT_EQ(Memo(f).filter("Importowano dokument: ").size(), 0);
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 0);
    // A register typed by the person is taken.
    QTest::keyClicks(f.KodRej, "SPRZ2");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%' and VaN_Rejestr = 'SPRZ2'"), 3);
}

// A disk without room part way: the window stays usable and ends in an error
// box that names the cause and what was not booked; the memo's account says
// the same, and what the memo calls imported is in the company.
TEST_F(VatRWindowUse, AFullDiskEndsTheRunInAnErrorBoxThatSaysWhatWasNotBooked)
{
    TFrmVatR2VAT f;
    ChooseFile(f, WriteFile(1000));
    DyskPelnyZa(40);
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown[0].text.contains("Brak miejsca na dysku")) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[0].text.contains("Nie zaksięgowano (przeczytane przed błędem): ")) << ui->shown[0].text.toStdString();
    const QStringList memo = Memo(f);
    // A batch the full disk rolled back logs its lines marked "(wycofano)".
    const int imported = memo.filter(QRegularExpression("^Importowano dokument: ")).size();
    EXPECT_GT(memo.filter(QRegularExpression("^\\(wycofano\\) Importowano dokument: ")).size(), 0);
    EXPECT_GT(imported, 0);
    EXPECT_LT(imported, 1000);
    EXPECT_EQ(memo.filter(QRegularExpression("^Rozliczenie importu: przeczytano \\d+, zaksięgowano " +
                                             QString::number(imported) + ",")).size(), 1)
        << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Import zatrzymany przez błąd: Brak miejsca na dysku").size(), 1);
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), imported);
    EXPECT_TRUE(f.Button2->isEnabled());

    // Room again: the next click books the rest, each document once.
    DyskWolny();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 1000);
}


// A company on a read-only share (its folder cannot be written): the run
// ends in an error box that says so in Polish, naming the folder and what to
// do, never in SQLite's English; nothing is booked.
TEST_F(VatRWindowUse, AReadOnlyCompanyFolderIsToldInPolishInTheEndBox)
{
    TFrmVatR2VAT f;
    ChooseFile(f, WriteFile(3));
    DM->AC.Close();  // the program opens the company anew, as a new call does
    const QString folder = QFileInfo(company.companyPath).absolutePath();
    {
        ReadOnly ro(folder);
        if (!ro.ok())
            GTEST_SKIP() << "cannot make " << folder.toStdString() << " read-only here";
        ui->shown.clear();
        QTest::mouseClick(f.Button2, Qt::LeftButton);
    }
    ASSERT_EQ(ui->shown.size(), 1);
    const QString box = ui->shown[0].text;
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(box.contains("Folder bazy danych \"" + folder + "\" jest tylko do odczytu")) << box.toStdString();
    EXPECT_TRUE(box.contains("Poproś administratora o prawo zapisu do tego folderu")) << box.toStdString();
    for (const char* angielski : {"unable to open", "database file", "readonly"})
        EXPECT_FALSE(box.contains(angielski)) << box.toStdString();
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 0);
    EXPECT_TRUE(f.Button2->isEnabled());
}

// A file refused whole is a run that read nothing: the window ends it with
// its account and a warning box naming the file and why, as every import
// ends, not with a log line alone.
TEST_F(VatRWindowUse, AFileRefusedWholeEndsWithItsAccountAndABox)
{
    const struct {
        const char* name;
        QByteArray content;
        QString reason;
    } cases[] = {
        {"empty", "", "plik jest pusty"},
        {"first line too short", "1,S1,25/03/01,25/03/01\r\n" + vatrtest::Linia(2, "1234563218") + "\r\n",
         "zbyt mało pól w pliku VAT_R (powinno być 64)"},
    };
    for (const auto& c : cases) {
        const QString path = data.path() + "/odrzucony_" + QString::number(&c - cases) + ".txt";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        TFrmVatR2VAT f;
        f.show();
        ui->shown.clear();
        ui->fileAnswers << path;
        QTest::mouseClick(f.Button2, Qt::LeftButton);

        ASSERT_EQ(ui->shown.size(), 2) << c.name;  // the open dialog, then the end box
        EXPECT_EQ(ui->shown[1].icon, UiService::Icon::Warning) << c.name;
        EXPECT_TRUE(ui->shown[1].text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."))
            << c.name << ": " << ui->shown[1].text.toStdString();
        EXPECT_TRUE(ui->shown[1].text.contains("Nie odczytano: plik \"" + path + "\": " + c.reason))
            << c.name << ": " << ui->shown[1].text.toStdString();
        const QStringList memo = Memo(f);
        EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 0, zaksięgowano 0, już były 0, odrzucono 0, "
                                  "zmieniono 0."))
            << c.name << ": " << memo.join('\n').toStdString();
        EXPECT_TRUE(memo.contains("Nie odczytano: plik \"" + path + "\": " + c.reason)) << c.name;
        EXPECT_EQ(f.cb_rej_pliku->count(), 0) << c.name;
        EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 0) << c.name;
    }
}

// The one rule for a NUL read from the file: in the number (a key) the
// document is refused; in the contractor's name it is cut, in the new
// contractor and the entry alike, and the document counted as changed; the
// end box shows no control character, the refused number's NUL as its picture.
TEST_F(VatRWindowUse, ANulRefusesAKeyFieldCutsANameAndNeverReachesTheBox)
{
    QByteArray nrZNul = vatrtest::Linia(2, "1234563218");
    nrZNul.replace("W/2", QByteArray("W/2\0X", 5));
    QByteArray nazwaZNul = vatrtest::Linia(3, "5260250274");
    nazwaZNul.replace("Firma 5260250274", QByteArray("Firma\0 ukryta", 13));
    const QString path = data.path() + "/vat_r_nul.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vatrtest::Linia(1, "1234563218") + "\r\n" + nrZNul + "\r\n" + nazwaZNul + "\r\n");
    file.close();
    TFrmVatR2VAT f;
    ChooseFile(f, path);
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    ASSERT_EQ(ui->shown.size(), 1);
    const QString box = ui->shown[0].text;
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(box.contains("Odrzucono: 1\nZaksięgowano ze zmianą: 1")) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("dokument \"W/2\u2400X\""))) << box.toStdString();
    for (const QChar ch : box)
        EXPECT_FALSE(ch != u'\n' && ch != u'\t' && ch.unicode() < 0x20) << "control character " << int(ch.unicode());
    EXPECT_TRUE(Memo(f).contains(
        "Rozliczenie importu: przeczytano 3, zaksięgowano 2, już były 0, odrzucono 1, zmieniono 1."))
        << Memo(f).join('\n').toStdString();
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 2);
    EXPECT_EQ(Committed("select count(*) from VatNag where instr(VaN_Dokument, char(0)) > 0 or "
                        "instr(VaN_KntNazwa1, char(0)) > 0"),
              0);
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where instr(Knt_Nazwa1, char(0)) > 0"), 0);
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Nazwa1 = 'Firma'"), 1);
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument = 'W/3' and VaN_KntNazwa1 = 'Firma'"), 1);
}

namespace {

// A statement on the company as another program (the ERP) runs it.
void ZmienFirme(const QString& companyPath, const QString& sql)
{
    const QString raw = "z-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", raw);
        db.setDatabaseName(companyPath);
        ASSERT_TRUE(db.open());
        RegisterSqlServerCompat(db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(raw);
}

// What a refused document's run shows: a warning box naming the refusal, in
// Polish, and no English or SQL words anywhere in it or the memo's account.
void SprawdzOdmowe(const QList<ScriptedUi::Shown>& shown, const QStringList& memo, const QStringList& slowa)
{
    ASSERT_FALSE(shown.isEmpty());
    const QString box = shown.last().text;
    EXPECT_EQ(shown.last().icon, UiService::Icon::Warning) << box.toStdString();
    EXPECT_TRUE(box.contains("Odrzucono: 1\n")) << box.toStdString();
    for (const QString& s : slowa)
        EXPECT_TRUE(box.contains(s)) << s.toStdString() << " in " << box.toStdString();
    const QString konto = memo.filter(QRegularExpression("^Rozliczenie importu: ")).join('\n');
    for (const char* obce : {"UNIQUE", "constraint", "SQL", "failed", "error", "no such"}) {
        EXPECT_FALSE(box.contains(obce, Qt::CaseInsensitive)) << obce << " in " << box.toStdString();
        EXPECT_FALSE(konto.contains(obce, Qt::CaseInsensitive)) << obce << " in " << konto.toStdString();
    }
}

}  // namespace

// A tax id the company holds only on an inactive contractor: the document is
// refused naming that contractor; it is neither booked on it nor given a
// second contractor of that tax id, whatever form the file writes it in.
TEST_F(VatRWindowUse, ATaxIdHeldOnlyByAnInactiveContractorRefusesTheDocumentNamingIt)
{
    ZmienFirme(company.companyPath,
               "insert into Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_Nieaktywny) "
               "values ('PIEKARNIA', 'Piekarnia', '7960003487', '796-000-34-87', 1)");
    const QString path = data.path() + "/vat_r_nieaktywny.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vatrtest::Linia(1, "796-000-34-87") + "\r\n" + vatrtest::Linia(2, "PL 7960003487") + "\r\n");
    file.close();
    TFrmVatR2VAT f;
    ChooseFile(f, path);
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    const QStringList memo = Memo(f);
    ASSERT_EQ(ui->shown.size(), 1) << memo.join('\n').toStdString();
    const QString box = ui->shown[0].text;
    EXPECT_TRUE(box.contains("Odrzucono: 2\n")) << box.toStdString();
    EXPECT_TRUE(box.contains("nieaktywny kontrahent \"PIEKARNIA\" (NIP 796-000-34-87)")) << box.toStdString();
    EXPECT_EQ(memo.filter("Dodano kontrahenta").size(), 0) << memo.join('\n').toStdString();
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod like 'VAT796%'"), 0);
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'W/%'"), 0);
}

// A tax id corrected in the company between two runs: the second run's
// contractor would take the code of the corrected one. The document is
// refused in Polish, naming the contractor that holds the code and its tax
// id; it is not booked on the contractor without data.
TEST_F(VatRWindowUse, ACodeTakenByACorrectedContractorRefusesTheDocumentNamingIt)
{
    const QString path = data.path() + "/vat_r_1.txt";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(vatrtest::Linia(1, "521-300-00-01") + "\r\n");
    }
    {
        TFrmVatR2VAT f;
        ChooseFile(f, path);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod = 'VAT5213000001'"), 1)
            << Memo(f).join('\n').toStdString();
    }
    ZmienFirme(company.companyPath, "update Kontrahenci set Knt_Nip = '5213000002', Knt_NipE = '5213000002', "
                                    "Knt_NipPelny = '5213000002' where Knt_Kod = 'VAT5213000001'");
    const QString drugi = data.path() + "/vat_r_2.txt";
    {
        QFile file(drugi);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(vatrtest::Linia(2, "521-300-00-01") + "\r\n");
    }
    TFrmVatR2VAT f;
    ChooseFile(f, drugi);
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);

    SprawdzOdmowe(ui->shown, Memo(f), {"kod \"VAT5213000001\" ma już w Optimie kontrahent \"VAT5213000001\" (NIP 5213000002)"});
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument = 'W/2'"), 0);
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod like 'VAT521%'"), 1);
}
