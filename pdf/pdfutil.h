#pragma once
// Small conversions the PDF reader shares: its 8-bit code page, hexadecimal
// text, numbers written in PDF, rounding and capped inflation.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// Windows-1250, the reader's 8-bit code page; a character it lacks becomes "?".
QByteArray PdfToCp1250(const QString& s);
QByteArray PdfCharToCp1250(char16_t ch);
char PdfUnitToCp1250(char16_t ch);
QString PdfFromCp1250(const QByteArray& b);

// Hexadecimal text. The decoders raise QzError("No Hex-Number") on a character
// that is not a hexadecimal digit.
QByteArray PdfStrToHex(const QByteArray& bytes);
QByteArray PdfHexToStr(const QByteArray& hex);       // an odd last digit is ignored
QString PdfHexToWideStr(const QByteArray& hex);      // up to three trailing digits are ignored
// The text as a hexadecimal number cut to 16 bits; false when it is empty or not hexadecimal.
bool PdfHexToU16(const QByteArray& hex, quint16& v);

bool PdfIsHexDigit(char ch);

// A whole number (optional sign, decimal digits, fitting in 64 bits).
bool PdfToInt64(const QByteArray& s, qint64& v);
// The same of a trimmed value, `def` when it is no whole number.
qint64 PdfToInt64Or(const QByteArray& s, qint64 def);
// Bytes of a PDF's syntax (names, keywords, numbers) as text.
QString PdfLatin1(QByteArrayView b);
// A real number as PDF writes it ("." separator, optional sign and exponent);
// false for anything else, infinities and NaN included.
bool PdfToReal(const QByteArray& s, double& v);

// Round to the nearest whole number, halves to the even neighbour; false when
// the value is not finite or does not fit in 64 bits (|v| >= 2^62).
bool PdfRound(double v, qint64& r);

// operand x 100 x factor in hundredths, rounded; raises QzError for an operand
// that is not a number or a result beyond the integer range.
qint64 PdfNumToCentiValue(const QByteArray& operand, double factor = 1.0);
QByteArray PdfNumToCenti(const QByteArray& operand, double factor = 1.0);

// A real as decimal text with "." (shortest form, no exponent for ordinary values).
QByteArray PdfRealToText(double v);

// Overflow-checked arithmetic; raise QzError when the result leaves 64 bits.
qint64 PdfAdd(qint64 a, qint64 b);
qint64 PdfMul(qint64 a, qint64 b);

// Inflates a zlib stream; stops with an error once the output would exceed
// maxOut bytes. Returns false and the zlib (or limit) message on an error.
bool PdfInflate(const QByteArray& in, qint64 maxOut, QByteArray& out, QString& error);
// The first bytes (at most maxOut) a zlib stream unpacks to; whatever an
// error left is returned as it is.
QByteArray PdfInflatePrefix(const QByteArray& in, qint64 maxOut);

// The escapes of a PDF literal string resolved (\\ \( \) \n \r \t \b \f and
// octal codes); a backslash before any other character stays with it.
QByteArray ResolveStringEscapes(const QByteArray& s);
