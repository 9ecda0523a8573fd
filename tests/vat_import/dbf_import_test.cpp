// The Kamsoft DBF import end to end on a real SQLite company database made by
// the ERP stand-in, with a dBASE IV table written byte for byte (CP852
// letters, number and date fields, a deleted record).
#include "tests/support/companyrules.h"
#include "core/qzerror.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/db/filetable.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"
#include "tests/vat_import/dbfwrite.h"
#include "vat_import/dbf2vat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using dbfwrite::Record;

Record Rec(const QString& typ, const QString& ndok, const QString& nip, const QString& p51, const QString& p61,
           const QString& p52 = "0", const QString& p62 = "0", const QString& p53 = "0", const QString& p63 = "0")
{
    Record r;
    r.values = {{"TYPD", typ}, {"NDOK", ndok}, {"DTA2", "20250305"}, {"DTA4", "20250319"}, {"NIPK", nip},
                {"NZWK", "Łódzka Spółdzielnia Ś"}, {"ADRK", "Piotrkowska 1/2"}, {"KODP", "90-001"},
                {"P51", p51}, {"P61", p61}, {"P52", p52}, {"P62", p62}, {"P53", p53}, {"P63", p63}};
    auto c = [](const QString& s) { return qint64(std::llround(s.toDouble() * 100)); };
    const qint64 n = c(p51) + c(p52) + c(p53), v = c(p61) + c(p62) + c(p63);
    r.values["P12"] = QString::number(n / 100.0, 'f', 2);
    r.values["P13"] = QString::number(v / 100.0, 'f', 2);
    r.values["P11"] = QString::number((n + v) / 100.0, 'f', 2);
    for (const char* p : {"P04", "P09", "P05", "P10"})
        r.values[p] = "0.00";
    return r;
}

class DbfImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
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
    int Count(const QString& sql, const QVariantList& params = {})
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        for (int i = 0; i < params.size(); ++i)
            q.SetParam("p" + QString::number(i + 1), params[i]);
        q.Open();
        return q.Value(q.FieldNames().first()).toInt();
    }
    QList<Record> Records()
    {
        QList<Record> r;
        // 0: a new contractor with CP852 letters, 23 % and 5 %, no 8 % line.
        r << Rec("FZV", "F/1", "521-300-37-00", "100.00", "23.00", "0", "0", "50.00", "2.50");
        // 1: a correction of F/1 (the type goes on after the prefix).
        Record k = Rec("KZVX", "K/1", "5213003700", "-10.00", "-2.30");
        k.values["NDKR"] = "F/1";
        r << k;
        // 2: a tax id with a country prefix.
        r << Rec("FZV", "F/2", "DE123456789", "200.00", "46.00");
        // 3: one grosz more in the gross than net plus VAT: logged, imported.
        Record g = Rec("FZV", "F/3", "5213003700", "10.00", "2.30");
        g.values["P11"] = "12.31";
        r << g;
        // 4: no tax id.
        r << Rec("FZV", "F/4", "", "1.00", "0.23");
        // 5: an amount in a pair without a rate: not saved.
        Record p = Rec("FZV", "F/5", "5213003700", "1.00", "0.23");
        p.values["P04"] = "7.00";
        r << p;
        // 6: deleted.
        Record d = Rec("FZV", "F/6", "5213003700", "1.00", "0.23");
        d.deleted = true;
        r << d;
        // 7: rate lines that do not add up to the totals.
        Record s = Rec("FZV", "F/7", "5213003700", "1.00", "0.23");
        s.values["P12"] = "2.00";
        s.values["P11"] = "2.23";
        r << s;
        // 8, 9: the prefixed tax id again; all six rates zero.
        r << Rec("FZV", "F/8", "DE123456789", "3.00", "0.00") << Rec("FZV", "F/9", "5213003700", "0", "0");
        // 10: another type.
        r << Rec("PAR", "P/1", "5213003700", "1.00", "0.23");
        // 11: 8 % only.
        r << Rec("FZV", "F/11", "5213003700", "0", "0", "100.00", "8.00");
        return r;
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::shared_ptr<erp::Login> login;
    bool ownDm = false;
};

TEST_F(DbfImport, ImportsInvoicesCorrectionsAndContractorsAndFailsUnusableRecords)
{
    const QString file = data.path() + "/rejvat.dbf";
    ASSERT_TRUE(dbfwrite::Write(file, dbfwrite::KamsoftFields(), Records()));
    TDbf2VatImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    const int before = Count("select count(*) from CDN.VatNag");
    ASSERT_EQ(e.Importuj(file, "ZAKUP", "FZV", "KZV", TMapaPlatnosci()), TDbf2VatImport::Wynik::Zakonczono);
    const QString all = memo.join('\n');

    // F/1 F/2 F/3 F/4 F/8 F/9 F/11 and the correction K/1.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 8) << all.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VAT5213003700' and "
                    "Knt_Nazwa1 = 'Łódzka Spółdzielnia Ś' and Knt_Ulica = 'Piotrkowska 1/2' and Knt_KodPocztowy = '90-001'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID where "
                    "VaN_Dokument = 'F/1' and VaN_Typ = 1 and VaN_Rejestr = 'ZAKUP' and VaN_RazemNetto = 150 and "
                    "VaN_RazemVAT = 25.5 and k.Knt_Kod = 'VAT5213003700' and VaN_DataWys = VaN_DataZap and "
                    "VaN_Korekta = 0 and date(VaN_Termin) = '2025-03-19' and date(VaN_DataOpe) = '2025-03-05'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where VaN_Dokument = 'F/1'"),
              2);
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where VaN_Dokument = 'F/11' and VaT_Stawka = 8 and VaT_Netto = 100 and VaT_Flaga = 2"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'K/1' and VaN_Korekta = 1 and "
                    "VaN_KorektaDo = 'F/1'"),
              1);
    // The country prefix: code with the whole tax id, the entry and the
    // second record with it find the contractor by the digits.
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VATDE123456789' and Knt_NipKraj = 'DE' "
                    "and Knt_NipE = '123456789'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                    "where VaN_Dokument in ('F/2', 'F/8') and k.Knt_Kod = 'VATDE123456789'"),
              2);
    EXPECT_TRUE(all.contains("Błąd kwot: n+v<>b n=10.00  v=2.30  b=12.31  spr=12.30"));
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'F/3'"), 1);
    // No tax id: the contractor without data, no contractor "VAT".
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VAT'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                    "where VaN_Dokument = 'F/4' and k.Knt_Kod = '!NIEOKREŚLONY!'"),
              1);
    // Unusable amounts fail their document with the amounts named.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('F/5', 'F/6', 'F/7', 'P/1')"), 0);
    EXPECT_TRUE(all.contains("Nie udało się dodać zapisu do R.Vat \"F/5\". Opis: \"kwoty bez stawki w polach "
                             "P04/P09/P05/P10: 7.00/0.00 0.00/0.00"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Nie udało się dodać zapisu do R.Vat \"F/7\". Opis: \"pozycje nie sumują się do razem: "
                             "netto 1.00 <> 2.00"));
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where VaN_Dokument = 'F/9'"),
              0);
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 8);
    EXPECT_EQ(memo.filter("Dodano kontrahenta").size(), 2);
    // The receipt is of a kind the window leaves out: read and passed over
    // with its kind named, and the account adds up with it.
    EXPECT_EQ(e.Rozliczenie.Pominiete(), 1);
    EXPECT_EQ(e.Rozliczenie.Nierozliczone(), 0);
    EXPECT_TRUE(e.Rozliczenie.Podsumowanie().endsWith(", pominięto 1.")) << e.Rozliczenie.Podsumowanie().toStdString();
    EXPECT_EQ(e.Rozliczenie.Linie().filter(QRegularExpression(
                  "^Pominięto: dokument P/1 \\(wiersz \\d+\\): rodzaj dokumentu \"PAR\" spoza wybranych \\(FZV, KZV\\)$"))
                  .size(),
              1)
        << e.Rozliczenie.Linie().join('\n').toStdString();
    TLiczbyRozliczenia r;
    ASSERT_TRUE(CzytajLinieRozliczenia(e.Rozliczenie.Podsumowanie(), r));
    EXPECT_EQ(r.Pominieto, 1);
    EXPECT_EQ(r.Przeczytano, r.Zaksiegowano + r.JuzByly + r.Odrzucono + r.Pominieto);
}

// The one rule for a NUL in a DBF text field (the reader hands it over,
// not cut unseen): in the number or the tax id the document is refused, in
// the contractor's name it is cut and the document counted as changed.
TEST_F(DbfImport, ANulRefusesTheNumberOrTaxIdAndIsCutFromTheName)
{
    QList<Record> r;
    r << Rec("FZV", "N/1", "5213003700", "10.00", "2.30");
    r << Rec("FZV", QString("N/2") + QChar(0) + "X", "5213003700", "10.00", "2.30");
    r << Rec("FZV", "N/3", QString("5213") + QChar(0) + "003700", "10.00", "2.30");
    Record nazwa = Rec("FZV", "N/4", "5260250274", "10.00", "2.30");
    nazwa.values["NZWK"] = QString("Firma") + QChar(0) + " ukryta";
    r << nazwa;
    const QString file = data.path() + "/nul.dbf";
    ASSERT_TRUE(dbfwrite::Write(file, dbfwrite::KamsoftFields(), r));
    TDbf2VatImport e;
    e.SetLogin(login);
    ASSERT_EQ(e.Importuj(file, "ZAKUP", "FZV", "KZV", TMapaPlatnosci()), TDbf2VatImport::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
              "Rozliczenie importu: przeczytano 4, zaksięgowano 2, już były 0, odrzucono 2, zmieniono 1.");
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('N/1', 'N/4')"), 2);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'N/%'"), 2);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Nazwa1 = 'Firma' and Knt_Kod = 'VAT5260250274'"), 1);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where instr(Knt_Nazwa1, char(0)) > 0"), 0);
}

TEST_F(DbfImport, RegisterThatNamesNoGroupStopsBeforeAnything)
{
    const QString file = data.path() + "/REJ.DBF";
    ASSERT_TRUE(dbfwrite::Write(file, dbfwrite::KamsoftFields(), Records()));
    TDbf2VatImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    const int before = Count("select count(*) from CDN.VatNag");
    EXPECT_EQ(e.Importuj(file, "BRAK", "FZV", "KZV", TMapaPlatnosci()), TDbf2VatImport::Wynik::BrakRejestru);
    EXPECT_EQ(memo, QStringList{"NIE odnaleziono rejestru sprzedaży VAT: \"BRAK\""});
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod like 'VAT%'"), 0);

    // A file that is no table: the message in the memo only.
    memo.clear();
    QFile bad(data.path() + "/zly.dbf");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("nie tabela");
    bad.close();
    EXPECT_EQ(e.Importuj(bad.fileName(), "ZAKUP", "FZV", "KZV", TMapaPlatnosci()), TDbf2VatImport::Wynik::BladPliku);
    ASSERT_EQ(memo.size(), 1);
    EXPECT_TRUE(memo[0].startsWith("Błąd połączenia z bazą DBF Kamsoft'u:\n"));
}

TEST_F(DbfImport, EmptyCorrectionPrefixMarksNoRecordAsCorrection)
{
    const QString file = data.path() + "/rejvat.dbf";
    ASSERT_TRUE(dbfwrite::Write(file, dbfwrite::KamsoftFields(), Records()));
    TDbf2VatImport e;
    e.SetLogin(login);
    ASSERT_EQ(e.Importuj(file, "ZAKUP", "", "", TMapaPlatnosci()), TDbf2VatImport::Wynik::Zakonczono);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Korekta = 1"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('K/1', 'P/1')"), 2);
}

// The reader gives what an independent reader (python3-dbfread) reads from
// the same bytes: field names, CP852 text, numbers and dates, deleted records
// left out.
TEST_F(DbfImport, ReaderAgreesWithDbfread)
{
    const QString file = data.path() + "/rejvat.dbf";
    ASSERT_TRUE(dbfwrite::Write(file, dbfwrite::KamsoftFields(), Records()));
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, json, dbfread\n"
              "t = dbfread.DBF(sys.argv[1], encoding='cp852')\n"
              "out = []\n"
              "for r in t:\n"
              "    out.append({k: ('' if v is None else (v.isoformat() if hasattr(v, 'isoformat') else "
              "('%g' % v if isinstance(v, float) else str(v)))) for k, v in r.items()})\n"
              "print(json.dumps({'fields': t.field_names, 'rows': out}))\n",
              file});
    ASSERT_TRUE(py.waitForFinished(30000));
    if (py.exitCode() != 0)
        GTEST_SKIP() << "python3-dbfread: " << py.readAllStandardError().toStdString();
    const QJsonObject j = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    auto t = TFileTable::OpenDbf(file);
    QStringList names;
    for (const auto& v : j["fields"].toArray())
        names << v.toString();
    EXPECT_EQ(t->FieldNames(), names);
    QStringList cells;
    int n = 0;
    for (const auto& row : j["rows"].toArray()) {
        ASSERT_TRUE(t->Next(cells));
        for (int c = 0; c < names.size(); ++c) {
            QString expected = row.toObject()[names[c]].toString();
            if (cells[c].contains('.') || names[c].startsWith('P'))
                expected = QString::number(expected.toDouble(), 'g', 15);
            EXPECT_EQ(cells[c], expected) << names[c].toStdString() << " row " << n;
        }
        ++n;
    }
    EXPECT_FALSE(t->Next(cells));
    EXPECT_EQ(n, Records().size() - 1);

    // The same bytes held in memory read the same; cut short, they are refused
    // or read as far as they go.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    auto a = TFileTable::OpenDbf(file);
    auto m = TFileTable::OpenDbfMemory(bytes);
    EXPECT_EQ(m->FieldNames(), a->FieldNames());
    QStringList ca, cm;
    while (a->Next(ca)) {
        ASSERT_TRUE(m->Next(cm));
        EXPECT_EQ(cm, ca);
    }
    EXPECT_FALSE(m->Next(cm));
    for (int cut : {0, 10, 40, 300, int(bytes.size()) - 200}) {
        try {
            auto t2 = TFileTable::OpenDbfMemory(bytes.left(cut));
            while (t2->Next(cm)) {
            }
        } catch (const QzError&) {
        }
    }
}

TEST(FileTableText, NumbersAndDecimalsFollowOneRule)
{
    const QList<QPair<QByteArray, QString>> dec = {{"  0012.50", "12.5"}, {"-3.00", "-3"}, {"   ", ""},
                                                   {"0.00", "0"},         {"-0.00", "0"},  {"12345.67", "12345.67"},
                                                   {"abc", "abc"}};
    for (const auto& [raw, text] : dec)
        EXPECT_EQ(FileTableDecimalText(raw), text) << raw.constData();
    EXPECT_EQ(FileTableNumberText(0.1), "0.1");
    EXPECT_EQ(FileTableNumberText(12345.67), "12345.67");
    EXPECT_EQ(FileTableNumberText(-3), "-3");
    EXPECT_EQ(FileTableNumberText(1e20), "100000000000000000000");
    const TFileTableTarget x = MapFileTableConnStr(
        "Provider=Microsoft.ACE.OLEDB.12.0;Persist Security Info=False;Data Source=/tmp/a.xls;Mode=ReadWrite|Share "
        "Deny None;Extended Properties=\"Excel 12.0 xml;HDR=No;IMEX=1\"");
    EXPECT_EQ(x.kind, TFileTableKind::Xls);
    EXPECT_EQ(x.path, "/tmp/a.xls");
    EXPECT_FALSE(x.header);
    EXPECT_EQ(MapFileTableConnStr(TDbf2VatImport::ConnectionStringDla("/tmp/x;y/a.dbf")).path, "/tmp/x;y");
    EXPECT_EQ(MapFileTableConnStr("Provider=QZSQLite;Data Source=/tmp/a.db").kind, TFileTableKind::None);
    EXPECT_EQ(TDbf2VatImport::TabelaDla("/x/Rej_2025.Dbf"), "Rej_2025");
}

}  // namespace
