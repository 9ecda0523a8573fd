#pragma once
// One unit of work on a connection (TAdoConnection::BeginUnit) for as long as
// the scope that holds it: Zatwierdz commits it; a unit still open when the
// guard ends (an exception, an early return, a commit that failed) is rolled
// back. So a write that fails half way leaves nothing of the unit behind,
// however the scope is left.
#include "platform/db/adoconnection.h"

class TJednostkaPracy {
public:
    // Begins the unit; throws QzError as BeginUnit does (nothing is then open).
    explicit TJednostkaPracy(TAdoConnection& polaczenie);
    // Rolls the unit back when it is still open; never throws (an error of
    // the rollback is lost with the unit: the error that left the scope is
    // the one that counts).
    ~TJednostkaPracy();
    TJednostkaPracy(const TJednostkaPracy&) = delete;
    TJednostkaPracy& operator=(const TJednostkaPracy&) = delete;

    // Commits the unit. A commit that fails throws and leaves the unit open,
    // so that the guard rolls it back: nothing of it waits for a later commit.
    void Zatwierdz();
    // Rolls the unit back now (a unit that has found nothing to keep).
    void Wycofaj();
    // The same in a handler of an error, when the unit is still open: an
    // error of the rollback itself is not thrown over the one being handled.
    void WycofajPoBledzie() noexcept;
    bool Otwarta() const { return otwarta_; }

private:
    TAdoConnection& polaczenie_;
    bool otwarta_ = false;
};
