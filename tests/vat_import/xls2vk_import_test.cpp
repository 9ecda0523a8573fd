// The XLS VAT-and-posting import on a real SQLite company database made by
// the ERP stand-in, with a workbook written by python3-xlwt (committed with
// its script under tests/fixtures/vat_import).
#include "tests/support/companyrules.h"
#include "core/qzerror.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/db/filetable.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"
#include "tests/vat_import/xlsregister.h"
#include "vat_import/xls2vk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

TEST(XlsDates, TekstNaDateReadsBothOrdersAndRefusesTheRest)
{
    const QList<QPair<QString, QDate>> cases = {
        {"2014.07.15", QDate(2014, 7, 15)}, {"2014-7-15", QDate(2014, 7, 15)}, {"15/07/2014", QDate(2014, 7, 15)},
        {"2025-07-16", QDate(2025, 7, 16)}, {"2014.07", QDate(1900, 1, 1)},    {"2001.20.3", QDate(1900, 1, 1)},
        {"15.07.14", QDate(1900, 1, 1)},    {"", QDate(1900, 1, 1)},           {"1900-05-05", QDate(1900, 1, 1)},
        {"ab.cd.2014", QDate(1900, 1, 1)},
    };
    for (const auto& [t, d] : cases)
        EXPECT_EQ(xlscells::TekstNaDate(t), d) << t.toStdString();
    EXPECT_THROW(xlscells::TekstNaDate("31.02.2014"), QzError);
}

TEST(XlsAmounts, KwotaZTekstuReadsCommaAndDot)
{
    const QList<QPair<QString, TCurrency>> cases = {
        {"1230,00", 12300000}, {"1230.5", 12305000}, {"-0,01", -100}, {"0", 0}, {"12345.67", 123456700}};
    for (const auto& [t, v] : cases)
        EXPECT_EQ(xlscells::KwotaZTekstu(t), v) << t.toStdString();
    for (const char* bad : {"", "1 230,00", "12a", "1,2,3"})
        EXPECT_THROW(xlscells::KwotaZTekstu(bad), QzError) << bad;
}

class XlsImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        erp::AddDemoPurchases(company);
        // The sheets' documents are dated in 2025: so is the year they are posted into.
        RokObrachunkowyFirmy(company.companyPath, 2025);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        u.Rejestr = "ZAKUP";
        u.Typ = 1;
        u.OkresId = Count("select max(OOb_OObID) from CDN.OkresyObrach");
        u.DziennikId = Count("select Dzi_DziId from CDN.Dzienniki where Dzi_Symbol = 'ZAK'");
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        DM->atDBF.Close();
        DM->ACJet.Close();
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }
    int Count(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.Value(q.FieldNames().first()).toInt();
    }
    QString Text(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.AsString(q.FieldNames().first());
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::shared_ptr<erp::Login> login;
    TXls2VkUstawienia u;
    bool ownDm = false;
};

// The cells the reader gives are those python3-xlrd reads from the same file
// (numbers in their shortest form, date cells as yyyy-mm-dd).
TEST_F(XlsImport, SheetCellsAgreeWithXlrd)
{
    const QString file = FixturePath("vat_import/xls2vk.xls");
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, json, xlrd\n"
              "b = xlrd.open_workbook(sys.argv[1]); s = b.sheet_by_name('Arkusz1')\n"
              "def t(c):\n"
              "    if c.ctype == 3: return xlrd.xldate.xldate_as_datetime(c.value, b.datemode).strftime('%Y-%m-%d')\n"
              "    if c.ctype == 2: return repr(c.value)[:-2] if repr(c.value).endswith('.0') else repr(c.value)\n"
              "    return str(c.value)\n"
              "print(json.dumps([[t(c) for c in s.row(r)] for r in range(s.nrows)]))\n",
              file});
    ASSERT_TRUE(py.waitForFinished(30000));
    if (py.exitCode() != 0)
        GTEST_SKIP() << "python3-xlrd: " << py.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    auto t = TFileTable::OpenXls(file, "[Arkusz1$]", false);
    ASSERT_EQ(t->FieldNames().size(), 13);
    EXPECT_EQ(t->FieldNames().first(), "F1");
    EXPECT_EQ(t->RecordCount(), rows.size());
    QStringList cells;
    for (const auto& row : rows) {
        ASSERT_TRUE(t->Next(cells));
        QStringList expected;
        for (const auto& c : row.toArray())
            expected << c.toString();
        while (expected.size() < cells.size())
            expected << QString();
        EXPECT_EQ(cells, expected);
    }
    EXPECT_FALSE(t->Next(cells));
    EXPECT_THROW(TFileTable::OpenXls(file, "Arkusz9", false), QzError);
}

TEST_F(XlsImport, ImportsEntriesWithBalancedPostingsAndFailsIncompleteDocuments)
{
    TXls2VkImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajArkusz(FixturePath("vat_import/xls2vk.xls")));
    const int vatBefore = Count("select count(*) from CDN.VatNag");
    ASSERT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
    const QString all = memo.join('\n');
    // The session's dictionary (a fresh one: no keys) is listed in the memo
    // only, before the first document.
    const int listed = int(memo.indexOf("varCnt=0"));
    ASSERT_GE(listed, 0) << all.toStdString();
    EXPECT_EQ(memo.value(listed + 1), "sssCnt=0");
    EXPECT_LT(listed, int(memo.indexOf("okres ok")));
    EXPECT_FALSE(data.LogLines().join('\n').contains("varCnt=")) << "not in the program log";

    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), vatBefore + 3) << all.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'FZ/101/2025'"), 1);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag"), 3);
    // The entry: a purchase of the chosen register, dates from date and text
    // cells, linked to its posting with one accounting id, term on its payment.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.DekretyNag d on d.DeN_DeNID = v.VaN_DekID "
                    "join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID where VaN_Dokument = 'FZ/100/2025' and "
                    "VaN_Typ = 1 and VaN_Rejestr = 'ZAKUP' and k.Knt_Kod = 'ROLNIK' and "
                    "date(VaN_DataZap) = '2025-07-16' and date(VaN_DataOpe) = '2025-07-15' and "
                    "date(VaN_DataWys) = '2025-07-15' and date(VaN_Termin) = '2025-07-29' and "
                    "d.DeN_IdentKsieg = v.VaN_IdentKsieg and d.DeN_Dokument = 'FZ/100/2025' and d.DeN_Stan = 2 and "
                    "date(d.DeN_DataDok) = '2025-07-15' and d.DeN_PodmiotID = k.Knt_KntId"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia b join CDN.VatNag v on v.VaN_VaNID = b.BZd_DokumentID "
                    "where b.BZd_DokumentTyp = 2 and VaN_Dokument = 'FZ/100/2025' and date(BZd_Termin) = '2025-07-29' "
                    "and date(BZd_DataReal) = '2025-07-29'"),
              1);
    // K4 401-001-1234567 gives K5 1234567-000-000-0000-0000 and K490 490-000-123-000-0000-0000.
    EXPECT_EQ(Count("select count(*) from CDN.DekretyElem e join CDN.DekretyNag d on d.DeN_DeNID = e.DeE_DeNId "
                    "join CDN.Konta w on w.Acc_AccId = e.DeE_KontoWnId join CDN.Konta m on m.Acc_AccId = e.DeE_KontoMaId "
                    "where d.DeN_Dokument = 'FZ/100/2025' and w.Acc_Numer = '1234567-000-000-0000-0000' and "
                    "m.Acc_Numer = '490-000-123-000-0000-0000' and e.DeE_Kwota = 1000"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyElem e join CDN.DekretyNag d on d.DeN_DeNID = e.DeE_DeNId "
                    "where d.DeN_Dokument = 'FZ/101/2025'"),
              6);
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where VaN_Dokument = 'FZ/101/2025' and VaT_Stawka = 23 and VaT_Flaga = 2"),
              2);
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where VaN_Dokument = 'FZ/104/2025' and VaT_Stawka = 0 and VaT_Flaga = 4 and VaT_KatOpis = 'Usługa'"),
              1);
    EXPECT_EQ(Text("select f.FPl_Nazwa from CDN.VatNag v join CDN.FormyPlatnosci f on f.FPl_FPlId = v.VaN_FPlId "
                   "where VaN_Dokument = 'FZ/104/2025'"),
              "gotówka");
    // A missing account and an impossible day: nothing of those documents.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('FZ/102/2025', 'FZ/103/2025')"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag where DeN_Dokument in ('FZ/102/2025', 'FZ/103/2025')"), 0);
    EXPECT_TRUE(all.contains("Nie udało się znaleźć konta [401-001-7654321]."));
    EXPECT_TRUE(all.contains("Nie udało się dodać zapisu do R.Vat \"FZ/102/2025\". Opis: \"dekret niepełny lub "
                             "niezbilansowany: Wn="));
    EXPECT_TRUE(all.contains(" UWAGA !!! problem z datą - sprawdz format."));
    EXPECT_TRUE(all.contains("Nie udało się dodać zapisu do R.Vat \"FZ/103/2025\""));
    EXPECT_TRUE(all.contains("    skipping: \"4 \""));
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 3);

    // Every posting balances, read by sqlite3 straight from the file.
    QProcess sq;
    sq.start("sqlite3", {company.companyPath,
                         "select count(*) from (select DeE_DeNId from DekretyElem group by DeE_DeNId "
                         "having round(sum(DeE_KwotaWn), 2) <> round(sum(DeE_KwotaMa), 2) or sum(DeE_KwotaWn) = 0);"});
    ASSERT_TRUE(sq.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(sq.readAllStandardOutput()).trimmed(), "0") << sq.readAllStandardError().toStdString();
}

TEST_F(XlsImport, RateCellsAsSpreadsheetsWriteThemAndUnknownOnesFail)
{
    TXls2VkImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajArkusz(FixturePath("vat_import/xls2vk_stawki.xls")));
    ASSERT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
    const QString all = memo.join('\n');
    // "23%" and "23.0" are 23 %, " 8 " is 8 %: never the rate -1.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where VaN_Dokument = 'FZ/200/2025' and VaT_Stawka = 23 and VaT_Flaga = 2 and VaT_VAT = 23"),
              1)
        << all.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where VaN_Dokument = 'FZ/201/2025' and ((VaT_Stawka = 23 and VaT_VAT = 23) or "
                    "(VaT_Stawka = 8 and VaT_VAT = 4)) and VaT_Flaga = 2"),
              2);
    EXPECT_TRUE(all.contains("Dodano stawkę 23% O:\"23\" oraz dekrety:"));
    EXPECT_EQ(Count("select count(*) from CDN.VatTab where VaT_Stawka < 0"), 0);
    // The unknown rate fails its document with its entry and its posting.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'FZ/202/2025'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag where DeN_Dokument = 'FZ/202/2025'"), 0);
    EXPECT_TRUE(all.contains("Nie udało się dodać zapisu do R.Vat \"FZ/202/2025\". Opis: \"Błąd: nieznana stawka VAT "
                             "\"x23\""))
        << all.toStdString();
}

// A document whose posting date (the purchase date) lies outside the chosen
// year 2025 is refused naming its date and the year, with neither its entry
// nor its posting; the documents of 2025 beside it are booked.
TEST_F(XlsImport, ADocumentOutsideTheChosenYearIsRefused)
{
    auto wiersz = [](const QString& numer, const QString& zakup) {
        return QJsonArray{numer, "8121234567", 123.0, zakup, zakup, zakup, "2026-01-31", "przelew", "401-001-1234567",
                          "23", 100.0, 23.0, "x"};
    };
    const QString plik = WriteXlsRows(data.path() + "/rok.xls", {QJsonArray{"Numer"}, wiersz("R/1", "2025-12-31"),
                                                                 QJsonArray{}, wiersz("R/2", "2026-01-02"),
                                                                 QJsonArray{}, wiersz("R/3", "2024-12-31")});
    if (plik.isEmpty())
        GTEST_SKIP() << "python3-xlwt is not installed";
    TXls2VkImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajArkusz(plik));
    ASSERT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
    const QString all = memo.join('\n');
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1) << all.toStdString();
    for (const auto& [numer, data] : {std::pair{"R/2", "2026-01-02"}, std::pair{"R/3", "2024-12-31"}}) {
        EXPECT_TRUE(all.contains(QString("Dekret %1 z datą %2 nie należy do wybranego okresu obrachunkowego 2025 "
                                         "(od 2025-01-01 do 2025-12-31).")
                                     .arg(numer, data)))
            << all.toStdString();
        EXPECT_EQ(Count(QString("select count(*) from CDN.VatNag where VaN_Dokument = '%1'").arg(numer)), 0);
    }
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag"), 1);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag where DeN_Dokument = 'R/1'"), 1);
}

// A closed accounting year takes no more postings: the document is refused
// naming the year, and neither its entry nor its posting is written.
TEST_F(XlsImport, ADocumentIntoAClosedYearIsRefused)
{
    const QString plik = WriteXlsRows(data.path() + "/zamkniety.xls",
                                      {QJsonArray{"Numer"},
                                       QJsonArray{"Z/1", "8121234567", 123.0, "2025-06-30", "2025-06-30", "2025-06-30",
                                                  "2025-07-31", "przelew", "401-001-1234567", "23", 100.0, 23.0, "x"}});
    if (plik.isEmpty())
        GTEST_SKIP() << "python3-xlwt is not installed";
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("update CDN.OkresyObrach set OOb_Zamkniety = 1 where OOb_OObID = :id");
        q.SetParam("id", u.OkresId);
        q.ExecSQL();
    }
    TXls2VkImport e;
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajArkusz(plik));
    ASSERT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.contains(
        "Dekret Z/1 z datą 2025-06-30: okres obrachunkowy 2025 jest zamknięty - nie można w nim księgować."))
        << e.Rozliczenie.Linie().join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'Z/1'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag"), 0);
}

// A link statement that fails after the entry and the posting were saved
// takes both back with it.
// A workbook that breaks the reading library (its reading child) is an error
// of the file in the import's log; the program goes on.
TEST_F(XlsImport, MalformedWorkbookIsLoggedAndNothingImported)
{
    TXls2VkImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    EXPECT_FALSE(e.WczytajArkusz(FixturePath("vat_import/crashes/freexl-iconv-overread.xls")));
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(memo.first().startsWith("Błąd otwarcia pliku imporu\n")) << memo.first().toStdString();
    EXPECT_TRUE(e.Wiersze.isEmpty());
}

// The dictionary the listing reads: its keys in the order added, late-bound
// as the ERP's own dictionary object is used.
TEST_F(XlsImport, SessionDictionaryListsItsKeys)
{
    const QVariant s = erp::ToVariant(login->CreateSession());
    const QVariant d = erp::CallMethod(s, "CreateObject", {QString("CDNLib.Dictionary")});
    EXPECT_EQ(erp::CallMethod(d, "Keys").toList().size(), 0);
    for (const char* k : {"Identyfikator", "Lista_PZ"}) {
        const QVariant z = erp::CallMethod(s, "CreateObject", {QString("CDN.ZmiennaDyn")});
        erp::SetProperty(z, "Nazwa", QString(k));
        erp::CallMethod(d, "Add", {QString(k), z});
    }
    EXPECT_EQ(erp::GetProperty(d, "Count").toInt(), 2);
    EXPECT_EQ(erp::CallMethod(d, "Keys").toList(), (QVariantList{"Identyfikator", "Lista_PZ"}));
}

TEST_F(XlsImport, FailedLinkStatementUndoesEntryAndPosting)
{
    QSqlQuery t(DM->AC.Database());
    ASSERT_TRUE(t.exec("create trigger CDN.nie_dekret before update on DekretyNag when new.DeN_Dokument = "
                       "'FZ/101/2025' begin select raise(abort, 'zablokowane'); end"));
    TXls2VkImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajArkusz(FixturePath("vat_import/xls2vk.xls")));
    ASSERT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'FZ/101/2025'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag where DeN_Dokument = 'FZ/101/2025'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyElem where DeE_DeNId not in (select DeN_DeNID from CDN.DekretyNag)"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('FZ/100/2025', 'FZ/104/2025')"), 2);
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"FZ/101/2025\"").size(), 1) << memo.join('\n').toStdString();
}

TEST_F(XlsImport, EmptyVatSettlementAccountLeavesNothing)
{
    TXls2VkImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajArkusz(FixturePath("vat_import/xls2vk.xls")));
    u.KontoRozliczeniaVat.clear();
    const int before = Count("select count(*) from CDN.VatNag");
    ASSERT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
    // FZ/104 has no VAT, so its posting balances without the VAT line... but
    // the line has no account either: every document fails.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before);
    EXPECT_EQ(Count("select count(*) from CDN.DekretyNag"), 0);
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat").size(), 5);

    // A workbook that is not there: logged, nothing read.
    memo.clear();
    EXPECT_FALSE(e.WczytajArkusz(data.path() + "/brak.xls"));
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(memo[0].startsWith("Błąd otwarcia pliku imporu\n"));
}

// The documents of two sessions (renewed every 10 documents) are committed
// together, and each document's line is logged only once the commit that
// holds it is done: a connection of its own sees every document the memo
// calls imported, and the batch renewed at document 21 commits at once with
// the document 11 to 25 (not at the renewal before document 21).
TEST_F(XlsImport, BatchSpansTwoSessionsAndLogsAfterItsCommit)
{
    const QString path = WriteXlsRegister(data.path() + "/vk25.xls", "P/", 25);
    if (path.isEmpty())
        GTEST_SKIP() << "python3-xlwt is not installed";
    killtest::RawDb raw(company.companyPath);
    ASSERT_TRUE(raw.Open());
    auto committed = [&](const QString& dokument) {
        return raw.Scalar("select count(*) from VatNag v join DekretyNag d on d.DeN_DeNID = v.VaN_DekID "
                          "where v.VaN_Dokument = ? and d.DeN_IdentKsieg = v.VaN_IdentKsieg",
                          {dokument})
            .toInt();
    };
    auto all = [&] { return raw.Scalar("select count(*) from VatNag where VaN_Dokument like 'P/%'").toInt(); };
    // Batches of 20 documents: two sessions of the sheet's renewal rule (10).
    TXls2VkImport e;
    e.DokumentowNaPaczke = 20;
    e.LogToProgramLog = false;
    QStringList imported;
    QList<int> seen;  // documents committed when each line came
    e.OnMemo = [&](const QString& l) {
        if (!l.startsWith("Importowano dokument: "))
            return;
        imported << l;
        seen << all();
        const QString ident = l.mid(QString("Importowano dokument: ").size());
        EXPECT_EQ(raw.Scalar("select count(*) from VatNag where VaN_IdentKsieg = ?", {ident}).toInt(), 1)
            << l.toStdString();
    };
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajArkusz(path));
    ASSERT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
    ASSERT_EQ(imported.size(), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(committed("P/" + QString::number(i + 1)), 1) << i;
    // Documents 1-20 (two sessions) at the renewal before document 21;
    // documents 21-25 at the end of the run.
    EXPECT_EQ(seen.first(), 20);
    EXPECT_EQ(seen.value(19), 20);
    EXPECT_EQ(seen.value(20), 25);
    EXPECT_EQ(seen.last(), 25);

    // Stopped inside the first batch, once 15 documents are saved: the 15
    // are committed, then logged. Another sheet's documents: those of the
    // first are in the register and pass over.
    ASSERT_TRUE(e.WczytajArkusz(WriteXlsRegister(data.path() + "/vk25b.xls", "P/B", 25)));
    imported.clear();
    seen.clear();
    TXls2VkImport stop;
    stop.DokumentowNaPaczke = 20;
    stop.LogToProgramLog = false;
    stop.OnMemo = e.OnMemo;
    stop.OnProgress = [&](int pos, int) {
        if (pos == 15)
            stop.STOPFLAGA = 1;
    };
    stop.SetLogin(login);
    stop.Wiersze = e.Wiersze;
    ASSERT_EQ(stop.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Przerwano);
    ASSERT_EQ(imported.size(), 15);
    EXPECT_EQ(seen.first(), 40);
    EXPECT_EQ(seen.last(), 40);
    EXPECT_EQ(all(), 40);
}

}  // namespace
