/*
 * Checks the pure readers and rules the VAT importers share, with no company database involved.
 * The rules covered are the register filter parser, when a session is renewed, the payment-form
 * map and its shared file, the kind and status words, and the VAT_R line layout. Also covered are
 * the one rate reader every importer uses, the consistency check run before a save, and the
 * dot-decimal amount, date and short-number conversions. The tests share no state except the
 * payment-map file, which one test saves and loads within its own run.
 */
#include "core/globals.h"
#include "core/textutils.h"
#include "tests/testsupport.h"
#include "vat_import/vatpattern.h"
#include "vat_import/vatr_format.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(VatPattern, RegisterFromFilter)
{
    // Each case pairs a filter text with the type and register code expected from it; 0 and an
    // empty code mean nothing was found.
    struct Case {
        const char* filter;
        int typ;
        const char* kod;
    } cases[] = {
        {"VaN_Typ = 2 AND VaN_Rejestr = 'SPRZ'", 2, "SPRZ"},
        {"van_typ = 1 and van_rejestr = 'Zakup Ą'", 1, "Zakup Ą"},
        {"VAN_TYP=2", 0, ""},                       // no blanks: not recognised
        {"van_typ = 1 or van_typ = 2", 2, ""},       // 2 wins
        {"VaN_Rejestr = 'BEZ_KONCA", 0, ""},         // no closing apostrophe: no code
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        TRejestrZFiltra r = UstawRejestrZFiltra(QString::fromUtf8(c.filter));
        EXPECT_EQ(r.Typ, c.typ) << c.filter;
        EXPECT_EQ(r.Kod, QString::fromUtf8(c.kod)) << c.filter;
    }
    // The code is looked for in at most 99 characters after the phrase.
    QString longCode(99, 'X');
    // 99 characters plus the closing apostrophe no longer fit the window, so the code is not
    // found; 98 plus the apostrophe fit, so it is.
    EXPECT_EQ(UstawRejestrZFiltra("van_rejestr = '" + longCode + "'").Kod, "");
    EXPECT_EQ(UstawRejestrZFiltra("van_rejestr = '" + longCode.left(98) + "'").Kod, longCode.left(98));
}

TEST(VatPattern, SessionRenewalRules)
{
    // Asks the rule once per pass index from 0 and lists, counted from 1, the passes where it says
    // to renew.
    auto renewals = [](TRegulaOdnowy rule, int passes) {
        TOdnowaSesji o(rule);
        QList<int> at;
        for (int i = 0; i < passes; ++i)
            if (o.CzyOdnowic(i))
                at << i + 1;  // counting passes from 1
        return at;
    };
    EXPECT_EQ(renewals(TRegulaOdnowy::Co16Przejsc, 40), (QList<int>{16, 32}));
    // The index rules renew on the very first pass and then every 20 or 10, so indices 0, 20 and
    // 40 give 1, 21 and 41.
    EXPECT_EQ(renewals(TRegulaOdnowy::IndeksCo20, 45), (QList<int>{1, 21, 41}));
    EXPECT_EQ(renewals(TRegulaOdnowy::IndeksCo10, 21), (QList<int>{1, 11, 21}));
    // The counter renews only once it passes 10, so the interval is 11 passes: indices 10 and 21
    // give 11 and 22.
    EXPECT_EQ(renewals(TRegulaOdnowy::LicznikPonad10, 23), (QList<int>{11, 22}));
}

TEST(VatPattern, PaymentMapLookupLoadAndSave)
{
    TempDataDir d;
    QStringList log;
    auto sink = [&](const QString& l) { log << l; };
    TMapaPlatnosci map;
    EXPECT_EQ(map.FormaDla("Przelew", sink), "przelew");  // case ignored
    EXPECT_TRUE(log.isEmpty());
    // A source name the map cannot match still gets a form, the first row's, and costs exactly one
    // log line naming the source payment.
    EXPECT_EQ(map.FormaDla("karta", sink), "gotówka");    // first row
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0], "Nie znaleziono odpowiedniej nazwy płatności w Optimie dla źródłowej płatnosci o nazwie \"karta\"");

    TMapaPlatnosci vatr(TMapaPlatnosci::DomyslneWierszeVatR());
    EXPECT_EQ(vatr.FormaDla("3", sink), "przelew");
    ASSERT_TRUE(vatr.Save(TMapaPlatnosci::DefaultPath()));
    // Starting from an empty row list makes the equality below prove that the rows came from the
    // file.
    TMapaPlatnosci loaded(QList<TMapaPlatnosci::Row>{});
    ASSERT_TRUE(loaded.Load(TMapaPlatnosci::DefaultPath()));
    EXPECT_EQ(loaded.Rows(), TMapaPlatnosci::DomyslneWierszeVatR());

    // An emptied map does not wipe the shared file for the other importers.
    TMapaPlatnosci empty(QList<TMapaPlatnosci::Row>{});
    // Save reports false for a map with no rows, and the file written just before stays readable
    // below.
    EXPECT_FALSE(empty.Save(TMapaPlatnosci::DefaultPath()));
    TMapaPlatnosci again;
    ASSERT_TRUE(again.Load(TMapaPlatnosci::DefaultPath()));
    // The file's seven rows, then the map's own two the file lacks.
    EXPECT_EQ(again.Rows().size(), 9);

    // A missing file keeps the designed rows.
    TMapaPlatnosci missing;
    EXPECT_FALSE(missing.Load(d.path() + "/brak.cfg"));
    EXPECT_EQ(missing.Rows(), TMapaPlatnosci::DomyslneWiersze());
}

// Kind words give the purchase kind and status words the VAT flag; each word that is not
// recognised adds one warning and falls back to 0 for the kind or 2 for the flag.
TEST(VatPattern, KindAndStatusWords)
{
    struct Case {
        const char* rodzaj;
        const char* status;
        int rodzajZakupu;
        int flaga;
        int warnings;
    } cases[] = {
        {"towary", "opodatkowana", 1, 2, 0},
        {"Usługi", "zwolniona", 4, 1, 0},             // the kind is lower-cased first
        {"środki transportu", "zaniżona", 5, 3, 0},
        {"nieruchomości", "nie podlega", 6, 4, 0},
        {"paliwo", "ZWOLNIONA", 7, 2, 1},             // the status is compared exactly
        {"inne", "opodatkowana", 0, 2, 1},
    };
    for (const Case& c : cases) {
        QStringList log;
        TRodzajIFlaga r = UstawRodzajIFlageVat(QString::fromUtf8(c.rodzaj), QString::fromUtf8(c.status),
                                               [&](const QString& l) { log << l; });
        EXPECT_EQ(r.RodzajZakupu, c.rodzajZakupu) << c.rodzaj;
        EXPECT_EQ(r.Flaga, c.flaga) << c.status;
        EXPECT_EQ(log.size(), c.warnings) << c.rodzaj << " " << c.status;
    }
    QStringList log;
    // The two trailing arguments prefix the kind warning and the status warning respectively, as
    // the expected lines show.
    UstawRodzajIFlageVat("x", "ZWOLNIONA", [&](const QString& l) { log << l; }, "     ", "  ");
    EXPECT_EQ(log, (QStringList{"     Nie rozpoznano rodzaju zakupu/sprzedaży: \"x\"",
                                "  Nie rozpoznano statusu VAT: \"ZWOLNIONA\""}));
}

TEST(VatRFormat, RateGroups)
{
    // Builds a line with 60 numbered leading fields, so the groups of four fields (flag, rate,
    // net, VAT) start at field 61.
    auto line = [](const QStringList& groups) {
        QStringList f;
        for (int i = 1; i <= 60; ++i)
            f << QString::number(i);
        return TVatRLinia(f + groups);
    };
    // An all-zero group between filled ones is passed over, not an end: the
    // 8 % group after it is read.
    auto g = line({"2", "23.00", "100.00", "23.00", "1", "0.00", "50.00", "0.00", "0", "0.00", "0.00", "0.00",
                   "2", "8.00", "10.00", "0.80"})
                 .Grupy();
    ASSERT_EQ(g.size(), 3);
    EXPECT_EQ(g[0].Flaga, 2);
    EXPECT_DOUBLE_EQ(g[0].Stawka, 23.0);
    // Amounts are kept with four decimal places: 100.00 is 1000000 and 23.00 is 230000.
    EXPECT_EQ(g[0].Netto, 1000000);
    EXPECT_EQ(g[0].VAT, 230000);
    EXPECT_EQ(g[1].Flaga, 1);
    EXPECT_DOUBLE_EQ(g[2].Stawka, 8.0);
    EXPECT_EQ(g[2].Netto, 100000);

    struct FlagCase {
        const char* flag;
        int expected;
    } flags[] = {{"0", 2}, {"3", 2}, {"4", 4}, {"1", 1}, {" 1 ", 1}};
    for (const FlagCase& c : flags)
        EXPECT_EQ(line({c.flag, "5.00", "1.00", "0.05"}).Grupy().value(0).Flaga, c.expected) << c.flag;
    // A flag or a rate it cannot read fails the line, naming the value.
    for (const QStringList& zle : {QStringList{"x", "5.00", "1.00", "0.05"}, QStringList{"2", "abc", "1.00", "0.10"}}) {
        try {
            line(zle).Grupy();
            ADD_FAILURE() << zle.join(',').toStdString();
        } catch (const QzError& e) {
            EXPECT_TRUE(e.Message().startsWith("Błąd: nieznana")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(zle[0] == "x" ? "\"x\"" : "\"abc\"")) << e.Message().toStdString();
        }
    }

    // A group with a rate and zero amounts still counts.
    auto z = line({"2", "8.00", "0.00", "0.00", "2", "5", "1.00", "0.05"}).Grupy();
    ASSERT_EQ(z.size(), 2);
    EXPECT_EQ(z[0].Netto, 0);
    EXPECT_DOUBLE_EQ(z[1].Stawka, 5.0);
    // A group with three fields left is read; its missing VAT field is no amount.
    EXPECT_THROW(line({"2", "23.00", "1.00"}).Grupy(), std::exception);
    // Two trailing fields are too few to start a group and are ignored.
    EXPECT_TRUE(line({"2", "23.00"}).Grupy().isEmpty());
    // A blank amount in a group that writes anything else is no zero: an
    // exempt group of a blank net was passed over, losing the line.
    for (const QStringList& pusta : {QStringList{"1", "0.00", "", "0.00"}, QStringList{"2", "0", "0.00", " "}})
        EXPECT_THROW(line(pusta).Grupy(), QzError) << pusta.join(',').toStdString();
    // A flag of "0" with all other fields blank is an empty group and is passed over, not an
    // error.
    EXPECT_TRUE(line({"0", "", "", ""}).Grupy().isEmpty());
}

TEST(VatRate, OneReaderForEveryImporter)
{
    struct C {
        const char* tekst;
        double stawka;
        int flaga;
    } dobre[] = {{"23", 23, 2},    {" 23", 23, 2},   {"23 ", 23, 2},  {"23%", 23, 2},  {"23 %", 23, 2},
                 {"23.0", 23, 2},  {"23,00", 23, 2}, {"8", 8, 2},     {"5,5", 5.5, 2}, {"0", 0, 2},
                 {"0%", 0, 2},     {"zw", 0, 1},     {"ZW", 0, 1},    {" zw ", 0, 1},  {"np", 0, 4},
                 {"NP", 0, 4},     {"oo", 0, 4},     {"ZA 8", 8, 3},  {"za8", 8, 3},   {"za 5%", 5, 3}};
    for (const C& c : dobre) {
        TStawkaIFlaga r;
        ASSERT_TRUE(TryCzytajStawkeVat(c.tekst, r)) << c.tekst;
        EXPECT_DOUBLE_EQ(r.Stawka, c.stawka) << c.tekst;
        EXPECT_EQ(r.Flaga, c.flaga) << c.tekst;
    }
    // Rates over 100, negatives, inner blanks and trailing junk are refused by both readers, and
    // the throwing reader quotes the exact text.
    for (const char* zly : {"", " ", "%", "23x", "-1", "-23", "123", "abc", "z w", "za", "zax", "23%%", "2 3"}) {
        TStawkaIFlaga r;
        EXPECT_FALSE(TryCzytajStawkeVat(zly, r)) << zly;
        try {
            CzytajStawkeVat(zly);
            ADD_FAILURE() << zly;
        } catch (const QzError& e) {
            EXPECT_EQ(e.Message(), "Błąd: nieznana stawka VAT \"" + QString(zly) + "\"");
        }
    }
}

TEST(VatRate, LastGuardBeforeTheSave)
{
    struct C {
        int flaga;
        double stawka, vat;
        bool dobra;
    } cases[] = {{2, 23, 23, true},  {2, 0, 0, true},   {1, 0, 0, true},    {4, 0, 0, true},  {3, 8, 8, true},
                 {2, 0, 23, false},  {2, -1, 0, false}, {2, -1, 23, false}, {1, 0, 5, false}, {4, 0, 0.01, false},
                 {0, 23, 23, false}, {5, 0, 0, false},  {2, 123, 1, false}};
    for (const C& c : cases)
        EXPECT_EQ(SprzecznaStawka(c.flaga, c.stawka, c.vat).isEmpty(), c.dobra)
            << c.flaga << " " << c.stawka << " " << c.vat;
}

TEST(VatRFormat, AmountsAndDates)
{
    EXPECT_EQ(CurrencyFromDotText("-12.34"), -123400);
    EXPECT_EQ(CurrencyFromDotText(" 0.5 "), 5000);
    const QList<QPair<const char*, TCurrency>> amounts = {
        {"100.00", 1000000}, {"-0.01", -100}, {"0", 0}, {"1.", 10000}, {".5", 5000}, {"+5", 50000},
        {"9999999999.9999", 99999999999999}, {"12345678901.5", 123456789015000}, {"1.23456", 12346}};
    for (const auto& [text, value] : amounts)
        EXPECT_EQ(CurrencyFromDotText(text), value) << text;
    // Only a dot is taken as the decimal separator, so "1,50" throws, as does an exponent too
    // large for a double.
    for (const char* bad : {"", "1,50", "abc", "1e400"})
        EXPECT_THROW(CurrencyFromDotText(bad), std::exception) << bad;
    // A two-digit year is read as 20YY, and impossible days such as 30 February throw.
    EXPECT_EQ(DateFromYY_MM_DD("25/03/14"), QDate(2025, 3, 14));
    for (const char* bad : {"25-13-01", "2503", "xx/01/01", "25/02/30"})
        EXPECT_THROW(DateFromYY_MM_DD(bad), std::exception) << bad;
    EXPECT_EQ(ShortNumber(23.0), "23");
    EXPECT_EQ(ShortNumber(12.5), "12.5");
    // The short form of four-decimal values reads exactly as the general 15-digit form.
    for (double v : {0.0, 0.0001, -0.0001, 0.1, 0.05, 7.0, -8.25, 1234.5678, 99999999999.9999, 1e11, 1e-7, 1.0 / 3,
                     123456789012345.0, 0.30000000000000004})
        EXPECT_EQ(ShortNumber(v), QString::number(v, 'g', 15)) << v;
    // Sweeps -3.0 to 3.0 in steps of 0.0007 to compare every four-decimal value against the
    // general form.
    for (qint64 x = -30000; x <= 30000; x += 7)
        EXPECT_EQ(ShortNumber(double(x) / 10000.0), QString::number(double(x) / 10000.0, 'g', 15)) << x;
}
