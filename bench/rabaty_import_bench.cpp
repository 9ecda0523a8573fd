// The discount sheet import on 60,000 rows (type 8, one goods each) into a
// fresh SQLite company database, beside a bare FreeXL read of the same
// workbook (every cell fetched, nothing else) and the project's sheet reader.
// Peak memory of the process is reported as "maxrss_MB" after each step (the
// benchmarks run in this order; the import streams its rows, so its peak
// stays near the reader's: FreeXL holds the workbook whole).
// QZ_BENCH_ROWS in the environment sets the count.
#include "common/core/globals.h"
#include "common/dm.h"
#include "platform/db/adoconnection.h"
#include "platform/db/filetable.h"
#include "platform/erp/demo.h"
#include "trade/xls2rabat.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <freexl.h>
#include <sys/resource.h>

namespace {

const int kRows = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_ROWS", &ok);
    return ok && n > 0 ? n : 60000;
}();

QTemporaryDir& Dir()
{
    static QTemporaryDir d;
    return d;
}

const QString& XlsFile()
{
    static const QString path = [] {
        const QString p = Dir().path() + "/rabaty.xls";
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
                  p, QString::number(kRows)});
        py.waitForFinished(-1);
        return p;
    }();
    return path;
}

// Resets the process's peak resident size (Linux: "5" into clear_refs), so
// that the next reading is the peak of what ran since.
void ResetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double StatusMB(const QByteArray& key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key))
            return l.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
double PeakMB() { return StatusMB("VmHWM:"); }
double NowMB() { return StatusMB("VmRSS:"); }

void Rss(benchmark::State& state)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["maxrss_MB"] = double(u.ru_maxrss) / 1024.0;
}

void BM_FreeXlBare(benchmark::State& state)
{
    const QByteArray f = QFile::encodeName(XlsFile());
    ResetPeak();
    for (auto _ : state) {
        const void* h = nullptr;
        if (freexl_open(f.constData(), &h) != FREEXL_OK) {
            state.SkipWithError("freexl_open");
            return;
        }
        freexl_select_active_worksheet(h, 0);
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_worksheet_dimensions(h, &rows, &cols);
        size_t n = 0;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK)
                    n += v.type;
            }
        benchmark::DoNotOptimize(n);
        freexl_close(h);
    }
    state.counters["peak_MB"] = PeakMB();
    state.counters["rows"] = kRows;
    Rss(state);
}

void BM_SheetReader(benchmark::State& state)
{
    for (auto _ : state) {
        auto t = TFileTable::OpenXls(XlsFile(), "[Rabaty$]", true);
        QStringList cells;
        int n = 0;
        while (t->Next(cells))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    Rss(state);
}

void BM_DiscountImport(benchmark::State& state)
{
    int run = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const erp::DemoCompany c = erp::InitDemoCompany(Dir().path() + "/c" + QString::number(run++), true);
        {
            TAdoConnection a;
            a.SetConnectionString(c.companyConnStr);
            QString sql = "begin;\n";
            for (int i = 1; i <= kRows; ++i)
                sql += QString("insert into CDN.Towary (Twr_Kod, Twr_Nazwa) values ('T%1', 'Towar');\n")
                           .arg(i, 6, 10, QChar('0'));
            a.ExecScript(sql + "commit;\n");
        }
        DM = new TDM;
        DM->AC.SetConnectionString(c.companyConnStr);
        TXls2RabatEngine e;
        e.Log = [&rows](const QString& l) {
            if (l.startsWith(" importuję: "))
                ++rows;
        };
        const double before = NowMB();
        ResetPeak();
        state.ResumeTiming();
        e.Importuj(XlsFile(), TXls2RabatEngine::Rodzaj::Rabaty, DM->AQ);
        state.PauseTiming();
        state.counters["import_peak_MB"] = PeakMB();
        state.counters["rss_before_MB"] = before;
        TAdoQuery q(&DM->AC);
        q.SetSQL("select count(*) as n from CDN.Rabaty");
        q.Open();
        state.counters["discounts"] = q.AsInteger("n");
        q.Close();
        DM->AC.Close();
        delete DM;
        DM = nullptr;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    Rss(state);
}

BENCHMARK(BM_FreeXlBare)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SheetReader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DiscountImport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DataDir = Dir().path();
    LogRoot = DataDir + "/log";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
