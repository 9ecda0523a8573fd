// Test entry point: a Qt application on the offscreen platform, so windows can
// be created and clicked without a display, and a private data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never touch the real user's data folder.
    static QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("QZ_KEEP_XDG"))
        qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    QDir().mkpath(QDir(home.path()).filePath("data"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
