#pragma once
// What "init" leaves for "print": the demo company's connection strings and
// operator, kept in a small file in the stand-in's folder.
#include <QString>

struct SimState {
    QString companyConnStr;
    QString configConnStr;
    QString operatorCode;
    QString dir;
};

// The state file: DefaultDemoDir() + "/state.ini".
QString SimStatePath();
void SaveSimState(const SimState& s);
// False when no state was saved yet.
bool LoadSimState(SimState& s);
