// Bank statement imports of 5,000 operations (and 20,000; mBank MBiznes CSV,
// ING MT940) beside as many cash and bank records by plain inserts
// (bench/baseline.h). Goals: each import at most 3x the plain inserts; peak
// memory at most twice the file size plus 50 MB.
// And one operation whose :86: runs over 64,000 continuation lines (and
// 256,000), in both MT940 banks, beside the bare reading of the file's lines:
// the reading stays linear (growth about 4) whatever the shape of the file.
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "cash/bank/razoziz.h"
#include "core/codepages.h"
#include "core/globals.h"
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

int kOps = 5000;  // set by Run

struct Company {
    QTemporaryDir dir;
    erp::DemoCompany c;
    std::shared_ptr<erp::Login> login;
    QString mbiznes, ing;
    Company()
    {
        c = erp::InitDemoCompany(dir.path() + "/optima", true);
        DM->AC.Close();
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
    ~Company()
    {
        delete OptimaObj;
        OptimaObj = nullptr;
        DM->AC.Close();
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
        // The closing balance is the opening one plus the operations: a
        // statement that does not add up is refused whole and books nothing.
        qint64 saldo = 0;
        for (int i = 0; i < kOps; ++i) {
            saldo += i % 2 ? -(i + 1) : i + 1;
            const QString d = QString("2503%1").arg(1 + i % 28, 2, 10, QChar('0'));
            l << ":61:" + d + d.mid(2) + (i % 2 ? "D" : "C") + QString::number(i + 1) + ",00S034REF" +
                     QString::number(i)
              << ":86:034~20Tytuł operacji " + QString::number(i) + "~2999" + QString::number(i) + "~32Firma " +
                     QString::number(i);
        }
        l << QString(":62F:") + (saldo < 0 ? "D" : "C") + "250331PLN" + QString::number(std::llabs(saldo)) + ",00";
        return ConvertPolishChars(EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852);
    }
};

// `n` operations of the file by its import into a fresh company, or as many
// records by plain inserts.
double Run(int n, qzbench::Side side, TRodzajPliku kind)
{
    kOps = n;
    Company c;
    if (side == qzbench::Side::Baseline)
        return qzbench::Seconds([&] { qzbench::PlainCashRecords(DM->AC.Database(), n); });
    TRaZozIz e;
    e.Debug = false;
    e.WczytajDaneRaportu(OptimaObj);
    bool ok = false;
    const double s =
        qzbench::Seconds([&] { ok = e.Importuj(kind, kind == TRodzajPliku::MBiznes ? c.mbiznes : c.ing); });
    if (!ok)
        qFatal("bank: import failed");
    // A run that booked nothing (a statement refused whole) would be timed as a fast import.
    TAdoQuery q(&DM->AC);
    q.SetSQL("select count(*) as n from CDN.BnkZapisy");
    q.Open();
    if (q.AsInteger("n") < n)
        qFatal("bank: %d records booked of the file's %d: %s", q.AsInteger("n"), n,
               qPrintable(e.Rozliczenie.Linie().join(" | ")));
    q.Close();
    return s;
}
// One operation of a statement with `n` continuation lines of its :86:.
QByteArray Long86(int n, bool pko)
{
    QStringList l = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:1", ":60F:C250301PLN0,00",
                     QString(":61:2503050305C200,00") + (pko ? "N" : "S") + "034REF1", ":86:034~20Wpłata~21za marzec"};
    for (int i = 0; i < n; ++i)
        l << "~30dalszy opis operacji " + QString::number(i);
    l << "~63SWRK 1234567890123456SIMP00000000042" << ":62F:C250331PLN200,00";
    return ConvertPolishChars(EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852);
}

double RunLong86(int n, qzbench::Side side, bool pko)
{
    kOps = 1;
    Company c;
    const QByteArray bytes = Long86(n, pko);
    const QString path = c.Write("dlugi.sta", bytes);
    if (side == qzbench::Side::Baseline)
        return qzbench::Seconds([&] { benchmark::DoNotOptimize(TRaZozIz::WczytajMt940(bytes)); });
    TRaZozIz e;
    e.Debug = false;
    e.WczytajDaneRaportu(OptimaObj);
    bool ok = false;
    const double s = qzbench::Seconds(
        [&] { ok = e.Importuj(pko ? TRodzajPliku::PkoMt940 : TRodzajPliku::IngMt940, path); });
    if (!ok || e.Rozliczenie.Zaksiegowane() != 1)
        qFatal("bank: long :86: import failed");
    return s;
}

QZ_COMPARISON("bank_pko_mt940_long86", 64000, [](int n, qzbench::Side s) { return RunLong86(n, s, true); });
QZ_COMPARISON("bank_ing_mt940_long86", 64000, [](int n, qzbench::Side s) { return RunLong86(n, s, false); });
QZ_COMPARISON("bank_mbiznes_csv", 5000, [](int n, qzbench::Side s) { return Run(n, s, TRodzajPliku::MBiznes); });
QZ_COMPARISON("bank_ing_mt940", 5000, [](int n, qzbench::Side s) { return Run(n, s, TRodzajPliku::IngMt940); });

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
