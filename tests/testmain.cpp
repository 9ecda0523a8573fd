// Test entry point: a Qt application on the offscreen platform, so windows can
// be created and clicked without a display, and a private data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

// A test folder may supply the application object of the program it tests
// (the host's tests use the host's own application class); the default is a
// plain QApplication.
QApplication* CreateTestApplication(int& argc, char** argv) __attribute__((weak));
// The database locking of the programs, when the test links the database layer.
bool InstallSqliteOfdLocks() __attribute__((weak));

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (InstallSqliteOfdLocks)
        InstallSqliteOfdLocks();
    // Never touch the real user's data folder.
    static QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("QZ_KEEP_XDG"))
        qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    QDir().mkpath(QDir(home.path()).filePath("data"));
    std::unique_ptr<QApplication> app(CreateTestApplication ? CreateTestApplication(argc, argv)
                                                            : new QApplication(argc, argv));
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
