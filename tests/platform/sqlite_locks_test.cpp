// The databases' locks belong to the connection's own file description:
// another descriptor of the file opened and closed in the process leaves them,
// and programs that lock the POSIX way (the sqlite3 shell with the project's
// extension) and this process still exclude each other both ways.
#include "platform/db/sqlitelocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A POSIX or OFD write lock on the first byte; true when it was granted.
bool LockByte(int fd, bool ofd)
{
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    return ::fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &l) == 0;
}

// Runs `f` in a child process; its result is the child's exit code.
bool InChild(const std::function<bool()>& f)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(f() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SqliteLocks, OfdAndPosixLocksOfTwoProcessesExcludeEachOther)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("f"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // This process holds an OFD lock: a POSIX lock of another process is refused.
    ASSERT_TRUE(LockByte(fd, true));
    EXPECT_TRUE(InChild([&] {
        const int c = ::open(path.constData(), O_RDWR);
        return c >= 0 && !LockByte(c, false);
    }));
    ::close(fd);  // the only descriptor of the description: its lock goes
    EXPECT_TRUE(InChild([&] {
        const int c = ::open(path.constData(), O_RDWR);
        return c >= 0 && LockByte(c, false);
    }));

    // Another process holds a POSIX lock: an OFD lock here is refused.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int c = ::open(path.constData(), O_RDWR);
        const char ok = c >= 0 && LockByte(c, false) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char x;
        (void)!::read(done[0], &x, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    const int own = ::open(path.constData(), O_RDWR);
    EXPECT_FALSE(LockByte(own, true));
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(LockByte(own, true)) << "free once the other process ended";
    ::close(own);
    for (int p : {ready[0], ready[1], done[0], done[1]})
        ::close(p);
}

// Waits (at most 30 s) until the file exists: the shell's output to a pipe is
// buffered, so it signals by creating a file.
bool WaitForFile(const QString& path)
{
    for (int i = 0; i < 3000; ++i) {
        if (QFileInfo::exists(path))
            return true;
        QThread::msleep(10);
    }
    return false;
}

class SqliteLocksDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InstallSqliteOfdLocks());
        path = dir.filePath("company.db");
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        // A refused lock answers at once instead of after the default wait.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(Exec("create table t (x integer)"));
    }
    void TearDown() override
    {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    bool Exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        return q.exec(sql);
    }
    int Count()
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        return q.exec("select count(*) from t") && q.next() ? q.value(0).toInt() : -1;
    }
    // The sqlite3 shell with the project's extension (POSIX locks).
    QString Shell(const QString& sql, int* exitCode = nullptr)
    {
        QProcess p;
        p.start("sqlite3", {"-cmd", ".load " + QString(QZ_BINARY_DIR) + "/bin/qz_sqlite", path, sql});
        p.waitForFinished(30000);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
    // Lock entries of this process's descriptors of the file (by /proc/self/fdinfo).
    int OwnLocks(const QString& file)
    {
        struct stat want;
        if (::stat(QFile::encodeName(file).constData(), &want) != 0)
            return -1;
        int n = 0;
        for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
            struct stat st;
            if (::stat(QFile::encodeName(fd.absoluteFilePath()).constData(), &st) != 0 || st.st_ino != want.st_ino ||
                st.st_dev != want.st_dev)
                continue;
            QFile info("/proc/self/fdinfo/" + fd.fileName());
            if (info.open(QIODevice::ReadOnly))
                n += info.readAll().count("\nlock:");
        }
        return n;
    }

    QTemporaryDir dir;
    QString path;
    QString name = "locks-" + QUuid::createUuid().toString();
};

TEST_F(SqliteLocksDb, AWriterHereAndTheShellExcludeEachOther)
{
    // This process writes: the shell is refused until the commit.
    ASSERT_TRUE(Exec("begin immediate"));
    ASSERT_TRUE(Exec("insert into t values (1)"));
    int rc = 0;
    EXPECT_TRUE(Shell("insert into t values (2)", &rc).contains("locked")) << Shell("select 1").toStdString();
    EXPECT_NE(rc, 0);
    ASSERT_TRUE(Exec("commit"));
    EXPECT_EQ(Shell("insert into t values (2); select count(*) from t;", &rc), "2");
    EXPECT_EQ(rc, 0);

    // The shell writes: this process is refused until the shell commits.
    QProcess shell;
    shell.start("sqlite3", {path});
    ASSERT_TRUE(shell.waitForStarted());
    const QString ready = dir.filePath("ready");
    shell.write("begin immediate;\ninsert into t values (3);\n.system touch '" + ready.toUtf8() + "'\n");
    ASSERT_TRUE(shell.waitForBytesWritten(30000));
    ASSERT_TRUE(WaitForFile(ready));
    EXPECT_FALSE(Exec("insert into t values (4)"));
    shell.write("commit;\n.quit\n");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_TRUE(Exec("insert into t values (4)"));
    EXPECT_EQ(Count(), 4);
}

TEST_F(SqliteLocksDb, ADescriptorOpenedAndClosedElsewhereLeavesTheLocks)
{
    ASSERT_TRUE(Exec("pragma journal_mode=wal"));
    ASSERT_TRUE(Exec("insert into t values (1)"));
    ASSERT_TRUE(Exec("insert into t values (2)"));
    ASSERT_TRUE(QFileInfo::exists(path + "-wal"));
    const int held = OwnLocks(path) + OwnLocks(path + "-shm");
    ASSERT_GT(held, 0) << "a connection in WAL mode keeps its locks between transactions";

    // What a file-type probe, a hash or a copy does: open, read, close.
    for (const QString& f : {path, path + "-wal", path + "-shm"}) {
        QFile probe(f);
        ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
        probe.read(512);
    }
    EXPECT_EQ(OwnLocks(path) + OwnLocks(path + "-shm"), held);

    // Another program opens and closes the database: it sees a user, so it
    // neither checkpoints the log away nor removes it.
    EXPECT_EQ(Shell("select count(*) from t"), "2");
    EXPECT_TRUE(QFileInfo::exists(path + "-wal"));
    EXPECT_TRUE(QFileInfo::exists(path + "-shm"));
    ASSERT_TRUE(Exec("insert into t values (3)"));
    EXPECT_EQ(Shell("select count(*) from t"), "3");

    // Closed here: the other program is the last user and tidies up; nothing is lost.
    QSqlDatabase::database(name, false).close();
    EXPECT_EQ(OwnLocks(path), 0);
    EXPECT_EQ(Shell("select count(*) from t"), "3");
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
}

TEST_F(SqliteLocksDb, TwoConnectionsOfTheProcessShareTheirLocks)
{
    const QString other = name + "-2";
    {
        QSqlDatabase db2 = QSqlDatabase::addDatabase("QSQLITE", other);
        db2.setDatabaseName(path);
        db2.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(db2.open());
        QSqlQuery r(db2);
        // Readers and writers of one process come and go in any order.
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(r.exec("select count(*) from t") && r.next());
            EXPECT_EQ(r.value(0).toInt(), i);
            r.finish();
            ASSERT_TRUE(Exec("insert into t values (" + QString::number(i) + ")"));
            ASSERT_TRUE(r.exec("begin immediate")) << r.lastError().text().toStdString();
            ASSERT_TRUE(r.exec("commit"));
        }
        // A writer there: a writer here is refused, as with POSIX locks.
        ASSERT_TRUE(r.exec("begin immediate"));
        EXPECT_FALSE(Exec("begin immediate"));
        ASSERT_TRUE(r.exec("rollback"));
        EXPECT_TRUE(Exec("begin immediate"));
        EXPECT_TRUE(Exec("commit"));
        db2.close();
    }
    QSqlDatabase::removeDatabase(other);
    EXPECT_EQ(Shell("select count(*) from t"), "20");
}

}  // namespace
