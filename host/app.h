#pragma once
// The application object of the program and its exception handler.
//
// Qt delivers every event of every window through QApplication::notify. An
// exception that escapes a window's event handler (a click, a timer, a key)
// is caught there, in one place, and handed to the program-wide exception
// handler; the event loop that was running (usually the modal loop of a
// module window) goes on and the window stays open.
#include <QApplication>
#include <exception>
#include <functional>

class QzApplication : public QApplication {
public:
    QzApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

using AppExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the program-wide handler (an empty function restores the default,
// a plain error message box). Returns the previous handler.
AppExceptionHandler SetAppExceptionHandler(AppExceptionHandler handler);

// Hands an exception to the installed handler. Never throws: an error of the
// handler itself is logged and dropped.
void HandleApplicationException(std::exception_ptr e);
