// The owner-only folders of sysutils.h, in a unit of their own: the daily log
// creates its folders with them, and a program that writes the log (the PDF
// reader's tool, the fuzz targets) would otherwise link the whole of
// sysutils.cpp and with it Qt's window, graphics and bus libraries, about
// 10 MB of resident memory before it reads a byte.
#include "core/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

bool MakeOwnerOnlyDir(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0)
        return true;
    return errno == EEXIST && QFileInfo(path).isDir();
}

bool MakeOwnerOnlyPath(const QString& path)
{
    const QString abs = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(abs).isDir())
        return true;
    const QString parent = QFileInfo(abs).path();
    if (parent != abs && !MakeOwnerOnlyPath(parent))
        return false;
    return MakeOwnerOnlyDir(abs);
}
