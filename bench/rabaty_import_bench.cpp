// The discount sheet import on 60,000 rows (and 240,000; type 8, one goods
// each) into a fresh SQLite company database, beside the bare FreeXL read of
// the same workbook (bench/baseline.h). The import streams its rows, so its
// peak stays near the reader's: FreeXL holds the workbook whole.
// --gbench times the project's sheet reader alone.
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

// The discount import of `rows` rows (type 8, one goods each) into a fresh
// company holding the goods, or the bare FreeXL read of the same workbook
// (every cell fetched, nothing else).
double Run(int rows, qzbench::Side side)
{
    const QString xls = XlsFile(rows);
    if (side == qzbench::Side::Baseline)
        return qzbench::Seconds([&] { benchmark::DoNotOptimize(qzbench::BareFreeXlRead(xls)); });
    static int run = 0;
    const erp::DemoCompany c = erp::InitDemoCompany(Dir().path() + "/c" + QString::number(run++), true);
    DM->AC.Close();
    DM->AC.SetConnectionString(c.companyConnStr);
    {
        qzbench::PlainInserts p(DM->AC.Database());
        const int twr = p.Prepare("insert into CDN.Towary (Twr_Kod, Twr_Nazwa) values (?, 'Towar')");
        for (int i = 1; i <= rows; ++i)
            p.Insert(twr, QString("T%1").arg(i, 6, 10, QChar('0')));
    }
    int imported = 0;
    TXls2RabatEngine e;
    e.Log = [&imported](const QString& l) {
        if (l.startsWith(" importuję: "))
            ++imported;
    };
    const double s = qzbench::Seconds([&] { e.Importuj(xls, TXls2RabatEngine::Rodzaj::Rabaty, DM->AQ); });
    TAdoQuery q(&DM->AC);
    q.SetSQL("select count(*) as n from CDN.Rabaty");
    q.Open();
    if (q.AsInteger("n") != rows)
        qFatal("discounts: %d of %d rows imported", q.AsInteger("n"), rows);
    q.Close();
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("discounts", 60000, Run);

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
