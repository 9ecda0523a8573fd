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
#include <tuple>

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
        // The payment form the document importers' default map names for transfers.
        db.Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values (?, 2, 14)",
                {QStringLiteral("przelew (PK-B1)")});
    }
    if (Empty(db, "CDN.Magazyny")) {
        db.Exec("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values (?, ?, 1, 0)",
                {QStringLiteral("MAGAZYN"), QStringLiteral("Magazyn główny")});
        db.Exec("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values (?, ?, 1, 0)",
                {QStringLiteral("PRZELEWOWE"), QStringLiteral("Magazyn sprzedaży przelewowej")});
    }
    if (Empty(db, "CDN.DefinicjeDokumentow")) {
        // Series of the trade and warehouse documents; the class is the document type.
        const QList<std::tuple<QString, QString, int>> defs = {
            {"FA", "Faktura sprzedaży", 302},      {"FAP", "Faktura sprzedaży przelewowa", 302},
            {"FZ", "Faktura zakupu", 301},         {"PZ", "Przyjęcie zewnętrzne", 307},
            {"WZ", "Wydanie zewnętrzne", 306},     {"RO", "Rezerwacja odbiorcy", 308},
            {"ZD", "Zamówienie u dostawcy", 309},  {"RWI", "Rozchód wewnętrzny", 304}};
        for (const auto& [sym, name, klasa] : defs)
            db.Exec("insert into CDN.DefinicjeDokumentow (DDf_Symbol, DDf_Nazwa, DDf_Klasa) values (?, ?, ?)",
                    {sym, name, klasa});
    }
    if (Empty(db, "CDN.TypyKursowWalut")) {
        db.Exec("insert into CDN.TypyKursowWalut (WKu_Symbol, WKu_Nazwa) values ('NBP', ?)",
                {QStringLiteral("Kurs średni NBP")});
        db.Exec("insert into CDN.TypyKursowWalut (WKu_Symbol, WKu_Nazwa) values ('UMOWNY', ?)",
                {QStringLiteral("Kurs umowny")});
    }
    if (Empty(db, "CDN.DefCeny")) {
        const QList<QPair<int, QString>> ceny = {{1, "zakupu"}, {2, "hurtowa 1"}, {3, "detaliczna"}};
        for (const auto& [lp, nazwa] : ceny)
            db.Exec("insert into CDN.DefCeny (DfC_Lp, DfC_Nazwa, DfC_Waluta, DfC_Typ) values (?, ?, 'PLN', ?)",
                    {lp, nazwa, lp == 3 ? 2 : 1});
    }
    if (Empty(db, "CDN.Towary")) {
        // A few goods to try the document importers on.
        const QList<QStringList> goods = {
            {"KAWA250", "Kawa mielona 250 g", "5900000000017", "DK-KAWA-250", "101", "szt.", "23"},
            {"HERB100", "Herbata czarna 100 szt.", "5900000000024", "DK-HERB-100", "102", "szt.", "23"},
            {"CUKIER1", "Cukier biały 1 kg", "5900000000031", "DK-CUK-1", "103", "szt.", "8"},
            {"TRANSPORT", "Usługa transportowa", "", "", "", "szt.", "23"}};
        for (const QStringList& g : goods)
            db.Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_KodDostawcy, Twr_PLU, Twr_Jm,"
                    " Twr_Stawka, Twr_TS_Zal, Twr_TS_Mod) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {g[0], g[1], g[2], g[3], g[4], g[5], g[6].toDouble(), now, now});
    }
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
