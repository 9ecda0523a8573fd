/*
 * Builds throwaway PostgreSQL databases for the Falcon import tests. Z_Srodowiska reads the
 * cluster from the environment. Utworz creates a uniquely named database from the maintenance
 * database, then loads the table script, the fixed rows, the caller's inserts and `analyze`.
 * Wykonaj adds statements later, Psql reads a value through the separate command-line client, and
 * Usun drops the database. Every statement goes through Exec, which opens a short-lived QPSQL
 * connection per call and reports the first failure as an exception.
 */
#include "tests/vat_import/falcon_pg.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace falcontest {

namespace {

// Each call registers its connection under a fresh UUID name, so repeated or overlapping calls
// never collide in Qt's connection registry. Blank statements are skipped, and execution stops at
// the first failing one, whose text is appended to the error.
void Exec(const Serwer& s, const QString& baza, const QStringList& sql)
{
    const QString name = "fx-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString err;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(s.host);
        db.setDatabaseName(baza);
        db.setUserName(s.user);
        db.setPassword(s.password);
        if (!db.open()) {
            err = db.lastError().text();
        } else {
            QSqlQuery q(db);
            for (const QString& st : sql)
                if (!st.trimmed().isEmpty() && !q.exec(st)) {
                    err = q.lastError().text() + " in: " + st;
                    break;
                }
        }
    }
    // The connection is removed on success and failure alike, and only then is the error thrown.
    QSqlDatabase::removeDatabase(name);
    if (!err.isEmpty())
        throw std::runtime_error(err.toStdString());
}

// The tables as the demo's database has them (one file for both).
QStringList Tabele()
{
    QFile f(QStringLiteral(QZ_SOURCE_DIR "/scripts/demo/falcon_tables.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read falcon_tables.sql");
    QStringList out;
    // `--` comments are removed up to the end of the line before splitting on ';'. This keeps a
    // semicolon inside a comment from cutting a statement. Each piece is trimmed, and empty pieces
    // are dropped.
    for (const QString& st : QString::fromUtf8(f.readAll()).remove(QRegularExpression("--[^\n]*")).split(';'))
        if (!st.trimmed().isEmpty())
            out << st.trimmed();
    return out;
}

// Fixed rows every database gets ahead of the caller's inserts: two warehouses, dictionary
// entries, six goods and three customers.
const QStringList kDane = {
    "insert into mg values ('01', 'Magazyn główny'), ('99', 'Magazyn pomijany')",
    "insert into dic values (1, 10, '3'), (2, 10, '12'), (3, 20, 'TP')",
    "insert into towar values (1, 'A1', 'T', false, 1), (2, '511', 'U', false, null), (3, 'Y-07 02 80', 'T', false, 2),"
    " (4, 'P1', 'T', true, null), (5, 'S1', 'U', false, null), (6, 'X1', 'Z', false, null)",
    // 1001 is known in the ERP by its EAN; 2001 (EU) and 3001 (outside it) are not.
    "insert into custom (numer, skr, kod, nazwa, miasto, ulica, tel, email, nip_kraj, nip, ue, jpkpp_list) values"
    " (1001, 'NOWAK', '80-001', 'Hurtownia Spożywcza Nowak', 'Gdańsk', 'Długa 1', '58 1', 'a@b.pl', 'PL',"
    " '774-000-14-54', false, 3),"
    " (2001, 'MUELLER', '10115', 'Müller GmbH', 'Berlin', 'Hauptstr. 1', '', '', 'DE', '123456789', true, null),"
    " (3001, 'SMITH', '10001', 'Smith Inc.', 'New York', '5th Ave', '', '', 'US', '987654321', false, null)",
};

}  // namespace

Serwer Z_Srodowiska()
{
    Serwer s;
    // `ok` depends on the host alone. The user falls back to "postgres", while port and password
    // stay empty when unset.
    s.host = qEnvironmentVariable("QZ_TEST_PGHOST");
    s.port = qEnvironmentVariable("QZ_TEST_PGPORT");
    s.user = qEnvironmentVariable("QZ_TEST_PGUSER", "postgres");
    s.password = qEnvironmentVariable("QZ_TEST_PGPASSWORD");
    s.ok = !s.host.isEmpty();
    // PGPORT is set for the whole process, so libpq connections that name no port use it,
    // including Exec's connections, which set none.
    if (s.ok && !s.port.isEmpty())
        qputenv("PGPORT", s.port.toUtf8());
    return s;
}

QString Utworz(const Serwer& s, const QStringList& inserts)
{
    // Id128 gives 32 lowercase hex digits without dashes. Keeping 16 makes a 23-character unquoted
    // identifier, e.g. "falcon_" plus 16 hex digits.
    const QString baza = "falcon_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
    // The new database cannot be created from inside itself, so the maintenance database
    // "postgres" is used.
    Exec(s, "postgres", {"create database " + baza});
    // The planner's statistics as the program's database has them.
    Exec(s, baza, Tabele() + kDane + inserts + QStringList{"analyze"});
    return baza;
}

void Usun(const Serwer& s, const QString& baza)
{
    // `if exists` makes a repeated drop harmless, and `with (force)` ends sessions still connected
    // to the database.
    Exec(s, "postgres", {"drop database if exists " + baza + " with (force)"});
}

void Wykonaj(const Serwer& s, const QString& baza, const QStringList& sql)
{
    Exec(s, baza, sql);
}

QString Psql(const Serwer& s, const QString& baza, const QString& sql)
{
    // The child gets the password through PGPASSWORD, and `-At` prints bare unaligned values
    // without headers. Only standard output is returned, trimmed, after waiting up to 20 seconds.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", s.password);
    p.setProcessEnvironment(env);
    p.start("psql", {"-h", s.host, "-p", s.port, "-U", s.user, "-d", baza, "-At", "-c", sql});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList Przyklad()
{
    // The chained arg calls fill the lowest remaining placeholders: `numer` fills %1, the seven
    // strings fill %2–%8, `kl` fills %9, then `exp` and the split flag fill %10 and %11. An empty
    // `exp` means the home currency.
    auto fak = [](int numer, const char* nr, const char* typ, int kl, const char* netto, const char* vat,
                  const char* exp = "", const char* walNetto = "0", const char* walVat = "0", bool split = false,
                  const char* fplat = "przelew") {
        return QString("insert into fak (numer, nr_rach, dop, data, data_o, czas, typ, ilpoz, f_plat, tplat, netto, "
                       "vat, wal_netto, wal_vat, kl, exp, mg, is_split_payment, anul, zatw) values (%1, '%2', 'MG', "
                       "'2025-03-01', '2025-02-28', '12:00:00', '%3', 1, '%4', 14, %5, %6, %7, %8, %9, '%10', '01', "
                       "%11, false, '+')")
            .arg(numer).arg(nr, typ, fplat, netto, vat, walNetto, walVat).arg(kl).arg(exp, split ? "true" : "false");
    };
    // Each header is followed by its lines in `poz`, keyed by the header's `numer`. Rows 190–192
    // set only a few columns.
    return {
        // A domestic sale with goods, a transport service, scrap, an own product in the eco zone.
        fak(101, "FS/1", "WZ", 1001, "400.00", "62.00", "", "0", "0", true),
        "insert into poz values (101, 1, 1, 100.00, 23, 23.00, 0), (101, 2, 1, 50.00, 23, 11.50, 0),"
        " (101, 3, 2, 200.00, 8, 16.00, 0), (101, 4, 3, 10.00, 23, 2.30, 0), (101, 5, 4, 40.00, 23, 9.20, 1)",
        // A sale into the EU and one outside it, to contractors the ERP does not know.
        fak(102, "FS/2", "WZ", 2001, "100.00", "0.00"),
        "insert into poz values (102, 1, 5, 100.00, 0, 0.00, 0)",
        fak(103, "FS/3", "WZ", 3001, "50.00", "0.00"),
        "insert into poz values (103, 1, 5, 50.00, -2, 0.00, 0)",
        // A return of FS/1, then a return without its sale.
        fak(104, "KS/1", "ZW", 1001, "-40.00", "-9.20"),
        "insert into fakflow values (101, 104)",
        "insert into poz values (104, 1, 1, 100.00, 23, 23.00, 0), (104, 2, 1, 60.00, 23, 13.80, 0)",
        fak(105, "KS/2", "ZW", 1001, "-20.00", "-4.60"),
        "insert into poz values (105, 1, 1, 20.00, 23, 4.60, 0)",
        // Net mode in EUR, a home-currency sale, then EUR without net mode.
        fak(106, "FS/4", "WZ", 1001, "432.10", "99.38", "NEUR4.3210", "100.00", "23.00"),
        "insert into poz values (106, 1, 1, 432.10, 23, 99.38, 0)",
        fak(107, "FS/5", "WZ", 1001, "10.05", "2.32"),
        "insert into poz values (107, 1, 1, 10.05, 23, 2.31, 0)",
        fak(108, "FS/6", "WZ", 1001, "100.00", "23.00", " EUR4.3210"),
        "insert into poz values (108, 1, 1, 100.00, 23, 23.00, 0)",
        // Goods of a class the grids have no column for.
        fak(109, "FS/7", "WZ", 1001, "10.00", "2.30"),
        "insert into poz values (109, 1, 6, 10.00, 23, 2.30, 0)",
        // Amounts that disagree by far more than rounding.
        fak(110, "FS/8", "WZ", 1001, "15.00", "2.30"),
        "insert into poz values (110, 1, 1, 10.00, 23, 2.30, 0)",
        // Not listed: another warehouse, cancelled, not released.
        "insert into fak (numer, nr_rach, dop, data, typ, kl, mg, anul, zatw, netto, vat) values"
        " (190, 'X/1', 'MG', '2025-03-01', 'WZ', 1001, '99', false, '+', 1, 0),"
        " (191, 'X/2', 'MG', '2025-03-01', 'WZ', 1001, '01', true, '+', 1, 0),"
        " (192, 'X/3', 'MG', '2025-03-01', 'WZ', 1001, '01', false, '-', 1, 0)",
    };
}

}  // namespace falcontest
