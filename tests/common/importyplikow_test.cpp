#include "common/importyplikow.h"
#include "core/qzerror.h"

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

// What a record is known by (a line of a file, a report of a till and day)
// is the SHA-256 of its key's UTF-8: records a company holds from earlier
// versions are found by the same digest.
TEST(TozsamoscZrodla, DigestIsTheKeysUtf8Sha256)
{
    for (const QString& klucz : {QString(), QStringLiteral("raport TXT: sklep 1, kasa 089, dzień 2026-12-15"),
                                 QStringLiteral("GL 701-1 20250131 1234.50 Zażółć gęślą jaźń #2"), QString(500, u'ł')}) {
        const TTozsamoscPliku t = TozsamoscZrodla(klucz);
        EXPECT_TRUE(t.Ok());
        EXPECT_EQ(t.Nazwa, klucz);
        EXPECT_EQ(t.Skrot, QString::fromLatin1(QCryptographicHash::hash(klucz.toUtf8(), QCryptographicHash::Sha256).toHex()))
            << klucz.toStdString();
    }
}

#include "tests/common/dm_testdb.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"

namespace {

void Pisz(const QString& p, const QByteArray& b)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

int Licz(const QString& conn, const QString& sql)
{
    TAdoConnection c;
    c.SetConnectionString(conn);
    TAdoQuery q(&c);
    q.SetSQL(sql);
    q.Open();
    return q.AsInteger("n");
}

}  // namespace

using RejestrImportow = DemoCompanyTest;

// A source is its content: the same bytes under another name are found,
// other bytes under the same name are not; and once the rows a record names
// are all deleted the source may be booked again (a record naming none stays).
TEST_F(RejestrImportow, FindsASourceByItsContentAndForgetsItOnceWhatItBookedIsDeleted)
{
    QTemporaryDir tmp;
    const QString a = tmp.path() + "/wyciag.txt", b = tmp.path() + "/kopia wyciągu.txt";
    Pisz(a, "operacja 1\n");
    Pisz(b, "operacja 1\n");
    Exec("CREATE TABLE CDN.QZ_Proba (P_ID INTEGER PRIMARY KEY, P_Opis TEXT);"
         "INSERT INTO CDN.QZ_Proba VALUES (5, 'x'), (6, 'y')");

    TRejestrImportowPlikow r(demo.companyConnStr, "TEST");
    const TTozsamoscPliku ta = TozsamoscPliku(a), tb = TozsamoscPliku(b);
    ASSERT_TRUE(r.ZapiszRazem(ta, QString(), [] { return true; }, [] { return QString("FV 1"); },
                              [] { return QList<TObiektImportu>{{"CDN.QZ_Proba", "P_ID", 5}, {"CDN.QZ_Proba", "P_ID", 6}}; }));
    QString komunikat;
    ASSERT_TRUE(r.Sprawdz(b, tb, QString(), komunikat));
    EXPECT_TRUE(komunikat.contains("jako \"wyciag.txt\"")) << komunikat.toStdString();
    EXPECT_TRUE(komunikat.contains("(FV 1)")) << komunikat.toStdString();
    // Booked again under the other name: refused inside the unit, nothing saved.
    bool zapisano = false;
    EXPECT_FALSE(r.ZapiszRazem(tb, QString(), [&] { zapisano = true; return true; }));
    EXPECT_FALSE(zapisano);

    Pisz(a, "operacja 1\noperacja 2\n");
    EXPECT_FALSE(r.Zaimportowany(TozsamoscPliku(a))) << "other bytes under the same name are another source";

    Exec("DELETE FROM CDN.QZ_Proba WHERE P_ID = 5");
    EXPECT_TRUE(r.Zaimportowany(tb)) << "one booked row is still there";
    Exec("DELETE FROM CDN.QZ_Proba WHERE P_ID = 6");
    EXPECT_FALSE(r.Zaimportowany(tb));
    ASSERT_TRUE(r.ZapiszRazem(tb, QString(), [] { return true; }, nullptr,
                              [] { return QList<TObiektImportu>{{"CDN.QZ_Proba", "P_ID", 7}}; }));
    EXPECT_EQ(Licz(demo.companyConnStr, "select count(*) as n from CDN.QZ_ImportyPlikow where QIP_Modul = 'TEST'"), 1)
        << "the record of the deleted rows gave way to the new one";

    // A record that names no rows stays whatever is deleted.
    TRejestrImportowPlikow bezWierszy(demo.companyConnStr, "BEZ");
    ASSERT_TRUE(bezWierszy.ZapiszRazem(ta, "1", [] { return true; }));
    EXPECT_TRUE(bezWierszy.Zaimportowany(tb, "1"));
    EXPECT_FALSE(bezWierszy.Zaimportowany(tb, "2"));
}

// Many sources at once (the lines of a long file), across the batches the
// register reads them in: each answers for itself, with the record of a
// source whose row was deleted replaced when it is written again, and a
// record written one by one found alike.
TEST_F(RejestrImportow, ManySourcesAtOnceAnswerEachForItself)
{
    constexpr int n = 1203;
    Exec("CREATE TABLE CDN.QZ_Proba (P_ID INTEGER PRIMARY KEY, P_Opis TEXT)");
    TAdoConnection c;
    c.SetConnectionString(demo.companyConnStr);
    TRejestrImportowPlikow r(c, "WIELE");
    QList<TTozsamoscPliku> zrodla;
    QList<TZapisImportu> zapisy;
    QStringList wiersze;
    for (int i = 0; i < n; ++i) {
        zrodla << TozsamoscZrodla("zapis " + QString::number(i));
        if (i % 3 == 0)
            continue;  // every third never booked
        wiersze << "(" + QString::number(1000 + i) + ", 'x')";
        zapisy.append({zrodla.last(), QString(), "plik " + QString::number(i), {{"CDN.QZ_Proba", "P_ID", 1000 + i}}});
    }
    Exec("INSERT INTO CDN.QZ_Proba VALUES " + wiersze.join(", "));
    c.BeginUnit();
    r.ZapiszWiele(zapisy);
    c.CommitUnit();
    r.Zapisz(TozsamoscZrodla("zapis " + QString::number(n)), QString(), "pojedynczo");
    zrodla << TozsamoscZrodla("zapis " + QString::number(n));
    Exec("DELETE FROM CDN.QZ_Proba WHERE P_ID IN (1001, 1700, 2202)");
    const auto wpisy = r.Wpisy(zrodla);
    ASSERT_EQ(wpisy.size(), n + 1);
    for (int i = 0; i < n; ++i) {
        const bool usuniety = i == 1 || i == 700 || i == 1202;
        EXPECT_EQ(wpisy[i].has_value(), i % 3 != 0 && !usuniety) << i;
        if (wpisy[i]) {
            EXPECT_EQ(wpisy[i]->dokumenty, "plik " + QString::number(i));
        }
    }
    ASSERT_TRUE(wpisy[n].has_value());
    EXPECT_EQ(wpisy[n]->dokumenty, "pojedynczo");
    EXPECT_FALSE(r.Wpisy(zrodla, "inna część")[5].has_value()) << "another part is another source";

    // The deleted ones booked again: their old records give way.
    QList<qint64> zastepowane;
    c.BeginUnit();
    r.Wpisy({zrodla[1], zrodla[700], zrodla[1202]}, QString(), &zastepowane);
    EXPECT_EQ(zastepowane.size(), 3);
    r.ZapiszWiele({{zrodla[1], QString(), "znowu", {}}, {zrodla[700], QString(), "znowu", {}}}, &zastepowane);
    r.ZapiszWiele({{zrodla[1202], QString(), "znowu", {}}});
    c.CommitUnit();
    for (int i : {1, 700, 1202}) {
        const auto w = r.Wpisy({zrodla[i]});
        ASSERT_TRUE(w[0].has_value()) << i;
        EXPECT_EQ(w[0]->dokumenty, "znowu");
    }
    EXPECT_EQ(Licz(demo.companyConnStr, "select count(*) as n from CDN.QZ_ImportyPlikow where QIP_Modul = 'WIELE'"),
              n - (n + 2) / 3 + 1);
}

// A register table made before the rows were kept gets the column.
TEST_F(RejestrImportow, AnOlderRegisterTableGetsTheColumnOfBookedRows)
{
    Exec("CREATE TABLE CDN.QZ_ImportyPlikow (QIP_ID INTEGER PRIMARY KEY AUTOINCREMENT, QIP_Modul TEXT NOT NULL,"
         " QIP_Nazwa TEXT NOT NULL, QIP_Rozmiar INTEGER NOT NULL, QIP_Skrot TEXT NOT NULL,"
         " QIP_Czesc TEXT NOT NULL DEFAULT '', QIP_Dokumenty TEXT NOT NULL DEFAULT '',"
         " QIP_Data TEXT NOT NULL DEFAULT '');"
         "INSERT INTO CDN.QZ_ImportyPlikow (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, QIP_Skrot) VALUES ('OLD', 'a.txt', 0, "
         "'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855')");
    QTemporaryDir tmp;
    Pisz(tmp.path() + "/pusty.txt", "");
    TRejestrImportowPlikow r(demo.companyConnStr, "OLD");
    EXPECT_TRUE(r.Zaimportowany(TozsamoscPliku(tmp.path() + "/pusty.txt")));
    EXPECT_FALSE(r.ZapiszRazem(TozsamoscPliku(tmp.path() + "/pusty.txt"), QString(), [] { return true; }));
}

// The register's table made inside a unit that rolls back is made again at
// the next record, not taken as there for the rest of the process.
TEST_F(RejestrImportow, ATableMadeInsideARolledBackUnitIsMadeAgain)
{
    QTemporaryDir tmp;
    Pisz(tmp.path() + "/a.txt", "a");
    Pisz(tmp.path() + "/b.txt", "b");
    TAdoConnection c;
    c.SetConnectionString(demo.companyConnStr);
    TRejestrImportowPlikow r(c, "TEST");
    c.BeginUnit();
    EXPECT_FALSE(r.Zaimportowany(TozsamoscPliku(tmp.path() + "/a.txt")));
    c.RollbackUnit();
    EXPECT_TRUE(r.ZapiszRazem(TozsamoscPliku(tmp.path() + "/b.txt"), QString(), [] { return true; }));
    EXPECT_TRUE(r.Zaimportowany(TozsamoscPliku(tmp.path() + "/b.txt")));
}

// A company file made anew under the same path while the program runs (a
// backup restored, a fresh company) lacks the register's table: the next
// record makes it there, whether the old file was still held open or not.
TEST_F(RejestrImportow, ACompanyFileMadeAnewUnderTheSamePathGetsTheTableAgain)
{
    QTemporaryDir tmp;
    Pisz(tmp.path() + "/a.txt", "a");
    for (const bool trzymana : {false, true}) {
        SCOPED_TRACE(trzymana ? "the old file still held open" : "the old file closed");
        dm.reset();
        demo = erp::InitDemoCompany(dir.path(), true);
        {
            TRejestrImportowPlikow r(demo.companyConnStr, "TEST");
            ASSERT_TRUE(r.ZapiszRazem(TozsamoscPliku(tmp.path() + "/a.txt"), QString(), [] { return true; }));
        }
        TAdoConnection stara;
        if (trzymana) {
            stara.SetConnectionString(demo.companyConnStr);
            stara.Open();
        }
        dm.reset();
        demo = erp::InitDemoCompany(dir.path(), true);
        TRejestrImportowPlikow r(demo.companyConnStr, "TEST");
        EXPECT_FALSE(r.Zaimportowany(TozsamoscPliku(tmp.path() + "/a.txt")));
        EXPECT_TRUE(r.ZapiszRazem(TozsamoscPliku(tmp.path() + "/a.txt"), QString(), [] { return true; }));
    }
    dm = std::make_unique<TDM>();
}
