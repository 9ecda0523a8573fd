// Bank statement imports of 5,000 operations (mBank MBiznes CSV, ING MT940)
// beside the same number of rows inserted straight into CDN.BnkZapisy, in one
// run. Goals: each import at most 3x the raw inserts; peak memory at most
// twice the file size plus 50 MB (the "maxrss_MB" counter).
#include "cash/razoziz.h"
#include "common/core/codepages.h"
#include "common/core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kOps = 5000;

struct Company {
    QTemporaryDir dir;
    erp::DemoCompany c;
    std::shared_ptr<erp::Login> login;
    QString mbiznes, ing;
    Company()
    {
        DataDir = dir.path();
        LogRoot = dir.path() + "/log";
        c = erp::InitDemoCompany(dir.path() + "/optima", true);
        DM = new TDM;
        DM->AC.SetConnectionString(c.companyConnStr);
        Exec("update CDN.BnkRaporty set BRp_DataDok='2025-03-01 00:00:00.000', BRp_DataZam='2025-03-31 00:00:00.000'");
        login = erp::Login::Create(c.companyConnStr, c.operatorCode);
        OptimaObj = new TOptimaObj;
        OptimaObj->SetAdoConnectionString(c.companyConnStr);
        OptimaObj->SetSesja(erp::ToVariant(login->CreateSession()));
        OptimaObj->SetFiltr("(BZp_BRpID = 1 AND BZp_Bufor = 0)");
        mbiznes = Write("mbiznes.csv", MBiznes());
        ing = Write("ing.sta", Ing());
    }
    void Exec(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.ExecSQL();
    }
    QString Write(const QString& name, const QByteArray& b)
    {
        QFile f(dir.path() + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(b);
        return f.fileName();
    }
    static QByteArray MBiznes()
    {
        QStringList l(37);
        l[0] = "mBank S.A. Bankowość Detaliczna;";
        l[12] = "#Za okres:;";
        l[13] = "01.03.2025;31.03.2025;";
        l[16] = "#Waluta;";
        l[17] = "PLN;";
        l[18] = "#Numer rachunku;";
        l[19] = "12 1140 2004 0000 3102 7654 3210;";
        l[29] = "#Podsumowanie obrotów na rachunku;#Liczba operacji;#Wartość operacji";
        l[32] = "Łącznie;" + QString::number(kOps) + ";";
        l[36] = "#Data księgowania;#Data operacji;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;"
                "#Saldo po operacji;";
        for (int i = 0; i < kOps; ++i)
            l << QString("2025-03-%1;2025-03-01;PRZELEW;Tytuł operacji %2;Firma %2;%3;%4,00;0,00;")
                     .arg(1 + i % 28, 2, 10, QChar('0'))
                     .arg(i)
                     .arg(i % 3 ? QString("9911%1").arg(i, 22, 10, QChar('0')) : QString())
                     .arg(i % 2 ? -(i + 1) : i + 1);
        return EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250);
    }
    static QByteArray Ing()
    {
        QStringList l = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:1", ":60F:C250301PLN0,00"};
        for (int i = 0; i < kOps; ++i) {
            const QString d = QString("2503%1").arg(1 + i % 28, 2, 10, QChar('0'));
            l << ":61:" + d + d.mid(2) + (i % 2 ? "D" : "C") + QString::number(i + 1) + ",00S034REF" +
                     QString::number(i)
              << ":86:034~20Tytuł operacji " + QString::number(i) + "~2999" + QString::number(i) + "~32Firma " +
                     QString::number(i);
        }
        l << ":62F:C250331PLN0,00";
        return ConvertPolishChars(EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852);
    }
};

Company& C()
{
    static Company c;
    return c;
}

void Report(benchmark::State& state, qint64 fileSize)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["maxrss_MB"] = double(u.ru_maxrss) / 1024.0;
    state.counters["limit_MB"] = 2.0 * double(fileSize) / 1048576.0 + 50.0;
}

// The rows an import of the MBiznes file writes, read back with every column.
QList<QList<QPair<QString, QVariant>>> ImportedRows()
{
    Company& c = C();
    c.Exec("delete from CDN.BnkZapisy");
    TRaZozIz e;
    e.Debug = false;
    e.WczytajDaneRaportu(OptimaObj);
    e.Importuj(TRodzajPliku::MBiznes, c.mbiznes);
    TAdoQuery q(&DM->AC);
    q.SetSQL("select * from CDN.BnkZapisy");
    q.Open();
    QList<QList<QPair<QString, QVariant>>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QList<QPair<QString, QVariant>> r;
        for (const QString& f : q.FieldNames())
            if (f.compare("BZp_BZpID", Qt::CaseInsensitive) != 0)
                r << qMakePair(f, q.Value(f));
        rows << r;
    }
    return rows;
}

// The same rows inserted straight, every column bound, in one transaction.
void BM_RawInserts(benchmark::State& state)
{
    Company& c = C();
    const auto rows = ImportedRows();
    QStringList cols, params;
    for (int i = 0; i < rows.value(0).size(); ++i) {
        cols << rows[0][i].first;
        params << ":p" + QString::number(i);
    }
    for (auto _ : state) {
        c.Exec("delete from CDN.BnkZapisy");
        DM->AC.BeginUnit();
        TAdoQuery q(&DM->AC);
        q.SetSQL("insert into CDN.BnkZapisy (" + cols.join(", ") + ") values (" + params.join(", ") + ")");
        for (const auto& r : rows) {
            for (int i = 0; i < r.size(); ++i)
                q.SetParam("p" + QString::number(i), r[i].second);
            q.ExecSQL();
        }
        DM->AC.CommitUnit();
    }
    state.counters["rows"] = double(rows.size());
    Report(state, 0);
}

void Import(benchmark::State& state, TRodzajPliku kind, const QString& file)
{
    Company& c = C();
    for (auto _ : state) {
        state.PauseTiming();
        c.Exec("delete from CDN.BnkZapisy");
        TRaZozIz e;
        e.Debug = false;
        e.WczytajDaneRaportu(OptimaObj);
        state.ResumeTiming();
        if (!e.Importuj(kind, file))
            state.SkipWithError("import failed");
    }
    Report(state, QFile(file).size());
}

void BM_MBiznesImport(benchmark::State& state)
{
    Import(state, TRodzajPliku::MBiznes, C().mbiznes);
}
void BM_IngMt940Import(benchmark::State& state)
{
    Import(state, TRodzajPliku::IngMt940, C().ing);
}

// The imports first: their peak memory is read before the raw benchmark holds its rows.
BENCHMARK(BM_MBiznesImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IngMt940Import)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
