/*
 * Lists files that match a wildcard mask in a folder (optionally its subfolders too) and moves a
 * file into a target folder without ever replacing a file already there. PrzeniesPlik builds the
 * target name, optionally with a time suffix from a replaceable clock and then "_1", "_2"… retries
 * on EEXIST, and logs the result. PrzeniesBezNadpisania does the move: renameat2 with
 * RENAME_NOREPLACE, link plus unlink where that flag is unsupported, and across file systems a
 * copy under a temporary name linked into place. The clock is process-wide state set through
 * UstawZegarPrzeniesien.
 */
#include "trade/documents/pliki.h"

#include "core/textutils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// Defined for headers that lack it; the value is the kernel's flag bit.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// A function-local static, built on first use; while empty, Teraz falls back to the system clock.
std::function<QDateTime()>& Zegar()
{
    static std::function<QDateTime()> z;
    return z;
}

QDateTime Teraz()
{
    return Zegar() ? Zegar()() : QDateTime::currentDateTime();
}

// The mask is a shell wildcard matched case-insensitively, so "*.XML" matches "a.xml"; the pattern
// is compiled again on each call.
bool Pasuje(const QString& nazwa, const QString& maska)
{
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(maska),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(nazwa).hasMatch();
}

// An empty folder stays empty, so folder + name is then relative to the current directory.
QString ZUkosnikiem(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith('/') ? folder : folder + "/";
}

// Called through syscall(); returns -1 and sets errno (EXDEV, EINVAL, ENOSYS, EEXIST…), which
// PrzeniesBezNadpisania uses to choose its fallback.
int RenameNoReplace(const QByteArray& z, const QByteArray& na)
{
    return int(syscall(SYS_renameat2, AT_FDCWD, z.constData(), AT_FDCWD, na.constData(), RENAME_NOREPLACE));
}

// Copies into a new file created with O_EXCL, so an existing target is never truncated, and fsyncs
// it; on any failure the partial copy is removed.
bool Kopiuj(const QByteArray& z, const QByteArray& na)
{
    const int in = ::open(z.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(na.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // close may change errno, so the open error is kept for the caller.
        const int e = errno;
        ::close(in);
        errno = e;
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // A write may write fewer bytes than asked; the loop carries on from the offset it
        // reached.
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buf + off, size_t(n - off));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok)
            break;
    }
    // Saved before fsync and close so that, on failure, the caller sees the error kept here.
    const int e = errno;
    ok = ::fsync(out) == 0 && ok;
    ::close(out);
    ::close(in);
    if (!ok) {
        ::unlink(na.constData());
        errno = e;
    }
    return ok;
}

}  // namespace

// Replaces the process-wide clock; passing an empty function restores the system clock.
void UstawZegarPrzeniesien(std::function<QDateTime()> zegar)
{
    Zegar() = std::move(zegar);
}

namespace {

// Only regular files are listed (a symbolic link counts by what it points to):
// a FIFO, socket or device named like a document would block the reader that
// opens it, and a folder named "*.xml" is searched, not read.
bool ZwyklyPlik(const QString& sciezka)
{
    struct stat st;
    return ::stat(QFile::encodeName(sciezka).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A subfolder is left out when its whole name is one of the ";"-separated
// exclusions, or when an exclusion given as a path names this very folder
// (an absolute one as it is, a relative one by its last whole components).
bool Wykluczony(const QString& folder, const QString& nazwa, const QString& wykluczenia)
{
    if (wykluczenia.isEmpty())
        return false;
    // The absolute path is what absolute exclusions are compared against.
    const QString pelna = QFileInfo(folder + nazwa).absoluteFilePath();
    for (QString w : wykluczenia.split(';', Qt::SkipEmptyParts)) {
        // Trailing slashes are dropped, but a lone "/" is kept.
        while (w.size() > 1 && w.endsWith('/'))
            w.chop(1);
        if (w == nazwa)
            return true;
        // For example, the relative exclusion "a/Imported" leaves out "/x/a/Imported" because its
        // path ends with "/a/Imported"; an exclusion without "/" can only match by whole name.
        if (w.startsWith('/') ? QFileInfo(w).absoluteFilePath() == pelna
                              : w.contains('/') && pelna.endsWith('/' + w))
            return true;
    }
    return false;
}

}  // namespace

void ZnajdzPliki(QStringList& lista, const QString& folderIn, const QString& maska, const QString& wykluczenia,
                 int glebokosc)
{
    const QString folder = ZUkosnikiem(folderIn);
    QDir d(folder);
    // Files are listed before any subfolder is searched; Hidden and System let hidden entries and
    // symbolic links through, and ZwyklyPlik keeps only regular files.
    const QStringList wpisy = d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& w : wpisy)
        if (Pasuje(w, maska) && ZwyklyPlik(folder + w))
            lista << folder + w;
    // With a depth of 0 only this folder is read; the depth also bounds recursion through linked
    // folders.
    if (glebokosc <= 0)
        return;
    // NoDotAndDotDot keeps "." and ".." out, so a folder is not searched again as its own child.
    for (const QString& w : d.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (Wykluczony(folder, w, wykluczenia))
            continue;
        ZnajdzPliki(lista, folder + w + "/", maska, wykluczenia, glebokosc - 1);
    }
}

// Not recursive; the list is cleared first, unlike ZnajdzPliki, which appends.
void ListaPlikow(QStringList& lista, const QString& folderIn, const QString& maska)
{
    lista.clear();
    const QString folder = ZUkosnikiem(folderIn);
    for (const QString& w : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (Pasuje(w, maska) && ZwyklyPlik(folder + w))
            lista << folder + w;
}

// For example, file "/in/a.xml" with cel "done" gives "/in/done".
QString FolderDocelowy(const QString& plik, const QString& cel)
{
    if (cel.startsWith('/'))
        return cel;
    return ZUkosnikiem(QFileInfo(plik).absolutePath()) + cel;
}

bool PrzeniesBezNadpisania(const QString& z, const QString& na)
{
    const QByteArray zb = QFile::encodeName(z);
    const QByteArray nb = QFile::encodeName(na);
    if (RenameNoReplace(zb, nb) == 0)
        return true;
    // Any other error, such as EEXIST, goes back to the caller unchanged.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return false;
    // EINVAL or ENOSYS means the flag is unsupported; link fails with EEXIST when the name exists,
    // keeping the no-overwrite rule.
    if (errno != EXDEV) {
        // A file system without RENAME_NOREPLACE: link refuses an existing name too.
        if (::link(zb.constData(), nb.constData()) != 0)
            return false;
        ::unlink(zb.constData());
        return true;
    }
    // Another file system: copy beside the target, then link into place.
    struct stat st;
    // An existing target, even a dangling link, fails early with EEXIST before any copying; link
    // below still refuses a name that appears meanwhile.
    if (::lstat(nb.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    // The temporary file sits in the target folder so that link stays within one file system; the
    // process id keeps concurrent processes apart.
    const QString tmp = QFileInfo(na).absolutePath() + "/.qz_przenoszenie_" + QString::number(::getpid()) + "_" +
                        QFileInfo(na).fileName();
    const QByteArray tb = QFile::encodeName(tmp);
    if (!Kopiuj(zb, tb))
        return false;
    if (::link(tb.constData(), nb.constData()) != 0) {
        const int e = errno;
        ::unlink(tb.constData());
        errno = e;
        return false;
    }
    ::unlink(tb.constData());
    if (::unlink(zb.constData()) != 0) {
        // The source stays: undo the copy so the file is not in both places.
        const int e = errno;
        ::unlink(nb.constData());
        errno = e;
        return false;
    }
    return true;
}

TWynikPrzeniesienia PrzeniesPlik(const QString& plik, const QString& cel, const QString& formatSufiksu,
                                 const std::function<void(const QString&)>& log, bool licznik)
{
    auto wypisz = [&](const QString& s) {
        if (log)
            log(s);
    };
    QString folder = FolderDocelowy(plik, cel);
    // Trailing slashes are cut so that folder + "/" + name has a single separator.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const QFileInfo fi(plik);
    QString nazwa = fi.fileName();
    if (!formatSufiksu.isEmpty()) {
        // The formatted time goes before the last dot, so "a.xml" with "_HHmm" becomes "a" + time
        // text + ".xml".
        const int kropka = nazwa.lastIndexOf('.');
        const QString rdzen = kropka >= 0 ? nazwa.left(kropka) : QString();
        const QString rozsz = kropka >= 0 ? nazwa.mid(kropka) : QString();
        nazwa = rdzen + Teraz().toString(formatSufiksu) + rozsz;
    }
    // A failure to create the folder is only logged; the move is still attempted and then fails.
    if (!QFileInfo(folder).isDir()) {
        QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir())
            wypisz("Nie udało się utworzyć: " + folder);
    }
    TWynikPrzeniesienia w;
    w.nowaSciezka = folder + "/" + nazwa;
    w.ok = PrzeniesBezNadpisania(plik, w.nowaSciezka);
    // errno is read straight after the failed move; only "name taken" starts the numbered retries.
    if (!w.ok && licznik && errno == EEXIST) {
        const int kropka = nazwa.lastIndexOf('.');
        const QString rdzen = kropka >= 0 ? nazwa.left(kropka) : nazwa;
        const QString rozsz = kropka >= 0 ? nazwa.mid(kropka) : QString();
        // Tries "a_1.xml", "a_2.xml"… up to "_999", stopping at the first success or any error
        // other than EEXIST.
        for (int i = 1; i < 1000 && !w.ok && errno == EEXIST; ++i) {
            w.nowaSciezka = folder + "/" + rdzen + "_" + QString::number(i) + rozsz;
            w.ok = PrzeniesBezNadpisania(plik, w.nowaSciezka);
        }
    }
    if (w.ok)
        wypisz("Przeniesiono: " + Quoted(plik) + " do " + Quoted(w.nowaSciezka));
    else
        wypisz("Błąd przenoszenia: " + Quoted(plik) + " do " + Quoted(w.nowaSciezka));
    return w;
}
