#pragma once
// Polish letters across the 8-bit code pages of the files the importers read.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Rows of the Polish-letter table. Rows 1 to 7 are single-byte rows; 8 and 9
// are the lead and second byte of the letters in UTF-8, 10 and 11 the high and
// low byte of their UTF-16 code (10 as a target writes "\uXXXX" escapes).
enum PolishRow {
    RowWindows1250 = 1,
    RowCP852 = 2,
    RowISO8859_2 = 3,
    RowMazovia = 4,
    RowOther8Bit = 5,
    RowNational7Bit = 6,
    RowNoDiacritics = 7,
    RowUtf8 = 8,
    RowUtf8Second = 9,
    RowUtf16Escape = 10,
    RowUtf16Low = 11,
};

// Converts only the 18 Polish letters of an 8-bit text from one row to
// another; every other byte stays, except that with target 8 or 10 a byte of
// 128 or more that is not a letter of the source row is dropped. A byte that
// follows an escape byte (27) is never converted. Rows outside 1 to 11 leave
// the text unchanged.
QByteArray ConvertPolishChars(QByteArrayView text, int sourceRow, int targetRow);
// The same into a buffer of the caller's (reused from line to line).
void ConvertPolishChars(QByteArrayView text, int sourceRow, int targetRow, QByteArray& out);

// Whole 8-bit code pages for reading and writing files of other programs.
// The page numbers are those of the table rows: 1 Windows-1250, 2 CP852,
// 3 ISO-8859-2, 4 Mazovia, 8 UTF-8.
bool IsKnownCodePage(int page);
// The upper half (bytes 128 to 255) of a single-byte page as UTF-16 codes
// (pages 1 to 4); null for any other page.
const char16_t* CodePageUpperHalf(int page);
QString DecodeCodePage(QByteArrayView bytes, int page);
void DecodeCodePage(QByteArrayView bytes, int page, QString& out);
// Characters the page cannot hold are written as "?".
QByteArray EncodeCodePage(QStringView text, int page);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// codes above U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes);
// A text file of another program that declares no encoding: a UTF-8 or UTF-16
// byte-order mark decides (and is dropped); else bytes that are valid UTF-8
// and hold any byte above 127 are UTF-8, since a Windows-1250 or ISO-8859-2
// text with Polish letters is almost never valid UTF-8; else fallbackPage.
QString DecodeTextAuto(QByteArrayView bytes, int fallbackPage = RowWindows1250);
// The same rule where the fallback is a reading of the caller's own (bank
// statements in CP852, whose Polish letters are taken into Windows-1250 and
// whose other bytes read as Windows-1250).
QString DecodeTextAuto(QByteArrayView bytes, QString (*fallback)(QByteArrayView));
