// The payroll allowance import window on a company made as "optima-sim init"
// makes it, driven through its controls; and the line reader's rules.
#include "core/codepages.h"
#include "mail_crm/payroll_forms.h"
#include "tests/mail_crm/crmpayroll_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

// KoniecMiesiaca gives 23:59:59.999 on the last day of the date's month. The cases cover the
// century rule (2000 leap, 1900 not) and both 31- and 30-day months.
TEST(KoniecMiesiaca, TheLastMillisecondOfTheMonth)
{
    struct Case {
        QDate d;
        const char* end;
    };
    const Case cases[] = {{QDate(2024, 2, 10), "2024-02-29 23:59:59.999"}, {QDate(2023, 2, 1), "2023-02-28 23:59:59.999"},
                          {QDate(2000, 2, 29), "2000-02-29 23:59:59.999"}, {QDate(1900, 2, 3), "1900-02-28 23:59:59.999"},
                          {QDate(2024, 12, 31), "2024-12-31 23:59:59.999"}, {QDate(2024, 4, 30), "2024-04-30 23:59:59.999"}};
    for (const Case& c : cases)
        EXPECT_EQ(KoniecMiesiaca(c.d).toString("yyyy-MM-dd HH:mm:ss.zzz"), c.end) << c.end;
}

// Amounts are kept in ten-thousandths: 450.50 gives 4505000 and .5 gives 5000. More digits round
// to four places: 1.23456 gives 12346, and -0.00005 gives -1. Fields are trimmed, and a quoted
// field may hold commas. Dates must be yyyy-MM-dd with two-digit month and day and must exist. An
// exponent, an empty amount, two points, letters or an oversized amount are refused.
TEST(CzytajLinieDodatku, DateAndAmountRules)
{
    struct Case {
        const char* line;
        bool ok;
        TCurrency kwota;
    };
    const Case cases[] = {
        {"P1,Premia,2024-02-10,450.50", true, 4505000}, {" P1 , Premia , 2024-02-10 , 12 ", true, 120000},
        {"P1,Premia,2024-02-10,-0.00005", true, -1},    {"P1,Premia,2024-02-10,.5", true, 5000},
        {"P1,Premia,2024-02-10,1.23456", true, 12346},  {"\"P1\",\"Pre,mia\",2024-02-10,1", true, 10000},
        {"P1,Premia,2024-02-30,1", false, 0},           {"P1,Premia,10-02-2024,1", false, 0},
        {"P1,Premia,2024-2-1,1", false, 0},             {"P1,Premia,2024-02-10,1e3", false, 0},
        {"P1,Premia,2024-02-10,", false, 0},            {"P1,Premia,2024-02-10,12.3.4", false, 0},
        {"P1,Premia,2024-02-10,abc", false, 0},         {"P1,Premia,2024-02-10,999999999999999", false, 0},
        // Polish number forms, quoted where they hold the field separator.
        {"P1,Premia,2024-02-10,\"1234,56\"", true, 12345600},
        {"P1,Premia,2024-02-10,\"1 234,56\"", true, 12345600},
        {"P1,Premia,2024-02-10,1 234.56", true, 12345600},
        {"P1,Premia,2024-02-10,\"1.234,56\"", true, 12345600},
    };
    // A fresh line and error string for each case. Every accepted line must also carry its month's
    // end, and every refused one a non-empty reason.
    for (const Case& c : cases) {
        TLiniaDodatku l;
        QString blad;
        EXPECT_EQ(CzytajLinieDodatku(QString::fromUtf8(c.line), l, blad), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(l.kwota, c.kwota) << c.line;
            EXPECT_EQ(l.koniec, KoniecMiesiaca(l.data));
        } else {
            EXPECT_FALSE(blad.isEmpty());
        }
    }
    TLiniaDodatku l;
    QString blad;
    // The quotes are stripped and the comma inside them stays part of the name.
    ASSERT_TRUE(CzytajLinieDodatku("\"P1\",\"Pre,mia\",2024-02-10,1", l, blad));
    EXPECT_EQ(l.nazwa, "Pre,mia");
}

class Dod4Prac : public CrmPayrollTest {
protected:
    void SetUp() override
    {
        CrmPayrollTest::SetUp();
        // Import files are written in their own folder under the test's data directory. Booked
        // files move from there into its "zaimportowane" subfolder.
        folder = data.path() + "/import";
        QDir().mkpath(folder);
        w = std::make_unique<TFrmDod4Prac>();
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        CrmPayrollTest::TearDown();
    }
    // The bytes are written unchanged, so each test sets its own BOM, line ends and code page.
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString p = folder + "/" + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    void Choose(const QString& kind)
    {
        const int i = w->lkRodzajDodatku->findText(kind);
        ASSERT_GE(i, 0) << kind.toStdString();
        w->lkRodzajDodatku->setCurrentIndex(i);
        // Emitted by hand because setCurrentIndex does not send activated, which runs the window's
        // choice of a kind.
        emit w->lkRodzajDodatku->activated(i);
    }
    void Import(const QString& path)
    {
        // Queues the path as the answer to the file dialog the start button opens. The scripted UI
        // gives it back in place of a real dialog.
        ui->fileAnswers << path;
        QTest::mouseClick(w->STARTBUTTON, Qt::LeftButton);
    }
    int Pra(const char* kod) { return Scalar("select PRA_PraId from CDN.PracKod where PRA_Kod = :k", {{"k", kod}}).toInt(); }
    int Dod(const char* kod, const QString& nazwa = QStringLiteral("Premia uznaniowa"))
    {
        // The highest allowance id of that name for the employee, i.e. the one inserted last.
        return Scalar("select max(DOD_DodId) from CDN.Dodatki where DOD_PraId = :p and DOD_Nazwa = :n",
                      {{"p", Pra(kod)}, {"n", nazwa}})
            .toInt();
    }
    int Hist() { return Count("select count(*) from CDN.DodatkiHist"); }
    // The message boxes shown (the file dialogs left out).
    QList<ScriptedUi::Shown> Messages() const
    {
        QList<ScriptedUi::Shown> m;
        for (const auto& s : ui->shown)
            if (s.kind == "message")
                m << s;
        return m;
    }

    QString folder;
    std::unique_ptr<TFrmDod4Prac> w;
};

TEST_F(Dod4Prac, TheWindowOffersTheKindsOfTheList)
{
    EXPECT_TRUE(w->windowTitle().startsWith("QZ: Dodatki Dla Pracownika"));
    QStringList kinds;
    for (int i = 0; i < w->lkRodzajDodatku->count(); ++i)
        kinds << w->lkRodzajDodatku->itemText(i);
    kinds.sort();
    // Exactly these four names are offered, compared after sorting because the combo's own order
    // is not tested.
    EXPECT_EQ(kinds, QStringList({"Dodatek funkcyjny", "Dodatek stażowy", "Dodatek za znajomość języków",
                                  "Premia uznaniowa"}))
        << "kind 1 is not an allowance of the list";
    // Starting with no kind chosen shows a single critical box and nothing else, such as a file
    // dialog.
    QTest::mouseClick(w->STARTBUTTON, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Uwaga! Nie wybrano rodzaju dodatku.");
    EXPECT_EQ(ui->shown[0].title, "Informacja");
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
}

TEST_F(Dod4Prac, InsertsUpdatesWithinTheMonthAndLeavesOtherMonthsAlone)
{
    // A January entry of 77 for P002 is added before the import. It must survive both runs
    // untouched.
    Exec("insert into CDN.DodatkiHist (DOH_DodId, DOH_TwpId, DOH_Nazwa, DOH_WaznyOd, DOH_WaznyDo, DOH_Wartosc1)"
         " values (:d, 68, 'Premia uznaniowa', '2024-01-15 00:00:00.000', '2024-01-31 23:59:59.999', 77)",
         {{"d", Dod("P002")}});
    // The same run twice: once plain UTF-8, once with a UTF-8 BOM before the header. The BOM must
    // not spoil the first header field.
    for (const QByteArray& bom : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(bom.isEmpty() ? "without BOM" : "with BOM");
        // Clears February and later so the second pass starts as the first did, keeping the
        // January entry.
        Exec("delete from CDN.DodatkiHist where DOH_WaznyOd >= '2024-02-01'");
        // P001 has two February lines: 100.50 from the 10th, then 200.25 from the 1st. They end as
        // one entry from the 1st to the month's end at 200.25.
        const QString p = File("premie.csv", bom + QString("kod,dodatek,od,kwota\r\n"
                                                           "P001,Premia uznaniowa,2024-02-10,100.50\r\n"
                                                           "P002,Premia uznaniowa,2024-02-01,300\r\n"
                                                           "P001,Premia uznaniowa,2024-02-01,200.25\r\n")
                                                       .toUtf8());
        Choose(QStringLiteral("Premia uznaniowa"));
        Import(p);
        // Memo1 ends with four lines, the number of lines in the file.
        EXPECT_EQ(w->Memo1->toPlainText().split('\n').size(), 4);
        TAdoQuery q(&conn);
        q.SetSQL("select * from CDN.DodatkiHist where DOH_DodId = :d order by DOH_DohId");
        q.SetParam("d", Dod("P001"));
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1) << "the second line of the month updates the entry\n"
                                      << w->LOG->toPlainText().toStdString();
        EXPECT_EQ(q.AsString("DOH_WaznyOd"), "2024-02-01 00:00:00.000");
        EXPECT_EQ(q.AsString("DOH_WaznyDo"), "2024-02-29 23:59:59.999");
        EXPECT_DOUBLE_EQ(q.AsFloat("DOH_Wartosc1"), 200.25);
        EXPECT_EQ(q.AsInteger("DOH_TwpId"), 68);
        EXPECT_EQ(q.AsString("DOH_Nazwa"), "Premia uznaniowa");
        // DOH_OkresOd is always written as 1900-01-01 and both operator columns as 1, whatever the
        // line holds.
        EXPECT_EQ(q.AsString("DOH_OkresOd"), "1900-01-01 00:00:00.000");
        EXPECT_EQ(q.AsInteger("DOH_OpeZalId"), 1);
        EXPECT_EQ(q.AsInteger("DOH_OpeModId"), 1);
        // P002 keeps January and gains February: two entries.
        EXPECT_EQ(Count("select count(*) from CDN.DodatkiHist where DOH_DodId = :d", {{"d", Dod("P002")}}), 2);
        EXPECT_EQ(Count("select count(*) from CDN.DodatkiHist where DOH_Wartosc1 = 77"
                        " and DOH_WaznyOd = '2024-01-15 00:00:00.000'"),
                  1);
        EXPECT_FALSE(QFileInfo::exists(p));
        // The first pass moves the file under its own name. On the second pass that name is taken,
        // so a premie_* name is accepted too.
        EXPECT_TRUE(QFileInfo::exists(folder + "/zaimportowane/premie.csv") ||
                    !QDir(folder + "/zaimportowane").entryList({"premie_*.csv"}).isEmpty());
        const QString log = w->LOG->toPlainText();
        EXPECT_TRUE(log.contains("Liczba pól: 4"));
        EXPECT_TRUE(log.contains("p.kod:Kowalski Jan"));
        EXPECT_TRUE(log.contains("Dodaję historię dodatku \"Premia uznaniowa\" dla pracownika \"Kowalski Jan\""));
        EXPECT_TRUE(log.contains("Aktualizuję historię dodatku \"Premia uznaniowa\" ["));
        EXPECT_TRUE(log.contains("Przeniesiono plik do katalogu: " + folder + "/zaimportowane"));
        EXPECT_FALSE(log.contains("Błąd")) << log.toStdString();
        // The progress bar is full after a completed run.
        EXPECT_EQ(w->PG->value(), w->PG->maximum());
        // The end box is the account of the run: three lines booked.
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_TRUE(Messages().last().text.startsWith("Przetwarzanie zakończone.")) << Messages().last().text.toStdString();
        EXPECT_EQ(Messages().last().icon, UiService::Icon::Information);
        // All three lines count as booked, the updating one included.
        EXPECT_EQ(w->Silnik().Rozliczenie.Zaksiegowane(), 3);
    }
    // The second file of the same name did not overwrite the first.
    EXPECT_EQ(QDir(folder + "/zaimportowane").entryList(QDir::Files).size(), 2);
}

TEST_F(Dod4Prac, TwoLinesOfOneEmployeeAndMonthUpdateTheMonthsEntry)
{
    // The later date second: the first entry starts before it and is still the month's.
    const QString p = File("kwiecien.csv", "kod,dodatek,od,kwota\n"
                                           "P001,Premia uznaniowa,2024-04-01,10.00\n"
                                           "P001,Premia uznaniowa,2024-04-15,20.00\n");
    Choose(QStringLiteral("Premia uznaniowa"));
    Import(p);
    // Rows joins a row's columns with '|'. The later line in the file sets both the start date and
    // the amount of the month's single entry.
    EXPECT_EQ(Rows("select DOH_WaznyOd, DOH_WaznyDo, DOH_Wartosc1 from CDN.DodatkiHist where DOH_DodId = :d",
                   {{"d", Dod("P001")}}),
              QStringList({"2024-04-15 00:00:00.000|2024-04-30 23:59:59.999|20"}))
        << w->LOG->toPlainText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(p));
}

// The second line of an employee's month replaces what the first one booked:
// both are booked, and the account (log line and end box) names the change.
TEST_F(Dod4Prac, AnUpdateOfTheMonthsEntryIsCountedAsChanged)
{
    Choose(QStringLiteral("Premia uznaniowa"));
    Import(File("czerwiec.csv", "kod,dodatek,od,kwota\n"
                                "P001,Premia uznaniowa,2024-06-01,100.00\n"
                                "P001,Premia uznaniowa,2024-06-15,150.00\n"));
    EXPECT_EQ(Rows("select DOH_WaznyOd, DOH_Wartosc1 from CDN.DodatkiHist where DOH_DodId = :d", {{"d", Dod("P001")}}),
              QStringList({"2024-06-15 00:00:00.000|150"}));
    const TRozliczenieImportu& r = w->Silnik().Rozliczenie;
    EXPECT_EQ(r.Zaksiegowane(), 2);
    EXPECT_EQ(r.Zmienione(), 1);
    ASSERT_EQ(r.ListaZmienionych().size(), 1);
    EXPECT_TRUE(r.ListaZmienionych()[0].Co.startsWith("wiersz 3")) << r.ListaZmienionych()[0].Co.toStdString();
    EXPECT_TRUE(r.ListaZmienionych()[0].Powod.contains("od 2024-06-01 w kwocie 100.00"))
        << r.ListaZmienionych()[0].Powod.toStdString();
    EXPECT_TRUE(w->LOG->toPlainText().contains(
        QStringLiteral("Rozliczenie importu: przeczytano 2, zaksięgowano 2, już były 0, odrzucono 0, zmieniono 1.")))
        << w->LOG->toPlainText().toStdString();
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().last().text.contains(QStringLiteral("Zaksięgowano ze zmianą: 1")))
        << Messages().last().text.toStdString();

    // A later file with another amount for the month changes the entry again; the same amount changes nothing.
    Import(File("czerwiec2.csv", "kod,dodatek,od,kwota\nP001,Premia uznaniowa,2024-06-15,175.00\n"));
    EXPECT_EQ(w->Silnik().Rozliczenie.Zaksiegowane(), 1);
    EXPECT_EQ(w->Silnik().Rozliczenie.Zmienione(), 1);
    Import(File("czerwiec3.csv", "kod,dodatek,od,kwota\r\nP001,Premia uznaniowa,2024-06-15,175.00\r\n"));
    EXPECT_EQ(w->Silnik().Rozliczenie.JuzBylo(), 1) << w->LOG->toPlainText().toStdString();
    EXPECT_EQ(w->Silnik().Rozliczenie.Zmienione(), 0);
}

TEST_F(Dod4Prac, ALineWithMoreFieldsThanTheHeaderFailsTheCheck)
{
    const int before = Hist();
    // An unquoted decimal comma splits the amount into two fields.
    const QString p = File("przecinek.csv", "kod,dodatek,od,kwota\n"
                                            "P002,Premia uznaniowa,2024-03-01,10\n"
                                            "P001,Premia uznaniowa,2024-03-01,1234,56\n");
    Choose(QStringLiteral("Premia uznaniowa"));
    Import(p);
    // The whole file is refused before any write: history unchanged, file still in place. Even the
    // valid first line counts as refused.
    EXPECT_EQ(Hist(), before);
    EXPECT_TRUE(QFileInfo::exists(p));
    const QString log = w->LOG->toPlainText();
    EXPECT_TRUE(log.contains("Błąd: wiersz 3 ma 5 pól, a nagłówek 4")) << log.toStdString();
    EXPECT_FALSE(log.contains("Przetwarzanie zakończone"));
    // Every line refused, the bad one with its reason.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."));
    EXPECT_TRUE(Messages()[0].text.contains("wiersz 3 ma 5 pól")) << Messages()[0].text.toStdString();
    EXPECT_EQ(Messages()[0].icon, UiService::Icon::Warning);
    EXPECT_EQ(w->Silnik().Rozliczenie.Odrzucone(), 2);
    EXPECT_EQ(w->Silnik().Rozliczenie.Zaksiegowane(), 0);

    // Quoted, the comma is the decimal one; the file may come from a spreadsheet in Windows-1250.
    const QString q = File("cp1250.csv", EncodeCodePage(QStringLiteral("kod,dodatek,od,kwota\r\n"
                                                                       "P001,Dodatek stażowy,2024-03-01,\"1 234,56\"\r\n"),
                                                        RowWindows1250));
    Choose(QStringLiteral("Dodatek stażowy"));
    Import(q);
    EXPECT_EQ(Rows("select DOH_Nazwa, DOH_Wartosc1 from CDN.DodatkiHist where DOH_DodId = :d",
                   {{"d", Dod("P001", QStringLiteral("Dodatek stażowy"))}}),
              QStringList({QStringLiteral("Dodatek stażowy|1234.56")}))
        << w->LOG->toPlainText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(q));
}

// Only the last line's kind differs from the chosen one, yet all three lines are refused. Every
// line is checked before anything is written.
TEST_F(Dod4Prac, AMismatchOnTheLastLineLeavesTheDatabaseAndTheFile)
{
    const int before = Hist();
    const QString p = File("zle.csv", "kod,dodatek,od,kwota\n"
                                      "P001,Premia uznaniowa,2024-03-01,10\n"
                                      "P002,Premia uznaniowa,2024-03-01,20\n"
                                      "P003,Dodatek funkcyjny,2024-03-01,30\n");
    Choose(QStringLiteral("Premia uznaniowa"));
    Import(p);
    EXPECT_EQ(Hist(), before);
    EXPECT_TRUE(QFileInfo::exists(p));
    EXPECT_TRUE(w->LOG->toPlainText().contains("Błąd: Dodatek w pliku niezgodny z: \"Premia uznaniowa\""));
    // Nothing booked, and the end box says why.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].text.contains("niezgodny z wybranym")) << Messages()[0].text.toStdString();
    EXPECT_EQ(w->Silnik().Rozliczenie.Odrzucone(), 3);
}

// Also far down a long file: the end box names the failing line's own
// reason, not only the lines refused with it.
TEST_F(Dod4Prac, AnUnknownOrCraftedEmployeeCodeFailsTheWholeFile)
{
    const int before = Hist();
    // Each pair is a code and the number of good lines before it. The second code contains a quote
    // and SQL text, and the log must name it whole as a code not found. With 14 good lines the
    // failing line sits far down the file.
    const QList<QPair<const char*, int>> przypadki = {{"NIEMA", 1}, {"X' or PRA_PraId='2", 1}, {"NIEMA", 14}};
    for (const auto& [kod, dobrych] : przypadki) {
        // Cleared so the count of messages covers this round only.
        ui->shown.clear();
        QByteArray tresc("kod,dodatek,od,kwota\n");
        // Good lines get amounts 10, 11 and so on, so none of them repeats another.
        for (int i = 0; i < dobrych; ++i)
            tresc += "P001,Premia uznaniowa,2024-03-01," + QByteArray::number(10 + i) + "\n";
        const QString p = File("p.csv", tresc + kod + ",Premia uznaniowa,2024-03-01,20\n");
        Choose(QStringLiteral("Premia uznaniowa"));
        Import(p);
        EXPECT_EQ(Hist(), before) << kod;
        EXPECT_TRUE(QFileInfo::exists(p));
        EXPECT_TRUE(w->LOG->toPlainText().contains("nie znaleziono pracownika o kodzie \"" + QString(kod) + "\""))
            << w->LOG->toPlainText().toStdString();
        ASSERT_EQ(Messages().size(), 1);
        EXPECT_TRUE(Messages()[0].text.contains("nie znaleziono pracownika o kodzie")) << Messages()[0].text.toStdString();
        EXPECT_EQ(Messages()[0].icon, UiService::Icon::Warning);
    }
}

// A file booked before books nothing again, also under another name, and
// says so; a file whose lines the months' entries hold already books none of
// them; the user's deleted entries let the same file come again.
TEST_F(Dod4Prac, ASecondRunBooksNothingAndSaysSo)
{
    const QByteArray text = "kod,dodatek,od,kwota\nP001,Premia uznaniowa,2024-05-01,10\nP002,Premia uznaniowa,2024-05-01,20\n";
    Choose(QStringLiteral("Premia uznaniowa"));
    Import(File("maj.csv", text));
    ASSERT_EQ(w->Silnik().Rozliczenie.Zaksiegowane(), 2) << w->LOG->toPlainText().toStdString();
    const int after = Hist();

    // The same bytes under another name.
    ui->shown.clear();
    // The same bytes under a new name are recognised as imported ("zaimportowano już"). Both lines
    // count as already there.
    Import(File("maj_kopia.csv", text));
    EXPECT_EQ(Hist(), after);
    EXPECT_EQ(w->Silnik().Rozliczenie.Zaksiegowane(), 0);
    EXPECT_EQ(w->Silnik().Rozliczenie.JuzBylo(), 2);
    EXPECT_TRUE(w->LOG->toPlainText().contains("zaimportowano już"));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].text.contains("Już były wcześniej (pominięte): 2")) << Messages()[0].text.toStdString();

    // Other bytes, the same lines: each month's entry holds them already.
    Import(File("maj_crlf.csv", QByteArray(text).replace("\n", "\r\n")));
    EXPECT_EQ(Hist(), after);
    EXPECT_EQ(w->Silnik().Rozliczenie.Zaksiegowane(), 0);
    EXPECT_EQ(w->Silnik().Rozliczenie.JuzBylo(), 2) << w->LOG->toPlainText().toStdString();

    // The entries deleted in the ERP: the first file comes again.
    Exec("delete from CDN.DodatkiHist where DOH_WaznyOd >= '2024-05-01'");
    // With the entries deleted, the identical bytes book again. History returns to its size after
    // the first import.
    Import(File("maj_znowu.csv", text));
    EXPECT_EQ(w->Silnik().Rozliczenie.Zaksiegowane(), 2) << w->LOG->toPlainText().toStdString();
    EXPECT_EQ(Hist(), after);
}

// Twins: two additions that share an employee's name, or an employee and a
// month, and differ in the employee, the kind or the month are two entries:
// each file books both, and the same bytes again book nothing.
TEST_F(Dod4Prac, TwinsOfNameKindAndMonthAreBookedApartAndOnceOnly)
{
    // A second "Kowalski Jan" (another code) with the allowances of the list.
    Exec("insert into CDN.PracKod (PRA_Kod, PRA_Nazwisko, PRA_Imie1, PRA_NazwiskoImie) values"
         " ('P004', 'Kowalski', 'Jan', 'Kowalski Jan')");
    for (const char* dod : {"Premia uznaniowa", "Dodatek funkcyjny"})
        Exec("insert into CDN.Dodatki (DOD_PraId, DOD_Nazwa) values (:p, :n)",
             {{"p", Pra("P004")}, {"n", QString::fromUtf8(dod)}});
    struct Przypadek {
        const char* nazwa;
        QStringList pliki;  // "kind|file content", imported in turn
        // Expected rows show the kind as the id DOH_TwpId stores.
        QStringList wpisy;  // DOH rows of the two employees afterwards: "code|kind|from|amount"
    };
    const QList<Przypadek> przypadki = {
        {"two employees of one name",
         {"Premia uznaniowa|kod,dodatek,od,kwota\nP001,Premia uznaniowa,2024-10-01,100\n"
          "P004,Premia uznaniowa,2024-10-01,100\n"},
         {"P001|68|2024-10-01|100", "P004|68|2024-10-01|100"}},
        {"one employee, two kinds of one month",
         {"Premia uznaniowa|kod,dodatek,od,kwota\nP004,Premia uznaniowa,2024-11-01,50\n",
          "Dodatek funkcyjny|kod,dodatek,od,kwota\nP004,Dodatek funkcyjny,2024-11-01,50\n"},
         {"P004|246|2024-11-01|50", "P004|68|2024-11-01|50"}},
        {"one employee, one kind, two months",
         {"Premia uznaniowa|kod,dodatek,od,kwota\nP001,Premia uznaniowa,2024-12-01,70\n"
          "P001,Premia uznaniowa,2025-01-01,70\n"},
         {"P001|68|2024-12-01|70", "P001|68|2025-01-01|70"}},
    };
    // Each import gets a new file name because booked files are moved away.
    int n = 0;
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Exec("delete from CDN.DodatkiHist");
        // Every case runs its files twice: the first pass books each line, the second books none
        // and leaves the rows as they were.
        for (int powtorka = 0; powtorka < 2; ++powtorka) {
            for (const QString& plik : c.pliki) {
                // The kind is the text before the first bar and the file content is all after it.
                // The content's own commas and line ends are untouched.
                const QString rodzaj = plik.section('|', 0, 0);
                const QByteArray tresc = plik.section('|', 1).toUtf8();
                // The newlines minus the header: "header\nA\nB\n" has 3, giving 2 data lines.
                const int linie = int(tresc.count('\n')) - 1;
                Choose(rodzaj);
                Import(File(QString("twin%1.csv").arg(++n), tresc));
                const TRozliczenieImportu& r = w->Silnik().Rozliczenie;
                // The account's lines and the window's log, attached to each failure.
                const std::string konto = (r.Linie().join('\n') + "\n" + w->LOG->toPlainText()).toStdString();
                // The first time every line is booked; the same bytes again book none.
                EXPECT_EQ(r.Zaksiegowane(), powtorka ? 0 : linie) << konto;
                EXPECT_EQ(r.JuzBylo(), powtorka ? linie : 0) << konto;
                EXPECT_EQ(r.Zmienione(), 0) << konto;
                EXPECT_EQ(r.Odrzucone(), 0) << konto;
            }
            // Sorted by code, kind id descending, then date, the order in which wpisy lists them.
            EXPECT_EQ(Rows("select p.PRA_Kod, h.DOH_TwpId, substr(h.DOH_WaznyOd, 1, 10), h.DOH_Wartosc1 from"
                           " CDN.DodatkiHist h join CDN.Dodatki d on d.DOD_DodId = h.DOH_DodId join CDN.PracKod p on"
                           " p.PRA_PraId = d.DOD_PraId order by p.PRA_Kod, h.DOH_TwpId desc, h.DOH_WaznyOd"),
                      c.wpisy);
        }
    }
}

TEST_F(Dod4Prac, OnlyTheHeaderMovesTheFileWithNothingWritten)
{
    const int before = Hist();
    // A header-only file writes no history but is still moved and ends as completed.
    const QString p = File("pusty.csv", "kod,dodatek,od,kwota\r\n");
    Choose(QStringLiteral("Dodatek stażowy"));
    Import(p);
    EXPECT_EQ(Hist(), before);
    EXPECT_FALSE(QFileInfo::exists(p));
    EXPECT_TRUE(QFileInfo::exists(folder + "/zaimportowane/pusty.csv"));
    EXPECT_TRUE(w->LOG->toPlainText().contains("Przetwarzanie zakończone"));
}

TEST_F(Dod4Prac, StopBetweenLinesWritesNothing)
{
    const int before = Hist();
    QByteArray text = "kod,dodatek,od,kwota\n";
    for (int i = 1; i <= 12; ++i)
        text += "P001,Premia uznaniowa,2023-" + QByteArray::number(i).rightJustified(2, '0') + "-01,1\n";
    const QString p = File("stop.csv", text);
    Choose(QStringLiteral("Premia uznaniowa"));
    // QTest::mouseClick delivers synchronously, so this zero timer fires only when the import lets
    // events through. The Stop click therefore lands mid-run.
    QTimer::singleShot(0, w.get(), [&] { QTest::mouseClick(w->STOPBUTTON, Qt::LeftButton); });
    Import(p);
    // Stopping between lines leaves no history and keeps the file in place.
    EXPECT_EQ(Hist(), before);
    EXPECT_TRUE(QFileInfo::exists(p));
    EXPECT_TRUE(w->LOG->toPlainText().contains("Przerwano na żądanie użytkownika..."));
}

// A disk that fills while the file is booked: nothing of it stays, the file
// stays where it was, and the end box is an error naming the disk and the
// lines not booked.
TEST_F(Dod4Prac, AFullDiskEndsTheRunInAnErrorBoxThatSaysWhatWasNotBooked)
{
    QByteArray text = "kod,dodatek,od,kwota\n";
    // Each line gets its own month from 1990 on: m=13 gives 1991-02-05 with 13.25, so all 400
    // lines are new entries.
    for (int m = 0; m < 400; ++m)
        text += QString("P001,Premia uznaniowa,%1-%2-05,%3.25\n").arg(1990 + m / 12).arg(m % 12 + 1, 2, 10, QChar('0')).arg(m).toUtf8();
    const QString p = File("pelny.csv", text);
    Choose(QStringLiteral("Premia uznaniowa"));
    const int przed = Hist();
    QSqlQuery limit(conn.Database());
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    // Caps the attached CDN database at its current size plus two pages. Writes soon fail with
    // SQLite's full-database error.
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt() + 2)));
    Import(p);
    // Lifts the cap again so later statements and teardown are not limited.
    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));

    const auto m = Messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(m[0].text.contains("Brak miejsca na dysku")) << m[0].text.toStdString();
    // All 400 lines read before the error are reported as not booked, and the history is back to
    // its earlier size.
    EXPECT_TRUE(m[0].text.contains("Nie zaksięgowano (przeczytane przed błędem): 400")) << m[0].text.toStdString();
    EXPECT_EQ(Hist(), przed);
    EXPECT_TRUE(QFileInfo::exists(p));
    // Start is enabled again after the error, so another run can begin.
    EXPECT_TRUE(w->STARTBUTTON->isEnabled());
}

TEST_F(Dod4Prac, FiveHundredLinesInOneRun)
{
    // 50 employees with the allowance, 10 months each: every line of a file
    // of many employees and months booked in one run (its speed is a
    // benchmark's matter, not this test's).
    conn.BeginUnit();
    for (int i = 0; i < 50; ++i) {
        // Codes E0000 to E0049: i padded to four digits.
        const QString kod = QString("E%1").arg(i, 4, 10, QChar('0'));
        Exec("insert into CDN.PracKod (PRA_Kod, PRA_NazwiskoImie) values (:k, :k)", {{"k", kod}});
        // The highest PRA_PraId is the employee inserted just before, who receives the allowance.
        Exec("insert into CDN.Dodatki (DOD_PraId, DOD_Nazwa) values ((select max(PRA_PraId) from CDN.PracKod),"
             " 'Dodatek funkcyjny')");
    }
    conn.CommitUnit();
    QByteArray text = "kod,dodatek,od,kwota\n";
    // m stays below 10, so the year is always 2020 and months run 01 to 10. Employee i gets amount
    // i.25.
    for (int m = 0; m < 10; ++m)
        for (int i = 0; i < 50; ++i)
            text += QString("E%1,Dodatek funkcyjny,%2-%3-05,%4.25\n")
                        .arg(i, 4, 10, QChar('0'))
                        .arg(2020 + m / 12)
                        .arg(m % 12 + 1, 2, 10, QChar('0'))
                        .arg(i)
                        .toUtf8();
    const QString p = File("duzy.csv", text);
    Choose(QStringLiteral("Dodatek funkcyjny"));
    Import(p);
    // 246 is the DOH_TwpId the twins test expects for "Dodatek funkcyjny". All 500 lines became
    // entries in a single run.
    EXPECT_EQ(Count("select count(*) from CDN.DodatkiHist where DOH_TwpId = 246"), 500);
    EXPECT_FALSE(QFileInfo::exists(p));
}

}  // namespace
