/*
 * Reads files the user points at, never past a size bound, and turns failures into Polish
 * messages. OtworzZwykly opens a name without waiting, refuses folders, FIFOs, devices and
 * sockets, and returns a blocking descriptor for a regular file; OutsideFile::open and
 * CheckOutsideFileKind both go through it. ReadOutsideFile checks the size on disk first, then
 * CzytajOgraniczony reads in pieces and throws EOutsideFileTooLarge once more than the bound has
 * arrived. OutsideFileOpenError and FileErrorText map errno values and Qt file errors to messages
 * and log the system's own text. CutAtNul and RefuseNul deal with NUL characters in field values.
 */
#include "core/outsidefile.h"

#include "core/log.h"
#include "core/qzerror.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A size as the messages show it: whole megabytes, megabytes with one
// decimal after a comma, or bytes below a megabyte.
QString Rozmiar(qint64 bytes)
{
    if (bytes < OutsideFiles::MB)
        return QString::number(bytes) + " B";
    // An exact multiple of a megabyte shows no decimal: three megabytes gives "3 MB", while one
    // and a half gives "1,5 MB".
    if (bytes % OutsideFiles::MB == 0)
        return QString::number(bytes / OutsideFiles::MB) + " MB";
    QString s = QString::number(double(bytes) / double(OutsideFiles::MB), 'f', 1);
    s.replace(u'.', u',');
    return s + " MB";
}

QzError ZaDuzy(const QString& path, qint64 size, qint64 maxBytes, const QString& what)
{
    // A size of 0 means the size is not known, as when a read was cut at the bound, so the message
    // says "ponad" followed by the bound.
    const QString msg = "Plik \"" + path + "\" jest za duży (" + (size > maxBytes ? Rozmiar(size) : "ponad " + Rozmiar(maxBytes)) +
                        "); największy dopuszczalny rozmiar pliku " + what + " to " + Rozmiar(maxBytes) + ".";
    return QzError(msg, "EOutsideFileTooLarge");
}

QByteArray CzytajOgraniczony(QFileDevice& f, const QString& path, qint64 maxBytes, const QString& what)
{
    // A regular file's size decides before anything is read; a device or
    // pipe has no size and is cut at the bound.
    const qint64 size = f.isSequential() ? 0 : f.size();
    // For a device or pipe the size is 0, so this check never fires and only the read loop can
    // refuse it.
    if (size > maxBytes)
        throw ZaDuzy(path, size, maxBytes, what);
    // In pieces: a file that grows meanwhile is still cut one byte past the bound.
    QByteArray b;
    if (size > 0)
        b.reserve(size);
    // The piece is never larger than maxBytes + 1, so a single read can cross the bound. A known
    // size of 10000 gives a piece of 10001 bytes: the whole file in one read, and the next read
    // sees the end.
    QByteArray kawalek(qsizetype(qMin<qint64>(maxBytes + 1, ReadPieceSize(size, OutsideFiles::MB))), Qt::Uninitialized);
    for (;;) {
        // Each read asks for no more than what is left up to maxBytes + 1, so b never holds more
        // than one byte past the bound. The end of the file and a read error both end the loop
        // with what has been read so far.
        const qint64 n = f.read(kawalek.data(), qMin<qint64>(kawalek.size(), maxBytes + 1 - b.size()));
        if (n <= 0)
            break;
        b.append(kawalek.constData(), n);
        // The size is passed as 0 here, so the message reads "more than" the bound rather than
        // naming a size.
        if (b.size() > maxBytes)
            throw ZaDuzy(path, 0, maxBytes, what);
    }
    return b;
}

// The file opened for reading without waiting (O_NONBLOCK: the open of a FIFO
// with no writer returns at once), or -1 with errno. A name that opens but is
// no regular file is refused here, after the descriptor is closed.
int OtworzZwykly(const QString& path)
{
    // O_NOCTTY keeps a terminal that is opened here from becoming the process's controlling
    // terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A folder opens read-only on Linux; other systems may say EISDIR.
        if (errno == EISDIR)
            throw QzError("Wskazano folder \"" + path + "\", a nie plik; wybierz plik.", "ENotRegularFile");
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // errno is saved across close so the caller still sees the error from fstat.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        // Reads of the regular file block again, as every reader expects.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    if (S_ISDIR(st.st_mode))
        throw QzError("Wskazano folder \"" + path + "\", a nie plik; wybierz plik.", "ENotRegularFile");
    // The kind of special file is named in the message so the user can tell what was picked.
    const char* rodzaj = S_ISFIFO(st.st_mode)                             ? "kolejka FIFO"
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "urządzenie"
                         : S_ISSOCK(st.st_mode)                         ? "gniazdo"
                                                                        : "plik specjalny";
    throw QzError("Plik \"" + path + "\" nie jest zwykłym plikiem (" + QString::fromUtf8(rodzaj) +
                      ") i nie da się go odczytać; wybierz zwykły plik.",
                  "ENotRegularFile");
}

}  // namespace

QString OutsideFileOpenError(const QString& path, int err)
{
    // The log keeps the system's text, while the user is shown the Polish advice below.
    LogToFile("open(" + path + "): " + QString::fromLocal8Bit(std::strerror(err)));
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("plik nie istnieje; sprawdź nazwę i folder pliku.");
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do odczytu; poproś administratora o dostęp albo skopiuj plik do własnego folderu.");
    case ENAMETOOLONG:
    case ELOOP:
        return QStringLiteral("ścieżka jest za długa albo prowadzi przez zbyt wiele dowiązań; wskaż plik krótszą ścieżką.");
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return QStringLiteral("za mało zasobów systemu; zamknij inne programy i spróbuj ponownie.");
    default:
        // Errors not listed above still show their number, which matches the errno in the logged
        // line.
        return "błąd systemu nr " + QString::number(err) + "; sprawdź, czy plik jest dostępny, i spróbuj ponownie.";
    }
}

QString FileErrorText(const QFileDevice& file)
{
    const QString qt = file.errorString();
    // An OutsideFile's open already says it in Polish.
    if (file.error() == QFileDevice::NoError && !qt.isEmpty() && qt != QLatin1String("Unknown error"))
        return qt;
    LogToFile("Plik " + file.fileName() + ": " + qt);
    // Qt keeps the system's reason only as text: found by its words.
    const struct {
        int err;
        const char* tekst;
    } znane[] = {
        {ENOSPC, "brak miejsca na dysku; zwolnij miejsce i spróbuj ponownie."},
        {EDQUOT, "wyczerpany przydział miejsca na dysku; zwolnij miejsce albo poproś administratora o większy przydział."},
        {EROFS, "dysk jest tylko do odczytu; wskaż folder na dysku z prawem zapisu."},
        {EACCES, "brak uprawnień do pliku lub folderu; poproś administratora o dostęp albo wskaż inny folder."},
        {EPERM, "brak uprawnień do pliku lub folderu; poproś administratora o dostęp albo wskaż inny folder."},
        {ENOENT, "plik albo jego folder nie istnieje; sprawdź nazwę i folder."},
        {EISDIR, "pod tą nazwą jest folder, a nie plik; wskaż plik."},
        {EIO, "błąd odczytu lub zapisu dysku; sprawdź dysk (lub połączenie z dyskiem sieciowym) i spróbuj ponownie."},
    };
    // The table is checked in order and the first system text found in Qt's message wins, compared
    // without regard to case in the local encoding.
    for (const auto& z : znane)
        if (qt.contains(QString::fromLocal8Bit(std::strerror(z.err)), Qt::CaseInsensitive))
            return QString::fromUtf8(z.tekst);
    // When no known system text is found, the kind of Qt error decides the advice.
    switch (file.error()) {
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
        return QStringLiteral("zapis się nie powiódł; sprawdź, czy na dysku jest miejsce i czy masz prawo zapisu w folderze.");
    case QFileDevice::ReadError:
        return QStringLiteral("odczyt się nie powiódł; sprawdź, czy plik jest dostępny, i spróbuj ponownie.");
    case QFileDevice::RenameError:
    case QFileDevice::RemoveError:
    case QFileDevice::PermissionsError:
        return QStringLiteral("nie udało się zastąpić pliku; sprawdź, czy nie jest otwarty w innym programie i czy masz prawo zapisu w folderze.");
    default:
        return QStringLiteral("nie można otworzyć pliku; sprawdź, czy folder istnieje i czy masz do niego uprawnienia.");
    }
}

void CheckOutsideFileKind(const QString& path)
{
    const int fd = OtworzZwykly(path);
    if (fd >= 0)
        ::close(fd);
}

bool OutsideFile::open(OpenMode mode)
{
    // Only a plain read-only open, with or without Text or Unbuffered, goes through the
    // regular-file check. ReadOnly|Text takes this path, while ReadWrite or WriteOnly opens as a
    // plain QFile.
    if ((mode & ~(QIODevice::Text | QIODevice::Unbuffered)) != QIODevice::ReadOnly)
        return QFile::open(mode);
    const QString& path = path_;
    // For a folder or a special file this throws instead of returning -1; -1 comes only with an
    // errno from open or fstat.
    const int fd = OtworzZwykly(path);
    if (fd < 0) {
        setErrorString(OutsideFileOpenError(path, errno));
        return false;
    }
    // With AutoCloseHandle the QFile owns fd once the open succeeds; when it fails, the descriptor
    // is still closed here.
    if (!QFile::open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString OutsideFileTooLargeMessage(const QString& path, qint64 size, const OutsideFileKind& kind)
{
    return ZaDuzy(path, size, kind.maxBytes, QString::fromUtf8(kind.what)).Message();
}

void CheckOutsideFileSize(const QString& path, const OutsideFileKind& kind)
{
    CheckOutsideFileKind(path);
    // A name that does not exist passes both checks without an error; it fails later when it is
    // opened.
    const QFileInfo fi(path);
    if (fi.exists() && fi.size() > kind.maxBytes)
        throw ZaDuzy(path, fi.size(), kind.maxBytes, QString::fromUtf8(kind.what));
}

QByteArray ReadOutsideFile(const QString& path, qint64 maxBytes, const QString& what)
{
    // A file already too large on disk is refused before it is opened. A missing name falls
    // through to the open, which reports the ENOENT message.
    const QFileInfo fi(path);
    if (fi.exists() && fi.size() > maxBytes)
        throw ZaDuzy(path, fi.size(), maxBytes, what);
    OutsideFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można odczytać pliku \"" + path + "\": " + f.errorString(), "EFOpenError");
    return CzytajOgraniczony(f, path, maxBytes, what);
}

qint64 ReadPieceSize(qint64 knownSize, qint64 most)
{
    // A known size gives size + 1, so the next read reaches the end, and an unknown size gives 64
    // KiB, both kept between 4096 and most. A known size of 100 gives 4096; a size of 0 gives
    // 65536.
    return std::clamp<qint64>(knownSize > 0 ? knownSize + 1 : 64 * 1024, 4096, most);
}

QByteArray ReadOutsideFile(const QString& path, const OutsideFileKind& kind)
{
    return ReadOutsideFile(path, kind.maxBytes, QString::fromUtf8(kind.what));
}

QByteArray ReadOutsideFile(QFileDevice& file, const OutsideFileKind& kind)
{
    return CzytajOgraniczony(file, file.fileName(), kind.maxBytes, QString::fromUtf8(kind.what));
}

QString CutAtNul(const QString& value, const QString& field, const QString& where)
{
    // Only the first NUL counts, and everything from it on is dropped: "ab", NUL, "cd" gives "ab".
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul < 0)
        return value;
    const QString cut = value.left(nul);
    LogToFile("Pole " + field + " zawiera znak NUL; zapisano tylko tekst przed nim: \"" + cut + "\"" +
              (where.isEmpty() ? QString() : " (" + where + ")"));
    return cut;
}

void RefuseNul(const QString& value, const QString& field, const QString& where)
{
    if (!value.contains(QChar(0)))
        return;
    QString pokaz = value;
    // Each NUL is shown as backslash-zero, so the message names where it was without carrying the
    // character itself.
    pokaz.replace(QChar(0), QLatin1String("\\0"));
    throw QzError("Pole " + field + " zawiera znak NUL: \"" + pokaz + "\"" + (where.isEmpty() ? QString() : " (" + where + ")"),
                  "ENulInField");
}
