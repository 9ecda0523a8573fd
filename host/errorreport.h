#pragma once
// The error report: an exception that reaches the application while a module
// runs is logged with its class, message and stack and shown in the
// change-history window captioned "QZ:Wystąpił błąd krytyczny".
#include <QString>
#include <QStringList>
#include <exception>

// Logs "<prefix>: <class>: <message>" (no "<prefix>: " when the prefix is
// empty); with `show` also logs the stack lines and an empty line and shows
// the report window modally, replacing the window of an earlier report.
void ReportException(std::exception_ptr e, const QString& prefix, bool show);

// Fills `lines` with the stack recorded for the last exception reported, one
// line per frame: the function with its address offset and the frame's
// virtual address, without module names.
void LastExceptionStack(QStringList& lines);

// The application's exception handler while the program serves an
// invocation: the report without a prefix, shown.
void HandleAppException(std::exception_ptr e);
