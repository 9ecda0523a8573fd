#include "host/app.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "platform/shell/ui_service.h"

namespace {

AppExceptionHandler& installedHandler()
{
    static AppExceptionHandler h;
    return h;
}

// Until the dispatcher installs the error report, an error is shown the way
// the widget library shows one: a message box with the error's text.
void defaultHandler(std::exception_ptr e)
{
    const ErrorInfo info = DescribeException(e);
    Ui().Message(nullptr, ApplicationTitle(), info.message, UiService::Icon::Critical, UiService::Ok);
}

}  // namespace

QzApplication::QzApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QzApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleApplicationException(std::current_exception());
        return false;
    }
}

AppExceptionHandler SetAppExceptionHandler(AppExceptionHandler handler)
{
    AppExceptionHandler prev = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return prev;
}

void HandleApplicationException(std::exception_ptr e)
{
    try {
        // A copy: the handler may install another one while it runs.
        AppExceptionHandler h = installedHandler();
        if (h)
            h(e);
        else
            defaultHandler(e);
    } catch (...) {
        const ErrorInfo info = DescribeException(std::current_exception());
        LogToFile("Exception handler failed: " + info.className + ": " + info.message);
    }
}
