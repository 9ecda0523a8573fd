// The EPP imports end to end on a real SQLite company database made by the
// ERP stand-in: Subiekt GT files in Windows-1250 and CP852 (fixtures written
// by tests/fixtures/epp/make_epp.py), PetroRetail/Lotos files, and files the
// tests write byte for byte. What the import wrote is read back with the
// sqlite3 shell; the names are checked against iconv's reading of the files.
#include "tests/support/companyrules.h"
#include "core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"
#include "tests/vat_import/epp_support.h"
#include "vat_import/epp2vat.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace epptest;

namespace {

// Each test gets its own demo company in a temporary data folder, plus a login to it and one
// contractor made before any import, "ABC" with tax id 1234563218. Documents carrying that tax id,
// such as the correction in the Subiekt fixtures, are then expected on ABC and not on a newly
// added contractor.
class EppImport : public ::testing::Test {
protected:
    // The order matters: the company must exist before the global DM gets its connection string.
    // The login is made from the same connection string, and the contractor is saved through a
    // session of that login before the test body runs any import.
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        // Records whether this fixture created the global DM. TearDown then deletes only a DM it
        // made and leaves one that existed before the test alone.
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        // A contractor the company already has.
        auto s = login->CreateSession();
        auto knt = s->CreateObject("CDN.Kontrahenci")->AddNew();
        knt->Set("Akronim", "ABC");
        knt->Set("Nazwa1", "ABC Sp. z o.o.");
        // This tax id is the one most written test documents carry, so their entries resolve to
        // this contractor and no new one is made for them.
        knt->Set("NipE", "1234563218");
        s->Save();
    }
    // The company-rules check runs before DM's connection is closed and before a DM owned by the
    // fixture is deleted.
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }

    // Reads and imports one file; the memo lines of the run.
    QStringList Run(TEppImport& e, const QString& file, const QString& reg, int typ,
                    TEppImport::Wynik expected = TEppImport::Wynik::Zakonczono)
    {
        // Collects every memo line of the run, so the checks and the failure messages can show the
        // whole log.
        QStringList memo;
        // The callback captures the local list by reference. It is cleared before returning, so a
        // later use of the same engine cannot write into a list that no longer exists.
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(login);
        // Both steps use EXPECT rather than ASSERT. A failed read still goes on to the import and
        // still returns the memo, and each failure prints the full memo.
        EXPECT_TRUE(e.WczytajPlik(file, typ)) << memo.join('\n').toStdString();
        // Every run uses an empty payment map. The expected result defaults to a finished import;
        // a test that wants another outcome passes it in.
        EXPECT_EQ(e.Importuj(reg, typ, TMapaPlatnosci()), expected) << memo.join('\n').toStdString();
        e.OnMemo = nullptr;
        return memo;
    }
    QString Path(const QString& name) { return data.path() + "/" + name; }
    // Queries the company database through the sqlite3 shell. Each result row comes back as one
    // string with its columns joined by '|', which is the form all the expected lists use.
    QStringList Sql(const QString& sql) { return Shell(company.companyPath, sql); }

    // The temporary data folder that holds the demo company; Path builds file names inside it.
    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    // A single login shared by the fixture and every engine that Run hands it to.
    std::shared_ptr<erp::Login> login;
    bool ownDm = false;
};

// One row per VAT header, in the order the rows were written. Documents numbered BO/ are left out,
// so only entries written by the imports are compared. The payment form uses a left join, so an
// entry without a form still gives a row. Amounts are printed with two decimals, so 150 reads as
// "150.00".
const char* kEntries =
    "select v.VaN_Dokument, v.VaN_Typ, v.VaN_Rejestr, v.VaN_Korekta, v.VaN_KorektaDo, date(v.VaN_DataWys), "
    "date(v.VaN_DataOpe), date(v.VaN_DataZap), date(v.VaN_Termin), k.Knt_Kod, printf('%.2f', v.VaN_RazemNetto), "
    "printf('%.2f', v.VaN_RazemVAT), f.FPl_Nazwa from VatNag v join Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
    "left join FormyPlatnosci f on f.FPl_FPlId = v.VaN_FPlId where v.VaN_Dokument not like 'BO/%' order by v.VaN_VaNID";

// One Subiekt fixture file, with the code page its bytes are in and the prefix its document
// numbers carry. The prefix keeps the two files' documents apart when both are imported into one
// company.
struct Fixture {
    const char* file;
    const char* page;    // iconv's name of the code page
    const char* prefix;  // of the document numbers
};

class SubiektFixture : public EppImport, public ::testing::WithParamInterface<Fixture> {};

// The purchase run (register "ZAKUP", kind 1) is checked in the entries, the rate elements, the
// added contractors and the memo, and then against iconv's independent reading of the file.
TEST_P(SubiektFixture, PurchaseRegisterGetsInvoicesAndCorrectionsWithTheirRates)
{
    const Fixture fx = GetParam();
    const QString file = FixturePath(QString("epp/") + fx.file);
    const QString p = fx.prefix;
    TEppImport e(TEppProfil::SubiektGT);
    const QStringList memo = Run(e, file, "ZAKUP", 1);

    // The correction carries flag 1 and the number it corrects, and it lands on ABC from SetUp.
    // The other two documents get new contractors whose codes are "VAT" followed by the tax id.
    EXPECT_EQ(Sql(kEntries),
              (QStringList{
                  p + "FZ 1/2025/D|1|ZAKUP|0||2025-03-01|2025-02-28|2025-03-01|2025-03-15|VAT5213003700|150.00|27.00|przelew",
                  p + "KFZ 2/2025/D|1|ZAKUP|1|FZ 12/2024|2025-03-05|2025-03-05|2025-03-05|2025-03-20|ABC|-10.00|-2.30|przelew",
                  p + "FZ 3/2025/D|1|ZAKUP|0||2025-03-10|2025-03-10|2025-03-10|2025-04-10|VATDE123456789|340.00|56.00|przelew"}));
    // One element per non-zero rate line, the last document's three included.
    EXPECT_EQ(Sql("select v.VaN_Dokument, printf('%g', t.VaT_Stawka), t.VaT_Flaga, printf('%.2f', t.VaT_Netto), "
                  "printf('%.2f', t.VaT_VAT), printf('%.2f', t.VaT_NettoSys), printf('%.2f', t.VaT_VATSys) "
                  "from VatTab t join VatNag v on v.VaN_VaNID = t.VaT_VaNID order by t.VaT_VaTID"),
              (QStringList{p + "FZ 1/2025/D|23|2|100.00|23.00|100.00|23.00",
                           p + "FZ 1/2025/D|8|2|50.00|4.00|50.00|4.00",
                           p + "KFZ 2/2025/D|23|2|-10.00|-2.30|-10.00|-2.30",
                           p + "FZ 3/2025/D|23|2|200.00|46.00|200.00|46.00",
                           p + "FZ 3/2025/D|8|2|100.00|8.00|100.00|8.00",
                           p + "FZ 3/2025/D|5|2|40.00|2.00|40.00|2.00"}));
    // The contractors the import added, with the names as iconv reads the file.
    const QStringList added = Sql("select Knt_Kod, Knt_Nazwa1, Knt_Ulica, Knt_KodPocztowy, Knt_NipKraj, Knt_NipE, "
                                  "Knt_Nip from Kontrahenci where Knt_Kod like 'VAT%' order by Knt_KntId");
    // The Polish contractor keeps an empty country field. For the foreign one, "DE" goes to
    // Knt_NipKraj and the number alone goes to Knt_NipE and Knt_Nip, while its code is VAT + DE +
    // number, giving "VATDE123456789".
    EXPECT_EQ(added, (QStringList{"VAT5213003700|Hurtownia Żółw Gęś|Źródlana 5|90-001||5213003700|5213003700",
                                  "VATDE123456789|Müller Straße GmbH|Hauptstraße 1|10115|DE|123456789|123456789"}));
    // iconv decodes the file on its own with the fixture's code page. Each added name has to
    // appear quoted in that text, so the expected names do not rest only on the import's own
    // decoding.
    const QString text = Iconv(file, fx.page);
    ASSERT_FALSE(text.isEmpty());
    for (const QString& row : added)
        EXPECT_TRUE(text.contains("\"" + row.section('|', 1, 1) + "\"")) << row.toStdString();
    EXPECT_TRUE(text.contains("\"Źródlana 5\""));

    // The memo names the encoding the import detected: "CP852" for the CP852 fixture and "CP1250"
    // for the Windows-1250 one.
    EXPECT_TRUE(memo.contains(QString("Kodowanie pliku EPP: ") + (QString(fx.page) == "CP852" ? "CP852." : "CP1250.")));
    EXPECT_TRUE(memo.contains("Kod dokumentu: FZ"));
    // In this expected line the empty country code leaves two spaces after "nip:", whereas the
    // foreign contractor's line below reads "nip: DE 123456789".
    EXPECT_TRUE(memo.contains("Dodano kontrahenta \"Hurtownia Żółw Gęś\" (nip:  5213003700) Kod: \"VAT5213003700\""));
    EXPECT_TRUE(memo.contains("Dodano kontrahenta \"Müller Straße GmbH\" (nip: DE 123456789) Kod: \"VATDE123456789\""));
    EXPECT_TRUE(memo.contains("nrDokumentu: \"" + p + "KFZ 2/2025/D\"   nrObcy: \"\" Korekta do \"FZ 12/2024\""));
    EXPECT_TRUE(memo.contains("nrDokumentu: \"" + p + "FZ 1/2025/D\"   nrObcy: \"\" "));
    // Three documents were imported, which matches the three entries above.
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 3);
    EXPECT_EQ(memo.filter("koniec1").size(), 2);  // the program log once, the memo once more
    EXPECT_EQ(data.LogLines().filter("koniec1").size(), 1);
    // The selected records stay in the data folder for diagnosis.
    QFile tmp(DataDir + "/tmplista.txt");
    ASSERT_TRUE(tmp.open(QIODevice::ReadOnly));
    const QStringList tmpLines = QString::fromUtf8(tmp.readAll()).split('\n', Qt::SkipEmptyParts);
    // Three header records were selected, and there are seven other lines, so ten lines in all.
    EXPECT_EQ(tmpLines.filter("[NAGLOWEK],").size(), 3);
    EXPECT_EQ(tmpLines.size(), 3 + 7);
}

// The generator names each case after the file name from its fifth character up to the dot. For
// "sgt_cp1250.epp" the dot is at index 10, so substr(4, 6) gives "cp1250"; the other file gives
// "cp852".
INSTANTIATE_TEST_SUITE_P(CodePages, SubiektFixture,
                         ::testing::Values(Fixture{"sgt_cp1250.epp", "WINDOWS-1250", ""},
                                           Fixture{"sgt_cp852.epp", "CP852", "B/"}),
                         [](const ::testing::TestParamInfo<Fixture>& i) {
                             return std::string(i.param.file).substr(4, QByteArray(i.param.file).indexOf('.') - 4);
                         });

// Both fixtures go through one engine in turn. The second run adds its three documents to the
// first run's three, which makes six, and three of them carry the "B/" prefix.
TEST_F(EppImport, SecondFileInTheSameEngineWritesOnlyItsOwnDocuments)
{
    TEppImport e(TEppProfil::SubiektGT);
    Run(e, FixturePath("epp/sgt_cp1250.epp"), "ZAKUP", 1);
    const QStringList memo = Run(e, FixturePath("epp/sgt_cp852.epp"), "ZAKUP", 1);
    EXPECT_EQ(Sql("select count(*) from VatNag where VaN_Dokument not like 'BO/%'").value(0), "6");
    EXPECT_EQ(Sql("select count(*) from VatNag where VaN_Dokument like 'B/%'").value(0), "3");
    // The known Polish contractor is found; so is the foreign one the first
    // file added, by its full tax id (its country code kept apart): no
    // second creation, no failure on its code, its document on it.
    EXPECT_EQ(Sql("select count(*) from Kontrahenci where Knt_Kod like 'VAT%'").value(0), "2");
    // The second file's foreign contractor already exists from the first run. Looking it up must
    // neither fail on its code nor add a duplicate.
    EXPECT_EQ(memo.filter("Błąd przy dodawaniu kontrahenta").size(), 0) << memo.join('\n').toStdString();
    EXPECT_EQ(Sql("select k.Knt_Kod from VatNag v join Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                  "where v.VaN_Dokument = 'B/FZ 3/2025/D'"),
              QStringList{"VATDE123456789"});
}

// With the sales register and kind 2, only the file's one sales document is booked, on ABC. A
// second engine with kind 0 and register "X" selects no document kind, imports nothing, and leaves
// the count at the first run's one.
TEST_F(EppImport, SalesRegisterTakesOnlySalesDocumentsAndNoKindTakesNothing)
{
    TEppImport e(TEppProfil::SubiektGT);
    Run(e, FixturePath("epp/sgt_cp1250.epp"), "SPRZEDAŻ", 2);
    EXPECT_EQ(Sql("select v.VaN_Dokument, k.Knt_Kod from VatNag v join Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                  "where v.VaN_Dokument not like 'BO/%'"),
              QStringList{"FS 9/2025|ABC"});
    TEppImport none(TEppProfil::SubiektGT);
    const QStringList memo = Run(none, FixturePath("epp/sgt_cp1250.epp"), "X", 0);
    EXPECT_TRUE(memo.contains("Kod dokumentu: <nic>"));
    EXPECT_EQ(memo.filter("Importowano").size(), 0);
    EXPECT_EQ(Sql("select count(*) from VatNag where VaN_Dokument not like 'BO/%'").value(0), "1");
}

// Run is not used here because nothing should reach an import. A Lotos file with header version
// 1.06 is refused under the Subiekt profile, and a file that does not exist is refused with its
// path. After both refusals the engine holds no records.
TEST_F(EppImport, RefusedFileWritesNothing)
{
    TEppImport e(TEppProfil::SubiektGT);
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    EXPECT_FALSE(e.WczytajPlik(FixturePath("epp/lotos_bad.epp"), 2));
    EXPECT_EQ(memo.last(), "Nieznana wersja (1.06) nagłówka pliku EPP. Wymagana aktualizacja modułu QZ.");
    EXPECT_FALSE(e.WczytajPlik(Path("brak.epp"), 2));
    EXPECT_TRUE(memo.last().startsWith("Nie można odczytać pliku \"" + Path("brak.epp") + "\""));
    EXPECT_TRUE(e.Rekordy.isEmpty());
}

// The file lays out R/1 at position 0, its 19 rate lines at 1 to 19, R/2 at 20, R/3 at 21, its
// rate at 22, and R/4 at 23. A session renewal is expected only before R/1 and R/2, the headers at
// multiples of twenty. The rate elements add up to 19 + 0 + 1 + 1 = 21.
TEST_F(EppImport, SubiektRenewsBeforeHeadersAtListPositionsMultipleOfTwenty)
{
    // Headers at list positions 0, 20, 21 and 23.
    QList<QByteArray> many;
    for (int i = 0; i < 19; ++i)
        many << Rate("23", "1.00", "0.23");
    Write(Path("r.epp"), File({{Doc("FZ", "R/1", "1234563218"), many},
                               {Doc("FZ", "R/2", "1234563218"), {}},
                               {Doc("FZ", "R/3", "1234563218"), {Rate("23", "1.00", "0.23")}},
                               {Doc("FZ", "R/4", "1234563218"), {Rate("23", "1.00", "0.23")}}}));
    TEppImport e(TEppProfil::SubiektGT);
    const QStringList memo = Run(e, Path("r.epp"), "ZAKUP", 1);
    QStringList seq;
    // Builds the sequence in a compact form: renewal and import lines are cut to their first 12
    // characters, and each "Dane:[" line is reduced to its seventh '^'-separated field, the
    // document number, so R/1's line becomes "D:R/1".
    for (const QString& l : memo)
        if (l == "...odnawiam sesję..." || l.startsWith("Importowano dokument: ") || l.startsWith("Dane:["))
            seq << (l.startsWith("Dane:[") ? "D:" + l.section('^', 6, 6) : l.left(12));
    EXPECT_EQ(seq, (QStringList{"...odnawiam ", "D:R/1", "Importowano ", "...odnawiam ", "D:R/2", "Importowano ",
                                "D:R/3", "Importowano ", "D:R/4", "Importowano "}));
    EXPECT_EQ(Sql("select count(*) from VatTab").value(0), "21");
}

// Six documents go in, and four of them are broken in different ways. Only S/1 and S/6 may be
// booked, and each failure must be followed by the data of the record that caused it.
TEST_F(EppImport, ShortRecordsFailTheirOwnDocumentWithTheirOwnData)
{
    Write(Path("s.epp"),
          File({{Doc("FZ", "S/1", "1234563218"), {Rate("23", "10.00", "2.30")}},
                // A header of 30 fields: no due date of its own.
                {Header({{1, "\"FZ\""}, {5, "\"S/2/D\""}, {7, "\"S/2\""}, {18, "\"1234563218\""}, {22, "20250301"},
                         {23, "20250301"}},
                        30),
                 {Rate("23", "10.00", "2.30")}},
                // A rate line without its VAT field.
                {Doc("FZ", "S/3", "1234563218"), {Rate("23", "10.00", "2.30"), "\"A\",8,5.00"}},
                // A date that is no date, and an amount that is no number.
                {Header({{1, "\"FZ\""}, {5, "\"S/4/D\""}, {7, "\"S/4\""}, {18, "\"1234563218\""}, {22, "2025xx01"},
                         {23, "20250301"}, {35, "20250301"}}),
                 {Rate("23", "10.00", "2.30")}},
                {Doc("FZ", "S/5", "1234563218"), {Rate("23", "1O.00", "2.30")}},
                {Doc("FZ", "S/6", "1234563218"), {Rate("23", "10.00", "2.30")}}}));
    TEppImport e(TEppProfil::SubiektGT);
    const QStringList memo = Run(e, Path("s.epp"), "ZAKUP", 1);
    EXPECT_EQ(Sql("select VaN_Dokument from VatNag where VaN_Dokument not like 'BO/%' order by VaN_VaNID"), (QStringList{"S/1/D", "S/6/D"}));
    // Returns the memo line that comes right after the first line starting with the given text, or
    // "<brak>" when there is none.
    auto after = [&](const QString& start) {
        for (int i = 0; i + 1 < memo.size(); ++i)
            if (memo[i].startsWith(start))
                return memo[i + 1];
        return QString("<brak>");
    };
    // Rebuilds the expected data line: fields 1 to count, each followed by '^', with empty fields
    // left blank. A header written with 30 fields gives 30 slots; one written with the default
    // count shows 61.
    auto dane = [](const QMap<int, QString>& f, int count) {
        QString s = "Dane:[";
        for (int i = 1; i <= count; ++i)
            s += f.value(i) + "^";
        return s + "]";
    };
    EXPECT_EQ(after("Nie udało się dodać zapisu do R.Vat \"S/2\". Opis: \"Nagłówek dokumentu ma tylko 30 pól"),
              dane({{1, "FZ"}, {5, "S/2/D"}, {7, "S/2"}, {18, "1234563218"}, {22, "20250301"}, {23, "20250301"}}, 30));
    EXPECT_EQ(after("Nie udało się dodać zapisu do R.Vat \"S/3\". Opis: \"Pozycja dokumentu ma tylko 3 pola"),
              "Dane:[A^8^5.00^]");
    EXPECT_EQ(after("Nie udało się dodać zapisu do R.Vat \"S/4\". Opis: \""),
              dane({{1, "FZ"}, {5, "S/4/D"}, {7, "S/4"}, {18, "1234563218"}, {22, "2025xx01"}, {23, "20250301"},
                    {35, "20250301"}},
                   61));
    // The amount "1O.00" holds a letter O. The rate line as written has five fields, and the data
    // line shows all five.
    EXPECT_EQ(after("Nie udało się dodać zapisu do R.Vat \"S/5\". Opis: \""), "Dane:[A^23^1O.00^2.30^0.00^]");
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat").size(), 4);
}

// A document number with a NUL, cut short, could pass for another document:
// the document is refused with its reason, the others are written. A file
// over the EPP bound is refused before it is read.
TEST_F(EppImport, NulInAHeaderFieldRefusesTheDocumentAndAHugeFileIsRefused)
{
    // QByteArray::replace changes every occurrence of the quoted number. The memo shows field 5 as
    // "N/2\0X/D", with the NUL and an X placed right after "N/2".
    QByteArray nul = Doc("FZ", "N/2", "1234563218");
    nul.replace("\"N/2", QByteArray("\"N/2\0X", 6));
    // A NUL in the contractor's name is cut (new contractor and entry alike)
    // and the document counted as changed.
    const QByteArray nazwa("\"Fir\0ma\"", 8);
    Write(Path("n.epp"), File({{Doc("FZ", "N/1", "1234563218"), {Rate("23", "10.00", "2.30")}},
                               {nul, {Rate("23", "10.00", "2.30")}},
                               {Doc("FZ", "N/3", "1234563218"), {Rate("23", "10.00", "2.30")}},
                               {Doc("FZ", "N/4", "5260250274", nazwa), {Rate("23", "10.00", "2.30")}}}));
    TEppImport e(TEppProfil::SubiektGT);
    const QStringList memo = Run(e, Path("n.epp"), "ZAKUP", 1);
    EXPECT_EQ(Sql("select VaN_Dokument from VatNag where VaN_Dokument not like 'BO/%' order by VaN_VaNID"),
              (QStringList{"N/1/D", "N/3/D", "N/4/D"}));
    // Four documents were read. N/2 was refused, and N/4 was booked but counted as changed because
    // its name was cut at the NUL.
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
              "Rozliczenie importu: przeczytano 4, zaksięgowano 3, już były 0, odrzucono 1, zmieniono 1.");
    EXPECT_EQ(Sql("select Knt_Nazwa1 from Kontrahenci where Knt_NipE = '5260250274'"), QStringList{"Fir"});
    EXPECT_EQ(Sql("select VaN_KntNazwa1 from VatNag where VaN_Dokument = 'N/4/D'"), QStringList{"Fir"});
    // This is checked as at least one, so the NUL line may appear in the memo more than once.
    EXPECT_GE(memo.filter("Pole 5 nagłówka dokumentu zawiera znak NUL: \"N/2\\0X/D\" (plik EPP)").size(), 1)
        << memo.join('\n').toStdString();

    QFile duzy(Path("duzy.epp"));
    ASSERT_TRUE(duzy.open(QIODevice::WriteOnly));
    // The size is computed in qint64 because 2 * 1024 * 1024 * 1024 does not fit in an int. That
    // gives 2048 MB, above the 200 MB bound.
    ASSERT_TRUE(duzy.resize(qint64(2) * 1024 * 1024 * 1024));
    duzy.close();
    TEppImport e2(TEppProfil::SubiektGT);
    QStringList memo2;
    e2.OnMemo = [&](const QString& l) { memo2 << l; };
    EXPECT_FALSE(e2.WczytajPlik(duzy.fileName(), 1));
    EXPECT_EQ(memo2.last(), "Plik \"" + duzy.fileName() +
                                "\" jest za duży (2048 MB); największy dopuszczalny rozmiar pliku EPP to 200 MB.");
    // The refusal comes before any record is read, and the three entries from the first run stay
    // the only ones.
    EXPECT_TRUE(e2.Rekordy.isEmpty());
    EXPECT_EQ(Sql("select count(*) from VatNag where VaN_Dokument not like 'BO/%'").value(0), "3");
}

// The NUL rule over every field of a document header (the kind, which
// selects the document, aside) and a rate line: a name, an address or a
// description is cut and its document booked as changed, whether the entry
// stores it or not (the contractor's code and short name, the city); a
// number, date, amount, tax id or flag refuses its document by name.
TEST_F(EppImport, NulRuleOverEveryFieldOfAHeaderAndARateLine)
{
    // Header fields treated as text: a NUL in one of these is cut and the document is booked as
    // changed. A NUL in any other field refuses the document. There are 20 of them.
    const QSet<int> teksty = {12, 13, 14, 15, 16, 17, 19, 20, 21, 32, 34, 42, 43, 44, 49, 50, 51, 56, 58, 60};
    QList<Document> docs;
    // Field 1, the document kind, is skipped. Each of fields 2 to 61 gets its own document,
    // numbered N/p, with a NUL only in field p.
    for (int p = 2; p <= 61; ++p) {
        const QByteArray nr = "N/" + QByteArray::number(p);
        QByteArray h = Doc("FZ", nr, "1234563218");
        // The field's own value with a NUL inside it; an empty field gets a text.
        QList<QByteArray> pola = h.split(',');
        QByteArray& v = pola[p - 1];
        // An empty quoted field becomes "A\0B". Otherwise the NUL goes after the first character
        // of the value: "\"FZ\"" becomes "\"F\0Z\"", and the date 20250301 becomes "2\0" followed
        // by "0250301".
        if (v == "\"\"")
            v = QByteArray("\"A\0B\"", 5);
        else
            v.insert(v.startsWith('"') ? 2 : 1, '\0');
        docs.append({pola.join(','), {Rate("23", "10.00", "2.30")}});
    }
    // A 62nd document whose only fault is a NUL in field 5 of its rate line, "0.\0" followed by
    // "00".
    docs.append({Doc("FZ", "N/R", "1234563218"), {"\"A\",23,10.00,2.30,0." + QByteArray("\0", 1) + "00"}});
    Write(Path("n.epp"), File(docs));
    TEppImport e(TEppProfil::SubiektGT);
    const QStringList memo = Run(e, Path("n.epp"), "ZAKUP", 1);
    QStringList zaksiegowane;
    for (int p = 2; p <= 61; ++p) {
        SCOPED_TRACE(p);
        // Counts the refusal lines that name header field p; a text field must produce none.
        const qsizetype odmowy = memo.filter("Pole " + QString::number(p) + " nagłówka dokumentu zawiera znak NUL: ").size();
        if (teksty.contains(p)) {
            zaksiegowane << "N/" + QString::number(p) + "/D";
            EXPECT_EQ(odmowy, 0);
        } else {
            EXPECT_GE(odmowy, 1);
        }
    }
    EXPECT_GE(memo.filter("Pole 5 pozycji dokumentu zawiera znak NUL: \"0.\\000\" (plik EPP)").size(), 1);
    EXPECT_EQ(Sql("select VaN_Dokument from VatNag where VaN_Dokument not like 'BO/%' order by VaN_VaNID"), zaksiegowane);
    // 61 documents were read: 60 header variants and N/R. Booked and changed are both 20, the text
    // fields, and refused is 61 - 20 = 41, with N/R among them.
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(), QString("Rozliczenie importu: przeczytano 61, zaksięgowano %1, już były 0, "
                                                    "odrzucono %2, zmieniono %1.")
                                                .arg(teksty.size())
                                                .arg(61 - teksty.size()));
    // Neither the stored contractor names nor the document numbers may hold a NUL.
    EXPECT_EQ(Sql("select count(*) from VatNag where instr(VaN_KntNazwa1, char(0)) > 0 or instr(VaN_Dokument, "
                  "char(0)) > 0"),
              QStringList{"0"});
}

// The "VAT" + tax id code rule would give a bare "VAT" for an empty id. No such contractor is
// made, and the document goes to !NIEOKREŚLONY!.
TEST_F(EppImport, EmptyTaxIdCreatesNoContractor)
{
    Write(Path("n.epp"), File({{Doc("FZ", "N/1", ""), {Rate("23", "10.00", "2.30")}}}));
    TEppImport e(TEppProfil::SubiektGT);
    const QStringList memo = Run(e, Path("n.epp"), "ZAKUP", 1);
    EXPECT_EQ(Sql("select count(*) from Kontrahenci where Knt_Kod = 'VAT'").value(0), "0");
    EXPECT_EQ(Sql("select k.Knt_Kod from VatNag v join Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                  "where v.VaN_Dokument = 'N/1/D'"),
              QStringList{"!NIEOKREŚLONY!"});
    EXPECT_TRUE(memo.contains("linia 0 - brak NIP - dokument otrzyma kontrahenta \"!NIEOKREŚLONY!\""));
}

// Does not use the fixture. It runs the demo tool's init into a folder of its own, gives it at
// most 60 seconds, and imports the sample file the tool leaves there into the sales register.
TEST(EppDemoSample, TheDemoCompanysSampleImportsIntoItsSalesRegister)
{
    // What "optima-sim init" leaves for a person to try.
    TempDataDir data;
    const QString dir = data.path() + "/demo";
    QProcess sim;
    sim.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QString company = dir + "/company.db";
    const QString connStr = "Provider=QZSQLite;Data Source=" + company + ";";
    // As in the fixture, a DM is created and later deleted only when none existed.
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(connStr);
    {
        TEppImport e(TEppProfil::SubiektGT);
        QStringList memo;
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(erp::Login::Create(connStr, "CDNOperator"));
        ASSERT_TRUE(e.WczytajPlik(erp::DemoSamplesDir(dir) + "/subiekt_gt.epp", 2)) << memo.join('\n').toStdString();
        EXPECT_EQ(e.Importuj("SPRZEDAŻ", 2, TMapaPlatnosci()), TEppImport::Wynik::Zakonczono);
        EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 3) << memo.join('\n').toStdString();
        EXPECT_EQ(memo.filter("Dodano kontrahenta \"Zakład Stolarski Dąb\"").size(), 1);
    }
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
    // This reads the database after the connection is closed. It expects two invoices and one
    // correction (flag 1), each on the contractor shown.
    EXPECT_EQ(Shell(company, "select v.VaN_Dokument, v.VaN_Korekta, k.Knt_Kod from VatNag v join Kontrahenci k "
                             "on k.Knt_KntId = v.VaN_PodID where v.VaN_Dokument like '%/03/2025' order by v.VaN_VaNID"),
              (QStringList{"FS 11/03/2025|0|PIEKARNIA", "FS 12/03/2025|0|VAT7710005617", "KFS 2/03/2025|1|PIEKARNIA"}));
}

// ---------------------------------------------------------------------------
// PetroRetail/Lotos

TEST_F(EppImport, LotosSalesFileWithReceiptsRatesAndCorrections)
{
    // Under the Lotos profile, the receipt PA goes to !NIEOKREŚLONY! and gets two rate elements.
    // The correction KFS refers to FS 1/L/2025.
    TEppImport e(TEppProfil::Lotos);
    const QStringList memo = Run(e, FixturePath("epp/lotos_1.epp"), "SPRZEDAŻ", 2);
    EXPECT_EQ(Sql("select v.VaN_Dokument, v.VaN_Korekta, v.VaN_KorektaDo, k.Knt_Kod from VatNag v "
                  "join Kontrahenci k on k.Knt_KntId = v.VaN_PodID where v.VaN_Dokument not like 'BO/%' order by v.VaN_VaNID"),
              (QStringList{"FS 1/L/2025|0||VAT7740001454", "PA 1/L/2025|0||!NIEOKREŚLONY!",
                           "FS 2/L/2025|0||VAT7740001454", "KFS 1/L/2025|1|FS 1/L/2025|VAT7740001454"}));
    EXPECT_EQ(Sql("select v.VaN_Dokument, printf('%g', t.VaT_Stawka) from VatTab t join VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                  "order by t.VaT_VaTID"),
              (QStringList{"FS 1/L/2025|23", "PA 1/L/2025|23", "PA 1/L/2025|8", "FS 2/L/2025|23",
                           "KFS 1/L/2025|23"}));
    EXPECT_EQ(Sql("select Knt_Nazwa1 from Kontrahenci where Knt_Kod = 'VAT7740001454'"),
              QStringList{"Transport Kłos"});
    EXPECT_TRUE(Iconv(FixturePath("epp/lotos_1.epp"), "WINDOWS-1250").contains("\"Transport Kłos\""));
    // The retail receipt made no contractor and logged no attempt.
    EXPECT_EQ(memo.filter("brak kontrahenta").size(), 1);
    EXPECT_TRUE(memo.contains("s2[1-4]=[\"PA\"]"));
    EXPECT_TRUE(memo.contains("    jest:[\"KFS]"));
    EXPECT_EQ(memo.filter("Dane:[").size(), 0);
    EXPECT_EQ(memo.filter("koniec1").size(), 0);  // this file has no contractors' section

    // Without receipts, the same file again: the receipt is not read, and the
    // invoices the first run booked pass over as already there.
    TEppImport bez(TEppProfil::Lotos);
    // With receipts off, the second run reads three documents instead of four. All three are
    // already booked, so the totals stay at four entries and one receipt.
    bez.BezParagonow = true;
    const QStringList memoBez = Run(bez, FixturePath("epp/lotos_1.epp"), "SPRZEDAŻ", 2);
    EXPECT_EQ(Sql("select count(*) from VatNag where VaN_Dokument like 'PA%'").value(0), "1");
    EXPECT_EQ(Sql("select count(*) from VatNag where VaN_Dokument not like 'BO/%'").value(0), "4");
    EXPECT_EQ(bez.Rozliczenie.Przeczytane(), 3);
    EXPECT_EQ(bez.Rozliczenie.JuzBylo(), 3) << memoBez.join('\n').toStdString();
}

// Purchase register under Lotos. PZ has no field 5, so its number is field 7 as it stands, without
// "/D". Rates written as "23.00", "0.23" and "0.08" are stored as 23, 23 and 8. The sales invoice
// FS is not taken.
TEST_F(EppImport, LotosPurchaseRegisterTakesReceiptsAndNumbersFromField7)
{
    Write(Path("z.epp"),
          File({{Header({{1, "\"PZ\""}, {7, "\"PZ/7\""}, {18, "\"1234563218\""}, {22, "20250301"}, {23, "20250301"},
                         {35, "20250301"}}),
                 {Rate("23.00", "10.00", "2.30")}},
                {Doc("PZP", "PZP/1", "1234563218"), {Rate("0.23", "10.00", "2.30")}},
                {Doc("PA", "PA/1", "", "\"Klient\"", "\"DETAL\""), {Rate("0.08", "10.00", "0.80")}},
                {Doc("FS", "FS/1", "1234563218"), {Rate("23", "10.00", "2.30")}}}));
    TEppImport e(TEppProfil::Lotos);
    Run(e, Path("z.epp"), "ZAKUP", 1);
    EXPECT_EQ(Sql("select v.VaN_Dokument, printf('%g', t.VaT_Stawka) from VatNag v join VatTab t on t.VaT_VaNID = v.VaN_VaNID "
                  "order by v.VaN_VaNID"),
              (QStringList{"PZ/7|23", "PZP/1/D|23", "PA/1/D|8"}));
}

TEST_F(EppImport, LotosRenewsBeforeThe1st11thAnd21stImportedDocument)
{
    QList<Document> docs;
    // Twenty-five good documents, numbered L/1 to L/25.
    for (int i = 1; i <= 25; ++i)
        docs << Document{Doc("FS", "L/" + QByteArray::number(i), "1234563218"), {Rate("23.00", "1.00", "0.23")}};
    // A failing document does not count.
    docs.insert(5, Document{Doc("FS", "BAD", "1234563218"), {Rate("23.00", "x", "0.23")}});
    Write(Path("l.epp"), File(docs));
    TEppImport e(TEppProfil::Lotos);
    const QStringList memo = Run(e, Path("l.epp"), "SPRZEDAŻ", 2);
    QList<int> before;  // the imported count at each renewal
    int imported = 0;
    // A renewal line records how many documents had been imported before it. If the failed
    // document counted, the second renewal would come one document earlier.
    for (const QString& l : memo) {
        if (l == "...nowa sesja...")
            before << imported;
        if (l.startsWith("Importowano dokument: "))
            ++imported;
    }
    EXPECT_EQ(imported, 25);
    EXPECT_EQ(e.Zaimportowane, 25);
    // Counted are imported documents, not headers: the failed one shifts nothing.
    EXPECT_EQ(before, (QList<int>{0, 10, 20}));
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"BAD\"").size(), 1);
}

// The callback renames the company database away after the third import line, so the fourth
// document C/4 meets a lost connection.
TEST_F(EppImport, LotosStopsAtALostConnectionAndKnowsWhereToResume)
{
    QList<Document> docs;
    for (int i = 1; i <= 6; ++i)
        docs << Document{Doc("FS", "C/" + QByteArray::number(i), "1234563218"), {Rate("23.00", "1.00", "0.23")}};
    Write(Path("c.epp"), File(docs));
    TEppImport e(TEppProfil::Lotos);
    QStringList memo;
    const QString moved = company.companyPath + ".przeniesiona";
    bool gone = false;
    e.OnMemo = [&](const QString& l) {
        memo << l;
        if (!gone && memo.filter("Importowano dokument: ").size() == 3) {
            gone = true;
            ASSERT_TRUE(QFile::rename(company.companyPath, moved));
        }
    };
    e.SetLogin(login);
    ASSERT_TRUE(e.WczytajPlik(Path("c.epp"), 2));
    // The import stops instead of finishing. The file is renamed back before the state the engine
    // kept is checked.
    EXPECT_EQ(e.Importuj("SPRZEDAŻ", 2, TMapaPlatnosci()), TEppImport::Wynik::Przerwano);
    ASSERT_TRUE(QFile::rename(moved, company.companyPath));
    EXPECT_TRUE(e.PrzerwanoPrzezBladPolaczenia);
    EXPECT_EQ(e.STOPFLAGA, 1);
    EXPECT_EQ(e.Zaimportowane, 3);
    // The resume position points into the engine's records at C/4, the first document that was not
    // written.
    EXPECT_EQ(e.Rekordy[e.PozycjaWznowienia].Pole(7), "C/4");
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"C/4\". Opis: \"Błąd połączenia").size(), 1)
        << memo.join('\n').toStdString();
    EXPECT_EQ(memo.last(), "Przerwano import pliku: utracono połączenie z bazą danych firmy.");
    EXPECT_EQ(Sql("select count(*) from VatNag where VaN_Dokument not like 'BO/%'").value(0), "3");

    // Taken up again where it stopped: the rest, none twice.
    e.STOPFLAGA = 0;
    memo.clear();
    EXPECT_EQ(e.Importuj("SPRZEDAŻ", 2, TMapaPlatnosci(), e.PozycjaWznowienia), TEppImport::Wynik::Zakonczono);
    EXPECT_EQ(Sql("select VaN_Dokument from VatNag where VaN_Dokument not like 'BO/%' order by VaN_VaNID"),
              (QStringList{"C/1", "C/2", "C/3", "C/4", "C/5", "C/6"}));
}

}  // namespace
