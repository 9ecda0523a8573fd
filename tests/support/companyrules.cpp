#include "tests/support/companyrules.h"

#include "core/qzerror.h"
#include "platform/erp/demo.h"
#include "platform/erp/regulyfirmy.h"

#include <gtest/gtest.h>

int ExpectCompanyRulesHold(const QString& dbPath, const QString& context)
{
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
