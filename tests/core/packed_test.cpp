/*
 * Tests the blob and string codecs: reversible scrambling of text into three hex digits per
 * character under a key that a file in the data folder can replace, zlib and raw deflate unpacking
 * under a size cap, the mapping of zlib codes to exceptions, and saving blobs to disk. The helpers
 * at the top build zlib, raw deflate and gzip input with zlib itself, so each test knows the exact
 * bytes it passes in. Tests that read the key file or check the log create a TempDataDir first.
 * The cap test lowers the limit through LimitGuard, which puts the default back when the test
 * ends.
 */
#include "core/globals.h"
#include "core/packed.h"
#include "core/scramble.h"
#include "tests/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Compresses all of the data in one deflate call. windowBits picks the format: 15 gives a zlib
// wrapper and -15 gives a bare deflate stream. The output is trimmed to total_out.
QByteArray Deflate(const QByteArray& data, int level, int windowBits)
{
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the worst-case size for a single Z_FINISH call, so one call can finish the
    // stream; the 32 extra bytes are slack.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, data.size())) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // With room for the whole result, Z_FINISH ends the stream in this one call.
    deflate(&zs, Z_FINISH);
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// A zlib stream at the given level; its second header byte varies with the level, which the
// UnpackBlobStr test checks for level 9.
QByteArray Zlib(const QByteArray& d, int level = 9) { return Deflate(d, level, 15); }
// Raw deflate at best compression, with no header or trailer; Gzip below also uses it as its body.
QByteArray Raw(const QByteArray& d) { return Deflate(d, 9, -15); }
// A gzip member with no flags, no time and no extra flags, as the ERP stores it.
QByteArray Gzip(const QByteArray& d)
{
    QByteArray g("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x00", 10);
    g += Raw(d);
    // The trailer is the CRC-32 of the uncompressed data, then its length, each written as four
    // bytes with the least significant byte first; for "ab" the length bytes are 02 00 00 00.
    const quint32 crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(d.constData()), static_cast<uInt>(d.size())));
    const quint32 size = static_cast<quint32>(d.size());
    for (quint32 v : {crc, size})
        for (int i = 0; i < 4; ++i)
            g += static_cast<char>((v >> (8 * i)) & 0xFF);
    return g;
}

// When the file cannot be opened this returns a marker that no test expects, so a missing output
// file fails the comparison instead of matching an empty result.
QByteArray ReadFile(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sets the inflate cap for one scope and puts DefaultInflateLimit back in its destructor, even
// when an ASSERT ends the test early.
struct LimitGuard {
    explicit LimitGuard(qsizetype n) { SetInflateLimit(n); }
    ~LimitGuard() { SetInflateLimit(DefaultInflateLimit); }
};

// A 31-character phrase with Polish letters repeated 200 times, giving 6200 characters; it
// compresses well and checks that non-ASCII bytes survive unpacking.
const QByteArray kText = QString::fromUtf8("Faktura VAT zażółć gęślą jaźń; ").repeated(200).toUtf8();

}  // namespace

TEST(Scramble, RoundTripAndFormat)
{
    TempDataDir d;
    EXPECT_EQ(ScrambleStr(""), "");
    EXPECT_EQ(UnscrambleStr(""), "");
    const QString one = ScrambleStr("a");
    // One character becomes three upper-case hex digits, padded with leading zeros: the code of
    // 'a' plus the code of the first key character.
    EXPECT_EQ(one.size(), 3);
    EXPECT_EQ(one, QString::number('a' + ScrambleKey()[0].unicode(), 16).toUpper().rightJustified(3, u'0'));
    const QString texts[] = {
        "x",
        QString::fromUtf8("Hasło-ŻÓŁĆ"),
        QString::fromUtf8("dwadzieścia jeden znaków i więcej: ąęóśłżźćń ĄĘÓŚŁŻŹĆŃ 0123456789"),
        QString("12345678901234567890A"),
    };
    for (const QString& t : texts) {
        const QString s = ScrambleStr(t);
        // Every input character, Polish letters included, takes exactly three output characters,
        // and no hex digit is lower case.
        EXPECT_EQ(s.size(), t.size() * 3);
        EXPECT_EQ(s, s.toUpper());
        EXPECT_EQ(UnscrambleStr(s), t);
    }
    // Position 20 carries no key offset, position 21 uses key character 1.
    const QString s = ScrambleStr("12345678901234567890A");
    // Index 19 holds '0' with no offset, so it is stored as its bare code 0x30, padded to "030".
    EXPECT_EQ(s.mid(19 * 3, 3), QString::number('0', 16).rightJustified(3, u'0'));
    // Index 20 adds key character 0, the same offset the single letter at index 0 got above.
    EXPECT_EQ(s.mid(20 * 3, 3), QString::number('A' + ScrambleKey()[0].unicode(), 16).toUpper().rightJustified(3, u'0'));
    // Seven digits: two characters, the seventh digit ignored.
    const QString two = ScrambleStr("ab");
    // Only whole groups of three digits count: 7 digits give 2 characters, and so do 8.
    EXPECT_EQ(UnscrambleStr(two + "F"), "ab");
    EXPECT_EQ(UnscrambleStr(two + "FF").size(), 2);
    // Not made by ScrambleStr: characters without meaning, no error.
    EXPECT_EQ(UnscrambleStr("XYZ").size(), 1);
    // A character that three digits cannot hold is refused, not stored unreadable.
    EXPECT_THROW(ScrambleStr(QString::fromUtf8("hasło€")), QzError);
}

TEST(Scramble, KeyIsASettingWithTheBuiltInDefault)
{
    TempDataDir d;
    const QString builtIn = ScrambleKey();
    // The built-in key is read before any key file exists, and it is 20 characters long.
    EXPECT_EQ(builtIn.size(), 20);
    const QString stored = ScrambleStr(QString::fromUtf8("tajne hasło"));
    {
        QFile f(d.path() + "/" + ScrambleKeyFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The trailing newline is dropped and the 20 characters become the key. ScrambleKey reads
        // the file on each call, so the new key applies at once.
        f.write("abcdefghij0123456789\n");
    }
    EXPECT_EQ(ScrambleKey(), "abcdefghij0123456789");
    // Under the new key the same text scrambles differently but still round-trips.
    EXPECT_NE(ScrambleStr(QString::fromUtf8("tajne hasło")), stored);
    EXPECT_EQ(UnscrambleStr(ScrambleStr(QString::fromUtf8("tajne hasło"))), QString::fromUtf8("tajne hasło"));
    {
        QFile f(d.path() + "/" + ScrambleKeyFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A 9-character key is rejected: ScrambleKey falls back to the built-in key and logs a
        // line that names the key file.
        f.write("ZA KROTKI");
    }
    EXPECT_EQ(ScrambleKey(), builtIn);
    // Text scrambled under the built-in key before the file existed reads back correctly again
    // once the fallback applies.
    EXPECT_EQ(UnscrambleStr(stored), QString::fromUtf8("tajne hasło"));
    EXPECT_FALSE(d.LogLines().filter(ScrambleKeyFileName).isEmpty());
}

TEST(UnpackBlobStr, Cases)
{
    TempDataDir d;
    // zlib with best compression (78 DA), default (78 9C), fastest (78 01).
    for (int level : {9, 6, 1}) {
        const QByteArray z = Zlib(kText, level);
        // Each level's stream must unpack to the same text; the level is added to the failure
        // message.
        EXPECT_EQ(UnpackBlobStr(z), kText) << level;
    }
    EXPECT_EQ(static_cast<unsigned char>(Zlib(kText, 9)[1]), 0xDA);
    // Plain text: unchanged, with the head of the data in the log.
    const QByteArray plain("%PDF-1.4 plain document");
    // Data with no known prefix passes through unchanged; the log shows its first 16 bytes as 32
    // upper-case hex digits.
    EXPECT_EQ(UnpackBlobStr(plain), plain);
    EXPECT_TRUE(d.LogLines().last().endsWith("not supported blobID:\"255044462D312E3420706C61696E2064\""));
    // gzip member: unchanged, nothing logged.
    const int before = d.LogLines().size();
    const QByteArray gz = Gzip(kText);
    // A gzip member comes back still packed, and nothing is logged.
    EXPECT_EQ(UnpackBlobStr(gz), gz);
    EXPECT_EQ(d.LogLines().size(), before);
    // 78 49 fails zlib's header check; a damaged stream fails its data check.
    EXPECT_EQ(UnpackBlobStr(QByteArray("\x78\x49\x01\x02\x03", 5)), QByteArray());
    EXPECT_TRUE(d.LogLines().last().endsWith("Błąd: \"data error\""));
    QByteArray damaged = Zlib(kText);
    // One byte in the middle and the last byte of the Adler-32 trailer are flipped. Only the log
    // prefix is checked, so the test does not depend on which zlib error is reported.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x55);
    EXPECT_EQ(UnpackBlobStr(damaged), QByteArray());
    EXPECT_TRUE(d.LogLines().last().contains("Błąd: \""));
    // Truncated: zlib's buffer error.
    EXPECT_EQ(UnpackBlobStr(Zlib(kText).left(40)), QByteArray());
    EXPECT_TRUE(d.LogLines().last().endsWith("Błąd: \"buffer error\""));
    // Empty input gives empty output.
    EXPECT_EQ(UnpackBlobStr(QByteArray()), QByteArray());
}

TEST(Inflate, RawStreamsGrowAndAreCapped)
{
    TempDataDir d;
    // Expands about a thousand times: the buffer grows step by step.
    const QByteArray big(4 * 1024 * 1024, 'A');
    const QByteArray packed = Raw(big);
    // The premise is that 4 MiB packs to less than 16 KiB, so the output outgrows any early buffer
    // size.
    ASSERT_LT(packed.size(), 16 * 1024);
    EXPECT_EQ(InflateRawStr(packed), big);
    // The third argument is a size hint: both the exact size and a far too small 10 bytes give the
    // full 4 MiB.
    EXPECT_EQ(InflateRaw(packed.constData(), packed.size(), big.size()), big);
    EXPECT_EQ(InflateRaw(packed.constData(), packed.size(), 10), big);
    // Truncated input and garbage.
    try {
        // Half the stream ends mid-data, which zlib reports as a buffer error. ClassName returns a
        // name that differs from the C++ type name.
        InflateRawStr(packed.left(packed.size() / 2));
        ADD_FAILURE() << "truncated stream accepted";
    } catch (const QzDecompressionError& e) {
        EXPECT_EQ(e.Message(), "buffer error");
        EXPECT_EQ(e.ClassName(), "EZDecompressionError");
    }
    // Bytes that are not a deflate stream, and empty input, both throw instead of returning empty.
    EXPECT_THROW(InflateRawStr(QByteArray("\xFF\xFF\xFF\xFF", 4)), QzDecompressionError);
    EXPECT_THROW(InflateRawStr(QByteArray()), QzDecompressionError);
    // A blob that would expand past the cap is an error, in every routine.
    LimitGuard limit(1024 * 1024);
    EXPECT_THROW(InflateRawStr(packed), QzDecompressionError);
    // Output equal to the cap is accepted; only larger output fails.
    EXPECT_EQ(InflateRawStr(Raw(QByteArray(1024 * 1024, 'B'))).size(), 1024 * 1024);  // exactly at the cap
    // UnpackBlobStr turns the cap error into an empty result and a log line, while
    // SaveBlobBytesToFile below lets it propagate.
    EXPECT_EQ(UnpackBlobStr(Zlib(big)), QByteArray());
    EXPECT_TRUE(d.LogLines().last().contains("przekraczają"));
    EXPECT_THROW(SaveBlobBytesToFile(Gzip(big), d.path() + "/x.pdf", true), QzDecompressionError);
}

TEST(Inflate, ZCheck)
{
    // The two success codes come back unchanged.
    EXPECT_EQ(ZCheck(Z_OK), Z_OK);
    EXPECT_EQ(ZCheck(Z_STREAM_END), Z_STREAM_END);
    const std::pair<int, const char*> errors[] = {
        {Z_ERRNO, "file error"}, {Z_STREAM_ERROR, "stream error"}, {Z_DATA_ERROR, "data error"},
        {Z_MEM_ERROR, "insufficient memory"}, {Z_BUF_ERROR, "buffer error"}, {Z_VERSION_ERROR, "incompatible version"},
    };
    // Each error code must throw with the text paired with it above; a normal return counts as a
    // failure.
    for (const auto& [code, text] : errors) {
        try {
            ZCheck(code);
            ADD_FAILURE() << code;
        } catch (const QzDecompressionError& e) {
            EXPECT_EQ(e.Message(), text);
        }
    }
}

TEST(SaveBlobToFile, UnpacksZlibAndGzipAndWritesStoredBlobsAsTheyAre)
{
    TempDataDir d;
    const QString out = d.path() + "/kopia.pdf";
    // A gzip member whose content is shorter than the packed blob: exactly the content.
    const QByteArray shortText("ab");
    const QByteArray gz = Gzip(shortText);
    // The packed form is longer than its content, so the written file must be cut to the content
    // length, not the blob length.
    ASSERT_GT(gz.size(), shortText.size());
    SaveBlobBytesToFile(gz, out, true);
    EXPECT_EQ(ReadFile(out), shortText);
    // The gzip path is marked by a log line ending in "blob2".
    EXPECT_TRUE(d.LogLines().contains(QString("blob2")) || d.LogLines().last().endsWith("blob2"));

    SaveBlobBytesToFile(Gzip(kText), out, true);
    EXPECT_EQ(ReadFile(out), kText);
    SaveBlobBytesToFile(Zlib(kText), out, true);
    EXPECT_EQ(ReadFile(out), kText);
    QStringList log = d.LogLines();
    // A zlib blob logs its head as hex starting 78DA, followed by a line ending in "blob1".
    EXPECT_TRUE(log.last().endsWith("blob1"));
    EXPECT_TRUE(log[log.size() - 2].contains("blobID:\"78DA"));
    // Without unpacking: byte for byte.
    SaveBlobBytesToFile(Zlib(kText), out, false);
    // With unpacking off, the compressed bytes are written unchanged.
    EXPECT_EQ(ReadFile(out), Zlib(kText));
    // Other prefixes are written as stored.
    SaveBlobBytesToFile(QByteArray("\x68\xDE" "abc", 5), out, true);
    EXPECT_EQ(ReadFile(out), QByteArray("\x68\xDE" "abc", 5));
    // A file that cannot be written is logged; a damaged stream raises and leaves the file.
    SaveBlobBytesToFile(kText, d.path() + "/brak/folderu/x.pdf", false);
    EXPECT_TRUE(d.LogLines().last().endsWith("Błąd zapisu do pliku \"" + d.path() + "/brak/folderu/x.pdf\""));
    QByteArray damaged = Zlib(kText);
    // Dropping the last 10 bytes removes the trailer and part of the data.
    damaged.chop(10);
    EXPECT_THROW(SaveBlobBytesToFile(damaged, out, true), QzDecompressionError);
    // The file still holds the previous write, so a file is written only after unpacking succeeds.
    EXPECT_EQ(ReadFile(out), QByteArray("\x68\xDE" "abc", 5));
}

TEST(BlobHeadHex, FirstBytesOrEmpty)
{
    const QByteArray ten("0123456789");
    // Asking for more bytes than the blob holds gives an empty string, not a shorter prefix.
    EXPECT_EQ(BlobHeadHex(ten, 16), "");
    EXPECT_EQ(BlobHeadHex(ten, 10), "30313233343536373839");
    // Each byte becomes two upper-case hex digits: '0' and '1' give "3031".
    EXPECT_EQ(BlobHeadHex(ten, 2), "3031");
}
