/*
 * Tracks the unit's state in otwarta_: it is set only after BeginUnit returns and cleared only
 * after CommitUnit returns, or before either rollback, so a unit is never rolled back twice.
 */
#include "platform/db/jednostkapracy.h"

TJednostkaPracy::TJednostkaPracy(TAdoConnection& polaczenie)
    : polaczenie_(polaczenie)
{
    polaczenie_.BeginUnit();
    otwarta_ = true;
}

TJednostkaPracy::~TJednostkaPracy()
{
    WycofajPoBledzie();
}

void TJednostkaPracy::WycofajPoBledzie() noexcept
{
    if (!otwarta_)
        return;
    otwarta_ = false;
    try {
        polaczenie_.RollbackUnit();
    } catch (...) {
    }
}

void TJednostkaPracy::Zatwierdz()
{
    polaczenie_.CommitUnit();
    otwarta_ = false;
}

void TJednostkaPracy::Wycofaj()
{
    if (!otwarta_)
        return;
    otwarta_ = false;
    polaczenie_.RollbackUnit();
}
