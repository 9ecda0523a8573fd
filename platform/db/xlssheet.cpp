#include "platform/db/xlssheet.h"

#include "core/log.h"
#include "core/qzerror.h"

#include <QFile>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_XLS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QZ_XLS_SANITIZED 1
#endif
#ifdef QZ_XLS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace xlssheet {
namespace {

std::atomic<long> gLastChildPeakKb{0};

// A child that sends nothing for this long is taken for hung.
constexpr int kStallMs = 60000;

class TOut {
public:
    explicit TOut(int fd) : fd_(fd) {}
    void Byte(char c) { Put(&c, 1); }
    void U32(quint32 v)
    {
        const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
        Put(b, 4);
    }
    void U16(quint16 v)
    {
        const char b[2] = {char(v & 0xff), char(v >> 8)};
        Put(b, 2);
    }
    void Text(const char* s, size_t n)
    {
        if (n > kMaxCellBytes)
            n = kMaxCellBytes;
        U32(quint32(n));
        Put(s, n);
    }
    bool Flush()
    {
        const bool ok = Write(buf_, len_);
        len_ = 0;
        return ok;
    }
    bool Ok() const { return ok_; }

private:
    static constexpr size_t kSize = 64 * 1024;
    bool Write(const char* s, size_t n)
    {
        size_t done = 0;
        while (ok_ && done < n) {
            const ssize_t w = write(fd_, s + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok_ = false;
            else
                done += size_t(w);
        }
        return ok_;
    }
    // Pieces are gathered in the buffer and written a buffer at a time; a
    // piece larger than the buffer goes out straight after what is gathered.
    void Put(const char* s, size_t n)
    {
        if (len_ + n > kSize && !Flush())
            return;
        if (n > kSize) {
            Write(s, n);
            return;
        }
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }
    int fd_;
    char buf_[kSize];
    size_t len_ = 0;
    bool ok_ = true;
};

// One cell by the rule of filetable.h, written straight from FreeXL's value
// into the stream: a string made for every cell was most of the child's
// allocations (and each allocation in a forked child may copy a page of the
// parent's heap).
void PutCell(TOut& out, const void* h, unsigned int row, unsigned short col)
{
    FreeXL_CellValue v;
    if (freexl_get_cell_value(h, row, col, &v) != FREEXL_OK) {
        out.Text("", 0);
        return;
    }
    char buf[400];
    switch (v.type) {
    case FREEXL_CELL_INT: {
        const auto r = std::to_chars(buf, buf + sizeof buf, v.value.int_value);
        out.Text(buf, size_t(r.ptr - buf));
        return;
    }
    case FREEXL_CELL_DOUBLE:
        out.Text(buf, size_t(FileTableNumberChars(v.value.double_value, buf)));
        return;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME:
        if (v.value.text_value)
            out.Text(v.value.text_value, std::strlen(v.value.text_value));
        else
            out.Text("", 0);
        return;
    case FREEXL_CELL_DATETIME: {
        const char* t = v.value.text_value ? v.value.text_value : "";
        size_t n = std::strlen(t);
        if (n >= 9 && std::memcmp(t + n - 9, " 00:00:00", 9) == 0)
            n -= 9;
        out.Text(t, n);
        return;
    }
    default:
        out.Text("", 0);
    }
}

class TXlsStreamTable : public TFileTable {
public:
    TXlsStreamTable(int fd, const QString& file, const QString& sheet, bool header, int pid)
        : fd_(fd), pid_(pid), file_(file), sheet_(sheet)
    {
        buf_.resize(64 * 1024);
        char tag = 0;
        if (!Read(&tag, 1))
            Fail();
        switch (tag) {
        case 'O':
            break;
        case 'E':
            Refuse("Nie można otworzyć skoroszytu \"" + file_ + "\"");
        case 'S':
            Refuse("Skoroszyt \"" + file_ + "\" nie zawiera arkusza \"" + sheet_ + "\"");
        case 'D':
            Refuse("Nie można odczytać arkusza \"" + sheet_ + "\"");
        default:
            Fail();
        }
        quint32 rows = 0;
        quint16 cols = 0;
        if (!ReadU32(rows) || !ReadU16(cols))
            Fail();
        rows_ = rows;
        cols_ = cols;
        QStringList first;
        if (header && rows_ > 0 && Next(first)) {
            headerRows_ = 1;
            for (int c = 0; c < first.size(); ++c)
                fields_ << (first[c].isEmpty() ? "F" + QString::number(c + 1) : first[c]);
        } else {
            for (int c = 0; c < cols_; ++c)
                fields_ << "F" + QString::number(c + 1);
        }
    }
    ~TXlsStreamTable() override { Stop(!ended_); }

    int RecordCount() const override
    {
        return int(qMin<qint64>(INT_MAX, qint64(rows_) - headerRows_));
    }

    bool Next(QStringList& cells) override
    {
        if (ended_)
            return false;
        char tag = 0;
        if (!Read(&tag, 1))
            Fail();
        if (tag == 'Z') {
            ended_ = true;
            // Everything arrived; a child that still died on the way out may
            // have sent what it read from outside its buffers.
            if (!Stop(false) || read_ != rows_)
                Fail();
            return false;
        }
        if (tag != 'R' || read_ >= rows_)
            Fail();
        cells.clear();
        cells.reserve(cols_);
        if (prev_.size() != size_t(cols_))
            prev_.assign(cols_, QString());
        QByteArray text;
        for (int c = 0; c < cols_; ++c) {
            quint32 n = 0;
            if (!ReadU32(n) || n > kMaxCellBytes)
                Fail();
            if (n == 0) {
                cells << QString();  // an empty cell: no text to decode
                continue;
            }
            if (len_ - pos_ >= qsizetype(n)) {
                // The cell lies whole in the buffer: decoded where it is, or
                // the row before's text shared when the bytes are the same
                // (a sheet repeats a column's type, currency or group row
                // after row: a string each was an allocation each).
                const char* p = buf_.constData() + pos_;
                if (!SameAscii(p, qsizetype(n), prev_[c]))
                    prev_[c] = QString::fromUtf8(QByteArrayView(p, qsizetype(n)));
                cells << prev_[c];
                pos_ += qsizetype(n);
            } else {
                text.resize(qsizetype(n));
                if (!Read(text.data(), n))
                    Fail();
                prev_[c] = QString::fromUtf8(text);
                cells << prev_[c];
            }
        }
        ++read_;
        return true;
    }

private:
    // Whether the UTF-8 bytes are exactly the text `s`, all of it ASCII (a
    // text with other characters is decoded anew).
    static bool SameAscii(const char* p, qsizetype n, const QString& s)
    {
        if (s.size() != n || n == 0)
            return false;
        const QChar* u = s.constData();
        for (qsizetype i = 0; i < n; ++i)
            if (uchar(p[i]) >= 0x80 || u[i].unicode() != uchar(p[i]))
                return false;
        return true;
    }

    // What the child reported itself: the same messages as in-process.
    [[noreturn]] void Refuse(const QString& message)
    {
        Stop(false);
        throw QzError(message, "EOleException");
    }

    // The child died, hung or sent something else than the stream.
    [[noreturn]] void Fail()
    {
        const bool clean = Stop(stalled_);
        QString why;
        if (stalled_)
            why = "brak odpowiedzi programu czytającego skoroszyt";
        else if (WIFSIGNALED(status_))
            why = "odczyt przerwany sygnałem " + QString::number(WTERMSIG(status_)) + " - plik jest uszkodzony";
        else if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0)
            why = "odczyt przerwany (kod " + QString::number(WEXITSTATUS(status_)) + ") - plik jest uszkodzony";
        else
            why = clean ? "niepełne dane arkusza - plik jest uszkodzony" : "plik jest uszkodzony";
        const QString msg = "Nie można odczytać arkusza \"" + sheet_ + "\" ze skoroszytu \"" + file_ + "\": " + why;
        LogToFile(msg);
        throw QzError(msg, "EOleException");
    }

    // Closes the pipe and reaps the child (killed first when `kill`: hung,
    // or no longer needed). True when the child ended normally. Once the pipe
    // is closed a child still writing gets EPIPE and ends by itself.
    bool Stop(bool kill)
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        if (pid_ > 0) {
            if (kill)
                ::kill(pid_, SIGKILL);
            pid_t r;
            rusage use{};
            do
                r = wait4(pid_, &status_, 0, &use);
            while (r < 0 && errno == EINTR);
            if (r < 0)
                status_ = 0;  // reaped elsewhere: nothing known against it
            else
                gLastChildPeakKb = use.ru_maxrss;
            pid_ = -1;
        }
        return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }

    bool Fill()
    {
        if (fd_ < 0)
            return false;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const int pr = poll(&p, 1, kStallMs);
            if (pr < 0 && errno == EINTR)
                continue;
            if (pr == 0) {
                stalled_ = true;
                return false;
            }
            if (pr < 0)
                return false;
            const ssize_t r = read(fd_, buf_.data(), size_t(buf_.size()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            pos_ = 0;
            len_ = r;
            return true;
        }
    }

    bool Read(char* out, quint32 n)
    {
        while (n > 0) {
            if (pos_ >= len_ && !Fill())
                return false;
            const qsizetype k = qMin<qsizetype>(n, len_ - pos_);
            std::memcpy(out, buf_.constData() + pos_, size_t(k));
            pos_ += k;
            out += k;
            n -= quint32(k);
        }
        return true;
    }
    bool ReadU32(quint32& v)
    {
        unsigned char b[4];
        if (!Read(reinterpret_cast<char*>(b), 4))
            return false;
        v = quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
        return true;
    }
    bool ReadU16(quint16& v)
    {
        unsigned char b[2];
        if (!Read(reinterpret_cast<char*>(b), 2))
            return false;
        v = quint16(b[0] | b[1] << 8);
        return true;
    }

    int fd_;
    pid_t pid_;
    int status_ = 0;
    bool stalled_ = false;
    bool ended_ = false;
    QString file_;
    QString sheet_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    qsizetype len_ = 0;
    quint32 rows_ = 0;
    quint16 cols_ = 0;
    quint32 read_ = 0;
    int headerRows_ = 0;
    std::vector<QString> prev_;  // the last row's cells, shared when a cell repeats
};

}  // namespace

long LastChildPeakKb()
{
    return gLastChildPeakKb;
}

int WriteSheet(int fd, const QByteArray& file, const QString& sheet)
{
    TOut out(fd);
    const void* h = nullptr;
    auto finish = [&](char tag) {
        if (h)
            freexl_close(h);
        out.Byte(tag);
        return out.Flush() ? 0 : 3;
    };
    if (freexl_open(file.constData(), &h) != FREEXL_OK)
        return finish('E');
    unsigned int n = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &n);
    int found = -1;
    for (unsigned int i = 0; i < n && found < 0; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) == FREEXL_OK && name &&
            QString::fromUtf8(name).compare(sheet, Qt::CaseInsensitive) == 0)
            found = int(i);
    }
    if (found < 0)
        return finish('S');
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, static_cast<unsigned short>(found)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
        return finish('D');
    out.Byte('O');
    out.U32(rows);
    out.U16(cols);
    for (unsigned int r = 0; r < rows && out.Ok(); ++r) {
        out.Byte('R');
        for (unsigned short c = 0; c < cols; ++c)
            PutCell(out, h, r, c);
    }
    return finish('Z');
}

int WriteSheetNames(int fd, const QByteArray& file)
{
    TOut out(fd);
    const void* h = nullptr;
    if (freexl_open_info(file.constData(), &h) != FREEXL_OK) {
        if (h)
            freexl_close(h);
        out.Byte('E');
        return out.Flush() ? 0 : 3;
    }
    unsigned int n = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &n);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < n; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) == FREEXL_OK && name)
            names.emplace_back(name);
    }
    freexl_close(h);
    out.Byte('O');
    out.U32(quint32(names.size()));
    out.U16(1);
    for (const std::string& name : names) {
        out.Byte('R');
        out.Text(name.data(), name.size());
    }
    out.Byte('Z');
    return out.Flush() ? 0 : 3;
}

std::unique_ptr<TFileTable> ReadStream(int fd, const QString& file, const QString& sheet, bool header, int childPid)
{
    return std::make_unique<TXlsStreamTable>(fd, file, sheet, header, childPid);
}

std::unique_ptr<TFileTable> OpenInChild(const QString& file, const QString& sheet, bool header, bool namesOnly)
{
    const QByteArray path = QFile::encodeName(file);
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        throw QzError("Nie można odczytać arkusza \"" + sheet + "\": " + QString::fromLocal8Bit(strerror(errno)),
                      "EOleException");
    // A larger pipe lets the child write a sheet of some thousand rows whole
    // and leave at once: while it lives, every page the parent writes to is
    // copied on its first write (a cost of the import's own rows). A refusal
    // leaves the default size.
    fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
    // The child only reads the file, writes the pipe and leaves with _exit:
    // no locks of the parent's other threads are needed on the way (glibc
    // makes malloc and the loader usable after fork).
    const pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        close(p[0]);
        close(p[1]);
        throw QzError("Nie można odczytać arkusza \"" + sheet + "\": " + QString::fromLocal8Bit(strerror(e)),
                      "EOleException");
    }
    if (pid == 0) {
        close(p[0]);
        // A crash here is the child's alone: none of the parent's crash
        // handling (its handlers, a sanitizer's or a fuzzer's death hook)
        // runs in it; the parent reads the signal from the exit status.
        for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
            std::signal(s, SIG_DFL);
        std::signal(SIGPIPE, SIG_IGN);  // a parent that stopped reading: EPIPE, exit
#ifdef QZ_XLS_SANITIZED
        __sanitizer_set_death_callback(nullptr);
#endif
        _exit(namesOnly ? WriteSheetNames(p[1], path) : WriteSheet(p[1], path, sheet));
    }
    close(p[1]);
    return ReadStream(p[0], file, sheet, header, pid);
}

}  // namespace xlssheet
