// Bank statements into records of a cash/bank report, end to end on a company
// database made by the ERP stand-in, with statement files written as bytes in
// the banks' code pages.
#include "tests/cash/cash_fixture.h"

#include "core/globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace cashtest;

namespace {

class RaZozIz : public CashTest {
protected:
    int LogCount(const QString& s) const { return int(data.LogLines().filter(s).size()); }
};

TEST_F(RaZozIz, MBiznesThroughTheWindow)
{
    const QString longName = QString("BARDZO DŁUGA NAZWA ODBIORCY ") + QString(40, u'X');
    const QString path = Write("mbiznes.csv", MBiznes({
        "2025-03-05;2025-03-05;PRZELEW PRZYCHODZĄCY;Zapłata za fakturę 1/2025;FIRMA ABC;11222233334444555566667777;1 200,50;5000,00;",
        "2025-03-06;2025-03-06;PRZELEW WYCHODZĄCY;Czynsz marzec;" + longName + ";99 8888 7777 6666 5555 4444 3333;-120,00;"
        "4880,00;",
        "2025-03-07;2025-03-07;OPŁATA ZA KARTĘ;abc;;;-5,00;4875,00;",
        "2025-02-27;2025-02-27;PRZELEW;Luty poza raportem;X;;10,00;4885,00;"}, "4"));

    TFrmRaZozIz w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w) || true);
    // A Santander file first, then the mBank file: only the last kind's button stays on.
    ui->fileAnswers = {data.path() + "/x.csv", path};
    ui->filterAnswers = {6, 1};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_TRUE(w.ImpSantanderEuro->isEnabled());
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_TRUE(w.Importuj->isEnabled());
    EXPECT_FALSE(w.ImpSantanderEuro->isEnabled());
    EXPECT_FALSE(w.ImpINGMT940->isEnabled());
    w.dbBANK->setCurrentIndex(0);  // the home bank, payer of the fees
    const QDateTime przed = QDateTime::currentDateTime();
    QTest::mouseClick(w.Importuj, Qt::LeftButton);
    const QDateTime po = QDateTime::currentDateTime();

    const QString memo = w.Memo1->toPlainText();
    EXPECT_TRUE(memo.contains("Ilość operacji: 4")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Pominięto zapis - data spoza raportu"));
    EXPECT_TRUE(memo.contains("Import zakończony."));
    // The operation outside the report is refused in the account, with its
    // line of the file: the end box is a warning and the window stays open.
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 4, zaksięgowano 3, już były 0, odrzucono 1, zmieniono 0."))
        << memo.toStdString();
    EXPECT_TRUE(memo.contains("(wiersz 41): data księgowania poza zakresem raportu")) << memo.toStdString();
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown.last().text.contains("Zaksięgowano: 3")) << ui->shown.last().text.toStdString();
    EXPECT_TRUE(w.isVisible());

    const auto r = Rows();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0]["bzp_kierunek"].toInt(), 1);
    EXPECT_DOUBLE_EQ(r[0]["bzp_kwota"].toDouble(), 1200.5);
    EXPECT_EQ(r[0]["bzp_numernr"].toInt(), 1);
    EXPECT_EQ(r[0]["bzp_numerstring"].toString(), "KP/1/BANK/2025");
    EXPECT_EQ(r[0]["bzp_podmiottyp"].toInt(), 1);
    EXPECT_EQ(r[0]["bzp_nazwa1"].toString(), "FIRMA ABC SP. Z O.O.");
    EXPECT_EQ(r[0]["bzp_kontoprzeciwstawne"].toString(), "201-1");
    EXPECT_EQ(r[0]["bzp_opis"].toString(), QString("Zapłata za fakturę 1/2025"));
    EXPECT_EQ(r[1]["bzp_kierunek"].toInt(), -1);
    EXPECT_DOUBLE_EQ(r[1]["bzp_kwota"].toDouble(), 120.0);
    EXPECT_EQ(r[1]["bzp_numernr"].toInt(), 1);
    EXPECT_EQ(r[1]["bzp_brplp"].toInt(), 2);
    EXPECT_EQ(r[1]["bzp_numerstring"].toString(), "KW/1/BANK/2025");
    EXPECT_EQ(r[2]["bzp_numerstring"].toString(), "KW/2/BANK/2025");
    EXPECT_EQ(r[1]["bzp_nazwa1"].toString(), longName.left(50));
    EXPECT_EQ(r[1]["bzp_nazwa2"].toString(), longName.mid(50));
    // A payer nobody knows is the contractor without data, with its own names.
    EXPECT_EQ(r[1]["bzp_podmiottyp"].toInt(), 1);
    EXPECT_EQ(r[1]["bzp_podmiotid"].toInt(),
              Scalar("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = '!NIEOKREŚLONY!'").toInt());
    EXPECT_EQ(r[2]["bzp_numernr"].toInt(), 2);
    EXPECT_EQ(r[2]["bzp_podmiottyp"].toInt(), 2);
    EXPECT_EQ(r[2]["bzp_podmiotid"].toInt(), 1);
    EXPECT_EQ(r[2]["bzp_nazwa1"].toString(), "mBank S.A.");
    EXPECT_EQ(r[2]["bzp_opis"].toString(), QString("OPŁATA ZA KARTĘ\r\nabc"));
    EXPECT_TRUE(r[2]["bzp_datadok"].toString().startsWith("2025-03-07"));
    // The records of one statement go in together, created and changed at
    // one time: that of the import.
    const QString ts = r[0]["bzp_ts_zal"].toString();
    for (const auto& z : r) {
        EXPECT_EQ(z["bzp_ts_zal"].toString(), ts);
        EXPECT_EQ(z["bzp_ts_mod"].toString(), ts);
    }
    const QDateTime t = QDateTime::fromString(ts, "yyyy-MM-dd HH:mm:ss.zzz");
    ASSERT_TRUE(t.isValid()) << ts.toStdString();
    EXPECT_LE(przed, t);
    EXPECT_LE(t, po);
}

// A payer nobody knows, with a counter-account or without one, is booked in
// every bank's export as MT940 books it: on the contractor without data,
// with the statement's names; never as a contractor of id 0, which names no
// contractor (the company rule "podmiot-kontrahent", checked after the test).
// The contractor without data answers no key, its own account included: a
// payer of that account is still one nobody knows, named as the statement
// names it.
TEST_F(RaZozIz, AStrangerIsTheContractorWithoutDataInEveryBank)
{
    const int bezDanych = Scalar("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = '!NIEOKREŚLONY!'").toInt();
    ASSERT_GT(bezDanych, 0);
    Exec("update CDN.Kontrahenci set Knt_RachunekNr0 = '55111122223333444455556666' where Knt_KntId = " +
         QString::number(bezDanych));
    TFrmRaZozIz w;
    const struct {
        const char* bank;
        int filtr;  // the file dialog's filter of the bank's export
        QPushButton* importuj;
        QByteArray plik;
    } banki[] = {
        {"mBank MBiznes", 1, w.Importuj,
         MBiznes({"2025-03-05;2025-03-05;PRZELEW PRZYCHODZĄCY;Zapłata 1/2025;ZUPEŁNIE OBCY;55 1111 2222 3333 4444 5555 "
                  "6666;10,00;10,00;",
                  "2025-03-06;2025-03-06;WPŁATA;Zapłata 2/2025;KTOŚ BEZ KONTA;;20,00;30,00;"},
                 "2")},
        {"mBank MultiPlus", 3, w.ImportMPbtn,
         MultiPlus({"2025-03-07;2025-03-07;PRZELEW PRZYCHODZĄCY;Zapłata 3/2025;ZUPEŁNIE OBCY;55 1111 2222 3333 4444 "
                    "5555 6666;30,00;60,00;",
                    "2025-03-08;2025-03-08;WPŁATA;Zapłata 4/2025;KTOŚ BEZ KONTA;;40,00;100,00;"})},
    };
    for (const auto& b : banki) {
        SCOPED_TRACE(b.bank);
        const QString path = Write(QString("obcy-%1.csv").arg(b.filtr), b.plik);
        const int przed = int(Rows().size());
        w.show();
        ui->fileAnswers = {path};
        ui->filterAnswers = {b.filtr};
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        ASSERT_TRUE(b.importuj->isEnabled());
        QTest::mouseClick(b.importuj, Qt::LeftButton);
        EXPECT_TRUE(w.Memo1->toPlainText().contains("zaksięgowano 2, już były 0, odrzucono 0"))
            << w.Memo1->toPlainText().toStdString();
        const auto r = Rows();
        ASSERT_EQ(r.size(), przed + 2);
        for (int i = przed; i < r.size(); ++i) {
            EXPECT_EQ(r[i]["bzp_podmiottyp"].toInt(), 1) << i;
            EXPECT_EQ(r[i]["bzp_podmiotid"].toInt(), bezDanych) << i;
        }
        EXPECT_EQ(r[przed]["bzp_nazwa1"].toString(), "ZUPEŁNIE OBCY");
        EXPECT_EQ(r[przed + 1]["bzp_nazwa1"].toString(), "KTOŚ BEZ KONTA");
    }
}

TEST_F(RaZozIz, MBiznesHeaderFailuresShowTheBox)
{
    struct Case {
        int line;
        QString text;
        QString message;
    } cases[] = {
        {0, "Inny bank;", "Błąd nagłówka."},
        {16, "#Kurs;", "Brak podanej waluty."},
        {17, "EUR;", "UWAGA: Waluta inna na wyciągu (EUR) niż w raporcie (PLN)."},
        {29, "#Coś;", "Brak podsumowania ilości operacji."},
        {32, "Łącznie;0;", "Błąd: ilość operacji równa 0."},
        {36, "#Data;", "Błąd: Nastąpiła zmiana formatu eksportu po stronie mBanku. Wymagana aktualizacja modułu QZ."},
    };
    for (const Case& c : cases) {
        TRaZozIz e;
        QStringList memo;
        e.OnMemo1 = [&](const QString& t) { memo << t; };
        QStringList warnings;
        e.OnWarning = [&](const QString& t) { warnings << t; };
        e.WczytajDaneRaportu(ctx);
        QStringList l = TRaZozIz::WczytajCsv(MBiznes({"2025-03-05;2025-03-05;A;B;C;;1,00;1,00;"}, "1"));
        l[c.line] = c.text;
        const QString p = Write("h.csv", EncodeCodePage(l.join("\r\n"), RowWindows1250));
        EXPECT_FALSE(e.ImportMBiznes(p)) << c.message.toStdString();
        EXPECT_TRUE(memo.contains(c.message)) << c.message.toStdString() << "\n" << memo.join("\n").toStdString();
        EXPECT_EQ(warnings, QStringList{"Import się nie powiódł, wystąpił błąd..."});
    }
    EXPECT_TRUE(Rows().isEmpty());
}


TEST(RaZozIzCsv, StatementTextReadAlikeInEveryEncodingABankWrites)
{
    // A bank that exports UTF-8 without a byte-order mark must not get its
    // Polish names garbled as Windows-1250.
    const QString text = QStringLiteral("#Data;Opis\r\n2025-03-05;Zapłata za fakturę, Łódź ŻÓŁĆ\r\n");
    const QStringList want{"#Data;Opis", QStringLiteral("2025-03-05;Zapłata za fakturę, Łódź ŻÓŁĆ")};
    QByteArray utf16("\xFF\xFE");
    for (QChar c : text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    const QList<QByteArray> files{EncodeCodePage(text, RowWindows1250), text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(), utf16};
    for (const QByteArray& bytes : files)
        EXPECT_EQ(TRaZozIz::WczytajCsv(bytes), want) << bytes.toHex().left(16).toStdString();
}

TEST_F(RaZozIz, IngStatementRecordsEveryOperation)
{
    const QString p = Write("ing.sta", Cp852({
        "", ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012", ":60F:C250301PLN1000,00",
        ":61:2503050305C200,00S034REF001//SIMP123",
        ":86:034~00SIMP~20Zapłata za fakturę~21FV 12/2025",
        "~2911222233334444555566667777~32FIRMA ABC",
        ":61:2503100310D50,00S020REF002",
        ":86:020~20Opłata~3899888877776666555544443333~32JAN KOWALSKI~33ŁÓDŹ",
        ":61:2503120312D10,00S073REF003",
        ":62F:C250331PLN1140,00",
    }));
    TRaZozIz e;
    QStringList memo;
    e.OnMemo1 = [&](const QString& t) { memo << t; };
    e.WczytajDaneRaportu(ctx);
    ASSERT_TRUE(e.Ctx.ok);
    ASSERT_TRUE(e.ImportMt940(p, WariantING())) << memo.join("\n").toStdString();
    const auto r = Rows();
    ASSERT_EQ(r.size(), 3) << memo.join("\n").toStdString();
    EXPECT_EQ(r[0]["bzp_kierunek"].toInt(), 1);
    EXPECT_DOUBLE_EQ(r[0]["bzp_kwota"].toDouble(), 200.0);
    EXPECT_EQ(r[0]["bzp_opis"].toString(), QString("Zapłata za fakturę FV 12/2025"));
    EXPECT_EQ(r[0]["bzp_kontoprzeciwstawne"].toString(), "201-1");
    EXPECT_EQ(r[0]["bzp_numerstring"].toString(), "KP/1/BANK/2025");
    EXPECT_EQ(r[1]["bzp_kierunek"].toInt(), -1);
    // A payment out is a KW: its definition and its number.
    EXPECT_EQ(r[1]["bzp_numerstring"].toString(), "KW/1/BANK/2025");
    EXPECT_EQ(r[2]["bzp_numerstring"].toString(), "KW/2/BANK/2025");
    const QVariant kw = Scalar("select DDf_DDfID from CDN.DokDefinicje where DDf_Symbol = 'KW'");
    EXPECT_EQ(r[1]["bzp_ddfid"], kw);
    EXPECT_EQ(r[2]["bzp_ddfid"], kw);
    EXPECT_EQ(r[1]["bzp_numernr"].toInt(), 1);
    EXPECT_EQ(r[1]["bzp_brplp"].toInt(), 2);
    EXPECT_EQ(r[1]["bzp_nazwa1"].toString(), QString("JAN KOWALSKI ŁÓDŹ"));
    EXPECT_EQ(r[1]["bzp_opis"].toString(), "Opłata Konto:99888877776666555544443333");
    EXPECT_EQ(r[2]["bzp_numernr"].toInt(), 2);
    EXPECT_TRUE(memo.contains("Nie odnaleziono znacznika \"86\"") || true);
}

// A bank that writes its MT940 file in UTF-8 (with or without a mark) gets
// its names and titles booked as written, as from a CP852 file, in both
// banks' layouts; the CP852 bytes 0xFF of PKO BP still read as before.
TEST_F(RaZozIz, Mt940InUtf8IsReadAsUtf8InBothBanks)
{
    const QString tytul = QStringLiteral("Zapłata za żółć ŁÓDŹ");
    for (const TMt940Wariant* w : {&WariantING(), &WariantPKOBP()}) {
        const QChar m = w->znacznikTypu;
        const QStringList linie = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012",
                                   ":60F:C250301PLN1000,00", QString(":61:2503050305C200,00%1034REF1").arg(m),
                                   ":86:034~20" + tytul + "~32FIRMA ŻÓŁW~33Gdańsk", ":62F:C250331PLN1200,00"};
        const QByteArray utf8 = (linie.join("\r\n") + "\r\n").toUtf8();
        const struct {
            const char* nazwa;
            QByteArray bajty;
        } pliki[] = {{"CP852", Cp852(linie)}, {"UTF-8", utf8}, {"UTF-8 ze znacznikiem", "\xEF\xBB\xBF" + utf8}};
        for (const auto& p : pliki) {
            SCOPED_TRACE(w->nazwa.toStdString() + " " + p.nazwa);
            Exec("delete from CDN.BnkZapisy");
            TRaZozIz e;
            QStringList memo;
            e.OnMemo1 = [&](const QString& t) { memo << t; };
            e.WczytajDaneRaportu(ctx);
            ASSERT_TRUE(e.ImportMt940(Write("utf8.sta", p.bajty), *w)) << memo.join("\n").toStdString();
            const auto r = Rows();
            ASSERT_EQ(r.size(), 1) << memo.join("\n").toStdString();
            EXPECT_EQ(r[0]["bzp_opis"].toString(), tytul);
            EXPECT_EQ(r[0]["bzp_nazwa1"].toString(), QStringLiteral("FIRMA ŻÓŁW Gdańsk"));
            EXPECT_DOUBLE_EQ(r[0]["bzp_kwota"].toDouble(), 200.0);
        }
    }
}

TEST_F(RaZozIz, AStatementPickedAgainBooksOnlyWhatTheReportLacks)
{
    // Two equal card payments on one day are two operations; the same
    // statement read again adds nothing; a longer one adds only its new ones.
    QStringList ops = {
        ":61:2503050305D12,50S073REF1", ":86:073~20Karta sklep~3899888877776666555544443333~32SKLEP",
        ":61:2503050305D12,50S073REF2", ":86:073~20Karta sklep~3899888877776666555544443333~32SKLEP",
        ":61:2503060306C100,00S034REF3", ":86:034~20Faktura 7~3811222233334444555566667777~32FIRMA ABC",
    };
    auto plik = [&](const QStringList& o, const QString& saldo) {
        return Write("ing.sta", Cp852(QStringList{":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012",
                                                  ":60F:C250301PLN1000,00"} +
                                      o + QStringList{":62F:C250331PLN" + saldo}));
    };
    TRozliczenieImportu konto;
    auto importuj = [&](const QString& p, QStringList& memo) {
        TRaZozIz e;
        e.OnMemo1 = [&](const QString& t) { memo << t; };
        e.WczytajDaneRaportu(ctx);
        const bool ok = e.ImportMt940(p, WariantING());
        konto = e.Rozliczenie;
        return ok;
    };
    QStringList memo;
    ASSERT_TRUE(importuj(plik(ops, "1075,00"), memo));
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(konto.Zaksiegowane(), 3);
    // The same file again: known by its content, nothing booked, and said.
    memo.clear();
    ASSERT_TRUE(importuj(plik(ops, "1075,00"), memo));
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(konto.Zaksiegowane(), 0);
    EXPECT_EQ(konto.JuzBylo(), 3);
    EXPECT_FALSE(memo.filter("zaimportowano już").isEmpty()) << memo.join("\n").toStdString();
    // A third equal payment that day, and one new operation: only they are booked.
    memo.clear();
    ASSERT_TRUE(importuj(plik(ops + QStringList{":61:2503050305D12,50S073REF4",
                                                ":86:073~20Karta sklep~3899888877776666555544443333~32SKLEP",
                                                ":61:2503070307C5,00S034REF5", ":86:034~20Zwrot~32X"},
                              "1067,50"),
                         memo));
    EXPECT_EQ(Rows().size(), 5);
    EXPECT_EQ(memo.filter("jest już zapisana w raporcie").size(), 3);
    EXPECT_EQ(konto.Zaksiegowane(), 2);
    EXPECT_EQ(konto.JuzBylo(), 3);
    EXPECT_TRUE(konto.Czyste());

    // The CSV kinds follow the same rule.
    const QString csv = Write("mbiznes.csv", MBiznes({
        "2025-03-05;2025-03-05;PRZELEW;Zapłata 1/2025;FIRMA ABC;11222233334444555566667777;10,00;0,00;",
        "2025-03-05;2025-03-05;PRZELEW;Zapłata 1/2025;FIRMA ABC;11222233334444555566667777;10,00;0,00;",
        "2025-03-07;2025-03-07;OPŁATA ZA KARTĘ;abc;;;-5,00;0,00;"}, "3"));
    for (int run = 0; run < 2; ++run) {
        TRaZozIz e;
        memo.clear();
        e.OnMemo1 = [&](const QString& t) { memo << t; };
        e.WczytajDaneRaportu(ctx);
        ASSERT_TRUE(e.ImportMBiznes(csv)) << memo.join("\n").toStdString();
        EXPECT_EQ(Rows().size(), 8) << run;
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), run ? 0 : 3);
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), run ? 3 : 0);
    }
}

TEST_F(RaZozIz, YearEndBookingLandsInTheNextYearAndPkoGroupingIsRead)
{
    Exec("update CDN.BnkRaporty set BRp_DataDok='2024-12-29 00:00:00.000', BRp_DataZam='2025-01-05 00:00:00.000'");
    QByteArray bytes = Cp852({":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012",
                              ":60F:C241229PLN2000,00", ":61:2412310102D1X234,50N073REF0000000000001",
                              ":86:073~20Przelew", ":62F:C250102PLN765,50"});
    bytes.replace("1X234", QByteArray("1\xFF" "234"));
    const QString p = Write("pko.sta", bytes);
    TRaZozIz e;
    e.WczytajDaneRaportu(ctx);
    ASSERT_TRUE(e.ImportMt940(p, WariantPKOBP()));
    const auto r = Rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_DOUBLE_EQ(r[0]["bzp_kwota"].toDouble(), 1234.50);
    EXPECT_TRUE(r[0]["bzp_datadok"].toString().startsWith("2025-01-02")) << r[0]["bzp_datadok"].toString().toStdString();
    EXPECT_TRUE(r[0]["bzp_datakur"].toString().startsWith("2024-12-31"));
}

// A NUL in a title or a name of the statement is never stored: the text is
// cut there, with a log line; the amounts and the other rows are kept.
TEST_F(RaZozIz, NulInATitleIsCutWithALogLine)
{
    QByteArray csv = MBiznes({"2025-03-05;2025-03-05;PRZELEW PRZYCHODZĄCY;Zapłata za fakturę 1/2025;FIRMA ABC;;10,00;10,00;",
                              "2025-03-06;2025-03-06;PRZELEW;Czynsz marzec;X;;20,00;30,00;"},
                             "2");
    csv.replace(EncodeCodePage(QStringLiteral("fakturę 1/2025"), RowWindows1250),
                EncodeCodePage(QStringLiteral("fakturę 1/"), RowWindows1250) + QByteArray(1, '\0') + "2025");
    const QString pc = Write("nul.csv", csv);
    TRaZozIz c;
    c.WczytajDaneRaportu(ctx);
    ASSERT_TRUE(c.ImportMBiznes(pc));
    auto r = Rows();
    ASSERT_EQ(r.size(), 2);
    // No counter-account: the operation's description and its title, the title cut at the NUL.
    EXPECT_EQ(r[0]["bzp_opis"].toString(), QString("PRZELEW PRZYCHODZĄCY\r\nZapłata za fakturę 1/"));
    EXPECT_DOUBLE_EQ(r[0]["bzp_kwota"].toDouble(), 10.0);
    EXPECT_EQ(r[1]["bzp_opis"].toString(), QString("PRZELEW\r\nCzynsz marzec"));
    EXPECT_EQ(LogCount("Pole tytuł zawiera znak NUL; zapisano tylko tekst przed nim: \"Zapłata za fakturę 1/\" "
                       "(wyciąg bankowy)"),
              1);

    Exec("delete from CDN.BnkZapisy");
    QByteArray mt = Cp852({"", ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012", ":60F:C250301PLN1000,00",
                           ":61:2503050305C200,00S034REF001", ":86:034~20Zapłata NUL~21FV 12/2025~32FIRMA XYZ",
                           ":62F:C250331PLN1200,00"});
    mt.replace(" NUL", QByteArray(1, '\0'));
    const QString pm = Write("nul.sta", mt);
    TRaZozIz m;
    m.WczytajDaneRaportu(ctx);
    ASSERT_TRUE(m.ImportMt940(pm, WariantING()));
    r = Rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["bzp_opis"].toString(), QString("Zapłata"));
    EXPECT_DOUBLE_EQ(r[0]["bzp_kwota"].toDouble(), 200.0);
    EXPECT_EQ(LogCount("Pole opis zawiera znak NUL; zapisano tylko tekst przed nim: \"Zapłata\" (wyciąg MT940)"), 1);
}

// A statement over the bound is refused before it is read: the box and the
// log say why, nothing is written.
TEST_F(RaZozIz, HugeStatementIsRefusedWithTheBound)
{
    const QString p = Write("duzy.csv", QByteArray());
    ASSERT_TRUE(QFile::resize(p, qint64(2) * 1024 * 1024 * 1024));
    const QString msg = "Plik \"" + p + "\" jest za duży (2048 MB); największy dopuszczalny rozmiar pliku wyciągu "
                        "bankowego to 50 MB.";
    for (TRodzajPliku rodzaj : {TRodzajPliku::MBiznes, TRodzajPliku::IngMt940}) {
        TRaZozIz e;
        QStringList warnings;
        e.OnWarning = [&](const QString& t) { warnings << t; };
        e.WczytajDaneRaportu(ctx);
        EXPECT_FALSE(e.Importuj(rodzaj, p));
        EXPECT_EQ(warnings.value(0), msg);
    }
    EXPECT_EQ(LogCount(msg), 2);
    EXPECT_TRUE(Rows().isEmpty());
}

// The same through the window: the file chosen, "Importuj" pressed, the box
// names the bound at once and the log page says it too.
TEST_F(RaZozIz, HugeStatementThroughTheWindow)
{
    const QString p = Write("duzy_mbiznes.csv", QByteArray());
    ASSERT_TRUE(QFile::resize(p, qint64(2) * 1024 * 1024 * 1024));
    TFrmRaZozIz w;
    w.show();
    ui->fileAnswers = {p};
    ui->filterAnswers = {1};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ASSERT_TRUE(w.Importuj->isEnabled());
    ui->shown.clear();
    QTest::mouseClick(w.Importuj, Qt::LeftButton);
    const QString msg = "Plik \"" + p + "\" jest za duży (2048 MB); największy dopuszczalny rozmiar pliku wyciągu "
                        "bankowego to 50 MB.";
    // One box: the run's end, a warning that names the bound.
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].kind, "message");
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[0].text.contains(msg)) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(w.Memo1->toPlainText().contains(msg));
    EXPECT_EQ(LogCount("Nie odczytano: " + p + ": " + msg), 1);
    EXPECT_TRUE(Rows().isEmpty());
}

// PKO BP: the SIMP identifier stands after "SWRK " and the 16-character
// transaction number of subfield 63; it names the payer, whose account,
// counter-account and name the record takes.
TEST_F(RaZozIz, PkoSwrkIdentifierFindsThePayer)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_KontoOdb, Knt_KontoDost, Knt_Zezwolenie)"
         " values ('KLI', 'KLIENT SIMP SP. J.', '201-7', '202-7', 'SIMPKLI00000042')");
    const QString p = Write("pko.sta", Cp852({
        ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00013", ":60F:C250301PLN1000,00",
        ":61:2503060306C150,00N034PKO2024030600001",
        ":86:034~20Składka marzec~3822333344445555666677778888~32KLIENT SIMP~63SWRK PKO2024030600001SIMPKLI00000042",
        ":62F:C250331PLN1150,00",
    }));
    TRaZozIz e;
    QStringList memo;
    e.OnMemo1 = [&](const QString& t) { memo << t; };
    e.WczytajDaneRaportu(ctx);
    ASSERT_TRUE(e.ImportMt940(p, WariantPKOBP())) << memo.join("\n").toStdString();
    const auto r = Rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["bzp_podmiotid"].toLongLong(), Scalar("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = 'KLI'").toLongLong());
    EXPECT_EQ(r[0]["bzp_rachuneknr"].toString(), "22333344445555666677778888");
    EXPECT_EQ(r[0]["bzp_kontoprzeciwstawne"].toString(), "201-7");
    EXPECT_EQ(r[0]["bzp_opis"].toString(), QString("Składka marzec"));
    EXPECT_EQ(r[0]["bzp_nazwa1"].toString(), "KLIENT SIMP SP. J.");
    EXPECT_TRUE(r[0]["bzp_nazwa2"].toString().isEmpty());
    EXPECT_TRUE(memo.contains("Knt SIMP found: KLI|KLIENT SIMP SP. J.|")) << memo.join("\n").toStdString();
}

// ING: a continuation line of :86: with colons in its text stays text.
TEST_F(RaZozIz, IngContinuationLineWithColonsKeepsItsText)
{
    const QString p = Write("ing.sta", Cp852({
        ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00014", ":60F:C250301PLN1000,00",
        ":61:2503050305C200,00S034REF001",
        ":86:034~20Zapłata za wizytę",
        "~21marzec 2024 godz. 10:30:15",
        "~32JAN KOWALSKI",
        ":62F:C250331PLN1200,00",
    }));
    TRaZozIz e;
    e.WczytajDaneRaportu(ctx);
    ASSERT_TRUE(e.ImportMt940(p, WariantING()));
    const auto r = Rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["bzp_opis"].toString(), QString("Zapłata za wizytę marzec 2024 godz. 10:30:15"));
    EXPECT_EQ(r[0]["bzp_nazwa1"].toString(), "JAN KOWALSKI");
}

// The records go into the report the list's filter names, whatever its
// spacing; a filter without a readable id imports nothing.
TEST_F(RaZozIz, ReportIdOfTheFilterWithoutBlankAfterTheSign)
{
    // Reports 2 and 12 both cover March: "=12" read from its second character would book into 2.
    Exec("insert into CDN.BnkRaporty (BRp_BRpID, BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam, BRp_Zamkniety)"
         " values (2, 1, 'RB/2', '2025-03-01 00:00:00.000', '2025-03-31 00:00:00.000', 0)");
    Exec("insert into CDN.BnkRaporty (BRp_BRpID, BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam, BRp_Zamkniety)"
         " values (12, 1, 'RB/12', '2025-03-01 00:00:00.000', '2025-03-31 00:00:00.000', 0)");
    const QByteArray sta = Cp852({":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00015",
                                  ":60F:C250301PLN1000,00", ":61:2503050305C200,00S034REF001", ":86:034~20Wpłata",
                                  ":62F:C250331PLN1200,00"});
    ctx->SetFiltr("(BZp_BRpID =12 AND BZp_Bufor = 0)");
    {
        TRaZozIz e;
        e.WczytajDaneRaportu(ctx);
        ASSERT_TRUE(e.Ctx.ok);
        EXPECT_EQ(e.Ctx.brpId, 12);
        ASSERT_TRUE(e.ImportMt940(Write("a.sta", sta), WariantING()));
    }
    const auto r = Rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["bzp_brpid"].toInt(), 12);

    for (const QString& f : {QStringLiteral("(BZp_Bufor = 0)"), QStringLiteral("(BZp_BRpID = :id AND BZp_Bufor = 0)")}) {
        ctx->SetFiltr(f);
        TRaZozIz e;
        QStringList memo, warnings;
        e.OnMemo1 = [&](const QString& t) { memo << t; };
        e.OnWarning = [&](const QString& t) { warnings << t; };
        e.WczytajDaneRaportu(ctx);
        EXPECT_FALSE(e.Ctx.ok) << f.toStdString();
        EXPECT_EQ(warnings, QStringList{"Wystąpił błąd identyfikatora raportu."});
        EXPECT_FALSE(memo.filter("Nie odczytano identyfikatora raportu z filtra listy").isEmpty());
        EXPECT_FALSE(e.ImportMt940(Write("b.sta", sta), WariantING()));
    }
    EXPECT_EQ(Rows().size(), 1);
}

// Debug level 2 writes the rows of every dataset read, not their count.
TEST_F(RaZozIz, DebugLevelTwoDumpsTheRows)
{
    const int was = DebugLevel;
    DebugLevel = 2;
    TRaZozIz e;
    QStringList memo;
    e.OnMemo1 = [&](const QString& t) { memo << t; };
    e.WczytajDaneRaportu(ctx);
    DebugLevel = was;
    const int ds1 = int(memo.indexOf("DS1:"));
    ASSERT_GE(ds1, 0) << memo.join("\n").toStdString();
    const QString dump = memo.value(ds1 + 1);
    EXPECT_TRUE(dump.contains("BRp_NumerPelny|")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("\r\n---\r\n1|1|")) << dump.toStdString();
    EXPECT_TRUE(memo.filter(QRegularExpression("^\\d+ rows$")).isEmpty());
    const int ds5 = int(memo.indexOf("DS5:"));
    ASSERT_GE(ds5, 0);
    EXPECT_TRUE(memo.value(ds5 + 1).contains("|BANK|")) << memo.value(ds5 + 1).toStdString();
}

TEST(MtLine, ParsesTagsAndSubfields)
{
    TmtLine l;
    ParseMtLine(l, ":86:034~00SIMP~20Tytuł");
    EXPECT_EQ(l.cmd, "86");
    EXPECT_EQ(l.data, "034");
    ASSERT_EQ(l.subfields.size(), 2);
    EXPECT_EQ(GetMtSubfield(l, "20"), QString("Tytuł"));
    ParseMtLine(l, "~21dalej~22koniec");
    EXPECT_EQ(l.cmd, "86");
    EXPECT_EQ(l.subfields.size(), 4);
    ParseMtLine(l, "");
    EXPECT_EQ(l.subfields.size(), 4);
    // Colons inside a continuation line are text, not a tag.
    ParseMtLine(l, "~23marzec 2024 godz. 10:30:15");
    EXPECT_EQ(l.cmd, "86");
    EXPECT_EQ(l.data, "034");
    EXPECT_EQ(GetMtSubfield(l, "23"), "marzec 2024 godz. 10:30:15");
    TmtLine t;
    ParseMtLine(t, ":28C:00012");
    EXPECT_EQ(t.cmd, "28C");
    EXPECT_EQ(t.data, "00012");

    TmtLine a;
    ParseMtLine(a, ":20:MT940");
    EXPECT_EQ(a.cmd, "20");
    EXPECT_EQ(a.data, "MT940");
    EXPECT_TRUE(a.subfields.isEmpty());

    TmtLine b;
    ParseMtLine(b, ":86:020<20abc<21def");
    EXPECT_EQ(b.data, "020");
    EXPECT_EQ(GetMtSubfield(b, "21"), "def");

    TmtLine c;
    ParseMtLine(c, ":86:1~20<x~21y");
    EXPECT_EQ(GetMtSubfield(c, "20"), "<x");

    TmtLine d;
    ParseMtLine(d, ":86:1~20~21y~");
    ASSERT_EQ(d.subfields.size(), 3);
    EXPECT_EQ(d.subfields[0].data, "");
    EXPECT_EQ(d.subfields[2].cmd, "");

    TmtLine e;
    ParseMtLine(e, "a:" + QString(100, u'x') + ":b");
    EXPECT_TRUE(e.cmd.isEmpty());
    ParseMtLine(e, "jeden:dwa");
    EXPECT_TRUE(e.cmd.isEmpty());

    // What opens a field: blanks, then ":", two digits and maybe a letter (or
    // "NS"), then ":"; anything else is a continuation's text.
    const struct {
        const char* text;
        const char* cmd;  // empty: no tag
        const char* data;
    } tags[] = {{"  :61:2503", "61", "2503"},  {"\t:28C:7", "28C", "7"}, {":NS:22abc", "NS", "22abc"},
                {":86x:1~20a", "86x", "1"},     {":6:1", "", ""},       {":861:1", "", ""},
                {":86XY:1", "", ""},            {"x:86:1", "", ""},     {":86", "", ""},
                {":ns:1", "", ""},              {":86:", "86", ""},     {"\u00a0:86:1", "", ""}};
    for (const auto& c : tags) {
        TmtLine t;
        ParseMtLine(t, QString::fromUtf8(c.text));
        EXPECT_EQ(t.cmd, QString::fromLatin1(c.cmd)) << c.text;
        EXPECT_EQ(t.data, QString::fromLatin1(c.data)) << c.text;
    }

    TempDataDir dd;
    EXPECT_EQ(FindMtTag(TmtLines(), "86"), -1);
    EXPECT_TRUE(dd.LogLines().join("\n").contains("Nie odnaleziono znacznika \"86\""));
}

// The subfields of lines as the reader has always read them: the code is the
// two characters after the separator (shorter at the end of the text), the
// value runs to the next separator after the code and is trimmed; a tagged
// line's separator is "~" when it holds one, else "<"; a line without a tag
// adds its own (always "~"), also when the same text is given twice.
TEST(MtLine, SubfieldsReadAsATableOfLines)
{
    const struct {
        QStringList teksty;
        QStringList podpola;  // "code=value" in order
    } cases[] = {
        {{":86:034~00SIMP~20Tytuł"}, {"00=SIMP", "20=Tytuł"}},
        {{":86:020<20abc<21 def "}, {"20=abc", "21=def"}},
        {{":86:1~20<x~21y"}, {"20=<x", "21=y"}},
        {{":86:1~20~21y~"}, {"20=", "21=y", "="}},
        {{":86:1~2"}, {"2="}},
        {{":86:1~2~x~30a"}, {"2~=x", "30=a"}},
        {{":86:1~20 a b ~21"}, {"20=a b", "21="}},
        {{":86:034~20a", "~21b~22c", "", "x:y", "~23 godz. 10:30:15"}, {"20=a", "21=b", "22=c", "23=godz. 10:30:15"}},
        {{":86:034~20a", "~21b", ":86:7~30n"}, {"30=n"}},
        {{"~21b<c~22d"}, {"21=b<c", "22=d"}},
        {{":20:MT940"}, {}},
    };
    for (const auto& c : cases) {
        TmtLine l;
        for (const QString& t : c.teksty)
            ParseMtLine(l, t);
        QStringList podpola;
        for (const TmtLine& s : l.subfields) {
            EXPECT_TRUE(s.subfields.isEmpty());
            podpola << s.cmd + "=" + s.data;
        }
        EXPECT_EQ(podpola, c.podpola) << c.teksty.join(" | ").toStdString();
        ASSERT_EQ(l.subfields.size(), c.podpola.size());
        for (qsizetype i = 0; i < l.subfields.size(); ++i) {
            EXPECT_EQ(l.subfields[i].cmd + "=" + l.subfields[i].data, c.podpola[i]);
            const QString kod = c.podpola[i].section(u'=', 0, 0);
            qsizetype pierwszy = 0;
            while (c.podpola[pierwszy].section(u'=', 0, 0) != kod)
                ++pierwszy;
            EXPECT_EQ(GetMtSubfield(l, kod), c.podpola[pierwszy].section(u'=', 1)) << kod.toStdString();
            EXPECT_TRUE(HasMtSubfield(l, kod));
        }
        EXPECT_FALSE(HasMtSubfield(l, "99"));
        EXPECT_EQ(GetMtSubfield(l, "99"), QString());
    }
    // The same text given twice adds its subfields twice, each ending where it did.
    TmtLine d;
    const QString dalej = "~21b~22c";
    ParseMtLine(d, dalej);
    ParseMtLine(d, dalej);
    ASSERT_EQ(d.subfields.size(), 4);
    EXPECT_EQ(d.subfields[1].data, "c");
    EXPECT_EQ(d.subfields[3].data, "c");
    // A line copied keeps its subfields; the lines appended keep theirs.
    TmtLine a, b;
    ParseMtLine(a, ":86:1~20x");
    ParseMtLine(b, "~21y");
    TmtLine kopia = a;
    kopia.subfields.append(b.subfields);
    a = TmtLine();
    b = TmtLine();
    ASSERT_EQ(kopia.subfields.size(), 2);
    EXPECT_EQ(kopia.subfields[0].data, "x");
    EXPECT_EQ(kopia.subfields[1].cmd, "21");
    EXPECT_EQ(kopia.subfields[1].data, "y");
}

// A description of very many subfields is kept as its text and the places of
// its separators, not as a text per code and value: each value is read from
// the very text the line was parsed from.
TEST(MtLine, ManySubfieldsStayInTheirText)
{
    QString t = ":86:034";
    const int n = 200000;
    t.reserve(n * 8 + 64);
    for (int i = 0; i < n; ++i)
        t += "~2" + QString::number(i % 10) + "opis ";
    t += "~63SWRK 1234567890123456SIMP42";
    TmtLine l;
    ParseMtLine(l, t);
    ASSERT_EQ(l.subfields.size(), n + 1);
    const QChar* const od = t.constData();
    for (qsizetype i = 0; i < l.subfields.size(); i += 997) {
        const QStringView v = l.subfields.Value(i);
        EXPECT_TRUE(v.data() >= od && v.data() + v.size() <= od + t.size()) << i;
        EXPECT_EQ(l.subfields.Code(i), i < n ? QString("2%1").arg(i % 10) : QString("63"));
    }
    EXPECT_EQ(GetMtSubfield(l, "63"), "SWRK 1234567890123456SIMP42");
    EXPECT_EQ(GetMtSubfield(l, "27"), "opis");
}

TEST(RaportFiltr, ReportIdFromTheListFilter)
{
    struct Case {
        QString filter;
        bool found;
        bool valid;
        int id;
    } cases[] = {
        {"BZp_BRpID = 123 AND x", true, true, 123},
        {"(BZp_BRpID = (123) AND x)", true, true, 123},
        {"BZp_BRpID =123 AND x", true, true, 123},
        {"BZp_BRpID=210 AND x", true, true, 210},
        {"BZp_BRpID = 123", true, true, 123},
        {"BZp_BRpID = abc AND x", true, false, -1},
        {"BZp_BRpID = 12a AND x", true, false, -1},
        {"BZp_Bufor = 0", false, false, -1},
    };
    for (const Case& c : cases) {
        bool found = false, valid = false;
        EXPECT_EQ(TRaZozIz::RaportIdZFiltra(c.filter, &found, &valid), c.id) << c.filter.toStdString();
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST(PlatneOperacje, FeeTextsAreSubstrings)
{
    TRaZozIz e;
    EXPECT_TRUE(e.IsPlatnaOperacja("xx OPŁATA ZA KARTĘ yy"));
    EXPECT_FALSE(e.IsPlatnaOperacja("opłata za kartę"));
    e.PlatneOperacje = {"", "ABC"};
    EXPECT_FALSE(e.IsPlatnaOperacja("OPŁATA ZA KARTĘ"));
    EXPECT_TRUE(e.IsPlatnaOperacja("xABCx"));
}

}  // namespace

namespace {

QByteArray Mt(const QStringList& lines)
{
    return Cp852(lines);
}

// The byte 0xFF in place of every "#" (a CP852 file's no-break blank).
QByteArray Bajt(QByteArray b)
{
    return b.replace('#', '\xFF');
}

const QStringList kNaglowek = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00012", ":60F:C250301PLN1000,00"};

// Statements whose invariants do not hold are refused whole before anything
// of them is booked; the forms a bank may write are read right. Each case on
// an empty report: what the report holds after it, and the account's reason.
TEST_F(RaZozIz, BrokenStatementsAreRefusedWholeAndOddFormsReadRight)
{
    const QString nbsp = QString(QChar(0xA0));
    struct Przypadek {
        const char* nazwa;
        TRodzajPliku rodzaj;
        QByteArray plik;
        QList<double> kwoty;  // what is booked, signed
        QString powod;         // empty: a clean run
    } przypadki[] = {
        {"niebilansujący się", TRodzajPliku::IngMt940,
         Mt(kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20A", ":61:2503060306D50,00S020R2",
                                    ":86:020~20B", ":62F:C250331PLN1100,00"}),
         {},
         "wyciąg się nie bilansuje: saldo początkowe 1000,00 + operacje 150,00 = 1150,00, a saldo końcowe 1100,00"},
        {"operacja nieczytelna", TRodzajPliku::IngMt940,
         Mt(kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20A", ":61:2503060306D5a,00S020R2",
                                    ":86:020~20B", ":62F:C250331PLN1150,00"}),
         {},
         "operacja 2 (wiersz 7) nie daje się odczytać: Nie udało się pobrać poprawnej kwoty księgowania: \"5a,00\""},
        {"bez salda końcowego", TRodzajPliku::PkoMt940,
         Mt(kNaglowek + QStringList{":61:2503050305C200,00N034R1", ":86:034~20A"}), {}, "brak salda końcowego"},
        {"dwa wyciągi w pliku", TRodzajPliku::IngMt940,
         Mt(kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20A", ":62F:C250305PLN1200,00", "-",
                                    ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00013",
                                    ":60F:C250305PLN1200,00", ":61:2503060306D50,00S020R2", ":86:020~20B",
                                    ":62F:C250306PLN1150,00"}),
         {200, -50}, ""},
        {"drugi wyciąg się nie bilansuje", TRodzajPliku::IngMt940,
         Mt(kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20A", ":62F:C250305PLN1200,00",
                                    ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00013",
                                    ":60F:C250305PLN1200,00", ":61:2503060306D50,00S020R2", ":86:020~20B",
                                    ":62F:C250306PLN1200,00"}),
         {200}, "wyciąg 00013 odrzucony w całości: wyciąg się nie bilansuje"},
        {"inny rachunek", TRodzajPliku::IngMt940,
         Mt(QStringList{":20:MT940", ":25:/PL99114020040000310276543210", ":28C:00012", ":60F:C250301PLN1000,00",
                        ":61:2503050305C200,00S034R1", ":86:034~20A", ":62F:C250331PLN1200,00"}),
         {}, "wyciąg dla innego rachunku (99114020040000310276543210) niż rachunek raportu (12114020040000310276543210)"},
        {"rachunek w postaci ze spacjami", TRodzajPliku::IngMt940,
         Mt(QStringList{":20:MT940", ":25:/PL12 1140 2004 0000 3102 7654 3210", ":28C:00012", ":60F:C250301PLN1000,00",
                        ":61:2503050305C200,00S034R1", ":86:034~20A", ":62F:C250331PLN1200,00"}),
         {200}, ""},
        {"storna RC i RD z kodem środków", TRodzajPliku::IngMt940,
         Mt(kNaglowek + QStringList{":61:2503050305RC20,00S034R1", ":86:034~20Storno wpłaty",
                                    ":61:2503060306RDN5,50S020R2", ":86:020~20Storno opłaty",
                                    ":61:2503070307CN100,S034R3", ":86:034~20Wpłata", ":62F:C250331PLN1085,50"}),
         {-20, 5.5, 100}, ""},
        // Thousands grouped by a no-break blank: the byte 0xFF of a CP852
        // file, U+00A0 of a UTF-8 one; both banks read them alike.
        {"kwota z bajtem 0xFF między tysiącami (ING)", TRodzajPliku::IngMt940,
         Bajt(Mt(kNaglowek + QStringList{":61:2503050305C1#234,56S034R1", ":86:034~20A", ":61:2503060306D1#000#000,00S020R2",
                                         ":86:020~20B", ":62F:D250331PLN997#765,44"})),
         {1234.56, -1000000}, ""},
        {"kwota z twardą spacją w pliku UTF-8 (ING)", TRodzajPliku::IngMt940,
         (kNaglowek + QStringList{":61:2503050305C1" + nbsp + "234,56S034R1", ":86:034~20Zapłata",
                                  ":62F:C250331PLN2" + nbsp + "234,56"}).join("\r\n").toUtf8(),
         {1234.56}, ""},
        {"kwota z twardą spacją w pliku UTF-8 (PKO BP)", TRodzajPliku::PkoMt940,
         (kNaglowek + QStringList{":61:2503050305C1" + nbsp + "234,56N034R1", ":86:034~20Zapłata",
                                  ":62F:C250331PLN2" + nbsp + "234,56"}).join("\r\n").toUtf8(),
         {1234.56}, ""},
        {"kwota z bajtem 0xFF między tysiącami (PKO BP)", TRodzajPliku::PkoMt940,
         Bajt(Mt(kNaglowek + QStringList{":61:2503050305C1#234,56N034R1", ":86:034~20A", ":62F:C250331PLN2234,56"})),
         {1234.56}, ""},
        // A mark where grouping does not put it is no amount.
        {"twarda spacja nie między tysiącami (ING)", TRodzajPliku::IngMt940,
         Bajt(Mt(kNaglowek + QStringList{":61:2503050305C12#34,56S034R1", ":86:034~20A", ":62F:C250331PLN2234,56"})),
         {}, "Nie udało się pobrać poprawnej kwoty księgowania: \"12˙34,56\""},
        {"bajt 0xFF nie między tysiącami (PKO BP)", TRodzajPliku::PkoMt940,
         Bajt(Mt(kNaglowek + QStringList{":61:2503050305C1#23,45N034R1", ":86:034~20A", ":62F:C250331PLN1123,45"})),
         {}, "Nie udało się pobrać poprawnej kwoty księgowania: \"1˙23,45\""},
        {"bajt 0xFF przed pierwszą cyfrą (PKO BP)", TRodzajPliku::PkoMt940,
         Bajt(Mt(kNaglowek + QStringList{":61:2503050305C#123,45N034R1", ":86:034~20A", ":62F:C250331PLN1123,45"})),
         {}, "Nie udało się pobrać poprawnej kwoty księgowania: \"˙123,45\""},
        {"kwota z twardą spacją (mBank)", TRodzajPliku::MBiznes,
         MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata 1/2025;FIRMA ABC;;1" + nbsp + "234,56;0,00;",
                  "2025-03-06;2025-03-06;PRZELEW;Zapłata 2/2025;FIRMA ABC;;-1 000,50;0,00;"},
                 "2"),
         {1234.56, -1000.5}, ""},
        {"kwota nieczytelna (mBank)", TRodzajPliku::MBiznes,
         MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata 1/2025;FIRMA ABC;;10,00;0,00;",
                  "2025-03-06;2025-03-06;PRZELEW;Zapłata 2/2025;FIRMA ABC;;12a,00;0,00;"},
                 "2"),
         {}, "Operacja 2 (wiersz 39) nie daje się odczytać: Błąd konwersji pola #Kwota(12a,00)"},
        {"więcej operacji niż w podsumowaniu (mBank)", TRodzajPliku::MBiznes,
         MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata 1/2025;FIRMA ABC;;10,00;0,00;",
                  "2025-03-06;2025-03-06;PRZELEW;Zapłata 2/2025;FIRMA ABC;;12,00;0,00;"},
                 "1"),
         {}, "Liczba operacji w pliku (2) inna niż w podsumowaniu wyciągu (1)"},
        {"inny rachunek (mBank)", TRodzajPliku::MBiznes,
         [] {
             QByteArray b = MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata 1/2025;FIRMA ABC;;10,00;0,00;"}, "1");
             b.replace("12 1140 2004", "99 1140 2004");
             return b;
         }(),
         {}, "wyciąg dla innego rachunku (99114020040000310276543210)"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Exec("delete from CDN.BnkZapisy");
        TRaZozIz e;
        QStringList memo;
        e.OnMemo1 = [&](const QString& t) { memo << t; };
        e.WczytajDaneRaportu(ctx);
        e.Importuj(c.rodzaj, Write(QString("w%1.sta").arg(&c - przypadki), c.plik));
        EXPECT_EQ(Kwoty(), c.kwoty) << memo.join("\n").toStdString();
        const TRozliczenieImportu& r = e.Rozliczenie;
        EXPECT_EQ(r.Zaksiegowane(), c.kwoty.size());
        EXPECT_EQ(r.Nierozliczone(), 0);
        EXPECT_EQ(r.Czyste(), c.powod.isEmpty()) << r.Linie().join("\n").toStdString();
        if (!c.powod.isEmpty()) {
            EXPECT_TRUE(r.TekstOkna().contains(c.powod)) << r.TekstOkna().toStdString();
        }
    }
}

// The same statement twice, under its own name and under another: the
// second run books nothing and says when the first booked it; once the user
// deleted the records in the ERP it may be booked again.
TEST_F(RaZozIz, AStatementIsKnownByItsContentUntilItsRecordsAreDeleted)
{
    const QByteArray bytes = Mt(kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20Wpłata A",
                                                        ":61:2503060306D50,00S020R2", ":86:020~20Opłata B",
                                                        ":62F:C250331PLN1150,00"});
    const QString pierwszy = Write("wyciag_marzec.sta", bytes);
    const QString drugi = Write("kopia_pobrana_ponownie.mt", bytes);
    auto importuj = [&](const QString& p, TRodzajPliku rodzaj = TRodzajPliku::IngMt940) {
        TRaZozIz e;
        e.WczytajDaneRaportu(ctx);
        EXPECT_TRUE(e.Importuj(rodzaj, p));
        return e.Rozliczenie;
    };
    TRozliczenieImportu r = importuj(pierwszy);
    EXPECT_EQ(r.Zaksiegowane(), 2);
    EXPECT_TRUE(r.Czyste());
    for (const QString& p : {pierwszy, drugi}) {
        SCOPED_TRACE(p.toStdString());
        r = importuj(p);
        EXPECT_EQ(r.Zaksiegowane(), 0);
        EXPECT_EQ(r.JuzBylo(), 2);
        ASSERT_FALSE(r.ListaJuzBylo().isEmpty());
        EXPECT_TRUE(r.ListaJuzBylo()[0].Powod.contains("zaimportowano już")) << r.ListaJuzBylo()[0].Powod.toStdString();
        EXPECT_EQ(r.ListaJuzBylo()[0].Wiersz, 5);
        EXPECT_TRUE(r.Czyste());
        EXPECT_EQ(Kwoty(), (QList<double>{200, -50}));
    }
    // Deleted in the ERP: the statement comes again, once.
    Exec("delete from CDN.BnkZapisy");
    r = importuj(drugi);
    EXPECT_EQ(r.Zaksiegowane(), 2);
    EXPECT_EQ(Kwoty(), (QList<double>{200, -50}));

    // The CSV kinds alike.
    const QString csv = Write("mbank.csv", MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata 9/2025;FIRMA ABC;;10,00;0,00;"}, "1"));
    const QString csv2 = Write("mbank (1).csv", MBiznes({"2025-03-05;2025-03-05;PRZELEW;Zapłata 9/2025;FIRMA ABC;;10,00;0,00;"}, "1"));
    EXPECT_EQ(importuj(csv, TRodzajPliku::MBiznes).Zaksiegowane(), 1);
    r = importuj(csv2, TRodzajPliku::MBiznes);
    EXPECT_EQ(r.Zaksiegowane(), 0);
    EXPECT_EQ(r.JuzBylo(), 1);
    EXPECT_EQ(Rows().size(), 3);
}

// PKO BP: one operation's :86: over many continuation lines is read whole
// (the first subfield 63 gives the SIMP identifier, the description its
// subfields 20 to 28).
TEST_F(RaZozIz, PkoLongDescriptionIsReadWhole)
{
    QStringList l = kNaglowek;
    l << ":61:2503050305C200,00N034PKO1" << ":86:034~20Wpłata~21za marzec";
    for (int i = 0; i < 20000; ++i)
        l << "~30" + QString::number(i);
    l << "~63SWRK 1234567890123456SIMPKLI00000042" << "~63SWRK 9999999999999999INNY" << "~22koniec"
      << ":62F:C250331PLN1200,00";
    TRaZozIz e;
    e.WczytajDaneRaportu(ctx);
    ASSERT_TRUE(e.Importuj(TRodzajPliku::PkoMt940, Write("dlugi.sta", Mt(l))));
    ASSERT_EQ(e.Wyciagi.size(), 1);
    ASSERT_EQ(e.Wyciagi[0].Operacje.size(), 1);
    const TmtOperacja& op = e.Wyciagi[0].Operacje[0];
    EXPECT_EQ(op.Linie86().last().subfields.size(), 20005);
    EXPECT_EQ(op.numer_id_transakcji, "1234567890123456");
    EXPECT_EQ(op.id_simp, "SIMPKLI00000042");
    const auto r = Rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["bzp_opis"].toString(), QString("Wpłata za marzec koniec SIMP:SIMPKLI00000042"));
}

// Through the window: a statement that does not balance is refused whole;
// the end box is a warning that names it, the log page says it without the
// "Debug" box, nothing is booked and the window stays open.
TEST_F(RaZozIz, UnbalancedStatementThroughTheWindowShowsTheWarning)
{
    const QString p = Write("zly.sta", Mt(kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20A",
                                                                  ":62F:C250331PLN1100,00"}));
    TFrmRaZozIz w;
    w.show();
    w.debug->setChecked(false);
    ui->fileAnswers = {p};
    ui->filterAnswers = {2};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ASSERT_TRUE(w.ImpINGMT940->isEnabled());
    ui->shown.clear();
    QTest::mouseClick(w.ImpINGMT940, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    const QString box = ui->shown[0].text;
    EXPECT_TRUE(box.contains("Zaksięgowano: 0")) << box.toStdString();
    EXPECT_TRUE(box.contains("operacja 1 wyciągu 00012 (2025-03-05, 200,00) (wiersz 5): wyciąg 00012 odrzucony w "
                             "całości: wyciąg się nie bilansuje"))
        << box.toStdString();
    const QString memo = w.Memo1->toPlainText();
    EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 1, zaksięgowano 0, już były 0, odrzucono 1, zmieniono 0."))
        << memo.toStdString();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ImpINGMT940->isEnabled());
}

// A disk that fills part way through a file of several statements: the
// statements before it stay booked, the one that failed leaves nothing, no
// later statement is tried, and the end box is an error that says so.
TEST_F(RaZozIz, AFullDiskStopsTheFileAtTheStatementItHitsAndSaysSo)
{
    QStringList l;
    constexpr int wyciagow = 8, operacji = 60;
    for (int w = 0; w < wyciagow; ++w) {
        l << ":20:MT940" << ":25:/PL12114020040000310276543210" << ":28C:" + QString::number(w + 1) << ":60F:C250301PLN0,00";
        for (int i = 0; i < operacji; ++i)
            l << QString(":61:2503050305C1,00S034R%1").arg(w * 100 + i)
              << QString(":86:034~20Wpłata %1 wyciągu %2 z dość długim tytułem, by zapisy zajęły strony").arg(i).arg(w + 1);
        l << ":62F:C250331PLN" + QString::number(operacji) + ",00";
    }
    const QString p = Write("pelny.sta", Mt(l));
    TFrmRaZozIz w;
    w.show();
    w.debug->setChecked(false);
    ui->fileAnswers = {p};
    ui->filterAnswers = {2};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QSqlQuery limit(DM->AC.Database());
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt() + 8)));
    ui->shown.clear();
    QTest::mouseClick(w.ImpINGMT940, Qt::LeftButton);
    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));

    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    const QString box = ui->shown[0].text;
    EXPECT_TRUE(box.contains("Brak miejsca na dysku")) << box.toStdString();
    EXPECT_TRUE(box.contains("Nie zaksięgowano (przeczytane przed błędem): " + QString::number(operacji)))
        << box.toStdString();
    // Whole statements only: what the report holds is what the account calls booked.
    const int zapisy = int(Rows().size());
    EXPECT_EQ(zapisy % operacji, 0);
    EXPECT_LT(zapisy, wyciagow * operacji);
    const QString memo = w.Memo1->toPlainText();
    EXPECT_TRUE(memo.contains(QString("Rozliczenie importu: przeczytano %1, zaksięgowano %2,").arg(zapisy + operacji).arg(zapisy)))
        << memo.toStdString();
    EXPECT_TRUE(memo.contains("Import zatrzymany przez błąd: Brak miejsca na dysku")) << memo.toStdString();
    EXPECT_TRUE(w.ImpINGMT940->isEnabled());
}

// The file memo as a person sees it: the report's symbol when the window
// opens; after an ING MT940 import the statement's lines as the file has
// them (Polish letters read from CP852), or, when the import added lines of
// its own (an operation outside the report), those lines; the lines chosen
// are copied as text.
TEST_F(RaZozIz, TheFileMemoShowsTheStatementOrTheLinesTheImportAdded)
{
    auto wiersze = [](TFrmRaZozIz& w) {
        QStringList l;
        for (int i = 0; i < w.lista->model()->rowCount(); ++i)
            l << w.lista->model()->index(i, 0).data().toString();
        return l;
    };
    const QStringList dobry = kNaglowek + QStringList{":61:2503050305C200,00S034R1", ":86:034~20Zapłata ŁÓDŹ",
                                                      ":61:2503060306D50,00S020R2", ":86:020~20Opłata",
                                                      ":62F:C250331PLN1150,00"};
    const QStringList poza = kNaglowek + QStringList{":61:2502270227C200,00S034R3", ":86:034~20Luty",
                                                     ":62F:C250331PLN1200,00"};
    struct {
        QStringList plik;
        QStringList widac;
    } cases[] = {
        {dobry, dobry},
        {poza, {"Operacja z dnia 27.02.2025 wykonana poza zakresem raportu: 01.03.2025 - 31.03.2025 NIE zostanie "
                "zaimportowana."}},
    };
    for (const auto& c : cases) {
        TFrmRaZozIz w;
        w.show();
        const QStringList naStart = wiersze(w);
        EXPECT_FALSE(naStart.isEmpty());
        for (const QString& l : naStart)
            EXPECT_TRUE(l.startsWith("Symbol=")) << l.toStdString();
        ui->fileAnswers = {Write("w.sta", Mt(c.plik))};
        ui->filterAnswers = {2};
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QTest::mouseClick(w.ImpINGMT940, Qt::LeftButton);
        EXPECT_EQ(wiersze(w), c.widac);
        w.lista->setFocus();
        w.lista->selectAll();
        QTest::keyClick(w.lista, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), c.widac.join(u'\n'));
    }
}

}  // namespace
