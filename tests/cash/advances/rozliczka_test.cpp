// The cash-advance settlement and the payment-schedule changes on a company
// made as "optima-sim init" makes it: the advance of 200 PLN paid out to the
// employee P001 from the register KASA, three schedule entries. The engines
// headless, then the windows through their controls.
#include "cash/advances/rozliczka.h"
#include "cash/advances/rozliczka_form.h"
#include "cash/advances/zmkonpp.h"
#include "cash/advances/zmkonpp_form.h"
#include "core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_advance.h"
#include "platform/erp/demo_payroll.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/cash/company_fixture.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// An object with fixed late-bound properties (an advance handed over by the ERP).
class Fake : public erp::ErpObject {
public:
    // Wraps a fixed map of late-bound properties: Get answers from the map when the name is in it
    // and otherwise falls back to the base class's Get.
    explicit Fake(QVariantMap p) : p_(std::move(p)) {}
    QString ClassName() const override { return "Fake"; }
    // The test is contains() rather than a null check, so a name put in the map with an empty
    // value still shadows the base class.
    QVariant Get(const QString& n) override { return p_.contains(n) ? p_.value(n) : erp::ErpObject::Get(n); }

private:
    // Set once in the constructor and never changed, so every Get on one Fake gives the same
    // answer.
    QVariantMap p_;
};

// Builds the advance object the engine's Wczytaj reads: always ID 77, the given full number and
// amount, the name parts Jan and Kowalski, a date, and a nested currency object. Tests that need
// two advances with one number build their own with a varying ID.
QVariant FakeAdvance(const QString& numer, double kwota)
{
    // The currency is an object of its own because the advance's Waluta property is itself an
    // object whose Symbol the engine reads.
    auto wal = std::make_shared<Fake>(QVariantMap{{"Symbol", "PLN"}});
    return erp::ToVariant(std::make_shared<Fake>(QVariantMap{{"ID", 77},
                                                             {"NumerPelny", numer},
                                                             {"Nazwa1", "Jan"},
                                                             {"Nazwa2", "Kowalski"},
                                                             {"Kwota", kwota},
                                                             {"DataDok", QDateTime(QDate(2025, 12, 1), QTime(0, 0))},
                                                             {"Waluta", erp::ToVariant(wal)}}));
}

// Each test starts on a seeded company whose context already points at the seeded cash advance, so
// TRozliczka::Wczytaj(ctx->DokHaMag()) and the windows read that advance without further setup.
class Rozliczka : public CompanyCallTest {
protected:
    void SetUp() override
    {
        SetUpCompany([this](erp::DemoCompany& c) {
            erp::SeedDemoCrmPayroll(c);
            // adv keeps what the seeding made and the tests use later: the record id, the full
            // number and the ids of the schedule entries.
            adv = erp::SeedDemoCashAdvance(c);
        });
        // The advance is handed over as the ERP object found by its BZp_BZpID through the session,
        // the form in which the engine and the windows take it from the context.
        ctx->SetDokHaMag(erp::ToVariant(sesja->CreateObject("CDN.ZapisyKB")->ItemWhere({{"BZp_BZpID", adv.zapisId}})));
    }
    // Reads the first value of the query's first row as an int; used for row counts before and
    // after an operation.
    int Count(const QString& sql) { return Scalar(sql).toInt(); }
    // Marks rows in the selection table as the ERP's list does; the filter it hands over.
    QString Select(const QList<qint64>& ids)
    {
        // A fresh GUID per call keeps each selection apart: the returned filter matches only the
        // rows inserted under it. With an empty id list nothing is inserted, so the filter matches
        // no rows, which is how the empty-selection case is built.
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (qint64 id : ids) {
            TAdoQuery q(&DM->AC);
            // RpZ2_GIDTyp is always 0 here; RpZ2_GIDNumer carries the selected record's id.
            q.SetSQL("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) values (:g, 0, :id)");
            q.SetParam("g", guid);
            q.SetParam("id", id);
            q.ExecSQL();
        }
        // The GUID comes from QUuid without braces, so the quoted text holds only hex digits and
        // hyphens.
        return "RpZ2_GUID = '" + guid + "'";
    }
    QVariantMap Advance()
    {
        // value(0) gives an empty map when the record is gone. The callers read its keys in lower
        // case (bzp_braid, bzp_podmiottyp), the form Rows returns them in.
        return Rows("select * from CDN.BnkZapisy where BZp_BZpID = :id", {{"id", adv.zapisId}}).value(0);
    }

    // Filled by SetUp before any test body runs.
    erp::DemoCashAdvance adv;
};

// ---------------------------------------------------------------- computing

TEST(RozliczkaPrzelicz, TotalsDirectionAndRenumbering)
{
    // Each TRozliczka reads and writes its list file under DataDir, so a TempDataDir is held for
    // the whole test.
    TempDataDir data;
    struct Case {
        QList<double> wydatki;
        double zaliczka;
        const char* razem;
        const char* etykieta;
        const char* kwota;
        const char* przycisk;
    };
    // Worked numbers: 120 + 30.5 = 150.50 against 200 leaves 49.50 to return (KP); 250 against 200
    // is 50 to pay out (KW); an exact 200 is a zero return, still KP. In doubles 0.1 + 0.2 is
    // slightly more than 0.3, yet the expected direction stays return with 0,00, so the direction
    // is not flipped by that tiny excess. No expenses return the whole 99.99.
    const Case cases[] = {
        // Money as a person reads it: two decimals.
        {{120, 30.5}, 200, "Łącznie: 150,50 zł", "DO ZWROTU:", "49,50", "Utwórz KP"},
        {{250}, 200, "Łącznie: 250,00 zł", "DO WYPŁATY:", "50,00", "Utwórz KW"},
        {{200}, 200, "Łącznie: 200,00 zł", "DO ZWROTU:", "0,00", "Utwórz KP"},
        {{0.1, 0.2}, 0.3, "Łącznie: 0,30 zł", "DO ZWROTU:", "0,00", "Utwórz KP"},
        {{}, 99.99, "Łącznie: 0,00 zł", "DO ZWROTU:", "99,99", "Utwórz KP"},
    };
    for (const Case& c : cases) {
        TRozliczka r;
        r.Wczytaj(FakeAdvance("KW/1/2025", c.zaliczka));
        for (double w : c.wydatki)
            r.DodajWydatek("wydatek", w);
        // The totals, label, amount and button text are read after Przelicz, which computes them
        // from the current expenses.
        r.Przelicz();
        EXPECT_EQ(r.RazemTekst(), QString::fromUtf8(c.razem));
        EXPECT_EQ(r.EtykietaDoWyplaty(), QString::fromUtf8(c.etykieta));
        // The difference is compared through Kwota's two-decimal text rather than as a raw double.
        EXPECT_EQ(TRozliczka::Kwota(r.DoWyplaty()), QString::fromUtf8(c.kwota));
        EXPECT_EQ(r.PrzyciskUtworz(), QString::fromUtf8(c.przycisk));
    }
    // Removing index 1 ("b") leaves "a" and "c"; after Przelicz "c" is numbered 2, so the numbers
    // stay consecutive after a removal.
    TRozliczka r;
    r.Wczytaj(FakeAdvance("KW/2/2025", 10));
    for (const char* o : {"a", "b", "c"})
        r.DodajWydatek(o, 1);
    r.UsunWydatek(1);
    r.Przelicz();
    ASSERT_EQ(r.Wydatki().size(), 2);
    EXPECT_EQ(r.Wydatki()[1].OpisDokumentu, "c");
    EXPECT_EQ(r.Wydatki()[1].lp, 2);
}

TEST(RozliczkaPrzelicz, PolishAmountsAndTheProgramFormatStaysAlone)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Accepted: a comma decimal, surrounding spaces and a leading minus. Refused: a dot decimal, a
    // space as thousands separator, letters, an empty string and 1e400, which overflows a double.
    const Case cases[] = {{"30,5", true, 30.5}, {" 1200 ", true, 1200}, {"-5,25", true, -5.25},
                          {"30.5", false, 0},   {"1 200,00", false, 0}, {"abc", false, 0},
                          {"", false, 0},       {"1e400", false, 0}};
    for (const Case& c : cases) {
        double v = 0;
        // The parsed value is compared only where the text is accepted; after a refusal v is not
        // looked at.
        EXPECT_EQ(TRozliczka::CzytajKwote(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // The amount of the advance is taken as the number it is.
    TempDataDir data;
    TRozliczka r;
    // The advance's amount is kept unrounded; only Kwota's text rounds it, 1234.5678 to 1234,57
    // with no thousands separator, and -0.001 to 0,00 with no minus sign.
    r.Wczytaj(FakeAdvance("KW/3/2025", 1234.5678));
    EXPECT_DOUBLE_EQ(r.Zaliczka().Kwota, 1234.5678);
    EXPECT_EQ(TRozliczka::Kwota(1234.5678), "1234,57");
    EXPECT_EQ(TRozliczka::Kwota(-0.001), "0,00");
    // Everything else of the program still reads and writes ".".
    EXPECT_EQ(FmtDot.DecimalSeparator, u'.');
    EXPECT_EQ(FloatToStr(49.5, FmtDot), "49.5");
}

// ---------------------------------------------------------------- list file

TEST(RozliczkaLista, FileNamedAfterTheAdvanceRoundTripsAndSurvivesClosing)
{
    TempDataDir data;
    // The description mixes XML markup characters (quotes, angle brackets, ampersand, apostrophe),
    // Polish letters and the control character 0x01; the reread description must equal it with
    // only that control character gone.
    const QString opis = QStringLiteral("Bilety PKP \"Intercity\" <Kraków> & zwrot 'a'\x01 źdźbło");
    {
        TRozliczka r;
        r.Wczytaj(FakeAdvance("KW/12/2025", 200));
        // The file name is the number with '/' replaced by '_': KW/12/2025 gives
        // xml/KW_12_2025.xml under DataDir.
        EXPECT_EQ(r.Plik(), DataDir + "/xml/KW_12_2025.xml");
        r.DodajWydatek(opis, 120);
        r.DodajWydatek("Hotel", 30.5);
        // The file must exist afterwards, so ZamknijListe writes the list even when no record was
        // created.
        r.ZamknijListe();  // closing the window without creating the record
    }
    ASSERT_TRUE(QFileInfo::exists(DataDir + "/xml/KW_12_2025.xml"));
    // An independent parser takes the file.
    if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", DataDir + "/xml/KW_12_2025.xml"}), 0);
    }
    QFile f(DataDir + "/xml/KW_12_2025.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file is a DATAPACKET with a field named nrdok, and amounts in its attributes use a dot
    // (30.5), unlike the comma shown to the user.
    EXPECT_TRUE(bytes.contains("<DATAPACKET")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("attrname=\"nrdok\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Kwota=\"30.5\"")) << bytes.constData();

    // A fresh engine on the same number rereads the two rows: the second keeps lp 2 and 30.5, the
    // difference is again 200 - 150.50 = 49,50, and with no record created the list is not
    // settled.
    TRozliczka r;
    r.Wczytaj(FakeAdvance("KW/12/2025", 200));
    ASSERT_EQ(r.Wydatki().size(), 2);
    EXPECT_EQ(r.Wydatki()[0].OpisDokumentu, QString(opis).remove(QChar(1)));
    EXPECT_DOUBLE_EQ(r.Wydatki()[0].Kwota, 120);
    EXPECT_EQ(r.Wydatki()[1].lp, 2);
    EXPECT_DOUBLE_EQ(r.Wydatki()[1].Kwota, 30.5);
    EXPECT_EQ(TRozliczka::Kwota(r.DoWyplaty()), "49,50");
    EXPECT_FALSE(r.Rozliczona());
}

// Two advances of one number (two companies', two registers') are two:
// each keeps its own list (one settled is never shown as the other's
// settlement); the first keeps the file named after the number, and a list
// written before lists named their advance stays the number's.
TEST(RozliczkaLista, TwoAdvancesOfOneNumberKeepTheirOwnLists)
{
    TempDataDir data;
    // Every advance built here has the number KW/9/2025; only the ID differs, so the file name
    // alone cannot tell them apart.
    auto zaliczka = [](qint64 id) {
        auto wal = std::make_shared<Fake>(QVariantMap{{"Symbol", "PLN"}});
        return erp::ToVariant(std::make_shared<Fake>(QVariantMap{{"ID", id},
                                                                 {"NumerPelny", "KW/9/2025"},
                                                                 {"Nazwa1", "Jan"},
                                                                 {"Nazwa2", "Kowalski"},
                                                                 {"Kwota", 100},
                                                                 {"DataDok", QDateTime(QDate(2025, 12, 1), QTime(0, 0))},
                                                                 {"Waluta", erp::ToVariant(wal)}}));
    };
    {
        // The first advance of the number: its list under the number's name.
        TRozliczka r;
        // ID 77 is first to open the number, so it gets the plain number-named file.
        r.Wczytaj(zaliczka(77));
        EXPECT_EQ(r.Plik(), DataDir + "/xml/KW_9_2025.xml");
        r.DodajWydatek("Hotel", 120);
        r.ZamknijListe();
    }
    {
        TRozliczka r;
        // ID 78 opens with the number-named file already holding 77's list: it starts with no rows
        // and is given a different path, so 77's expense is never shown as 78's.
        r.Wczytaj(zaliczka(78));
        EXPECT_TRUE(r.Wydatki().isEmpty());
        EXPECT_NE(r.Plik(), DataDir + "/xml/KW_9_2025.xml");
        r.DodajWydatek("Bilety", 30);
        r.ZamknijListe();
    }
    // Each advance reopens its own single row: 77 gets 120, 78 gets 30.
    for (const qint64 id : {77, 78}) {
        SCOPED_TRACE(id);
        TRozliczka r;
        r.Wczytaj(zaliczka(id));
        ASSERT_EQ(r.Wydatki().size(), 1);
        EXPECT_DOUBLE_EQ(r.Wydatki()[0].Kwota, id == 77 ? 120 : 30);
    }
    // A list of the number written without its advance's name is the number's.
    QFile f(DataDir + "/xml/KW_9_2025.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The package is written by RozliczkaPakiet::Zapisz with one row and nothing naming an
    // advance, standing for a list written before lists recorded their advance.
    f.write(RozliczkaPakiet::Zapisz({{1, "Taxi", 15, ""}}));
    f.close();
    TRozliczka r;
    // ID 79 has no list of its own, and the number-named file names no other advance, so it takes
    // that file and its 15.
    r.Wczytaj(zaliczka(79));
    EXPECT_EQ(r.Plik(), DataDir + "/xml/KW_9_2025.xml");
    ASSERT_EQ(r.Wydatki().size(), 1);
    EXPECT_DOUBLE_EQ(r.Wydatki()[0].Kwota, 15);
}

TEST(RozliczkaLista, UnreadableFileIsReportedAndKeptAsItWas)
{
    TempDataDir data;
    QDir().mkpath(DataDir + "/xml");
    // Each content must be refused: a comma decimal in an attribute, a truncated file, a DOCTYPE
    // declaring an entity, and a root element other than DATAPACKET.
    const QList<QByteArray> bad = {
        "<DATAPACKET><ROWDATA><ROW lp=\"1\" Kwota=\"12,5\"/></ROWDATA></DATAPACKET>",
        "<DATAPACKET><ROWDATA><ROW lp=\"1\" Kwota=\"",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><DATAPACKET/>",
        "<INNY/>",
    };
    for (const QByteArray& b : bad) {
        QFile f(DataDir + "/xml/KW_5_2025.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        TRozliczka r;
        // Wczytaj reports an unreadable list by throwing QzError rather than starting an empty
        // list.
        EXPECT_THROW(r.Wczytaj(FakeAdvance("KW/5/2025", 100)), QzError) << b.constData();
        // ZamknijListe after the failed read must leave the file byte for byte as it was, which
        // the read-back checks.
        r.ZamknijListe();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), b);
        f.close();
    }
}

// ---------------------------------------------------------------- settling record

TEST_F(Rozliczka, KpAndKwGoIntoTheAdvancesRegisterForTheEmployee)
{
    const QVariantMap a = Advance();
    // The new records are expected to carry podmiottyp 3 as well, so the advance's own type is
    // checked first.
    ASSERT_EQ(a.value("bzp_podmiottyp").toInt(), 3) << "the demo's advance is an employee's";
    struct Case {
        QList<double> wydatki;
        int kierunek;
        double kwota;
        const char* def;
    };
    // 150.50 of expenses settles with a KP, direction 1, amount 49.50; 250 settles with a KW,
    // direction -1, amount 50. The directional amount is direction times amount: 49.5 and -50.
    const Case cases[] = {{{120, 30.5}, 1, 49.5, "KP"}, {{250}, -1, 50, "KW"}};
    for (const Case& c : cases) {
        // Every case settles the advance anew (its list file removed).
        QFile::remove(TRozliczka::NazwaPliku(DataDir, adv.numer));
        TRozliczka r;
        r.Wczytaj(ctx->DokHaMag());
        EXPECT_EQ(r.Zaliczka().NumerPelny, adv.numer);
        EXPECT_DOUBLE_EQ(r.Zaliczka().Kwota, 200);
        EXPECT_EQ(r.Zaliczka().Zaliczkobiorca, "Kowalski Jan");
        EXPECT_EQ(r.Zaliczka().Waluta, "PLN");
        for (double w : c.wydatki)
            r.DodajWydatek("Paragon", w);
        r.Przelicz();
        // Both definition symbols are passed; which one is used follows from the direction
        // Przelicz found. The returned number is the new record's BZp_NumerString.
        const QString numer = r.UtworzDokument(ctx->Sesja(), "KP", "KW");
        ASSERT_FALSE(numer.isEmpty());
        // The newest record, with the highest BZp_BZpID, is taken as the one just made.
        const auto rows = Rows("select z.*, d.DDf_Symbol from CDN.BnkZapisy z join CDN.DokDefinicje d on "
                                "d.DDf_DDfID = z.BZp_DDfID where BZp_BZpID = (select max(BZp_BZpID) from CDN.BnkZapisy)");
        ASSERT_EQ(rows.size(), 1) << numer.toStdString();
        const QVariantMap z = rows.first();
        // The settling record is new but sits in the advance's own register and report and names
        // the same employee.
        EXPECT_NE(z.value("bzp_bzpid"), a.value("bzp_bzpid"));
        EXPECT_EQ(z.value("bzp_numerstring").toString(), numer);
        EXPECT_EQ(z.value("bzp_braid"), a.value("bzp_braid"));
        EXPECT_EQ(z.value("bzp_brpid"), a.value("bzp_brpid"));
        EXPECT_EQ(z.value("bzp_podmiottyp").toInt(), 3);
        EXPECT_EQ(z.value("bzp_podmiotid"), a.value("bzp_podmiotid"));
        EXPECT_EQ(z.value("bzp_kierunek").toInt(), c.kierunek);
        EXPECT_DOUBLE_EQ(z.value("bzp_kwota").toDouble(), c.kwota);
        EXPECT_DOUBLE_EQ(z.value("bzp_kwotakierunkowa").toDouble(), c.kierunek * c.kwota);
        EXPECT_EQ(z.value("ddf_symbol").toString(), c.def);
        EXPECT_EQ(z.value("bzp_waluta").toString(), "PLN");
        // The number is in every row of the list, and a reopened list is settled.
        TRozliczka again;
        again.Wczytaj(ctx->DokHaMag());
        EXPECT_TRUE(again.Rozliczona());
        EXPECT_EQ(again.DokumentZwrotu(), numer);
        for (const TWydatek& w : again.Wydatki())
            EXPECT_EQ(w.nrdok, numer);
        // A settled list refuses both new expenses and a second record, each with QzError.
        EXPECT_THROW(again.DodajWydatek("x", 1), QzError);
        EXPECT_THROW(again.UtworzDokument(ctx->Sesja(), "KP", "KW"), QzError);
    }
}

TEST_F(Rozliczka, FailedRecordWritesNothingAndCanBeTriedAgain)
{
    const int before = Count("select count(*) from CDN.BnkZapisy");
    TRozliczka r;
    r.Wczytaj(ctx->DokHaMag());
    r.DodajWydatek("Taxi", 80);
    r.Przelicz();
    // The list is saved before the failing attempts, so the reopened list below shows the row and
    // whether any attempt marked it.
    r.ZapiszListe();
    // No definition chosen, a definition that is not there, a register without an open report.
    EXPECT_THROW(r.UtworzDokument(ctx->Sesja(), "", "KW"), QzError);
    // A symbol with a quote and a comment marker must fail as an unknown definition and leave the
    // record count unchanged.
    EXPECT_THROW(r.UtworzDokument(ctx->Sesja(), "KP'--", "KW"), QzError);
    {
        TAdoQuery q(&DM->AC);
        // Closing every report of the advance's register leaves the record nowhere to go.
        q.SetSQL("update CDN.BnkRaporty set BRp_Zamkniety = 1 where BRp_BRaID = :r");
        q.SetParam("r", Advance().value("bzp_braid"));
        q.ExecSQL();
    }
    try {
        r.UtworzDokument(ctx->Sesja(), "KP", "KW");
        ADD_FAILURE() << "a closed report took the record";
    } catch (const QzError& e) {
        // The failure arrives as QzError whose message begins with the fixed Polish prefix,
        // followed by the description.
        EXPECT_TRUE(e.Message().startsWith("Nie udało się dodać zapisu KB. Opis: ")) << e.Message().toStdString();
    }
    // None of the three failed attempts added a row.
    EXPECT_EQ(Count("select count(*) from CDN.BnkZapisy"), before);
    EXPECT_FALSE(r.Rozliczona());
    TRozliczka again;
    again.Wczytaj(ctx->DokHaMag());
    ASSERT_EQ(again.Wydatki().size(), 1);
    // nrdok stays empty, so a failed attempt does not mark the list as settled.
    EXPECT_TRUE(again.Wydatki()[0].nrdok.isEmpty());
    // With the report open again the same session succeeds.
    {
        TAdoQuery q(&DM->AC);
        // No where clause: every report is reopened.
        q.SetSQL("update CDN.BnkRaporty set BRp_Zamkniety = 0");
        q.ExecSQL();
    }
    // The same engine that failed three times now creates the record, so failures leave nothing
    // that blocks a retry.
    EXPECT_FALSE(r.UtworzDokument(ctx->Sesja(), "KP", "KW").isEmpty());
    EXPECT_EQ(Count("select count(*) from CDN.BnkZapisy"), before + 1);
}

TEST_F(Rozliczka, PrintoutNamesTheAdvanceTheExpensesAndTheDifference)
{
    TRozliczka r;
    r.Wczytaj(ctx->DokHaMag());
    r.DodajWydatek(QStringLiteral("Bilety PKP Kraków"), 120);
    r.DodajWydatek(QStringLiteral("Nocleg <hotel>"), 30.5);
    r.Przelicz();
    // The record is created before printing so its number appears on the printout.
    const QString numer = r.UtworzDokument(ctx->Sesja(), "KP", "KW");
    const QString pdf = data.path() + "/rozliczka.pdf";
    r.DrukujPdf(pdf);
    // When QZ_SCREENSHOT_DIR is set, the PDF is also copied there.
    if (!qEnvironmentVariable("QZ_SCREENSHOT_DIR").isEmpty())
        QFile::copy(pdf, qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/rozliczka.pdf");
    // pdftotext (poppler-utils) is required; without it the test fails rather than skips.
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty()) << "poppler-utils";
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Expected text: the total 150,50, the return 200 - 150.50 = 49,50 zł, the advance 200,00 zł,
    // the employee and the new number. "Nocleg <hotel>" must appear literally, so the angle
    // brackets are not taken as markup.
    for (const QString& s : {adv.numer, QStringLiteral("Bilety PKP Kraków"), QStringLiteral("Nocleg <hotel>"),
                             QStringLiteral("DO ZWROTU:"), QStringLiteral("49,50 zł"), QStringLiteral("150,50"),
                             QStringLiteral("200,00 zł"),
                             QStringLiteral("Kowalski Jan"), numer})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();

    // A template of the user's own in DataDir takes the same variables and rows.
    QFile t(DataDir + "/rozliczka1.html");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // Template syntax: [name] inserts a variable, and the part between <!--ds--> and <!--/ds-->
    // repeats once per expense with [ds."field"] taken from that row.
    t.write("<p>WLASNY [rzl] [razem]</p><!--ds--><p>POZ [ds.\"lp\"] [ds.\"Kwota\"] [ds.\"nrdok\"]</p><!--/ds-->");
    t.close();
    // WypelnijSzablon fills the string passed to it: [rzl] becomes the advance number, and the row
    // block repeats for lp 1 and 2.
    const QString html = r.WypelnijSzablon(QString::fromUtf8("<p>[rzl]</p><!--ds-->[ds.\"lp\"];<!--/ds-->"));
    EXPECT_EQ(html, "<p>" + adv.numer + "</p>1;2;");
    r.DrukujPdf(pdf);
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString own = QString::fromUtf8(p.readAllStandardOutput());
    // The user's template gets the same values as the built-in one: the number and the total
    // 150,50.
    EXPECT_TRUE(own.contains("WLASNY " + adv.numer + " 150,50")) << own.toStdString();
    // The second row prints lp 2, its amount in the comma form 30,50 and the record number in
    // nrdok.
    EXPECT_TRUE(own.contains("POZ 2 30,50 " + numer)) << own.toStdString();
}

// ---------------------------------------------------------------- the window

TEST_F(Rozliczka, WindowTakesExpensesCreatesTheRecordAndPrints)
{
    // The printout's path comes back through OnPodglad, so no viewer is opened.
    QString podglad;
    {
        // The window takes the advance from the context when built; the fixture already set it.
        TFrmRozliczka w;
        w.OnPodglad = [&](const QString& p) { podglad = p; };
        w.show();
        QString n = adv.numer;
        // QString::replace changes n itself, so the expected field text is the number with '/'
        // replaced by '_'.
        EXPECT_EQ(w.rzn->text(), n.replace('/', '_'));
        EXPECT_EQ(w.kwotazaliczki->text(), "200,00");
        EXPECT_EQ(w.lblKwota->text(), "Kwota [PLN]:");
        EXPECT_EQ(w.zaliczkobiorca->text(), "Kowalski Jan");
        // One KP and one KW definition are available in the seeded company.
        EXPECT_EQ(w.dbKP->count(), 1);
        EXPECT_EQ(w.dbKW->count(), 1);
        // Creating from an empty list, printing without a record.
        QTest::mouseClick(w.Button3, Qt::LeftButton);
        ASSERT_EQ(ui->shown.size(), 1);
        EXPECT_EQ(ui->shown[0].text, "...Nie ma z czego tworzyć dokumentu...");
        EXPECT_FALSE(w.Button1->isEnabled());

        // The user types into the grid's empty last row: description, then amount.
        auto type = [&](int row, int col, const QString& text) {
            w.dbg->setCurrentCell(row, col);
            w.dbg->item(row, col)->setText(text);
        };
        type(0, 1, "Bilety");
        // A description alone adds no expense; a row is taken only once it has an amount.
        EXPECT_EQ(w.Engine().Wydatki().size(), 0) << "the amount is required";
        type(0, 2, "120");
        type(1, 1, "Hotel");
        // "30.5" is not a Polish amount: a warning is shown and the row keeps its description.
        type(1, 2, "30.5");  // not a Polish amount
        ASSERT_EQ(ui->shown.size(), 2);
        EXPECT_EQ(ui->shown[1].icon, UiService::Icon::Warning);
        EXPECT_EQ(w.dbg->item(1, 1)->text(), "Hotel");
        type(1, 2, "30,5");
        type(2, 1, "Taxi");
        type(2, 2, "10");
        // 120 + 30.50 + 10 = 160,50.
        EXPECT_EQ(w.razemLbl->text(), QStringLiteral("Łącznie: 160,50 zł"));
        // Deleting the second row renumbers the third.
        w.dbg->setCurrentCell(1, 1);
        // Deleting Hotel (30.50) leaves 130,00 against 200: 70,00 to return, a KP, and Taxi
        // renumbered to 2.
        w.Usutenwiersz1->trigger();
        EXPECT_EQ(w.dbg->item(1, 0)->text(), "2");
        EXPECT_EQ(w.dbg->item(1, 1)->text(), "Taxi");
        EXPECT_EQ(w.razemLbl->text(), QStringLiteral("Łącznie: 130,00 zł"));
        EXPECT_EQ(w.lblDoWyp->text(), "DO ZWROTU:");
        EXPECT_EQ(w.dowyplaty->text(), "70,00");
        EXPECT_EQ(w.Button3->text(), "Utwórz KP");
        // Taxi at 100 makes 220 against 200: 20,00 to pay out, so the label and button switch to
        // KW.
        type(1, 2, "100");
        EXPECT_EQ(w.lblDoWyp->text(), QStringLiteral("DO WYPŁATY:"));
        EXPECT_EQ(w.dowyplaty->text(), "20,00");
        EXPECT_EQ(w.Button3->text(), "Utwórz KW");
        // The cell shows grosze; a changed description keeps the amount behind it.
        type(0, 2, "12,3456");
        EXPECT_EQ(w.dbg->item(0, 2)->text(), "12,35");
        type(0, 1, "Bilety PKP");
        EXPECT_DOUBLE_EQ(w.Engine().Wydatki()[0].Kwota, 12.3456);
        // Back to 120, the difference is again 220 - 200 = 20,00.
        type(0, 2, "120");
        EXPECT_EQ(w.dowyplaty->text(), "20,00");

        // Without a KW definition chosen the button waits and says why.
        w.dbKW->setCurrentIndex(-1);
        EXPECT_FALSE(w.Button3->isEnabled());
        EXPECT_TRUE(w.Button3->toolTip().contains(QStringLiteral("„Definicja KW:”"))) << w.Button3->toolTip().toStdString();
        EXPECT_TRUE(w.dokumentzwrotu->text().isEmpty());
        w.dbKW->setCurrentIndex(0);
        EXPECT_TRUE(w.Button3->isEnabled());
        w.dbKP->setCurrentIndex(0);
        // The direction is pay-out, so the click creates a KW; afterwards creating is disabled and
        // printing enabled.
        QTest::mouseClick(w.Button3, Qt::LeftButton);
        EXPECT_EQ(ui->shown.last().text, "Utworzono dokument.");
        EXPECT_FALSE(w.Button3->isEnabled());
        EXPECT_TRUE(w.Button1->isEnabled());
        EXPECT_TRUE(w.dokumentzwrotu->text().startsWith("KW/")) << w.dokumentzwrotu->text().toStdString();
        // The number shown is the record's number in the database, its template filled.
        const auto z = Rows("select BZp_NumerNr, BZp_NumerString from CDN.BnkZapisy where BZp_NumerString = :n",
                            {{"n", w.dokumentzwrotu->text()}});
        ASSERT_EQ(z.size(), 1) << w.dokumentzwrotu->text().toStdString();
        // The number follows the definition's template: KW/<BZp_NumerNr>/KASA/<current year>.
        EXPECT_EQ(w.dokumentzwrotu->text(), "KW/" + z[0]["bzp_numernr"].toString() + "/KASA/" +
                                                QString::number(QDate::currentDate().year()));
        // Once settled the grid has no empty row for input: only the two expenses.
        EXPECT_EQ(w.dbg->rowCount(), 2) << "no empty row once settled";
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        EXPECT_FALSE(podglad.isEmpty());
        EXPECT_TRUE(QFileInfo(podglad).size() > 0);
        // The person is told where the printout went (with no PDF viewer nothing else shows it).
        EXPECT_EQ(ui->shown.last().text, "Wydruk rozliczenia zapisano w pliku " + podglad);
        EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Information);
        w.close();
    }
    // "defdok.txt" keeps the chosen definitions for the next time.
    const auto [kp, kw] = TRozliczka::CzytajDefDok();
    EXPECT_GT(kp, 0);
    EXPECT_GT(kw, 0);
    // Reopened: the number, a read-only list and printing only.
    TFrmRozliczka w;
    w.show();
    EXPECT_FALSE(w.dokumentzwrotu->text().isEmpty());
    EXPECT_FALSE(w.Button3->isEnabled());
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_EQ(w.dbg->rowCount(), 2);
    EXPECT_EQ(w.dbKP->currentData().toLongLong(), kp);
    EXPECT_FALSE(w.dbg->item(0, 1)->flags() & Qt::ItemIsEditable);
}

// An advance of 200.00 EUR paid out at 4.30 (the NBP rate of its day) from a
// register in euro, settled through the window with 120.00 EUR of expenses:
// the KP of 80.00 EUR carries the advance's rate, its type and date, and its
// PLN amount at that rate (344.00), not 80.00 at the placeholder rate 1.
TEST_F(Rozliczka, AnAdvanceInEuroIsSettledAtItsRate)
{
    // A subquery giving the id of the NBP rate type, used as the rate number of the register and
    // the advance.
    const QString nbp = "(select WKu_WKuID from CDN.TypyKursowWalut where WKu_Symbol = 'NBP')";
    // The rate date is yesterday at midnight, so it differs from the record's own date.
    const QString dzien = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 00:00:00";
    const QString id = QString::number(adv.zapisId);
    // Register and advance are moved to EUR at 4.3 per 1 with the NBP type; BZp_KwotaSys 860 is
    // 200 × 4.3.
    Exec("update CDN.BnkRachunki set BRa_Waluta = 'EUR', BRa_KursL = 4.3, BRa_KursM = 1, BRa_KursNumer = " + nbp +
         " where BRa_BRaID = (select BZp_BRaID from CDN.BnkZapisy where BZp_BZpID = " + id + ")");
    Exec("update CDN.BnkZapisy set BZp_Waluta = 'EUR', BZp_WalutaDok = 'EUR', BZp_KursL = 4.3, BZp_KursM = 1,"
         " BZp_KursNumer = " + nbp + ", BZp_DataKur = '" + dzien + "', BZp_KwotaSys = 860 where BZp_BZpID = " + id);
    // A new session and a freshly loaded advance replace the ones SetUp made before these updates.
    sesja = login->CreateSession();
    ctx->SetSesja(erp::ToVariant(sesja));
    ctx->SetDokHaMag(erp::ToVariant(sesja->CreateObject("CDN.ZapisyKB")->ItemWhere({{"BZp_BZpID", adv.zapisId}})));
    {
        TFrmRozliczka w;
        w.show();
        EXPECT_EQ(w.kwotazaliczki->text(), "200,00");
        EXPECT_EQ(w.lblKwota->text(), "Kwota [EUR]:");
        w.dbg->setCurrentCell(0, 1);
        w.dbg->item(0, 1)->setText("Hotel w Berlinie");
        w.dbg->setCurrentCell(0, 2);
        w.dbg->item(0, 2)->setText("120");
        // 200 - 120 = 80,00 to return, so a KP.
        EXPECT_EQ(w.dowyplaty->text(), "80,00");
        ASSERT_EQ(w.Button3->text(), "Utwórz KP");
        w.dbKP->setCurrentIndex(0);
        w.dbKW->setCurrentIndex(0);
        QTest::mouseClick(w.Button3, Qt::LeftButton);
        ASSERT_FALSE(ui->shown.isEmpty());
        EXPECT_EQ(ui->shown.last().text, "Utworzono dokument.");
        EXPECT_TRUE(w.dokumentzwrotu->text().startsWith("KP/")) << w.dokumentzwrotu->text().toStdString();
        w.close();
    }
    const auto rows = Rows("select * from CDN.BnkZapisy where BZp_BZpID = (select max(BZp_BZpID) from CDN.BnkZapisy)");
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap kp = rows.first();
    const QVariantMap a = Advance();
    EXPECT_EQ(kp.value("bzp_waluta").toString(), "EUR");
    EXPECT_DOUBLE_EQ(kp.value("bzp_kwota").toDouble(), 80.0);
    // The PLN amount is 80 × 4.3 = 344.00, taken from the advance's rate.
    EXPECT_DOUBLE_EQ(kp.value("bzp_kwotasys").toDouble(), 344.0);
    EXPECT_DOUBLE_EQ(kp.value("bzp_kursl").toDouble(), 4.3);
    EXPECT_EQ(kp.value("bzp_kursnumer"), a.value("bzp_kursnumer"));
    EXPECT_GT(kp.value("bzp_kursnumer").toLongLong(), 0);
    // Only the date part is compared; the KP carries the advance's rate date.
    EXPECT_EQ(kp.value("bzp_datakur").toString().left(10), dzien.left(10));
}

// The same advance kept without its rate type (the placeholder rate 1): the
// KP is not made, and the box names the advance and what to set.
TEST_F(Rozliczka, AnAdvanceInEuroWithoutItsRateIsNotSettled)
{
    const QString id = QString::number(adv.zapisId);
    // KursL and KursM of 1 with BZp_KursNumer 0: the advance has no rate type.
    Exec("update CDN.BnkRachunki set BRa_Waluta = 'EUR', BRa_KursL = 1, BRa_KursM = 1, BRa_KursNumer = 0"
         " where BRa_BRaID = (select BZp_BRaID from CDN.BnkZapisy where BZp_BZpID = " + id + ")");
    Exec("update CDN.BnkZapisy set BZp_Waluta = 'EUR', BZp_WalutaDok = 'EUR', BZp_KursL = 1, BZp_KursM = 1,"
         " BZp_KursNumer = 0 where BZp_BZpID = " + id);
    sesja = login->CreateSession();
    ctx->SetSesja(erp::ToVariant(sesja));
    ctx->SetDokHaMag(erp::ToVariant(sesja->CreateObject("CDN.ZapisyKB")->ItemWhere({{"BZp_BZpID", adv.zapisId}})));
    // Count before the attempt, to show that the refusal writes nothing.
    const int przed = Scalar("select count(*) from CDN.BnkZapisy").toInt();
    {
        TFrmRozliczka w;
        w.show();
        w.dbg->setCurrentCell(0, 1);
        w.dbg->item(0, 1)->setText("Hotel w Berlinie");
        w.dbg->setCurrentCell(0, 2);
        w.dbg->item(0, 2)->setText("120");
        ASSERT_EQ(w.Button3->text(), "Utwórz KP");
        w.dbKP->setCurrentIndex(0);
        w.dbKW->setCurrentIndex(0);
        QTest::mouseClick(w.Button3, Qt::LeftButton);
        ASSERT_FALSE(ui->shown.isEmpty());
        // The refusal message says the advance in EUR has no rate type set.
        EXPECT_TRUE(ui->shown.last().text.contains("(waluta EUR) nie ma typu kursu waluty"))
            << ui->shown.last().text.toStdString();
        EXPECT_TRUE(w.dokumentzwrotu->text().isEmpty());
        w.close();
    }
    EXPECT_EQ(Scalar("select count(*) from CDN.BnkZapisy").toInt(), przed);
    // The advance itself stays as the company keeps it, without its rate.
    sprawdzRegulyFirmy = false;
}

// ---------------------------------------------------------------- schedule changes

TEST_F(Rozliczka, ScheduleEntriesGetTheEmployeeAndADateAtMidnight)
{
    // Three seeded schedule entries, all selected below.
    ASSERT_EQ(adv.zdarzenia.size(), 3);
    ctx->SetFiltr(Select(adv.zdarzenia));
    TZmKonPP e;
    QStringList memo, msgs;
    e.OnMemo = [&](const QString& t) { memo << t; };
    e.OnMessage = [&](const QString& t, const QString&, bool) { msgs << t; };
    // Pokaz reads the selection named by the context's filter; it is called before each batch of
    // changes.
    ASSERT_TRUE(e.Pokaz(*ctx));
    EXPECT_EQ(e.LiczbaZaznaczonych(), 3);
    // The employee list holds the three seeded employees.
    const auto prac = e.WybierzPodmiot(TZmKonPP::TPodmiot::Pracownik);
    ASSERT_EQ(prac.size(), 3);
    const auto p = *std::find_if(prac.begin(), prac.end(), [](const auto& x) { return x.Kod == "P002"; });
    // An entry is shown as code, " | ", surname and first name; employees have type 3.
    EXPECT_EQ(p.Nazwa, "P002 | Nowak Anna");
    EXPECT_EQ(p.Typ, 3);
    // Returns how many entries changed, and writes one memo line per entry ending in the new
    // payer's code.
    EXPECT_EQ(e.PozmieniajKontrahentow(p), 3);
    ASSERT_EQ(memo.size(), 3);
    for (const QString& l : memo)
        EXPECT_TRUE(l.endsWith(") ---> P002")) << l.toStdString();
    EXPECT_TRUE(memo[0].startsWith("FV/PP/1/")) << memo[0].toStdString();
    // A single message is shown when the batch ends.
    EXPECT_EQ(msgs, QStringList{QStringLiteral("Przetwarzanie zakończone.")});
    for (const auto& r : Rows("select * from CDN.BnkZdarzenia where BZd_NumerObcy like 'FV/PP/%'")) {
        EXPECT_EQ(r.value("bzd_podmiotid").toLongLong(), p.Id);
        EXPECT_EQ(r.value("bzd_podmiottyp").toInt(), 3);
    }
    // The other payer lists.
    EXPECT_GE(e.WybierzPodmiot(TZmKonPP::TPodmiot::Firma).size(), 1);
    EXPECT_GE(e.WybierzPodmiot(TZmKonPP::TPodmiot::Bank).size(), 1);
    const auto urz = e.WybierzPodmiot(TZmKonPP::TPodmiot::Urzad);
    ASSERT_GE(urz.size(), 1);
    // The first office in the list has type 5.
    EXPECT_EQ(urz[0].Typ, 5);

    // The date: a picker at 14:30 stores midnight of that day.
    memo.clear();
    ASSERT_TRUE(e.Pokaz(*ctx));
    const QDateTime picked(QDate(2026, 3, 9), QTime(14, 30));
    // Only the date part of 14:30 on 9 March 2026 is passed; each entry stores midnight of that
    // day.
    EXPECT_EQ(e.PozmieniajDaty(picked.date()), 3);
    ASSERT_EQ(memo.size(), 3);
    const auto rows = Rows("select BZd_DataReal from CDN.BnkZdarzenia where BZd_NumerObcy like 'FV/PP/%'");
    ASSERT_EQ(rows.size(), 3);
    TAdoQuery q(&DM->AC);
    q.SetSQL("select BZd_DataReal from CDN.BnkZdarzenia where BZd_NumerObcy like 'FV/PP/%'");
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        EXPECT_EQ(q.AsDateTime("BZd_DataReal"), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
    // Entries that were not selected stay as they were.
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia where BZd_PodmiotTyp = 3 and BZd_NumerObcy not like "
                    "'FV/PP/%'"),
              0);
}

TEST_F(Rozliczka, ScheduleWindowRefusesAListWithoutSelectionAndAnEmptySelection)
{
    // A record filter: the message, and the window closes with no database access.
    ctx->SetFiltr("BZd_BZdID=1");
    {
        TFrmZmKonPP w;
        ASSERT_EQ(ui->shown.size(), 1);
        EXPECT_TRUE(ui->shown[0].text.startsWith("Ten moduł korzysta z obsługi zaznaczeń")) << ui->shown[0].text.toStdString();
        EXPECT_EQ(ui->shown[0].title, QStringLiteral("Błąd"));
        EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    }
    // A selection filter of an unexpected shape never reaches SQL.
    ui->shown.clear();
    // A filter that starts like a selection but carries more is refused the same way, with one
    // message.
    ctx->SetFiltr("RpZ2_GUID = 'x' or 1=1");
    {
        TFrmZmKonPP w;
        ASSERT_EQ(ui->shown.size(), 1);
        EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    }
    // An empty selection: choosing a payer says so and closes.
    ui->shown.clear();
    // An empty but well-formed selection is accepted when the window opens, with Firma as the
    // default payer.
    ctx->SetFiltr(Select({}));
    TFrmZmKonPP w;
    EXPECT_TRUE(ui->shown.isEmpty());
    EXPECT_TRUE(w.PodmiotFirma->isChecked());
    ASSERT_GT(w.DBLookupComboBox1->count(), 0);
    w.DBLookupComboBox1->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt emits only on user choice, so the signal
    // is emitted by hand.
    emit w.DBLookupComboBox1->activated(0);
    ASSERT_EQ(ui->shown.size(), 1);
    // Only on choosing a payer does the window find the selection empty, say so and reject.
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Brak zaznaczeń."));
    EXPECT_EQ(w.exec(), int(QDialog::Rejected));
}

TEST_F(Rozliczka, ScheduleWindowChangesThePayerThroughItsControls)
{
    ctx->SetFiltr(Select(adv.zdarzenia));
    TFrmZmKonPP w;
    w.show();
    // Change is disabled until a payer is chosen, with a tooltip saying why.
    EXPECT_FALSE(w.Zmien->isEnabled());
    EXPECT_FALSE(w.Zmien->toolTip().isEmpty()) << "a disabled button says why";
    // The date control starts with a date, so the date change is available at once.
    EXPECT_TRUE(w.ZmienDaty->isEnabled()) << "the date is set";
    // Choosing employees refills the list with the three employees.
    QTest::mouseClick(w.PodmiotPracownik, Qt::LeftButton);
    ASSERT_EQ(w.DBLookupComboBox1->count(), 3);
    const int i = w.DBLookupComboBox1->findText("P001 | Kowalski Jan");
    ASSERT_GE(i, 0);
    w.DBLookupComboBox1->setCurrentIndex(i);
    emit w.DBLookupComboBox1->activated(i);
    ASSERT_TRUE(w.Zmien->isEnabled());
    QTest::mouseClick(w.Zmien, Qt::LeftButton);
    // One memo line per selected entry, each ending in the new payer's code.
    EXPECT_EQ(w.Memo1->toPlainText().split('\n').size(), 3);
    EXPECT_TRUE(w.Memo1->toPlainText().contains(") ---> P001"));
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().text, QStringLiteral("Przetwarzanie zakończone."));
    // All three seeded entries now name an employee.
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia where BZd_PodmiotTyp = 3"), 3);
}

}  // namespace

namespace {

TEST_F(Rozliczka, ScheduleWindowChangesTheDateThroughItsControls)
{
    ctx->SetFiltr(Select(adv.zdarzenia));
    TFrmZmKonPP w;
    w.show();
    // The picker starts at today and shows day.month.year.
    EXPECT_EQ(w.dt1->date(), QDate::currentDate());
    EXPECT_EQ(w.dt1->displayFormat(), "dd.MM.yyyy");
    w.dt1->setDate(QDate(2026, 3, 9));
    ASSERT_TRUE(w.ZmienDaty->isEnabled());
    // Each entry gets midnight of the picked day and one memo line starting with its foreign
    // number.
    QTest::mouseClick(w.ZmienDaty, Qt::LeftButton);
    const QStringList lines = w.Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("FV/PP/1/")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(") ---> ")) << lines[0].toStdString();
    TAdoQuery q(&DM->AC);
    q.SetSQL("select BZd_DataReal from CDN.BnkZdarzenia where BZd_NumerObcy like 'FV/PP/%'");
    q.Open();
    int n = 0;
    for (q.First(); !q.Eof(); q.Next(), ++n)
        EXPECT_EQ(q.AsDateTime("BZd_DataReal"), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
    // Exactly three rows were checked, so none were skipped.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ui->shown.last().text, QStringLiteral("Przetwarzanie zakończone."));
}

}  // namespace
