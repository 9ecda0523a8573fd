#include "host/errorreport.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "host/changelog.h"
#include "platform/shell/window_registry.h"

#include <QPlainTextEdit>

namespace {

QStringList& lastStack()
{
    static QStringList s;
    return s;
}

// "/path/module(function+0x1a) [0x55d0c0ffee]" -> "function+0x1a [0x55d0c0ffee]"
QString withoutModule(const QString& frame)
{
    const int open = frame.indexOf('(');
    const int close = frame.indexOf(')', open);
    if (open < 0 || close < 0)
        return frame.trimmed();
    QString fn = frame.mid(open + 1, close - open - 1);
    return (fn + frame.mid(close + 1)).trimmed();
}

}  // namespace

void LastExceptionStack(QStringList& lines)
{
    lines.clear();
    lines << lastStack();
}

void ReportException(std::exception_ptr e, const QString& prefix, bool show)
{
    const ErrorInfo info = DescribeException(e);
    QStringList frames;
    for (const QString& f : info.stack)
        frames << withoutModule(f);
    lastStack() = frames;

    // One log line: the log escapes line breaks, so the head carries none of its own.
    const QString head = (prefix.isEmpty() ? QString() : prefix + ": ") + info.className + ": " + info.message;
    LogToFile(head);
    if (!show)
        return;

    QStringList stack;
    LastExceptionStack(stack);
    for (const QString& line : stack)
        LogToFile(line);
    LogToFile(QString());

    // An earlier report may still be shown (a second error raised while its
    // modal loop runs): close it and let its loop unwind before it is freed.
    QPointer<TORVChangeLog>& held = TORVChangeLog::ErrorReportWindow();
    if (held) {
        TORVChangeLog* old = held.data();
        old->reject();
        old->deleteLater();
    }
    auto* w = new TORVChangeLog(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    held = w;
    w->setWindowTitle(QString::fromUtf8("QZ:Wystąpił błąd krytyczny"));
    w->chg->setPlainText(head);
    for (const QString& line : stack)
        w->chg->appendPlainText(line);
    ShowModalWindow(w);
}

void HandleAppException(std::exception_ptr e)
{
    ReportException(e, QString(), true);
}
