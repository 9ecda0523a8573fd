#pragma once
// The shared data module: the connection AC to the ERP's company database and
// the shared queries and tables that modules use directly.
#include "platform/db/adoconnection.h"

#include <mutex>

class TDM {
public:
    TDM();
    ~TDM();

    TAdoConnection AC;
    std::recursive_mutex PrintLock;  // one printout at a time
};

// The one instance, created by start-up right after the hidden main window
// (tests create their own).
extern TDM* DM;
