// Every reader of a file from outside refuses a huge one at once, with the
// Polish message of its format's bound, before reading it: a 2 GB sparse file
// (no disk used) in place of a statement, a report, an export or an invoice.
#include "tests/support/outside_readers.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kHuge = qint64(2) * 1024 * 1024 * 1024;

TEST(OutsideReaders, EveryReaderRefusesAHugeFileWithItsBoundsMessage)
{
    QSet<QString> names;
    for (const outside::Reader& r : outside::Readers()) {
        SCOPED_TRACE(r.name);
        TempDataDir data;
        // Its own folder: the till reader takes every *.txt of the folder.
        QDir().mkpath(data.path() + "/wejscie");
        QFile f(data.path() + "/wejscie/duzy.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kHuge));  // ftruncate: a sparse file
        f.close();

        const QString expected = OutsideFileTooLargeMessage(f.fileName(), kHuge, r.kind);
        const QString seen = r.run(f.fileName());
        EXPECT_TRUE(seen.contains(expected)) << seen.toStdString() << "\nexpected: " << expected.toStdString();
        EXPECT_FALSE(seen.contains("zaimportowano"));
        names.insert(r.name);
    }
    EXPECT_EQ(names.size(), int(outside::Readers().size()));
}

TEST(OutsideReaders, TheMessageNamesFileSizeAndBound)
{
    EXPECT_EQ(OutsideFileTooLargeMessage("/x/raport.txt", kHuge, OutsideFiles::TillReport),
              QString("Plik \"/x/raport.txt\" jest za duży (2048 MB); największy dopuszczalny rozmiar pliku "
                      "raportu kasowego to 20 MB."));
    EXPECT_EQ(OutsideFileTooLargeMessage("a.epp", 200 * OutsideFiles::MB + OutsideFiles::MB / 2, OutsideFiles::Epp),
              QString("Plik \"a.epp\" jest za duży (200,5 MB); największy dopuszczalny rozmiar pliku EPP to 200 MB."));
}

// The refusals the window shows are also in the program's log.
TEST(OutsideReaders, BankTillAndEppRefusalsAreLogged)
{
    for (const outside::Reader& r : outside::Readers()) {
        const QString name = QString::fromUtf8(r.name);
        if (!name.contains("mBank") && !name.contains("MT940") && !name.contains("raport kasowy") &&
            !name.contains("EPP"))
            continue;
        SCOPED_TRACE(r.name);
        TempDataDir data;
        QDir().mkpath(data.path() + "/wejscie");
        QFile f(data.path() + "/wejscie/duzy.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kHuge));
        f.close();
        r.run(f.fileName());
        const QString expected = OutsideFileTooLargeMessage(f.fileName(), kHuge, r.kind);
        EXPECT_TRUE(data.LogLines().join('\n').contains(expected)) << data.LogLines().join('\n').toStdString();
    }
}

}  // namespace
