#pragma once
// What the sheet, CSV and time-clock imports share of reading their sources:
// whole text files read with a size bound and decoded by one rule, dates in
// the program's form and the warehouse of the calling list.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/outsidefile.h"

// Largest source file read whole: the bound of sheets.
inline constexpr qint64 kMaxPlikTekstowy = OutsideFiles::Sheet.maxBytes;

// The whole file (ReadOutsideFile); throws QzError ("Nie można odczytać
// pliku ...") when it cannot be read, and the size error when it is larger
// than `limit` bytes.
QByteArray CzytajPlikCaly(const QString& path, qint64 limit = kMaxPlikTekstowy);

// Text of another program, decoded by DecodeTextAuto (a byte-order mark, else
// valid UTF-8 with letters beyond ASCII, else Windows-1250). Lines end with
// CR LF, LF or CR; an empty last line (the file's final line end) is not a line.
QStringList DekodujLinie(const QByteArray& bytes);

// Drops the data lines (every line after the first, the header) that hold
// nothing but blanks, separators and quotes: a spreadsheet writes them for
// empty rows, and the rows after them are still data. Answers how many went.
int UsunPusteLinie(QStringList& lines, QChar separator);
// The same, keeping `numery` (the line number of each line, as long as
// `lines`) in step: a record can then name the line of its file.
int UsunPusteLinie(QStringList& lines, QChar separator, QVector<int>& numery);

// A date as the program reads dates: "yyyy-mm-dd" (month and day with one or
// two digits), optionally followed by " hh:nn" or " hh:nn:ss" (or "T"). An
// invalid QDateTime when the text is no such date.
QDateTime TekstNaDate(const QString& text);

// The warehouse id of the calling list's filter: the condition
// "TRN_MAGZRDID", one operator character, a whole number and ")" (letter
// case and blanks ignored); 1 when the filter holds no such condition.
int MagazynZFiltra(const QString& filtr);

// Minutes as hours and hundredths of an hour, "h.hh": the minutes of the hour
// times 166.66 / 100 rounded, at least two digits ("02" for 1 minute).
QString MinutyNaGodziny(qint64 minuty);
