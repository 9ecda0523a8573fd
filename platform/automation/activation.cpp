#include "platform/automation/activation.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/outsidefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace automation {

QString ServicesFolder(bool perUser, const QString& program)
{
    if (perUser)
        return LocalAppDataFolder() + "/dbus-1/services";
    const QString dir = QFileInfo(program).absolutePath();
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
    return "[D-BUS Service]\nName=" + service + "\nExec=" + exec + "\n";
}

void WriteServiceFile(const QString& service, const QString& program, const QStringList& args, bool perUser)
{
    if (!QFileInfo(program).isAbsolute())
        throw QzError("Ścieżka programu nie jest bezwzględna: " + program, "EOleRegistrationError", "E_FAIL");
    const QString folder = ServicesFolder(perUser, program);
    if (!QDir().mkpath(folder))
        throw QzError("Nie można utworzyć folderu " + folder, "EOleRegistrationError", "E_FAIL");
    const QString path = folder + "/" + service + ".service";
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw QzError("Nie można zapisać pliku " + path + ": " + FileErrorText(f), "EOleRegistrationError", "E_FAIL");
    f.write(ServiceFileText(service, program, args).toUtf8());
    if (!f.commit())
        throw QzError("Nie można zapisać pliku " + path + ": " + FileErrorText(f), "EOleRegistrationError", "E_FAIL");
}

bool RemoveServiceFile(const QString& service, bool perUser, const QString& program)
{
    const QString path = ServiceFilePath(service, perUser, program);
    return QFileInfo::exists(path) && QFile::remove(path);
}

}  // namespace automation
