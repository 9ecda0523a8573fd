/*
 * Builds demo databases and fills them with sample data. InitDemoCompany makes an owner-only
 * directory holding three SQLite files: configuration, print archive and company. ZbudujBaze gives
 * each file its schema and seed rows inside one unit of work that it commits at the end. The first
 * fresh company a process builds on a given day is kept in memory, and later fresh builds that day
 * write those bytes out instead of building again. The other Seed* entry points open the company
 * connection string that InitDemoCompany returns, so they run after it. Each one seeds inside one
 * unit through SeedOnce or its own guard, and skips when its marker rows already exist.
 */
#include "platform/erp/demo.h"

#include <cmath>

#include "core/sysutils.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/dblink.h"
#include "platform/erp/schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <tuple>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <optional>

namespace erp {
namespace {

// The databases hold the company's books and personal data: the owner's
// alone. The file is made 0600 before SQLite first opens it (its log and
// index files take the database file's mode); an older file is restricted by
// name, never opened here.
void EnsureFile(const QString& path)
{
    // QFile::encodeName gives the path in the local 8-bit encoding that the POSIX calls below
    // expect.
    const QByteArray name = QFile::encodeName(path);
    // A file that already exists only has its mode narrowed to owner read/write. Its contents are
    // neither opened nor checked.
    if (QFileInfo::exists(path)) {
        ::chmod(name.constData(), S_IRUSR | S_IWUSR);
        return;
    }
    // O_CREAT with O_EXCL creates the file only if it is absent. If a file appears between the
    // exists check and this call, open fails and the error below is thrown; an unchecked file is
    // never taken over.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw QzError("Nie można utworzyć pliku bazy danych: " + path + " (" + QString::fromLocal8Bit(strerror(errno)) +
                          ")",
                      "EInOutError");
    ::close(fd);
}

// Returns true only when the count row is read and is 0. If no row comes back it returns false, so
// callers then seed nothing. The table name is pasted into the SQL text, which only suits the
// literal names passed in this file.
bool Empty(DbLink& db, const QString& table)
{
    // A count(*) with no grouping always yields one row, so next() normally succeeds.
    DbRows q = db.Exec("select count(*) from " + table);
    // value(0) is converted with toInt. A table of e.g. 5 rows gives false, and its seed block is
    // skipped as a whole.
    return q.next() && q.value(0).toInt() == 0;
}

// Each block fills one table only when it is empty. Run again on an existing company, it adds rows
// only to tables still empty and leaves filled ones alone. Blocks run in order, and later blocks
// read rows that earlier ones inserted.
void SeedCompany(DbLink& db)
{
    // One timestamp text serves as both the creation and the modification stamp of every row
    // seeded here.
    const QString now = DbDateText(QDateTime::currentDateTime());
    // This inserts the undetermined contractor. Both its code and its first name are the same
    // literal text.
    if (Empty(db, "CDN.Kontrahenci"))
        db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_KrajISO, Knt_PodatekVat,"
                " Knt_Finalny, Knt_TS_Zal, Knt_TS_Mod) values (1, ?, ?, 'PL', 0, 1, ?, ?)",
                {QStringLiteral("!NIEOKREŚLONY!"), QStringLiteral("!NIEOKREŚLONY!"), now, now});
    // Three payment forms are added. The two transfer kinds share type 2 and a 14-day term; cash
    // has type 1 and term 0.
    if (Empty(db, "CDN.FormyPlatnosci")) {
        // Texts with Polish letters are passed as bound parameters rather than written into the
        // SQL, as are the other names here.
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values (?, 1, 0)",
                {QStringLiteral("gotówka")});
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values (?, 2, 14)",
                {QStringLiteral("przelew")});
        // The payment form the document importers' default map names for transfers.
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values (?, 2, 14)",
                {QStringLiteral("przelew (PK-B1)")});
    }
    // Two warehouses of type 1, both active. Later seeds find the main one by its MAGAZYN symbol.
    if (Empty(db, "CDN.Magazyny")) {
        db.Exec("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values (?, ?, 1, 0)",
                {QStringLiteral("MAGAZYN"), QStringLiteral("Magazyn główny")});
        db.Exec("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values (?, ?, 1, 0)",
                {QStringLiteral("PRZELEWOWE"), QStringLiteral("Magazyn sprzedaży przelewowej")});
    }
    // The series are keyed by symbol. Other seeds and importers look a definition up by
    // DDf_Symbol.
    if (Empty(db, "CDN.DokDefinicje")) {
        // Series of the trade and warehouse documents; the class is the document type.
        const QList<std::tuple<QString, QString, int>> defs = {
            {"FA", "Faktura sprzedaży", 302},      {"FAP", "Faktura sprzedaży przelewowa", 302},
            {"FZ", "Faktura zakupu", 301},         {"PZ", "Przyjęcie zewnętrzne", 307},
            {"WZ", "Wydanie zewnętrzne", 306},     {"RO", "Rezerwacja odbiorcy", 308},
            {"ZD", "Zamówienie u dostawcy", 309},  {"RWI", "Rozchód wewnętrzny", 304}};
        // Each tuple is unpacked and bound in order: symbol, name, then class as an int.
        for (const auto& [sym, name, klasa] : defs)
            db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa) values (?, ?, ?)",
                    {sym, name, klasa});
        // Receipts (KP) and payments (KW) of cash/bank records.
        db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa, DDf_KierunekOrg, DDf_Nieaktywna,"
                " DDf_Numeracja) values ('KP', ?, 201, 1, 0, '@symbol/@numerek/@rejestr/@rok_kal')",
                {QStringLiteral("Kasa przyjmie")});
        // The cash payment differs from the receipt only in symbol, name, class and direction (-1
        // against 1). Both use the same numbering pattern.
        db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa, DDf_KierunekOrg, DDf_Nieaktywna,"
                " DDf_Numeracja) values ('KW', ?, 202, -1, 0, '@symbol/@numerek/@rejestr/@rok_kal')",
                {QStringLiteral("Kasa wypłaci")});
    }
    // Two currency rate types. SeedDemoDocuments later looks one of them up by symbol to link its
    // currency documents.
    if (Empty(db, "CDN.TypyKursowWalut")) {
        db.Exec("insert into CDN.TypyKursowWalut (WKu_Symbol, WKu_Nazwa) values ('NBP', ?)",
                {QStringLiteral("Kurs średni NBP")});
        db.Exec("insert into CDN.TypyKursowWalut (WKu_Symbol, WKu_Nazwa) values ('UMOWNY', ?)",
                {QStringLiteral("Kurs umowny")});
    }
    // Price definitions 1 to 3 in PLN. Only number 3 gets DfC_Typ 2; numbers 1 and 2 get 1.
    if (Empty(db, "CDN.DefCeny")) {
        // For each pair, lp is bound both as the number and, through the condition, as the type:
        // lp 3 gives 2, lp 1 or 2 gives 1.
        const QList<QPair<int, QString>> ceny = {{1, "zakupu"}, {2, "hurtowa 1"}, {3, "detaliczna"}};
        for (const auto& [lp, nazwa] : ceny)
            db.Exec("insert into CDN.DefCeny (DfC_Lp, DfC_Nazwa, DfC_Waluta, DfC_Typ) values (?, ?, 'PLN', ?)",
                    {lp, nazwa, lp == 3 ? 2 : 1});
    }
    // Four goods. The transport service has empty EAN, supplier code and PLU, which are bound as
    // empty texts.
    if (Empty(db, "CDN.Towary")) {
        // A few goods to try the document importers on.
        const QList<QStringList> goods = {
            {"KAWA250", "Kawa mielona 250 g", "5900000000017", "DK-KAWA-250", "101", "szt.", "23"},
            {"HERB100", "Herbata czarna 100 szt.", "5900000000024", "DK-HERB-100", "102", "szt.", "23"},
            {"CUKIER1", "Cukier biały 1 kg", "5900000000031", "DK-CUK-1", "103", "szt.", "8"},
            {"TRANSPORT", "Usługa transportowa", "", "", "", "szt.", "23"}};
        // g[6] holds the VAT rate as text and is bound as a double, so "23" becomes 23.0. The
        // other six fields stay texts.
        for (const QStringList& g : goods)
            db.Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_KodDostawcy, Twr_PLU, Twr_Jm,"
                    " Twr_Stawka, Twr_TS_Zal, Twr_TS_Mod) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {g[0], g[1], g[2], g[3], g[4], g[5], g[6].toDouble(), now, now});
        // Their price list: the purchase price (1), the first sales price
        // (2, the goods' default) net, and the retail price (3) gross.
        const QList<std::tuple<QString, double, double, double>> ceny = {
            {"KAWA250", 14.00, 18.50, 24.99}, {"HERB100", 7.20, 9.80, 12.99},
            {"CUKIER1", 3.10, 4.20, 5.49},    {"TRANSPORT", 0, 50.00, 0}};
        // Each good gets one price row per non-zero value. Three goods get all three and the
        // transport service only its 50.00, so 10 rows in all.
        for (const auto& [kod, zakupu, hurtowa, detaliczna] : ceny) {
            // The pairs map price number 1, 2 and 3 to the purchase, wholesale and retail value.
            const QList<std::pair<int, double>> wartosci = {{1, zakupu}, {2, hurtowa}, {3, detaliczna}};
            // The insert-select joins the good (by code) with the price definition (by number) and
            // copies the definition's name and type. If either row is missing, it inserts nothing
            // and raises no error.
            for (const auto& [numer, wartosc] : wartosci)
                if (wartosc != 0)
                    db.Exec("insert into CDN.TwrCeny (TwC_TwrID, TwC_TwCNumer, TwC_Nazwa, TwC_Typ, TwC_Wartosc,"
                            " TwC_Waluta) select Twr_TwrId, ?, DfC_Nazwa, DfC_Typ, ?, 'PLN' from CDN.Towary,"
                            " CDN.DefCeny where Twr_Kod = ? and DfC_Lp = ?",
                            {numer, wartosc, kod, numer});
        }
    }
    // One accounting period covering the current calendar year. Its symbol is the year, e.g.
    // "2031" for a year 2031.
    if (Empty(db, "CDN.OkresyObrach")) {
        // The year comes from the local date when seeding runs, which is why a kept template is
        // tied to its day.
        const int y = QDate::currentDate().year();
        // The opening and closing dates are the first and the last day of that year, both at
        // midnight.
        db.Exec("insert into CDN.OkresyObrach (OOb_Symbol, OOb_Nazwa, OOb_DataOtw, OOb_DataZam, OOb_Zamkniety)"
                " values (?, ?, ?, ?, 0)",
                {QString::number(y), "Rok obrachunkowy " + QString::number(y),
                 DbDateText(QDateTime(QDate(y, 1, 1), QTime(0, 0))),
                 DbDateText(QDateTime(QDate(y, 12, 31), QTime(0, 0)))});
        // max() of the ids is read as the id of the period just inserted. If no row or a null
        // comes back, toLongLong gives 0 and the fallback 1 applies only when next() fails.
        DbRows q = db.Exec("select max(OOb_OObID) from CDN.OkresyObrach");
        const qint64 oob = q.next() ? q.value(0).toLongLong() : 1;
        // Five journals, all attached to that period.
        const QList<QPair<QString, QString>> journals = {
            {"ZAK", "Zakupy"}, {"SPR", "Sprzedaż"}, {"KAS", "Kasa"}, {"BNK", "Bank"}, {"INNE", "Inne"}};
        for (const auto& [sym, name] : journals)
            db.Exec("insert into CDN.Dzienniki (Dzi_OObId, Dzi_Symbol, Dzi_Nazwa) values (?, ?, ?)", {oob, sym, name});
    }
    // There are 31 codes: 13 groups, 13 procedures and 5 document types.
    if (Empty(db, "CDN.KodyJPKV7")) {
        // Kinds as the importers look them up: 1 goods and services groups (GTU_nn),
        // 2 procedures (MPP and the other procedure marks), 3 document types (FP, RO...).
        QList<QPair<QString, int>> codes;
        // arg with width 2 and '0' padding turns g = 5 into "GTU_05" and g = 13 into "GTU_13".
        for (int g = 1; g <= 13; ++g)
            codes << qMakePair(QString("GTU_%1").arg(g, 2, 10, QChar('0')), 1);
        for (const char* kod : {"SW", "EE", "TP", "TT_WNT", "TT_D", "MR_T", "MR_UZ", "I_42", "I_63", "B_SPV",
                                "B_SPV_DOSTAWA", "B_MPV_PROWIZJA", "MPP"})
            codes << qMakePair(QString(kod), 2);
        for (const char* kod : {"FP", "RO", "WEW", "MK", "VAT_RR"})
            codes << qMakePair(QString(kod), 3);
        // Each code also serves as its own description.
        for (const auto& [kod, rodzaj] : codes)
            db.Exec("insert into CDN.KodyJPKV7 (KV7_Kod, KV7_Rodzaj, KV7_Opis) values (?, ?, ?)", {kod, rodzaj, kod});
    }
    // One sales group (type 2) and one purchase group (type 1). Import code checks register codes
    // against these names.
    if (Empty(db, "CDN.Grupy")) {
        // The VAT register groups (kind 1 purchase, 2 sales) of the demo registers.
        db.Exec("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (2, ?)", {QStringLiteral("SPRZEDAŻ")});
        db.Exec("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (1, ?)", {QStringLiteral("ZAKUP")});
    }
    // Each category row carries its type, general code, detailed code and description.
    if (Empty(db, "CDN.Kategorie")) {
        // A few categories of sales (2) and purchases (1), by their detailed codes.
        const QList<std::tuple<int, QString, QString, QString>> kat = {
            {2, "PRZYCHODY", "701-1", "Sprzedaż paliw"},
            {2, "PRZYCHODY", "701-2", "Sprzedaż towarów"},
            {2, "PRZYCHODY", "USLUGI", "Sprzedaż usług"},
            {1, "KOSZTY", "401-1", "Zakup materiałów"},
            {1, "KOSZTY", "402-1", "Zakup paliwa"}};
        for (const auto& [typ, ogolny, szczegol, opis] : kat)
            db.Exec("insert into CDN.Kategorie (Kat_Typ, Kat_KodOgolny, Kat_KodSzczegol, Kat_Opis) values (?, ?, ?, ?)",
                    {typ, ogolny, szczegol, opis});
        // The sales categories the Falcon import's category grids name by default.
        QStringList codes;
        // The nested loops give 4 × 3 = 12 codes, from "730-1" to "702-3"; the two lines after add
        // two more, 14 in all.
        for (const char* k : {"730", "703", "700", "702"})
            for (const char* n : {"1", "2", "3"})
                codes << QString(k) + "-" + n;
        // Both "760-5" and "760-05" are seeded, so a lookup by either spelling finds a row.
        codes << "760-5" << "760-05";
        // section('-', 0, 0) keeps the text before the first dash, so "730-1" has general code
        // "730" and description "Sprzedaż 730-1".
        for (const QString& c : codes)
            db.Exec("insert into CDN.Kategorie (Kat_Typ, Kat_KodOgolny, Kat_KodSzczegol, Kat_Opis) values (2, ?, ?, ?)",
                    {c.section('-', 0, 0), c, "Sprzedaż " + c});
    }
    // Thirty countries, each stored as its Polish name with its two-letter code.
    if (Empty(db, "CDN.KrajeZG")) {
        // Poland, the countries of the EU list the contractor's export kind is
        // taken from, and two countries outside it.
        const QList<QPair<QString, QString>> kraje = {
            {"POLSKA", "PL"}, {"AUSTRIA", "AT"}, {"BELGIA", "BE"}, {"BUŁGARIA", "BG"}, {"CHORWACJA", "HR"},
            {"CYPR", "CY"}, {"CZECHY", "CZ"}, {"DANIA", "DK"}, {"ESTONIA", "EE"}, {"FINLANDIA", "FI"},
            {"FRANCJA", "FR"}, {"GRECJA", "GR"}, {"HISZPANIA", "ES"}, {"IRLANDIA", "IE"}, {"LITWA", "LT"},
            {"LUKSEMBURG", "LU"}, {"ŁOTWA", "LV"}, {"MALTA", "MT"}, {"HOLANDIA", "NL"}, {"NIEMCY", "DE"},
            {"PORTUGALIA", "PT"}, {"RUMUNIA", "RO"}, {"SŁOWACJA", "SK"}, {"SŁOWENIA", "SI"}, {"SZWECJA", "SE"},
            {"WĘGRY", "HU"}, {"WIELKA BRYTANIA", "GB"}, {"WŁOCHY", "IT"}, {"NORWEGIA", "NO"}, {"SZWAJCARIA", "CH"}};
        // Names and codes are bound in the order given in the pair.
        for (const auto& [nazwa, kod] : kraje)
            db.Exec("insert into CDN.KrajeZG (Kra_Nazwa, Kra_Kod) values (?, ?)", {nazwa, kod});
    }
    // PLN and EUR. The euro name is ASCII, so it is written into the SQL and needs no parameter.
    if (Empty(db, "CDN.Waluty")) {
        db.Exec("insert into CDN.Waluty (WNa_Symbol, WNa_Nazwa) values ('PLN', ?)", {QStringLiteral("złoty polski")});
        db.Exec("insert into CDN.Waluty (WNa_Symbol, WNa_Nazwa) values ('EUR', 'euro')");
    }
    // The rate type of a rate typed by hand (the trade documents seed theirs above).
    db.Exec("insert into CDN.TypyKursowWalut (WKu_Symbol, WKu_Nazwa) select '<-->', ?"
            " where not exists (select 1 from CDN.TypyKursowWalut where WKu_Symbol = '<-->')",
            {QStringLiteral("kurs wpisany ręcznie")});
    // One bank with subject type 2. The bank account seeded below refers to it by the literal id
    // 1.
    if (Empty(db, "CDN.BnkNazwy"))
        db.Exec("insert into CDN.BnkNazwy (BNa_PodmiotTyp, BNa_Akronim, BNa_Nazwa1, BNa_Nazwa2, BNa_Kraj, BNa_Ulica,"
                " BNa_NrDomu, BNa_Miasto, BNa_KodPocztowy, BNa_Poczta) values (2, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {QStringLiteral("MBANK"), QStringLiteral("mBank S.A."), QStringLiteral("Bankowość Firmowa"),
                 QStringLiteral("Polska"), QStringLiteral("Prosta"), QStringLiteral("18"),
                 QStringLiteral("Warszawa"), QStringLiteral("00-850"), QStringLiteral("Warszawa")});
    // One tax office of subject type 5, with one account.
    if (Empty(db, "CDN.Urzedy")) {
        // Ten columns are set, nine of them from bound texts.
        db.Exec("insert into CDN.Urzedy (Urz_PodmiotTyp, Urz_Akronim, Urz_Nazwa1, Urz_Nazwa2, Urz_Kraj, Urz_Ulica,"
                " Urz_NrDomu, Urz_Miasto, Urz_KodPocztowy, Urz_Poczta) values (5, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {QStringLiteral("US-WAW"), QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście"),
                 QStringLiteral("Drugi Urząd Skarbowy"), QStringLiteral("Polska"), QStringLiteral("Lindleya"),
                 QStringLiteral("14"), QStringLiteral("Warszawa"), QStringLiteral("02-013"),
                 QStringLiteral("Warszawa")});
        // The account refers to the office by the literal id 1, so it depends on the office above
        // being that table's first row. The two numbers are the same account with and without
        // spaces.
        db.Exec("insert into CDN.UrzRachunki (URa_UrzId, URa_Lp, URa_RachunekNr, URa_RachunekNr0, URa_IBAN)"
                " values (1, 1, ?, ?, 0)",
                {QStringLiteral("29 1010 1010 0165 9922 2300 0000"), QStringLiteral("29101010100165992223000000")});
    }
    // One PLN bank account of type 2 with rate fields 0, 1 and 1. It links to bank 1 by a literal
    // id.
    if (Empty(db, "CDN.BnkRachunki")) {
        db.Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta, BRa_RachunekNr, BRa_BNaID,"
                " BRa_KursNumer, BRa_KursL, BRa_KursM) values ('BANK', ?, 2, 'PLN', ?, 1, 0, 1, 1)",
                {QStringLiteral("Rachunek bieżący"), QStringLiteral("12 1140 2004 0000 3102 7654 3210")});
        // An open report of the current month on that account.
        const QDate today = QDate::currentDate();
        // The report covers the whole current month, starting on its first day.
        const QDate first(today.year(), today.month(), 1);
        // The number reads "RB/MM/BANK/YYYY", with the month padded to two digits (3 becomes
        // "03"). The closing date is the first day plus one month minus one day, e.g. the 30th for
        // a 30-day month.
        db.Exec("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam, BRp_Zamkniety,"
                " BRp_TS_Zal, BRp_TS_Mod) values (1, ?, ?, ?, 0, ?, ?)",
                {QString("RB/%1/BANK/%2").arg(today.month(), 2, 10, QChar('0')).arg(today.year()),
                 DbDateText(first), DbDateText(first.addMonths(1).addDays(-1)), now, now});
    }
    // Two VAT entries, one per register. The document text is "BO/" plus the register, and the
    // booking id is register + "/1/" + year. Both refer to contractor 1.
    if (Empty(db, "CDN.VatNag")) {
        // The demo's VAT registers: one entry each makes them appear in the register lists.
        const QString d = DbDateText(QDateTime(QDate::currentDate(), QTime(0, 0)));
        // Each pair gives the register name and its type: 1 for purchase, 2 for sales.
        const QList<QPair<QString, int>> regs = {{"ZAKUP", 1}, {"SPRZEDAŻ", 2}};
        for (const auto& [rej, typ] : regs)
            db.Exec("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_IdentKsieg, VaN_DataWys,"
                    " VaN_DataOpe, VaN_DataZap, VaN_PodmiotTyp, VaN_PodID, VaN_KntNazwa1, VaN_TS_Zal, VaN_TS_Mod)"
                    " values (?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?)",
                    {typ, rej, "BO/" + rej, rej + "/1/" + QString::number(QDate::currentDate().year()), d, d, d,
                     QStringLiteral("!NIEOKREŚLONY!"), now, now});
    }
    if (Empty(db, "CDN.Grupy")) {
        // The register groups the imports check a register code against.
        db.Exec("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (1, 'ZAKUP')");
        db.Exec("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (2, ?)", {QStringLiteral("SPRZEDAŻ")});
    }
}

// The purchase side of the demo: a farmer (dictionary account 201-2001) with
// an invoice, its VAT entry, its FRR and its payment (the fund deduction's
// case), and an invoice whose VAT entry is 12.34 below it (the differential
// payment's case). Once per company.
void SeedPurchases(DbLink& db)
{
    {
        // Whether the ROLNIK contractor exists decides whether this whole function runs. That
        // contractor is inserted further down inside the same block, so the function does its work
        // once per company.
        DbRows have = db.Exec("select count(*) from CDN.Kontrahenci where Knt_Kod = 'ROLNIK'");
        // If the count is positive it returns before any insert, so none of the rows below are
        // duplicated.
        if (have.next() && have.value(0).toInt() > 0)
            return;
        // Bank receipts and payments beside the company's cash ones, and a
        // cash register beside its bank account.
        const QList<std::tuple<QString, QString, int, int>> defs = {{"BP", "Bank przyjmie", 202, 1},
                                                                     {"BW", "Bank wyda", 202, -1}};
        // Each insert-select adds the definition only when no row has that symbol yet. That is why
        // the symbol is bound twice: once for the value and once for the check.
        for (const auto& [sym, nazwa, klasa, kier] : defs)
            db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa, DDf_KierunekOrg)"
                    " select ?, ?, ?, ? where not exists (select 1 from CDN.DokDefinicje where DDf_Symbol = ?)",
                    {sym, nazwa, klasa, kier, sym});
        // The cash register is guarded the same way, by its KASA symbol.
        db.Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta) select 'KASA', 'Kasa', 1, 'PLN'"
                " where not exists (select 1 from CDN.BnkRachunki where BRa_Symbol = 'KASA')");
        // The chart of accounts the XLS posting import books on: a supplier's
        // dictionary account (201 + its EAN), VAT settlement, a cost account
        // with its settlement pair.
        DbRows oq = db.Exec("select max(OOb_OObID) from CDN.OkresyObrach");
        // The newest period id. The accounts below are tied to it.
        const qint64 oob = oq.next() ? oq.value(0).toLongLong() : 1;
        // The accounts named in the comment above: a supplier account, VAT, a cost account and its
        // settlement pair.
        const QList<QPair<QString, QString>> konta = {
            {"201-2001", QStringLiteral("Gospodarstwo Rolne Jabłoń")}, {"221-10", "VAT naliczony"},
            {"401-001-1234567", QStringLiteral("Zużycie materiałów")}, {"1234567-000-000-0000-0000", "Koszty wg rodzajów"},
            {"490-000-123-000-0000-0000", QStringLiteral("Rozliczenie kosztów")}};
        // An account is skipped when one with the same number already exists in that period.
        // Period and number are each bound twice, for the value and for the check.
        for (const auto& [numer, nazwa] : konta)
            db.Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) select ?, ?, ?"
                    " where not exists (select 1 from CDN.Konta where Acc_OObId = ? and Acc_Numer = ?)",
                    {oob, numer, nazwa, oob, numer});
        // One timestamp text for all rows seeded below.
        const QString now = DbDateText(QDateTime::currentDateTime());
        // A farmer's purchase invoice with its VAT entry, its FRR and its
        // payment (the fund deduction's case), and an invoice whose VAT entry
        // is 12.34 below it (the differential payment's case).
        const QString d = DbDateText(QDateTime(QDate(QDate::currentDate().year(), 1, 15), QTime(0, 0)));
        // The due date is 14 days after the issue date d. Both fall in the current year.
        const QString t = DbDateText(QDateTime(QDate(QDate::currentDate().year(), 1, 29), QTime(0, 0)));
        // The year as text, used in document numbers such as "FZ/1/" + y.
        const QString y = QString::number(QDate::currentDate().year());
        // The farmer contractor is stored with both the dashed and the plain form of its tax id,
        // and with the EAN that the accounts above refer to.
        db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_NipE, Knt_Nip, Knt_Ean,"
                " Knt_KrajISO, Knt_TS_Zal, Knt_TS_Mod) values (1, 'ROLNIK', ?, '812-123-45-67', '8121234567', '2001',"
                " 'PL', ?, ?)",
                {QStringLiteral("Gospodarstwo Rolne Jabłoń"), now, now});
        // max() is read as the new contractor's id. This holds only while nothing else inserts
        // contractors in between.
        DbRows kq = db.Exec("select max(Knt_KntId) from CDN.Kontrahenci");
        const qint64 knt = kq.next() ? kq.value(0).toLongLong() : 1;
        // The id of the transfer payment form, or a null variant when none is named that.
        DbRows fq = db.Exec("select FPl_FPlId from CDN.FormyPlatnosci where FPl_Nazwa = 'przelew'");
        const QVariant fpl = fq.next() ? fq.value(0) : QVariant();
        // The id of the bank account with symbol BANK, or a null variant when absent. It is bound
        // as the payment's account.
        DbRows bq = db.Exec("select BRa_BRaID from CDN.BnkRachunki where BRa_Symbol = 'BANK'");
        const QVariant bra = bq.next() ? bq.value(0) : QVariant();
        // trn is the trade document's total and van is its VAT entry's total. rolnik marks the
        // farmer's invoice, which is the one that gets an FRR.
        struct Faktura {
            QString numer, obcy;
            double trn, van;
            int rolnik;
        };
        // The second invoice has totals 1000.00 against 987.66: 1000.00 − 987.66 = 12.34, the gap
        // described above.
        const QList<Faktura> faktury = {{"FZ/1/" + y, "FV/ROL/1", 12345.67, 12345.67, 1},
                                        {"FZ/2/" + y, "FV/77/" + y, 1000.00, 987.66, 0}};
        // Each invoice is made in order: VAT entry, rate line, trade document, position, payment,
        // and for the farmer an FRR. Each later row links to ids taken just after the earlier
        // inserts.
        for (const Faktura& f : faktury) {
            // VAT entry of type 1 in the ZAKUP register. The four totals are all van, as there is
            // no VAT. The due date t is bound after the three dates d.
            db.Exec("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_IdentKsieg, VaN_DataWys, VaN_DataOpe,"
                    " VaN_DataZap, VaN_Termin, VaN_PodmiotTyp, VaN_PodID, VaN_KntNazwa1, VaN_FPlId, VaN_Rolnik,"
                    " VaN_RazemNetto, VaN_RazemBrutto, VaN_RazemNettoWal, VaN_RazemBruttoWal, VaN_Waluta, VaN_TS_Zal,"
                    " VaN_TS_Mod) values (1, 'ZAKUP', ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN', ?, ?)",
                    {f.obcy, "ZAKUP/" + f.numer, d, d, d, t, knt, QStringLiteral("Gospodarstwo Rolne Jabłoń"), fpl,
                     f.rolnik, f.van, f.van, f.van, f.van, now, now});
            // The new VAT entry's id, 0 if none is read. Its rate line and the trade document link
            // to it.
            DbRows vq = db.Exec("select max(VaN_VaNID) from CDN.VatNag");
            const qint64 van = vq.next() ? vq.value(0).toLongLong() : 0;
            // Its rate line, whose sums are the entry's totals (no VAT:
            // the totals are net and gross alike).
            db.Exec("insert into CDN.VatTab (VaT_VaNID, VaT_Lp, VaT_Stawka, VaT_Flaga, VaT_Netto, VaT_VAT, VaT_Brutto,"
                    " VaT_NettoSys, VaT_VATSys, VaT_BruttoSys) values (?, 1, 0, 2, ?, 0, ?, ?, 0, ?)",
                    {van, f.van, f.van, f.van, f.van});
            // Trade document 301 carries the VAT entry's id in TrN_VaNId. Its four totals are trn,
            // which differs from van for the second invoice.
            db.Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_NumerObcy, TrN_DataDok, TrN_DataWys,"
                    " TrN_DataOpe, TrN_Termin, TrN_PodID, TrN_PodNazwa1, TrN_FPlId, TrN_RazemNetto, TrN_RazemBrutto,"
                    " TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Waluta, TrN_VaNId, TrN_TS_Zal, TrN_TS_Mod)"
                    " values (301, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN', ?, ?, ?)",
                    {f.numer, f.obcy, d, d, d, t, knt, QStringLiteral("Gospodarstwo Rolne Jabłoń"), fpl, f.trn, f.trn,
                     f.trn, f.trn, van, now, now});
            // The new document's id. Its position, payment and FRR refer to it.
            DbRows tq = db.Exec("select max(TrN_TrNID) from CDN.TraNag");
            const qint64 trn = tq.next() ? tq.value(0).toLongLong() : 0;
            // Its one position, whose values are the document's totals.
            db.Exec("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc, TrE_Cena0, TrE_CenaT,"
                    " TrE_Stawka, TrE_WartoscNetto, TrE_WartoscBrutto) values (?, 1, ?, 'szt', 1, ?, ?, 0, ?, ?)",
                    {trn, QStringLiteral("Płody rolne"), f.trn, f.trn, f.trn, f.trn});
            // One outgoing (-1) payment per document for the whole trn amount, due on t, with
            // status 0, from the BANK account found above.
            db.Exec("insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys,"
                    " BZd_Termin, BZd_DataDok, BZd_DataReal, BZd_NumerPelny, BZd_NumerObcy, BZd_PodmiotTyp, BZd_PodmiotID,"
                    " BZd_FPlId, BZd_Waluta, BZd_Stan, BZd_BRaID) values (1, ?, -1, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 'PLN', 0, ?)",
                    {trn, f.trn, f.trn, t, d, t, f.numer, f.obcy, knt, fpl, bra});
            // Only the farmer's invoice gets the FRR document (type 350). It points back to the
            // invoice through TrN_FaId.
            if (f.rolnik)
                db.Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_DataDok, TrN_PodID, TrN_PodNazwa1,"
                        " TrN_FaId, TrN_Waluta, TrN_TS_Zal, TrN_TS_Mod) values (350, ?, ?, ?, ?, ?, 'PLN', ?, ?)",
                        {"FRR/1/" + y, d, knt, QStringLiteral("Gospodarstwo Rolne Jabłoń"), trn, now, now});
        }
    }
}

// The document printout of the demo prints: an HTML text whose {{name}}
// marks the print engine fills (document, contractor, lines, totals and the
// dynamic variables handed to the printout).
const char* const kInvoicePrint =
    "<h2>{{TytulDokumentu}} {{NumerPelny}}</h2>\n"
    "<p>Data wystawienia: {{DataWys}}</p>\n"
    "<p>Nabywca: {{Knt_Nazwa1}} ({{Knt_Kod}})<br>NIP: {{Knt_Nip}}<br>{{Knt_Ulica}} {{Knt_NrDomu}},"
    " {{Knt_KodPocztowy}} {{Knt_Miasto}}</p>\n"
    "{{Pozycje}}\n"
    "<p>Razem netto: {{RazemNetto}} {{Waluta}}<br>VAT: {{RazemVat}} PLN<br>Razem brutto: {{RazemBrutto}} {{Waluta}}</p>\n"
    "<p>Id dokumentu: {{IDENTYFIKATOR}}</p>\n";

// Seeds the operator and the print definitions of the configuration database. Each part runs only
// while its table is empty.
void SeedConfig(DbLink& db)
{
    // The operator code seeded here is the same one InitDemoCompany returns as the operator.
    if (Empty(db, "CDN.Operatorzy"))
        db.Exec("insert into CDN.Operatorzy (Ope_Kod, Ope_Nazwisko, Ope_Administrator, Ope_Nieaktywny)"
                " values ('CDNOperator', 'CDNOperator', 1, 0)");
    // Prints and sets are given explicit ids (prints 1, 22, 5 and 2; sets 1 to 3) so the link rows
    // below can name them by literal numbers. All of it is seeded only when the print table is
    // empty.
    if (Empty(db, "CDN.Wydruki")) {
        // Prints of the trade-document lists: a standard invoice print (1) in
        // the standard set, and the user prints 22 (with the related goods
        // receipts) and 5 (currency invoice) in a set of the user's own.
        const QString now = DbNowText();
        // The related-receipts print is the invoice template with one more paragraph for the list
        // mark.
        const QString withPz = QString::fromUtf8(kInvoicePrint) + "<p>Powiązane PZ: {{Lista_PZ}}</p>\n";
        // Print 1 is marked standard (Wdr_Standardowy 1). It is not a serial print, and its
        // definition is the base template.
        db.Exec("insert into CDN.Wydruki (Wdr_ID, Wdr_Standardowy, Wdr_Rodzaj, Wdr_Nazwa, Wdr_Seryjny, Wdr_Definicja,"
                " Wdr_TS_Zal, Wdr_TS_Mod) values (1, 1, 1, ?, 0, ?, ?, ?)",
                {QStringLiteral("Faktura VAT (standard)"), QString::fromUtf8(kInvoicePrint), now, now});
        // Print 22 is a user print (standard flag 0) with the extended template.
        db.Exec("insert into CDN.Wydruki (Wdr_ID, Wdr_Standardowy, Wdr_Rodzaj, Wdr_Nazwa, Wdr_Seryjny, Wdr_Definicja,"
                " Wdr_TS_Zal, Wdr_TS_Mod) values (22, 0, 1, ?, 0, ?, ?, ?)",
                {QStringLiteral("Faktura z listą PZ"), withPz, now, now});
        // Print 5 is also a user print and reuses the base template.
        db.Exec("insert into CDN.Wydruki (Wdr_ID, Wdr_Standardowy, Wdr_Rodzaj, Wdr_Nazwa, Wdr_Seryjny, Wdr_Definicja,"
                " Wdr_TS_Zal, Wdr_TS_Mod) values (5, 0, 1, ?, 0, ?, ?, ?)",
                {QStringLiteral("Faktura walutowa"), QString::fromUtf8(kInvoicePrint), now, now});
        // Set 1 is the standard one and holds print 1. Set 2 is the user's own and holds prints 22
        // and 5.
        db.Exec("insert into CDN.WdrZestawy (WdZ_ID, WdZ_Standardowy, WdZ_Rodzaj, WdZ_Nazwa) values (1, 1, 1, ?)",
                {QStringLiteral("Faktura - wydruki standardowe")});
        // Set 2 carries standard flag 0, matching its user prints.
        db.Exec("insert into CDN.WdrZestawy (WdZ_ID, WdZ_Standardowy, WdZ_Rodzaj, WdZ_Nazwa) values (2, 0, 1, ?)",
                {QStringLiteral("Wydruki własne")});
        // Both list procedures get the standard set 1 at position 1 and the user set 2 at position
        // 2.
        for (int procId : {25004, 29047}) {
            db.Exec("insert into CDN.WdrPodlaczeniaZestawow (WdPZ_Standardowy, WdPZ_ProcID, WdPZ_Lp, WdPZ_WdZID)"
                    " values (1, ?, 1, 1)", {procId});
            db.Exec("insert into CDN.WdrPodlaczeniaZestawow (WdPZ_Standardowy, WdPZ_ProcID, WdPZ_Lp, WdPZ_WdZID)"
                    " values (0, ?, 2, 2)", {procId});
        }
        // Each link row pairs a print id with a set id and a position. Print 1 sits first in set
        // 1.
        db.Exec("insert into CDN.WdrPodlaczeniaWydrukow (WdPW_Standardowy, WdPW_WdrID, WdPW_Lp, WdPW_WdZID)"
                " values (1, 1, 1, 1)");
        // Print 22 is first in set 2.
        db.Exec("insert into CDN.WdrPodlaczeniaWydrukow (WdPW_Standardowy, WdPW_WdrID, WdPW_Lp, WdPW_WdZID)"
                " values (0, 22, 1, 2)");
        // Print 5 is second in set 2.
        db.Exec("insert into CDN.WdrPodlaczeniaWydrukow (WdPW_Standardowy, WdPW_WdrID, WdPW_Lp, WdPW_WdZID)"
                " values (0, 5, 2, 2)");
        // The goods-receipt list (25023) has its standard print too: the
        // notification of a missing purchase invoice sends the PZ with it.
        db.Exec("insert into CDN.Wydruki (Wdr_ID, Wdr_Standardowy, Wdr_Rodzaj, Wdr_Nazwa, Wdr_Seryjny, Wdr_Definicja,"
                " Wdr_TS_Zal, Wdr_TS_Mod) values (2, 1, 1, ?, 0, ?, ?, ?)",
                {QStringLiteral("Przyjęcie zewnętrzne PZ (standard)"), QString::fromUtf8(kInvoicePrint), now, now});
        // Set 3 holds only the receipt list's standard print, 2.
        db.Exec("insert into CDN.WdrZestawy (WdZ_ID, WdZ_Standardowy, WdZ_Rodzaj, WdZ_Nazwa) values (3, 1, 1, ?)",
                {QStringLiteral("Przyjęcie zewnętrzne - wydruki standardowe")});
        // Procedure 25023 is linked only to set 3, as standard at position 1.
        db.Exec("insert into CDN.WdrPodlaczeniaZestawow (WdPZ_Standardowy, WdPZ_ProcID, WdPZ_Lp, WdPZ_WdZID)"
                " values (1, 25023, 1, 3)");
        // Print 2 sits first in set 3.
        db.Exec("insert into CDN.WdrPodlaczeniaWydrukow (WdPW_Standardowy, WdPW_WdrID, WdPW_Lp, WdPW_WdZID)"
                " values (1, 2, 1, 3)");
    }
}

// The company settings every company has: 1002 names the configuration database.
void SeedCompanySettings(DbLink& db, const QString& configName)
{
    // The setting row with id 1002 is written only when the settings table is empty. Its value is
    // the name passed in; ZbudujBaze passes "config".
    if (Empty(db, "CDN.SystemCDN"))
        db.Exec("insert into CDN.SystemCDN (SYS_ID, SYS_Wartosc) values (1002, ?)", {configName});
}

// A fresh company is the same every time within one process (its schema and
// seeds depend on nothing but the day), and building it costs most of a
// short test's time, above all under the sanitizers, where the tests make
// one for nearly every test. So the files of the first fresh company a
// process builds are kept and written out for the next. Only a file that
// holds all its data is kept: one with a write-ahead log beside it (a
// connection still open) is built again each time.
struct WzorFirmy {
    // The raw bytes of the configuration, archive and company files, written out unchanged by a
    // later fresh build.
    QByteArray config, archive, company;
    // The day of the build. A template is reused only on that same day, because seeded dates and
    // numbers follow the current year and month.
    QDate day;
};

// The function-local static is created once, on first call, in a thread-safe way. It guards every
// read and write of the template.
std::mutex& WzorMutex()
{
    static std::mutex m;
    return m;
}

// Empty until the first fresh build whose three files are all whole. Each later fresh build that
// is kept replaces it.
std::optional<WzorFirmy>& Wzor()
{
    static std::optional<WzorFirmy> w;
    return w;
}

// Returns the file's bytes, or nothing if a non-empty write-ahead log lies beside it or the file
// cannot be opened.
std::optional<QByteArray> CalyPlik(const QString& path)
{
    // A log with content means some committed pages may live only in the log, so the main file
    // alone would be incomplete.
    const QFileInfo wal(path + "-wal");
    if (wal.exists() && wal.size() > 0)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// The order matters. The file is created owner-only before SQLite opens it, the schema is applied
// on the opened connection, and the seeds run in one unit that is committed only after they all
// finish. The archive kind gets only its schema.
void ZbudujBaze(const QString& path, SchemaKind kind)
{
    // On a path that already exists this only narrows the mode, so ZbudujBaze also works on a file
    // kept from an earlier run.
    EnsureFile(path);
    // The DbLink and its connection live for this call only and close when it returns.
    DbLink db(SqliteConnectionString(path));
    // db.Db() opens the connection on first use. The schema must exist before any seed runs.
    ApplySchema(db.Db(), kind);
    // The unit guard covers every seed insert of this database.
    TJednostkaPracy jednostka(db.Polaczenie());
    // The company file also gets the setting that names its configuration database.
    if (kind == SchemaKind::Company) {
        SeedCompany(db);
        SeedCompanySettings(db, "config");
    } else if (kind == SchemaKind::Config) {
        SeedConfig(db);
    }
    // Commits the unit. Without this call no seeded row is committed.
    jednostka.Zatwierdz();
}

}  // namespace

// Runs the count query `check` and calls `seed` only when the count is not positive, or when no
// row comes back. Check and seed share one unit, so both are committed together when the call
// ends.
void SeedOnce(const QString& companyConnStr, const QString& check, const std::function<void(DbLink&)>& seed)
{
    DbLink db(companyConnStr);
    // The guard is created before the check, so the check sees the same transaction the seed
    // writes in.
    TJednostkaPracy jednostka(db.Polaczenie());
    // `check` must return a count in its first column; value(0).toInt() reads it.
    DbRows have = db.Exec(check);
    // A count of e.g. 3 skips the seed; 0 or no row runs it.
    if (!(have.next() && have.value(0).toInt() > 0))
        seed(db);
    // Commits even when the seed was skipped. The unit then holds only the check.
    jednostka.Zatwierdz();
}

// Adds the purchase side to a company already built. SeedPurchases returns early when the farmer
// contractor exists, so repeated calls add nothing.
void AddDemoPurchases(const DemoCompany& company)
{
    DbLink db(company.companyConnStr);
    // SeedPurchases runs entirely inside this unit.
    TJednostkaPracy jednostka(db.Polaczenie());
    SeedPurchases(db);
    jednostka.Zatwierdz();
}

// Adds three contractors known by EAN, only when none of the three codes exists yet.
void SeedChainContractors(const QString& companyConnStr)
{
    DbLink db(companyConnStr);
    TJednostkaPracy jednostka(db.Polaczenie());
    // One timestamp for the creation and modification stamps of the three rows.
    const QString now = DbDateText(QDateTime::currentDateTime());
    // The check counts all three codes together. If even one of them exists, none is added.
    DbRows stores = db.Exec("select count(*) from CDN.Kontrahenci where Knt_Kod in ('SKLEP-01', 'SKLEP-02', 'HURT-1001')");
    // The same count-and-next pattern that SeedOnce uses.
    if (stores.next() && stores.value(0).toInt() == 0) {
        // Contractors known by their EAN (the MC files and the Falcon database
        // name them so): two stores of one chain sharing a tax id, and a
        // customer of the Falcon sample database.
        struct K {
            // Plain C strings. Fields that may carry Polish letters are decoded with fromUtf8 when
            // bound.
            const char* kod; const char* nazwa; const char* ean; const char* nip; int termin;
            // The address fields. An empty string, as in the second store's unit, is bound as an
            // empty text.
            const char* ulica; const char* dom; const char* lokal; const char* kodp; const char* miasto;
        };
        // The two stores share one tax id but have different EANs and payment terms of 14 and 7
        // days.
        const K ks[] = {
            {"SKLEP-01", "Sieć Sklepów Żabka Sp. z o.o. sklep 1", "5900000001", "5252344078", 14, "Marszałkowska",
             "10", "3", "00-001", "Warszawa"},
            {"SKLEP-02", "Sieć Sklepów Żabka Sp. z o.o. sklep 2", "5900000002", "5252344078", 7, "Piotrkowska", "5",
             "", "90-001", "Łódź"},
            {"HURT-1001", "Hurtownia Spożywcza Nowak", "1001", "7740001454", 21, "Długa", "1", "", "80-001",
             "Gdańsk"},
        };
        // The tax id fills three columns: the edited, the plain and the full form.
        for (const K& k : ks)
            db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean, Knt_NipE, Knt_Nip,"
                    " Knt_NipPelny, Knt_Termin, Knt_Ulica, Knt_NrDomu, Knt_NrLokalu, Knt_KodPocztowy, Knt_Miasto,"
                    " Knt_KrajISO, Knt_PodatekVat, Knt_Finalny, Knt_TS_Zal, Knt_TS_Mod)"
                    " values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PL', 1, 0, ?, ?)",
                    {QString::fromUtf8(k.kod), QString::fromUtf8(k.nazwa), QString(k.ean), QString(k.nip),
                     QString(k.nip), QString(k.nip), k.termin, QString::fromUtf8(k.ulica), QString(k.dom),
                     QString(k.lokal), QString(k.kodp), QString::fromUtf8(k.miasto), now, now});
    }
    // Commits, whether or not rows were added.
    jednostka.Zatwierdz();
}

// Replaces each "$NAME" in `text` with the value of NAME. The map is taken by value, so adding
// YEAR changes only this copy; YEAR always becomes the current year, even if the caller passed
// one. Values are appended and not scanned again, so a "$" inside a value stays as it is.
QString SubstDemoJobText(const QString& text, QMap<QString, QString> values)
{
    // insert overwrites a YEAR key the caller may have supplied.
    values.insert("YEAR", QString::number(QDate::currentDate().year()));
    // Longer names first, so that a name never stands for the beginning of
    // another one.
    QStringList names = values.keys();
    // An empty name would match right after every "$" and replace the bare "$" with its value.
    names.removeAll(QString());
    // Sorting by length, longest first, makes the longest name win. With names "DIR" and "DIRX",
    // "$DIRX" is read as DIRX, not DIR followed by "X".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // The output grows from an empty string. Reserving the input's size suits texts whose values
    // are about as long as the marks they replace.
    QString out;
    out.reserve(text.size());
    // The scan runs character by character. Only a "$" can start a replacement.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '$') {
            // The first name in sorted order that follows the "$" is taken.
            const auto name = std::find_if(names.cbegin(), names.cend(), [&](const QString& n) {
                // mid(i + 1) views the text right after the "$" without copying it.
                return QStringView(text).mid(i + 1).startsWith(n);
            });
            // If no name matches, the "$" falls through and is copied as it is.
            if (name != names.cend()) {
                out += values.value(*name);
                // i moves to the name's last character, and the loop's ++i then steps past it. For
                // "$YEAR-x" at i = 0, i becomes 4 and then 5, where "-" is read.
                i += name->size();
                continue;
            }
        }
        // Every character not consumed by a replacement is copied unchanged, including a "$" with
        // no known name after it.
        out += text[i];
    }
    return out;
}

// With an empty directory argument, InitDemoCompany uses this folder under the local application
// data folder.
QString DefaultDemoDir()
{
    // The folder is not created here; InitDemoCompany does that with MakeOwnerOnlyPath.
    return LocalAppDataFolder() + "/optima-sim";
}

// The samples directory sits beside the demo directory, with "-samples" added to its name.
QString DemoSamplesDir(const QString& dir)
{
    // cleanPath removes a trailing slash, so "demo/" gives ".../demo-samples" and not
    // ".../demo/-samples".
    return QDir::cleanPath(QDir(dir).absolutePath()) + "-samples";
}

// Builds the connection string for a SQLite file path. A path that could break the "key=value;"
// syntax is quoted.
QString SqliteConnectionString(const QString& path)
{
    // The path is copied so the caller's text stays unchanged when it is quoted.
    QString v = path;
    // Quoting is applied when the path has a ";", a quote or an apostrophe, or leading or trailing
    // space. Inner double quotes are doubled: a"b becomes "a""b", and a;b becomes "a;b".
    if (v.contains(';') || v.contains('"') || v.contains('\'') || v != v.trimmed())
        v = '"' + QString(v).replace("\"", "\"\"") + '"';
    // The trailing ";" ends the Data Source value.
    return "Provider=QZSQLite;Data Source=" + v + ";";
}

// Prepares the demo directory and its three databases and returns the paths and connection
// strings. With `fresh` set, old files are removed and rebuilt, or copied from the template kept
// today. Otherwise the build runs over whatever files exist, seeding only tables that are empty.
DemoCompany InitDemoCompany(const QString& dirIn, bool fresh)
{
    // The fields are filled step by step; the last ones are fixed values.
    DemoCompany c;
    // An empty argument falls back to DefaultDemoDir.
    c.dir = dirIn.isEmpty() ? DefaultDemoDir() : dirIn;
    // If the owner-only directory cannot be made, an input/output error is thrown before any file
    // is touched.
    if (!MakeOwnerOnlyPath(c.dir))
        throw QzError("Nie można utworzyć folderu: " + c.dir, "EInOutError");
    // The absolute form is taken after the directory exists. All three file paths derive from it.
    c.dir = QDir(c.dir).absolutePath();
    // Fixed file names inside the directory.
    c.companyPath = c.dir + "/company.db";
    c.configPath = c.dir + "/config.db";
    // The empty suffix removes the database itself. The others remove its log, shared-memory index
    // and rollback journal, so nothing of an old file is left to pair with the new one.
    if (fresh) {
        // The write-ahead log and its index belong to the old file.
        for (const QString& f : {c.companyPath, c.configPath})
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(f + QLatin1String(suffix));
    }
    // The archive follows the same fixed naming.
    c.archivePath = c.dir + "/cdn_wydruki.db";
    // Its files are removed the same way when `fresh` is set.
    if (fresh)
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(c.archivePath + QLatin1String(suffix));
    // Set only when all three template files were written.
    bool zWzoru = false;
    // Only a fresh build reads the template.
    if (fresh) {
        // The lock keeps another thread from replacing the template while it is written out.
        std::lock_guard lock(WzorMutex());
        const std::optional<WzorFirmy>& w = Wzor();
        // A template from another day is skipped, because its seeded dates would differ.
        if (w && w->day == QDate::currentDate()) {
            // && stops at the first failed write. Then all three files are removed, so the build
            // below starts from no files instead of chmod-ing a partly written one in EnsureFile.
            zWzoru = WriteOwnerOnlyFile(c.configPath, w->config) && WriteOwnerOnlyFile(c.archivePath, w->archive) &&
                     WriteOwnerOnlyFile(c.companyPath, w->company);
            // The removal covers all three paths, whichever write failed.
            if (!zWzoru)
                for (const QString& f : {c.companyPath, c.configPath, c.archivePath})
                    QFile::remove(f);
        }
    }
    // Without a template each database is built. The configuration and archive files come first,
    // as the comment below requires.
    if (!zWzoru) {
        // The neighbours first: the company file attaches them when it opens.
        ZbudujBaze(c.configPath, SchemaKind::Config);
        // The archive gets its schema only.
        ZbudujBaze(c.archivePath, SchemaKind::Archive);
        // The company is built last, with its seeds and its setting naming "config".
        ZbudujBaze(c.companyPath, SchemaKind::Company);
        // Only a fresh build is kept as the template.
        if (fresh) {
            // The template is replaced under the same lock that guards the reads above.
            std::lock_guard lock(WzorMutex());
            // Each file is read whole, unless a non-empty log lies beside it.
            std::optional<QByteArray> config = CalyPlik(c.configPath), archive = CalyPlik(c.archivePath),
                                      company = CalyPlik(c.companyPath);
            // The template is stored only when all three reads succeeded, stamped with today. A
            // concurrent fresh build may replace it; the last one stored wins.
            if (config && archive && company)
                Wzor() = WzorFirmy{*config, *archive, *company, QDate::currentDate()};
        }
    }
    // Both strings are quoted as needed by SqliteConnectionString.
    c.companyConnStr = SqliteConnectionString(c.companyPath);
    c.configConnStr = SqliteConnectionString(c.configPath);
    // Fixed server, database and operator values for the demo.
    c.server = "localhost";
    c.database = "company";
    c.operatorCode = "CDNOperator";
    // The caller gets the paths and connection strings of the files just built or copied.
    return c;
}

// Adds four customers, seven trade documents and one relation between two of them. It runs only
// while no KLIENT-PL contractor exists.
void SeedDemoDocuments(const DemoCompany& c)
{
    // The marker is the first contractor the seed inserts, so check and seed stay in step.
    SeedOnce(c.companyConnStr, "select count(*) from CDN.Kontrahenci where Knt_Kod = 'KLIENT-PL'", [&](DbLink& db) {
        // One timestamp text for the stamps of every row below.
        const QString now = DbNowText();
        // The mark of a document sent by e-mail.
        db.Exec("insert into CDN.DefAtrybuty (DeA_Kod, DeA_Nazwa, DeA_Typ, DeA_Format) values ('WYSLANO_EML', ?, 4, 1)",
                {QStringLiteral("Dokument wysłany e-mailem")});
        // One customer as plain strings plus the export kind, which is bound to Knt_Export.
        struct Knt {
            const char* kod;
            const char* nazwa;
            const char* email;
            int export_;
            const char* kraj;
            const char* nip;
            const char* miasto;
        };
        // The four customers differ in export kind (0, 3, 1), country and e-mail. The last one has
        // no e-mail address.
        const Knt knts[] = {
            {"KLIENT-PL", "Klient Krajowy Sp. z o.o.", "biuro@klient-pl.example", 0, "PL", "5260250274", "Łódź"},
            {"KLIENT-UE", "EU Kunde GmbH", "rechnung@kunde-ue.example", 3, "DE", "DE811128135", "Berlin"},
            {"KLIENT-POZAUE", "Overseas Buyer Ltd", "invoices@buyer.example", 1, "US", "", "Boston"},
            {"KLIENT-BEZMAILA", "Hurtownia Bez Adresu", "", 0, "PL", "7740001454", "Płock"},
        };
        // Contractor ids by code, read from each insert's row id, so the documents can name their
        // contractor by code.
        QHash<QString, qint64> ids;
        // Each contractor is inserted with street "ul. Główna", house number 1 and one postal
        // code.
        for (const Knt& k : knts) {
            DbRows r = db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Email, Knt_Export,"
                               " Knt_KrajISO, Knt_Nip, Knt_Miasto, Knt_Ulica, Knt_NrDomu, Knt_KodPocztowy, Knt_TS_Zal,"
                               " Knt_TS_Mod) values (1, ?, ?, ?, ?, ?, ?, ?, ?, '1', '00-001', ?, ?)",
                               {QString::fromUtf8(k.kod), QString::fromUtf8(k.nazwa), QString::fromUtf8(k.email),
                                k.export_, QString::fromUtf8(k.kraj), QString::fromUtf8(k.nip),
                                QString::fromUtf8(k.miasto), QStringLiteral("ul. Główna"), now, now});
            // lastInsertId gives the inserted row's id; it comes back null only when the insert
            // reported none.
            ids.insert(QString::fromUtf8(k.kod), r.lastInsertId().toLongLong());
        }
        // One trade document. netto and vat are in the document's own currency.
        struct Dok {
            int typ;
            const char* numer;
            const char* knt;
            const char* waluta;
            double netto;
            double vat;
            QDate data;
        };
        // Five sales documents, one purchase and one goods receipt. Two euro documents have VAT
        // 0.00.
        const Dok doks[] = {
            {302, "FA/1/2024", "KLIENT-PL", "PLN", 1000.00, 230.00, QDate(2024, 3, 5)},
            {302, "FA/2/2024", "KLIENT-PL", "PLN", 500.00, 0.00, QDate(2024, 3, 6)},
            {302, "FA/3/2024", "KLIENT-UE", "EUR", 800.00, 0.00, QDate(2024, 3, 7)},
            {302, "FA/4/2024", "KLIENT-POZAUE", "EUR", 1200.00, 0.00, QDate(2024, 3, 8)},
            {302, "FA/5/2024", "KLIENT-BEZMAILA", "PLN", 100.00, 23.00, QDate(2024, 3, 9)},
            {301, "FZ/1/2024", "KLIENT-PL", "PLN", 300.00, 69.00, QDate(2024, 3, 4)},
            {307, "PZ/1/2024", "KLIENT-PL", "PLN", 300.00, 69.00, QDate(2024, 3, 3)},
        };
        // Document ids by number, used for the relation inserted after the loop.
        QHash<QString, qint64> dokIds;
        // One document and one position per entry, in order.
        for (const Dok& d : doks) {
            // The document date is written as the midnight text of that day.
            const QString data = DbDateText(d.data);
            // A document in euro at the NBP rate of the day before it (4.30),
            // its PLN totals at that rate.
            const bool pln = QString::fromUtf8(d.waluta) == QLatin1String("PLN");
            // The rate is 1.0 for PLN and 4.3 for euro.
            const double kurs = pln ? 1.0 : 4.3;
            // The PLN totals are the currency amounts times the rate, rounded to hundredths:
            // 800.00 × 4.3 gives 3440.00. TrN_Rodzaj is the type times 1000, so 302 gives 302000.
            // The rate type subquery matches only when the bound flag is 0, so a PLN document gets
            // NULL and a euro one the id of the listed rate type. The rate date is the day before
            // the document for euro and null for PLN. The contractor id is bound three times:
            // supplier, recipient and the name lookup.
            DbRows r = db.Exec(
                "insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_NumerPelny, TrN_DataDok, TrN_DataWys,"
                " TrN_DataOpe, TrN_PodmiotTyp, TrN_PodID, TrN_OdbID, TrN_PodNazwa1, TrN_RazemNetto, TrN_RazemVat,"
                " TrN_RazemBrutto, TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Waluta, TrN_KursL, TrN_WKuId, TrN_DataKur,"
                " TrN_TS_Zal, TrN_TS_Mod)"
                " values (?, ?, ?, ?, ?, ?, 1, ?, ?, (select Knt_Nazwa1 from CDN.Kontrahenci where Knt_KntId = ?),"
                " ?, ?, ?, ?, ?, ?, ?, (select WKu_WKuID from CDN.TypyKursowWalut where WKu_Symbol = 'NBP' and ? = 0),"
                " ?, ?, ?)",
                {d.typ, d.typ * 1000, QString::fromUtf8(d.numer), data, data, data, ids.value(d.knt),
                 ids.value(d.knt), ids.value(d.knt), std::round(d.netto * kurs * 100) / 100,
                 std::round(d.vat * kurs * 100) / 100, std::round((d.netto + d.vat) * kurs * 100) / 100, d.netto,
                 d.netto + d.vat, QString::fromUtf8(d.waluta), kurs, pln ? 1 : 0,
                 pln ? QVariant() : QVariant(DbDateText(d.data.addDays(-1))), now, now});
            // The new document's id, for its position and for the number-to-id map.
            const qint64 id = r.lastInsertId().toLongLong();
            // Keyed by the document number as text.
            dokIds.insert(QString::fromUtf8(d.numer), id);
            // One service position per document. Its rate is 100 × vat / netto, so 230 on 1000
            // gives 23.0; a zero net amount gives 0 instead of dividing by zero.
            db.Exec("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrKod, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc, TrE_Cena0,"
                    " TrE_CenaT, TrE_Stawka, TrE_WartoscNetto, TrE_WartoscBrutto) values (?, 1, 'USLUGA', ?, 'szt',"
                    " 1, ?, ?, ?, ?, ?)",
                    {id, QStringLiteral("Usługa serwisowa"), d.netto, d.netto, d.netto > 0 ? 100.0 * d.vat / d.netto : 0.0,
                     d.netto, d.netto + d.vat});
        }
        // The purchase invoice and its goods receipt are related.
        db.Exec("insert into CDN.DokRelacje (DoR_ParentTyp, DoR_ParentId, DoR_DokumentTyp, DoR_DokumentId, DoR_Flaga)"
                " values (301, ?, 307, ?, 0)",
                {dokIds.value("FZ/1/2024"), dokIds.value("PZ/1/2024")});
    });
}

// Adds two contractors and a chart of accounts to the newest period, and EUR if missing. It runs
// only while no GOSC-HOTEL contractor exists.
void SeedDemoPostings(const DemoCompany& c)
{
    // The marker is the first contractor inserted below.
    SeedOnce(c.companyConnStr, "select count(*) from CDN.Kontrahenci where Knt_Kod = 'GOSC-HOTEL'", [&](DbLink& db) {
        // One timestamp for both contractors.
        const QString now = DbNowText();
        // The newest period. All accounts below belong to it.
        DbRows y = db.Exec("select max(OOb_OObID) from CDN.OkresyObrach");
        // Falls back to 1 only when no row is read. A null max gives 0.
        const qint64 oob = y.next() ? y.value(0).toLongLong() : 1;
        // Contractors of the hotel and production postings: an 8-character
        // code of the hotel system and a 13-digit EAN, each with a tax id.
        struct Knt {
            // Code, name, EAN and tax id of one contractor.
            const char* kod;
            const char* nazwa;
            const char* ean;
            const char* nip;
        };
        // The hotel code is 8 characters long and the other EAN 13 digits, as the comment above
        // describes.
        const Knt knts[] = {
            {"GOSC-HOTEL", "Gość Hotelowy Sp. z o.o.", "10000001", "1130001234"},
            {"BIURO-PODROZY", "Biuro Podróży Żagiel", "5900000000017", "6770004563"},
        };
        // The ids come in the same order as `knts`, so knts[i] and kntIds[i] always describe one
        // contractor.
        QList<qint64> kntIds;
        // Each tax id is bound into both the edited and the plain column.
        for (const Knt& k : knts) {
            DbRows r = db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean, Knt_NipE, Knt_Nip,"
                               " Knt_PodatekVat, Knt_KrajISO, Knt_TS_Zal, Knt_TS_Mod) values (1, ?, ?, ?, ?, ?, 1, 'PL', ?, ?)",
                               {QString::fromUtf8(k.kod), QString::fromUtf8(k.nazwa), QString::fromUtf8(k.ean),
                                QString::fromUtf8(k.nip), QString::fromUtf8(k.nip), now, now});
            // The id read from the insert.
            kntIds << r.lastInsertId().toLongLong();
        }
        // Inserts one account in the period and returns its row id. par is the parent account's
        // id, and slTyp with slId name a dictionary entry.
        auto konto = [&](const QString& numer, const QString& nazwa, const QVariant& par, int slTyp,
                         const QVariant& slId) {
            // Every column is bound, including a null parent and a null dictionary id.
            DbRows r = db.Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa, Acc_ParId, Acc_SlownikTyp,"
                               " Acc_SlownikId) values (?, ?, ?, ?, ?, ?)",
                               {oob, numer, nazwa, par, slTyp, slId});
            // Parent accounts pass this id on to their sub-accounts.
            return r.lastInsertId().toLongLong();
        };
        // A null value typed as qlonglong, used for "no parent" and "no dictionary entry".
        const QVariant none(QMetaType::fromType<qlonglong>());
        // Parent accounts with the contractors' dictionary sub-accounts.
        for (const char* parent : {"201", "303"}) {
            // The parent's number as a QString, compared below to pick its name.
            const QString p = QString::fromLatin1(parent);
            // A parent account with no parent of its own and dictionary type 0.
            const qint64 id = konto(p, p == "201" ? QStringLiteral("Rozrachunki z odbiorcami")
                                                  : QStringLiteral("Rozliczenie zakupu"),
                                    none, 0, none);
            // Sub-accounts "201-1" and "201-2" (and "303-1", "303-2") point at the parent. They
            // have dictionary type 1 and the i-th contractor's id.
            for (int i = 0; i < kntIds.size(); ++i)
                konto(p + "-" + QString::number(i + 1), QString::fromUtf8(knts[i].nazwa), id, 1, kntIds[i]);
        }
        // Closing and production accounts, and the hotel system's ledger accounts.
        const QList<QPair<QString, QString>> konta = {
            {"243-04", "Produkcja w toku"},       {"243-02", "Magazyn surowców"},
            {"243-99", "Produkcja - strefa"},    {"735", "Magazyn wyrobów gotowych"},
            {"739", "Wyroby gotowe - strefa"},  {"700-01", "Przychody - noclegi"},
            {"700-02", "Przychody - gastronomia"}, {"221", "Rozrachunki z urzędem skarbowym - VAT"},
            {"100", "Kasa"}};
        // The remaining accounts have no parent and no dictionary entry.
        for (const auto& [numer, nazwa] : konta)
            konto(numer, nazwa, none, 0, none);
        // SeedCompany adds EUR only when the currency table was empty, so it is checked again
        // here.
        DbRows eur = db.Exec("select count(*) from CDN.Waluty where WNa_Symbol = 'EUR'");
        // Added only when no EUR row exists.
        if (eur.next() && eur.value(0).toInt() == 0)
            db.Exec("insert into CDN.Waluty (WNa_Symbol, WNa_Nazwa) values ('EUR', 'euro')");
    });
}

// Adds attributes, a supplier, stock and an invoice in the buffer with two positions. It runs only
// while no HURTOWNIA-KAWY contractor exists.
void SeedDemoPozycje(const DemoCompany& c)
{
    // The marker contractor is inserted below without a guard; SeedOnce's check is what keeps it
    // unique.
    SeedOnce(c.companyConnStr, "select count(*) from CDN.Kontrahenci where Knt_Kod = 'HURTOWNIA-KAWY'", [&](DbLink& db) {
        // One timestamp, bound three times in the invoice.
        const QString now = DbNowText();
        // The delivery feature of the positions and the goods code a supplier uses.
        db.Exec("insert into CDN.DefAtrybuty (DeA_Kod, DeA_Nazwa, DeA_Typ, DeA_Zalezny) select 'CECHA1', ?, 1, 0"
                " where not exists (select 1 from CDN.DefAtrybuty where DeA_Kod = 'CECHA1')",
                {QStringLiteral("Partia dostawy")});
        // Inserted only when no attribute has this code yet, so it coexists with other seeds that
        // define attributes.
        db.Exec("insert into CDN.DefAtrybuty (DeA_Kod, DeA_Nazwa, DeA_Typ, DeA_Zalezny) select 'KOD_U_KONTRAHENTA', ?, 1, 1"
                " where not exists (select 1 from CDN.DefAtrybuty where DeA_Kod = 'KOD_U_KONTRAHENTA')",
                {QStringLiteral("Kod towaru u kontrahenta")});
        // The supplier whose id the subqueries below look up by code.
        db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_KrajISO, Knt_PodatekVat)"
                " values (1, 'HURTOWNIA-KAWY', ?, 'PL', 1)",
                {QStringLiteral("Hurtownia Kawy Sp. z o.o.")});
        // A subquery pasted into SQL text. It takes no parameter.
        const QString knt = "(select Knt_KntId from CDN.Kontrahenci where Knt_Kod = 'HURTOWNIA-KAWY')";
        // A subquery with one "?". Every statement that pastes it binds the goods code at that
        // position.
        const QString twr = "(select Twr_TwrId from CDN.Towary where Twr_Kod = ?)";
        // Attaches the supplier-code attribute to HERB100 with an empty general value. No row is
        // inserted if either the attribute or the good is missing.
        db.Exec("insert into CDN.TwrAtrybuty (TwA_DeAId, TwA_TwrId, TwA_Zalezny, TwA_WartoscTxt) select DeA_DeAId, " +
                    twr + ", 1, '' from CDN.DefAtrybuty where DeA_Kod = 'KOD_U_KONTRAHENTA'",
                {QStringLiteral("HERB100")});
        // Gives that attribute its value for the supplier. max(TwA_TwAId) takes the highest
        // attribute row, the one inserted just above.
        db.Exec("insert into CDN.TwrKntAtrybuty (TKA_TwAId, TKA_PodmiotTyp, TKA_PodmiotId, TKA_WartoscTxt)"
                " select max(TwA_TwAId), 1, " + knt + ", 'HK-HERBATA' from CDN.TwrAtrybuty");
        // Stock in the main warehouse (one quantity with a fractional part, one sold out).
        const QList<QPair<QString, double>> stany = {{"KAWA250", 12}, {"HERB100", 5.5}, {"CUKIER1", 0}};
        // The goods code fills the subquery's "?" and the quantity the next one, so each pair
        // binds in the order {code, quantity}.
        for (const auto& st : stany)
            db.Exec("insert into CDN.TwrZasoby (TwZ_TwrId, TwZ_MagId, TwZ_Ilosc) select " + twr +
                        ", Mag_MagId, ? from CDN.Magazyny where Mag_Symbol = 'MAGAZYN'",
                    {st.first, st.second});
        // A sales invoice in the buffer to add positions to and to discount.
        db.Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_TypNB, TrN_Bufor, TrN_NumerPelny,"
                " TrN_DataDok, TrN_PodID, TrN_OdbID, TrN_PodNazwa1, TrN_Waluta, TrN_RazemNetto, TrN_RazemBrutto,"
                " TrN_RazemVat, TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_TS_Zal, TrN_TS_Mod) select 302, 302000, 1, 1,"
                " 'FA/BUFOR/1', ?, Knt_KntId, Knt_KntId, Knt_Nazwa1, 'PLN', 40, 49.2, 9.2, 40, 49.2, ?, ?"
                " from CDN.Kontrahenci where Knt_Kod = 'HURTOWNIA-KAWY'",
                {now, now, now});
        // The cross join with the good's filter and group by leaves one row with the highest
        // document id, the buffer invoice just inserted. Its first position is 1 × 20 net, 24.6
        // gross at rate 23.
        db.Exec("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrId, TrE_TwrKod, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc,"
                " TrE_Cena0, TrE_CenaT, TrE_Stawka, TrE_WartoscNetto, TrE_WartoscBrutto)"
                " select max(TrN_TrNID), 1, Twr_TwrId, Twr_Kod, Twr_Nazwa, Twr_Jm, 1, 20, 20, 23, 20, 24.6"
                " from CDN.TraNag, CDN.Towary where Twr_Kod = 'KAWA250' group by Twr_TwrId");
        // The second position is 2 × 10, which also gives 20 net and 24.6 gross. Together with the
        // first that makes the header's 40 net, 9.2 VAT and 49.2 gross.
        db.Exec("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrId, TrE_TwrKod, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc,"
                " TrE_Cena0, TrE_CenaT, TrE_Stawka, TrE_WartoscNetto, TrE_WartoscBrutto)"
                " select max(TrN_TrNID), 2, Twr_TwrId, Twr_Kod, Twr_Nazwa, Twr_Jm, 2, 10, 10, 23, 20, 24.6"
                " from CDN.TraNag, CDN.Towary where Twr_Kod = 'HERB100' group by Twr_TwrId");
    });
}

}  // namespace erp

namespace erp {

// Adds list-tool data: four attributes, two OBD documents and a file for the first, two groups, a
// position attribute naming a certificate, and three goods issues. It runs only while no OBDID
// attribute exists.
void SeedDemoListTools(const DemoCompany& c)
{
    // The marker is the OBDID attribute, one of the four inserted below.
    SeedOnce(c.companyConnStr, "select count(*) from CDN.DefAtrybuty where DeA_Kod = 'OBDID'", [&](DbLink& db) {
        // The modification stamp of the goods issues.
        const QString now = DbNowText();
        // Each attribute is stored with a code, a name and a type (4 or 1), all with format 1.
        const QList<std::tuple<QString, QString, int>> defs = {
            {"SKAN_CZAS", "Czas skanowania WZ", 4}, {"SKAN_ID", "Operator skanujący WZ", 4},
            {"OBDID", "Dokument OBD", 1}, {"CECHA1", "Cecha towaru", 1}};
        // The attributes are inserted without a duplicate check.
        for (const auto& [kod, nazwa, typ] : defs)
            db.Exec("insert into CDN.DefAtrybuty (DeA_Kod, DeA_Nazwa, DeA_Typ, DeA_Format) values (?, ?, ?, 1)",
                    {kod, nazwa, typ});
        // The first OBD document carries a foreign number. Its id is read from the insert.
        DbRows r = db.Exec("insert into CDN.DokNag (DoN_Typ, DoN_NumerPelny, DoN_NumerObcy, DoN_DataDok, DoN_Dotyczy,"
                           " DoN_Tytul) values (1, 'OBD/1/2024', 'AT-17/2024', ?, ?, ?)",
                           {DbDateText(QDate(2024, 3, 1)), QStringLiteral("KAWA250"),
                            QStringLiteral("Atest jakości kawy")});
        // The id links the attached file row below.
        const qint64 obd1 = r.lastInsertId().toLongLong();
        // The file row repeats the document's date.
        db.Exec("insert into CDN.DokNagPliki (DnP_DoNID, DnP_DataDok, DnP_Typ, DnP_NazwaPliku, DnP_Sciezka)"
                " values (?, ?, 1, 'atest_kawa.pdf', '/srv/obd/2024/')",
                {obd1, DbDateText(QDate(2024, 3, 1))});
        // The second OBD document has an empty foreign number. A position attribute names it by
        // its full number.
        db.Exec("insert into CDN.DokNag (DoN_Typ, DoN_NumerPelny, DoN_NumerObcy, DoN_DataDok, DoN_Dotyczy, DoN_Tytul)"
                " values (1, 'OBD/2/2024', '', ?, ?, ?)",
                {DbDateText(QDate(2024, 3, 2)), QStringLiteral("HERB100"), QStringLiteral("Certyfikat herbaty")});
        // A group of type 31.
        db.Exec("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (31, 'HURTOWNIE')");
        // A goods group with the given type and number fields, and parent 0.
        db.Exec("insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod, TwG_Nazwa)"
                " values (-16, 1001, 0, 'SPOZYWCZE', ?)",
                {QStringLiteral("Artykuły spożywcze")});
        // The certificate of the tea sold on FA/2/2024 named in its position's
        // attribute, for the window that relates a document to the OBD
        // documents of its positions.
        db.Exec("insert into CDN.TraElemAtr (TEA_TrEId, TEA_Kod, TEA_Wartosc) select TrE_TrEID, 'OBDID', 'OBD/2/2024'"
                " from CDN.TraElem join CDN.TraNag on TrN_TrNID = TrE_TrNId where TrN_NumerPelny = 'FA/2/2024'");
        // The lowest contractor id, or a null variant if no row is read. All three goods issues
        // use it.
        DbRows knt = db.Exec("select min(Knt_KntId) from CDN.Kontrahenci");
        const QVariant kntId = knt.next() ? knt.value(0) : QVariant();
        // Three issues. The first two sit in the buffer (1) and the third does not (0).
        const QList<QPair<QString, int>> wz = {{"WZ/1/2024", 1}, {"WZ/2/2024", 1}, {"WZ/3/2024", 0}};
        // Day of the month for the first issue. It grows by one per issue, giving the 10th, 11th
        // and 12th.
        int day = 10;
        for (const auto& [numer, bufor] : wz) {
            // The document, issue and operation dates are all that day's midnight.
            const QString data = DbDateText(QDate(2024, 3, day));
            // The creation stamp is 08:00 of the same day; the modification stamp is the time of
            // seeding.
            const QString ts = DbDateText(QDateTime(QDate(2024, 3, day), QTime(8, 0)));
            ++day;
            // Each issue has type 306, kind 306000 and subject type 1.
            db.Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_Bufor, TrN_NumerPelny, TrN_DataDok,"
                    " TrN_DataWys, TrN_DataOpe, TrN_PodmiotTyp, TrN_PodID, TrN_TS_Zal, TrN_TS_Mod)"
                    " values (306, 306000, ?, ?, ?, ?, ?, 1, ?, ?, ?)",
                    {bufor, numer, data, data, data, kntId, ts, now});
        }
    });
}

}  // namespace erp
