#include "common/importyplikow.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A file's identity is what the import register compares: its digest must be
// the file's SHA-256 whatever its size against the reading block.
TEST(TozsamoscPliku, DigestIsTheFilesSha256AtEverySizeAroundTheReadingBlock)
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/plik.csv";
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    TTozsamoscPliku t = TozsamoscPliku(p);
    EXPECT_EQ(t.Skrot, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(t.Rozmiar, 3);
    EXPECT_EQ(t.Nazwa, "plik.csv");

    QRandomGenerator los(7);
    for (const qint64 rozmiar : {qint64(0), qint64(64 * 1024 + 1), qint64(256 * 1024 - 1), qint64(256 * 1024),
                                 qint64(256 * 1024 + 1), qint64(1024 * 1024 + 17)}) {
        QByteArray b(rozmiar, Qt::Uninitialized);
        for (char& c : b)
            c = char(los.bounded(256));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        t = TozsamoscPliku(p);
        EXPECT_TRUE(t.Ok()) << rozmiar;
        EXPECT_EQ(t.Rozmiar, rozmiar);
        EXPECT_EQ(t.Skrot, QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()))
            << rozmiar;
    }
    EXPECT_FALSE(TozsamoscPliku(dir.path() + "/brak.csv").Ok());
}
