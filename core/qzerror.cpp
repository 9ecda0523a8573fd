/*
 * Records up to 64 return addresses when a QzError is built and turns them into demangled lines
 * only when Stack is first read; CaptureStack does the same at once for its caller.
 * DescribeException rethrows any exception pointer to fill an ErrorInfo for project errors,
 * standard exceptions and anything else.
 */
#include "core/qzerror.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// Kept out of line so it is always a frame of its own, which the fixed skip of two frames in its
// callers assumes.
__attribute__((noinline)) int RawFrames(void** frames, int size)
{
    return backtrace(frames, size);
}

QStringList NamedFrames(void** frames, int n);

}  // namespace

// utf8_ is declared after message_, so it is built from the stored message, and what() points into
// it for as long as the error lives.
QzError::QzError(QString message, QString className, QString code)
    : message_(std::move(message)),
      className_(std::move(className)),
      code_(std::move(code)),
      utf8_(message_.toUtf8())
{
    void* frames[64];
    const int n = RawFrames(frames, 64);
    // Left out: RawFrames and this constructor.
    if (n > 2)
        frames_.assign(frames + 2, frames + n);
}

const QStringList& QzError::Stack() const
{
    if (!named_) {
        stack_ = NamedFrames(const_cast<void**>(frames_.data()), int(frames_.size()));
        named_ = true;
    }
    return stack_;
}

QStringList CaptureStack(int skip)
{
    void* frames[64];
    const int n = RawFrames(frames, 64);
    // Left out: RawFrames, this function and `skip` callers.
    return n > 2 + skip ? NamedFrames(frames + 2 + skip, n - 2 - skip) : QStringList();
}

namespace {

QStringList NamedFrames(void** frames, int n)
{
    QStringList out;
    if (n <= 0)
        return out;
    // backtrace_symbols returns one malloc'd block holding all the strings, freed here in one
    // call.
    std::unique_ptr<char*, decltype(&free)> symbols(backtrace_symbols(frames, n), &free);
    if (!symbols)
        return out;
    for (int i = 0; i < n; ++i) {
        QString line = QString::fromLocal8Bit(symbols.get()[i]);
        // Demangle "binary(mangled+0x12) [0x...]" where possible.
        int open = line.indexOf('('), plus = line.indexOf('+', open);
        // Example: "prog(_Z3foov+0x12) [0x4005]" becomes "prog(foo()+0x12) [0x4005]"; a line
        // without a symbol name, or one that does not demangle, is kept as it is.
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

}  // namespace

ErrorInfo DescribeException(std::exception_ptr e)
{
    ErrorInfo info;
    try {
        if (e)
            std::rethrow_exception(e);
        // A null pointer gives the class name "Exception" with empty message, code and stack.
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

QString ExceptionMessage(std::exception_ptr e)
{
    return DescribeException(e).message;
}
