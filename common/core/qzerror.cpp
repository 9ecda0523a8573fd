/*
 * Builds QzError values that carry a message, class name, code and the call stack at the moment
 * they are made. It renders a stack as demangled text lines, and turns any caught exception, or
 * none, into an ErrorInfo.
 */
#include "common/core/qzerror.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

// CaptureStack(1) drops the constructor's own frame, so the stack starts at the code that raised
// the error.
QzError::QzError(QString message, QString className, QString code)
    : message_(std::move(message)),
      className_(std::move(className)),
      code_(std::move(code)),
      stack_(CaptureStack(1)),
      utf8_(message_.toUtf8())
{
}

QStringList CaptureStack(int skip)
{
    void* frames[64];
    int n = backtrace(frames, 64);
    QStringList out;
    std::unique_ptr<char*, decltype(&free)> symbols(backtrace_symbols(frames, n), &free);
    if (!symbols)
        return out;
    // Frame 0 is CaptureStack itself, so with skip 1 the list starts at frame 2.
    for (int i = 1 + skip; i < n; ++i) {
        QString line = QString::fromLocal8Bit(symbols.get()[i]);
        // Demangle "binary(mangled+0x12) [0x...]" where possible.
        int open = line.indexOf('('), plus = line.indexOf('+', open);
        // A name must stand between '(' and '+'; a line such as "bin(+0x12) [0x...]" is kept as
        // written.
        if (open >= 0 && plus > open + 1) {
            QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            std::unique_ptr<char, decltype(&free)> dem(abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &free);
            if (status == 0 && dem)
                line = line.left(open + 1) + QString::fromUtf8(dem.get()) + line.mid(plus);
        }
        out << line;
    }
    return out;
}

ErrorInfo DescribeException(std::exception_ptr e)
{
    ErrorInfo info;
    try {
        if (e)
            std::rethrow_exception(e);
        // Reached only for a null pointer: class "Exception", with empty message and code.
        info.className = "Exception";
    } catch (const QzError& q) {
        info = {q.ClassName(), q.Message(), q.Code(), q.Stack()};
    } catch (const std::exception& s) {
        int status = 0;
        std::unique_ptr<char, decltype(&free)> dem(abi::__cxa_demangle(typeid(s).name(), nullptr, nullptr, &status), &free);
        info.className = (status == 0 && dem) ? QString::fromUtf8(dem.get()) : QString::fromLatin1(typeid(s).name());
        info.message = QString::fromUtf8(s.what());
        info.code = "E_UNEXPECTED";
    } catch (...) {
        info.className = "Exception";
        info.message = "Nieznany błąd";
        info.code = "E_UNEXPECTED";
    }
    return info;
}
