// The bounded reading of outside files and the NUL rule for their text fields.
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "tests/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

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

// A device has no size: it is read to the bound and refused there, never to its end.
TEST(OutsideFile, AnEndlessDeviceIsCutAtTheBound)
{
    EXPECT_EQ(Blad([] { ReadOutsideFile("/dev/zero", 4 * OutsideFiles::MB, "danych"); }),
              "EOutsideFileTooLarge: Plik \"/dev/zero\" jest za duży (ponad 4 MB); największy dopuszczalny rozmiar "
              "pliku danych to 4 MB.");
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
