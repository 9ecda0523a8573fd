#pragma once
// The daily program log: one file per day in year and month folders under LogRoot.
#include <QDateTime>
#include <QString>
#include <functional>

// Appends one line "yyyy-MM-dd hh:mm:ss.zzz <text>" to the day's log file.
// Never throws; a line that cannot be written is lost.
void LogToFile(const QString& text);

// Creates today's log folders and sets LogDir and LogFileName.
void PrepareLogFolders();

// The clock the log reads; tests replace it. An empty function means the system clock.
void SetLogClock(std::function<QDateTime()> clock);
