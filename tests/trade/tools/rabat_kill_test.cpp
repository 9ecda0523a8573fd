// Kill test of the discount sheet import: the import runs in a child process
// on a company database and is killed (SIGKILL) when its log holds N rows;
// every row the log shows as taken is in the database,
// and a run again after the kill updates, never duplicates, a discount.
#include "tests/trade/tradetest.h"

#include "tests/support/killtest.h"

using namespace tradetest;

namespace {

class RabatKill : public TradeTest {};

TEST_F(RabatKill, DiscountImportKilledAtSeveralMoments)
{
    // Enough rows that the import, written in batches, is still running
    // when the log shows the last moment.
    const int n = 20000;
    Exec("insert into CDN.Towary (Twr_Kod, Twr_Nazwa) with recursive k(i) as (select 1 union all select i + 1"
         " from k where i < " + QString::number(n) + ") select printf('T%05d', i), 'Towar ' || i from k;");
    const QString xls = data.path() + "/rabaty.xls";
    QProcess py;
    py.start("/usr/bin/python3", {"-c",
                                  "import sys, xlwt\n"
                                  "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Rabaty')\n"
                                  "for c, h in enumerate(['Lp','TypRabatu','KodKontrahenta','GrupaKontrahentow',"
                                  "'KodTowaru','GrupaTowarow','RabatuProcent','StalaCena','Waluta','Opis']):\n"
                                  "    ws.write(0, c, h)\n"
                                  "for i in range(1, int(sys.argv[2]) + 1):\n"
                                  "    for c, v in enumerate([i, 8, '', '', 'T%05d' % i, '', i % 50, '', 'PLN', 'r']):\n"
                                  "        ws.write(i, c, v)\n"
                                  "wb.save(sys.argv[1])\n",
                                  xls, QString::number(n)});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    for (int after : {1, 400, 5000}) {
        SCOPED_TRACE(after);
        // A log of its own per run: the rows before the last one of this run.
        const QString dir = data.path() + "/run" + QString::number(after);
        QDir().mkpath(dir);
        const killtest::Result r =
            killtest::RunAndKill(QString(QZ_BINARY_DIR) + "/tests/trade/kill/rabat_kill_child",
                                 {dir, company.companyPath, xls}, dir + "/log", " importuję: ", after);
        ASSERT_TRUE(r.started);
        EXPECT_TRUE(r.killed) << "the import ended before " << after << " rows";
        const QStringList rows = killtest::After(r.log, " importuję: ");
        ASSERT_GE(rows.size(), after);
        const QStringList inDb = Rows("select Twr_Kod from CDN.Rabaty join CDN.Towary on Twr_TwrId = Rab_TwrId"
                                      " where Rab_Typ = 8");
        // Every row the log names was committed with its batch.
        for (int i = 0; i < rows.size(); ++i) {
            const QString kod = rows[i].section('"', 7, 7);
            EXPECT_TRUE(inDb.contains(kod)) << kod.toStdString();
        }
        EXPECT_EQ(Rows("select count(*) from (select Rab_TwrId from CDN.Rabaty group by Rab_TwrId"
                       " having count(*) > 1) d"),
                  QStringList{"0"});
        ExpectCompanyRulesHold(company.companyPath, "po przerwaniu");
    }
}

}  // namespace
