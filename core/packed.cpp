/*
 * Inflates zlib and raw deflate data in memory under a process-wide output bound, and recognises
 * stored blobs by their first bytes. Every inflater runs one buffer-growing loop that reads the
 * bound once per call, so SetInflateLimit affects only later inflations. zlib failures become
 * QzDecompressionError through ZCheck; UnpackBlobStr turns them into a log line and an empty
 * result, while SaveBlobBytesToFile lets them escape before the file is touched.
 */
#include "core/packed.h"

#include "core/log.h"
#include "core/textutils.h"

#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <zlib.h>

namespace {

// Atomic so one thread may change the bound while another starts an inflation.
std::atomic<qsizetype> g_inflateLimit{DefaultInflateLimit};

bool StartsWith(const QByteArray& d, unsigned char a, unsigned char b)
{
    return d.size() >= 2 && static_cast<unsigned char>(d[0]) == a && static_cast<unsigned char>(d[1]) == b;
}

bool IsZlibPrefix(const QByteArray& d)
{
    // Standard zlib headers for a 32 KiB window at the four compression levels;
    // SaveBlobBytesToFile inflates only these.
    return StartsWith(d, 0x78, 0xDA) || StartsWith(d, 0x78, 0x9C) || StartsWith(d, 0x78, 0x5E) || StartsWith(d, 0x78, 0x01);
}

// Prefixes that are handled as zlib streams as well when a blob is unpacked in memory.
bool IsOtherZlibPrefix(const QByteArray& d)
{
    return StartsWith(d, 0x68, 0xDE) || StartsWith(d, 0x48, 0x89) || StartsWith(d, 0x48, 0xC7) || StartsWith(d, 0x78, 0x49);
}

bool IsGzipHeader(const QByteArray& d)
{
    static const char header[10] = {'\x1F', '\x8B', '\x08', 0, 0, 0, 0, 0, 0, 0};
    // Flags, time, extra flags and system byte must all be zero, so no optional fields follow and
    // the deflate data starts at byte 10.
    return d.size() >= 10 && std::equal(header, header + 10, d.constData());
}

QByteArray Inflate(const char* data, qsizetype size, qsizetype expectedSize, int windowBits)
{
    const qsizetype limit = g_inflateLimit.load();
    // The buffer starts at the expected size, or one growth step: the input
    // size raised to the next multiple of 256. It then grows by at least one
    // step and at most doubles, so a large expansion costs few copies.
    const qsizetype step = std::max<qsizetype>(256, (size + 255) / 256 * 256);
    // Example: 1000 input bytes give step 1024 and a first buffer of 1024 bytes, then 2048 and
    // 4096. Capping at limit + 1 lets an overlong stream fill one byte past the bound, which the
    // checks below detect.
    qsizetype cap = std::min(expectedSize > 0 ? expectedSize : step, limit + 1);
    QByteArray out(cap, Qt::Uninitialized);

    z_stream zs{};
    ZCheck(inflateInit2(&zs, windowBits));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = static_cast<uInt>(size);
    try {
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (zs.total_out >= static_cast<uLong>(cap)) {
                if (cap > limit)
                    throw QzDecompressionError(
                        QString("Rozpakowane dane przekraczają dopuszczalny rozmiar %1 bajtów").arg(limit));
                cap = std::min(cap + std::max(step, cap), limit + 1);
                out.resize(cap);
            }
            zs.next_out = reinterpret_cast<Bytef*>(out.data()) + zs.total_out;
            // avail_out is a 32-bit count, so a buffer over 1 GiB is offered in slices.
            zs.avail_out = static_cast<uInt>(std::min<qsizetype>(cap - static_cast<qsizetype>(zs.total_out), 1 << 30));
            // Input used up before the stream end makes inflate return Z_BUF_ERROR, which ZCheck
            // throws.
            rc = ZCheck(inflate(&zs, Z_NO_FLUSH));
            if (rc == Z_NEED_DICT)
                throw QzDecompressionError(zError(Z_NEED_DICT));
        }
        // A stream that ends exactly as it fills the limit + 1 buffer skips the growth check, so
        // the bound is tested again here.
        if (static_cast<qsizetype>(zs.total_out) > limit)
            throw QzDecompressionError(QString("Rozpakowane dane przekraczają dopuszczalny rozmiar %1 bajtów").arg(limit));
    } catch (...) {
        inflateEnd(&zs);
        throw;
    }
    out.resize(static_cast<qsizetype>(zs.total_out));
    ZCheck(inflateEnd(&zs));
    return out;
}

}  // namespace

qsizetype InflateLimit()
{
    return g_inflateLimit.load();
}

void SetInflateLimit(qsizetype bytes)
{
    // Zero or a negative value restores the default bound.
    g_inflateLimit.store(bytes > 0 ? bytes : DefaultInflateLimit);
}

int ZCheck(int code)
{
    if (code < 0)
        throw QzDecompressionError(QString::fromLatin1(zError(code)));
    return code;
}

QByteArray InflateRaw(const char* data, qsizetype size, qsizetype expectedSize)
{
    return Inflate(data, size, expectedSize, -15);
}

QByteArray InflateRawStr(const QByteArray& data)
{
    return InflateRaw(data.constData(), data.size(), 0);
}

QByteArray InflateZlib(const QByteArray& data)
{
    return Inflate(data.constData(), data.size(), 0, 15);
}

QByteArray UnpackBlobStr(const QByteArray& data)
{
    try {
        const QString head = StrToHex(data.left(16));
        if (IsZlibPrefix(data) || IsOtherZlibPrefix(data))
            return InflateZlib(data);
        // A gzip member comes back still packed and without a log line; only SaveBlobBytesToFile
        // unpacks it.
        if (IsGzipHeader(data))
            return data;
        LogToFile("not supported blobID:\"" + head + "\"");
        return data;
    } catch (const QzError& e) {
        LogToFile("Błąd: \"" + e.Message() + "\"");
    } catch (const std::exception& e) {
        LogToFile("Błąd: \"" + QString::fromLocal8Bit(e.what()) + "\"");
    }
    return QByteArray();
}

QString BlobHeadHex(const QByteArray& blob, int n)
{
    if (n < 0 || blob.size() < n)
        return QString();
    return StrToHex(blob.left(n));
}

void SaveBlobBytesToFile(const QByteArray& blob, const QString& path, bool unpack)
{
    QByteArray content = blob;
    if (unpack) {
        LogToFile("blobID:\"" + BlobHeadHex(blob, 16) + "\"");
        if (IsZlibPrefix(blob)) {
            LogToFile("blob1");
            content = InflateZlib(blob);
        } else if (IsGzipHeader(blob)) {
            LogToFile("blob2");
            // 10-byte header, deflate data, 8-byte trailer (CRC-32 and size).
            const qsizetype len = std::max<qsizetype>(0, blob.size() - 18);
            // Example: a 50-byte member gives the 32 bytes from offset 10; a member under 18 bytes
            // gives empty input, which fails as truncated.
            content = InflateRawStr(blob.mid(10, len));
        }
    }
    // Written aside and renamed, so a failed write leaves no half file behind.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        LogToFile("Błąd zapisu do pliku \"" + path + "\"");
}
