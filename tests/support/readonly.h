#pragma once
// A folder or file made read-only for whoever runs the test, as a company
// on a read-only share is: its mode for a user, the immutable attribute for
// root (whom modes do not stop); undone when it goes.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// ok() is false where neither can be set (a file system without the
// attribute, no right to set it).
class ReadOnly {
public:
    explicit ReadOnly(const QString& path) : path_(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            struct stat st {};
            if (::stat(path_.constData(), &st) == 0) {
                mode_ = st.st_mode & 07777;
                ok_ = ::chmod(path_.constData(), mode_ & ~mode_t(0222)) == 0;
            }
            return;
        }
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ok_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    ~ReadOnly()
    {
        if (!ok_)
            return;
        if (::geteuid() != 0) {
            ::chmod(path_.constData(), mode_);
            return;
        }
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return ok_; }

private:
    QByteArray path_;
    mode_t mode_ = 0;
    bool ok_ = false;
};

