#pragma once
// Packed data: zlib and raw deflate streams (archived printout copies stored
// in the ERP's database, compressed PDF streams).
#include "core/qzerror.h"

#include <QByteArray>
#include <QString>

class QzDecompressionError : public QzError {
public:
    explicit QzDecompressionError(const QString& message) : QzError(message, "EZDecompressionError") {}
};

// Upper bound of the output of one inflation; a stream that would expand past
// it is a decompression error (a small blob must not exhaust the machine).
qsizetype InflateLimit();
void SetInflateLimit(qsizetype bytes);
constexpr qsizetype DefaultInflateLimit = qsizetype(256) * 1024 * 1024;

// Returns a non-negative zlib code; throws QzDecompressionError with zlib's
// text for a negative one ("data error", "buffer error", ...).
int ZCheck(int code);

// Raw deflate data (no zlib or gzip framing). expectedSize 0 takes a default
// first buffer. Truncated input ends as "buffer error".
QByteArray InflateRaw(const char* data, qsizetype size, qsizetype expectedSize = 0);
QByteArray InflateRawStr(const QByteArray& data);
// One zlib stream (header and Adler-32 trailer checked).
QByteArray InflateZlib(const QByteArray& data);

// zlib-packed data (first bytes 78 DA, 78 9C, 78 5E, 78 01, 68 DE, 48 89,
// 48 C7, 78 49) is inflated; a gzip member and anything else is returned as
// it is ("not supported blobID:" logged for the latter). A decompression error
// is logged ("Błąd: ") and gives an empty result; never throws.
QByteArray UnpackBlobStr(const QByteArray& data);

// The first n bytes as uppercase hexadecimal; empty when the blob is shorter.
QString BlobHeadHex(const QByteArray& blob, int n);

// Writes a stored blob to a file, replacing it; with unpack, zlib (78 DA,
// 78 9C, 78 5E, 78 01) and gzip members are inflated first. Decompression
// errors are thrown; a file that cannot be written is logged
// ("Błąd zapisu do pliku ") and the old file is left as it was.
void SaveBlobBytesToFile(const QByteArray& blob, const QString& path, bool unpack);
