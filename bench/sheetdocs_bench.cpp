// The sheet/CSV and time-clock document imports against plain baselines:
//  - the memory a 20 MB CSV file costs read whole, decoded and loaded into the
//    import's table (peak RSS growth as a multiple of the file size; the goal
//    is below 30x: every cell is a text of its own in a row of variants);
//  - a 100,000-row CSV (1,000 documents of 100 rows; and 400,000) into
//    buffered documents beside the same rows by plain inserts;
//  - a 1,000,000-swipe time-clock file decoded, split, ordered and paired by
//    each algorithm beside a plain sort of the same records by text.
// Run: build-bench/bench/sheetdocs_bench (--gbench for the memory and
// time-clock runs)
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "core/globals.h"
#include "core/codepages.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/filldataset.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "trade/documents/importrcp.h"
#include "trade/documents/importxls.h"
#include "trade/documents/tekstplik.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

long MaxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QByteArray Csv(int rows, int perDoc)
{
    QByteArray b = EncodeCodePage(QStringLiteral("Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,"
                                                 "Numer faktury,SN\r\n-\r\n"),
                                  RowWindows1250);
    const char* kody[] = {"KAWA250", "HERB100", "CUKIER1"};
    b.reserve(qsizetype(rows) * 90);
    for (int i = 0; i < rows; ++i) {
        const int d = i / perDoc;
        b += QString("%1,%2,,%3,%4.50,,Pozycja %5,PLN,2025-04-01,2025-04-15,FA/%6/2025,\r\n")
                 .arg(d % 2 ? "DOST-B" : "DOST-A", kody[i % 3])
                 .arg(1 + i % 7)
                 .arg(1 + i % 40)
                 .arg(i)
                 .arg(d)
                 .toLatin1();
    }
    return b;
}

void BM_MemoryOfA20MBCsvReadWhole(benchmark::State& st)
{
    QTemporaryDir d;
    const QString p = d.path() + "/big.csv";
    {
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray b = Csv(240000, 100);
        f.write(b);
    }
    const double mb = double(QFileInfo(p).size()) / (1024.0 * 1024.0);
    for (auto _ : st) {
        const long before = MaxRssKb();
        TMemTable t;
        FillDataSetFromText(t, DekodujLinie(CzytajPlikCaly(p)), ",");
        benchmark::DoNotOptimize(t.RecordCount());
        const long after = MaxRssKb();
        st.counters["file_MB"] = mb;
        st.counters["rss_growth_MB"] = double(after - before) / 1024.0;
        st.counters["multiple"] = double(after - before) / 1024.0 / mb;
    }
}

struct Firma {
    QTemporaryDir dir;
    erp::DemoCompany c;
    Firma()
    {
        c = erp::InitDemoCompany(dir.path(), true);
        TAdoConnection k;
        k.SetConnectionString(c.companyConnStr);
        k.ExecScript("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-A', 'A');"
                     "insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-B', 'B');");
    }
};

// `rows` CSV rows (documents of 100 rows) into buffered documents, or the
// same documents and elements by plain inserts (bench/baseline.h).
double Run(int rows, qzbench::Side side)
{
    Firma f;
    DM->AC.Close();
    DM->AC.SetConnectionString(f.c.companyConnStr);
    double s = 0;
    if (side == qzbench::Side::Import) {
        QTemporaryDir in;
        {
            QFile x(in.path() + "/a.csv");
            x.open(QIODevice::WriteOnly);
            x.write(Csv(rows, 100));
        }
        TXlsImportEngine e;
        e.SetLogin(erp::Login::Create(f.c.companyConnStr, f.c.operatorCode));
        e.UstawRodzaj("301000");
        s = qzbench::Seconds([&] { e.Importuj(in.path() + "/a.csv", 1); });
        if (e.Utworzone() != rows / 100)
            qFatal("sheet: %d documents made of %d", e.Utworzone(), rows / 100);
    } else {
        s = qzbench::Seconds([&] { qzbench::PlainTradeDocuments(DM->AC.Database(), rows / 100, 100, 301000); });
    }
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("sheet_csv", 100000, Run);

QByteArray& Odbicia()
{
    static QByteArray b = [] {
        QByteArray x;
        x.reserve(32 * 1000000);
        // 1,000 cards, 500 days of one entry and one exit each, in file order by day.
        for (int day = 0; day < 500; ++day) {
            const QDate d = QDate(2024, 1, 1).addDays(day);
            for (int k = 0; k < 1000; ++k) {
                const QByteArray head = QByteArray::number(10000 + k) + ";" + QByteArray::number(d.year()) + ";" +
                                        QByteArray::number(d.month()) + ";" + QByteArray::number(d.day()) + ";";
                x += head + QByteArray::number(6 + k % 3) + ";" + QByteArray::number(k % 60) + ";0;0;\r\n";
                x += head + QByteArray::number(14 + k % 4) + ";" + QByteArray::number((k * 7) % 60) + ";0;16;\r\n";
            }
        }
        return x;
    }();
    return b;
}

TOdbicia Rozdziel(const QStringList& lines)
{
    TOdbicia rows;
    rows.reserve(lines.size());
    TSplitFields f;
    for (const QString& l : lines) {
        f.Clear();
        const int n = SplitDelimited(l, ";", f, true);
        QStringList r;
        for (int i = 1; i <= 9; ++i)
            r << (i <= n ? f[i] : QString());
        rows << r;
    }
    return rows;
}

void BM_Rcp1MSwipesAlgorithm(benchmark::State& st)
{
    const bool alg1 = st.range(0) == 1;
    for (auto _ : st) {
        TOdbicia rows = Rozdziel(DekodujLinie(Odbicia()));
        SortujOdbicia(rows);
        if (alg1)
            LiczCzasAlg1(rows);
        else
            LiczCzasAlg2(rows, 600, 120, QDateTime(QDate(2025, 12, 31), QTime(23, 0)),
                         QDateTime(QDate(2024, 1, 1), QTime(0, 0)), nullptr);
        if (rows.size() != 500000)
            st.SkipWithError("not every pair counted");
    }
}

void BM_Rcp1MSwipesPlainSort(benchmark::State& st)
{
    for (auto _ : st) {
        TOdbicia rows = Rozdziel(DekodujLinie(Odbicia()));
        std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
            for (int i : {0, 1, 2, 3, 4, 5, 7}) {
                const int c = QString::compare(a[i], b[i]);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
        benchmark::DoNotOptimize(rows.size());
    }
}

BENCHMARK(BM_MemoryOfA20MBCsvReadWhole)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rcp1MSwipesAlgorithm)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rcp1MSwipesPlainSort)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
