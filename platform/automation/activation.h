#pragma once
// Bus activation files of the D-Bus session bus: a file "<name>.service" in a
// services folder tells the bus which program to start when a caller asks for
// a well-known name that nobody owns yet.
#include <QString>
#include <QStringList>

namespace automation {

// The folder of activation files: per user under the user's data folder
// ($XDG_DATA_HOME/dbus-1/services); machine-wide /usr/share/dbus-1/services
// for a program installed under /usr (not /usr/local), else
// /usr/local/share/dbus-1/services.
QString ServicesFolder(bool perUser, const QString& program);

// Full path of the activation file of `service`.
QString ServiceFilePath(const QString& service, bool perUser, const QString& program);

// The text of an activation file: the name and an Exec line that starts
// `program` (an absolute path) with `args`, each quoted where the bus's
// command-line parser needs it.
QString ServiceFileText(const QString& service, const QString& program, const QStringList& args);

// One argument of an Exec line, quoted when it holds anything but plain
// characters (the bus splits Exec lines like a shell).
QString QuoteExecArgument(const QString& arg);

// Writes the activation file (folders created as needed, replaced in one
// step). Throws QzError when the folder or the file cannot be written.
void WriteServiceFile(const QString& service, const QString& program, const QStringList& args, bool perUser);
// The same into `folder`. The machine-wide file (`forAll`) is read by the
// bus of every user: it is readable by all (0644) and the folders made for
// it can be entered by all (0755), whatever the umask of the program (its
// own files are owner-only); a per-user one keeps the umask's modes.
void WriteServiceFileIn(const QString& folder, const QString& service, const QString& program,
                        const QStringList& args, bool forAll);

// Removes the activation file; true when a file was removed. A missing file
// or a file that cannot be removed gives false and nothing else.
bool RemoveServiceFile(const QString& service, bool perUser, const QString& program);

}  // namespace automation
