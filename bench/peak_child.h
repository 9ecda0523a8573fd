#pragma once
// The peak resident size of a child program: the memory benchmarks read a
// file with a program of the reader alone, so that the peak is the reader's
// and not the benchmark's. The kernel's count for an ended child (wait4's
// ru_maxrss) will not do: the child starts in the benchmark's own memory
// (posix_spawn shares it until exec, fork copies it), and the high-water mark
// it carries over is the benchmark's, which holds the generated file. So the
// child reports its own mark (VmHWM, which starts afresh at exec) as the last
// line of its standard output, "szczyt_kB=N".
#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qzbench {

// The child's side: prints the mark of the program that calls it.
inline void WypiszSzczyt()
{
    QFile f("/proc/self/status");
    long kb = -1;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                kb = l.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("szczyt_kB=%ld\n", kb);
    std::fflush(stdout);
}

// Runs `program` with `args` and answers the peak it reports in MB, or a
// negative number with `error` saying why.
inline double SzczytDziecka(const QByteArray& program, const QList<QByteArray>& args, std::string* error)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    int rura[2];
    if (pipe(rura) != 0) {
        *error = "no pipe for " + program.toStdString();
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, rura[1], 1);
    posix_spawn_file_actions_addclose(&actions, rura[0]);
    posix_spawn_file_actions_addclose(&actions, rura[1]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(rura[1]);
    QByteArray wyjscie;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(rura[0], buf, sizeof buf)) > 0)
            wyjscie.append(buf, n);
    }
    close(rura[0]);
    if (rc != 0) {
        *error = program.toStdString() + " could not be started";
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = program.toStdString() + " failed";
        return -1;
    }
    const qsizetype at = wyjscie.lastIndexOf("szczyt_kB=");
    const long kb = at < 0 ? -1 : wyjscie.mid(at + 10).trimmed().toLong();
    if (kb <= 0) {
        *error = program.toStdString() + " did not report its peak";
        return -1;
    }
    return double(kb) / 1024.0;
}

}  // namespace qzbench
