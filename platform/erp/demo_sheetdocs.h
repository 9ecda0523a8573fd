#pragma once
// What the sheet, CSV and time-clock document imports work on (optima-sim
// init): the series of every kind they create (internal receipts "PW" 303 and
// receipts "PA" 305 beside the company's own), the contractor attribute
// "KOD_DODATKOWY" and the position attribute "SN"; a worker "PRACOWNIK-01"
// whose card "00012345" is his KOD_DODATKOWY, with the card goods item
// "KARTA-00012345" (EAN 00012345); a subcontractor "PODWYKONAWCA-01" (EAN
// 2000000000107) with the service goods item "USLUGA-PODW-01" of the same
// EAN (Twr_Typ 0, cost of service 50.00 by amount). Added once (kept when
// "PODWYKONAWCA-01" exists). Throws QzError.
#include "platform/erp/demo.h"

namespace erp {

void SeedDemoSheetDocuments(const DemoCompany& c);

}  // namespace erp
