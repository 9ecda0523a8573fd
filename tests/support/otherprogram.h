#pragma once
// What another program does to a company file or to the process: a
// statement run on a SQLite connection of its own (with the SQL Server
// functions the stand-in registers), committed at once; the time zone of a
// test, put back afterwards.
#include "platform/db/sqlitefuncs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <ctime>
#include <sqlite3.h>

namespace otherprogram {

// Empty when the statement ran, else what went wrong.
inline QString Exec(const QString& path, const char* sql)
{
    sqlite3* h = nullptr;
    QString error;
    if (sqlite3_open(QFile::encodeName(path).constData(), &h) != SQLITE_OK)
        error = "open: " + QString::fromUtf8(sqlite3_errmsg(h));
    else if (RegisterSqlServerFunctions(h, nullptr) != SQLITE_OK)
        error = "functions";
    else if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        error = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_close(h);
    return error;
}

// The zone of a test run (with summer time, where a trip of a wall-clock
// value through the local time shows).
class TimeZone {
public:
    explicit TimeZone(const char* tz) : was_(qgetenv("TZ")), set_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~TimeZone()
    {
        if (set_)
            qputenv("TZ", was_);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    QByteArray was_;
    bool set_;
};

}  // namespace otherprogram
