#include "core/log.h"

#include "core/datyczas.h"
#include "core/globals.h"
#include "core/logjednostki.h"
#include "core/sysutils.h"
#include "core/textutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The installer's worker thread logs beside the main thread; one lock keeps
// the shared folder and file names consistent.
std::recursive_mutex& logMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::function<QDateTime()>& logClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// The local time of the system clock as wall-clock fields (a time of spec
// UTC whose date and time read as the local ones): asking for the local time
// of each line would cost a look at the zone file.
QDateTime localNow()
{
    return QDateTime::fromMSecsSinceEpoch(TerazLokalnieMs(), Qt::UTC);
}

QDateTime now()
{
    auto& c = logClock();
    return c ? c() : localNow();
}

void makeDir(const QString& path)
{
    if (!QFileInfo::exists(path))
        MakeOwnerOnlyDir(path);  // one level; a failure shows up as a lost line later
}

QString programBaseName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    int exe = name.indexOf(".exe", 0, Qt::CaseInsensitive);
    return exe >= 0 ? name.left(exe) : name;
}

void prepareLogFoldersAt(const QDateTime& t)
{
    if (!QFileInfo::exists(LogRoot)) {
        MakeOwnerOnlyDir(LogRoot);
        const QString old = DataDir + "/log.txt";
        if (QFileInfo::exists(old))
            QFile::rename(old, DataDir + "/old_log.txt");  // fails silently when old_log.txt exists
    }
    LogDir = LogRoot + "/" + t.toString("yyyy");
    makeDir(LogDir);
    LogDir += "/" + t.toString("MM");
    makeDir(LogDir);
    LogFileName = "log" + LogDate + ".txt";
}

// Text from outside (a filter, a file's field) must not start a line of its
// own nor make a line without end: line breaks and every other control
// character are written as escapes, and a text is cut after a fixed length.
void AppendEscaped(QString& out, char16_t c)
{
    switch (c) {
    case u'\r': out += QLatin1String("\\r"); return;
    case u'\n': out += QLatin1String("\\n"); return;
    case u'\t': out += QLatin1String("\\t"); return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F)
        out += QString::asprintf("\\x%02X", unsigned(c));
    else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029)  // C1 controls (NEL) and Unicode line breaks
        out += QString::asprintf("\\u%04X", unsigned(c));
    else
        out += QChar(c);
}

bool NeedsEscape(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The day's log file stays open between lines (opening and closing it for
// each of thousands of lines was most of an import's logging cost). Every
// line still goes to the kernel with one write, so a process killed after
// a line was logged leaves that line in the file. The file is opened again
// when its name changes or when the open file was removed (or its folder).
struct OpenLog {
    QString path;
    int fd = -1;

    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~OpenLog() { Close(); }
};

OpenLog& openLog()
{
    static OpenLog log;
    return log;
}

std::function<void(const QString&)>& writeFailedHandler()
{
    static std::function<void(const QString&)> h;
    return h;
}

// Whether the last line could not be written: the handler hears of the
// first failure of a spell only.
bool& writeFailing()
{
    static bool failing = false;
    return failing;
}

// What stands at the log's path when it is no regular file (a FIFO, a
// device, a folder), for the warning; null when it is a file or nothing.
const char* NotAFileKind(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return nullptr;
    return S_ISDIR(st.st_mode)                             ? "folder"
           : S_ISFIFO(st.st_mode)                          ? "kolejka FIFO"
           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "urządzenie"
           : S_ISSOCK(st.st_mode)                          ? "gniazdo"
                                                           : "plik specjalny";
}

void WriteFailed(const QString& path, int err)
{
    if (writeFailing())
        return;
    writeFailing() = true;
    const auto& h = writeFailedHandler();
    if (!h)
        return;
    QString przyczyna, rada;
    if (const char* rodzaj = NotAFileKind(path)) {
        h("Nie można zapisać dziennika programu (plik \"" + path + "\"): pod tą nazwą nie ma zwykłego pliku (" +
          QString::fromUtf8(rodzaj) +
          "), więc dziennik nie jest w nim zapisywany. Dalsze wiersze dziennika są tracone; przebieg pracy widać "
          "nadal w oknie. Usuń to, co jest pod tą nazwą (albo poproś o to administratora), a dziennik zacznie się "
          "zapisywać od nowa.");
        return;
    }
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        przyczyna = QStringLiteral("brak miejsca na dysku");
        rada = QStringLiteral("Zwolnij miejsce na dysku.");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        przyczyna = QStringLiteral("brak prawa zapisu do pliku lub folderu dziennika");
        rada = QStringLiteral("Poproś administratora o prawo zapisu do folderu dziennika.");
        break;
    default:
        przyczyna = QStringLiteral("błąd zapisu na dysku");
        rada = QStringLiteral("Sprawdź dysk.");
        break;
    }
    h("Nie można zapisać dziennika programu (plik \"" + path + "\"): " + przyczyna +
      ". Dalsze wiersze dziennika są tracone, dopóki zapis znów się nie uda; przebieg pracy widać nadal w oknie. " +
      rada);
}

// The open log file for that folder and name, or -1 when it cannot be opened.
int LogFd(const QString& dir, const QString& name)
{
    OpenLog& l = openLog();
    const QString path = dir + "/" + name;
    if (l.fd >= 0 && l.path == path) {
        // Still the file of that name, unless it was removed (or its folder).
        struct stat st;
        if (::fstat(l.fd, &st) == 0 && st.st_nlink > 0)
            return l.fd;
    }
    l.Close();
    makeDir(dir);
    // Without waiting: a FIFO at the log's name would otherwise hold the
    // open (and the whole program, at start-up) until some reader came. Its
    // kind is read from the opened descriptor, and only a regular file is
    // written to: a device or a FIFO with a reader would swallow the lines.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        const int e = stated ? ENXIO : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The log names contractors, tax ids and amounts: the owner's alone, a
    // day's file made readable to others by an older version included.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    l.path = path;
    l.fd = fd;
    return fd;
}

bool WriteAll(int fd, const QByteArray& block)
{
    const char* p = block.constData();
    qsizetype left = block.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// "yyyy-MM-dd hh:mm:ss.zzz " without the format parser of QDateTime::toString.
QByteArray StampText(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    char buf[40];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", d.year(), d.month(), d.day(), c.hour(),
                                c.minute(), c.second(), c.msec());
    return QByteArray(buf, n > 0 && n < int(sizeof buf) ? n : 0);
}

}  // namespace

QString LogLineText(const QString& text)
{
    // Most lines need neither escapes nor cutting: they are written as they are.
    if (text.size() <= LogLineMaxChars &&
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return NeedsEscape(c.unicode()); }))
        return text;
    QString out;
    out.reserve(qMin(text.size(), LogLineMaxChars) + 32);
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const qsizetype before = out.size();
        if (NeedsEscape(c)) {
            AppendEscaped(out, c);
        } else {
            out += QChar(c);
            // A surrogate pair stays whole.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                out += text[++i];
        }
        if (out.size() > LogLineMaxChars) {
            // The last character did not fit: back to the text before it.
            if (out.size() - before == 2 && QChar::isHighSurrogate(c))
                --i;
            out.truncate(before);
            break;
        }
    }
    if (i < text.size())
        out += "\u2026[obcięto " + LiczbaPoPolsku(text.size() - i, "znak", "znaki", "znaków") + "]";
    return out;
}

void SetLogWriteFailedHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    writeFailedHandler() = std::move(handler);
    writeFailing() = false;
}

void SetLogClock(std::function<QDateTime()> clock)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    logClock() = std::move(clock);
}

void PrepareLogFolders()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    try {
        prepareLogFoldersAt(now());
    } catch (...) {
    }
}

void LogToFile(const QString& text)
{
    LogLinesToFile({text});
}

void LogLinesToFile(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    if (LogWstrzymany(lines))
        return;
    try {
        std::lock_guard<std::recursive_mutex> lock(logMutex());
        const QDateTime t = now();
        const QDate td = t.date();
        // The day's text is made again only when the day (or LogDate) changed.
        static QDate madeFor;
        static QString madeDay;
        if (td != madeFor) {
            madeFor = td;
            madeDay = QString::asprintf("%02d%02d%02d", td.year() % 100, td.month(), td.day());
        }
        if (madeDay != LogDate) {
            LogDate = madeDay;
            prepareLogFoldersAt(t);
        }
        if (LogDir.trimmed().isEmpty())
            LogDir = LocalAppDataFolder() + "/" + programBaseName();
        if (LogFileName.trimmed().isEmpty())
            LogFileName = "log.txt";
        const int fd = LogFd(LogDir, LogFileName);
        if (fd < 0) {
            WriteFailed(LogDir + "/" + LogFileName, errno);
            return;
        }
        const QByteArray stamp = StampText(t);
        // A batch's lines (thousands) go into blocks made in place: a
        // temporary per line and the block's regrowth were most of the cost.
        // A block is written once it holds a megabyte: the lines of a long
        // unit of work (a statement of a hundred thousand operations) are
        // not made into one text the size of all of them.
        constexpr qsizetype kBlok = qsizetype(1) << 20;
        qsizetype znaki = 0;
        for (const QString& text : lines)
            znaki += text.size();
        QByteArray block;
        block.reserve(qMin(lines.size() * (stamp.size() + 2) + znaki * 3, kBlok + 64 * 1024));
        bool zapisano = true;
        for (const QString& text : lines) {
            block += stamp;
            AppendUtf8(block, LogLineText(text));
            block += "\r\n";
            if (block.size() >= kBlok) {
                zapisano = WriteAll(fd, block);
                if (!zapisano)
                    break;
                block.truncate(0);
            }
        }
        if (zapisano && !block.isEmpty())
            zapisano = WriteAll(fd, block);
        if (!zapisano) {
            const int err = errno;
            openLog().Close();  // lost; the next line opens the file again
            WriteFailed(LogDir + "/" + LogFileName, err);
        } else {
            writeFailing() = false;
        }
    } catch (...) {
        // The log is the error sink of the whole program: it never fails.
    }
}
