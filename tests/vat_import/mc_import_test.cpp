// MC invoice files converted and imported on a real SQLite company made by
// the ERP stand-in: the engine on a table of line cases (cross-checked with
// awk over the same file), and the window used through its controls.
#include "core/codepages.h"
#include "core/globals.h"
#include "core/scramble.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/db/connstr.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/support/xml_ksztalty.h"
#include "tests/testsupport.h"
#include "tests/vat_import/mc_lines.h"
#include "tests/vat_import/vatcontext_fixture.h"
#include "vat_import/mc2vat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using mctest::McLine;

class McImport : public VatContextTest {
protected:
    void SetUp() override
    {
        VatContextTest::SetUp();
        erp::SeedChainContractors(company.companyConnStr);
        ctx.SetAdoConnectionString(company.companyConnStr);
        // A contractor whose name holds a quote and a comma.
        auto s = login->CreateSession();
        auto knt = s->CreateObject("CDN.Kontrahenci")->AddNew();
        knt->Set("Akronim", "ABC-KRK");
        knt->Set("Nazwa1", "Firma \"ABC\", Kraków");
        knt->Set("NipE", "6750001923");
        knt->Set("EAN", "5900000009");
        s->Save();
    }
    QString WriteFile(const QStringList& lines, const QString& name = "inv0001.001")
    {
        const QString path = data.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The MC system writes Windows-1250.
        for (const QString& l : lines)
            f.write(EncodeCodePage(l, 1) + "\r\n");
        return path;
    }
    QVariant Scalar(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().first());
    }
    QStringList Boxes() const
    {
        QStringList out;
        for (const auto& s : ui->shown)
            out << s.text;
        return out;
    }

};

const QStringList kCases = {
    // Rates 5, 5 and 2: one group of 23 % with the sums, one of 0 %.
    McLine("5900000001", "FA/1", "  ", "300.00", "346.00", "46.00"),
    McLine("5900000001", "FA/1", "5", "100.00", "123.00", "23.00"),
    McLine("5900000001", "FA/1", "5", "100.00", "123.00", "23.00"),
    McLine("5900000001", "FA/1", "2", "100.00", "100.00", "0.00"),
    // Rate ids in lower case; the second store of the same tax id.
    McLine("5900000002", "FA/2", "  ", "30.00", "30.00", "0.00"),
    McLine("5900000002", "FA/2", "np", "10.00", "10.00", "0.00"),
    McLine("5900000002", "FA/2", "zw", "20.00", "20.00", "0.00"),
    // A correction: the gross padded with blanks before its minus.
    McLine("5900000001", "KOR/1", "  ", "-234.27", "-288.15", "-53.88"),
    McLine("5900000001", "KOR/1", "5", "-234.27", "-288.15", "-53.88"),
    // "x" before the constant 00: a box, still converted.
    McLine("5900000009", "FA/3", "  ", "50.00", "61.50", "11.50", "x"),
    McLine("5900000009", "FA/3", "5", "50.00", "61.50", "11.50"),
    // A rate line cut short after its rate id.
    McLine("5900000002", "FA/4", "  ", "8.00", "8.64", "0.64"),
    McLine("5900000002", "FA/4", "3", "8.00", "8.64", "0.64").left(147),
    // An empty EAN; its rate line then has no invoice to go to.
    McLine("", "FA/5", "  ", "1.00", "1.23", "0.23"),
    McLine("", "FA/5", "5", "1.00", "1.23", "0.23"),
    // FA/1's header once more with other amounts: dropped, not merged as a
    // rate of 0 %.
    McLine("5900000001", "FA/1", "  ", "300.00", "369.00", "69.00"),
    // A rate of an invoice that has no header.
    McLine("5900000001", "SIEROTA/1", "5", "7.00", "8.61", "1.61"),
    "",
};

TEST_F(McImport, ConvertsAndImportsTheCasesOfAFile)
{
    const QString path = WriteFile(kCases);
    TMcImport e;
    QStringList boxes;
    e.OnKomunikat = [&](const QString& t, bool) { boxes << t; };
    QStringList rej;
    ASSERT_TRUE(e.ConvertMcFile(data.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej));
    EXPECT_EQ(rej, QStringList{"SPRZEDAŻ"});
    EXPECT_TRUE(boxes.contains("Błąd separatora w kol.16")) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.filter("Nieprawidłowe dane kontrahenta dla faktury: FA/5").size() == 2);
    EXPECT_EQ(boxes.filter("Błąd przetwarzania").size(), 0) << boxes.join('\n').toStdString();

    const QStringList log = data.LogLines();
    EXPECT_EQ(log.filter("Pominięto powtórzony nagłówek faktury \"FA/1\" (linia 16)").size(), 1);
    EXPECT_EQ(log.filter("Pominięto linię stawki \" 5\" faktury \"SIEROTA/1\" (linia 17)").size(), 1);
    EXPECT_EQ(log.filter("Pominięto linię stawki \" 5\" faktury \"FA/5\" (linia 15)").size(), 1);
    EXPECT_EQ(log.filter("Usunięto pustą linię o numerze: 18.").size(), 1);
    // Status 99 (the empty EAN, the repeated header) withholds the all-clear line.
    EXPECT_EQ(log.filter("Wstępne przetwarzanie zakończone poprawnie.").size(), 0);

    ASSERT_EQ(e.LiczbaLinii(), 5);
    const TVatRLinia fa1 = e.Linia(0);
    EXPECT_EQ(fa1.Count(), 68);
    EXPECT_EQ(fa1.Pola().mid(60), (QStringList{"0", "23.00", "200.00", "46.00", "0", "0.00", "100.00", "0.00"}));
    EXPECT_EQ(fa1.Pole(5), "1/25/SPRZEDAŻ");
    EXPECT_EQ(fa1.Pole(13), "SKLEP-01");
    EXPECT_EQ(fa1.Pole(16), "Marszałkowska 10/3");
    EXPECT_EQ(fa1.Pole(39), "25/03/14");  // sale date + 14 days of the contractor
    EXPECT_EQ(fa1.Pole(40), "346.00");
    EXPECT_EQ(e.Linia(1).Pole(16), "Piotrkowska 5");  // no flat, no "/"
    EXPECT_EQ(e.Linia(1).Pola().mid(60), (QStringList{"4", "0.00", "10.00", "0.00", "1", "0.00", "20.00", "0.00"}));
    EXPECT_EQ(e.Linia(2).Pole(9), "1");
    EXPECT_EQ(e.Linia(2).Pole(40), "-288.15");
    EXPECT_EQ(e.Linia(3).Pole(14), "Firma \"ABC\", Kraków");
    EXPECT_EQ(e.Linia(3).Pole(19), "6750001923");
    EXPECT_EQ(e.Linia(4).Pola().mid(60), (QStringList{"0", "5.00", "8.00", "0.64"}));

    e.SetLogin(login);
    ASSERT_EQ(e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);
    // Each entry has the contractor its EAN named, not the first of its tax id.
    const QList<QPair<QString, QString>> podmioty = {
        {"FA/1", "SKLEP-01"}, {"FA/2", "SKLEP-02"}, {"KOR/1", "SKLEP-01"}, {"FA/3", "ABC-KRK"}, {"FA/4", "SKLEP-02"}};
    for (const auto& [nr, kod] : podmioty)
        EXPECT_EQ(Scalar("select k.Knt_Kod from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                         "where v.VaN_Dokument = '" + nr + "'").toString(),
                  kod) << nr.toStdString();
    EXPECT_EQ(Scalar("select count(*) from CDN.Kontrahenci").toInt(), 5);  // none created
    EXPECT_EQ(Scalar("select VaN_Korekta || '/' || VaN_KorektaDo from CDN.VatNag where VaN_Dokument = 'KOR/1'")
                  .toString(),
              "1/nieznany");
    EXPECT_EQ(Scalar("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                     "where v.VaN_Dokument = 'FA/2' and t.VaT_Flaga = 4").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument in ('FA/5', 'SIEROTA/1')").toInt(), 0);

    // awk sums the rate lines of each invoice over the file itself.
    QProcess awk;
    awk.start("awk", {"-F|", "{ sub(/x00\\|/, \"|00|\") } $12 != \"  \" { gsub(/ /, \"\", $2); n[$2] += $7; v[$2] += $10 } "
                              "END { for (k in n) printf \"%s %.2f %.2f\\n\", k, n[k], v[k] }",
                      path});
    ASSERT_TRUE(awk.waitForFinished(10000));
    const QStringList sums = QString::fromUtf8(awk.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    int compared = 0;
    for (const QString& s : sums) {
        const QStringList p = s.split(' ');
        const QVariant netto = Scalar("select VaN_RazemNetto from CDN.VatNag where VaN_Dokument = '" + p[0] + "'");
        if (!netto.isValid())
            continue;  // dropped invoices
        EXPECT_DOUBLE_EQ(netto.toDouble(), p[1].toDouble()) << s.toStdString();
        EXPECT_DOUBLE_EQ(Scalar("select VaN_RazemVAT from CDN.VatNag where VaN_Dokument = '" + p[0] + "'").toDouble(),
                         p[2].toDouble())
            << s.toStdString();
        EXPECT_DOUBLE_EQ(Scalar("select VaN_RazemBrutto from CDN.VatNag where VaN_Dokument = '" + p[0] + "'")
                             .toDouble(),
                         p[1].toDouble() + p[2].toDouble());
        ++compared;
    }
    EXPECT_EQ(compared, 5);

    // The same file again: every invoice is a duplicate.
    TMcImport again;
    ASSERT_TRUE(again.ConvertMcFile(data.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej));
    again.SetLogin(login);
    again.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
    EXPECT_EQ(data.LogLines().filter("Pominięto zdublowany zapis:SPRZEDAŻ").size(), 5);
}

TEST_F(McImport, AMissingContractorStopsTheConversionAndItsLinesAreNotImportable)
{
    WriteFile({McLine("5900000001", "A/1", "  ", "1.00", "1.23", "0.23"),
               McLine("5900000001", "A/1", "5", "1.00", "1.23", "0.23"),
               McLine("7777777777", "A/2", "  ", "1.00", "1.23", "0.23"),
               McLine("7777777777", "A/2", "5", "1.00", "1.23", "0.23")});
    TMcImport e;
    QStringList boxes;
    e.OnKomunikat = [&](const QString& t, bool) { boxes << t; };
    QStringList rej;
    EXPECT_FALSE(e.ConvertMcFile(data.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej));
    EXPECT_EQ(boxes.filter("BRAK w Optimie kontrahenta o kodzie EAN: 7777777777").size(), 2);
    EXPECT_EQ(e.LiczbaLinii(), 1);
    EXPECT_TRUE(rej.isEmpty());
}

TEST(McFormat, TextsOfAmountsAndRateIds)
{
    EXPECT_EQ(TekstKwotyMinDwaMiejsca(100 * 10000), "100.00");
    EXPECT_EQ(TekstKwotyMinDwaMiejsca(85000), "8.50");
    EXPECT_EQ(TekstKwotyMinDwaMiejsca(231230), "23.123");
    EXPECT_EQ(TekstKwotyMinDwaMiejsca(-2881500), "-288.15");
    EXPECT_EQ(PrzytnijKwote("      -288.15"), "-288.15");
    struct C {
        const char* id;
        int flaga;
        int stawka;
    };
    for (const C& c : {C{"NP", 4, 0}, C{"zw", 1, 0}, C{"1", 1, 0}, C{"2", 0, 0}, C{"3", 0, 5}, C{" 4", 0, 8},
                       C{"5", 0, 23}, C{"6", 4, 0}, C{"5 ", 0, 23}, C{" 5 ", 0, 23}, C{"np ", 4, 0}}) {
        quint8 f = 9;
        TCurrency s = -1;
        EXPECT_TRUE(TStawkaVat::ZIdStawki(c.id, f, s)) << c.id;
        EXPECT_EQ(f, c.flaga) << c.id;
        EXPECT_EQ(s, TCurrency(c.stawka) * 10000) << c.id;
    }
    // An id the table does not know is no rate (never taxed at 0 %).
    for (const char* id : {"XX", "7", "0", "", "  ", "5x"}) {
        quint8 f = 9;
        TCurrency s = -1;
        EXPECT_FALSE(TStawkaVat::ZIdStawki(id, f, s)) << id;
    }
}

TEST_F(McImport, EveryRateGroupIsBookedAndUnsoundInvoicesFail)
{
    WriteFile({// A 0/0/0 group between two filled ones: the 8 % group after it is kept.
               McLine("5900000001", "FV/6", "  ", "150.00", "177.00", "27.00"),
               McLine("5900000001", "FV/6", "5", "100.00", "123.00", "23.00"),
               McLine("5900000001", "FV/6", "2", "0.00", "0.00", "0.00"),
               McLine("5900000001", "FV/6", "4", "50.00", "54.00", "4.00"),
               // A rate id with a trailing blank is the same 23 %.
               McLine("5900000001", "FV/7", "  ", "100.00", "123.00", "23.00"),
               McLine("5900000001", "FV/7", "5 ", "100.00", "123.00", "23.00"),
               // A rate id the table does not know.
               McLine("5900000001", "FV/8", "  ", "100.00", "123.00", "23.00"),
               McLine("5900000001", "FV/8", "9", "100.00", "123.00", "23.00"),
               // Rates that do not add up to the header.
               McLine("5900000001", "FV/9", "  ", "150.00", "177.00", "27.00"),
               McLine("5900000001", "FV/9", "5", "100.00", "123.00", "23.00")});
    TMcImport e;
    QStringList boxes;
    e.OnKomunikat = [&](const QString& t, bool) { boxes << t; };
    QStringList rej;
    ASSERT_TRUE(e.ConvertMcFile(data.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej));
    const QStringList log = data.LogLines();
    EXPECT_EQ(log.filter("Błąd: nieznana stawka VAT \"9\"").filter("\"FV/8\" nie zostanie zaimportowana").size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("Błąd: suma stawek (netto 100.00, VAT 23.00) różni się od nagłówka (netto 150.00, VAT 27.00)")
                  .filter("\"FV/9\"")
                  .size(),
              1);
    EXPECT_EQ(log.filter("Wstępne przetwarzanie zakończone poprawnie.").size(), 0);
    ASSERT_EQ(e.LiczbaLinii(), 2);

    e.SetLogin(login);
    ASSERT_EQ(e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);
    auto linie = [](const QString& nr) {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select t.VaT_Flaga, t.VaT_Stawka, t.VaT_Netto, t.VaT_VAT from CDN.VatTab t join CDN.VatNag v "
                 "on v.VaN_VaNID = t.VaT_VaNID where v.VaN_Dokument = :nr order by t.VaT_Stawka desc");
        q.SetParam("nr", nr);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.AsString("VaT_Flaga") + "|" + QString::number(q.Value("VaT_Stawka").toDouble()) + "|" +
                       QString::number(q.Value("VaT_Netto").toDouble()) + "|" +
                       QString::number(q.Value("VaT_VAT").toDouble());
        return out;
    };
    EXPECT_EQ(linie("FV/6"), (QStringList{"2|23|100|23", "2|8|50|4"}));
    EXPECT_DOUBLE_EQ(Scalar("select VaN_RazemNetto from CDN.VatNag where VaN_Dokument = 'FV/6'").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(Scalar("select VaN_RazemVAT from CDN.VatNag where VaN_Dokument = 'FV/6'").toDouble(), 27.0);
    EXPECT_EQ(linie("FV/7"), (QStringList{"2|23|100|23"}));
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument in ('FV/8', 'FV/9')").toInt(), 0);
    // The invoices the conversion refused are records of the run: read and
    // refused, each with its reason, so the run is no clean success.
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
              "Rozliczenie importu: przeczytano 4, zaksięgowano 2, już były 0, odrzucono 2, zmieniono 0.");
    EXPECT_EQ(e.Rozliczenie.Nierozliczone(), 0);
    EXPECT_FALSE(e.Rozliczenie.Czyste());
    const QStringList konto = e.Rozliczenie.Linie();
    EXPECT_EQ(konto.filter(QRegularExpression("^Odrzucono: faktura \"FV/8\": Błąd: nieznana stawka VAT")).size(), 1)
        << konto.join('\n').toStdString();
    EXPECT_EQ(konto.filter(QRegularExpression("^Odrzucono: faktura \"FV/9\": Błąd: suma stawek")).size(), 1);
}

// A header written again: with the same rate lines after it the invoice
// is there once; with other rate lines those lines are the invoice's too
// (every rate line of a number belongs to its invoice), so it is booked with
// all of them, not refused for missing them.
TEST_F(McImport, ARepeatedHeaderWithOtherRateLinesAddsThemToItsInvoice)
{
    WriteFile({McLine("5900000001", "FA/20", "  ", "200.00", "228.00", "28.00"),
               McLine("5900000001", "FA/20", "5", "100.00", "123.00", "23.00"),
               McLine("5900000001", "FA/20", "  ", "200.00", "228.00", "28.00"),
               McLine("5900000001", "FA/20", "3", "100.00", "105.00", "5.00"),
               McLine("5900000002", "FA/21", "  ", "100.00", "123.00", "23.00"),
               McLine("5900000002", "FA/21", "5", "100.00", "123.00", "23.00"),
               McLine("5900000002", "FA/21", "  ", "100.00", "123.00", "23.00"),
               McLine("5900000002", "FA/21", "5", "100.00", "123.00", "23.00")});
    TMcImport e;
    QStringList rej;
    ASSERT_TRUE(e.ConvertMcFile(data.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej));
    ASSERT_EQ(e.LiczbaLinii(), 2);
    EXPECT_EQ(e.Linia(0).Pola().mid(60), (QStringList{"0", "23.00", "100.00", "23.00", "0", "5.00", "100.00", "5.00"}));
    EXPECT_EQ(e.Linia(1).Pola().mid(60), (QStringList{"0", "23.00", "100.00", "23.00"}));
    e.SetLogin(login);
    ASSERT_EQ(e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);
    EXPECT_DOUBLE_EQ(Scalar("select VaN_RazemNetto from CDN.VatNag where VaN_Dokument = 'FA/20'").toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(Scalar("select VaN_RazemVAT from CDN.VatNag where VaN_Dokument = 'FA/20'").toDouble(), 28.0);
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument = 'FA/21'").toInt(), 1);
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
              "Rozliczenie importu: przeczytano 3, zaksięgowano 2, już były 1, odrzucono 0, zmieniono 0.");
    EXPECT_EQ(e.Rozliczenie.Linie().filter("Już było: faktura \"FA/21\" (wiersz 7): powtórzona w pliku").size(), 1)
        << e.Rozliczenie.Linie().join('\n').toStdString();
}

// A blank amount field is no zero: a header and its rate line both blank
// in the net were booked as an invoice of VAT alone; the line is refused
// naming the field.
TEST_F(McImport, ABlankAmountIsNoZero)
{
    WriteFile({McLine("5900000001", "FA/30", "  ", "", "23.00", "23.00"),
               McLine("5900000001", "FA/30", "5", "", "23.00", "23.00")});
    TMcImport e;
    QStringList rej;
    e.ConvertMcFile(data.path(), "inv0001.001", "SPRZEDAŻ", "2025", rej);
    EXPECT_EQ(e.LiczbaLinii(), 0);
    e.SetLogin(login);
    e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument = 'FA/30'").toInt(), 0);
    EXPECT_EQ(e.Rozliczenie.Linie().filter("pusta kwota w polu kwota_netto").size(), 2)
        << e.Rozliczenie.Linie().join('\n').toStdString();
}

TEST_F(McImport, SettingsDefaultsAndRoundTrip)
{
    TMcUstawienia d;
    d.Wczytaj();
    EXPECT_EQ(d.nazwa_serwera, "NAZWASERWERA\\CDN_OPTIMA");
    EXPECT_EQ(d.nazwa_bazy, "CDN_nazwabazy");
    EXPECT_EQ(d.nazwa_uzytkownika, "sa");
    EXPECT_TRUE(d.haslo_uzytkownika.isEmpty());
    EXPECT_TRUE(d.blokada_reimportu);
    EXPECT_EQ(d.konto_nadrzedne, "201");

    TMcUstawienia u;
    u.haslo_uzytkownika = "tajne;Initial Catalog=inna";
    u.blokada_reimportu = false;
    u.kod_rejestru = "SPR";
    ASSERT_TRUE(u.Zapisz());
    QFile f(TMcUstawienia::Sciezka());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_FALSE(xml.contains("tajne"));
    EXPECT_TRUE(xml.contains("<blokada_reimportu>FALSE</blokada_reimportu>"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(TMcUstawienia::Sciezka()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TMcUstawienia r;
    r.Wczytaj();
    EXPECT_EQ(r.haslo_uzytkownika, u.haslo_uzytkownika);
    EXPECT_FALSE(r.blokada_reimportu);
    EXPECT_EQ(r.kod_rejestru, "SPR");
    // A ";" in the password adds no entry to the connection string.
    const QList<TConnStrEntry> cs = ParseConnectionString(u.ConnectionString());
    EXPECT_EQ(ConnStrValue(cs, "Initial Catalog"), "CDN_nazwabazy");
    EXPECT_EQ(ConnStrValue(cs, "Password"), u.haslo_uzytkownika);
}

// A settings file the XML readers refuse (an encoding that hides its markup,
// behind a declaration padded past any window of the start, a document
// type) leaves the defaults, as a file that is not XML does; one that
// declares a format's encoding after a few hundred blanks is read.
TEST_F(McImport, HostileSettingsFilesLeaveTheDefaults)
{
    using namespace xmlksztalty;
    const QByteArray tresc = "<configuration><nazwa_bazy>OBCA</nazwa_bazy>" + Atrybuty(80000) + "</configuration>\n";
    const struct {
        const char* nazwa;
        QByteArray bajty;
        QString baza;
    } przypadki[] = {
        {"UTF-7 za 5000 odstępami", WydluzonaDeklaracja("UTF-7", tresc), "CDN_nazwabazy"},
        {"IBM037 za 5000 odstępami", WydluzonaDeklaracja("IBM037", tresc), "CDN_nazwabazy"},
        {"UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" +
                      Iconv("\n<configuration><nazwa_bazy>OBCA</nazwa_bazy></configuration>\n", "UTF-7"),
         "CDN_nazwabazy"},
        {"DOCTYPE", "<!DOCTYPE configuration><configuration><nazwa_bazy>OBCA</nazwa_bazy></configuration>", "CDN_nazwabazy"},
        {"windows-1250 za 300 odstępami",
         WydluzonaDeklaracja("windows-1250", "<configuration><nazwa_bazy>OBCA</nazwa_bazy></configuration>", 300), "OBCA"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        QFile f(TMcUstawienia::Sciezka());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(p.bajty);
        f.close();
        TMcUstawienia u;
        u.Wczytaj();
        EXPECT_EQ(u.nazwa_bazy, p.baza);
    }
}

// A contractor made inactive after its invoices were booked: the file that
// names it by its EAN still converts; the invoice booked before is already
// there, a new one is refused naming that contractor. Through the window.
TEST_F(McImport, AnInactiveContractorsInvoicesAreThereOrRefusedNamingIt)
{
    TFrmMC2Vat f;
    f.show();
    QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    f.nazwa_bazy->clear();
    QTest::keyClicks(f.nazwa_bazy, "company");
    QTest::mouseClick(f.ZapiszUstawienia, Qt::LeftButton);
    ASSERT_TRUE(f.Polaczono());
    QTest::mouseClick(f.AdvSmoothButton2, Qt::LeftButton);
    f.lkRokObrach->setFocus();
    QTest::keyClick(f.lkRokObrach, Qt::Key_Down);
    ASSERT_TRUE(f.WybierzPlik->isEnabled());
    auto importuj = [&](const QStringList& linie, const QString& nazwa) {
        ui->fileAnswers << WriteFile(linie, nazwa);
        QTest::mouseClick(f.WybierzPlik, Qt::LeftButton);
        if (!f.Button2->isEnabled() || f.cb_rej_pliku->count() != 1)
            return QStringLiteral("(Importuj niedostępny)");
        f.cb_rej_pliku->setCurrentIndex(0);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        return Boxes().last();
    };
    const QStringList m1 = {McLine("5900000009", "M/1", "  ", "10.00", "12.30", "2.30"),
                            McLine("5900000009", "M/1", "5", "10.00", "12.30", "2.30")};
    const QString pierwszy = importuj(m1, "inv0001.001");
    EXPECT_TRUE(pierwszy.contains("Zaksięgowano: 1")) << pierwszy.toStdString();
    ASSERT_TRUE(QSqlQuery(DM->AC.Database()).exec("update CDN.Kontrahenci set Knt_Nieaktywny = 1 where Knt_Kod = 'ABC-KRK'"));
    const QString drugi = importuj(m1 + QStringList{McLine("5900000009", "M/2", "  ", "20.00", "24.60", "4.60"),
                                                    McLine("5900000009", "M/2", "5", "20.00", "24.60", "4.60")},
                                   "inv0002.001");
    EXPECT_TRUE(drugi.contains("Zaksięgowano: 0\nJuż były wcześniej (pominięte): 1\nOdrzucono: 1")) << drugi.toStdString();
    EXPECT_TRUE(drugi.contains("tylko nieaktywny kontrahent \"ABC-KRK\"")) << drugi.toStdString();
    EXPECT_FALSE(drugi.contains("BRAK w Optimie")) << drugi.toStdString();
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument in ('M/1', 'M/2')").toInt(), 1);
}

TEST_F(McImport, WindowUsedThroughItsControls)
{
    const QString path = WriteFile(kCases);
    TFrmMC2Vat f;
    f.show();
    // The default settings name another database: refused, with the hint.
    EXPECT_TRUE(f.windowTitle().endsWith("    ctrl+shift+u: konfiguracja"));
    EXPECT_TRUE(Boxes().contains("Nie udało się połączyć z bazą"));
    EXPECT_FALSE(f.Polaczono());
    EXPECT_EQ(f.KodRej->text(), "SPRZEDAŻ");
    EXPECT_FALSE(f.GroupBox1->isVisible());
    QTest::keyClick(&f, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(f.GroupBox1->isVisible());
    // The fiscal year keeps its label beside the open settings.
    EXPECT_TRUE(f.LblRok->isVisible());
    // A database that is not the company's: the box says what was kept and where.
    f.nazwa_bazy->clear();
    QTest::keyClicks(f.nazwa_bazy, "inna");
    QTest::mouseClick(f.ZapiszUstawienia, Qt::LeftButton);
    EXPECT_TRUE(f.ZapiszUstawienia->isEnabled());
    EXPECT_TRUE(Boxes().last().startsWith("Błąd połączenia z bazą\n")) << Boxes().last().toStdString();
    EXPECT_TRUE(Boxes().last().contains("\nZapisano ustawienia importu (bez danych połączenia) w pliku " + DataDir +
                                        "/qz_mc2vat_cfg.xml."))
        << Boxes().last().toStdString();
    f.nazwa_bazy->clear();
    QTest::keyClicks(f.nazwa_bazy, "company");
    QTest::keyClicks(f.haslo_uzytkownika, "sekret");
    QTest::mouseClick(f.ZapiszUstawienia, Qt::LeftButton);
    EXPECT_EQ(f.ZapiszUstawienia->text(), "OK");
    EXPECT_FALSE(f.ZapiszUstawienia->isEnabled());
    EXPECT_TRUE(f.Polaczono());
    // What was saved and where, in the box and the log.
    EXPECT_TRUE(Boxes().last().startsWith("Zapisano ustawienia w pliku " + DataDir + "/qz_mc2vat_cfg.xml."))
        << Boxes().last().toStdString();
    EXPECT_EQ(data.LogLines().filter("Zapisano ustawienia w pliku ").size(), 1);
    EXPECT_EQ(data.LogLines().filter("sekret").size(), 0);
    QTest::mouseClick(f.AdvSmoothButton2, Qt::LeftButton);
    EXPECT_FALSE(f.GroupBox1->isVisible());

    // "Wybierz plik" waits for the fiscal year.
    EXPECT_FALSE(f.WybierzPlik->isEnabled());
    f.lkRokObrach->setFocus();
    QTest::keyClick(f.lkRokObrach, Qt::Key_Down);
    ASSERT_TRUE(f.WybierzPlik->isEnabled());
    ui->fileAnswers << path;
    QTest::mouseClick(f.WybierzPlik, Qt::LeftButton);
    EXPECT_EQ(f.ed_wyb_plik->text(), path);
    ASSERT_TRUE(f.Button2->isEnabled());
    ASSERT_EQ(f.cb_rej_pliku->count(), 1);
    EXPECT_TRUE(Boxes().contains("Teraz należy wybrać jakiś rejestr do importu..."));

    // "Importuj" without a chosen register stops with its box.
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    EXPECT_TRUE(Boxes().contains("Najpierw należy wybrać jakiś rejestr do importu... Import przerwano."));
    f.cb_rej_pliku->setCurrentIndex(0);
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    // The lines the conversion dropped (an invoice without its contractor's
    // EAN, a rate without its header, a header repeated) are records of the
    // run refused, each with its reason: the run is no plain success.
    const QString konto = Boxes().last();
    EXPECT_TRUE(konto.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane.\n\nPrzeczytano: 9\n"
                                 "Zaksięgowano: 5\nJuż były wcześniej (pominięte): 0\nOdrzucono: 4"))
        << Boxes().join('|').toStdString();
    EXPECT_TRUE(konto.contains("- linia pliku MC (wiersz 14): Nieprawidłowe dane kontrahenta dla faktury: FA/5"))
        << konto.toStdString();
    EXPECT_TRUE(konto.contains("- linia pliku MC (wiersz 17): Pominięto linię stawki \" 5\" faktury \"SIEROTA/1\""))
        << konto.toStdString();
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Rejestr = 'SPRZEDAŻ' and VaN_Dokument <> 'BO/SPRZEDAŻ'")
                  .toInt(),
              5);
    EXPECT_EQ(data.LogLines().filter("Importowano dokument: ").size(), 5);

    // A file whose contractor is missing leaves "Importuj" off.
    const QString bad = WriteFile({McLine("7777777777", "B/1", "  ", "1.00", "1.23", "0.23")}, "inv0002.001");
    ui->fileAnswers << bad;
    QTest::mouseClick(f.WybierzPlik, Qt::LeftButton);
    EXPECT_FALSE(f.Button2->isEnabled());
}

}  // namespace

namespace {

// The sample MC file that "optima-sim init" leaves beside its demo company
// converts and imports on that company.
TEST(McDemoSample, ImportsOnTheCompanyOfOptimaSimInit)
{
    TempDataDir data;
    const QString dir = data.path() + "/demo";
    QProcess sim;
    sim.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"init", dir});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(erp::DemoSamplesDir(dir) + "/inv0001.001"));
    const QString cs = erp::SqliteConnectionString(dir + "/company.db");
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(cs);
    {
        TMcImport e;
        QStringList rej;
        ASSERT_TRUE(e.ConvertMcFile(erp::DemoSamplesDir(dir), "inv0001.001", "SPRZEDAŻ", "2025", rej));
        ASSERT_EQ(e.LiczbaLinii(), 2);
        e.SetLogin(erp::Login::Create(cs, "CDNOperator"));
        EXPECT_EQ(e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
                  TVatRImport::Wynik::Zakonczono);
        TAdoQuery q(&DM->AC);
        q.SetSQL("select VaN_RazemBrutto, VaN_Korekta from CDN.VatNag where VaN_Dokument like 'MC/%' "
                 "order by VaN_Dokument");
        q.Open();
        ASSERT_EQ(q.RecordCount(), 2);
        EXPECT_DOUBLE_EQ(q.AsFloat("VaN_RazemBrutto"), 1554.0);
        q.Next();
        EXPECT_DOUBLE_EQ(q.AsFloat("VaN_RazemBrutto"), -61.5);
        EXPECT_EQ(q.AsInteger("VaN_Korekta"), 1);
    }
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}

}  // namespace
