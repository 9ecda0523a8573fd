// The tools over marked documents and the sheet imports of discounts and
// goods attributes, on a real SQLite company made by the ERP stand-in (with
// the demo's documents and the list tools' seeds): batch confirmation, OBD
// attributes and relations, WZ scan marking, discounts/attributes from XLS.
// Windows are driven through their controls; the database is read back by SQL.
#include "platform/db/filetable.h"
#include "tests/trade/tradetest.h"
#include "trade/tools/skannrwz.h"
#include "trade/tools/twrobd2fa.h"
#include "trade/tools/xls2rabat.h"
#include "trade/tools/zzdok.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUuid>

using namespace tradetest;

namespace {

// Fixture for every test below. It builds on the trade company from TradeTest, adds the demo
// documents and the list tools' seeds, and swaps in a ScriptedUi. The ScriptedUi records each box
// the tools show and answers file and filter dialogs from its queues, so no window blocks on a
// modal box.
class ListTools : public TradeTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it creates the company that both seed calls write
        // into.
        TradeTest::SetUp();
        erp::SeedDemoDocuments(company);
        erp::SeedDemoListTools(company);
        ui = std::make_shared<ScriptedUi>();
        // The previous UI service is kept so TearDown can put it back before the base fixture
        // tears the company down; tests that build later fixtures then do not inherit this
        // recorder.
        oldUi = SetUiService(ui);
    }
    void TearDown() override
    {
        SetUiService(oldUi);
        TradeTest::TearDown();
    }
    // Rows yields text, so the first column of the first row is converted here. A query with no
    // rows reads as 0, because value(0) on an empty list is an empty string.
    int Int(const QString& sql) { return Rows(sql).value(0).toInt(); }
    // A buffered trade document of the type with one position; its id.
    int Dokument(const QString& numer, int bufor, int typ = 302)
    {
        // No TraElem row is inserted here; the tests that need positions add them themselves.
        // TrN_Rodzaj is derived as typ * 1000, so the default 302 stores 302000. Every document is
        // dated 2024-03-05 and points at party 1 of type 1, which the refusal texts later rely on.
        Exec(QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_Bufor, TrN_NumerPelny, TrN_DataDok,"
                     " TrN_PodmiotTyp, TrN_PodID) values (%1, %2, %3, '%4', '2024-03-05', 1, 1);")
                 .arg(typ)
                 .arg(typ * 1000)
                 .arg(bufor)
                 .arg(numer));
        // The new id is read back as the largest TrN_TrNID, so this counts on each insert getting
        // a higher id than the rows before it.
        return Int("select max(TrN_TrNID) from CDN.TraNag");
    }
    // Marks the ids the way a list selection does: one RptZaznaczenia2 row per id under a fresh
    // GUID, with GIDTyp 0. The returned text is the filter the confirmation window reads from ctx.
    // A new GUID per call keeps two markings in one test apart. An empty list still returns a
    // filter that matches no rows.
    QString Zaznacz(const QList<int>& ids)
    {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (int id : ids)
            Exec(QString("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) values ('%1', 0, %2);")
                     .arg(guid)
                     .arg(id));
        return "RpZ2_GUID = '" + guid + "'";
    }
    // An empty memo splits into one empty string, not an empty list.
    QStringList Memo(QPlainTextEdit* m) { return m->toPlainText().split('\n'); }
    // Keeps only entries of kind "message", in the order they were shown; entries of other kinds
    // in ui->shown are skipped.
    QStringList Messages() const
    {
        QStringList out;
        for (const auto& s : ui->shown)
            if (s.kind == "message")
                out << s.text;
        return out;
    }

    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> oldUi;
};

// ---------------------------------------------------------------------------
// Batch confirmation.

TEST_F(ListTools, ConfirmsThreeMarkedDocumentsOfWhichOneIsConfirmedAlready)
{
    // a and c are buffered (bufor 1), while b is already confirmed (bufor 0), so one pass covers
    // both branches of the confirmation.
    const int a = Dokument("FA/10/2024", 1), b = Dokument("FA/11/2024", 0), c = Dokument("FA/12/2024", 1);
    ctx->SetFiltr(Zaznacz({a, b, c}));
    TFrmZZdok w;
    w.show();
    // The check stops at " v", so whatever the window appends after it does not bind the test.
    EXPECT_TRUE(w.windowTitle().startsWith("Zbiorowe zatwierdzanie dokumentów     v"));
    // The label counts the marked rows that the filter selects: three ids marked, so "3".
    EXPECT_EQ(w.LblIloscPoz->text(), "3");
    // The click runs the whole batch before returning, so the memo and the database can be read
    // right after it.
    QTest::mouseClick(w.Przepompuj_do_Optimy, Qt::LeftButton);
    const QStringList memo = Memo(w.Memo1);
    EXPECT_TRUE(memo.contains("FA/10/2024 zatwierdzono"));
    EXPECT_TRUE(memo.contains("FA/12/2024 zatwierdzono"));
    // The one confirmed before is not saved again: already there, no error.
    EXPECT_TRUE(memo.contains("FA/11/2024 zatwierdzony już wcześniej - pomijam")) << memo.join(QChar(10)).toStdString();
    EXPECT_TRUE(memo.filter("Nie udało się zatwierdzić").isEmpty());
    // Polish plural forms follow the counts: 3 takes "wpisów" and 2 takes "dokumenty".
    const QString koniec = "Zakończono przetwarzanie 3 wpisów. Zatwierdzono 2 dokumenty";
    const int k = int(memo.indexOf(koniec));
    ASSERT_GE(k, 0);
    // The account adds up: 2 booked + 1 already there + 0 refused = 3 read. It directly follows
    // the end line, and the line after it names the one document that was already there.
    EXPECT_EQ(memo.value(k + 1), "Rozliczenie importu: przeczytano 3, zaksięgowano 2, już były 1, odrzucono 0, "
                                 "zmieniono 0.");
    EXPECT_EQ(memo.value(k + 2), "Już było: dokument FA/11/2024: zatwierdzony wcześniej");
    const QStringList boxes = Messages();
    // Exactly two boxes: the end line itself, then a summary that starts with "Przetwarzanie
    // zakończone.".
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], koniec);
    EXPECT_TRUE(boxes[1].startsWith("Przetwarzanie zakończone.")) << boxes[1].toStdString();
    EXPECT_EQ(w.pg1->value(), w.pg1->maximum());
    // All three are now out of the buffer; b was 0 before and is not rewritten.
    EXPECT_EQ(Rows(QString("select TrN_Bufor from CDN.TraNag where TrN_TrNID in (%1,%2,%3) order by TrN_TrNID")
                       .arg(a)
                       .arg(b)
                       .arg(c)),
              (QStringList{"0", "0", "0"}));
    // The log file holds the same lines.
    EXPECT_FALSE(data.LogLines().filter(koniec).isEmpty());
    // A double click clears the memo.
    QTest::mouseDClick(w.Memo1->viewport(), Qt::LeftButton);
    // The double click goes to the viewport, because the plain text edit takes mouse events there.
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

// Shows that the stop button takes effect between documents: after it is pressed, the run finishes
// the document in hand and stops.
TEST_F(ListTools, PrzerwijStopsBeforeTheNextDocument)
{
    QList<int> ids;
    for (int i = 0; i < 5; ++i)
        ids << Dokument(QString("FA/2%1/2024").arg(i), 1);
    ctx->SetFiltr(Zaznacz(ids));
    TFrmZZdok w;
    w.show();
    // The user presses "Przerwij" while the first document is being confirmed.
    bool pressed = false;
    // The slot fires on every memo change, so the flag at the next line keeps it to one press. The
    // click is queued, so it lands only when the run lets the event loop turn. The expected "1 z
    // 5" below shows that this happens before the second document.
    QObject::connect(w.Memo1, &QPlainTextEdit::textChanged, &w, [&] {
        if (!pressed && w.Memo1->toPlainText().contains(" zatwierdzono")) {
            pressed = true;
            QMetaObject::invokeMethod(w.Button2, "click", Qt::QueuedConnection);
        }
    });
    QTest::mouseClick(w.Przepompuj_do_Optimy, Qt::LeftButton);
    const QStringList memo = Memo(w.Memo1);
    // The end lines name how far the run got, never the whole selection.
    const int k = int(memo.indexOf("Zakończono przetwarzanie 1 wpisu. Zatwierdzono 1 dokument"));
    // k must be at least 2 so that mid(k - 2, 2) can take the two stop lines that precede the end
    // line.
    ASSERT_GE(k, 2) << memo.join(QChar(10)).toStdString();
    EXPECT_EQ(memo.mid(k - 2, 2), (QStringList{"Przerwano przetwarzanie na żądanie użytkownika.",
                                               "Przetworzono 1 z 5 wpisów."}));
    EXPECT_EQ(memo.value(k + 1), "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, "
                                 "zmieniono 0.");
    // 5 marked - 1 confirmed = 4 still in the buffer.
    EXPECT_EQ(Int("select count(*) from CDN.TraNag where TrN_NumerPelny like 'FA/2_/2024' and TrN_Bufor = 1"), 4);
}

TEST_F(ListTools, FilterShapesOfTheConfirmationWindow)
{
    {
        // This filter shape names a single id in parentheses: ctx->recID takes 123, and the label
        // shows "0" followed by four spaces instead of a marking count.
        ctx->SetFiltr("Trn_TrnId=(123)");
        TFrmZZdok w;
        w.show();
        EXPECT_EQ(ctx->recID(), 123u);
        EXPECT_EQ(w.LblIloscPoz->text(), "0    ");
    }
    {
        const int id = Dokument("FA/30/2024", 1);
        ctx->SetFiltr(Zaznacz({id}));
        TFrmZZdok w;
        w.show();
        // For a marking, recID takes the marked id, and the label counts the one marked row.
        EXPECT_EQ(ctx->recID(), uint32_t(id));
        EXPECT_EQ(w.LblIloscPoz->text(), "1");
    }
    {
        // Text after the marking's literal is never run: nothing is confirmed.
        const int id = Dokument("FA/31/2024", 1);
        // The marking's literal is followed by extra text. The window writes "Błąd interpretacji
        // filtra" to the memo, and a later click confirms nothing.
        ctx->SetFiltr(Zaznacz({id}) + " or 1=1");
        TFrmZZdok w;
        w.show();
        EXPECT_FALSE(Memo(w.Memo1).filter("Błąd interpretacji filtra").isEmpty());
        QTest::mouseClick(w.Przepompuj_do_Optimy, Qt::LeftButton);
        EXPECT_TRUE(Memo(w.Memo1).contains("Zakończono przetwarzanie 0 wpisów. Zatwierdzono 0 dokumentów"));
        // 2 = FA/30/2024 from the block above (never run) plus FA/31/2024, so both are still
        // buffered.
        EXPECT_EQ(Int("select count(*) from CDN.TraNag where TrN_Bufor = 1 and TrN_NumerPelny like 'FA/3_/2024'"), 2);
    }
}

// ---------------------------------------------------------------------------
// OBD documents.

TEST_F(ListTools, PositionOBDAttributesBecomeRelationsOnce)
{
    const int dok = Dokument("FA/40/2024", 1);
    // Two positions: Lp 1 with KAWA250 and Lp 2 with HERB100.
    Exec(QString("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrKod, TrE_Ilosc) values (%1, 1, 'KAWA250', 1);"
                 "insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrKod, TrE_Ilosc) values (%1, 2, 'HERB100', 1);")
             .arg(dok));
    const int e1 = Int(QString("select min(TrE_TrEID) from CDN.TraElem where TrE_TrNId = %1").arg(dok));
    // Both rows came from one Exec, so the second position is taken to be the next id after the
    // first.
    const int e2 = e1 + 1;
    // Position 1 carries two OBDID values and one CECHA1, and position 2 one OBDID. That gives
    // three OBDID rows, the "przeczytano 3" below. OBD/9/2024 has no DokNag row, so it is refused.
    Exec(QString("insert into CDN.TraElemAtr (TEA_TrEId, TEA_Kod, TEA_Wartosc) values (%1, 'OBDID', 'OBD/1/2024');"
                 "insert into CDN.TraElemAtr (TEA_TrEId, TEA_Kod, TEA_Wartosc) values (%1, 'CECHA1', 'x');"
                 "insert into CDN.TraElemAtr (TEA_TrEId, TEA_Kod, TEA_Wartosc) values (%1, 'OBDID', 'OBD/2/2024');"
                 "insert into CDN.TraElemAtr (TEA_TrEId, TEA_Kod, TEA_Wartosc) values (%2, 'OBDID', 'OBD/9/2024');")
             .arg(e1)
             .arg(e2));
    // The window works on the document in ctx->recID, not on a filter.
    ctx->SetrecID(uint32_t(dok));
    // Lists the document's relations of parent type 750, with the parent's number taken from
    // DokNag, ordered by parent id so OBD/1 comes before OBD/2.
    const QString rel = QString("select DoR_ParentTyp, (select DoN_NumerPelny from CDN.DokNag where DoN_DoNID ="
                                " DoR_ParentId), DoR_DokumentTyp, DoR_DokumentId, DoR_Flaga from CDN.DokRelacje"
                                " where DoR_DokumentId = %1 and DoR_ParentTyp = 750 order by DoR_ParentId")
                            .arg(dok);
    const QStringList expected = {QString("750|OBD/1/2024|302|%1|0").arg(dok), QString("750|OBD/2/2024|302|%1|0").arg(dok)};
    // Two identical runs: the second must add nothing and must find both relations already there.
    for (int run = 0; run < 2; ++run) {
        TFrmTwrObd2Fa2 w;
        w.show();
        EXPECT_TRUE(w.windowTitle().startsWith("QZ:twrobd2fa - Przypisanie dokumentów OBD z atrybutów pozycji"));
        // QTRY_VERIFY spins the event loop until the window has closed itself after its run.
        QTRY_VERIFY(!w.isVisible());  // closes itself when done
        const QStringList memo = Memo(w.Memo1);
        EXPECT_EQ(memo.first(), "Dodaję OBD do dok. FA/40/2024");
        EXPECT_TRUE(memo.contains("POZ[1]=\"OBD/2/2024\""));
        EXPECT_TRUE(memo.contains("POZ[2]=\"OBD/9/2024\""));
        EXPECT_TRUE(memo.contains("Operację zakończono"));
        // Run 0 links two relations; run 1 links none and reports two as already there.
        EXPECT_EQ(memo.filter("Dodano OBDID[").size(), run == 0 ? 2 : 0) << memo.join(QChar(10)).toStdString();
        EXPECT_EQ(memo.filter("relacja już istnieje").size(), run == 0 ? 0 : 2) << memo.join(QChar(10)).toStdString();
        // The run's account: the second run links nothing and says both
        // relations were there; an OBD number no document has is refused
        // with its reason, in the memo and in the end box.
        EXPECT_TRUE(memo.contains(run == 0
                                      ? "Rozliczenie importu: przeczytano 3, zaksięgowano 2, już były 0, odrzucono 1, zmieniono 0."
                                      : "Rozliczenie importu: przeczytano 3, zaksięgowano 0, już były 2, odrzucono 1, zmieniono 0."))
            << memo.join(QChar(10)).toStdString();
        EXPECT_FALSE(memo.filter("brak dokumentu OBD o numerze \"OBD/9/2024\"").isEmpty());
        // ui->shown is never cleared between runs, so after run n it holds n + 1 boxes. The newest
        // is a warning naming the refused number.
        ASSERT_EQ(ui->shown.size(), run + 1);
        EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
        EXPECT_TRUE(ui->shown.last().text.contains("OBD/9/2024")) << ui->shown.last().text.toStdString();
        // After the second run the relations are still exactly two, so no duplicate was written.
        EXPECT_EQ(Rows(rel), expected);
    }
    // The log counts three position attributes, matching the three OBDID rows rather than all four
    // attribute rows.
    EXPECT_FALSE(data.LogLines().filter("ilosc atrybutow pozycji:3").isEmpty());
}

TEST_F(ListTools, DocumentWithoutPositionsAndMissingDocument)
{
    // The engine runs here without a window; Show collects each line it would have put in the
    // memo.
    TTwrObdEngine e;
    QStringList shown;
    e.Show = [&](const QString& t) { shown << t; };
    ctx->SetrecID(uint32_t(Dokument("FA/41/2024", 1)));
    // A document without positions still counts as done (true), and only the header line and "Brak
    // pozycji" are shown.
    EXPECT_TRUE(e.DodajPozycjeDokumentu(*ctx));
    EXPECT_EQ(shown, (QStringList{"Dodaję OBD do dok. FA/41/2024", "Brak pozycji"}));
    shown.clear();
    ctx->SetrecID(99999);
    // For a missing id the call fails with one line. The document number between "dokumentu" and "
    // ." is empty because no document was found.
    EXPECT_FALSE(e.DodajPozycjeDokumentu(*ctx));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Nie udało się dodać OBD do dokumentu . Błąd: \"")) << shown[0].toStdString();
}

TEST_F(ListTools, CopyWindowAddsTheCarriedOverAttributeAndFiltersTheList)
{
    // Goods filter that the copy window reads from ctx.
    ctx->SetFiltr("Twr_Kod='KAWA250'");
    TFrmTwrObd2Fa1 w;
    w.show();
    EXPECT_TRUE(w.windowTitle().startsWith("Kopiowanie Atrybutów     v"));
    // DBGrid1 lists the OBD documents of the goods, with the number in column 1 and the date in
    // column 5 as dd.MM.yyyy. DBGrid2 lists the files of the selected document.
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), "OBD/1/2024");
    EXPECT_EQ(w.DBGrid1->item(0, 5)->text(), "01.03.2024");
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);
    EXPECT_EQ(w.DBGrid2->item(0, 1)->text(), "01.03.2024");
    EXPECT_EQ(w.DBGrid2->item(0, 3)->text(), "atest_kawa.pdf");
    // Kopiuj is enabled only while the selected document has files; the first row has one.
    EXPECT_TRUE(w.Kopiuj->isEnabled());
    // The document without files cannot be copied.
    QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, w.DBGrid1->visualItemRect(w.DBGrid1->item(1, 0)).center());
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    EXPECT_FALSE(w.Kopiuj->isEnabled());
    // The title filter, by Enter.
    QTest::keyClicks(w.tytFiltr, "herbat");
    // The title filter is applied only on Enter; "herbat" leaves OBD/2/2024 alone in the list.
    QTest::keyClick(w.tytFiltr, Qt::Key_Return);
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), "OBD/2/2024");
    w.tytFiltr->clear();
    // An empty filter with Enter brings both documents back, and Kopiuj is on again for the
    // selection the reload leaves.
    QTest::keyClick(w.tytFiltr, Qt::Key_Return);
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_TRUE(w.Kopiuj->isEnabled());
    // Copying writes OBDID with the chosen number onto the goods, with TwA_CzyPrzenosic 1, and
    // closes the window.
    QTest::mouseClick(w.Kopiuj, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Rows("select DeA_Kod, TwA_WartoscTxt, TwA_CzyPrzenosic from CDN.TwrAtrybuty join CDN.DefAtrybuty on"
                   " DeA_DeAId = TwA_DeAId join CDN.Towary on Twr_TwrId = TwA_TwrId where Twr_Kod = 'KAWA250'"),
              (QStringList{"OBDID|OBD/1/2024|1"}));
    EXPECT_FALSE(data.LogLines().filter("Twr[KAWA250].Atr[OBDID]=\"OBD/1/2024\"").isEmpty());
}

// Copying the number the goods hold already adds no second attribute: the
// run says it was there; the copy window's end box says so too.
TEST_F(ListTools, CopyOfANumberTheGoodsHoldIsAlreadyThere)
{
    ctx->SetFiltr("Twr_Kod='KAWA250'");
    // The second run copies the same number again: the row count stays at one and the end box
    // reports it as already there.
    for (int run = 0; run < 2; ++run) {
        TFrmTwrObd2Fa1 w;
        w.show();
        ASSERT_TRUE(w.Kopiuj->isEnabled());
        QTest::mouseClick(w.Kopiuj, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(Rows("select TwA_WartoscTxt, TwA_CzyPrzenosic from CDN.TwrAtrybuty join CDN.Towary on"
                   " Twr_TwrId = TwA_TwrId where Twr_Kod = 'KAWA250'"),
              (QStringList{"OBD/1/2024|1"}));
    // One end box per run: the first reports 1 booked, the second 0 booked and 1 skipped as
    // already there.
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_TRUE(ui->shown[0].text.contains("Zaksięgowano: 1")) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Zaksięgowano: 0")) << ui->shown[1].text.toStdString();
    EXPECT_TRUE(ui->shown[1].text.contains("Już były wcześniej (pominięte): 1")) << ui->shown[1].text.toStdString();
    EXPECT_FALSE(data.LogLines().filter("Już było: atrybut OBDID=\"OBD/1/2024\" towaru KAWA250: dodany wcześniej").isEmpty());
}

TEST_F(ListTools, OlderObdAttributesStopBeingCarriedOverExceptTheLastFive)
{
    const int twr = Int("select Twr_TwrId from CDN.Towary where Twr_Kod = 'HERB100'");
    const int obd = Int("select DeA_DeAId from CDN.DefAtrybuty where DeA_Kod = 'OBDID'");
    const int cecha = Int("select DeA_DeAId from CDN.DefAtrybuty where DeA_Kod = 'CECHA1'");
    // Places 1, 2 and 6 are carried-over OBDID values; the copy adds the ninth.
    for (int i = 1; i <= 8; ++i) {
        // The goods get eight attributes in id order. Places 1, 2 and 6 are OBDID with carry-over
        // 1, and the rest are CECHA1 with carry-over 0.
        const bool o = i == 1 || i == 2 || i == 6;
        Exec(QString("insert into CDN.TwrAtrybuty (TwA_DeAId, TwA_TwrId, TwA_WartoscTxt, TwA_CzyPrzenosic)"
                     " values (%1, %2, 'w%3', %4);")
                 .arg(o ? obd : cecha)
                 .arg(twr)
                 .arg(i)
                 .arg(o ? 1 : 0));
    }
    ctx->SetFiltr("Twr_TwrId=" + QString::number(twr));
    TTwrObdEngine e;
    // The goods and OBD documents for the filter are loaded first; Kopiuj is called only after
    // that load has succeeded.
    ASSERT_TRUE(e.WczytajDokumentyOBD(*ctx, DM->AQSel, DM->AQ, DM->AQA, QString()));
    e.Kopiuj(*ctx, "OBD/2/2024");
    // The copy adds OBD/2/2024 as the ninth row. The last five rows by id are w5 to w8 and the new
    // one, so w6 keeps carry-over 1. w1 and w2 fall outside those five and are switched to 0,
    // while the CECHA1 rows stay 0.
    EXPECT_EQ(Rows(QString("select TwA_WartoscTxt, TwA_CzyPrzenosic from CDN.TwrAtrybuty where TwA_TwrId = %1"
                           " order by TwA_TwAId")
                       .arg(twr)),
              (QStringList{"w1|0", "w2|0", "w3|0", "w4|0", "w5|0", "w6|1", "w7|0", "w8|0", "OBD/2/2024|1"}));
    // One log line per attribute switched off: w1 and w2, so two.
    EXPECT_EQ(data.LogLines().filter("ustawiono jako \"nie przenosić na transakcje\"").size(), 2);
}

TEST_F(ListTools, GoodsFilterIsBoundAndOtherShapesAreRefused)
{
    // Accepted shapes: an equality on Twr_Kod with a quoted value, the same with spaces and an
    // extra "and Twr_Typ=1", and the column in brackets. Each opens exactly the one goods.
    for (const char* f : {"Twr_Kod='KAWA250'", "Twr_Kod = 'KAWA250' and Twr_Typ=1", "[Twr_Kod]='KAWA250'"}) {
        TAdoQuery q(&DM->AC);
        TTwrObdEngine::OtworzTowaryWgFiltra(q, f);
        EXPECT_EQ(q.RecordCount(), 1) << f;
        EXPECT_EQ(q.AsString("Twr_Kod"), "KAWA250") << f;
    }
    // Refused shapes: an or, an in-list, a column of another table, 1=1, an empty filter and a
    // second statement after ';'. Each one throws QzError instead of being run.
    for (const char* f : {"Twr_TwrId=1 or 1=1", "Twr_TwrId in (1,2)", "Knt_KntId=1", "1=1", "",
                          "Twr_Kod='x'; delete from CDN.Towary"}) {
        TAdoQuery q(&DM->AC);
        EXPECT_THROW(TTwrObdEngine::OtworzTowaryWgFiltra(q, f), QzError) << f;
    }
    // An apostrophe in a value is a value, not SQL.
    TAdoQuery q(&DM->AC);
    // This shape is not refused: everything after the first quote is taken as one value, which no
    // goods code has, so no row is opened.
    TTwrObdEngine::OtworzTowaryWgFiltra(q, "Twr_Kod='x' or '1'='1'");
    EXPECT_EQ(q.RecordCount(), 0);
    // The seeds hold four goods, and the count is unchanged after all the filters above, including
    // the one carrying a delete.
    EXPECT_EQ(Int("select count(*) from CDN.Towary"), 4);

    // The window refuses such a filter with the missing-goods message and closes.
    ctx->SetFiltr("Twr_TwrId=1 or 1=1");
    TFrmTwrObd2Fa1 w;
    w.show();
    EXPECT_EQ(Messages(), QStringList{"Brak wymaganego ID towaru."});
    QTRY_VERIFY(!w.isVisible());
}

// ---------------------------------------------------------------------------
// WZ scan marking.

class Scan : public ListTools {
protected:
    // The attributes of every document with that number, as code|value pairs in insertion order.
    // The number is pasted into the SQL text, which suits the fixed numbers these tests use.
    QStringList Atr(const QString& numer)
    {
        return Rows("select DAt_Kod, DAt_WartoscTxt from CDN.DokAtrybuty join CDN.TraNag on TrN_TrNID = DAt_TrNId"
                    " where TrN_NumerPelny = '" + numer + "' order by DAt_DAtId");
    }
};

TEST_F(Scan, SequencesOfScans)
{
    TSkanNrWzEngine e;
    QStringList log;
    int beeps = 0;
    QString label;
    // The engine reports only through these callbacks. Now is fixed so that SKAN_CZAS can be
    // compared exactly.
    e.Log = [&](const QString& t) { log << t; };
    e.ClearLog = [&] { log.clear(); };
    e.Beep = [&] { ++beeps; };
    e.SetLabel = [&](const QString& t) { label = t; };
    e.connStr = company.companyConnStr;
    e.sesja = erp::ToVariant(login->CreateSession());
    e.Now = [] { return QDateTime(QDate(2024, 3, 20), QTime(7, 5, 9)); };
    // Start sets the prompt for a document number.
    e.Start();
    EXPECT_EQ(label, "Skanuj numer WZ:");

    // An operator id where a number is expected is only warned about; nothing is remembered.
    e.Skan("OP1");
    EXPECT_EQ(log.last(), "Uwaga: odczytano ID: OP1 zamiast numeru dokumentu!");
    // WZ/3/2024 exists but is confirmed, and the lookup searches the buffer only, so it is
    // reported missing.
    e.Skan("WZ/3/2024");  // confirmed: not in the buffer
    EXPECT_EQ(log.last(), "Brak tego dokumentu: WZ/3/2024");
    // A found document is remembered, and the prompt switches to the operator's code.
    e.Skan("WZ/1/2024");
    EXPECT_EQ(log.last(), "Znaleziono: WZ/1/2024");
    EXPECT_EQ(label, "Skanuj Kod Magazyniera:");
    // A second WZ while an operator is expected replaces the remembered one and warns that the
    // earlier, still unmarked WZ/1/2024 is older. The attribute checks below show that the
    // operator's scan then marks WZ/2/2024 only.
    e.Skan("WZ/2/2024");
    EXPECT_EQ(log.last(), "Uwaga: są starsze WZ-ki: WZ/1/2024");
    // The operator's id completes the pair: the memo is cleared to the one account line, one beep
    // sounds and the prompt returns to the number.
    e.Skan("OP1");
    // The memo is cleared for the next scan; it shows the document's account.
    EXPECT_EQ(log, QStringList{"Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, zmieniono 0."});
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(label, "Skanuj numer WZ:");
    EXPECT_TRUE(Atr("WZ/1/2024").isEmpty());
    // SKAN_CZAS is Now formatted as yyyy-MM-dd HH:mm:ss and is written before SKAN_ID.
    EXPECT_EQ(Atr("WZ/2/2024"), (QStringList{"SKAN_CZAS|2024-03-20 07:05:09", "SKAN_ID|OP1"}));

    // A scanned document shows when it was scanned and changes nothing.
    e.Skan("WZ/2/2024");
    EXPECT_TRUE(log.contains("Uwaga: Już skanowano dokument WZ/2/2024. Czas: 2024-03-20 07:05:09"));
    EXPECT_TRUE(log.contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 1, odrzucono 0, zmieniono 0."));
    EXPECT_EQ(e.Stan(), TSkanNrWzEngine::Oczekiwane::NumerDokumentu);
    // Nor does it become the remembered document while an operator is expected.
    e.Skan("WZ/1/2024");
    const int wz1 = e.Zapamietany();
    e.Skan("WZ/2/2024");
    EXPECT_EQ(e.Zapamietany(), wz1);
    EXPECT_EQ(e.Stan(), TSkanNrWzEngine::Oczekiwane::IdOperatora);
    // The pair goes to WZ/1/2024, and WZ/2/2024 keeps its own earlier two attributes.
    e.Skan("OP2");
    EXPECT_EQ(Atr("WZ/1/2024"), (QStringList{"SKAN_CZAS|2024-03-20 07:05:09", "SKAN_ID|OP2"}));
    EXPECT_EQ(Atr("WZ/2/2024").size(), 2);
}

// Another reader marks the document between its number and the operator's
// id: the operator's scan finds it marked inside the unit that would write,
// and the document keeps the one pair it has.
TEST_F(Scan, DocumentMarkedMeanwhileKeepsItsOnePair)
{
    TSkanNrWzEngine e;
    QStringList log;
    e.Log = [&](const QString& t) { log << t; };
    e.connStr = company.companyConnStr;
    e.sesja = erp::ToVariant(login->CreateSession());
    e.Now = [] { return QDateTime(QDate(2024, 3, 21), QTime(8, 0, 0)); };
    e.Start();
    e.Skan("WZ/1/2024");
    ASSERT_EQ(e.Stan(), TSkanNrWzEngine::Oczekiwane::IdOperatora);
    // A second engine on its own session marks the same document while e waits for its operator.
    // It is never started, yet its two scans still mark the document.
    TSkanNrWzEngine inny;
    inny.Log = [](const QString&) {};
    inny.connStr = company.companyConnStr;
    inny.sesja = erp::ToVariant(login->CreateSession());
    inny.Now = [] { return QDateTime(QDate(2024, 3, 20), QTime(7, 0, 0)); };
    inny.Skan("WZ/1/2024");
    inny.Skan("OP-INNY");
    // e's operator scan finds the document already marked and writes nothing.
    e.Skan("OP-MOJ");
    // The pair kept is the other reader's, with its 07:00:00 time and its id.
    EXPECT_EQ(Atr("WZ/1/2024"), (QStringList{"SKAN_CZAS|2024-03-20 07:00:00", "SKAN_ID|OP-INNY"}));
    EXPECT_TRUE(log.contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 1, odrzucono 0, zmieniono 0."))
        << log.join('\n').toStdString();
    // The "already there" line names the time found on the document, not e's own clock.
    EXPECT_TRUE(log.contains("Już było: dokument WZ/1/2024: skanowany 2024-03-20 07:00:00")) << log.join('\n').toStdString();
}

// The operator's attribute cannot be written (its definition is gone): the
// time written just before goes with it, so the document is not left looking
// scanned; the account refuses it with the reason and it can be scanned again.
TEST_F(Scan, HalfAPairIsNoMarking)
{
    TSkanNrWzEngine e;
    QStringList log;
    e.Log = [&](const QString& t) { log << t; };
    e.connStr = company.companyConnStr;
    e.sesja = erp::ToVariant(login->CreateSession());
    // Renaming the definition leaves SKAN_ID with nothing to be written under.
    Exec("update CDN.DefAtrybuty set DeA_Kod = 'SKAN_ID_STARY' where DeA_Kod = 'SKAN_ID';");
    e.Skan("WZ/1/2024");
    e.Skan("OP1");
    // No attribute at all: the SKAN_CZAS written just before the failure is undone with it.
    EXPECT_TRUE(Atr("WZ/1/2024").isEmpty());
    // The account is kept per scanned document: this one has 1 refused.
    EXPECT_EQ(e.Rozliczenie.Odrzucone(), 1);
    EXPECT_TRUE(log.contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 0, odrzucono 1, zmieniono 0."))
        << log.join('\n').toStdString();
    // With the definition restored, the same document scans normally, which shows the failed
    // attempt left no trace that would mark it as scanned.
    Exec("update CDN.DefAtrybuty set DeA_Kod = 'SKAN_ID' where DeA_Kod = 'SKAN_ID_STARY';");
    e.Skan("WZ/1/2024");
    e.Skan("OP1");
    EXPECT_EQ(Atr("WZ/1/2024").size(), 2);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
}

TEST_F(Scan, WindowTakesScansEndedWithEnter)
{
    TFrmSkanNrWz w;
    w.show();
    EXPECT_TRUE(w.windowTitle().startsWith("QZ: Oznaczanie WZ atrybutem Operatora     v"));
    // The start button and the progress bar are hidden, so scans are taken straight from the edit
    // field.
    EXPECT_FALSE(w.STARTBUTTON->isVisible());
    EXPECT_FALSE(w.PG->isVisible());
    // CFG shows the settings file's content, "0", which the file check at the end compares
    // against.
    EXPECT_EQ(w.CFG->toPlainText(), "0");
    EXPECT_EQ(w.Label1->text(), "Skanuj numer WZ:");
    QTest::keyClicks(w.e_wz, "WZ/1/2024");
    // Return ends a scan; the field is emptied and LOG shows only the newest result.
    QTest::keyClick(w.e_wz, Qt::Key_Return);
    EXPECT_TRUE(w.e_wz->text().isEmpty());
    EXPECT_EQ(w.LOG->toPlainText(), "Znaleziono: WZ/1/2024");
    EXPECT_EQ(w.Label1->text(), "Skanuj Kod Magazyniera:");
    QTest::keyClicks(w.e_wz, "MAG-7");
    // The keypad Enter key ends a scan as well.
    QTest::keyClick(w.e_wz, Qt::Key_Enter);
    EXPECT_EQ(w.LOG->toPlainText(), "Rozliczenie importu: przeczytano 1, zaksięgowano 1, już były 0, odrzucono 0, zmieniono 0.");
    EXPECT_EQ(w.Label1->text(), "Skanuj numer WZ:");
    const QStringList a = Atr("WZ/1/2024");
    ASSERT_EQ(a.size(), 2);
    // The window uses the real clock, so only the date part of SKAN_CZAS is checked.
    EXPECT_TRUE(a[0].startsWith("SKAN_CZAS|" + QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_EQ(a[1], "SKAN_ID|MAG-7");
    w.close();
    // The settings file keeps the line the window added.
    QFile f(data.path() + "/qz_atrskanwz.cfg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), "0");
}

// A number is looked up among the buffered WZ only: a PZ of the same number
// saved before the WZ never takes its scan; a number that several buffered
// WZ share marks none of them and names them all, in the window and the log.
TEST_F(Scan, OnlyAWzTakesTheScanAndASharedNumberIsRefused)
{
    // Same number, both buffered: a PZ (307) saved before a WZ (306). The assertion pins that the
    // PZ has the lower id.
    const int pz = Dokument("WZ/9/2024", 1, 307);
    const int wz = Dokument("WZ/9/2024", 1, 306);
    ASSERT_LT(pz, wz);
    TFrmSkanNrWz w;
    w.show();
    const auto skan = [&](const QString& s) {
        QTest::keyClicks(w.e_wz, s);
        QTest::keyClick(w.e_wz, Qt::Key_Return);
    };
    skan("WZ/9/2024");
    EXPECT_EQ(w.LOG->toPlainText(), "Znaleziono: WZ/9/2024");
    // The remembered id is the WZ even though the PZ is older, because only WZ documents are
    // looked up.
    EXPECT_EQ(w.Engine().Zapamietany(), wz);
    skan("MAG-7");
    EXPECT_EQ(Rows("select DAt_TrNId, DAt_Kod from CDN.DokAtrybuty where DAt_TrNId in (" + QString::number(pz) + ", " +
                   QString::number(wz) + ") order by DAt_DAtId"),
              (QStringList{QString::number(wz) + "|SKAN_CZAS", QString::number(wz) + "|SKAN_ID"}));

    // Two buffered WZ of one number (and the PZ): none is marked.
    const int wz2 = Dokument("WZ/9/2024", 1, 306);
    // A second buffered WZ of the number is added. The first WZ's attributes are moved onto the PZ
    // so that both WZ start unmarked.
    Exec(QString("update CDN.DokAtrybuty set DAt_TrNId = %1 where DAt_TrNId = %2;").arg(pz).arg(wz));
    Exec(QString("update CDN.TraNag set TrN_PodNazwa1 = 'Hurtownia Łąka', TrN_DataDok = '2024-03-06' where TrN_TrNID = %1;")
             .arg(wz2));
    // Dokument never sets TrN_PodNazwa1, so the first WZ's name is read back; when it is empty,
    // the refusal text leaves out the ", name" part.
    const QString kontrahent = Rows("select TrN_PodNazwa1 from CDN.TraNag where TrN_TrNID = " + QString::number(wz)).value(0);
    w.LOG->clear();
    skan("WZ/9/2024");
    // The refusal lists each candidate WZ in id order, with its date and, where present, its party
    // name.
    const QString odmowa = "Uwaga: w buforze jest kilka dokumentów WZ o numerze WZ/9/2024 (ID " + QString::number(wz) +
                           " z dnia 2024-03-05" + (kontrahent.isEmpty() ? QString() : ", " + kontrahent) + "; ID " +
                           QString::number(wz2) +
                           " z dnia 2024-03-06, Hurtownia Łąka) - nie wiadomo, który oznaczyć. Nadaj im w Optimie "
                           "różne numery i zeskanuj dokument ponownie.";
    const QStringList memo = Memo(w.LOG);
    EXPECT_EQ(memo.value(0), odmowa);
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 0, odrzucono 1, zmieniono 0."))
        << memo.join('\n').toStdString();
    EXPECT_EQ(w.Label1->text(), "Skanuj numer WZ:");
    // After the refusal the window waits for a number again, so an operator code is reported as
    // misread.
    skan("MAG-8");
    EXPECT_EQ(Memo(w.LOG).last(), "Uwaga: odczytano ID: MAG-8 zamiast numeru dokumentu!");
    EXPECT_EQ(Int("select count(*) from CDN.DokAtrybuty where DAt_TrNId in (" + QString::number(wz) + ", " +
                  QString::number(wz2) + ")"),
              0);
    // The refusal also reaches the log file, once.
    EXPECT_EQ(data.LogLines().filter(odmowa).size(), 1);
}

// ---------------------------------------------------------------------------
// Discounts and goods attributes from XLS.

class Rabaty : public ListTools {
protected:
    QStringList Lines() const { return log; }
    // Each run starts with an empty log and reads the shared rabaty.xls fixture as the given kind,
    // through DM->AQ.
    TXls2RabatEngine::Wynik Run(TXls2RabatEngine::Rodzaj r)
    {
        log.clear();
        e.Log = [this](const QString& t) { log << t; };
        return e.Importuj(FixturePath("trade/rabaty.xls"), r, DM->AQ);
    }
    QStringList Discounts()
    {
        // Nulls are turned into the text 'null' so that empty keys compare as text. Ordering by
        // type and then id gives a fixed row order.
        return Rows("select Rab_Typ, coalesce(Rab_TwrId, 'null'), coalesce(Rab_PodmiotTyp, 'null'),"
                    " coalesce(Rab_PodmiotId, 'null'), Rab_Rabat, Rab_Cena, Rab_Waluta, Rab_TypCenyNB,"
                    " Rab_RabatISklep, Rab_Opis from CDN.Rabaty order by Rab_Typ, Rab_RabId");
    }
    TXls2RabatEngine e;
    QStringList log;
};

TEST_F(Rabaty, TypesOneToThirteenImportedTwiceUpdateTheirDiscounts)
{
    const QString knt = QString::number(Int("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = 'KLIENT-PL'"));
    const QString gru = QString::number(Int("select Gru_GruID from CDN.Grupy where Gru_Nazwa = 'HURTOWNIE'"));
    const QString kawa = QString::number(Int("select Twr_TwrId from CDN.Towary where Twr_Kod = 'KAWA250'"));
    const QString herb = QString::number(Int("select Twr_TwrId from CDN.Towary where Twr_Kod = 'HERB100'"));
    const QString cukier = QString::number(Int("select Twr_TwrId from CDN.Towary where Twr_Kod = 'CUKIER1'"));
    // Types 1 to 8 and 11 to 13 each keep one discount. Types 11 to 13 hold a fixed price with
    // Rab_Rabat 0, and only type 13 is in EUR.
    const QStringList expected = {
        "1|null|1|" + gru + "|5|0|PLN|1|0|grupa kontrahentów",
        "2|null|1|" + knt + "|6|0|PLN|1|0|kontrahent",
        "3|1001|1|" + gru + "|7|0|PLN|1|0|grupy",
        "4|" + kawa + "|1|" + gru + "|8|0|PLN|1|0|towar dla grupy",
        "5|1001|1|" + knt + "|12.5|0|PLN|1|0|przecinek",
        "6|" + kawa + "|1|" + knt + "|10|0|PLN|1|0|Żółta kawa",
        "7|1001|null|null|3|0|PLN|1|0|grupa towarów",
        "8|" + herb + "|null|null|4|0|PLN|1|0|towar",
        "11|" + cukier + "|null|null|0|4.99|PLN|1|0|cena stała",
        "12|" + cukier + "|null|" + gru + "|0|4.5|PLN|1|0|cena dla grupy",
        "13|" + cukier + "|1|" + knt + "|0|4.25|EUR|1|0|cena dla kontrahenta",
    };
    // Importing the sheet a second time leaves exactly the same table, so rows with existing keys
    // are updated rather than added again.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run(TXls2RabatEngine::Rodzaj::Rabaty), TXls2RabatEngine::Wynik::Zakonczono);
        EXPECT_EQ(Discounts(), expected) << "run " << run;
        const QStringList l = Lines();
        // The first two lines name the kind (filter index 1 means discounts) and the sheet's ten
        // fields.
        EXPECT_EQ(l.value(0), "filterindex=1");
        EXPECT_EQ(l.value(1), "liczba pól:10");
        EXPECT_TRUE(l.contains(" importuję: \"5\"/\"KLIENT-PL\"/\"\"/\"\"/\"SPOZYWCZE\"/\"12.5\"/\"0\"/\"PLN\"/\"przecinek\""))
            << l.join(QChar(10)).toStdString();
        // Types 9 and 10 are unknown; row "14 " with its trailing space is skipped; each other bad
        // row logs its reason and is not added.
        EXPECT_TRUE(l.contains("nieznany typ rabatu! (Kod:9)\nNie dodano rabatu!"));
        EXPECT_TRUE(l.contains("nieznany typ rabatu! (Kod:10)\nNie dodano rabatu!"));
        EXPECT_TRUE(l.contains("    skipping: \"14 \""));
        EXPECT_TRUE(l.contains("brak kodu kontrahenta wymaganego przez typ rabatu! (Kod:6)\nNie dodano rabatu!"));
        EXPECT_TRUE(l.contains("brak towaru! (Kod:BRAK-GR)\nNie dodano rabatu!"));
        EXPECT_TRUE(l.contains("  błąd konwersji rabatu lub stałej ceny (\"abc\"/\"\"). Nie dodano rabatu!"));
        // Discount refusals use the lower-case "Nie dodano rabatu!", so the upper-case form never
        // appears in a discount run.
        EXPECT_TRUE(l.filter("NIE dodano rabatu.").isEmpty());
    }
    // A changed percent updates the one discount of the keys.
    TXls2RabatEngine r;
    r.Log = [](const QString&) {};
    // The percent argument is scaled by 10000: 35000 / 10000 = 3.5. The existing type 7 discount
    // is rewritten in place with the new description.
    EXPECT_TRUE(r.ImportujRabat(DM->AQ, 7, "", "", "", "SPOZYWCZE", 35000, 0, "PLN", "nowy"));
    EXPECT_EQ(Rows("select Rab_Rabat, Rab_Opis from CDN.Rabaty where Rab_Typ = 7"), QStringList{"3.5|nowy"});
}

// A row that replaces a discount the company holds under the same keys with
// other terms is booked, and the account names the change and what it replaced.
TEST_F(Rabaty, ADiscountReplacedIsCountedAsChanged)
{
    // After the first run, booked holds every discount the sheet adds; a rerun of an unchanged
    // sheet would find them all already there.
    ASSERT_EQ(Run(TXls2RabatEngine::Rodzaj::Rabaty), TXls2RabatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zmienione(), 0);
    const int booked = e.Rozliczenie.Zaksiegowane();
    // Only type 7 is changed in the company, so the rerun must book exactly that row again.
    Exec("update CDN.Rabaty set Rab_Rabat = 99 where Rab_Typ = 7");
    ASSERT_EQ(Run(TXls2RabatEngine::Rodzaj::Rabaty), TXls2RabatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
    // booked - 1 are already there, and the one rebooked row is also counted as changed.
    EXPECT_EQ(e.Rozliczenie.JuzBylo(), booked - 1);
    EXPECT_EQ(e.Rozliczenie.Zmienione(), 1);
    ASSERT_EQ(e.Rozliczenie.ListaZmienionych().size(), 1);
    EXPECT_TRUE(e.Rozliczenie.ListaZmienionych()[0].Co.startsWith("rabat typu 7"))
        << e.Rozliczenie.ListaZmienionych()[0].Co.toStdString();
    // The reason quotes the replaced percent with two decimals: 99 becomes "99.00%".
    EXPECT_TRUE(e.Rozliczenie.ListaZmienionych()[0].Powod.contains("rabat 99.00%"))
        << e.Rozliczenie.ListaZmienionych()[0].Powod.toStdString();
    // Type 7 is back at the sheet's 3.
    EXPECT_EQ(Rows("select Rab_Rabat from CDN.Rabaty where Rab_Typ = 7"), QStringList{"3"});

    // An attribute value replaced the same way.
    ASSERT_EQ(Run(TXls2RabatEngine::Rodzaj::Atrybuty), TXls2RabatEngine::Wynik::Zakonczono);
    // Each Importuj starts a new account: after the change counted above, this first attribute run
    // reports none.
    EXPECT_EQ(e.Rozliczenie.Zmienione(), 0);
    Exec("update CDN.TwrKntAtrybuty set TKA_WartoscTxt = 'stara'");
    ASSERT_EQ(Run(TXls2RabatEngine::Rodzaj::Atrybuty), TXls2RabatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
    EXPECT_EQ(e.Rozliczenie.Zmienione(), 1);
    ASSERT_EQ(e.Rozliczenie.ListaZmienionych().size(), 1);
    // The one contractor value in the company is replaced, and the reason quotes the old text.
    EXPECT_EQ(e.Rozliczenie.ListaZmienionych()[0].Powod, "zastąpił wartość atrybutu \"stara\"");
    EXPECT_EQ(Rows("select TKA_WartoscTxt from CDN.TwrKntAtrybuty"), QStringList{"dla klienta"});
}

TEST_F(Rabaty, AttributeRowsAreLoggedRowByRow)
{
    ASSERT_EQ(Run(TXls2RabatEngine::Rodzaj::Atrybuty), TXls2RabatEngine::Wynik::Zakonczono);
    const QStringList l = Lines();
    // Attribute sheets log filter index 2 and five fields.
    EXPECT_EQ(l.value(0), "filterindex=2");
    EXPECT_EQ(l.value(1), "liczba pól:5");
    EXPECT_TRUE(l.contains(" brak atrybutu \"BRAK\". NIE dodano wartości atrybutu."));
    EXPECT_TRUE(l.contains(" brak towaru \"NIEMA\". NIE dodano wartości atrybutu."));
    // An empty attribute code is refused like an unknown one, with empty quotes.
    EXPECT_TRUE(l.contains(" brak atrybutu \"\". NIE dodano wartości atrybutu."));
    // The sheet gives KAWA250's CECHA1 two values (rows 2 and 7): neither is written.
    EXPECT_EQ(l.filter(" sprzeczne wartości atrybutu \"CECHA1\" towaru \"KAWA250\" w arkuszu.").size(), 2);
    // The one value written is HERB100's for a contractor: the goods attribute is marked dependent
    // (TwA_Zalezny 1) with empty text, and the value sits in TwrKntAtrybuty.
    EXPECT_EQ(Rows("select Twr_Kod, TwA_Zalezny, TwA_WartoscTxt, coalesce((select TKA_WartoscTxt from"
                   " CDN.TwrKntAtrybuty where TKA_TwAId = TwA_TwAId), '-') from CDN.TwrAtrybuty join CDN.Towary on"
                   " Twr_TwrId = TwA_TwrId order by TwA_TwAId"),
              (QStringList{"HERB100|1||dla klienta"}));
}

// Which rows of an attribute sheet contradict each other: one goods
// attribute (of the goods, or of the goods for one contractor) given two
// different values. Those rows are refused, each naming every row of the
// contradiction, and nothing of that attribute is written; the same value
// twice (letter case aside) or values for different contractors are no
// contradiction. A second run writes nothing.
TEST_F(Rabaty, AttributeSheetRowsThatContradictEachOtherAreRefusedTogether)
{
    // A second contractor lets one goods attribute take different values per contractor without
    // contradiction.
    Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1) values (1, 'KLIENT-2', 'Drugi klient');");
    const QString xls = data.path() + "/atrybuty.xls";
    QProcess py;
    // python3 with xlwt writes the sheet. Row 1 is the header, so Lp n sits on sheet row n + 1.
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, xlwt\n"
              "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('AtrybutyElem')\n"
              "rows = [['Lp','KodAtrybutu','KodTowaru','KodKontrahenta','Wartosc'],\n"
              "  [1,'CECHA1','KAWA250','','arabica'], [2,'CECHA1','CUKIER1','','biały'],\n"
              "  [3,'cecha1','kawa250','','robusta'], [4,'CECHA1','CUKIER1','','BIAŁY'],\n"
              "  [5,'CECHA1','HERB100','KLIENT-PL','czarna'], [6,'CECHA1','HERB100','KLIENT-2','zielona'],\n"
              "  [7,'CECHA1','HERB100','','liściasta'], [8,'CECHA1','KAWA250','','arabica']]\n"
              "for r, row in enumerate(rows):\n"
              "    for c, v in enumerate(row):\n"
              "        ws.write(r, c, v)\n"
              "wb.save(sys.argv[1])\n",
              xls});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // KAWA250's CECHA1 appears on rows 2, 4 and 9. Codes match regardless of case
    // ("cecha1"/"kawa250"), and "robusta" differs, so all three rows are refused with this one
    // reason naming every row.
    const QString kawa = "arkusz podaje różne wartości tego atrybutu towaru: \"arabica\" (wiersz 2), \"robusta\""
                         " (wiersz 4), \"arabica\" (wiersz 9) - nie zapisano żadnej z nich";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        log.clear();
        e.Log = [this](const QString& t) { log << t; };
        ASSERT_EQ(e.Importuj(xls, TXls2RabatEngine::Rodzaj::Atrybuty, DM->AQ), TXls2RabatEngine::Wynik::Zakonczono);
        const TRozliczenieImportu& r = e.Rozliczenie;
        EXPECT_EQ(r.Przeczytane(), 8);
        // Run 0: 4 booked (CUKIER1, two HERB100 contractor values, HERB100's own), 1 already there
        // (row 5's "BIAŁY" matches "biały" regardless of case), 3 refused; 4 + 1 + 3 = 8. Run 1: 0
        // + 5 + 3.
        EXPECT_EQ(r.Zaksiegowane(), run == 0 ? 4 : 0);
        EXPECT_EQ(r.JuzBylo(), run == 0 ? 1 : 5);
        ASSERT_EQ(r.ListaOdrzuconych().size(), 3);
        const int wiersze[] = {2, 4, 9};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.ListaOdrzuconych()[i].Wiersz, wiersze[i]);
            EXPECT_EQ(r.ListaOdrzuconych()[i].Powod, kawa);
        }
        // Each goods attribute shows its contractor value where one exists, otherwise its own
        // text; KAWA250 has none.
        EXPECT_EQ(Rows("select Twr_Kod, coalesce(Knt_Kod, '-'), coalesce(TKA_WartoscTxt, TwA_WartoscTxt)"
                       " from CDN.TwrAtrybuty join CDN.Towary on Twr_TwrId = TwA_TwrId"
                       " left join CDN.TwrKntAtrybuty on TKA_TwAId = TwA_TwAId"
                       " left join CDN.Kontrahenci on Knt_KntId = TKA_PodmiotId order by 1, 2"),
                  (QStringList{"CUKIER1|-|biały", "HERB100|-|liściasta", "HERB100|KLIENT-2|zielona",
                               "HERB100|KLIENT-PL|czarna"}));
    }
}

TEST_F(Rabaty, SheetWithoutAFirstHeaderPassesOverItsFirstRow)
{
    e.Log = [this](const QString& t) { log << t; };
    EXPECT_EQ(e.Importuj(FixturePath("trade/bez_naglowka.xls"), TXls2RabatEngine::Rodzaj::Atrybuty, DM->AQ),
              TXls2RabatEngine::Wynik::Zakonczono);
    // Only one row is imported, so the sheet's first row is passed over rather than read as data.
    EXPECT_EQ(log.filter(" importuję: ").size(), 1) << log.join(QChar(10)).toStdString();
    EXPECT_EQ(Rows("select Twr_Kod, TwA_WartoscTxt from CDN.TwrAtrybuty join CDN.Towary on Twr_TwrId = TwA_TwrId"),
              QStringList{"HERB100|wczytany"});
}

TEST_F(Rabaty, SheetThatCannotBeOpenedEndsTheRun)
{
    e.Log = [this](const QString& t) { log << t; };
    // arkusze.xls cannot be opened as a discount sheet: the run ends with Blad after two log
    // lines, the second carrying the opening error.
    EXPECT_EQ(e.Importuj(FixturePath("trade/arkusze.xls"), TXls2RabatEngine::Rodzaj::Rabaty, DM->AQ),
              TXls2RabatEngine::Wynik::Blad);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith("Błąd otwarcia pliku imporu\n")) << log[1].toStdString();
}

TEST_F(Rabaty, WindowImportsTheKindOfTheChosenFilterAndStops)
{
    TFrmXLS2Rabat w;
    w.show();
    EXPECT_TRUE(w.windowTitle().startsWith("Import Rabatów lub Atrybutów z plików XLS     v"));
    // Memo1 describes the expected columns, among them the attribute sheet's.
    EXPECT_TRUE(w.Memo1->toPlainText().contains("  Lp, KodAtrybutu, KodTowaru, KodKontrahenta, Wartosc"));
    // Cancelled dialog: nothing happens.
    ui->fileAnswers << QString();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_TRUE(w.Memo2->toPlainText().isEmpty());
    EXPECT_EQ(ui->shown.last().title, "Import pliku XLS z rabatami do Comarch Optima");

    ui->fileAnswers << FixturePath("trade/rabaty.xls");
    // The filter answer picks the kind; 2 means attributes.
    ui->filterAnswers << 2;
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(Memo(w.Memo2).first(), "filterindex=2");
    // The grid shows the sheet's six data rows, and the progress bar ends at 6.
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 6);
    EXPECT_EQ(w.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), "KodAtrybutu");
    EXPECT_EQ(w.DBGrid1->columnWidth(1), 110);
    EXPECT_EQ(w.pg->value(), 6);
    // The end box and the memo give the run's account: rows the company
    // cannot take are refused by their row of the sheet (the header is row 1).
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(Messages()[0].contains("atrybut CECHA1 towaru NIEMA (Lp 4) (wiersz 5): brak towaru \"NIEMA\""))
        << Messages()[0].toStdString();
    // The sheet's two values of KAWA250's CECHA1 contradict each other: both
    // rows are refused, each naming both.
    EXPECT_TRUE(Messages()[0].contains("atrybut CECHA1 towaru KAWA250 (Lp 1) (wiersz 2): arkusz podaje różne"
                                       " wartości tego atrybutu towaru: \"arabica\" (wiersz 2), \"robusta\""
                                       " (wiersz 7) - nie zapisano żadnej z nich"))
        << Messages()[0].toStdString();
    // 1 booked + 5 refused = 6 read; only the contractor value is written.
    EXPECT_TRUE(Memo(w.Memo2).contains(
        "Rozliczenie importu: przeczytano 6, zaksięgowano 1, już były 0, odrzucono 5, zmieniono 0."));
    EXPECT_EQ(Int("select count(*) from CDN.TwrAtrybuty"), 1);
    // The same sheet again: the value for a contractor is there already and
    // nothing is written.
    ui->shown.clear();
    ui->fileAnswers << FixturePath("trade/rabaty.xls");
    ui->filterAnswers << 2;
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    // The rerun finds that value already there: 0 + 1 + 5 = 6.
    EXPECT_TRUE(Memo(w.Memo2).contains(
        "Rozliczenie importu: przeczytano 6, zaksięgowano 0, już były 1, odrzucono 5, zmieniono 0."))
        << w.Memo2->toPlainText().toStdString();
    EXPECT_EQ(Int("select count(*) from CDN.TwrAtrybuty"), 1);

    // "Przerwij" while the discounts are read: no final message.
    ui->shown.clear();
    ui->fileAnswers << FixturePath("trade/rabaty.xls");
    ui->filterAnswers << 1;
    bool pressed = false;
    // This connection stays on the window for later runs, and the flag stops it from clicking a
    // second time. The click is queued, so it lands between rows.
    QObject::connect(w.Memo2, &QPlainTextEdit::textChanged, &w, [&] {
        if (!pressed && w.Memo2->toPlainText().contains(" importuję:")) {
            pressed = true;
            QMetaObject::invokeMethod(w.Button1, "click", Qt::QueuedConnection);
        }
    });
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_TRUE(Memo(w.Memo2).contains("Przerwano przetwarzanie na żądanie użytkownika."));
    // The end box says the run was stopped, not that it ended.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_FALSE(Messages()[0].startsWith("Przetwarzanie zakończone.")) << Messages()[0].toStdString();
    // Only the discount imported before the stop is in the table.
    EXPECT_EQ(Int("select count(*) from CDN.Rabaty"), 1);
}

// A contractor made inactive after its discounts and values were set: the
// sheet again finds its rows already there (never "brak kontrahenta"); a row
// that would change something of it is refused naming the contractor and
// writes nothing. Through the window, for both kinds of sheet.
TEST_F(Rabaty, RowsOfAContractorMadeInactiveAreThereOrRefusedNamingIt)
{
    TFrmXLS2Rabat w;
    w.show();
    // Queues a file and kind answer, runs the import through the window and returns the last
    // account line from Memo2, or an empty string if there is none.
    auto run = [&](int filtr) {
        ui->shown.clear();
        ui->fileAnswers << FixturePath("trade/rabaty.xls");
        ui->filterAnswers << filtr;
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        const QStringList konto = Memo(w.Memo2).filter("Rozliczenie importu:");
        return konto.isEmpty() ? QString() : konto.last();
    };
    struct Przypadek {
        int filtr;
        const char* zmiana;   // what the company changes of the contractor's row
        const char* wartosc;  // its value afterwards (unchanged by the refused row)
    };
    // One case per kind: the discount of type 2 (the contractor's) and the contractor attribute
    // value, each with the change the company makes and the query that reads it back.
    const Przypadek przypadki[] = {
        {1, "update CDN.Rabaty set Rab_Rabat = 1 where Rab_Typ = 2",
         "select Rab_Rabat from CDN.Rabaty where Rab_Typ = 2"},
        {2, "update CDN.TwrKntAtrybuty set TKA_WartoscTxt = 'stara'", "select TKA_WartoscTxt from CDN.TwrKntAtrybuty"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.filtr);
        // Each case starts with the contractor active, so its first run books or finds every row.
        Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 0 where Knt_Kod = 'KLIENT-PL'");
        const QString pierwszy = run(c.filtr);
        static const QRegularExpression kLiczby("zaksięgowano (\\d+), już były (\\d+), odrzucono (\\d+)");
        const auto m1 = kLiczby.match(pierwszy);
        ASSERT_TRUE(m1.hasMatch()) << pierwszy.toStdString();
        // For example, a first account of 10 booked, 0 already there and 5 refused gives byly = 10
        // and odrzucone = 5. Every later run must find those 10 already there.
        const int byly = m1.captured(1).toInt() + m1.captured(2).toInt(), odrzucone = m1.captured(3).toInt();
        // Once inactive, the contractor's rows are still matched: 0 booked, byly already there,
        // the same refusals, and never "brak kontrahenta".
        Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 1 where Knt_Kod = 'KLIENT-PL'");
        const auto m2 = kLiczby.match(run(c.filtr));
        ASSERT_TRUE(m2.hasMatch());
        EXPECT_EQ(m2.captured(1).toInt(), 0);
        EXPECT_EQ(m2.captured(2).toInt(), byly);
        EXPECT_EQ(m2.captured(3).toInt(), odrzucone);
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_FALSE(Messages().last().contains("brak kontrahenta")) << Messages().last().toStdString();
        // The company changed the contractor's row: the sheet's row would
        // set it again, on an inactive contractor.
        Exec(c.zmiana);
        const QString przed = Rows(c.wartosc).join(',');
        const auto m3 = kLiczby.match(run(c.filtr));
        ASSERT_TRUE(m3.hasMatch());
        EXPECT_EQ(m3.captured(1).toInt(), 0);
        // After the company's change, one row would write again, so it moves from "already there"
        // to refused. With the numbers above that gives 0, 9 and 6.
        EXPECT_EQ(m3.captured(2).toInt(), byly - 1);
        EXPECT_EQ(m3.captured(3).toInt(), odrzucone + 1);
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_TRUE(Messages().last().contains("tylko nieaktywny kontrahent \"KLIENT-PL\"")) << Messages().last().toStdString();
        // The refused row leaves the changed value as the company set it.
        EXPECT_EQ(Rows(c.wartosc).join(','), przed);
    }
}

// ---------------------------------------------------------------------------
// The sheet reader against an independent reader.

QJsonArray Xlrd(const QString& file, const QString& sheet)
{
    // Reads the sheet with python3 and xlrd into rows of strings. Dates come out as yyyy-MM-dd,
    // with the time only when it is not midnight. Numbers lose a trailing ".0", and other cells go
    // through str.
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, json, xlrd\n"
              "b = xlrd.open_workbook(sys.argv[1]); s = b.sheet_by_name(sys.argv[2])\n"
              "def t(c):\n"
              "    if c.ctype == 3:\n"
              "        d = xlrd.xldate.xldate_as_datetime(c.value, b.datemode)\n"
              "        return d.strftime('%Y-%m-%d %H:%M:%S' if d.time().isoformat() != '00:00:00' else '%Y-%m-%d')\n"
              "    if c.ctype == 2: return repr(c.value)[:-2] if repr(c.value).endswith('.0') else repr(c.value)\n"
              "    return str(c.value)\n"
              "print(json.dumps([[t(c) for c in s.row(r)] for r in range(s.nrows)]))\n",
              file, sheet});
    // The process result is not checked. Without python3 or xlrd there is no output and the array
    // comes back empty, and the caller treats an empty array as the reader being unavailable.
    py.waitForFinished(30000);
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

TEST(SheetReader, CellsAgreeWithXlrdForNumbersDatesEmptyCellsAndHeaders)
{
    const QString file = FixturePath("trade/arkusze.xls");
    for (const char* sheet : {"Liczby", "Daty", "Puste", "Naglowek"}) {
        SCOPED_TRACE(sheet);
        const QJsonArray rows = Xlrd(file, sheet);
        if (rows.isEmpty())
            GTEST_SKIP() << "python3-xlrd is not available";
        // false means no header row, so every row of the sheet is a record and the count must
        // equal xlrd's.
        auto t = TFileTable::OpenXls(file, sheet, false);
        EXPECT_EQ(t->RecordCount(), rows.size());
        QStringList cells;
        for (const auto& row : rows) {
            ASSERT_TRUE(t->Next(cells));
            QStringList expected;
            for (const auto& c : row.toArray())
                expected << c.toString();
            // Where the reader gives more cells than xlrd lists for a row, the expected row is
            // padded with empty strings.
            while (expected.size() < cells.size())
                expected << QString();
            EXPECT_EQ(cells, expected);
        }
        // After the last row, Next reports no more records.
        EXPECT_FALSE(t->Next(cells));
    }
    // With a header row: its texts name the columns, an empty one F<n>.
    const struct {
        const char* sheet;
        QStringList fields;
        int records;
    } cases[] = {{"Naglowek", {"F1", "Kod", "Ilość"}, 2}, {"Liczby", {"liczba", "opis"}, 8}, {"Daty", {"2024-03-05", "wiersz 1"}, 3}};
    for (const auto& c : cases) {
        auto t = TFileTable::OpenXls(file, c.sheet, true);
        EXPECT_EQ(t->FieldNames(), c.fields) << c.sheet;
        EXPECT_EQ(t->RecordCount(), c.records) << c.sheet;
    }
}

}  // namespace
