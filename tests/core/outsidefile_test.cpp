// The bounded reading of outside files and the NUL rule for their text fields.
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Zapisz(const QString& path, qint64 size)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(size));
    return path;
}

QString Blad(const std::function<void()>& f)
{
    try {
        f();
    } catch (const QzError& e) {
        return e.ClassName() + ": " + e.Message();
    }
    return QString();
}

TEST(OutsideFile, ReadsUpToTheBoundAndRefusesPastIt)
{
    TempDataDir data;
    const QString rowny = Zapisz(data.path() + "/rowny.csv", 1000);
    const QString wiekszy = Zapisz(data.path() + "/wiekszy.csv", 1001);
    EXPECT_EQ(ReadOutsideFile(rowny, 1000, "CSV").size(), 1000);
    EXPECT_EQ(Blad([&] { ReadOutsideFile(wiekszy, 1000, "CSV"); }),
              "EOutsideFileTooLarge: Plik \"" + wiekszy +
                  "\" jest za duży (1001 B); największy dopuszczalny rozmiar pliku CSV to 1000 B.");
    // An open file is read the same way.
    QFile f(wiekszy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Blad([&] { ReadOutsideFile(f, OutsideFileKind{"CSV", 1000}); }).startsWith("EOutsideFileTooLarge"));
    // A file that cannot be opened keeps the usual error.
    EXPECT_TRUE(Blad([&] { ReadOutsideFile(data.path() + "/brak.csv", OutsideFiles::Sheet); }).startsWith("EFOpenError"));
    // The size check alone lets a missing file through to its reader's own message.
    EXPECT_EQ(Blad([&] { CheckOutsideFileSize(data.path() + "/brak.csv", OutsideFiles::Sheet); }), QString());
    EXPECT_TRUE(Blad([&] { CheckOutsideFileSize(wiekszy, OutsideFileKind{"CSV", 1000}); }).startsWith("EOutsideFileTooLarge"));
}

// A device named is refused before anything is read; one a caller opened
// itself has no size: it is read to the bound and refused there, never to its end.
TEST(OutsideFile, AnEndlessDeviceIsRefusedOrCutAtTheBound)
{
    EXPECT_EQ(Blad([] { ReadOutsideFile("/dev/zero", 4 * OutsideFiles::MB, "danych"); }),
              "ENotRegularFile: Plik \"/dev/zero\" nie jest zwykłym plikiem (urządzenie) i nie da się go odczytać; "
              "wybierz zwykły plik.");
    QFile zero("/dev/zero");
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    EXPECT_EQ(Blad([&] { ReadOutsideFile(zero, OutsideFileKind{"danych", 4 * OutsideFiles::MB}); }),
              "EOutsideFileTooLarge: Plik \"/dev/zero\" jest za duży (ponad 4 MB); największy dopuszczalny rozmiar "
              "pliku danych to 4 MB.");
}

// Every way in (the whole file, the check before a library opens it by name,
// the file a reader opens itself) refuses a FIFO, a device, a link to one and
// a folder at once, and says why a file cannot be opened in Polish with what
// to do.
TEST(OutsideFile, NamesThatAreNoRegularFileAreRefusedAtOnce)
{
    TempDataDir data;
    const QString d = data.path();
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/k.csv").constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(d + "/k.csv").constData(), QFile::encodeName(d + "/l.csv").constData()), 0);
    QDir().mkpath(d + "/f.csv");
    const auto nie = [](const QString& p, const QString& rodzaj) {
        return "ENotRegularFile: Plik \"" + p + "\" nie jest zwykłym plikiem (" + rodzaj +
               ") i nie da się go odczytać; wybierz zwykły plik.";
    };
    const struct {
        QString path, expected;
    } cases[] = {
        {d + "/k.csv", nie(d + "/k.csv", "kolejka FIFO")},
        {d + "/l.csv", nie(d + "/l.csv", "kolejka FIFO")},
        {"/dev/zero", nie("/dev/zero", "urządzenie")},
        {"/dev/null", nie("/dev/null", "urządzenie")},
        {d + "/f.csv", "ENotRegularFile: Wskazano folder \"" + d + "/f.csv\", a nie plik; wybierz plik."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(Blad([&] { ReadOutsideFile(c.path, OutsideFiles::Sheet); }), c.expected);
        EXPECT_EQ(Blad([&] { CheckOutsideFileSize(c.path, OutsideFiles::Sheet); }), c.expected);
        OutsideFile f(c.path);
        EXPECT_EQ(Blad([&] { f.open(QIODevice::ReadOnly); }), c.expected);
        EXPECT_FALSE(f.isOpen());
    }
    // A regular file opens and reads as with QFile; a missing one says so in Polish.
    QFile z(d + "/z.csv");
    ASSERT_TRUE(z.open(QIODevice::WriteOnly));
    z.write("a;b\n");
    z.close();
    OutsideFile f(d + "/z.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a;b\n"));
    EXPECT_EQ(f.fileName(), d + "/z.csv");
    OutsideFile brak(d + "/brak.csv");
    EXPECT_FALSE(brak.open(QIODevice::ReadOnly));
    EXPECT_EQ(brak.errorString(), QString("plik nie istnieje; sprawdź nazwę i folder pliku."));
    EXPECT_EQ(Blad([&] { ReadOutsideFile(d + "/brak.csv", OutsideFiles::Sheet); }),
              "EFOpenError: Nie można odczytać pliku \"" + d + "/brak.csv\": plik nie istnieje; sprawdź nazwę i folder pliku.");
}

TEST(OutsideFile, TextFieldsAreCutAtNulWithALogLine)
{
    TempDataDir data;
    EXPECT_EQ(CutAtNul("Czynsz marzec", "tytuł"), QString("Czynsz marzec"));
    EXPECT_TRUE(data.LogLines().isEmpty());
    EXPECT_EQ(CutAtNul(QString("Czynsz") + QChar(0) + "marzec", "tytuł", "wyciąg bankowy"), QString("Czynsz"));
    ASSERT_EQ(data.LogLines().size(), 1);
    EXPECT_TRUE(data.LogLines()[0].endsWith(
        "Pole tytuł zawiera znak NUL; zapisano tylko tekst przed nim: \"Czynsz\" (wyciąg bankowy)"))
        << data.LogLines()[0].toStdString();

    EXPECT_EQ(Blad([] { RefuseNul("089", "NR_SKLEPU"); }), QString());
    EXPECT_EQ(Blad([] { RefuseNul(QString("08") + QChar(0) + " 9", "NR_SKLEPU", "raport r.txt"); }),
              "ENulInField: Pole NR_SKLEPU zawiera znak NUL: \"08\\0 9\" (raport r.txt)");
}

}  // namespace

// Qt's file errors never reach the user in English: each failure gets a
// Polish sentence that says what to do; Qt's text goes to the log.
TEST(OutsideFile, FileErrorsAreSaidInPolishWithWhatToDo)
{
    TempDataDir data;
    {
        // A full disk: /dev/full fails every write with ENOSPC.
        QFile f("/dev/full");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        EXPECT_EQ(f.write(QByteArray(4096, 'x')), -1);
        EXPECT_EQ(FileErrorText(f), QString("brak miejsca na dysku; zwolnij miejsce i spróbuj ponownie."));
        EXPECT_TRUE(data.LogLines().join('\n').contains("/dev/full")) << data.LogLines().join('\n').toStdString();
    }
    {
        QFile f(data.path() + "/brak/plik.xml");
        ASSERT_FALSE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(FileErrorText(f), QString("plik albo jego folder nie istnieje; sprawdź nazwę i folder."));
    }
    {
        QFile f(data.path());
        ASSERT_FALSE(f.open(QIODevice::WriteOnly));
        const QString t = FileErrorText(f);
        EXPECT_FALSE(t.contains("Cannot") || t.contains("directory")) << t.toStdString();
        EXPECT_TRUE(t.endsWith('.')) << t.toStdString();
    }
    {
        // An outside file's open already says it in Polish.
        OutsideFile f(data.path() + "/brak.csv");
        ASSERT_FALSE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(FileErrorText(f), QString("plik nie istnieje; sprawdź nazwę i folder pliku."));
    }
}
