// One day of 400 PCMarket till reports (and 1,600) with 30 positions each
// imported as receipts (a piece-goods and a clothing receipt per report, KW
// records for card sales and withdrawals) into a fresh SQLite company, beside
// as many documents, elements and records by plain inserts (bench/baseline.h).
// Run: build-bench/bench/tillreport_bench (--n 50 for a quick run; --gbench
// adds the required-work run: a transaction per report, the positions query
// and the log lines, and the statements the import must run straight through
// SQLite's C API, with QZ_BENCH_REPORTS for their count).
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "cash/shop/pcmarket.h"
#include "core/globals.h"
#include "core/log.h"
#include "common/dm.h"
#include "platform/db/sqldialect.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_shop.h"
#include "platform/erp/pcmarket.h"
#include "platform/erp/session.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Reads the report count from QZ_BENCH_REPORTS. It falls back to 400 when the variable is unset,
// not an integer, or not positive. The BM_ runs and FreshCompany's default use this value, while
// the QZ_COMPARISON run passes its own n.
const int kReports = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_REPORTS", &ok);
    return ok && n > 0 ? n : 400;
}();
constexpr int kPositions = 30;  // 25 piece goods, 5 clothing rows (one clothing position after grouping)
// Counts both the goods seeded into CDN.Towary and the positions that carry their EANs. Position p
// < kGoods gets Ean(p), so every piece-goods row matches a seeded item. It also sizes the first
// document of each report at 25 elements in the plain and raw runs.
constexpr int kGoods = 25;

QString Ean(int g)
{
    // Zero-pads g to five digits after the fixed prefix, giving 13 characters. For example, g = 7
    // gives "59010000" + "00007".
    return QString("59010000%1").arg(g, 5, 10, QChar('0'));
}

// Till numbers: stores 1.., tills 1 to 3 of each (n, n + 2000, n + 4000).
int Kasa(int r)
{
    // Worked through for r = 0..3: Kasa(0) = 1, Kasa(1) = 0 + 1 + 2000 = 2001, Kasa(2) = 1 + 4000
    // = 4001, Kasa(3) = 2. The till-number tests below rely on this: above 4000 is till "3", above
    // 2000 is till "2", anything else is till "1".
    return r / 3 + 1 + (r % 3) * 2000;
}

// Builds one disposable company: a demo company plus the shop seeds, 25 goods, and for each store
// a payment form, a warehouse, a register and a month-long report. It then writes a point-of-sale
// SQLite file holding `count` reports for `day`. dir is declared first, so it exists before the
// constructor uses its path and is destroyed after every other member.
struct FreshCompany {
    QTemporaryDir dir;
    std::shared_ptr<erp::Login> login;
    erp::DemoCompany company;
    // Today's date feeds the point-of-sale day, the import's date filter and the document dates,
    // so all three agree.
    QDate day = QDate::currentDate();

    explicit FreshCompany(int count = kReports)
    {
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoShop(company);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        // Points the global connection at this company; ImportReports, CheckImported and the plain
        // runs all reach the database through DM->AC.
        DM->AC.SetConnectionString(company.companyConnStr);
        QSqlDatabase db = DM->AC.Database();
        QSqlQuery q(db);
        // Wraps all seeding inserts in one transaction, which is committed after the store loop.
        db.transaction();
        for (int g = 0; g < kGoods; ++g)
            q.exec(QString("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_Stawka, Twr_Flaga, Twr_NieAktywny)"
                           " values ('TOW%1', 'Towar %1', '%2', 'szt.', 23, 2, 0)")
                       .arg(g)
                       .arg(Ean(g)));
        const QDate first(day.year(), day.month(), 1);
        // The upper bound covers every store Kasa yields for r < count: the largest is (count - 1)
        // / 3 + 1. Store 89 is the one the shop seeds set up, and store 7 is skipped as well.
        for (int s = 1; s <= count / 3 + 1; ++s) {
            if (s == 89 || s == 7)
                continue;
            // Every store is set up as the shop seeds set up store 89: its
            // payment form and warehouse.
            q.exec(QString("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values ('SK-%1', 1, 0)").arg(s));
            q.exec(QString("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values"
                           " ('MAGAZYN SKLEP NR %1', 'Magazyn sklepu nr %1', 1, 0)")
                       .arg(s));
            // The report row on the next statement takes q.lastInsertId() from this register
            // insert, so these two statements must stay adjacent and in this order.
            q.exec(QString("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta) values ('%1', 'k', 1, 'PLN')")
                       .arg(PcmSymbolKasy(s)));
            // The report spans the whole month of `day`, from its first to its last date. For
            // example, 2025-02-14 gives 2025-02-01 to 2025-02-28.
            q.exec(QString("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam) values (%1, 'R',"
                           " '%2', '%3')")
                       .arg(q.lastInsertId().toLongLong())
                       .arg(first.toString("yyyy-MM-dd 00:00:00.000"), first.addMonths(1).addDays(-1).toString("yyyy-MM-dd 00:00:00.000")));
        }
        db.commit();
        QList<erp::TPcmRaport> reports;
        // Each report r gets till Kasa(r), the store PcmNumerSklepu derives from it, number RK/r,
        // a card amount of 10 and one withdrawal of 20. The KW records in the plain runs use these
        // same 10 and 20.
        for (int r = 0; r < count; ++r) {
            erp::TPcmRaport x;
            x.kasa = Kasa(r);
            x.sklep = PcmNumerSklepu(x.kasa, true);
            x.nrdok = "RK/" + QString::number(r);
            x.karta = 10;
            x.wyplaty = {20};
            // The first 25 positions are the seeded goods by EAN, with prices 10.0 + p. The
            // remaining five use "ODZ" codes.
            for (int p = 0; p < kPositions; ++p)
                x.pozycje << (p < kGoods ? erp::TPcmPozycja{Ean(p), "T", 320, 2, 10.0 + p, 2300}
                                         : erp::TPcmPozycja{"ODZ" + QString::number(p), "O", 2, 1, 8.1301, 2300});
            reports << x;
        }
        QDir().mkpath(dir.path() + "/pcm");
        // The file name pcmarket_19 must match ebaza in ImportReports and the paths the plain and
        // raw runs open.
        erp::CreatePcMarketDatabase(dir.path() + "/pcm/pcmarket_19.db");
        erp::WritePcMarketDay(dir.path() + "/pcm/pcmarket_19.db", day, reports);
    }
};

// Hands the run to TimeOnFresh with the FreshCompany type, then records kReports as a counter
// beside the timing.
template <class Run>
void OnFreshCompany(benchmark::State& state, Run run)
{
    TimeOnFresh<FreshCompany>(state, run);
    state.counters["reports"] = kReports;
}

// Set by BM_TillReportImport and read by PlainInserts and BM_RequiredWork. It keeps its initial 0
// unless the import run has already filled it, and with 0 the required-work run writes no log
// lines.
int gLogLines = 0;

void ImportReports(FreshCompany& f)
{
    // Configures the import to read database pcmarket_19 under dir/pcm for `day` and to write
    // through DM->AC. It then connects, refreshes and imports, in that order, with cbAutomat set
    // before the import.
    TPcmImport e(TPcmWariant::VaRar2);
    e.Szablon = erp::PcMarketSqliteTemplate();
    e.eserwer = f.dir.path() + "/pcm";
    e.ebaza = "pcmarket_19";
    e.edata = f.day.toString("yyyy-MM-dd");
    e.Baza = &DM->AC;
    auto l = f.login;
    // The lambda holds its own copy of the shared_ptr, so each session it creates keeps the login
    // alive regardless of the FreshCompany.
    e.NowaSesja = [l] { return l->CreateSession(); };
    e.Polacz();
    e.Odswiez();
    e.cbAutomat = true;
    e.Importuj();
}

// Counts every row of CDN.TraNag and expects exactly two per report. The plain-insert runs pass
// the same check because they also write two headers per report. Any other count aborts through
// qFatal.
void CheckImported(int reports)
{
    QSqlQuery q(DM->AC.Database());
    q.exec("select count(*) from CDN.TraNag");
    q.next();
    if (q.value(0).toInt() != 2 * reports)
        qFatal("imported %d documents", q.value(0).toInt());
}

// The import of `n` reports, or the same number of documents, elements and
// KW records by plain inserts (bench/baseline.h): two documents per report
// of 13 elements each (the import's 25 and 1) and one record each.
double Run(int n, qzbench::Side side)
{
    auto f = std::make_unique<FreshCompany>(n);
    double s = 0;
    if (side == qzbench::Side::Import) {
        s = qzbench::Seconds([&] { ImportReports(*f); });
        // The check runs outside the timed lambda and only on the import side.
        CheckImported(n);
    } else {
        s = qzbench::Seconds([&] { qzbench::PlainTradeDocuments(DM->AC.Database(), 2 * n, 13, 305000, 1); });
    }
    // Closes the global connection before f goes out of scope and its temporary directory is
    // removed.
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("till_reports", 400, Run);

// The log is counted while timing is paused, so reading it adds nothing to the import's time.
// CheckImported, however, runs after ResumeTiming and so falls inside the timed part.
void BM_TillReportImport(benchmark::State& state)
{
    OnFreshCompany(state, [&state](FreshCompany& f) {
        ImportReports(f);
        // The lines this run added to the log, for the required-work run.
        state.PauseTiming();
        QFile log(LogDir + "/" + LogFileName);
        if (log.open(QIODevice::ReadOnly)) {
            // Resets the count only when the log opens; if it cannot be opened, gLogLines keeps
            // its previous value.
            gLogLines = 0;
            while (!log.atEnd())
                gLogLines += log.readLine().endsWith("\n") ? 1 : 0;
        }
        state.ResumeTiming();
        CheckImported(kReports);
    });
}

// The same documents, elements and KW records by prepared statements: in
// one transaction, or (requiredWork) as the import has to work: a
// transaction per report, the report's positions read from the
// point-of-sale file by the import's own query, and as many log lines
// written one by one as the import wrote.
void PlainInserts(FreshCompany& f, bool requiredWork)
{
    QSqlDatabase db = DM->AC.Database();
    QSqlQuery nag(db), el(db), kb(db);
    QSqlDatabase pcm;
    QSqlQuery poz;
    QStringList pozParams;
    QFile log;
    int logPerReport = 0;
    // Opens the point-of-sale file on its own connection named "bench-pcm" and prepares the
    // import's positions query. The query has its %pfx% placeholder removed, is translated to
    // SQLite, is reduced to the last statement of the batch and has its named parameters made
    // positional. pozParams keeps the parameter names in binding order.
    if (requiredWork) {
        pcm = QSqlDatabase::addDatabase("QSQLITE", "bench-pcm");
        pcm.setDatabaseName(f.dir.path() + "/pcm/pcmarket_19.db");
        pcm.open();
        poz = QSqlQuery(pcm);
        TPcmImport e(TPcmWariant::VaRar2);
        QString sql = e.SqlPozycji();
        sql.replace("%pfx%", "");
        const TPositionalSql ps = ToPositionalParams(TranslateSqlBatch(sql, TSqlDialect::SQLite).last());
        pozParams = ps.params;
        if (!poz.prepare(ps.text))
            qFatal("%s", qPrintable(poz.lastError().text()));
        log.setFileName(f.dir.path() + "/required-work.log");
        // Unbuffered makes each write go straight to the file, one line at a time.
        log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        // Integer division drops the remainder; for example, 12,345 log lines over 400 reports
        // gives 30 lines per report.
        logPerReport = gLogLines / kReports;
    } else {
        // Without the required work, every report is inserted in a single transaction, committed
        // after the loop.
        db.transaction();
    }
    {
        // Eleven placeholders in order: the full number, four dates, five totals and the remarks.
        // The binding at the foot of the document loop must follow exactly this order.
        nag.prepare("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_TypNB, TrN_Bufor, TrN_NumerPelny, TrN_DataDok,"
                    " TrN_DataWys, TrN_DataOpe, TrN_Termin, TrN_PodID, TrN_OdbID, TrN_MagZrdId, TrN_FPlId, TrN_Waluta,"
                    " TrN_KategoriaOpis, TrN_DDfId, TrN_Symbol, TrN_RazemNetto, TrN_RazemBrutto, TrN_RazemVat,"
                    " TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Uwagi) values (305, 305000, 2, 1, ?, ?, ?, ?, ?, 1, 1, 1,"
                    " 1, 'PLN', '1', 1, 'PA', ?, ?, ?, ?, ?, ?)");
        // Eight placeholders: header id, line number, goods id, goods code, quantity, price, net
        // value and gross value.
        el.prepare("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrId, TrE_TwrKod, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc,"
                   " TrE_CenaT, TrE_Stawka, TrE_Flaga, TrE_WartoscNetto, TrE_WartoscBrutto) values (?, ?, ?, ?, 'Towar',"
                   " 'szt.', ?, ?, 23, 2, ?, ?)");
        // Eight placeholders: line number, record number, date, four amounts and the description.
        kb.prepare("insert into CDN.BnkZapisy (BZp_BRpID, BZp_BRaID, BZp_BRpLp, BZp_DDfID, BZp_Kierunek, BZp_NumerNr,"
                   " BZp_NumerString, BZp_DataDok, BZp_Waluta, BZp_WalutaDok, BZp_KwotaKierunkowa, BZp_KwotaKierunkowaSys,"
                   " BZp_Kwota, BZp_KwotaSys, BZp_Opis, BZp_PodmiotID) values (1, 1, ?, 1, -1, ?, 'KW', ?, 'PLN', 'PLN', ?, ?,"
                   " ?, ?, ?, 1)");
        const QString d = f.day.toString("yyyy-MM-dd 00:00:00.000");
        int nr = 0;
        for (int r = 0; r < kReports; ++r) {
            if (requiredWork) {
                db.transaction();
                const int kasa = Kasa(r);
                // Keys are lowercase because each parameter name is lowercased before lookup. A
                // name missing from the hash binds an empty QVariant. Till "1", "2" or "3" follows
                // from the Kasa ranges.
                const QHash<QString, QVariant> values{{"tdok1", 21},
                                                      {"data", f.day.toString("yyyy-MM-dd")},
                                                      {"nrsklepu", kasa},
                                                      {"nrkasy", kasa > 4000 ? "3" : kasa > 2000 ? "2" : "1"}};
                for (const QString& p : std::as_const(pozParams))
                    poz.addBindValue(values.value(p.toLower()));
                if (!poz.exec())
                    qFatal("%s", qPrintable(poz.lastError().text()));
                // The rows are only stepped through and counted. An empty result aborts, so a
                // mismatch between the seeded file and the query fails loudly rather than timing
                // nothing.
                int n = 0;
                while (poz.next())
                    ++n;
                if (n == 0)
                    qFatal("no positions");
                for (int i = 0; i < logPerReport; ++i)
                    log.write(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz ").toUtf8() +
                              "wartość brutto: \"12.3\" ilosc: \"2\" cena: \"6.15\"\r\n");
            }
            // Document 0 gets the 25 goods elements and document 1 gets a single element. nr runs
            // across reports, so report r produces PA/(2r+1)/2025 and PA/(2r+2)/2025.
            for (int doc = 0; doc < 2; ++doc) {
                const int n = doc == 0 ? kGoods : 1;
                nag.addBindValue(QString("PA/%1/2025").arg(++nr));
                for (int i = 0; i < 4; ++i)
                    nag.addBindValue(d);
                for (int i = 0; i < 5; ++i)
                    nag.addBindValue(100.0);
                nag.addBindValue("RK/" + QString::number(r));
                nag.exec();
                // Read straight after exec, so the elements link to this header and not to an
                // earlier one.
                const qint64 id = nag.lastInsertId().toLongLong();
                for (int p = 0; p < n; ++p) {
                    el.addBindValue(id);
                    el.addBindValue(p + 1);
                    el.addBindValue(p + 1);
                    el.addBindValue("TOW" + QString::number(p));
                    el.addBindValue(2.0);
                    el.addBindValue(6.15);
                    el.addBindValue(10.0);
                    el.addBindValue(12.3);
                    el.exec();
                }
            }
            // Two KW records per report: k = 0 carries 10 and k = 1 carries 20. Line and record
            // numbers are 2r+k+1, so report 0 gets 1 and 2, and report 1 gets 3 and 4.
            for (int k = 0; k < 2; ++k) {
                kb.addBindValue(2 * r + k + 1);
                kb.addBindValue(2 * r + k + 1);
                kb.addBindValue(d);
                for (int i = 0; i < 4; ++i)
                    kb.addBindValue(k ? 20.0 : 10.0);
                kb.addBindValue("RK/" + QString::number(r));
                kb.exec();
            }
            if (requiredWork)
                db.commit();
        }
        if (!requiredWork)
            db.commit();
    }
    // Drops the query and the database handle before removeDatabase, so nothing still refers to
    // the "bench-pcm" connection when it is removed.
    poz = QSqlQuery();
    pcm = QSqlDatabase();
    QSqlDatabase::removeDatabase("bench-pcm");
}

void BM_RequiredWork(benchmark::State& state)
{
    // Requires BM_TillReportImport to have run first for gLogLines to hold the import's log line
    // count.
    OnFreshCompany(state, [](FreshCompany& f) { PlainInserts(f, true); });
    state.counters["log_lines"] = gLogLines;
}

// The statements the import must run, straight through SQLite's C API with
// the values a report gives (no object model, no log, no value conversions):
// per report the register check, the report's positions query and its
// internet sales query on the point-of-sale file, a savepoint for the
// report's unit, per document the number check, its header and its elements,
// the two KW records, the register's record; a commit (and a new read of the
// point-of-sale file) every 50 reports as the import's batches. This is
// SQLite's own share of the import: the least it can take.
void BM_ImportStatementsRaw(benchmark::State& state)
{
    OnFreshCompany(state, [](FreshCompany& f) {
        // Works on the raw SQLite handle behind the global connection, with the point-of-sale file
        // opened read-only beside it.
        sqlite3* h = qzbench::SqliteHandle(DM->AC.Database());
        sqlite3* pcm = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(f.dir.path() + "/pcm/pcmarket_19.db").constData(), &pcm,
                            SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("pcmarket: %s", sqlite3_errmsg(pcm));
        qzbench::RawStatements raw;
        // Every statement is prepared through raw, which finalizes them all together at the end.
        auto prepare = [&raw](sqlite3* db, const QString& sql) { return raw.Prepare(db, sql); };
        // The point-of-sale queries as the import translates them.
        auto pcmQuery = [&](QString sql, QStringList& params) {
            sql.replace("%pfx%", "");
            const TPositionalSql ps = ToPositionalParams(TranslateSqlBatch(sql, TSqlDialect::SQLite).last());
            params = ps.params;
            return prepare(pcm, ps.text);
        };
        TPcmImport e(TPcmWariant::VaRar2);
        QStringList pozParams, netParams;
        sqlite3_stmt* poz = pcmQuery(e.SqlPozycji(), pozParams);
        sqlite3_stmt* net = pcmQuery(TPcmImport::SqlInternet(), netParams);
        sqlite3_stmt* pcmBegin = prepare(pcm, "BEGIN");
        sqlite3_stmt* pcmEnd = prepare(pcm, "COMMIT");
        // Creates the file-import register and its unique key if they are absent, so the key
        // lookup and the insert below have a table to use.
        for (const char* ddl :
             {"CREATE TABLE IF NOT EXISTS CDN.QZ_ImportyPlikow (QIP_ID INTEGER PRIMARY KEY AUTOINCREMENT, QIP_Modul TEXT"
              " NOT NULL, QIP_Nazwa TEXT NOT NULL, QIP_Rozmiar INTEGER NOT NULL, QIP_Skrot TEXT NOT NULL, QIP_Czesc TEXT"
              " NOT NULL DEFAULT '', QIP_Dokumenty TEXT NOT NULL DEFAULT '', QIP_Data TEXT NOT NULL DEFAULT '')",
              "CREATE UNIQUE INDEX IF NOT EXISTS CDN.QIP_Plik ON QZ_ImportyPlikow (QIP_Modul, QIP_Nazwa, QIP_Rozmiar,"
              " QIP_Skrot, QIP_Czesc)"})
            if (sqlite3_exec(h, ddl, nullptr, nullptr, nullptr) != SQLITE_OK)
                qFatal("%s", sqlite3_errmsg(h));
        sqlite3_stmt* jest = prepare(h, "select QIP_Data, QIP_Dokumenty from CDN.QZ_ImportyPlikow where QIP_Modul=? and"
                                        " QIP_Nazwa=? and QIP_Rozmiar=? and QIP_Skrot=? and QIP_Czesc=?");
        sqlite3_stmt* wpis = prepare(h, "insert into CDN.QZ_ImportyPlikow (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, QIP_Skrot,"
                                        " QIP_Czesc, QIP_Dokumenty, QIP_Data) values (?, ?, ?, ?, ?, ?, ?)");
        sqlite3_stmt* numer = prepare(h, "select count(*) from CDN.TraNag where TrN_NumerPelny = ?");
        sqlite3_stmt* nag = prepare(
            h, "insert into CDN.TraNag (TrN_TypDokumentu,TrN_Rodzaj,TrN_TypNB,TrN_Bufor,TrN_NumerPelny,TrN_DDfId,TrN_Symbol,"
               "TrN_DataDok,TrN_DataWys,TrN_DataOpe,TrN_Termin,TrN_PodID,TrN_PodNazwa1,TrN_OdbID,TrN_OdbNazwa1,TrN_MagZrdId,"
               "TrN_FPlId,TrN_RazemNetto,TrN_RazemVat,TrN_RazemBrutto,TrN_RazemNettoWal,TrN_RazemBruttoWal,TrN_Waluta,"
               "TrN_KategoriaOpis,TrN_Uwagi,TrN_TS_Zal,TrN_TS_Mod,TrN_PodmiotTyp) values (305,305000,2,1,?,1,'PA',?,?,?,?,1,"
               "?,1,?,1,1,?,?,?,?,?,'PLN',?,?,?,?,1)");
        sqlite3_stmt* el = prepare(h, "insert into CDN.TraElem (TrE_TrNId,TrE_Lp,TrE_TwrId,TrE_TwrKod,TrE_TwrNazwa,TrE_Jm,"
                                      "TrE_Ilosc,TrE_Cena0,TrE_CenaT,TrE_Stawka,TrE_Flaga,TrE_WartoscNetto,"
                                      "TrE_WartoscBrutto) values (?,?,?,?,?,'szt.',?,?,?,23,2,?,?)");
        sqlite3_stmt* kw = prepare(
            h, "insert into CDN.BnkZapisy (BZp_BRpID,BZp_BRaID,BZp_Typ,BZp_BRpLp,BZp_DDfID,BZp_Kierunek,BZp_NumerNr,"
               "BZp_NumerString,BZp_DataDok,BZp_Waluta,BZp_WalutaDok,BZp_KwotaKierunkowa,BZp_KwotaKierunkowaSys,BZp_Kwota,"
               "BZp_KwotaSys,BZp_Opis,BZp_PodmiotTyp,BZp_PodmiotID,BZp_Nazwa1,BZp_Nazwa2,BZp_Nazwa3,BZp_TS_Zal,BZp_TS_Mod,"
               "BZp_Rozliczono,BZp_Rozliczono2,BZp_Rozliczono2MW,BZp_OpeZalID,BZp_OpeModID,BZp_StaZalId,BZp_StaModId)"
               " values (1,1,1,?,1,-1,?,?,?,'PLN','PLN',?,?,?,?,?,1,1,?,'','',?,?,0,0,0,1,1,1,1)");
        sqlite3_stmt* begin = prepare(h, "BEGIN");
        sqlite3_stmt* commit = prepare(h, "COMMIT");
        sqlite3_stmt* unit = prepare(h, "SAVEPOINT qz_unit_1");
        sqlite3_stmt* release = prepare(h, "RELEASE qz_unit_1");
        // Steps a statement to completion and returns its row count. Any result other than done
        // aborts. The reset lets the same statement be bound and run again for the next row.
        auto run = [](sqlite3_stmt* st) {
            int rows = 0;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                ++rows;
            if (rc != SQLITE_DONE)
                qFatal("%s", sqlite3_errmsg(sqlite3_db_handle(st)));
            sqlite3_reset(st);
            return rows;
        };
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporary arrays such as the goods name
        // built per element may end right after the call.
        auto text = [](sqlite3_stmt* st, int i, const QByteArray& v) {
            sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        };
        const QByteArray dzien = f.day.toString("yyyy-MM-dd").toUtf8();
        const QByteArray data = f.day.toString("yyyy-MM-dd 00:00:00.000").toUtf8();
        // One timestamp is taken before the loop and used for every row's creation and
        // modification times.
        const QByteArray teraz = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz").toUtf8();
        const QByteArray modul = "VaRar2/305000", knt = QStringLiteral("!NIEOKREŚLONY!").toUtf8();
        int nr = 0;
        for (int r = 0; r < kReports; ++r) {
            // Batches of 50 reports: report 0 begins both transactions, and report 50 commits the
            // previous batch before beginning the next. With 400 reports that makes 8 batches. The
            // final commit after the loop closes the last batch even when the count is not a
            // multiple of 50.
            if (r % 50 == 0) {
                if (r > 0) {
                    run(commit);
                    run(pcmEnd);
                }
                run(begin);
                run(pcmBegin);
            }
            const int kasa = Kasa(r);
            const QByteArray nrdok = "RK/" + QByteArray::number(r);
            // The module, this source name, size 0, its SHA-256 hex and an empty part together
            // form the register key. Finding an existing row for that key aborts the run.
            const QByteArray zrodlo = "pcmarket_19:" + QByteArray::number(r + 1);
            const QByteArray skrot = QCryptographicHash::hash(zrodlo, QCryptographicHash::Sha256).toHex();
            text(jest, 1, modul);
            text(jest, 2, zrodlo);
            sqlite3_bind_int(jest, 3, 0);
            text(jest, 4, skrot);
            text(jest, 5, "");
            if (run(jest) != 0)
                qFatal("report %d booked already", r);
            // Binds by lowercased name; a parameter with any other name is never bound.
            for (int i = 0; i < pozParams.size(); ++i) {
                const QString p = pozParams[i].toLower();
                if (p == "tdok1")
                    sqlite3_bind_int(poz, i + 1, 21);
                else if (p == "data")
                    text(poz, i + 1, dzien);
                else if (p == "nrsklepu")
                    sqlite3_bind_int(poz, i + 1, kasa);
                else if (p == "nrkasy")
                    text(poz, i + 1, kasa > 4000 ? "3" : kasa > 2000 ? "2" : "1");
            }
            if (run(poz) == 0)
                qFatal("no positions");
            // The internet-sales query gets the day for "data" and the till number for every other
            // parameter.
            for (int i = 0; i < netParams.size(); ++i) {
                if (netParams[i].toLower() == "data")
                    text(net, i + 1, dzien);
                else
                    sqlite3_bind_int(net, i + 1, kasa);
            }
            run(net);
            // A savepoint spans each report's documents and KW records and is released only after
            // the register row is written.
            run(unit);
            for (int doc = 0; doc < 2; ++doc) {
                const int n = doc == 0 ? kGoods : 1;
                const QByteArray numerPelny = "PA/" + QByteArray::number(++nr) + "/2025";
                // The number check runs before each header; the row count it returns is not used.
                text(numer, 1, numerPelny);
                run(numer);
                text(nag, 1, numerPelny);
                // Bindings in order: 1 is the full number, 2 to 5 are the dates, 6 and 7 are the
                // unspecified counterparty, 8 to 12 are the totals, 13 is the till, 14 is the
                // remarks, and 15 and 16 are the timestamps.
                for (int i = 2; i <= 5; ++i)
                    text(nag, i, data);
                text(nag, 6, knt);
                text(nag, 7, knt);
                for (int i = 8; i <= 12; ++i)
                    sqlite3_bind_double(nag, i, 100.0);
                text(nag, 13, kasa > 4000 ? "3" : kasa > 2000 ? "2" : "1");
                text(nag, 14, nrdok + (doc ? " - odzież" : " - chemia") + "\r\nSuma: 100");
                text(nag, 15, teraz);
                text(nag, 16, teraz);
                run(nag);
                // Taken from h right after the header insert, before any element insert changes
                // it.
                const qint64 id = sqlite3_last_insert_rowid(h);
                for (int p = 0; p < n; ++p) {
                    const QByteArray kod = "TOW" + QByteArray::number(p);
                    sqlite3_bind_int64(el, 1, id);
                    sqlite3_bind_int(el, 2, p + 1);
                    sqlite3_bind_int(el, 3, p + 1);
                    text(el, 4, kod);
                    text(el, 5, "Towar " + QByteArray::number(p));
                    sqlite3_bind_double(el, 6, 2.0);
                    sqlite3_bind_double(el, 7, 6.15);
                    sqlite3_bind_double(el, 8, 6.15);
                    sqlite3_bind_double(el, 9, 10.0);
                    sqlite3_bind_double(el, 10, 12.3);
                    run(el);
                }
            }
            // Here the amounts are -10 and -20, signed as the record's direction of -1.
            for (int k = 0; k < 2; ++k) {
                sqlite3_bind_int(kw, 1, 2 * r + k + 1);
                sqlite3_bind_int(kw, 2, 2 * r + k + 1);
                text(kw, 3, "KW/" + QByteArray::number(2 * r + k + 1));
                text(kw, 4, data);
                for (int i = 5; i <= 8; ++i)
                    sqlite3_bind_double(kw, i, k ? -20.0 : -10.0);
                text(kw, 9, nrdok);
                text(kw, 10, knt);
                text(kw, 11, teraz);
                text(kw, 12, teraz);
                run(kw);
            }
            // Writes the report into the register under the same key the lookup used, with RK/r as
            // its documents.
            text(wpis, 1, modul);
            text(wpis, 2, zrodlo);
            sqlite3_bind_int(wpis, 3, 0);
            text(wpis, 4, skrot);
            text(wpis, 5, "");
            text(wpis, 6, nrdok);
            text(wpis, 7, teraz);
            run(wpis);
            run(release);
        }
        // Commits the last batch on both connections.
        run(commit);
        run(pcmEnd);
        // Finalizes every prepared statement before closing the point-of-sale file, since SQLite
        // does not close a connection that still has unfinalized statements.
        raw.FinalizeAll();
        sqlite3_close(pcm);
        CheckImported(kReports);
    });
}

// BM_RequiredWork is registered after BM_TillReportImport because it reads the log line count that
// run records.
BENCHMARK(BM_TillReportImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RequiredWork)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportStatementsRaw)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
