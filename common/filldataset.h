#pragma once
// Filling an in-memory table from delimited text lines (a CSV file, a
// time-clock file): one routine for the host and the importers.
#include <QString>
#include <QStringList>
#include <functional>

class QProgressBar;
class TMemTable;

// Rebuilds the table from the lines: line 0 (split by the separator, fields
// trimmed) gives the column names, one text column of size 255 each; every
// further line becomes one record, its fields assigned to the columns in
// order (values trimmed, each cut to 255 characters). A line with fewer fields
// than columns leaves the missing columns empty; fields beyond the columns are
// ignored. The lines are text already decoded. With a bar, its maximum is the
// number of lines and its position follows every 1000th line (pending window
// events are processed there). Throws QzError without a header line; errors of
// the table (a duplicate column name) pass to the caller.
void FillDataSetFromLines(TMemTable& table, const QStringList& lines, const QString& separator, QProgressBar* bar);
// The same without a bar; the separator is cut to 255 characters.
void FillDataSetFromText(TMemTable& table, const QStringList& lines, const QString& separator);

// A value longer than a field holds: the line number (0 is the header), the
// column name and the value's length. The fill goes on with the value cut.
using TZaDlugaWartosc = std::function<void(int line, const QString& field, int length)>;
// FillDataSetFromText that reports every value longer than 255 characters
// instead of cutting it silently.
void FillDataSetFromText(TMemTable& table, const QStringList& lines, const QString& separator,
                         const TZaDlugaWartosc& zaDluga);
