/*
 * Builds and fills an SQLite file in the point-of-sale program's two table layouts.
 * CreatePcMarketDatabase makes the file owner-only and runs the schema one statement at a time.
 * WritePcMarketDay then opens the file through the private Db wrapper and, inside one transaction,
 * writes each report into both the older till tables and the newer per-store tables. Row ids are
 * the column's maximum plus one at the moment of insertion, so the order of the reports and of the
 * calls decides the ids.
 */
#include "platform/erp/pcmarket.h"

#include "platform/db/sqlitelocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/qzerror.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cmath>

namespace erp {

// Statements are separated by ';' alone because CreatePcMarketDatabase splits on that character,
// so a ';' inside a default, a name or a '--' comment line would cut a statement in two.
QString PcMarketSchemaSql()
{
    return QStringLiteral(R"(
-- Older layout: documents of tills, a till number combining store and till.
CREATE TABLE Kasa (KasaId INTEGER PRIMARY KEY, Numer INTEGER NOT NULL, MagId INTEGER NOT NULL DEFAULT 1,
    Nazwa TEXT NOT NULL DEFAULT '');
CREATE TABLE Dok (DokId INTEGER PRIMARY KEY, TypDok INTEGER NOT NULL, Data TEXT NOT NULL, NrDok TEXT NOT NULL DEFAULT '',
    Razem REAL NOT NULL DEFAULT 0, Kwota8 REAL NOT NULL DEFAULT 0);
CREATE TABLE DokKasa (DokId INTEGER NOT NULL, KasaId INTEGER NOT NULL);
CREATE TABLE Towar (TowId INTEGER PRIMARY KEY, Kod TEXT NOT NULL DEFAULT '', Nazwa TEXT NOT NULL DEFAULT '',
    AsId INTEGER NOT NULL DEFAULT 0);
CREATE TABLE PozDok (DokId INTEGER NOT NULL, Kolejnosc INTEGER NOT NULL DEFAULT 0, TowId INTEGER NOT NULL,
    IloscPlus REAL NOT NULL DEFAULT 0, Wartosc REAL NOT NULL DEFAULT 0, Stawka REAL NOT NULL DEFAULT 0);
CREATE TABLE TekstDok (DokId INTEGER NOT NULL, Znaczenie INTEGER NOT NULL, Tekst TEXT NOT NULL DEFAULT '');
CREATE TABLE Kontrahent (KontrId INTEGER PRIMARY KEY, Nazwa TEXT NOT NULL DEFAULT '', NIP TEXT NOT NULL DEFAULT '',
    Ulica TEXT NOT NULL DEFAULT '', NrDomu TEXT NOT NULL DEFAULT '', NrLokalu TEXT NOT NULL DEFAULT '',
    Kod TEXT NOT NULL DEFAULT '', Miasto TEXT NOT NULL DEFAULT '', Poczta TEXT NOT NULL DEFAULT '',
    Telefon TEXT NOT NULL DEFAULT '', EMail TEXT NOT NULL DEFAULT '');
CREATE TABLE DokKontr (DokId INTEGER NOT NULL, KontrId INTEGER NOT NULL);
-- Newer layout: everything per store.
CREATE TABLE Sklep (SklepId INTEGER PRIMARY KEY, NrSklepu INTEGER NOT NULL, Nazwa TEXT NOT NULL DEFAULT '');
CREATE TABLE SklepKasa (SklepId INTEGER NOT NULL, KasaId INTEGER NOT NULL, Numer INTEGER NOT NULL,
    SklepMagId INTEGER NOT NULL DEFAULT 1, Aktywny INTEGER NOT NULL DEFAULT 1);
CREATE TABLE SklepKontr (SklepId INTEGER NOT NULL, KontrId INTEGER NOT NULL, Nazwa TEXT NOT NULL DEFAULT '',
    NIP TEXT NOT NULL DEFAULT '', Ulica TEXT NOT NULL DEFAULT '', NrDomu TEXT NOT NULL DEFAULT '',
    NrLokalu TEXT NOT NULL DEFAULT '', Kod TEXT NOT NULL DEFAULT '', Miasto TEXT NOT NULL DEFAULT '',
    Poczta TEXT NOT NULL DEFAULT '', Telefon TEXT NOT NULL DEFAULT '', EMail TEXT NOT NULL DEFAULT '');
CREATE TABLE SklepDok (SklepId INTEGER NOT NULL, SklepDokId INTEGER NOT NULL, KasaId INTEGER NOT NULL,
    TypDok INTEGER NOT NULL, Data TEXT NOT NULL, NrDok TEXT NOT NULL DEFAULT '', Razem REAL NOT NULL DEFAULT 0,
    Kwota8 REAL NOT NULL DEFAULT 0, Aktywny INTEGER NOT NULL DEFAULT 1, SklepKontrId INTEGER NOT NULL DEFAULT 0);
CREATE TABLE SklepTowar (SklepId INTEGER NOT NULL, SklepTowId INTEGER NOT NULL, TowId INTEGER NOT NULL);
CREATE TABLE SklepPozDok (SklepId INTEGER NOT NULL, SklepDokId INTEGER NOT NULL, Kolejnosc INTEGER NOT NULL DEFAULT 0,
    SklepTowId INTEGER NOT NULL, IloscPlus REAL NOT NULL DEFAULT 0, Wartosc REAL NOT NULL DEFAULT 0,
    Stawka REAL NOT NULL DEFAULT 0);
CREATE TABLE SklepTekstDok (SklepId INTEGER NOT NULL, SklepDokId INTEGER NOT NULL, Znaczenie INTEGER NOT NULL,
    Tekst TEXT NOT NULL DEFAULT '');
CREATE INDEX DokTyp ON Dok (TypDok, Data);
CREATE INDEX DokKasaDok ON DokKasa (DokId);
CREATE INDEX DokKasaKasa ON DokKasa (KasaId);
CREATE INDEX KasaNumer ON Kasa (Numer);
CREATE INDEX TekstDokDok ON TekstDok (DokId);
CREATE INDEX DokKontrDok ON DokKontr (DokId);
CREATE INDEX SklepTowarId ON SklepTowar (SklepId, SklepTowId);
CREATE INDEX SklepKasaId ON SklepKasa (SklepId, KasaId);
CREATE INDEX PozDokDok ON PozDok (DokId);
CREATE INDEX SklepDokTyp ON SklepDok (TypDok, Data);
CREATE INDEX SklepPozDokDok ON SklepPozDok (SklepId, SklepDokId);
CREATE UNIQUE INDEX SklepDokKlucz ON SklepDok (SklepId, SklepDokId);
CREATE INDEX TowarKod ON Towar (Kod, AsId);
)");
}

QString PcMarketSqliteTemplate()
{
    return "Provider=QZSQLite;Data Source=%SERVER%;Initial Catalog=%BASE%;Schema=dbo;User ID=%USR%;Password=%PWD%";
}

// Gross value of a position whose rate is kept in hundredths of a percent, rounded to whole
// hundredths. For netto 36.59 at stawka 2300: 36.59 × 123 / 100 = 45.0057, times 100 is 4500.57,
// rounded to 4501, giving 45.01.
double PcmBrutto(const TPcmPozycja& p)
{
    return std::round(p.netto * (100.0 + p.stawka / 100.0) / 100.0 * 100.0) / 100.0;
}

namespace {

// Owns one named Qt SQL connection to the file for as long as it lives. The name carries a fresh
// UUID, so several Db objects on the same file each get their own connection, and the destructor
// removes only its own.
class Db {
public:
    explicit Db(const QString& path) : name_("pcm-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        InstallSqliteOfdLocks();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        if (!db.open())
            throw QzError("Nie można otworzyć bazy PCMarket: " + db.lastError().text());
    }
    // The handle is fetched without opening it (false) and is a temporary, so it is gone before
    // removeDatabase runs.
    ~Db()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Prepares the SQL, binds params to the '?' marks in list order, and executes it. A failure in
    // prepare or exec throws QzError carrying the driver's text and the SQL. The returned query
    // sits before its first row.
    QSqlQuery Exec(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (!q.prepare(sql))
            throw QzError("PCMarket: " + q.lastError().text() + " (" + sql + ")");
        for (const QVariant& v : params)
            q.addBindValue(v);
        if (!q.exec())
            throw QzError("PCMarket: " + q.lastError().text() + " (" + sql + ")");
        return q;
    }
    // Returns the first column of the first row, or 0 when there is no row. Callers treat 0 as
    // "not found", which holds because the ids written here start at coalesce(max, 0) + 1 = 1.
    qint64 Scalar(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q = Exec(sql, params);
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    QSqlDatabase Handle() { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

int TillOf(int numer)
{
    if (numer > 4000 && numer < 6000)
        return 3;
    if (numer > 2000 && numer < 4000)
        return 2;
    return 1;
}

}  // namespace

void CreatePcMarketDatabase(const QString& path)
{
    // An earlier file is deleted first so that O_EXCL below creates a new file with the requested
    // mode. If the path still exists, the open fails and the function throws.
    QFile::remove(path);
    {
        // The point-of-sale data is the owner's alone: 0600 before the
        // first byte, and SQLite's log files take the same mode.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0)
            throw QzError("Nie można utworzyć pliku " + path);
        ::close(fd);
    }
    Db db(path);
    // The text is cut at each ';', and lines starting with '--' are dropped from each piece.
    // Pieces left empty, such as the whitespace after the last ';', are skipped.
    const QStringList parts = PcMarketSchemaSql().split(';');
    for (QString st : parts) {
        QStringList lines;
        for (const QString& l : st.split('\n'))
            if (!l.trimmed().startsWith("--"))
                lines << l;
        st = lines.join('\n').trimmed();
        if (!st.isEmpty())
            db.Exec(st);
    }
}

void WritePcMarketDay(const QString& path, const QDate& day, const QList<TPcmRaport>& reports)
{
    Db db(path);
    const QString data = day.toString("yyyy-MM-dd");
    // All reports go into one transaction. The catch below rolls back and rethrows, so a failure
    // leaves no part of the day in either layout.
    db.Handle().transaction();
    try {
        // A goods row is matched on code and assortment together, so the same code under another
        // assortment gets a separate row. A new row takes the next TowId and uses the code as its
        // name when the name is empty.
        auto towar = [&](const TPcmPozycja& p) {
            qint64 id = db.Scalar("select TowId from Towar where Kod = ? and AsId = ?", {p.ean, p.asortyment});
            if (!id) {
                id = db.Scalar("select coalesce(max(TowId), 0) + 1 from Towar");
                db.Exec("insert into Towar (TowId, Kod, Nazwa, AsId) values (?, ?, ?, ?)",
                        {id, p.ean, p.nazwa.isEmpty() ? p.ean : p.nazwa, p.asortyment});
            }
            return id;
        };
        for (const TPcmRaport& r : reports) {
            const int till = TillOf(r.kasa);
            double brutto = 0;
            for (const auto& p : r.pozycje)
                brutto += PcmBrutto(p);
            // A total of zero or more is used as given. A negative total means the sum of the
            // positions' gross values, rounded again to hundredths; the first demo report gives
            // 14.76 + 24.60 + 45.01 = 84.37.
            const double razem = r.razem >= 0 ? r.razem : std::round(brutto * 100.0) / 100.0;

            // Older layout.
            qint64 kasaId = db.Scalar("select KasaId from Kasa where Numer = ?", {r.kasa});
            // The older till row is keyed by the raw till number. MagId holds the store, and the
            // name shows the till within the store.
            if (!kasaId) {
                kasaId = db.Scalar("select coalesce(max(KasaId), 0) + 1 from Kasa");
                db.Exec("insert into Kasa (KasaId, Numer, MagId, Nazwa) values (?, ?, ?, ?)",
                        {kasaId, r.kasa, r.sklep, QString("Sklep nr %1, kasa %2").arg(r.sklep).arg(till)});
            }
            // DokId is global across stores and tills. Each document is tied to its till by a
            // DokKasa row written right after it.
            auto dok = [&](int typ, const QString& nr, double razemDok, double kwota8) {
                const qint64 id = db.Scalar("select coalesce(max(DokId), 0) + 1 from Dok");
                db.Exec("insert into Dok (DokId, TypDok, Data, NrDok, Razem, Kwota8) values (?, ?, ?, ?, ?, ?)",
                        {id, typ, data, nr, razemDok, kwota8});
                db.Exec("insert into DokKasa (DokId, KasaId) values (?, ?)", {id, kasaId});
                return id;
            };
            // Newer layout.
            qint64 sklepId = db.Scalar("select SklepId from Sklep where NrSklepu = ?", {r.sklep});
            // A store's first report also writes a SklepKontr row whose KontrId equals the store's
            // own id.
            if (!sklepId) {
                sklepId = db.Scalar("select coalesce(max(SklepId), 0) + 1 from Sklep");
                db.Exec("insert into Sklep (SklepId, NrSklepu, Nazwa) values (?, ?, ?)",
                        {sklepId, r.sklep, QString("Sklep nr %1").arg(r.sklep)});
                db.Exec("insert into SklepKontr (SklepId, KontrId, Nazwa) values (?, ?, ?)",
                        {sklepId, sklepId, QString("Sklep nr %1, ul. Handlowa %1").arg(r.sklep)});
            }
            // The newer layout keys a till by the store and the till within it (1 to 3 from
            // TillOf); SklepMagId holds the store number.
            if (!db.Scalar("select count(*) from SklepKasa where SklepId = ? and KasaId = ?", {sklepId, till}))
                db.Exec("insert into SklepKasa (SklepId, KasaId, Numer, SklepMagId, Aktywny) values (?, ?, ?, ?, 1)",
                        {sklepId, till, till, r.sklep});
            // SklepDokId counts within the store, so store 7's first document is 1 even after
            // store 89's documents. A kontr of 0 means no contractor.
            auto sdok = [&](int typ, const QString& nr, double razemDok, double kwota8, qint64 kontr) {
                const qint64 id = db.Scalar("select coalesce(max(SklepDokId), 0) + 1 from SklepDok where SklepId = ?",
                                            {sklepId});
                db.Exec("insert into SklepDok (SklepId, SklepDokId, KasaId, TypDok, Data, NrDok, Razem, Kwota8, Aktywny,"
                        " SklepKontrId) values (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
                        {sklepId, id, till, typ, data, nr, razemDok, kwota8, kontr});
                return id;
            };
            // Writes one line into both layouts. The first time a goods item appears in a store,
            // its store goods id reuses the global TowId; later lines use the existing mapping.
            auto pozycja = [&](qint64 dokId, qint64 sdokId, int lp, const TPcmPozycja& p) {
                const qint64 tow = towar(p);
                db.Exec("insert into PozDok (DokId, Kolejnosc, TowId, IloscPlus, Wartosc, Stawka) values (?, ?, ?, ?, ?, ?)",
                        {dokId, lp, tow, p.ilosc, p.netto, p.stawka});
                qint64 st = db.Scalar("select SklepTowId from SklepTowar where SklepId = ? and TowId = ?", {sklepId, tow});
                if (!st) {
                    st = tow;
                    db.Exec("insert into SklepTowar (SklepId, SklepTowId, TowId) values (?, ?, ?)", {sklepId, st, tow});
                }
                db.Exec("insert into SklepPozDok (SklepId, SklepDokId, Kolejnosc, SklepTowId, IloscPlus, Wartosc, Stawka)"
                        " values (?, ?, ?, ?, ?, ?, ?)",
                        {sklepId, sdokId, lp, st, p.ilosc, p.netto, p.stawka});
            };

            // An invoice is a single type-36 document holding all its positions, with no card
            // amount and no withdrawals. The continue skips the till-report documents below.
            if (r.faktura) {
                const qint64 kontr = db.Scalar("select coalesce(max(KontrId), 0) + 1 from Kontrahent");
                db.Exec("insert into Kontrahent (KontrId, Nazwa, NIP, Ulica, NrDomu, Kod, Miasto, Poczta) values"
                        " (?, ?, ?, ?, ?, ?, ?, ?)",
                        {kontr, r.knazwa, r.nip, r.ulica, r.nrDomu, r.kod, r.miasto, r.miasto});
                const qint64 d = dok(36, r.nrdok, razem, 0);
                db.Exec("insert into DokKontr (DokId, KontrId) values (?, ?)", {d, kontr});
                // The store-layout contractor id is the older-layout id plus 1000, so the first
                // invoice buyer becomes 1001.
                const qint64 skontr = 1000 + kontr;
                db.Exec("insert into SklepKontr (SklepId, KontrId, Nazwa, NIP, Ulica, NrDomu, Kod, Miasto, Poczta) values"
                        " (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {sklepId, skontr, r.knazwa, r.nip, r.ulica, r.nrDomu, r.kod, r.miasto, r.miasto});
                const qint64 sd = sdok(36, r.nrdok, razem, 0, skontr);
                int lp = 0;
                for (const auto& p : r.pozycje)
                    pozycja(d, sd, ++lp, p);
                continue;
            }
            // A till report becomes one type-53 document with the card sales in Kwota8, plus one
            // type-54 document per withdrawal. For store 7's demo these are KW/7/1 for 100 and
            // KW/7/2 for 25.5.
            dok(53, r.nrdok, razem, r.karta);
            sdok(53, r.nrdok, razem, r.karta, 0);
            int n = 0;
            for (const double w : r.wyplaty) {
                const QString nr = QString("KW/%1/%2").arg(r.kasa).arg(++n);
                dok(54, nr, w, 0);
                sdok(54, nr, w, 0, 0);
            }
            int lp = 0;
            // Each position becomes a receipt of its own (type 21). Its total is that position's
            // gross, its single line is number 1, and its number appends the position's index, for
            // example PA/89/RK/89/1/2.
            for (const auto& p : r.pozycje) {
                ++lp;
                const QString nr = QString("PA/%1/%2/%3").arg(r.kasa).arg(r.nrdok).arg(lp);
                const qint64 d = dok(21, nr, PcmBrutto(p), 0);
                const qint64 sd = sdok(21, nr, PcmBrutto(p), 0, 0);
                pozycja(d, sd, 1, p);
                // The report's texts go only onto its first receipt, with meaning 1000, in both
                // layouts. A report with no positions writes none of its texts.
                if (lp == 1) {
                    for (const QString& t : r.teksty) {
                        db.Exec("insert into TekstDok (DokId, Znaczenie, Tekst) values (?, 1000, ?)", {d, t});
                        db.Exec("insert into SklepTekstDok (SklepId, SklepDokId, Znaczenie, Tekst) values (?, ?, 1000, ?)",
                                {sklepId, sd, t});
                    }
                }
            }
        }
    } catch (...) {
        db.Handle().rollback();
        throw;
    }
    // The commit happens only after every report is in. ANALYZE then runs on its own, outside the
    // transaction.
    db.Handle().commit();
    // Statistics for the planner, as the point-of-sale database's server keeps them.
    db.Exec("ANALYZE");
}

// Builds one demo day: tills 89 and 2089 of store 89 (tills 1 and 2 there) and till 7 of store 7.
// Positions list code, name, assortment, quantity, net value and rate. Each report leaves razem at
// -1, so the totals come to 84.37, 59.84 and 100.00.
QList<TPcmRaport> PcMarketDemoReports()
{
    QList<TPcmRaport> out;
    TPcmRaport a;
    a.sklep = 89;
    a.kasa = 89;
    a.nrdok = "RK/89/1";
    a.karta = 20;
    a.wyplaty = {50};
    a.pozycje = {{"5900000000011", "Mydło", 320, 3, 12.0, 2300},
                 {"5900000000028", "Proszek do prania", 320, 1, 20.0, 2300},
                 {"ODZ-1", "Bluzka", 2, 1, 36.59, 2300}};
    a.teksty = {"zamówienie;internet;12,50;3;"};
    out << a;
    TPcmRaport b;
    b.sklep = 89;
    b.kasa = 2089;
    b.nrdok = "RK/2089/1";
    b.pozycje = {{"5900000000011", "Mydło", 320, 2, 8.0, 2300}, {"ODZ-2", "Spodnie", 5, 1, 40.65, 2300}};
    out << b;
    TPcmRaport c;
    c.sklep = 7;
    c.kasa = 7;
    c.nrdok = "RK/7/1";
    c.wyplaty = {100, 25.5};
    c.pozycje = {{"ODZ-3", "Kurtka", 7, 1, 81.30, 2300}};
    out << c;
    return out;
}

// Builds one invoice from till 89 of store 89 with a buyer of its own. Its soap line reuses the
// reports' Towar row, and its total, left at -1, comes to 49.20 + 49.20 + 30.00 = 128.40.
QList<TPcmRaport> PcMarketDemoInvoices()
{
    TPcmRaport f;
    f.faktura = true;
    f.sklep = 89;
    f.kasa = 89;
    f.nrdok = "FV/89/1";
    f.nip = "7250000000";
    f.knazwa = QStringLiteral("Pralnia Bąbelek s.c.");
    f.ulica = QStringLiteral("Piotrkowska");
    f.nrDomu = "12";
    f.miasto = QStringLiteral("Łódź");
    f.kod = "90-001";
    f.pozycje = {{"5900000000011", QStringLiteral("Mydło"), 320, 10, 40.0, 2300},
                 {"5900000000028", "Proszek do prania", 320, 2, 40.0, 2300},
                 {"ODZ-4", QStringLiteral("Odzież na wagę"), 2, 1, 24.39, 2300}};
    return {f};
}

}  // namespace erp
