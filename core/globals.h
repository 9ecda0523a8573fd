#pragma once
// Program-wide settings that live for the whole process.
#include <QString>
#include <array>

// A shared field buffer of 255 strings, numbered 1 to 255.
class TSplitFields {
public:
    static constexpr int Count = 255;
    QString& operator[](int i);
    const QString& operator[](int i) const;
    void Clear();

private:
    std::array<QString, Count> f_;
};

extern QString ProgramDir;      // folder of the running executable, no trailing "/"
extern QString DataDir;         // user's data folder + "/QZ"; the current directory after start-up
extern QString LogRoot;         // DataDir + "/log"
extern QString LogDir;          // folder of the current log file
extern QString LogFileName;     // name of the current log file
extern QString LogDate;         // day of the current log file, "yymmdd"
extern int DebugLevel;          // read from "debug.txt" by PokazOkno
extern QString CompanyConnStr;  // completed connection string of the company database
extern TSplitFields SplitFields;
extern TSplitFields SplitFields2;

// The user's local application data folder (the base of DataDir).
QString LocalAppDataFolder();

// Sets ProgramDir, DataDir and LogRoot from the running program and the user's
// data folder, creates DataDir and makes it the current directory.
void InitProgramFolders();
