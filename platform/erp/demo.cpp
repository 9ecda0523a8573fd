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
#include <QStringList>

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
        // Kinds as the importers look them up: 1 goods and services groups (GTU_nn),
        // 2 procedures (MPP and the other procedure marks), 3 document types (FP, RO...).
        QList<QPair<QString, int>> codes;
        for (int g = 1; g <= 13; ++g)
            codes << qMakePair(QString("GTU_%1").arg(g, 2, 10, QChar('0')), 1);
        for (const char* kod : {"SW", "EE", "TP", "TT_WNT", "TT_D", "MR_T", "MR_UZ", "I_42", "I_63", "B_SPV",
                                "B_SPV_DOSTAWA", "B_MPV_PROWIZJA", "MPP"})
            codes << qMakePair(QString(kod), 2);
        for (const char* kod : {"FP", "RO", "WEW", "MK", "VAT_RR"})
            codes << qMakePair(QString(kod), 3);
        for (const auto& [kod, rodzaj] : codes)
            db.Exec("insert into CDN.KodyJPKV7 (KV7_Kod, KV7_Rodzaj, KV7_Opis) values (?, ?, ?)", {kod, rodzaj, kod});
    }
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
        for (const auto& [nazwa, kod] : kraje)
            db.Exec("insert into CDN.KrajeZG (Kra_Nazwa, Kra_Kod) values (?, ?)", {nazwa, kod});
    }
    if (Empty(db, "CDN.Waluty")) {
        db.Exec("insert into CDN.Waluty (WNa_Symbol, WNa_Nazwa) values ('PLN', ?)", {QStringLiteral("złoty polski")});
        db.Exec("insert into CDN.Waluty (WNa_Symbol, WNa_Nazwa) values ('EUR', 'euro')");
    }
    if (Empty(db, "CDN.TypyKursowWalut"))
        db.Exec("insert into CDN.TypyKursowWalut (WKu_Symbol, WKu_Nazwa) values ('<-->', ?)",
                {QStringLiteral("kurs wpisany ręcznie")});
    if (Empty(db, "CDN.Kategorie")) {
        // The sales categories the Falcon import's category grids name by default.
        QStringList codes;
        for (const char* k : {"730", "703", "700", "702"})
            for (const char* n : {"1", "2", "3"})
                codes << QString(k) + "-" + n;
        codes << "760-5" << "760-05";
        for (const QString& c : codes)
            db.Exec("insert into CDN.Kategorie (Kat_Typ, Kat_KodOgolny, Kat_KodSzczegol, Kat_Opis) values (2, ?, ?, ?)",
                    {c.section('-', 0, 0), c, "Sprzedaż " + c});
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

void SeedChainContractors(const QString& companyConnStr)
{
    DbLink db(companyConnStr);
    db.Begin();
    try {
        const QString now = DbDateText(QDateTime::currentDateTime());
        DbRows stores = db.Exec("select count(*) from CDN.Kontrahenci where Knt_Ean <> ''");
        if (stores.next() && stores.value(0).toInt() == 0) {
            // Contractors known by their EAN (the MC files and the Falcon database
            // name them so): two stores of one chain sharing a tax id, and a
            // customer of the Falcon sample database.
            struct K {
                const char* kod; const char* nazwa; const char* ean; const char* nip; int termin;
                const char* ulica; const char* dom; const char* lokal; const char* kodp; const char* miasto;
            };
            const K ks[] = {
                {"SKLEP-01", "Sieć Sklepów Żabka Sp. z o.o. sklep 1", "5900000001", "5252344078", 14, "Marszałkowska",
                 "10", "3", "00-001", "Warszawa"},
                {"SKLEP-02", "Sieć Sklepów Żabka Sp. z o.o. sklep 2", "5900000002", "5252344078", 7, "Piotrkowska", "5",
                 "", "90-001", "Łódź"},
                {"HURT-1001", "Hurtownia Spożywcza Nowak", "1001", "7740001454", 21, "Długa", "1", "", "80-001",
                 "Gdańsk"},
            };
            for (const K& k : ks)
                db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean, Knt_NipE, Knt_Nip,"
                        " Knt_NipPelny, Knt_Termin, Knt_Ulica, Knt_NrDomu, Knt_NrLokalu, Knt_KodPocztowy, Knt_Miasto,"
                        " Knt_KrajISO, Knt_PodatekVat, Knt_Finalny, Knt_TS_Zal, Knt_TS_Mod)"
                        " values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PL', 1, 0, ?, ?)",
                        {QString::fromUtf8(k.kod), QString::fromUtf8(k.nazwa), QString(k.ean), QString(k.nip),
                         QString(k.nip), QString(k.nip), k.termin, QString::fromUtf8(k.ulica), QString(k.dom),
                         QString(k.lokal), QString(k.kodp), QString::fromUtf8(k.miasto), now, now});
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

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
