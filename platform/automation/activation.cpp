/*
 * Builds and writes the D-Bus activation files that let the bus start a program on demand, and
 * removes them again. ServicesFolder picks the folder from the scope and the program's own
 * location, and ServiceFilePath and ServiceFileText build the file's path and contents from it.
 * WriteServiceFile chooses that folder and passes `forAll` as the opposite of `perUser`, so only
 * machine-wide files get modes opened to other users. WriteServiceFileIn creates the missing
 * folders, widens their modes when needed, and writes the file in one atomic step.
 */
#include "platform/automation/activation.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/outsidefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace automation {

QString ServicesFolder(bool perUser, const QString& program)
{
    if (perUser)
        return LocalAppDataFolder() + "/dbus-1/services";
    const QString dir = QFileInfo(program).absolutePath();
    // The folder holding the program decides: "/usr/bin/app" gives /usr/share, while
    // "/usr/local/bin/app" or "/opt/app/bin/app" give /usr/local/share.
    if (dir.startsWith("/usr/") && !dir.startsWith("/usr/local/"))
        return "/usr/share/dbus-1/services";
    return "/usr/local/share/dbus-1/services";
}

QString ServiceFilePath(const QString& service, bool perUser, const QString& program)
{
    return ServicesFolder(perUser, program) + "/" + service + ".service";
}

QString QuoteExecArgument(const QString& arg)
{
    static const QString plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:=@%";
    // An empty argument is quoted too (as ''), so it stays one empty word instead of vanishing.
    bool needs = arg.isEmpty();
    for (QChar c : arg)
        if (!plain.contains(c))
            needs = true;
    if (!needs)
        return arg;
    // Single quotes keep everything literally; a single quote itself is
    // closed, escaped and reopened.
    QString out = "'";
    for (QChar c : arg) {
        // For example, it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

QString ServiceFileText(const QString& service, const QString& program, const QStringList& args)
{
    QString exec = QuoteExecArgument(program);
    for (const QString& a : args)
        exec += " " + QuoteExecArgument(a);
    // For example, service "org.x", program "/usr/bin/app" and the argument "--a b" give
    // "Exec=/usr/bin/app '--a b'".
    return "[D-BUS Service]\nName=" + service + "\nExec=" + exec + "\n";
}

void WriteServiceFile(const QString& service, const QString& program, const QStringList& args, bool perUser)
{
    WriteServiceFileIn(ServicesFolder(perUser, program), service, program, args, !perUser);
}

void WriteServiceFileIn(const QString& folder, const QString& service, const QString& program,
                        const QStringList& args, bool forAll)
{
    if (!QFileInfo(program).isAbsolute())
        throw QzError("Ścieżka programu nie jest bezwzględna: " + program, "EOleRegistrationError", "E_FAIL");
    // The folders made here, outermost first.
    QStringList made;
    // Walks up from the target folder to the first ancestor that exists, before mkpath, so that
    // only the folders this call creates are recorded. The root is its own parent, which ends the
    // loop.
    for (QString d = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(d);
         d = QFileInfo(d).absolutePath()) {
        made.prepend(d);
        if (d == QFileInfo(d).absolutePath())
            break;
    }
    if (!QDir().mkpath(folder))
        throw QzError("Nie można utworzyć folderu " + folder, "EOleRegistrationError", "E_FAIL");
    if (forAll) {
        // The folders made here, and the services folder and the one above
        // it ("dbus-1") as an earlier registration may have left them
        // (owner-only): each can be read and entered by all.
        QStringList forAllToRead = made;
        // Both paths are cleaned so they compare equal to the entries in `made`; duplicates are
        // skipped.
        for (const QString& d : {QFileInfo(folder).absolutePath(), folder})
            if (const QString c = QDir::cleanPath(QFileInfo(d).absoluteFilePath()); !forAllToRead.contains(c))
                forAllToRead << c;
        for (const QString& d : forAllToRead) {
            struct stat st {};
            const QByteArray n = QFile::encodeName(d);
            // Folders that cannot be examined, or that already carry all of the 0755 bits, are
            // left as they are.
            if (::stat(n.constData(), &st) != 0 || (st.st_mode & 0755) == 0755)
                continue;
            if (!made.contains(d) && st.st_uid != ::geteuid())
                continue;  // another's folder: not ours to change
            // Existing bits, including setgid and sticky, are kept; only the 0755 bits are added.
            if (::chmod(n.constData(), (st.st_mode & 07777) | 0755) != 0)
                throw QzError("Nie można udostępnić folderu " + d + " innym użytkownikom: " +
                                  QString::fromLocal8Bit(std::strerror(errno)),
                              "EOleRegistrationError", "E_FAIL");
        }
    }
    const QString path = folder + "/" + service + ".service";
    // QSaveFile writes to a temporary file and renames it on commit, so the file never appears
    // half-written under its own name.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw QzError("Nie można zapisać pliku " + path + ": " + FileErrorText(f), "EOleRegistrationError", "E_FAIL");
    f.write(ServiceFileText(service, program, args).toUtf8());
    // Set on the file before it takes its name: the bus never finds it unreadable.
    if (forAll && ::fchmod(f.handle(), 0644) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        // Discards the temporary file, so any earlier activation file stays as it was.
        f.cancelWriting();
        throw QzError("Nie można udostępnić pliku " + path + " innym użytkownikom: " + why, "EOleRegistrationError",
                      "E_FAIL");
    }
    if (!f.commit())
        throw QzError("Nie można zapisać pliku " + path + ": " + FileErrorText(f), "EOleRegistrationError", "E_FAIL");
}

bool RemoveServiceFile(const QString& service, bool perUser, const QString& program)
{
    const QString path = ServiceFilePath(service, perUser, program);
    // Checks that the file exists first, so a missing file returns false without an attempt to
    // remove it.
    return QFileInfo::exists(path) && QFile::remove(path);
}

}  // namespace automation
