#include "common/transakcjaodczytu.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"

TTransakcjaOdczytu::TTransakcjaOdczytu(TAdoConnection* c, bool zacznij) : c_(c)
{
    if (zacznij)
        Zacznij();
}

TTransakcjaOdczytu::~TTransakcjaOdczytu()
{
    try {
        Zakoncz();
    } catch (const QzError& e) {
        LogToFile(e.Message());
    }
}

void TTransakcjaOdczytu::Zacznij()
{
    if (nasz_ || !c_ || c_->BatchOpen())
        return;
    try {
        c_->BeginReadBatch();
        nasz_ = c_->BatchOpen();
    } catch (const QzError&) {
        // No transaction: every read takes the file's lock on its own, as without this.
        nasz_ = false;
    }
}

void TTransakcjaOdczytu::Zakoncz()
{
    if (!nasz_)
        return;
    nasz_ = false;
    // Read only: the commit only lets go of the snapshot.
    c_->CommitBatch();
}
