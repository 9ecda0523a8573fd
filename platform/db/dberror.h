#pragma once
// The one place where what a database engine says about a failed statement
// becomes the error a person reads. SQLite speaks English ("database is
// locked", "database or disk is full"); a bookkeeper gets a Polish sentence
// that says what happened and what to do, and the engine's own text goes to
// the debug output only. Errors that no later document of a run can escape
// (the company held by another program, a full disk, a failing disk, a file
// that cannot be written) carry a class name of their own: an import stops
// at the first of them instead of trying document after document.
#include "core/qzerror.h"

#include <QString>

class QSqlDatabase;
class QSqlError;
struct sqlite3;

// Class names of the errors that stop a run.
inline constexpr const char* kBladBazyZajetej = "EBazaZajeta";    // busy or locked past the wait
inline constexpr const char* kBladBrakMiejsca = "EBrakMiejsca";   // disk (or the file's size limit) full
inline constexpr const char* kBladDyskuBazy = "EBladDyskuBazy";   // I/O error, read-only or damaged file

// How long a connection waits for a company file another program writes to
// before it gives up (milliseconds). Tests shorten it.
int CzasCzekaniaNaBaze();
void UstawCzasCzekaniaNaBaze(int ms);

// The error for SQLite's result code `rc` (primary or extended) and its text
// `tekst`. `przed` is what was being done ("Nie można zatwierdzić
// transakcji"), put before the engine's text for errors that have no Polish
// sentence of their own. Never empty.
QzError BladBazy(int rc, const QString& tekst, const QString& przed = QString());
// The same for the last error of a SQLite connection.
QzError BladBazy(sqlite3* h, const QString& przed = QString());
// The same for the result code `rc` of a statement of connection `h`: an
// error of a file that cannot be written names that file (one of the files
// the connection has open read-only, or a side file of one of them that
// cannot be written) and says what to do, as
// BladOtwarciaBazy does; a file gone from under the connection is
// BladZniknieciaBazy.
QzError BladBazy(sqlite3* h, int rc, const QString& tekst, const QString& przed = QString());
// The same for an error QtSql reports: its native code is SQLite's result
// code when `sqlite` (the SQLite driver); other drivers' errors, and those
// without a sentence of their own, read `tekst` (null: QtSql's text).
QzError BladBazy(const QSqlError& e, bool sqlite, const QString& tekst = QString());
// The same for an error QtSql reports on the connection `db`: on a SQLite
// connection a file that cannot be written is named, as above.
QzError BladBazy(const QSqlError& e, const QSqlDatabase& db, const QString& tekst = QString());

// The error for a database file (SQLite: the company's, or another
// program's) that could not be opened: what is wrong with the file or its
// folder (missing, read-only, no database) or with its side files (the -wal
// or -shm file that cannot be written) in a sentence that says what to
// do. A file that is there but cannot be used stops a run; a missing one is
// refused as before. `rc` and `tekst` are what the engine said (0 and empty
// when the file was looked at before any opening).
QzError BladOtwarciaBazy(const QString& plik, int rc = 0, const QString& tekst = QString());

// Notes, as a connection opens the database file `plik`, which of its side
// files (-wal, -shm) is there and cannot be written (none: forgotten).
// SQLite keeps using such a file read-only for as long as that connection
// lives, even after another program replaced it with one that can be
// written: a write the connection is refused is then told by the noted
// file's name (BladBazy, BladOtwarciaBazy).
void ZapamietajPlikiRobocze(const QString& plik);

// The error for a database file that was open and is gone: removed or
// moved, alone or with its folder, while the add-on worked on it. No later
// document can be written to it, so it stops a run; the sentence names the
// file (and the folder, when that is gone too) and says what to do.
QzError BladZniknieciaBazy(const QString& plik);

// Whether the error is one of those that stop a run (see above).
bool BladZatrzymujePrace(const QzError& e);
// The same for whatever is being handled in a catch block (false when it is
// not a QzError or nothing is being handled).
bool BiezacyBladZatrzymujePrace();
