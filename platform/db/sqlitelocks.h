#pragma once
#include <sys/types.h>

// SQLite on Unix locks its database files with POSIX advisory record locks.
// Those belong to the process, and closing ANY descriptor of the file drops
// all of them: a file dialog sniffing the type of company.db, a hash, a copy,
// anything in the process that opens and closes the file silently leaves the
// connection unlocked, and another program then checkpoints and removes the
// write-ahead log under it (committed transactions vanish).
//
// InstallSqliteOfdLocks switches the locking of every SQLite connection of
// the process to Linux open-file-description locks (F_OFD_SETLK): they
// belong to the open file description SQLite locks through, so no other
// descriptor of the file can drop them. Locks of one inode are all taken on
// one description the process keeps for it, so the connections of the
// process still share locks the way SQLite expects. OFD locks and POSIX locks
// conflict with each other, so programs that still lock the POSIX way (the
// sqlite3 shell, the ERP) keep seeing this process as a user of the file.
//
// Call it before the first SQLite connection opens; later calls do nothing.
// Returns whether the OFD locking is in force. It also sets, once, how much
// of a savepoint's statement journal SQLite keeps in memory (the process's
// SQLite configuration, which only the first call can still change).
bool InstallSqliteOfdLocks();
bool SqliteOfdLocksInstalled();

// Turns among the programs of this project that write one database file.
// SQLite waits for a write lock by polling: a program that commits and
// begins again at once takes the lock again long before a waiting program
// looks, which then waits until the first one has finished its whole run.
// A connection waiting for the lock marks the file (a shared OFD lock on a
// byte of the lock page that no lock of SQLite uses); a program that has
// just committed looks for a mark of another program before it begins again
// and lets that one go first. `dev`/`ino` name the file; nothing happens
// without the OFD locking or while SQLite has the file closed.
void SqliteMarkWaiting(dev_t dev, ino_t ino, bool on);
bool SqliteOtherWaiting(dev_t dev, ino_t ino);
