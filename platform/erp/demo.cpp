#include "platform/erp/demo.h"

#include "common/core/globals.h"
#include "common/core/qzerror.h"
#include "platform/erp/dblink.h"
#include "platform/erp/schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace erp {
namespace {

void EnsureFile(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw QzError("Nie można utworzyć pliku bazy danych: " + path + " (" + f.errorString() + ")", "EInOutError");
}

bool Empty(DbLink& db, const QString& table)
{
    DbRows q = db.Exec("select count(*) from " + table);
    return q.next() && q.value(0).toInt() == 0;
}

void SeedCompany(DbLink& db)
{
    const QString now = DbDateText(QDateTime::currentDateTime());
    if (Empty(db, "CDN.Kontrahenci"))
        db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_KrajISO, Knt_PodatekVat,"
                " Knt_Finalny, Knt_TS_Zal, Knt_TS_Mod) values (1, ?, ?, 'PL', 0, 1, ?, ?)",
                {QStringLiteral("!NIEOKREŚLONY!"), QStringLiteral("!NIEOKREŚLONY!"), now, now});
    if (Empty(db, "CDN.FormyPlatnosci")) {
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values (?, 1, 0)",
                {QStringLiteral("gotówka")});
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values (?, 2, 14)",
                {QStringLiteral("przelew")});
    }
    if (Empty(db, "CDN.Magazyny"))
        db.Exec("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values (?, ?, 1, 0)",
                {QStringLiteral("MAGAZYN"), QStringLiteral("Magazyn główny")});
    if (Empty(db, "CDN.OkresyObrach")) {
        const int y = QDate::currentDate().year();
        db.Exec("insert into CDN.OkresyObrach (OOb_Symbol, OOb_Nazwa, OOb_DataOtw, OOb_DataZam, OOb_Zamkniety)"
                " values (?, ?, ?, ?, 0)",
                {QString::number(y), "Rok obrachunkowy " + QString::number(y),
                 DbDateText(QDateTime(QDate(y, 1, 1), QTime(0, 0))),
                 DbDateText(QDateTime(QDate(y, 12, 31), QTime(0, 0)))});
        DbRows q = db.Exec("select max(OOb_OObID) from CDN.OkresyObrach");
        const qint64 oob = q.next() ? q.value(0).toLongLong() : 1;
        const QList<QPair<QString, QString>> journals = {
            {"ZAK", "Zakupy"}, {"SPR", "Sprzedaż"}, {"KAS", "Kasa"}, {"BNK", "Bank"}, {"INNE", "Inne"}};
        for (const auto& [sym, name] : journals)
            db.Exec("insert into CDN.Dzienniki (Dzi_OObId, Dzi_Symbol, Dzi_Nazwa) values (?, ?, ?)", {oob, sym, name});
    }
    if (Empty(db, "CDN.KodyJPKV7")) {
        // Kinds: 1 procedures and document marks, 2 goods and services groups.
        QList<QPair<QString, int>> codes = {{"FP", 1},  {"MPP", 1}, {"SW", 1},  {"EE", 1},  {"TP", 1},
                                            {"TT_WNT", 1}, {"TT_D", 1}, {"MR_T", 1}, {"MR_UZ", 1}, {"I_42", 1},
                                            {"I_63", 1}, {"B_SPV", 1}, {"B_SPV_DOSTAWA", 1}, {"B_MPV_PROWIZJA", 1},
                                            {"RO", 1},  {"WEW", 1}, {"MK", 1},  {"VAT_RR", 1}};
        for (int g = 1; g <= 13; ++g)
            codes << qMakePair(QString("GTU_%1").arg(g, 2, 10, QChar('0')), 2);
        for (const auto& [kod, rodzaj] : codes)
            db.Exec("insert into CDN.KodyJPKV7 (KV7_Kod, KV7_Rodzaj, KV7_Opis) values (?, ?, ?)", {kod, rodzaj, kod});
    }
    if (Empty(db, "CDN.Waluty"))
        db.Exec("insert into CDN.Waluty (WNa_Symbol, WNa_Nazwa) values ('PLN', ?)", {QStringLiteral("złoty polski")});
    if (Empty(db, "CDN.BnkNazwy"))
        db.Exec("insert into CDN.BnkNazwy (BNa_PodmiotTyp, BNa_Akronim, BNa_Nazwa1, BNa_Nazwa2, BNa_Kraj, BNa_Ulica,"
                " BNa_NrDomu, BNa_Miasto, BNa_KodPocztowy, BNa_Poczta) values (2, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {QStringLiteral("MBANK"), QStringLiteral("mBank S.A."), QStringLiteral("Bankowość Firmowa"),
                 QStringLiteral("Polska"), QStringLiteral("Prosta"), QStringLiteral("18"),
                 QStringLiteral("Warszawa"), QStringLiteral("00-850"), QStringLiteral("Warszawa")});
    if (Empty(db, "CDN.Urzedy")) {
        db.Exec("insert into CDN.Urzedy (Urz_PodmiotTyp, Urz_Akronim, Urz_Nazwa1, Urz_Nazwa2, Urz_Kraj, Urz_Ulica,"
                " Urz_NrDomu, Urz_Miasto, Urz_KodPocztowy, Urz_Poczta) values (5, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {QStringLiteral("US-WAW"), QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście"),
                 QStringLiteral("Drugi Urząd Skarbowy"), QStringLiteral("Polska"), QStringLiteral("Lindleya"),
                 QStringLiteral("14"), QStringLiteral("Warszawa"), QStringLiteral("02-013"),
                 QStringLiteral("Warszawa")});
        db.Exec("insert into CDN.UrzRachunki (URa_UrzId, URa_Lp, URa_RachunekNr, URa_RachunekNr0, URa_IBAN)"
                " values (1, 1, ?, ?, 0)",
                {QStringLiteral("29 1010 1010 0165 9922 2300 0000"), QStringLiteral("29101010100165992223000000")});
    }
    if (Empty(db, "CDN.DokDefinicje")) {
        // Receipts (KP) and payments (KW) of cash/bank records.
        db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa, DDf_KierunekOrg, DDf_Nieaktywna,"
                " DDf_Numeracja) values ('KP', ?, 201, 1, 0, '@symbol/@numerek/@rejestr/@rok_kal')",
                {QStringLiteral("Kasa przyjmie")});
        db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa, DDf_KierunekOrg, DDf_Nieaktywna,"
                " DDf_Numeracja) values ('KW', ?, 202, -1, 0, '@symbol/@numerek/@rejestr/@rok_kal')",
                {QStringLiteral("Kasa wypłaci")});
    }
    if (Empty(db, "CDN.BnkRachunki")) {
        db.Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta, BRa_RachunekNr, BRa_BNaID,"
                " BRa_KursNumer, BRa_KursL, BRa_KursM) values ('BANK', ?, 2, 'PLN', ?, 1, 0, 1, 1)",
                {QStringLiteral("Rachunek bieżący"), QStringLiteral("12 1140 2004 0000 3102 7654 3210")});
        // An open report of the current month on that account.
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        db.Exec("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam, BRp_Zamkniety,"
                " BRp_TS_Zal, BRp_TS_Mod) values (1, ?, ?, ?, 0, ?, ?)",
                {QString("RB/%1/BANK/%2").arg(today.month(), 2, 10, QChar('0')).arg(today.year()),
                 DbDateText(first), DbDateText(first.addMonths(1).addDays(-1)), now, now});
    }
    if (Empty(db, "CDN.VatNag")) {
        // The demo's VAT registers: one entry each makes them appear in the register lists.
        const QString d = DbDateText(QDateTime(QDate::currentDate(), QTime(0, 0)));
        const QList<QPair<QString, int>> regs = {{"ZAKUP", 1}, {"SPRZEDAŻ", 2}};
        for (const auto& [rej, typ] : regs)
            db.Exec("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_IdentKsieg, VaN_DataWys,"
                    " VaN_DataOpe, VaN_DataZap, VaN_PodmiotTyp, VaN_PodID, VaN_KntNazwa1, VaN_TS_Zal, VaN_TS_Mod)"
                    " values (?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?)",
                    {typ, rej, "BO/" + rej, rej + "/1/" + QString::number(QDate::currentDate().year()), d, d, d,
                     QStringLiteral("!NIEOKREŚLONY!"), now, now});
    }
}

void SeedConfig(DbLink& db)
{
    if (Empty(db, "CDN.Operatorzy"))
        db.Exec("insert into CDN.Operatorzy (Ope_Kod, Ope_Nazwisko, Ope_Administrator, Ope_Nieaktywny)"
                " values ('CDNOperator', 'CDNOperator', 1, 0)");
}

void Build(const QString& path, SchemaKind kind)
{
    EnsureFile(path);
    DbLink db(SqliteConnectionString(path));
    ApplySchema(db.Db(), kind);
    db.Begin();
    try {
        if (kind == SchemaKind::Company)
            SeedCompany(db);
        else
            SeedConfig(db);
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

}  // namespace

QString DefaultDemoDir()
{
    return LocalAppDataFolder() + "/optima-sim";
}

QString SqliteConnectionString(const QString& path)
{
    QString v = path;
    if (v.contains(';') || v.contains('"') || v.contains('\'') || v != v.trimmed())
        v = '"' + QString(v).replace("\"", "\"\"") + '"';
    return "Provider=QZSQLite;Data Source=" + v + ";";
}

DemoCompany InitDemoCompany(const QString& dirIn, bool fresh)
{
    DemoCompany c;
    c.dir = dirIn.isEmpty() ? DefaultDemoDir() : dirIn;
    if (!QDir().mkpath(c.dir))
        throw QzError("Nie można utworzyć folderu: " + c.dir, "EInOutError");
    c.dir = QDir(c.dir).absolutePath();
    c.companyPath = c.dir + "/company.db";
    c.configPath = c.dir + "/config.db";
    if (fresh) {
        // The write-ahead log and its index belong to the old file.
        for (const QString& f : {c.companyPath, c.configPath})
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(f + QLatin1String(suffix));
    }
    Build(c.companyPath, SchemaKind::Company);
    Build(c.configPath, SchemaKind::Config);
    c.companyConnStr = SqliteConnectionString(c.companyPath);
    c.configConnStr = SqliteConnectionString(c.configPath);
    c.server = "localhost";
    c.database = "company";
    c.operatorCode = "CDNOperator";
    return c;
}

}  // namespace erp
