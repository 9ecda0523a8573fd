// A company that cannot be written, and the ERP's call into it, through the
// real programs on a private bus: the import is refused in a sentence that
// names the file that cannot be written (the company file, or a side file
// SQLite keeps beside it); what the refused run left beside the company can
// be written by its owner, so that once the person makes the company
// writable as told, the next run books at once.
#include "platform/erp/demo.h"
#include "tests/host/dbus_bus.h"
#include "tests/support/readonly.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The VAT_R sample job (scripts/demo/20100-8.ui): three documents. Its
// script clicks "Importuj" twice; the account of the run is its first.
QByteArray VatRJob(const QString& samples)
{
    QFile f(QString(QZ_SOURCE_DIR) + "/scripts/demo/20100-8.ui");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return erp::SubstDemoJobText(QString::fromUtf8(f.readAll()), {{"SAMPLES", samples}}).toUtf8();
}

// The first account of the run's log, "" when none.
QString Account(const QStringList& log)
{
    const QStringList a = log.filter(QRegularExpression("^Rozliczenie importu: "));
    return a.isEmpty() ? QString() : a.first();
}

}  // namespace

TEST(ReadOnlyCompany, TheRefusalNamesTheFileAndTheNextRunAfterTheFixBooks)
{
    WindowBus run;
    ASSERT_TRUE(run.ok());
    const QStringList init = run.InitOutput().split('\n');
    ASSERT_GE(init.size(), 3);
    const QString db = init[0].trimmed();
    const QByteArray job = VatRJob(init[2].trimmed());
    const QByteArray name = QFile::encodeName(db);

    // The company file read-only (0444: SQLite gives the side files it makes
    // the same mode), the import refused, the company made writable.
    ASSERT_FALSE(QFileInfo::exists(db + "-wal"));
    ASSERT_EQ(::chmod(name.constData(), 0444), 0);
    {
        ReadOnly ro(db);  // for root, whom the mode does not stop
        if (!ro.ok()) {
            ::chmod(name.constData(), 0600);
            GTEST_SKIP() << "cannot make " << db.toStdString() << " read-only here";
        }
        const QStringList log = run.Print("20100", {}, job);
        EXPECT_GT(log.filter("Plik bazy danych \"" + db + "\" jest tylko do odczytu").size(), 0)
            << log.join('\n').toStdString();
    }
    for (const char* side : {"-wal", "-shm"}) {
        SCOPED_TRACE(side);
        struct stat st {};
        if (::stat(QFile::encodeName(db + side).constData(), &st) == 0) {
            EXPECT_TRUE(st.st_mode & S_IWUSR) << std::oct << (st.st_mode & 07777);
        }
    }
    ASSERT_EQ(::chmod(name.constData(), 0600), 0);
    {
        // Nothing was booked by the refused run: all three now.
        const QStringList log = run.Print("20100", {}, job);
        EXPECT_TRUE(Account(log).startsWith("Rozliczenie importu: przeczytano 3, zaksięgowano 3, już były 0, "
                                            "odrzucono 0,"))
            << log.join('\n').toStdString();
    }

    // A side file that cannot be written from the start (left by another
    // program, copied with the company): the refusal names it.
    for (const char* side : {"-shm", "-wal"}) {
        SCOPED_TRACE(side);
        const QString path = db + side;
        // Made when the program left none (a -wal it left holds the
        // company's last commits and stays as it is).
        if (!QFileInfo::exists(path)) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::NewOnly));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        {
            ReadOnly ro(path);
            ASSERT_TRUE(ro.ok());
            const QStringList log = run.Print("20100", {}, job);
            EXPECT_GT(log.filter("Plik roboczy bazy danych \"" + path + "\" jest tylko do odczytu").size(), 0)
                << log.join('\n').toStdString();
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    }
    const QStringList log = run.Print("20100", {}, job);
    EXPECT_TRUE(Account(log).startsWith("Rozliczenie importu: przeczytano 3, zaksięgowano 0, już były 3, odrzucono 0,"))
        << log.join('\n').toStdString();
}
