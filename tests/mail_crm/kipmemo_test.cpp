// The payout-category memo window on a company made as "optima-sim init"
// makes it: remember, change, restore, through the window's controls.
#include "core/codepages.h"
#include "core/globals.h"
#include "mail_crm/payroll_forms.h"
#include "tests/mail_crm/crmpayroll_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Checks the memo line reader against the cases below. Its result is the number of bar-separated
// fields found, and the fields it does not reach stay empty. The writer must also be its exact
// inverse.
TEST(CzytajKipMemo, SplitAtTheBarsNoBackslashEscapes)
{
    // One input line, the field count the reader must return, and the five fields it must fill, in
    // the order lplId, nazwa, praId, katId, katOpis.
    struct Case {
        const char* line;
        int n;
        TKipMemoLinia want;
    };
    // An empty line gives 0 and "1|x" gives 2, with the rest left empty. Ids are trimmed; names
    // and descriptions keep their blanks. An escaped bar becomes one bar, a doubled backslash one
    // backslash, and \r and \n become CR and LF, while a backslash before a quote, or before "d"
    // in a path, stays as it is. A bar past the fifth field stays inside the description.
    const Case cases[] = {
        {"12|Premia uznaniowa|3|5|Wynagrodzenia", 5, {"12", "Premia uznaniowa", "3", "5", "Wynagrodzenia"}},
        {"12|Premia 'świąteczna'|3||", 5, {"12", "Premia 'świąteczna'", "3", "", ""}},
        // Ids are numbers; the texts come back with their blanks.
        {" 7 | A | 1 | 2 | B ", 5, {"7", " A ", "1", "2", " B "}},
        {"1|x", 2, {"1", "x", "", "", ""}},
        {"", 0, {"", "", "", "", ""}},
        {"12|Premia|3|5|Premie – żółte\\|kwartalne", 5, {"12", "Premia", "3", "5", "Premie – żółte|kwartalne"}},
        {"12|A\\\\B|3|5|\\\"x\\\" \\r\\n", 5, {"12", "A\\B", "3", "5", "\\\"x\\\" \r\n"}},
        // Written by an earlier version, without escapes: a bar in the
        // description stays in it; other backslashes are kept.
        {"12|Premia|3|5|Premie – żółte|kwartalne", 5, {"12", "Premia", "3", "5", "Premie – żółte|kwartalne"}},
        {"12|C:\\dane\\x|3|5|\"cytat\"", 5, {"12", "C:\\dane\\x", "3", "5", "\"cytat\""}},
    };
    // A fresh TKipMemoLinia for each case, so a field a short line leaves unset shows as empty and
    // never as the previous case's value.
    for (const Case& c : cases) {
        TKipMemoLinia l;
        EXPECT_EQ(CzytajKipMemo(QString::fromUtf8(c.line), l), c.n) << c.line;
        // Comparing the fields as one QStringList prints all five side by side when a case fails.
        EXPECT_EQ(QStringList({l.lplId, l.nazwa, l.praId, l.katId, l.katOpis}),
                  QStringList({c.want.lplId, c.want.nazwa, c.want.praId, c.want.katId, c.want.katOpis}))
            << c.line;
    }
    // The writer joins the fields with bars in field order, so an empty katId gives two bars in a
    // row.
    EXPECT_EQ(KipMemoTekst({"1", "A", "2", "", "B"}), "1|A|2||B");
    // Every text written comes back as it was.
    const TKipMemoLinia trudna{"1", "Premia | \"x\" \\", "2", "", QStringLiteral("Premie – żółte|kwartalne\\r\n\\")};
    // The description holds a literal backslash-r, a real line feed and a trailing backslash. It
    // comes back unchanged only if the writer escapes backslashes and line ends in a form the
    // reader decodes exactly once.
    TKipMemoLinia back;
    EXPECT_EQ(CzytajKipMemo(KipMemoTekst(trudna), back), 5);
    EXPECT_EQ(QStringList({back.lplId, back.nazwa, back.praId, back.katId, back.katOpis}),
              QStringList({trudna.lplId, trudna.nazwa, trudna.praId, trudna.katId, trudna.katOpis}));
}

// Works on employee P001 and that employee's payout on the first open payroll list. The ids come
// from the company the base fixture creates.
class KipMemo : public CrmPayrollTest {
protected:
    void SetUp() override
    {
        CrmPayrollTest::SetUp();
        pra = Scalar("select PRA_PraId from CDN.PracKod where PRA_Kod = 'P001'").toInt();
        // A list counts as open when Lpl_Zamknieta is null, and the smallest such id is the one
        // the tests choose.
        lpl = Scalar("select min(LPL_LplId) from CDN.ListyPlac where Lpl_Zamknieta is null").toInt();
        wpl = Scalar("select WPL_WplId from CDN.Wyplaty where WPL_LplID = :l and WPL_PraID = :p", {{"l", lpl}, {"p", pra}})
                  .toInt();
        // Marks P001 alone in the context's filter; the window refuses a filter that marks two
        // rows (TwoSelectedRowsAreRefused).
        ctx->SetFiltr(Select({pra}));
    }
    // Opens the window and chooses the open list, as the user does.
    std::unique_ptr<TFrmKIP_memo> Open()
    {
        auto w = std::make_unique<TFrmKIP_memo>();
        w->show();
        // EXPECT and not ASSERT: gtest's ASSERT cannot be used in a function that returns a value.
        // With -1 the index change below clears the choice.
        const int i = w->DBLookupComboBox1->findData(lpl);
        EXPECT_GE(i, 0);
        w->DBLookupComboBox1->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it to run the window's handling of a chosen list.
        emit w->DBLookupComboBox1->activated(i);
        return w;
    }
    void SetKat(const QVariant& kat, const QString& opis)
    {
        // A null QVariant writes NULL into WPL_KatID. The tests use this to set the state a later
        // remember saves or a restore overwrites.
        Exec("update CDN.Wyplaty set WPL_KatID = :k, WPL_KategoriaOpis = :o where WPL_WplId = :w",
             {{"k", kat}, {"o", opis}, {"w", wpl}});
    }
    QString Kat()
    {
        // A null category shows as -1, so "-1/teraz" means the restore changed nothing. A NULL
        // description would make the whole concatenation NULL and give an empty string.
        return Scalar("select coalesce(WPL_KatID, -1) || '/' || WPL_KategoriaOpis from CDN.Wyplaty where WPL_WplId = :w",
                      {{"w", wpl}})
            .toString();
    }
    // Only message boxes are kept; other entries the scripted UI records, such as file dialogs,
    // are skipped.
    QList<ScriptedUi::Shown> Messages() const
    {
        QList<ScriptedUi::Shown> m;
        for (const auto& s : ui->shown)
            if (s.kind == "message")
                m << s;
        return m;
    }
    int pra = 0, lpl = 0, wpl = 0;
};

TEST_F(KipMemo, RememberThenRestoreRoundTrip)
{
    SetKat(7, QStringLiteral("Płace biura"));
    {
        auto w = Open();
        // Closed lists are not offered, so the company's single open list is the combo's only
        // entry.
        EXPECT_EQ(w->DBLookupComboBox1->count(), 1) << "only the open list";
        EXPECT_TRUE(w->Zapamietaj->isEnabled());
        // Restore stays disabled while no memo exists for the employee.
        EXPECT_FALSE(w->Przywroc->isEnabled());
        // The title ends with the selected employee's code.
        EXPECT_TRUE(w->windowTitle().endsWith(":   P001")) << w->windowTitle().toStdString();
        // Remembering closes the window. The enclosing block then destroys it before the memo file
        // is read.
        QTest::mouseClick(w->Zapamietaj, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
    }
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().last().text, "Zapamiętano kategorie wypłat.");
    QFile f(KipMemoPlik(pra));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The memo is UTF-8 with CRLF line ends. SkipEmptyParts drops the empty piece after the last
    // CRLF, leaving one line for each of the payout's three elements.
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // For example, "lpl|Wynagrodzenie zasadnicze|pra|7|Płace biura": list, element, employee,
    // category, description.
    EXPECT_EQ(lines[0], QString("%1|Wynagrodzenie zasadnicze|%2|7|Płace biura").arg(lpl).arg(pra));

    // A memo now exists: the remember button's caption warns that one is kept, and restore becomes
    // enabled.
    SetKat(QVariant(), "inna");
    auto w = Open();
    EXPECT_EQ(w->Zapamietaj->text(), "Zapamiętaj\n(uwaga - zapamiętane dane)");
    ASSERT_TRUE(w->Przywroc->isEnabled());
    QTest::mouseClick(w->Przywroc, Qt::LeftButton);
    EXPECT_EQ(Kat(), "7/Płace biura");
    EXPECT_EQ(Messages().last().text, "Przetwarzanie zakończone.");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(KipMemo, ADescriptionWithTheSeparatorComesBackWhole)
{
    // An en dash, Polish letters and the field separator inside one description.
    const QString opis = QStringLiteral("Premie – żółte|kwartalne");
    SetKat(7, opis);
    QTest::mouseClick(Open()->Zapamietaj, Qt::LeftButton);
    SetKat(QVariant(), "inna");
    QTest::mouseClick(Open()->Przywroc, Qt::LeftButton);
    EXPECT_EQ(Kat(), "7/" + opis);

    // A memo of an earlier version: no escapes, the 8-bit code page of Windows.
    {
        // Rewrites the memo in an earlier form: unescaped bar, Windows-1250 bytes. A restore has
        // to cope with both the encoding and the raw bar in the last field.
        QFile f(KipMemoPlik(pra));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(EncodeCodePage(QString("%1|Wynagrodzenie zasadnicze|%2|9|Płace – stare|kwartał\r\n").arg(lpl).arg(pra),
                               RowWindows1250));
    }
    SetKat(QVariant(), "inna");
    QTest::mouseClick(Open()->Przywroc, Qt::LeftButton);
    // The restored text matches what was written, bar and Polish letters included, so both the
    // code page and the bar were read correctly.
    EXPECT_EQ(Kat(), QStringLiteral("9/Płace – stare|kwartał"));
    EXPECT_EQ(Messages().last().text, "Przetwarzanie zakończone.");
}

// A second remember replaces the memo's lines instead of adding to them; otherwise restore could
// bring back the first category.
TEST_F(KipMemo, RememberingTwiceKeepsTheSecondSet)
{
    SetKat(7, "pierwszy");
    QTest::mouseClick(Open()->Zapamietaj, Qt::LeftButton);
    SetKat(9, "drugi");
    QTest::mouseClick(Open()->Zapamietaj, Qt::LeftButton);
    // An empty description rather than NULL, so the concatenation in Kat() still shows the
    // restored value.
    SetKat(QVariant(), "");
    QTest::mouseClick(Open()->Przywroc, Qt::LeftButton);
    EXPECT_EQ(Kat(), "9/drugi");
}

TEST_F(KipMemo, AnElementNameWithAnApostropheIsRestoredAndADoubleOneSkipped)
{
    // Renames one element so its name holds apostrophes. The restore must find that name in the
    // database.
    Exec("update CDN.WypElementy set WPE_Nazwa = :n where WPE_WplId = :w and WPE_Nazwa = 'Premia uznaniowa'",
         {{"n", QStringLiteral("Premia 'świąteczna'")}, {"w", wpl}});
    SetKat(7, "z apostrofem");
    QTest::mouseClick(Open()->Zapamietaj, Qt::LeftButton);
    // Only the apostrophe element is left unique: the other two now occur twice.
    for (const char* el : {"Wynagrodzenie zasadnicze", "Dodatek funkcyjny"})
        Exec("insert into CDN.WypElementy (WPE_WplId, WPE_Nazwa) values (:w, :n)", {{"w", wpl}, {"n", el}});
    // Two element names now occur twice on the payout, so only the renamed one can be matched to a
    // single row.
    SetKat(QVariant(), "");
    QTest::mouseClick(Open()->Przywroc, Qt::LeftButton);
    EXPECT_EQ(Kat(), "7/z apostrofem");
    const QStringList log = data.LogLines();
    // Each duplicated element logs reccnt=2 and the renamed one logs reccnt=1. Only that last one
    // logs a line ending "przywrócono".
    EXPECT_EQ(log.filter("reccnt=2").size(), 2);
    EXPECT_EQ(log.filter("reccnt=1").size(), 1);
    EXPECT_EQ(log.filter(QRegularExpression("przywrócono$")).size(), 1);
    // The box says what was not put back, never "completed" alone.
    ASSERT_FALSE(Messages().isEmpty());
    const ScriptedUi::Shown koniec = Messages().last();
    EXPECT_EQ(koniec.icon, UiService::Icon::Critical);
    // The box counts the skipped positions (2 of the 3 remembered) and names each one with how
    // often it occurs.
    EXPECT_TRUE(koniec.text.startsWith("Przetwarzanie zakończone.\nNie przywrócono kategorii 2 z 3 zapamiętanych "
                                       "pozycji: \"Wynagrodzenie zasadnicze\" (występuje 2 razy"))
        << koniec.text.toStdString();
    EXPECT_TRUE(koniec.text.contains("\"Dodatek funkcyjny\" (występuje 2 razy")) << koniec.text.toStdString();
}

TEST_F(KipMemo, AClosedListAndLinesOfOtherListsAreNotTouched)
{
    SetKat(7, "zapamiętana");
    QTest::mouseClick(Open()->Zapamietaj, Qt::LeftButton);
    // A line of another list (hand-edited or older) and one with a broken id.
    {
        QFile f(KipMemoPlik(pra));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The highest list id stands for another list. The line written after it has "x" in place
        // of a list id.
        const int other = Scalar("select max(LPL_LplId) from CDN.ListyPlac").toInt();
        f.write(QString("%1|Wynagrodzenie zasadnicze|%2|1|obca\r\nx|Premia|%2|1|zła\r\n").arg(other).arg(pra).toUtf8());
    }
    SetKat(QVariant(), "teraz");
    auto w = Open();
    QTest::mouseClick(w->Przywroc, Qt::LeftButton);
    // The memo's own line is restored. The foreign line and the broken one are each logged once as
    // skipped.
    EXPECT_EQ(Kat(), "7/zapamiętana");
    EXPECT_EQ(data.LogLines().filter("Pominięto wiersz innej listy płac").size(), 1);
    EXPECT_EQ(data.LogLines().filter("Pominięto wiersz z niepoprawnym identyfikatorem").size(), 1);

    SetKat(QVariant(), "teraz");
    w = Open();
    // The list is closed only after the window opened and chose it. The state the window reads
    // when restore is clicked decides the outcome, so the category stays -1.
    Exec("update CDN.ListyPlac set Lpl_Zamknieta = 1 where LPL_LplId = :l", {{"l", lpl}});
    QTest::mouseClick(w->Przywroc, Qt::LeftButton);
    EXPECT_EQ(Kat(), "-1/teraz");
    EXPECT_EQ(Messages().last().text, "Lista płac jest zamknięta - nie przywrócono kategorii wypłat.");
}

// The one open payroll list is chosen as the window opens: "Zapamiętaj"
// works at once. Of several open lists, the one chosen last; none chosen
// before: none, and "Zapamiętaj" waits and says why.
TEST_F(KipMemo, TheOnlyOpenListElseTheLastOneIsChosenAsTheWindowOpens)
{
    {
        TFrmKIP_memo w;
        w.show();
        // With one open list the combo is filled and set without any user action.
        ASSERT_EQ(w.DBLookupComboBox1->count(), 1);
        EXPECT_EQ(w.DBLookupComboBox1->currentData().toInt(), lpl);
        EXPECT_TRUE(w.Zapamietaj->isEnabled());
        EXPECT_TRUE(w.windowTitle().endsWith(":   P001")) << w.windowTitle().toStdString();
    }
    // A second list inserted without Lpl_Zamknieta; the combo shows it, so it counts as open.
    Exec("insert into CDN.ListyPlac (LPL_NumerPelny, LPL_DataDok) values ('L/99/2026', '2026-12-01')");
    // Removes qz_host.ini from the data folder, which leaves no earlier choice, so the window
    // picks no list.
    ASSERT_TRUE(QFile::remove(DataDir + "/qz_host.ini"));
    {
        TFrmKIP_memo w;
        w.show();
        ASSERT_EQ(w.DBLookupComboBox1->count(), 2);
        EXPECT_EQ(w.DBLookupComboBox1->currentIndex(), -1);
        EXPECT_FALSE(w.Zapamietaj->isEnabled());
        // With no list chosen, remember is disabled, and its tooltip tells the user to choose one.
        EXPECT_EQ(w.Zapamietaj->toolTip(), "Dostępny po wybraniu listy płac.");
    }
    // Choosing a list through the combo's activated signal. The next window opens on that same
    // list.
    Open();  // the person chooses the list of the employee's payouts
    TFrmKIP_memo w;
    w.show();
    EXPECT_EQ(w.DBLookupComboBox1->currentData().toInt(), lpl);
    EXPECT_TRUE(w.Zapamietaj->isEnabled());
}

TEST_F(KipMemo, AFilterWithoutASelectionClosesTheWindowFirst)
{
    ctx->SetFiltr("PRA_PraId=1");
    // The data module points at a database that cannot exist. Exactly one message, the selection
    // error, comes from the constructor alone.
    DM->AC.SetConnectionString("Provider=QZSQLite;Data Source=/nonexistent/x.db;");
    TFrmKIP_memo w;
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages()[0].text, "Ten moduł korzysta z obsługi zaznaczeń w postaci tablicy zaznaczeń. Nie włączono "
                                  "obsługi zaznaczeń.");
    EXPECT_EQ(Messages()[0].title, "Błąd");
    // The window rejects before it is ever shown to the user.
    EXPECT_EQ(w.exec(), QDialog::Rejected);
}

TEST_F(KipMemo, TwoSelectedRowsAreRefused)
{
    // Two ids marked in the filter; the window accepts only a single marked row.
    ctx->SetFiltr(Select({pra, pra + 1}));
    TFrmKIP_memo w;
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().last().text, "Moduł pracuje tylko z pojedynczym zaznaczonym wierszem.");
}

}  // namespace
