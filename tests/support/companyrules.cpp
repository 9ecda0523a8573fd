/*
 * Checks a company database against the rules the ERP keeps on save, as a test assertion, and
 * rewrites the company's latest accounting year for tests dated in a fixed year. Both functions
 * take either a company file path or a connection string.
 */
#include "tests/support/companyrules.h"

#include "core/qzerror.h"
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"
#include "platform/erp/regulyfirmy.h"

#include <gtest/gtest.h>

int ExpectCompanyRulesHold(const QString& dbPath, const QString& context)
{
    // Text holding '=' is taken as a ready connection string; anything else is treated as a file
    // path and wrapped into an SQLite one.
    const QString connStr = dbPath.contains(u'=') ? dbPath : erp::SqliteConnectionString(dbPath);
    const QString after = context.isEmpty() ? QString() : " (" + context + ")";
    try {
        const QList<erp::TNaruszenie> list = erp::SprawdzRegulyFirmy(connStr);
        QStringList lines;
        for (const erp::TNaruszenie& n : list)
            lines << "  " + n.Linia();
        EXPECT_TRUE(list.isEmpty()) << "Records breaking the ERP's rules" << after.toStdString() << ":\n"
                                    << lines.join('\n').toStdString();
        return int(list.size());
    } catch (const QzError& e) {
        ADD_FAILURE() << "The company's rules could not be checked" << after.toStdString() << ": "
                      << e.Message().toStdString();
        return -1;
    }
}

void RokObrachunkowyFirmy(const QString& dbPath, int rok)
{
    const QString connStr = dbPath.contains(u'=') ? dbPath : erp::SqliteConnectionString(dbPath);
    const QString r = QString::number(rok);
    erp::DbLink db(connStr);
    // Only the row with the highest id changes. For example, rok 2024 writes dates from
    // "2024-01-01 00:00:00" to "2024-12-31 00:00:00".
    db.Exec("update CDN.OkresyObrach set OOb_Symbol = ?, OOb_Nazwa = ?, OOb_DataOtw = ?, OOb_DataZam = ?"
            " where OOb_OObID = (select max(OOb_OObID) from CDN.OkresyObrach)",
            {r, "Rok obrachunkowy " + r, r + "-01-01 00:00:00", r + "-12-31 00:00:00"});
}
