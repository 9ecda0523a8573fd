#pragma once
// The daily program log: one file per day in year and month folders under LogRoot.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// Appends one line "yyyy-MM-dd hh:mm:ss.zzz <text>" to the day's log file.
// The text goes through LogLineText first, so whatever it holds it stays one
// line. Never throws; a line that cannot be written is lost.
void LogToFile(const QString& text);
// Appends several lines with one write, so a process ended meanwhile leaves
// all of them or none (lines written for work that was committed as a whole).
void LogLinesToFile(const QStringList& lines);

// The longest text of one log line, in UTF-16 units, before the cut mark.
inline constexpr qsizetype LogLineMaxChars = 8192;

// The text as a log line holds it: CR, LF and TAB become \r, \n and \t, every
// other control character (NUL included) \xHH, the C1 controls and the
// Unicode line and paragraph separators \uHHHH; a longer text is cut after
// LogLineMaxChars units (never inside an escape or a surrogate pair) and ends
// with "…[obcięto N znaków]", N the number of characters left out.
QString LogLineText(const QString& text);

// Creates today's log folders and sets LogDir and LogFileName.
void PrepareLogFolders();

// Called when a line cannot be written (its disk full, its file not
// writable) after the last one could, so once for each spell of failure:
// `opis` says in Polish what happened and what to do. Lines are lost until a
// write succeeds again. It runs on the thread that logged, inside the log's
// lock: it hands the text on (to the window thread) and logs nothing.
void SetLogWriteFailedHandler(std::function<void(const QString& opis)> handler);

// The clock the log reads; tests replace it. An empty function means the system clock.
void SetLogClock(std::function<QDateTime()> clock);
