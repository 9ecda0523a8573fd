// Every reader of a file from outside refuses a huge one at once, with the
// Polish message of its format's bound, before reading it: a 2 GB sparse file
// (no disk used) in place of a statement, a report, an export or an invoice.
#include "tests/support/outside_readers.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A name that is no regular file, picked where a file is expected, is refused
// at once by every reader (a FIFO without a writer would block its open() for
// ever, a device would feed it without end), with the Polish message that
// says what the name is. A reader that takes every file of a folder passes
// such a name by.
TEST(OutsideReaders, EveryReaderRefusesAFifoADeviceALinkToOneOrAFolderAtOnce)
{
    struct Przypadek {
        const char* co;
        QString sciezka;
        QString komunikat;
    };
    for (const outside::Reader& r : outside::Readers()) {
        TempDataDir data;
        const QString w = data.path() + "/wejscie";
        QDir().mkpath(w);
        ASSERT_EQ(::mkfifo(QFile::encodeName(w + "/kolejka.txt").constData(), 0600), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(w + "/kolejka.txt").constData(), QFile::encodeName(w + "/lacze.txt").constData()), 0);
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(w + "/zero.txt").constData()), 0);
        QDir().mkpath(w + "/folder.txt");
        const auto niezwykly = [](const QString& p, const char* rodzaj) {
            return "Plik \"" + p + "\" nie jest zwykłym plikiem (" + QString::fromUtf8(rodzaj) +
                   ") i nie da się go odczytać; wybierz zwykły plik.";
        };
        const bool folderowy = QString::fromUtf8(r.name).contains("(folder)");
        std::vector<Przypadek> przypadki = {
            {"FIFO", w + "/kolejka.txt", niezwykly(w + "/kolejka.txt", "kolejka FIFO")},
            {"dowiązanie do FIFO", w + "/lacze.txt", niezwykly(w + "/lacze.txt", "kolejka FIFO")},
            {"dowiązanie do /dev/zero", w + "/zero.txt", niezwykly(w + "/zero.txt", "urządzenie")},
            {"folder", w + "/folder.txt", "Wskazano folder \"" + w + "/folder.txt\", a nie plik; wybierz plik."},
        };
        // /dev/zero itself only where the reader takes the one file named.
        if (!folderowy) {
            przypadki.push_back({"/dev/zero", "/dev/zero", niezwykly("/dev/zero", "urządzenie")});
            przypadki.push_back({"/dev/null", "/dev/null", niezwykly("/dev/null", "urządzenie")});
        }
        for (const Przypadek& c : przypadki) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.co);
            const QString seen = r.run(c.sciezka);
            if (folderowy)
                EXPECT_FALSE(seen.contains("zaimportowano")) << seen.toStdString();
            else
                EXPECT_TRUE(seen.contains(c.komunikat)) << seen.toStdString() << "\nexpected: " << c.komunikat.toStdString();
        }
        // A file that is not there: refused, naming the file, never as
        // anything else.
        if (!folderowy) {
            SCOPED_TRACE(std::string(r.name) + ": brak pliku");
            const QString brak = w + "/brak.txt";
            const QString seen = r.run(brak);
            EXPECT_FALSE(seen.contains("zaimportowano")) << seen.toStdString();
            EXPECT_TRUE(seen.contains(brak)) << seen.toStdString();
            EXPECT_FALSE(seen.contains("nie jest zwykłym plikiem") || seen.contains("Wskazano folder"))
                << seen.toStdString();
        }
    }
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
