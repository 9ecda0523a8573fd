// The reading of EPP files without a database: the header check, the
// selection of documents and their records of fields.
#include "tests/testsupport.h"
#include "tests/vat_import/epp_support.h"
#include "vat_import/epp_reader.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace epptest;

namespace {

// Holds the outcome of one read. ok is the header check's verdict. log has every line the reader
// passed to its Log callback, in order. records stays empty whenever the check refuses, because
// the two passes never run.
struct Read {
    bool ok = false;
    QStringList log;
    QList<TEppRekord> records;
};

// Drives the reader in the order it needs. Dekoduj turns the bytes into lines, SprawdzNaglowek
// judges the header on those lines, and only on success does Przebieg1 run, with Przebieg2 taking
// its result. The defaults (typ 1, Subiekt GT, receipts kept) select FZ documents, as
// KindsOfTheTwoProgramsAndReceipts shows.
Read ReadBytes(const QByteArray& bytes, int typ = 1, TEppProfil p = TEppProfil::SubiektGT, bool noPa = false)
{
    Read r;
    TEppCzytnik cz(p, typ, noPa);
    // The callback holds a reference to r, so it is only valid while this call runs; cz, which
    // owns it, goes out of scope at the same time.
    cz.Log = [&r](const QString& l) { r.log << l; };
    QStringList lista = TEppCzytnik::Dekoduj(bytes);
    r.ok = cz.SprawdzNaglowek(lista);
    if (r.ok)
        r.records = cz.Przebieg2(cz.Przebieg1(lista));
    return r;
}

// One header case. name doubles as the gtest parameter name, so it must be a valid identifier and
// unique among the cases.
struct HeaderCase {
    const char* name;
    QByteArray bytes;
    const char* message;  // the last log line; empty: accepted
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class EppHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(EppHeaderCheck, RefusesWithItsMessageOrAccepts)
{
    const HeaderCase& c = GetParam();
    const Read r = ReadBytes(c.bytes);
    // Every case, accepted or refused, must log at least one line; this also keeps r.log.last()
    // defined in the refusal branch.
    ASSERT_FALSE(r.log.isEmpty());
    if (QByteArray(c.message).isEmpty()) {
        EXPECT_TRUE(r.ok) << r.log.join('\n').toStdString();
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.log.last(), QString::fromUtf8(c.message));
        EXPECT_TRUE(r.records.isEmpty());
    }
}

// The leading CR LF ends the info line that each case puts before it. What follows is a single
// document header with no content section, so the cases differ only in their info record.
const QByteArray kDoc = "\r\n[NAGLOWEK]\r\n" + Doc("FZ", "A/1", "1234563218") + "\r\n";

// Info() defaults to 24 fields. InfoOverFourLines is accepted because its lines carry 3 + 6 + 10 +
// 5 = 24 fields (the trailing commas add none). InfoOverFiveLines puts a further full Info() after
// four short lines and is refused. Versions 1.05.3 and 1.05.4 pass, 1.06 does not, and purpose 0
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, EppHeaderCheck,
    ::testing::Values(
        HeaderCase{"EmptyFile", "", "Brak nagłówka pliku EPP."},
        HeaderCase{"FirstLineNotInfo", "[INF]\r\n" + Info() + kDoc, "Brak nagłówka pliku EPP."},
        HeaderCase{"OnlyInfo", "[INFO]\r\n" + Info() + "\r\n", "Błąd spójności nagłówka pliku EPP."},
        HeaderCase{"OneLine", "[INFO]", "Błąd spójności nagłówka pliku EPP."},
        HeaderCase{"InfoOverFiveLines", "[INFO]\r\n\"1.05\",3,\r\n1250,\r\n\"a\",\r\n\"b\",\r\n" + Info() + kDoc,
                   "Błąd spójności nagłówka pliku EPP."},
        HeaderCase{"InfoOverFourLines",
                   "[INFO]\r\n\"1.05\",3,1250,\r\n\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\r\n\"g\",\"h\",\"i\",\"j\","
                   "\"k\",\"l\",\"m\",\"n\",\"o\",\"p\",\r\n\"q\",\"r\",\"s\",\"t\",\"u\"" +
                       kDoc,
                   ""},
        HeaderCase{"TwentyThreeFields", "[INFO]\r\n" + Info("1.05", "3", "1250", 23) + kDoc,
                   "Błąd w nagłówku pliku EPP. (Wykryto tylko 23 pola zamiast 24)"},
        HeaderCase{"Version106", "[INFO]\r\n" + Info("1.06") + kDoc,
                   "Nieznana wersja (1.06) nagłówka pliku EPP. Wymagana aktualizacja modułu QZ."},
        HeaderCase{"Version1054", "[INFO]\r\n" + Info("1.05.4") + kDoc, ""},
        HeaderCase{"PurposeZero", "[INFO]\r\n" + Info("1.05", "0") + kDoc,
                   "Format pliku EPP nie jest przeznaczony dla biura rachunkowego. Import do rejestru VAT niemożliwy."},
        HeaderCase{"CodePage852", "[INFO]\r\n" + Info("1.05.3", "3", "852") + kDoc, ""}),
    [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

TEST(EppReading, CodePageIsReportedAndDecodes)
{
    // "Żółć" in CP852 and in Windows-1250.
    const QByteArray cp852 = "\xBD\xA2\x88\x86";
    const QByteArray cp1250 = "\xAF\xF3\xB3\xE6";
    // Builds a file whose code-page field is page and whose name field (14) holds the raw bytes.
    // It checks that the reader logs the code page it chose, and returns the decoded name, or an
    // empty string when no record came out.
    auto name = [](const QByteArray& page, const QByteArray& bytes) {
        const Read r = ReadBytes(File({{Doc("FZ", "A/1", "1", "\"" + bytes + "\""), {Rate("23", "1.00", "0.23")}}},
                                      Info("1.05", "3", page)));
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.log.contains(page == "852" ? "Kodowanie pliku EPP: CP852." : "Kodowanie pliku EPP: CP1250."));
        return r.records.isEmpty() ? QString() : r.records[0].Pole(14);
    };
    EXPECT_EQ(name("852", cp852), "Żółć");
    EXPECT_EQ(name("1250", cp1250), "Żółć");
    // A byte-order mark wins over the field.
    const QByteArray utf8 = "\xEF\xBB\xBF" + File({{Doc("FZ", "A/1", "1", "\"Żółć\""), {Rate("23", "1.00", "0.23")}}},
                                                 Info("1.05", "3", "852"));
    const Read r = ReadBytes(utf8);
    // Two records: the FZ header and its one rate line. The contractors' section that File appends
    // is not among them.
    ASSERT_EQ(r.records.size(), 2);
    EXPECT_EQ(r.records[0].Pole(14), "Żółć");
    const QString text = QString::fromUtf8(utf8.mid(3));
    // The FF FE mark is followed by the UTF-16 code units of the same text, written as raw bytes.
    // This text has no BOM, because mid(3) dropped the UTF-8 one.
    QByteArray utf16 = "\xFF\xFE";
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const Read r16 = ReadBytes(utf16);
    ASSERT_EQ(r16.records.size(), 2);
    EXPECT_EQ(r16.records[0].Pole(14), "Żółć");
}

TEST(EppReading, ReadingInPiecesGivesTheSameLines)
{
    for (const char* name : {"epp/sgt_cp1250.epp", "epp/sgt_cp852.epp", "epp/lotos_1.epp"}) {
        QFile f(FixturePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // CR-only and LF-only line ends as well, cut at every size of piece.
        for (const QByteArray& b : {bytes, QByteArray(bytes).replace("\r\n", "\r"), QByteArray(bytes).replace("\r\n", "\n")}) {
            const QStringList whole = TEppCzytnik::Dekoduj(b);
            for (int piece : {1, 2, 3, 7, 64, 1000}) {
                QBuffer buf;
                buf.setData(b);
                buf.open(QIODevice::ReadOnly);
                EXPECT_EQ(TEppCzytnik::Dekoduj(buf, piece), whole) << name << " " << piece;
            }
        }
    }
}

// A device that hands over one to seven bytes a call, as a pipe or a slow
// disk may.
class SmallPieces : public QBuffer {
public:
    using QBuffer::QBuffer;

protected:
    // Caps each read below whatever Dekoduj asks for: calls 0 to 6 give 1 to 7 bytes, then the
    // cycle repeats (call 7 gives 1 byte again).
    qint64 readData(char* data, qint64 maxlen) override { return QBuffer::readData(data, qMin<qint64>(maxlen, 1 + calls_++ % 7)); }

private:
    // Counts readData calls and drives the 1-to-7 cycle.
    qint64 calls_ = 0;
};

TEST(EppReading, LongLineInSmallPiecesIsReadOnce)
{
    // A 3 MB line (and a short one after it) read in pieces of 1 to 7 bytes:
    // a reader that searches the whole carried part of the line again for
    // every piece runs here for over ten minutes.
    const QByteArray longLine(3 << 20, 'x');
    // 3 << 20 is 3,145,728 bytes of 'x' between two short lines, so exactly three lines are
    // expected.
    const QByteArray bytes = "[INFO]\r\n" + longLine + "\r\nkoniec\r\n";
    for (int piece : {7}) {
        SmallPieces buf;
        buf.setData(bytes);
        ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
        const QStringList lines = TEppCzytnik::Dekoduj(buf, piece);
        ASSERT_EQ(lines.size(), 3) << piece;
        EXPECT_EQ(lines[0], "[INFO]");
        EXPECT_EQ(lines[1].size(), longLine.size());
        EXPECT_EQ(lines[2], "koniec");
    }
}

TEST(EppReading, RecordsKeepTheirOwnFields)
{
    // With the default typ 1 and Subiekt GT, the FS document is passed over. That leaves 2 records
    // for the first FZ, 2 for the short FZ, and 3 for the KFZ (a header and two rates), 7 in all.
    const QByteArray bytes = File({
        // A name holding "|" and doubled quotes.
        {Doc("FZ", "A/1", "111-111-11-11", "\"A|B \"\"Klos\"\"\""), {Rate("23", "10.00", "2.30")}},
        // A short header of 20 fields and a rate line of three fields.
        {Header({{1, "\"FZ\""}, {7, "\"A/2\""}}, 20), {"\"A\",8,5.00"}},
        // Another kind (passed over) and a correction.
        {Doc("FS", "S/1", "1"), {Rate("23", "1.00", "0.23")}},
        {Doc("KFZ", "K/1", "2"), {Rate("23", "-1.00", "-0.23"), Rate("8", "0.00", "0.00")}},
    });
    const Read r = ReadBytes(bytes);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), 7);
    const TEppRekord& h1 = r.records[0];
    EXPECT_TRUE(h1.Naglowek);
    // Pole numbers fields from 1, as Header does. Field 14 loses its outer quotes and the quotes
    // around Klos, while the "|" is kept.
    EXPECT_EQ(h1.Count(), 61);
    EXPECT_EQ(h1.Pole(1), "FZ");
    EXPECT_EQ(h1.Pole(14), "A|B Klos");
    EXPECT_EQ(h1.Pole(18), "111-111-11-11");
    EXPECT_EQ(h1.Pole(22), "20250301000000");
    EXPECT_FALSE(r.records[1].Naglowek);
    EXPECT_EQ(r.records[1].Pola(), (QStringList{"A", "23", "10.00", "2.30", "0.00"}));
    // The short header does not borrow the fields of the one before.
    EXPECT_EQ(r.records[2].Count(), 20);
    EXPECT_EQ(r.records[2].Pole(18), "");
    // A field past the record's end, here field 4 of a three-field rate line, reads as an empty
    // string.
    EXPECT_EQ(r.records[3].Count(), 3);
    EXPECT_EQ(r.records[3].Pole(4), "");
    EXPECT_EQ(r.records[4].Pole(1), "KFZ");
    // Dane joins the fields with "^": KFZ, three empty fields, K/1/D in field 5, an empty field 6,
    // then K/1.
    EXPECT_TRUE(r.records[4].Dane().startsWith("Dane:[KFZ^^^^K/1/D^^K/1^")) << r.records[4].Dane().toStdString();
}

TEST(EppReading, BrokenHeaderIsJoinedAndContentEndsAtTheNextHeader)
{
    // The quoted name holds a CR LF, so the header spans two lines. The reader must join them back
    // into one 61-field record; the test expects "Sklep Mroz", with the break gone and the space
    // kept.
    QByteArray head = Doc("FZ", "A/1", "1", "\"Sklep \r\nMroz\"");
    const QList<QByteArray> lines = {"[INFO]", Info(), "", "[NAGLOWEK]", head, "", "[ZAWARTOSC]",
                                     Rate("23", "1.00", "0.23"),
                                     // No empty line: the next header ends the content.
                                     "[NAGLOWEK]", Doc("FZ", "A/2", "2"), "", "[ZAWARTOSC]",
                                     Rate("8", "2.00", "0.16")};
    // Joined with LF only, and with no contractors' section. The four records are the two headers
    // and their rate lines.
    const Read r = ReadBytes(lines.join("\n"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), 4);
    EXPECT_EQ(r.records[0].Count(), 61);
    EXPECT_EQ(r.records[0].Pole(14), "Sklep Mroz");
    EXPECT_EQ(r.records[0].Pole(18), "1");
    EXPECT_EQ(r.records[2].Pole(7), "A/2");
    EXPECT_EQ(r.records[3].Pole(3), "2.00");
}

TEST(EppReading, KindsOfTheTwoProgramsAndReceipts)
{
    const QByteArray bytes = File({
        {Doc("FS", "F/1", "1"), {Rate("23", "1.00", "0.23")}},
        {Doc("FSP", "F/2", "1"), {Rate("23", "1.00", "0.23")}},
        {Doc("KFS", "F/3", "1"), {Rate("23", "1.00", "0.23")}},
        {Doc("PA", "P/1", ""), {Rate("0.23", "1.00", "0.23")}},
        {Doc("FZ", "Z/1", "1"), {Rate("23", "1.00", "0.23")}},
    });
    // Returns the numbers (field 7) of the header records that one profile, typ and receipts flag
    // let through, in file order.
    auto numbers = [&](TEppProfil p, int typ, bool noPa) {
        QStringList n;
        for (const TEppRekord& r : ReadBytes(bytes, typ, p, noPa).records)
            if (r.Naglowek)
                n << r.Pole(7);
        return n;
    };
    // Subiekt GT with typ 2 takes FS and KFS but not FSP. Lotos with typ 2 also takes FSP and the
    // PA receipt unless noPa is set. Typ 0 selects only PA for Lotos and nothing for Subiekt GT.
    EXPECT_EQ(numbers(TEppProfil::SubiektGT, 2, false), (QStringList{"F/1", "F/3"}));
    EXPECT_EQ(numbers(TEppProfil::Lotos, 2, false), (QStringList{"F/1", "F/2", "F/3", "P/1"}));
    EXPECT_EQ(numbers(TEppProfil::Lotos, 2, true), (QStringList{"F/1", "F/2", "F/3"}));
    EXPECT_EQ(numbers(TEppProfil::Lotos, 0, false), (QStringList{"P/1"}));
    EXPECT_EQ(numbers(TEppProfil::SubiektGT, 0, false), QStringList());
    EXPECT_EQ(numbers(TEppProfil::SubiektGT, 1, false), (QStringList{"Z/1"}));
    // The noPa argument is left out here, unlike every other construction in this file.
    TEppCzytnik lotos(TEppProfil::Lotos, 1);
    EXPECT_EQ(lotos.Rodzaj(), "PZ");
    EXPECT_TRUE(lotos.Przyjety("PZP"));
    EXPECT_TRUE(lotos.Przyjety("KPZ"));
    EXPECT_FALSE(lotos.Przyjety("FZ"));
}

TEST(EppReading, EndsWithoutFaultOnCutFiles)
{
    // Every prefix of a file reads without fault and never loops.
    const QByteArray bytes = File({{Doc("FZ", "A/1", "1", "\"Sklep \r\nMroz\""), {Rate("23", "1.00", "0.23")}},
                                   {Doc("FZ", "A/2", "2"), {Rate("8", "2.00", "0.16")}}});
    // Every prefix, from the empty one to the whole file, is read and its result is ignored. The
    // test passes as long as no read crashes or hangs.
    for (int n = 0; n <= bytes.size(); ++n)
        ReadBytes(bytes.left(n));
    SUCCEED();
}

}  // namespace
