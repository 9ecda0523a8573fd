#pragma once
// The project's own exception base class. Every error carries a class name
// (as shown in the log and the error report), a message, an error code for the
// automation boundary ("E_UNEXPECTED" unless a thrower says otherwise) and the
// stack at the point it was thrown.
#include <QString>
#include <QStringList>
#include <exception>
#include <vector>

class QzError : public std::exception {
public:
    explicit QzError(QString message, QString className = "Exception", QString code = "E_UNEXPECTED");

    const QString& Message() const { return message_; }
    const QString& ClassName() const { return className_; }
    const QString& Code() const { return code_; }
    // The frames are named when first asked for: most errors are caught and
    // handled without anyone reading their stack.
    const QStringList& Stack() const;
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString className_;
    QString code_;
    std::vector<void*> frames_;
    mutable QStringList stack_;
    mutable bool named_ = false;
    QByteArray utf8_;
};

// The stack of the calling thread, one frame per entry (innermost first).
QStringList CaptureStack(int skip = 0);

// Message and class name of any exception; for use in catch (...) blocks.
struct ErrorInfo {
    QString className;
    QString message;
    QString code;
    QStringList stack;
};
ErrorInfo DescribeException(std::exception_ptr e);
// Its message alone.
QString ExceptionMessage(std::exception_ptr e);
