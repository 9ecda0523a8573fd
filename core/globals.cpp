#include "core/globals.h"
#include "core/sysutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

QString ProgramDir;
QString DataDir;
QString LogRoot;
QString LogDir;
QString LogFileName;
QString LogDate;
int DebugLevel = 0;
QString CompanyConnStr;
TSplitFields SplitFields;
TSplitFields SplitFields2;

QString& TSplitFields::operator[](int i)
{
    if (i < 1 || i > Count)
        throw std::out_of_range("split field index out of range");
    return f_[static_cast<size_t>(i - 1)];
}

const QString& TSplitFields::operator[](int i) const
{
    if (i < 1 || i > Count)
        throw std::out_of_range("split field index out of range");
    return f_[static_cast<size_t>(i - 1)];
}

void TSplitFields::Clear()
{
    for (auto& s : f_)
        s.clear();
}

QString LocalAppDataFolder()
{
    // A relative XDG_DATA_HOME is invalid under the XDG rule and ignored:
    // taken as it is, the data would land under whatever folder the program
    // was started in, where the session bus and the ERP never look.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isRelativePath(xdg))
        return QDir::homePath() + "/.local/share";
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void InitProgramFolders()
{
    QString exe = QCoreApplication::applicationFilePath();
    ProgramDir = exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
    while (ProgramDir.size() > 1 && ProgramDir.endsWith('/'))
        ProgramDir.chop(1);
    DataDir = LocalAppDataFolder() + "/QZ";
    LogRoot = DataDir + "/log";
    // With the folders above it: a user data folder the desktop never made
    // (XDG_DATA_HOME named but not created) must not leave the program
    // without its log and settings. A failure is not reported.
    MakeOwnerOnlyPath(DataDir);
}
