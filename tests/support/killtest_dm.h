#pragma once
// The data module of a kill-test child, as the program makes it: set up on
// the company connection when the child starts, its connection closed and
// the module freed when the child's run ends.
#include "common/dm.h"

#include <QString>

namespace killtest {

class ChildDataModule {
public:
    // An empty connection string leaves the module's connection unset.
    explicit ChildDataModule(const QString& connectionString = QString())
    {
        DM = new TDM;
        if (!connectionString.isEmpty())
            DM->AC.SetConnectionString(connectionString);
    }
    ~ChildDataModule()
    {
        DM->AC.Close();
        delete DM;
        DM = nullptr;
    }
    ChildDataModule(const ChildDataModule&) = delete;
    ChildDataModule& operator=(const ChildDataModule&) = delete;
};

}  // namespace killtest
