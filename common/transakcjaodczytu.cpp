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
    if (nasz_ || !c_)
        return;
    try {
        // Open first: a connection to a file another one has open shares
        // that one's transaction, and sees it only once it is open itself.
        // A batch found open is someone else's and is left alone (taken for
        // this read's, its end here committed that batch).
        c_->Database();
        if (c_->BatchOpen())
            return;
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
