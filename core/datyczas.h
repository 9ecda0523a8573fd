#pragma once
// Dates and times as the ERP keeps them: a calendar day and a wall-clock
// time of day, with no time zone (its TDateTime counts days from
// 30 December 1899, the time of day as the fraction). Worked out on the
// fields alone: never through the system's local time, which costs a look
// at the zone file on every call and moves or refuses the hours a clock
// change skips or repeats (02:30 on 31 March 2024 in Poland).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// "yyyy-MM-dd HH:mm:ss.zzz" (the database's form of a date and time); a day
// outside the years 0..9999 as QDateTime writes it. Empty for an invalid day;
// an invalid time counts as midnight.
QString TekstDatyCzasu(const QDate& dzien, const QTime& czas = QTime(0, 0));
// The same for the date and time fields of a QDateTime (as date() and
// time() read them); empty for an invalid one.
QString TekstDatyCzasu(const QDateTime& dt);
// "yyyy-MM-dd" (a day as logs and reports write it); a day outside the years
// 0..9999 as QDate writes it. Empty for an invalid day.
QString TekstDaty(const QDate& dzien);

// The TDateTime number of a day and time: whole days from 30 December 1899,
// the time of day as the fraction, which before that day counts away from
// zero as well (1899-12-29 06:00 is -1.25). 0 for an invalid day.
double LiczbaDatyCzasu(const QDate& dzien, const QTime& czas = QTime(0, 0));
// Back, to the millisecond: false (day and time left invalid) for a number
// outside the years 1..9999 or not a number.
bool DataCzasZLiczby(double liczba, QDate& dzien, QTime& czas);

// The local wall-clock time now, in milliseconds since 1970-01-01 00:00 of
// the wall clock (the offset from UTC is asked of the system time zone once
// a minute: offsets change only at whole minutes).
qint64 TerazLokalnieMs();
// The same as the date and time of the wall clock.
void TerazLokalnie(QDate& dzien, QTime& czas);

// A date and time written "yyyy-MM-dd", optionally followed by a blank or a
// "T" and "hh:mm", then ":ss", then "." and one to three digits of the
// second, in ASCII digits: read digit by digit (QDateTime::fromString parses
// its format text on every call, and imports read dates row after row).
// False for any other shape. The day and time are not checked (30 February
// gives an invalid QDate): the caller decides what an invalid one means.
bool DataCzasIsoZTekstu(QStringView tekst, QDate& dzien, QTime& czas);
