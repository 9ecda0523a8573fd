// What reading a long MT940 statement holds in memory: the statement's text
// once, and per operation its fields and where its lines stand, never a
// copy of every line and a text per subfield. Counted over the reader's own
// structures (the peak a process reaches is measured in bench/).
#include "cash/bank/razoziz.h"
#include "tests/cash/bank/wyciag_mt940.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Bytes held: each text's block once (a text shared by several holders is
// one block: its header and its characters), each list's slots.
struct Trzymane {
    QSet<const void*> widziane;
    qsizetype bajty = 0;

    void Tekst(const QString& s)
    {
        if (s.capacity() == 0 || widziane.contains(s.constData()))
            return;
        widziane.insert(s.constData());
        bajty += 16 + 2 * (s.capacity() + 1);
    }
    void Linia(const TmtLine& l)
    {
        Tekst(l.cmd);
        Tekst(l.data);
        // A subfield is its place in the text of its line (the header
        // lines kept have none).
        bajty += l.subfields.size() * qsizetype(sizeof(qint32));
    }
    void Silnik(const TRaZozIz& e)
    {
        bajty += e.Lista.capacity() * qsizetype(sizeof(QString));
        for (const QString& l : e.Lista)
            Tekst(l);
        bajty += e.Wyciagi.capacity() * qsizetype(sizeof(TmtWyciag));
        for (const TmtWyciag& s : e.Wyciagi) {
            for (const QString* t : {&s.nr_naszego_rach, &s.numer_wyciagu, &s.waluta, &s.blad})
                Tekst(*t);
            bajty += s.mtLines.capacity() * qsizetype(sizeof(TmtLine));
            for (const TmtLine& l : s.mtLines)
                Linia(l);
            bajty += s.Operacje.capacity() * qsizetype(sizeof(TmtOperacja));
            for (const TmtOperacja& op : s.Operacje)
                for (const QString* t : {&op.kod_operacji, &op.numer_id_transakcji, &op.id_simp, &op.blad, &op.zrodlo86})
                    Tekst(*t);
        }
    }
};

}  // namespace

// A statement of 4 MB (some 12,000 operations): what the reading holds
// once the file's bytes are let go stays within four times the file, and
// every operation reads whole from it.
TEST(Mt940Pamiec, ALongStatementIsHeldOnceNotLineByLine)
{
    TempDataDir data;
    const QByteArray bajty = cashtest::DlugiWyciagPko(4 << 20);
    const QString plik = data.path() + "/dlugi.sta";
    {
        QFile f(plik);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bajty);
    }
    TRaZozIz e;
    e.Debug = false;
    int przesuniecie = 0;
    ASSERT_TRUE(e.WczytajPlikMt940(plik, przesuniecie));
    ASSERT_TRUE(e.CzytajMt940(WariantPKOBP(), przesuniecie));
    ASSERT_EQ(e.Wyciagi.size(), 1);
    const TmtWyciag& s = e.Wyciagi.first();
    EXPECT_GT(s.Operacje.size(), 10000);
    EXPECT_EQ(TRaZozIz::BladWyciagu(s), QString());

    Trzymane t;
    t.Silnik(e);
    EXPECT_LE(t.bajty, 4 * bajty.size()) << "trzymane " << t.bajty << " B przy pliku " << bajty.size() << " B";

    // The last operation as it is booked: its amount grouped by 0xFF, its
    // description's subfields over four lines, the SIMP id of subfield 63.
    const TmtOperacja& op = s.Operacje.last();
    EXPECT_TRUE(op.czytelna) << op.blad.toStdString();
    const TmtLines l86 = op.Linie86();
    ASSERT_EQ(l86.size(), 1);
    EXPECT_EQ(l86.first().cmd, "86");
    EXPECT_EQ(l86.first().subfields.size(), 18);
    EXPECT_EQ(GetMtSubfield(l86.first(), "33"), "SPÓŁKA Z O.O.");
    EXPECT_EQ(op.id_simp, "SIMP" + QString::number(s.Operacje.size() - 1).rightJustified(7, u'0'));
}
