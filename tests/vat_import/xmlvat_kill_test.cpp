// The XML VAT imports killed part-way: every entry the log calls imported,
// and every contractor it calls added, is in the company database, whenever
// the process dies. Two WF-Mag imports of one file at once book each
// document, contractor and JPK_V7 code once.
#include "core/codepages.h"
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

constexpr int kDocs = 800;

// A NIP with a valid check digit for each number, so that contractors are
// created all through the run.
QString Nip(int i)
{
    const QString base = QString("521%1").arg(100000 + i, 6, 10, QChar('0'));
    static const int w[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int s = 0;
    for (int k = 0; k < 9; ++k)
        s += base[k].digitValue() * w[k];
    const int r = s % 11;
    return r == 10 ? QString() : base + QString::number(r);
}

QByteArray Petrax()
{
    QString d;
    for (int i = 1; i <= kDocs; ++i)
        d += "<D><NAGLOWEK><PLATNIK><KOD>X</KOD><NIP></NIP></PLATNIK><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>"
             "<NUMER_PELNY>K/" + QString::number(i) + "</NUMER_PELNY><KWOTY><RAZEM_NETTO>1</RAZEM_NETTO></KWOTY>"
             "</NAGLOWEK><POZYCJE><POZYCJA><STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>0</FLAGA></STAWKA_VAT>"
             "<WARTOSC_NETTO>1.00</WARTOSC_NETTO><WARTOSC_BRUTTO>1.23</WARTOSC_BRUTTO></POZYCJA></POZYCJE></D>\n";
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + d + "</ROOT>\n").toUtf8();
}

QString SmZapis(int i, const QString& tag)
{
    return "<" + tag + "><REJESTR>SPRZEDAŻ</REJESTR><NIP>" + Nip(i) + "</NIP><NAZWA1>Pacjent " + QString::number(i) +
           "</NAZWA1><NUMER>K/" + QString::number(i) + "</NUMER><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>"
           "<DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY><TERMIN>2024-03-20</TERMIN><FORMA_PLATNOSCI>gotówka"
           "</FORMA_PLATNOSCI><POZYCJE><P><STAWKA_VAT>8</STAWKA_VAT><STATUS_VAT>opodatkowana</STATUS_VAT>"
           "<RODZAJ_SPRZEDAZY>usługi</RODZAJ_SPRZEDAZY><NETTO>1</NETTO><NETTO_SYS>1</NETTO_SYS><VAT>0.08</VAT>"
           "<VAT_SYS>0.08</VAT_SYS></P></POZYCJE></" + tag + ">";
}

QByteArray SoftMedica()
{
    QString d;
    for (int i = 1; i <= kDocs; ++i)
        d += SmZapis(i, "Z") + "\n";
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EKSPORT><REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR>"
            "<ZAPISY>\n" + d + "</ZAPISY></REJESTR_SPRZEDAZY_VAT></EKSPORT>\n")
        .toUtf8();
}

QByteArray SoftMedicaStary()
{
    QString d;
    for (int i = 1; i <= kDocs; ++i)
        d += SmZapis(i, "REJESTR_SPRZEDAZY_VAT") + "\r\n";
    return EncodeCodePage(QString("<EKSPORT>\r\n<REJESTRY_SPRZEDAZY_VAT>\r\n" + d + "</REJESTRY_SPRZEDAZY_VAT>\r\n</EKSPORT>\r\n"), 1);
}

QByteArray WfMag(int docs = kDocs)
{
    QString k, d;
    for (int i = 1; i <= docs; ++i) {
        k += "<K><ID_KONTRAHENTA>" + QString::number(i + 1) + "</ID_KONTRAHENTA><NIP>" + Nip(i) +
             "</NIP><NAZWA_PELNA>Firma " + QString::number(i) + "</NAZWA_PELNA><CZY_KONTRAHENT_UE>0</CZY_KONTRAHENT_UE></K>";
        d += "<D><NAGLOWEK_DOKUMENTU><NUMER>K/" + QString::number(i) + "</NUMER><ID_PLATNIKA>" + QString::number(i + 1) +
             "</ID_PLATNIKA><DATY><DATA_WYSTAWIENIA>80000</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>80000</DATA_SPRZEDAZY>"
             "<TERMIN_PLATNOSCI>80000</TERMIN_PLATNOSCI></DATY><ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ><WARTOSCI_NAGLOWKA>"
             "<NETTO_SPRZEDAZY>1</NETTO_SPRZEDAZY></WARTOSCI_NAGLOWKA><FA_Z_PARAGONU>tak</FA_Z_PARAGONU>"
             "</NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU><P><KOD_VAT>23</KOD_VAT><WARTOSCI_POZYCJI><WARTOSC_NETTO>1"
             "</WARTOSC_NETTO><WARTOSC_BRUTTO>1.23</WARTOSC_BRUTTO></WARTOSCI_POZYCJI></P></POZYCJE_DOKUMENTU></D>\n";
    }
    return ("<MAGIK_EKSPORT><KARTOTEKA_KONTRAHENTOW>" + k + "</KARTOTEKA_KONTRAHENTOW><DOKUMENTY>\n" + d +
            "</DOKUMENTY></MAGIK_EKSPORT>\n")
        .toUtf8();
}

struct Point {
    const char* importer;
    const char* marker;
    int after;
};

void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.importer << " " << p.after << " x " << p.marker;
}

class XmlVatKill : public ::testing::TestWithParam<Point> {};

TEST_P(XmlVatKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    const Point pt = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    const QString importer = pt.importer;
    const QByteArray bytes = importer == "petrax"       ? Petrax()
                             : importer == "softmedica" ? SoftMedica()
                             : importer == "wfmag"      ? WfMag()
                                                        : SoftMedicaStary();
    const QString file = data.path() + "/import.xml";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/xmlvat_kill_child";
    const QString childData = data.path() + "/child";
    const killtest::Result r = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, importer, file}, childData + "/log",
        pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        auto count = [&](const QString& sql, const QString& value) { return db.Scalar(sql, {value}).toInt(); };
        QStringList docs = killtest::After(r.log, "Importowano zapis: ");
        docs += killtest::After(r.log, "Importowano dokument: ");
        EXPECT_GE(docs.size(), QString(pt.marker).startsWith("Importowano") ? pt.after : 0);
        for (const QString& d : docs)
            EXPECT_EQ(count("select count(*) from VatNag where VaN_IdentKsieg = ?", d.trimmed()), 1)
                << d.toStdString();
        // Contractors: "Kod: "VAT..."" (created inside the import) or "kod: VAT...)" (WF-Mag).
        for (const QString& a : killtest::After(r.log, "Dodano kontrahenta ")) {
            const QString kod = a.contains("Kod: \"") ? a.section("Kod: \"", 1).chopped(1)
                                                      : a.section("kod: ", 1).chopped(1);
            EXPECT_EQ(count("select count(*) from Kontrahenci where Knt_Kod = ?", kod), 1) << a.toStdString();
        }
        killtest::ExpectIntact(db);
    }
}

std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    return std::string(i.param.importer) + "_" + (QString(i.param.marker).contains("Dodano") ? "Dodano" : "Importowano") +
           "_" + std::to_string(i.param.after);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, XmlVatKill,
    ::testing::Values(Point{"petrax", "Importowano zapis: ", 1}, Point{"petrax", "Importowano zapis: ", 17},
                      Point{"petrax", "Importowano zapis: ", 90}, Point{"softmedica", "Importowano zapis: ", 3},
                      Point{"softmedica", "Dodano kontrahenta ", 40}, Point{"softmedica_stary", "Importowano dokument: ", 33},
                      Point{"softmedica_stary", "Dodano kontrahenta ", 7}, Point{"wfmag", "Importowano zapis: ", 2},
                      Point{"wfmag", "Dodano kontrahenta ", 25}, Point{"wfmag", "Importowano zapis: ", 64}),
    PointName);

// Two windows import the same WF-Mag file into one company at the same
// moment: each invoice once (with its "FP" code once), each contractor
// once, and between them the two logs call each invoice imported once and
// already there once.
TEST(XmlVatTwoAtOnce, TheSameWfMagFileTwice)
{
    constexpr int n = 300;
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    const QString file = data.path() + "/wfmag.xml";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WfMag(n));
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/xmlvat_kill_child";
    QList<killtest::Child> children;
    for (const QString name : {"a", "b"})
        children << killtest::Child{child,
                                    {data.path() + "/" + name, company.companyConnStr, company.operatorCode, "wfmag", file},
                                    data.path() + "/" + name + "/log"};
    const QList<killtest::Result> r = killtest::RunTogether(children);
    ASSERT_EQ(r.size(), 2);
    int zaimportowane = 0, pominiete = 0;
    for (const killtest::Result& x : r) {
        EXPECT_EQ(x.exitCode, 0);
        EXPECT_TRUE(x.log.filter("Nie udało się").isEmpty()) << x.log.filter("Nie udało się").join('\n').toStdString();
        zaimportowane += int(killtest::After(x.log, "Importowano zapis: ").size());
        pominiete += int(killtest::After(x.log, "już zaimportowany").size());
    }
    EXPECT_EQ(zaimportowane, n);
    EXPECT_EQ(pominiete, n);

    killtest::RawDb db(company.companyPath);
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(db.Scalar("select count(*) from VatNag where VaN_Dokument like 'K/%'").toInt(), n);
    EXPECT_EQ(db.Scalar("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'K/%'").toInt(), n);
    EXPECT_EQ(db.Scalar("select count(*) - count(distinct VaN_IdentKsieg) from VatNag").toInt(), 0);
    // Each invoice on its own buyer, created once (a buyer whose number
    // has no valid check digit is not created: the invoice goes to
    // "!NIEOKREŚLONY!").
    int zNipem = 0;
    for (int i = 1; i <= n; ++i)
        zNipem += Nip(i).isEmpty() ? 0 : 1;
    EXPECT_EQ(db.Scalar("select count(*) from VatNag join Kontrahenci on Knt_KntId = VaN_PodID "
                        "where VaN_Dokument like 'K/%' and Knt_Nazwa1 = 'Firma ' || substr(VaN_Dokument, 3)")
                  .toInt(),
              zNipem);
    EXPECT_EQ(db.Scalar("select count(*) from VatNag join Kontrahenci on Knt_KntId = VaN_PodID "
                        "where VaN_Dokument like 'K/%' and Knt_Kod = '!NIEOKREŚLONY!'")
                  .toInt(),
              n - zNipem);
    EXPECT_EQ(db.Scalar("select count(*) - count(distinct Knt_NIP) from Kontrahenci where Knt_Kod like 'VAT%'").toInt(), 0);
    EXPECT_EQ(db.Scalar("select count(*) from DokKodyJPKV7 join VatNag on VaN_VaNID = DKV7_ParentID "
                        "where DKV7_ParentTyp = 2 and VaN_Dokument like 'K/%'")
                  .toInt(),
              n);
    killtest::ExpectIntact(db);
}

}  // namespace
