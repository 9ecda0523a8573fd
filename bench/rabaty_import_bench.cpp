// The discount sheet import on 15,000 rows (and 60,000: a sheet of the .xls
// format holds at most 65,536 rows; type 8, one goods each) into a fresh
// SQLite company database, beside the bare FreeXL read of the same workbook
// and (discounts_statements) beside the statements the import must run for
// those rows (bench/baseline.h). The import streams its rows, so its
// peak stays near the reader's: FreeXL holds the workbook whole.
// --gbench times the project's sheet reader alone, the bare read, the import,
// and the statements the import must run for each row straight through
// SQLite's C API (SQLite's own share of the import).
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "core/globals.h"
#include "common/dm.h"
#include "platform/db/adoconnection.h"
#include "platform/db/filetable.h"
#include "platform/erp/demo.h"
#include "trade/tools/xls2rabat.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <freexl.h>
#include <sqlite3.h>
#include <QFileInfo>
#include <QHash>

namespace {

QTemporaryDir& Dir()
{
    static QTemporaryDir d;
    return d;
}

// A workbook of `rows` discount rows, written once per size by xlwt.
QString XlsFile(int rows)
{
    static QHash<int, QString> made;
    if (made.contains(rows))
        return made.value(rows);
    const QString p = Dir().path() + "/rabaty" + QString::number(rows) + ".xls";
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, xlwt\n"
              "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Rabaty')\n"
              "for c, h in enumerate(['Lp','TypRabatu','KodKontrahenta','GrupaKontrahentow','KodTowaru',"
              "'GrupaTowarow','RabatuProcent','StalaCena','Waluta','Opis']):\n"
              "    ws.write(0, c, h)\n"
              "for i in range(1, int(sys.argv[2]) + 1):\n"
              "    for c, v in enumerate([i, 8, '', '', 'T%06d' % i, '', '%d,5' % (i % 40), '', 'PLN', "
              "'rabat %d' % i]):\n"
              "        ws.write(i, c, v)\n"
              "wb.save(sys.argv[1])\n",
              p, QString::number(rows)});
    py.waitForFinished(-1);
    if (!QFileInfo(p).isFile())
        qFatal("discounts: no workbook (python3-xlwt)");
    made.insert(rows, p);
    return p;
}

// A fresh company holding the goods T000001... of `rows` discount rows,
// opened as the data module's company.
void FreshCompany(int rows)
{
    static int run = 0;
    DM->AC.Close();
    const erp::DemoCompany c = erp::InitDemoCompany(Dir().path() + "/c" + QString::number(run++), true);
    DM->AC.Close();
    DM->AC.SetConnectionString(c.companyConnStr);
    qzbench::PlainInserts p(DM->AC.Database());
    const int twr = p.Prepare("insert into CDN.Towary (Twr_Kod, Twr_Nazwa) values (?, 'Towar')");
    for (int i = 1; i <= rows; ++i)
        p.Insert(twr, QString("T%1").arg(i, 6, 10, QChar('0')));
}

// Every row of the workbook became a discount; the company is closed.
void CheckImported(int rows)
{
    TAdoQuery q(&DM->AC);
    q.SetSQL("select count(*) as n from CDN.Rabaty");
    q.Open();
    if (q.AsInteger("n") != rows)
        qFatal("discounts: %d of %d rows imported", q.AsInteger("n"), rows);
    q.Close();
    DM->AC.Close();
}

void Import(const QString& xls);

// The discount import of `rows` rows (type 8, one goods each) into a fresh
// company holding the goods, or the bare FreeXL read of the same workbook
// (every cell fetched, nothing else).
double Run(int rows, qzbench::Side side)
{
    const QString xls = XlsFile(rows);
    if (side == qzbench::Side::Baseline)
        return qzbench::Seconds([&] { benchmark::DoNotOptimize(qzbench::BareFreeXlRead(xls)); });
    FreshCompany(rows);
    const double s = qzbench::Seconds([&] { Import(xls); });
    CheckImported(rows);
    return s;
}
QZ_COMPARISON("discounts", 15000, Run);

// The same import beside the statements it must run for those rows, prepared
// once and run in one transaction through SQLite's C API on a company made
// the same way (bench/baseline.h).
double RunStatements(int rows, qzbench::Side side)
{
    if (side != qzbench::Side::Baseline)
        return Run(rows, side);
    FreshCompany(rows);
    const double s =
        qzbench::Seconds([&] { benchmark::DoNotOptimize(qzbench::DiscountStatements(DM->AC.Database(), rows)); });
    CheckImported(rows);
    return s;
}
QZ_COMPARISON("discounts_statements", 15000, RunStatements);

// The discount import of the workbook into the data module's company.
void Import(const QString& xls)
{
    int imported = 0;
    TXls2RabatEngine e;
    e.Log = [&imported](const QString& l) {
        if (l.startsWith(" importuję: "))
            ++imported;
    };
    e.Importuj(xls, TXls2RabatEngine::Rodzaj::Rabaty, DM->AQ);
}

void BM_BareRead(benchmark::State& state)
{
    const QString xls = XlsFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qzbench::BareFreeXlRead(xls));
}
BENCHMARK(BM_BareRead)->Arg(15000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Import(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString xls = XlsFile(rows);
    for (auto _ : state) {
        state.PauseTiming();
        FreshCompany(rows);
        state.ResumeTiming();
        Import(xls);
        state.PauseTiming();
        CheckImported(rows);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import)->Arg(15000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The statements the import must run for each row, prepared once and run
// straight through SQLite's C API with the values the sheet gives (no sheet
// read, no log, no value conversions): SQLite's own share of the import;
// added to the bare read it is the least the import can take.
void BM_ImportStatementsRaw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FreshCompany(rows);
        state.ResumeTiming();
        benchmark::DoNotOptimize(qzbench::DiscountStatements(DM->AC.Database(), rows));
        state.PauseTiming();
        CheckImported(rows);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportStatementsRaw)->Arg(15000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SheetReader(benchmark::State& state)
{
    const QString xls = XlsFile(60000);
    for (auto _ : state) {
        auto t = TFileTable::OpenXls(xls, "[Rabaty$]", true);
        QStringList cells;
        int n = 0;
        while (t->Next(cells))
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SheetReader)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
