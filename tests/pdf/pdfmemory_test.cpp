// The reader's peak memory on a large real file: R's reference manual as
// Debian ships it (package r-doc-pdf: 6.5 MB, 2,400 pages, object streams,
// tens of thousands of link annotations), read by a program of the reader
// alone; its peak resident size, as the kernel counts it for the ended child,
// must stay below twice the file plus 50 MB.
#include "tests/testsupport.h"

#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

TEST(PdfMemory, ALargeManualIsReadWithinTwiceItsSizePlus50MB)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the reader's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the reader's";
#endif
#endif
#ifdef QZ_UNITY_BUILD
    GTEST_SKIP() << "in batches the core's units bring the window libraries into every program";
#endif
    const QString manual = "/usr/share/R/doc/manual/refman.pdf";
    if (!QFileInfo::exists(manual))
        GTEST_SKIP() << "no " << manual.toStdString() << " (package r-doc-pdf)";
    const QByteArray child = QByteArray(QZ_BINARY_DIR) + "/tests/pdf/peak/pdfpeak_child";
    const QByteArray file = QFile::encodeName(manual);
    char* argv[] = {const_cast<char*>(child.constData()), const_cast<char*>(file.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, child.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0) << child.constData();
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const double peakMB = double(usage.ru_maxrss) / 1024.0;
    const double limitMB = (2.0 * double(QFileInfo(manual).size()) + 50.0 * 1024 * 1024) / (1024.0 * 1024.0);
    EXPECT_LT(peakMB, limitMB);
    RecordProperty("peak_MB", std::to_string(peakMB));
}

}  // namespace
