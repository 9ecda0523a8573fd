#pragma once
// The daily program log: one file per day in year and month folders under LogRoot.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// Appends one line "yyyy-MM-dd hh:mm:ss.zzz <text>" to the day's log file.
// Never throws; a line that cannot be written is lost.
void LogToFile(const QString& text);
// Appends several lines with one write, so a process ended meanwhile leaves
// all of them or none (lines written for work that was committed as a whole).
void LogLinesToFile(const QStringList& lines);

// Creates today's log folders and sets LogDir and LogFileName.
void PrepareLogFolders();

// The clock the log reads; tests replace it. An empty function means the system clock.
void SetLogClock(std::function<QDateTime()> clock);
