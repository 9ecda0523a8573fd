// The hotel conversions posting into a fresh SQLite company: a GL ledger file
// of 20,000 lines and a CLHF file of 10,000 invoices of 5,000 contractors
// (each with its dictionary account under "201"), converted and posted as one
// journal posting each (30,000 rows; and 120,000), beside as many posting
// rows and their records in the register of imported sources by plain
// inserts (bench/baseline.h). The chart holds the contractors'
// 5,000 dictionary accounts and 500 ledger accounts, so a check that scanned
// the chart per line would show.
// Run: build-bench/bench/dekret_import_bench (--n 3000 for a quick run).
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "cash/postings/clhffix.h"
#include "core/codepages.h"
#include "core/globals.h"
#include "common/dm.h"
#include "common/importyplikow.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

// The sizes of one run: GL lines, invoices and contractors in the ratio
// 20,000 : 10,000 : 5,000 (set by Run; the Google Benchmark functions use
// the full size, or a tenth with QZ_BENCH_SCALE=10).
int kScale = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_SCALE", &ok);
    return ok && n > 0 ? n : 1;
}();
int kGlLines = 20000 / kScale;
int kInvoices = 10000 / kScale;
int kContractors = 5000 / kScale;
constexpr int kLedger = 500;

QString Ean(int k)
{
    return QString::number(30000000 + k);
}
QString Ledger(int k)
{
    return QString("5%1-%2").arg(10 + k / 25).arg(k % 25 + 1, 2, 10, QChar(u'0'));
}
QString GlAmount(int i)
{
    // Debits and credits that do not cancel: the file has a closing line.
    const int cents = 1000 + (i * 37) % 50000;
    return (i % 2 ? "-" : "") + QString::number(cents / 100) + "." + QString::number(cents % 100).rightJustified(2, u'0');
}

void Write8bit(const QString& path, const QStringList& lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray b;
    for (const QString& l : lines)
        b += EncodeCodePage(l, RowWindows1250) + "\r\n";
    f.write(b);
}

// A fresh company with the posting seeds, the contractors and accounts, both
// input files, and the data module connected to it; made outside the timing.
struct FreshCompany {
    QTemporaryDir dir;
    erp::DemoCompany company;
    std::shared_ptr<erp::Login> login;
    QSqlDatabase db;
    qint64 oob = 0, dzi = 0;
    QString in;

    FreshCompany()
    {
        company = erp::InitDemoCompany(dir.path() + "/optima", true);
        erp::SeedDemoPostings(company);
        DM->AC.SetConnectionString(company.companyConnStr);
        db = DM->AC.Database();
        QSqlQuery q(db);
        q.exec("select max(OOb_OObID) from CDN.OkresyObrach");
        q.next();
        oob = q.value(0).toLongLong();
        q.exec("select Dzi_DziId from CDN.Dzienniki where Dzi_Symbol = 'INNE'");
        q.next();
        dzi = q.value(0).toLongLong();
        q.exec("select Acc_AccId from CDN.Konta where Acc_Numer = '201' and Acc_OObId = " + QString::number(oob));
        q.next();
        const qint64 parent = q.value(0).toLongLong();
        db.transaction();
        QSqlQuery knt(db), acc(db);
        knt.prepare("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean, Knt_KrajISO) "
                    "values (1, ?, ?, ?, 'PL')");
        acc.prepare("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa, Acc_ParId, Acc_SlownikTyp, Acc_SlownikId) "
                    "values (?, ?, ?, ?, ?, ?)");
        for (int k = 0; k < kContractors; ++k) {
            knt.addBindValue("HOTEL-" + QString::number(k));
            knt.addBindValue("Gość " + QString::number(k));
            knt.addBindValue(Ean(k));
            knt.exec();
            const qint64 id = knt.lastInsertId().toLongLong();
            for (const QVariant& v : QVariantList{oob, "201-" + QString::number(k + 3), "Gość", parent, 1, id})
                acc.addBindValue(v);
            acc.exec();
        }
        for (int k = 0; k < kLedger; ++k) {
            for (const QVariant& v : QVariantList{oob, Ledger(k), "Konto hotelowe", QVariant(QMetaType::fromType<qlonglong>()),
                                                  0, QVariant(QMetaType::fromType<qlonglong>())})
                acc.addBindValue(v);
            acc.exec();
        }
        db.commit();
        // The register of imported sources made as the import makes it on
        // first use, so that the plain inserts find the same table.
        TRejestrImportowPlikow(DM->AC, TClhfFix::ModulCL()).Zaimportowany(TozsamoscZrodla("-"));

        in = dir.path() + "/in";
        QDir().mkpath(in);
        QStringList gl;
        for (int i = 0; i < kGlLines; ++i)
            gl << Ledger(i % kLedger).leftJustified(6) + " 000000 20250131 " + GlAmount(i).rightJustified(16) + " " +
                      QString("noclegi %1").arg(i).leftJustified(25);
        Write8bit(in + "/gl20250131.txt", gl);
        QStringList cl;
        for (int i = 0; i < kInvoices; ++i)
            cl << QString("%1 ").arg(i % 1000000, 6, 10, QChar(u'0')) + Ean(i % kContractors) + " " +
                      QString("FV/%1/2025").arg(i + 1).leftJustified(17) + " 20250131 20250131 20250214 " +
                      QString("%1.%2").arg(100 + i % 900).arg(i % 100, 2, 10, QChar(u'0')).rightJustified(15) +
                      " 00 90 ";
        Write8bit(in + "/clhf20250131.txt", cl);
    }
    ~FreshCompany()
    {
        db = QSqlDatabase();
        DM->atKonta.Close();
        DM->AQ.Close();
        DM->AC.Close();
    }
};

double postingS = 0;

void BM_HotelPostings(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<FreshCompany>();
        TClhfFix c;
        c.Dekret.DziId = f->dzi;
        c.Dekret.OObId = f->oob;
        std::shared_ptr<erp::Login> login = erp::Login::Create(f->company.companyConnStr, f->company.operatorCode);
        c.NowaSesja = [login] { return erp::ObjectPtr(login->CreateSession()); };
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const bool gl = c.PrzetwarzajPlikGL(f->in, "gl20250131.txt");
        const bool cl = c.PrzetwarzajPlikCL(f->in, "clhf20250131.txt");
        postingS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        if (!gl || !cl)
            state.SkipWithError("a conversion failed");
        QSqlQuery q(f->db);
        q.exec("select count(*) from CDN.DekretyElem");
        q.next();
        rows = q.value(0).toInt();
        f.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// `rows` posting rows (two thirds GL lines, one third invoices of a sixth as
// many contractors) posted by the conversions, or as many rows (two headers
// and their elements with the closing lines) by plain inserts.
double Run(int rows, qzbench::Side side)
{
    kGlLines = rows * 2 / 3;
    kInvoices = rows / 3;
    kContractors = std::max(1, rows / 6);
    auto f = std::make_unique<FreshCompany>();
    double s = 0;
    if (side == qzbench::Side::Import) {
        TClhfFix c;
        c.Dekret.DziId = f->dzi;
        c.Dekret.OObId = f->oob;
        std::shared_ptr<erp::Login> login = erp::Login::Create(f->company.companyConnStr, f->company.operatorCode);
        c.NowaSesja = [login] { return erp::ObjectPtr(login->CreateSession()); };
        bool ok = false;
        s = qzbench::Seconds([&] {
            ok = c.PrzetwarzajPlikGL(f->in, "gl20250131.txt") && c.PrzetwarzajPlikCL(f->in, "clhf20250131.txt");
        });
        if (!ok)
            qFatal("postings: a conversion failed");
    } else {
        s = qzbench::Seconds([&] { qzbench::PlainPostings(f->db, 2, (kGlLines + kInvoices) / 2 + 1, true); });
    }
    return s;
}
QZ_COMPARISON("postings", 30000, Run);

}  // namespace

BENCHMARK(BM_HotelPostings)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
