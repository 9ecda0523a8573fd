#pragma once
// The shared data module: the connection AC to the ERP's company database and
// the shared queries and tables that modules use directly (each user sets the
// SQL text, parameters and filter it needs before opening).
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"

#include <mutex>

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    TAdoConnection AC;          // the company database; opens on first use
    TAdoQuery AQ;               // the general work query of modules and lookups
    TAdoQuery AQA;
    TAdoQuery AQB;
    TAdoQuery AQSel;
    TAdoQuery AQIns;            // the installer's query
    TAdoQuery AQc1;             // lists in module windows ("select * from cdn.towary" until replaced)
    TAdoQuery AQc2;
    TAdoQuery AQc3;
    TAdoQuery AQtranag;         // an aggregate over the trade documents per contractor
    TAdoQuery AQzaznaczenia;    // the records selected in the ERP's list
    TAdoQuery AQvatnag;         // sales documents whose VAT entry total differs from the document total

    TAdoConnection ACJet;       // outside files (spreadsheets, DBF folders); set by its users
    TAdoQuery atDBF;            // read-only table on ACJet ("KPR_S" until replaced)

    TAdoQuery atKonta;          // CDN.Konta, filter "Acc_AccId=0" on
    TAdoQuery atKontrahenci;    // CDN.Kontrahenci, filter "Knt_KntId=0" on
    TAdoQuery atOkresyObrach;   // read-only CDN.OkresyObrach by OOb_Symbol
    TAdoQuery atDzienniki;      // read-only CDN.Dzienniki of the year chosen in atOkresyObrach
    TAdoQuery atRejVat;         // sales VAT registers
    TAdoQuery atRejVatZak;      // purchase VAT registers

    std::recursive_mutex PrintLock;  // one printout at a time
};

// The one instance, created by start-up right after the hidden main window
// (tests create their own).
extern TDM* DM;
