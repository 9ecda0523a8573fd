// The CRM windows on a company made as "optima-sim init" makes it: the
// message contact for the contractors marked in the list, and the split of
// cyclic contacts into tasks; both driven through their controls.
#include "mail_crm/crm_forms.h"
#include "tests/mail_crm/crmpayroll_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// OpisWiadomosciCrm replaces only the first line break of the text with a space, turns every later
// break into CRLF, then adds each answer on its own CRLF line. For example, "A\nB\nC" with
// "X\nY\nZ" becomes "A B" + "\r\nC" + "\r\nX\r\nY\r\nZ". The third case shows that a CRLF counts
// as one break, and the fourth shows that text with no break goes straight on to the answers.
TEST(OpisWiadomosciCrm, FirstLineBreakBecomesABlankThenTheAnswers)
{
    struct Case {
        QString tresc, odp, expected;
    };
    const Case cases[] = {
        {"Linia 1\nLinia 2", "Tak\nNie\nMoże", "Linia 1 Linia 2\r\nTak\r\nNie\r\nMoże"},
        {"A\nB\nC", "X\nY\nZ", "A B\r\nC\r\nX\r\nY\r\nZ"},
        {"A\r\nB\r\nC", "X", "A B\r\nC\r\nX"},
        {"Jedna", "X\nY", "Jedna\r\nX\r\nY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpisWiadomosciCrm(c.tresc, c.odp), c.expected) << c.tresc.toStdString();
}

class CrmSender : public CrmPayrollTest {
protected:
    // Shows the window, fills the subject, text and answers, then clicks start. The tests read the
    // database right after this returns, so the whole send must finish inside the click.
    void Run(TfrmCrmSender& w)
    {
        w.show();
        w.le_temat->setText("Ankieta dostaw");
        w.m_tresc->setPlainText("Czy dostawa dotarła?\nProsimy o odpowiedź.");
        w.m_odp->setPlainText("Tak\nNie\nCzęściowo");
        QTest::mouseClick(w.STARTBUTTON, Qt::LeftButton);
    }
    // Codes of the three demo contractors that the tests mark in the list.
    QStringList Kody = {"KLIENT-PL", "KLIENT-UE", "KLIENT-POZAUE"};
};

// Three marked contractors give one shared contact, not three, plus one addressee attribute per
// contractor.
TEST_F(CrmSender, OneContactAndAnAddresseeRowPerMarkedContractor)
{
    // Select stores the ids under a fresh GUID and returns a filter on it; the window learns which
    // contractors are marked only through this context filter.
    ctx->SetFiltr(Select({KntId(Kody[0]), KntId(Kody[1]), KntId(Kody[2])}));
    TfrmCrmSender w;
    Run(w);
    EXPECT_EQ(w.LblIloscPoz->text(), "3");
    ASSERT_EQ(Count("select count(*) from CDN.CrmKontakty where CRK_Temat = 'Ankieta dostaw'"), 1);
    const int crk = Scalar("select CRK_CRKId from CDN.CrmKontakty where CRK_Temat = 'Ankieta dostaw'").toInt();
    // The description follows the OpisWiadomosciCrm rule: the first break became a space and the
    // answers follow on CRLF lines.
    EXPECT_EQ(Scalar("select CRK_Opis from CDN.CrmKontakty where CRK_CRKId = :id", {{"id", crk}}).toString(),
              "Czy dostawa dotarła? Prosimy o odpowiedź.\r\nTak\r\nNie\r\nCzęściowo");
    // The contact's party is the catch-all contractor; the marked contractors are bound only
    // through attributes.
    EXPECT_EQ(Scalar("select CRK_PodId from CDN.CrmKontakty where CRK_CRKId = :id", {{"id", crk}}).toInt(),
              KntId(QStringLiteral("!NIEOKREŚLONY!")));
    // The contact is not a task (CRK_Zadanie 0), is kept in the buffer and is numbered under
    // "CRM/".
    EXPECT_EQ(Count("select count(*) from CDN.CrmKontakty where CRK_CRKId = :id and CRK_Zadanie = 0 and CRK_Bufor = 1"
                    " and CRK_NumerPelny like 'CRM/%'",
                    {{"id", crk}}),
              1);
    TAdoQuery q(&conn);
    // Rows are ordered by value and the expected codes are sorted, so the check does not depend on
    // insertion order.
    q.SetSQL("select DAt_WartoscTxt, DAt_DeAId from CDN.DokAtrybuty where DAt_CrKId = :id and DAt_Kod = 'CRM_SMS_ADRESAT'"
             " order by DAt_WartoscTxt");
    q.SetParam("id", crk);
    q.Open();
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.AsString("DAt_WartoscTxt");
    QStringList want = Kody;
    want.sort();
    EXPECT_EQ(got, want);
    const QString log = w.LOG->toPlainText();
    EXPECT_TRUE(log.contains("id kontaktu=" + QString::number(crk) + " nr kontaktu: CRM/")) << log.toStdString();
    EXPECT_TRUE(log.contains("kntId=")) << log.toStdString();
    EXPECT_EQ(w.LastSummary(), "Zakończono przetwarzanie 3 elementów. Przetworzono poprawnie 3 elementy.");
    // The scripted UI records what was shown to the person; the last message must be the same
    // summary.
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().text, w.LastSummary());
}

// When the attribute definition is missing, the window writes neither the contact nor any
// attribute. It stops before the per-record pass.
TEST_F(CrmSender, WithoutTheAttributeDefinitionNothingIsWritten)
{
    Exec("delete from CDN.DefAtrybuty where DeA_Kod = 'CRM_SMS_ADRESAT'");
    ctx->SetFiltr(Select({KntId(Kody[0]), KntId(Kody[1])}));
    TfrmCrmSender w;
    Run(w);
    EXPECT_EQ(Count("select count(*) from CDN.DokAtrybuty where DAt_Kod = 'CRM_SMS_ADRESAT'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.CrmKontakty where CRK_Temat = 'Ankieta dostaw'"), 0);
    EXPECT_TRUE(w.LOG->toPlainText().contains("Uwaga: brak atrybutu \"CRM_SMS_ADRESAT\""));
    EXPECT_TRUE(w.LastSummary().isEmpty()) << "the per-record pass does not run";
}

TEST_F(CrmSender, WithoutTheCatchAllContractorTheContactFailsAndNoAddresseeIsBound)
{
    // Renaming the code keeps the contractor row but makes the lookup by code miss it.
    Exec("update CDN.Kontrahenci set Knt_Kod = 'INNY' where Knt_Kod = :k", {{"k", QStringLiteral("!NIEOKREŚLONY!")}});
    ctx->SetFiltr(Select({KntId(Kody[0])}));
    TfrmCrmSender w;
    Run(w);
    // Because the contact fails, no addressee attribute is written without a contact to hold it.
    EXPECT_EQ(Count("select count(*) from CDN.CrmKontakty where CRK_Temat = 'Ankieta dostaw'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.DokAtrybuty where DAt_Kod = 'CRM_SMS_ADRESAT'"), 0);
    EXPECT_TRUE(w.LOG->toPlainText().contains("err:Nie znaleziono kontrahenta \"!NIEOKREŚLONY!\""))
        << w.LOG->toPlainText().toStdString();
}

// One source task, 'CRM/77/2024' for KLIENT-PL, with six occurrences placed around the edges of
// March 2024.
class CrmCykliczne : public CrmPayrollTest {
protected:
    void SetUp() override
    {
        CrmPayrollTest::SetUp();
        // The doubled quote stores Opis 'zadania'. The copies are later checked to keep the quote.
        Exec("insert into CDN.CrmKontakty (CRK_NumerPelny, CRK_Bufor, CRK_PodmiotTyp, CRK_PodId, CRK_Zadanie, CRK_Temat,"
             " CRK_Opis) values ('CRM/77/2024', 1, 1, :knt, 1, 'Przegląd', 'Opis ''zadania''')",
             {{"knt", KntId("KLIENT-PL")}});
        src = Scalar("select CRK_CRKId from CDN.CrmKontakty where CRK_NumerPelny = 'CRM/77/2024'").toInt();
        struct Occ {
            const char* at;
            int aktywny;
        };
        // Over the range 2024-03-01 to 2024-03-31, three rows qualify: 03-01 00:00, 03-31 00:00
        // and 03-31 10:00. The end date therefore covers its whole day. Feb 29 23:00 and Apr 1
        // 00:00 fall outside, and the inactive Mar 15 row is left out.
        for (const Occ& o : {Occ{"2024-02-29 23:00:00.000", 1}, Occ{"2024-03-01 00:00:00.000", 1},
                             Occ{"2024-03-31 00:00:00.000", 1}, Occ{"2024-03-31 10:00:00.000", 1},
                             Occ{"2024-03-15 10:00:00.000", 0}, Occ{"2024-04-01 00:00:00.000", 1}})
            Exec("insert into CDN.CrmKontaktyCykl (CRC_CRKId, CRC_TerminOd, CRC_TerminDo, CRC_Aktywny, CRC_Bufor)"
                 " values (:k, :od, :od, :a, 1)",
                 {{"k", src}, {"od", QString(o.at)}, {"a", o.aktywny}});
    }
    // setText does not emit the edit's editing-finished signal, so the list is refreshed
    // explicitly.
    void Range(TfrmCrmWyCykliczne& w)
    {
        w.show();
        w.sdata->setText("2024-03-01");
        w.edata->setText("2024-03-31");
        w.OdswiezListe();
    }
    int src = 0;
};

TEST_F(CrmCykliczne, EveryOccurrenceOfTheRangeBecomesATaskOnce)
{
    TfrmCrmWyCykliczne w;
    w.show();
    EXPECT_TRUE(w.windowTitle().startsWith("QZ:Wyodrębnianie Zadań Cyklicznych     v"));
    // The default start date is the first day of the current month.
    EXPECT_EQ(w.sdata->text(), QDate::currentDate().toString("yyyy-MM-01"));
    // Typed into the date edits as a person does: leaving the edit lists again.
    w.sdata->selectAll();
    QTest::keyClicks(w.sdata, "2024-03-01");
    QTest::keyClick(w.sdata, Qt::Key_Return);
    w.edata->selectAll();
    QTest::keyClicks(w.edata, "2024-03-31");
    QTest::keyClick(w.edata, Qt::Key_Return);
    EXPECT_EQ(w.LblIloscPoz->text(), "3");
    ASSERT_EQ(w.dbg1->rowCount(), 3);
    // The last row is the latest occurrence, so rows are sorted by time ascending and shown as
    // dd.MM.yyyy HH:mm.
    EXPECT_EQ(w.dbg1->item(2, 2)->text(), "31.03.2024 10:00");

    QTest::mouseClick(w.STARTBUTTON, Qt::LeftButton);
    EXPECT_EQ(w.LastResult(), "Przetworzono 3 elementy. Liczba błędów: 0");
    TAdoQuery q(&conn);
    // Each copy points at its occurrence through CRK_CyklParentId. The join compares each copy
    // with that occurrence's time, and three rows means exactly one copy per occurrence.
    q.SetSQL("select k.*, c.CRC_TerminOd from CDN.CrmKontakty k join CDN.CrmKontaktyCykl c on c.CRC_CRCId ="
             " k.CRK_CyklParentId order by c.CRC_TerminOd");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    for (q.First(); !q.Eof(); q.Next()) {
        EXPECT_EQ(q.AsInteger("CRK_Zadanie"), 1);
        EXPECT_EQ(q.AsInteger("CRK_Bufor"), 1);
        EXPECT_EQ(q.AsInteger("CRK_PodId"), KntId("KLIENT-PL"));
        EXPECT_EQ(q.AsString("CRK_Temat"), "Przegląd");
        EXPECT_EQ(q.AsString("CRK_Opis"), "Opis 'zadania'");
        // Both term ends of the task take the occurrence's start time.
        EXPECT_EQ(q.AsDateTime("CRK_TerminOd"), q.AsDateTime("CRC_TerminOd"));
        EXPECT_EQ(q.AsDateTime("CRK_TerminDo"), q.AsDateTime("CRC_TerminOd"));
    }
    EXPECT_TRUE(w.LOG->toPlainText().contains("Rozpoczęto przetwarzanie 3 elementów. Zakres dat: 2024-03-01 - 2024-03-31"));
    EXPECT_TRUE(w.LOG->toPlainText().contains("(do: CRM/77/2024)"));

    // A second run over the same range adds none.
    QTest::mouseClick(w.STARTBUTTON, Qt::LeftButton);
    // The second run finds every occurrence already copied: it logs three skips and adds nothing,
    // so the total stays 3.
    EXPECT_EQ(w.LastResult(), "Przetworzono 0 elementów. Liczba błędów: 0");
    EXPECT_EQ(Count("select count(*) from CDN.CrmKontakty where CRK_CyklParentId is not null"), 3);
    EXPECT_EQ(w.LOG->toPlainText().count("Pominięto wystąpienie"), 3);
}

TEST_F(CrmCykliczne, StopEndsTheRunBeforeTheTotals)
{
    TfrmCrmWyCykliczne w;
    Range(w);
    // "Przerwij" pressed while the first occurrence is being copied.
    QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.STOPBUTTON, Qt::LeftButton); });
    QTest::mouseClick(w.STARTBUTTON, Qt::LeftButton);
    const QStringList lines = w.LOG->toPlainText().split('\n');
    const int stop = int(lines.indexOf("Przerwano na żądanie użytkownika"));
    ASSERT_GE(stop, 0) << w.LOG->toPlainText().toStdString();
    // The totals line comes directly after the stop message. Fewer than three copies exist, so the
    // run did stop early.
    EXPECT_TRUE(lines.value(stop + 1).startsWith("Przetworzono "));
    EXPECT_LT(Count("select count(*) from CDN.CrmKontakty where CRK_CyklParentId is not null"), 3);
}

TEST_F(CrmCykliczne, AnUnreadableDateListsNothing)
{
    TfrmCrmWyCykliczne w;
    w.show();
    // Month 13 cannot be parsed: the list empties, the count shows 0 and the log reports the bad
    // date.
    w.sdata->setText("2024-13-01");
    w.OdswiezListe();
    EXPECT_EQ(w.LblIloscPoz->text(), "0");
    EXPECT_EQ(w.dbg1->rowCount(), 0);
    EXPECT_TRUE(w.LOG->toPlainText().contains("Błąd: niepoprawna data zakresu"));
}

}  // namespace
