#include "host/startup.h"

#include "common/core/globals.h"
#include "common/core/log.h"

#include <QApplication>
#include <QDir>

int QzMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    LogDate.clear();
    InitProgramFolders();
    PrepareLogFolders();
    QDir::setCurrent(DataDir);
    LogToFile("QZ start");
    return 0;
}
