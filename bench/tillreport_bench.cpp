// One day of 400 PCMarket till reports (and 1,600) with 30 positions each
// imported as receipts (a piece-goods and a clothing receipt per report, KW
// records for card sales and withdrawals) into a fresh SQLite company, beside
// as many documents, elements and records by plain inserts (bench/baseline.h).
// Run: build-bench/bench/tillreport_bench (--n 50 for a quick run; --gbench
// adds the required-work run: a transaction per report, the positions query
// and the log lines, with QZ_BENCH_REPORTS for its count).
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
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kReports = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_REPORTS", &ok);
    return ok && n > 0 ? n : 400;
}();
constexpr int kPositions = 30;  // 25 piece goods, 5 clothing rows (one clothing position after grouping)
constexpr int kGoods = 25;

QString Ean(int g)
{
    return QString("59010000%1").arg(g, 5, 10, QChar('0'));
}

// Till numbers: stores 1.., tills 1 to 3 of each (n, n + 2000, n + 4000).
int Kasa(int r)
{
    return r / 3 + 1 + (r % 3) * 2000;
}

struct FreshCompany {
    QTemporaryDir dir;
    std::shared_ptr<erp::Login> login;
    erp::DemoCompany company;
    QDate day = QDate::currentDate();

    explicit FreshCompany(int count = kReports)
    {
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoShop(company);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        DM->AC.SetConnectionString(company.companyConnStr);
        QSqlDatabase db = DM->AC.Database();
        QSqlQuery q(db);
        db.transaction();
        for (int g = 0; g < kGoods; ++g)
            q.exec(QString("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_Stawka, Twr_Flaga, Twr_NieAktywny)"
                           " values ('TOW%1', 'Towar %1', '%2', 'szt.', 23, 2, 0)")
                       .arg(g)
                       .arg(Ean(g)));
        const QDate first(day.year(), day.month(), 1);
        for (int s = 1; s <= count / 3 + 1; ++s) {
            if (s == 89 || s == 7)
                continue;
            // Every store is set up as the shop seeds set up store 89: its
            // payment form and warehouse.
            q.exec(QString("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values ('SK-%1', 1, 0)").arg(s));
            q.exec(QString("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values"
                           " ('MAGAZYN SKLEP NR %1', 'Magazyn sklepu nr %1', 1, 0)")
                       .arg(s));
            q.exec(QString("insert into CDN.BnkRachunki (BRa_Symbol, BRa_Nazwa, BRa_Typ, BRa_Waluta) values ('%1', 'k', 1, 'PLN')")
                       .arg(PcmSymbolKasy(s)));
            q.exec(QString("insert into CDN.BnkRaporty (BRp_BRaID, BRp_NumerPelny, BRp_DataDok, BRp_DataZam) values (%1, 'R',"
                           " '%2', '%3')")
                       .arg(q.lastInsertId().toLongLong())
                       .arg(first.toString("yyyy-MM-dd 00:00:00.000"), first.addMonths(1).addDays(-1).toString("yyyy-MM-dd 00:00:00.000")));
        }
        db.commit();
        QList<erp::TPcmRaport> reports;
        for (int r = 0; r < count; ++r) {
            erp::TPcmRaport x;
            x.kasa = Kasa(r);
            x.sklep = PcmNumerSklepu(x.kasa, true);
            x.nrdok = "RK/" + QString::number(r);
            x.karta = 10;
            x.wyplaty = {20};
            for (int p = 0; p < kPositions; ++p)
                x.pozycje << (p < kGoods ? erp::TPcmPozycja{Ean(p), "T", 320, 2, 10.0 + p, 2300}
                                         : erp::TPcmPozycja{"ODZ" + QString::number(p), "O", 2, 1, 8.1301, 2300});
            reports << x;
        }
        QDir().mkpath(dir.path() + "/pcm");
        erp::CreatePcMarketDatabase(dir.path() + "/pcm/pcmarket_19.db");
        erp::WritePcMarketDay(dir.path() + "/pcm/pcmarket_19.db", day, reports);
    }
};

template <class Run>
void OnFreshCompany(benchmark::State& state, Run run)
{
    TimeOnFresh<FreshCompany>(state, run);
    state.counters["reports"] = kReports;
}

int gLogLines = 0;

void ImportReports(FreshCompany& f)
{
    TPcmImport e(TPcmWariant::VaRar2);
    e.Szablon = erp::PcMarketSqliteTemplate();
    e.eserwer = f.dir.path() + "/pcm";
    e.ebaza = "pcmarket_19";
    e.edata = f.day.toString("yyyy-MM-dd");
    e.Baza = &DM->AC;
    auto l = f.login;
    e.NowaSesja = [l] { return l->CreateSession(); };
    e.Polacz();
    e.Odswiez();
    e.cbAutomat = true;
    e.Importuj();
}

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
        CheckImported(n);
    } else {
        s = qzbench::Seconds([&] { qzbench::PlainTradeDocuments(DM->AC.Database(), 2 * n, 13, 305000, 1); });
    }
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("till_reports", 400, Run);

void BM_TillReportImport(benchmark::State& state)
{
    OnFreshCompany(state, [&state](FreshCompany& f) {
        ImportReports(f);
        // The lines this run added to the log, for the required-work run.
        state.PauseTiming();
        QFile log(LogDir + "/" + LogFileName);
        if (log.open(QIODevice::ReadOnly)) {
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
        log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        logPerReport = gLogLines / kReports;
    } else {
        db.transaction();
    }
    {
        nag.prepare("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_TypNB, TrN_Bufor, TrN_NumerPelny, TrN_DataDok,"
                    " TrN_DataWys, TrN_DataOpe, TrN_Termin, TrN_PodID, TrN_OdbID, TrN_MagZrdId, TrN_FPlId, TrN_Waluta,"
                    " TrN_KategoriaOpis, TrN_DDfId, TrN_Symbol, TrN_RazemNetto, TrN_RazemBrutto, TrN_RazemVat,"
                    " TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Uwagi) values (305, 305000, 2, 1, ?, ?, ?, ?, ?, 1, 1, 1,"
                    " 1, 'PLN', '1', 1, 'PA', ?, ?, ?, ?, ?, ?)");
        el.prepare("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrId, TrE_TwrKod, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc,"
                   " TrE_CenaT, TrE_Stawka, TrE_Flaga, TrE_WartoscNetto, TrE_WartoscBrutto) values (?, ?, ?, ?, 'Towar',"
                   " 'szt.', ?, ?, 23, 2, ?, ?)");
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
                const QHash<QString, QVariant> values{{"tdok1", 21},
                                                      {"data", f.day.toString("yyyy-MM-dd")},
                                                      {"nrsklepu", kasa},
                                                      {"nrkasy", kasa > 4000 ? "3" : kasa > 2000 ? "2" : "1"}};
                for (const QString& p : std::as_const(pozParams))
                    poz.addBindValue(values.value(p.toLower()));
                if (!poz.exec())
                    qFatal("%s", qPrintable(poz.lastError().text()));
                int n = 0;
                while (poz.next())
                    ++n;
                if (n == 0)
                    qFatal("no positions");
                for (int i = 0; i < logPerReport; ++i)
                    log.write(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz ").toUtf8() +
                              "wartość brutto: \"12.3\" ilosc: \"2\" cena: \"6.15\"\r\n");
            }
            for (int doc = 0; doc < 2; ++doc) {
                const int n = doc == 0 ? kGoods : 1;
                nag.addBindValue(QString("PA/%1/2025").arg(++nr));
                for (int i = 0; i < 4; ++i)
                    nag.addBindValue(d);
                for (int i = 0; i < 5; ++i)
                    nag.addBindValue(100.0);
                nag.addBindValue("RK/" + QString::number(r));
                nag.exec();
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
    poz = QSqlQuery();
    pcm = QSqlDatabase();
    QSqlDatabase::removeDatabase("bench-pcm");
}

void BM_RequiredWork(benchmark::State& state)
{
    OnFreshCompany(state, [](FreshCompany& f) { PlainInserts(f, true); });
    state.counters["log_lines"] = gLogLines;
}

BENCHMARK(BM_TillReportImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RequiredWork)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
