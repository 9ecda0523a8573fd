#include "platform/db/sqlitelocks.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// One open file description per locked inode, taken by the process for its
// locks, and the SQLite descriptors of that inode that lock through it. The
// description is closed when SQLite closed the last of them (then SQLite
// holds no lock on the file).
struct TInodeLock {
    int lockFd = -1;
    std::set<int> fds;
};

std::mutex gMutex;
std::map<std::pair<dev_t, ino_t>, TInodeLock> gInodes;
std::map<int, std::pair<dev_t, ino_t>> gFdInode;
bool gInstalled = false;

// The descriptor to lock through for `fd`, opened on first use; -1 with errno
// set when it cannot be had. A descriptor met before locks through the same
// description without asking the system again: SQLite closes every
// descriptor it locks through QzClose, which forgets it, so a number known
// here is still the file it was (SQLite takes a lock at every transaction,
// the write-ahead log's index several).
int LockFdFor(int fd)
{
    {
        std::lock_guard lock(gMutex);
        const auto known = gFdInode.find(fd);
        if (known != gFdInode.end()) {
            const auto it = gInodes.find(known->second);
            if (it != gInodes.end())
                return it->second.lockFd;
        }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    std::lock_guard lock(gMutex);
    auto it = gInodes.find(key);
    if (it == gInodes.end()) {
        // A new open file description of the same file: opening the
        // descriptor's /proc entry reopens the file itself, also when it was
        // renamed or its folder is not reachable by name.
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        const int acc = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        int lfd = ::open(path, (acc == O_RDONLY ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (lfd < 0 && acc != O_RDONLY)
            lfd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (lfd < 0)
            return -1;
        it = gInodes.emplace(key, TInodeLock{lfd, {}}).first;
    }
    it->second.fds.insert(fd);
    gFdInode[fd] = key;
    return it->second.lockFd;
}

int OfdCommand(int cmd)
{
    switch (cmd) {
    case F_SETLK:
        return F_OFD_SETLK;
    case F_SETLKW:
        return F_OFD_SETLKW;
    case F_GETLK:
        return F_OFD_GETLK;
    default:
        return 0;
    }
}

int QzFcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    const int ofd = OfdCommand(cmd);
    if (ofd == 0)
        return ::fcntl(fd, cmd, arg);
    auto* fl = static_cast<struct flock*>(arg);
    const int lfd = LockFdFor(fd);
    if (lfd < 0) {
        errno = ENOLCK;
        return -1;
    }
    struct flock l = *fl;
    l.l_pid = 0;  // required for OFD locks
    const int rc = ::fcntl(lfd, ofd, &l);
    if (rc == 0 && cmd == F_GETLK)
        *fl = l;
    return rc;
}

int QzClose(int fd)
{
    {
        std::lock_guard lock(gMutex);
        auto known = gFdInode.find(fd);
        if (known != gFdInode.end()) {
            auto it = gInodes.find(known->second);
            if (it != gInodes.end()) {
                it->second.fds.erase(fd);
                if (it->second.fds.empty()) {
                    ::close(it->second.lockFd);
                    gInodes.erase(it);
                }
            }
            gFdInode.erase(known);
        }
    }
    return ::close(fd);
}

// Whether this kernel takes OFD locks (Linux 3.15 and later) and /proc is there.
bool OfdLocksWork()
{
    char name[] = "/tmp/qz-ofd-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return false;
    ::unlink(name);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int again = ::open(path, O_RDWR | O_CLOEXEC);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    const bool ok = again >= 0 && ::fcntl(again, F_OFD_SETLK, &l) == 0;
    if (again >= 0)
        ::close(again);
    ::close(fd);
    return ok;
}

}  // namespace

bool InstallSqliteOfdLocks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Before SQLite is initialised (sqlite3_vfs_find below does it).
        // A savepoint (each document of a batch is one) copies the pages it
        // changes that the transaction had changed before it into a
        // statement journal, which SQLite writes to a temporary file past
        // 64 KiB: a batch of many documents wrote most of its pages there
        // once more (an XLS register with postings: twice the writes of the
        // commits themselves). A document's pages fit in 256 KiB; a larger
        // journal still spills to the file. (SQLite takes the threshold as
        // the size of the journal's memory chunk too, so it stays small.)
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 256 << 10);
        // SQLite counts the memory it holds under a process-wide lock at
        // every allocation and free (a document of an import makes a few
        // hundred); nothing here reads those counts or sets a heap limit.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (!OfdLocksWork())
            return;
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall)
            return;
        if (vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&QzFcntl)) != SQLITE_OK)
            return;
        if (vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&QzClose)) != SQLITE_OK) {
            vfs->xSetSystemCall(vfs, "fcntl", nullptr);
            return;
        }
        gInstalled = true;
    });
    return gInstalled;
}

bool SqliteOfdLocksInstalled()
{
    return gInstalled;
}

namespace {

// Past SQLite's pending, reserved and shared bytes (0x40000000 + 0..511),
// on the page SQLite never writes.
constexpr off_t kWaitingByte = 0x40000000 + 600;

int LockFdOf(dev_t dev, ino_t ino)
{
    if (!gInstalled)
        return -1;
    std::lock_guard lock(gMutex);
    const auto it = gInodes.find(std::make_pair(dev, ino));
    return it == gInodes.end() ? -1 : it->second.lockFd;
}

}  // namespace

void SqliteMarkWaiting(dev_t dev, ino_t ino, bool on)
{
    const int fd = LockFdOf(dev, ino);
    if (fd < 0)
        return;
    struct flock l {};
    l.l_type = on ? F_RDLCK : F_UNLCK;
    l.l_whence = SEEK_SET;
    l.l_start = kWaitingByte;
    l.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &l);
}

bool SqliteOtherWaiting(dev_t dev, ino_t ino)
{
    const int fd = LockFdOf(dev, ino);
    if (fd < 0)
        return false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = kWaitingByte;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}
