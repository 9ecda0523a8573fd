#pragma once
// The worksheet reader behind TFileTable::OpenXls. FreeXL reads a workbook
// with the trust of a library linked into the program, yet a malformed .xls
// can make it read past its buffers (seen in 1.0.6, inside its character
// conversion): one bad file from outside must not take the program down with
// it. So the workbook is opened and read in a child process (forked), which
// sends the sheet's cells as text to the parent over a pipe, row by row; the
// pipe's own capacity holds the child back, so the parent never holds more
// than a row. A child that dies, stops answering or sends something that is
// not the stream below becomes a QzError with a Polish message (and a line in
// the program log) in the parent.
//
// The stream (all numbers little-endian):
//   'O' u32 rows u16 columns   the sheet was found and opened, or
//   'E' | 'S' | 'D'            the workbook cannot be opened / has no such
//                              sheet / its size cannot be read; then the end
//   'R' { u32 length, UTF-8 bytes } x columns   one row, cells by the one
//                              cell-to-text rule of filetable.h
//   'Z'                        the end of the rows
#include "platform/db/filetable.h"

namespace xlssheet {

// The child's work: reads `sheet` of the workbook `file` and writes the stream
// to `fd`. Returns 0 when all of it was written, else a non-zero exit code.
// Used by the child process, and by the fuzz target in-process.
int WriteSheet(int fd, const QByteArray& file, const QString& sheet);

// The parent's side over a stream already produced (`fd` is read until its
// end; owned by the table). `what` names the sheet and the workbook in the
// messages. The child, when there is one, is reaped and judged by the table.
std::unique_ptr<TFileTable> ReadStream(int fd, const QString& file, const QString& sheet, bool header,
                                       int childPid = -1);

// Forks the child that reads `sheet` (without brackets or "$") of `file` and
// answers the parent's side of its stream. Throws QzError as OpenXls does.
// With `namesOnly` the child sends the workbook's sheet names instead, one
// row of one cell each (read with `header` false).
std::unique_ptr<TFileTable> OpenInChild(const QString& file, const QString& sheet, bool header,
                                        bool namesOnly = false);
// The child's work of the names-only stream.
int WriteSheetNames(int fd, const QByteArray& file);

// Peak memory (kB) of the last reading child reaped (benchmarks report it).
long LastChildPeakKb();

// Longest cell text the parent accepts from the stream: BIFF cells hold at
// most 32767 characters (up to 3 bytes each in UTF-8).
constexpr quint32 kMaxCellBytes = 32767u * 4u;

}  // namespace xlssheet
