#include "common/dm.h"

TDM* DM = nullptr;

TDM::TDM()
    : AC("AC")
{
    // No design-time connection stays open: AC opens on first use.
    AC.Close();
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}
