#pragma once
// What the sheet, CSV and time-clock imports share of reading their sources:
// whole text files read with a size bound and decoded by one rule, dates in
// the program's form, amounts with "." and the warehouse of the calling list.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "common/core/outsidefile.h"

// Largest source file read whole: the bound of sheets.
inline constexpr qint64 kMaxPlikTekstowy = OutsideFiles::Sheet.maxBytes;

// The whole file (ReadOutsideFile); throws QzError ("Nie można odczytać
// pliku ...") when it cannot be read, and the size error when it is larger
// than `limit` bytes.
QByteArray CzytajPlikCaly(const QString& path, qint64 limit = kMaxPlikTekstowy);

// Text of another program: a byte-order mark chooses UTF-8, UTF-16LE or
// UTF-16BE, anything else is Windows-1250. Lines end with CR LF, LF or CR; an
// empty last line (the file's final line end) is not a line.
QStringList DekodujLinie(const QByteArray& bytes);

// A date as the program reads dates: "yyyy-mm-dd" (month and day with one or
// two digits), optionally followed by " hh:nn" or " hh:nn:ss" (or "T"). An
// invalid QDateTime when the text is no such date.
QDateTime TekstNaDate(const QString& text);

// A number with "." as decimal separator (commas turned into dots first, no
// thousands separator); false when the text is no finite number.
bool TekstNaLiczbe(const QString& text, double& value);

// The warehouse id of the calling list's filter: the condition
// "TRN_MAGZRDID", one operator character, a whole number and ")" (letter
// case and blanks ignored); 1 when the filter holds no such condition.
int MagazynZFiltra(const QString& filtr);

// Minutes as hours and hundredths of an hour, "h.hh": the minutes of the hour
// times 166.66 / 100 rounded, at least two digits ("02" for 1 minute).
QString MinutyNaGodziny(qint64 minuty);
