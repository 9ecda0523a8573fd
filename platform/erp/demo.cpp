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
    if (Empty(db, "CDN.Grupy")) {
        // The register groups the imports check a register code against.
        db.Exec("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (1, 'ZAKUP')");
        db.Exec("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (2, ?)", {QStringLiteral("SPRZEDAŻ")});
    }
    if (Empty(db, "CDN.DokDefinicje")) {
        // Cash (201) and bank (202) definitions, incoming (1) and outgoing (-1).
        const QList<std::tuple<QString, QString, int, int>> defs = {
            {"KP", "Kasa przyjmie", 201, 1}, {"KW", "Kasa wyda", 201, -1},
            {"BP", "Bank przyjmie", 202, 1}, {"BW", "Bank wyda", 202, -1}};
        for (const auto& [sym, nazwa, klasa, kier] : defs)
            db.Exec("insert into CDN.DokDefinicje (DDf_Symbol, DDf_Nazwa, DDf_Klasa, DDF_KierunekOrg) values (?, ?, ?, ?)",
                    {sym, nazwa, klasa, kier});
    }
    if (Empty(db, "CDN.BnkRachunki")) {
        db.Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa) values ('KASA', 'Kasa')");
        db.Exec("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_RachunekNr) values ('BANK', 'Rachunek bankowy',"
                " '12 1020 1026 0000 1102 0000 0001')");
    }
    if (Empty(db, "CDN.Konta")) {
        // The chart of accounts the XLS posting import books on: a supplier's
        // dictionary account (201 + its EAN), VAT settlement, a cost account
        // with its settlement pair.
        DbRows q = db.Exec("select max(OOb_OObID) from CDN.OkresyObrach");
        const qint64 oob = q.next() ? q.value(0).toLongLong() : 1;
        const QList<QPair<QString, QString>> konta = {
            {"201-2001", QStringLiteral("Gospodarstwo Rolne Jabłoń")}, {"221-10", "VAT naliczony"},
            {"401-001-1234567", QStringLiteral("Zużycie materiałów")}, {"1234567-000-000-0000-0000", "Koszty wg rodzajów"},
            {"490-000-123-000-0000-0000", QStringLiteral("Rozliczenie kosztów")}};
        for (const auto& [numer, nazwa] : konta)
            db.Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) values (?, ?, ?)", {oob, numer, nazwa});
    }
}

// The purchase side of the demo: a farmer (dictionary account 201-2001) with
// an invoice, its VAT entry, its FRR and its payment (the fund deduction's
// case), and an invoice whose VAT entry is 12.34 below it (the differential
// payment's case). Once per company.
void SeedPurchases(DbLink& db)
{
    {
        DbRows have = db.Exec("select count(*) from CDN.Kontrahenci where Knt_Kod = 'ROLNIK'");
        if (have.next() && have.value(0).toInt() > 0)
            return;
        const QString now = DbDateText(QDateTime::currentDateTime());
        // A farmer's purchase invoice with its VAT entry, its FRR and its
        // payment (the fund deduction's case), and an invoice whose VAT entry
        // is 12.34 below it (the differential payment's case).
        const QString d = DbDateText(QDateTime(QDate(QDate::currentDate().year(), 1, 15), QTime(0, 0)));
        const QString t = DbDateText(QDateTime(QDate(QDate::currentDate().year(), 1, 29), QTime(0, 0)));
        const QString y = QString::number(QDate::currentDate().year());
        db.Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_NipE, Knt_Nip, Knt_Ean,"
                " Knt_KrajISO, Knt_TS_Zal, Knt_TS_Mod) values (1, 'ROLNIK', ?, '812-123-45-67', '8121234567', '2001',"
                " 'PL', ?, ?)",
                {QStringLiteral("Gospodarstwo Rolne Jabłoń"), now, now});
        DbRows kq = db.Exec("select max(Knt_KntId) from CDN.Kontrahenci");
        const qint64 knt = kq.next() ? kq.value(0).toLongLong() : 1;
        DbRows fq = db.Exec("select FPl_FPlId from CDN.FormyPlatnosci where FPl_Nazwa = 'przelew'");
        const QVariant fpl = fq.next() ? fq.value(0) : QVariant();
        DbRows bq = db.Exec("select BRa_BRaID from CDN.BnkRachunki where BRa_Symbol = 'BANK'");
        const QVariant bra = bq.next() ? bq.value(0) : QVariant();
        struct Faktura {
            QString numer, obcy;
            double trn, van;
            int rolnik;
        };
        const QList<Faktura> faktury = {{"FZ/1/" + y, "FV/ROL/1", 12345.67, 12345.67, 1},
                                        {"FZ/2/" + y, "FV/77/" + y, 1000.00, 987.66, 0}};
        for (const Faktura& f : faktury) {
            db.Exec("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_IdentKsieg, VaN_DataWys, VaN_DataOpe,"
                    " VaN_DataZap, VaN_Termin, VaN_PodmiotTyp, VaN_PodID, VaN_KntNazwa1, VaN_FPlId, VaN_Rolnik,"
                    " VaN_RazemNetto, VaN_RazemBrutto, VaN_RazemNettoWal, VaN_RazemBruttoWal, VaN_Waluta, VaN_TS_Zal,"
                    " VaN_TS_Mod) values (1, 'ZAKUP', ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN', ?, ?)",
                    {f.obcy, "ZAKUP/" + f.numer, d, d, d, t, knt, QStringLiteral("Gospodarstwo Rolne Jabłoń"), fpl,
                     f.rolnik, f.van, f.van, f.van, f.van, now, now});
            DbRows vq = db.Exec("select max(VaN_VaNID) from CDN.VatNag");
            const qint64 van = vq.next() ? vq.value(0).toLongLong() : 0;
            db.Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_NumerObcy, TrN_DataDok, TrN_DataWys,"
                    " TrN_DataOpe, TrN_Termin, TrN_PodID, TrN_PodNazwa1, TrN_FPlId, TrN_RazemNetto, TrN_RazemBrutto,"
                    " TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Waluta, TrN_VaNId, TrN_TS_Zal, TrN_TS_Mod)"
                    " values (301, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN', ?, ?, ?)",
                    {f.numer, f.obcy, d, d, d, t, knt, QStringLiteral("Gospodarstwo Rolne Jabłoń"), fpl, f.trn, f.trn,
                     f.trn, f.trn, van, now, now});
            DbRows tq = db.Exec("select max(TrN_TrNID) from CDN.TraNag");
            const qint64 trn = tq.next() ? tq.value(0).toLongLong() : 0;
            db.Exec("insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys,"
                    " BZd_Termin, BZd_DataDok, BZd_DataReal, BZd_NumerPelny, BZd_NumerObcy, BZd_PodmiotTyp, BZd_PodmiotID,"
                    " BZd_FPlId, BZd_Waluta, BZd_Stan, BZd_BRaID) values (1, ?, -1, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 'PLN', 0, ?)",
                    {trn, f.trn, f.trn, t, d, t, f.numer, f.obcy, knt, fpl, bra});
            if (f.rolnik)
                db.Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_DataDok, TrN_PodID, TrN_PodNazwa1,"
                        " TrN_FaId, TrN_Waluta, TrN_TS_Zal, TrN_TS_Mod) values (350, ?, ?, ?, ?, ?, 'PLN', ?, ?)",
                        {"FRR/1/" + y, d, knt, QStringLiteral("Gospodarstwo Rolne Jabłoń"), trn, now, now});
        }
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

void AddDemoPurchases(const DemoCompany& company)
{
    DbLink db(company.companyConnStr);
    db.Begin();
    try {
        SeedPurchases(db);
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
