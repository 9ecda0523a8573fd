#pragma once
// What the shop till-report imports book on, for the demo company
// (optima-sim init) and for tests: the stores' cash accounts, warehouse,
// payment forms, goods and groups, the card contractor and the receipt
// numbering.
#include "platform/erp/demo.h"

namespace erp {

// Cash accounts "NR089" and "NR007" each with a report of the current
// month and one of the previous month, the warehouse "MAGAZYN SKLEP NR 89", the payment forms "SK-89" and
// "karta", the clothing goods "T999" (per kilogram), goods with the EANs
// 5900000000011 (group "TOWARY HANDLOWE_CH") and 5900000000028 (group
// "TOWAR_HANDLWY_OUTLET"), the groups "TOWARY HANDLOWE_CH",
// "TOWAR_HANDLWY_OUTLET" and "Grupa Główna", the contractor "KARTY" and the
// definition "PA" (receipts). Added once (kept when "NR089" exists).
// Throws QzError.
void SeedDemoShop(const DemoCompany& c);

// The demo PCMarket file beside the company ("pcmarket_19.db" in its
// folder) with yesterday's reports and the demo invoice; answers its path.
// Throws QzError.
QString WriteDemoPcMarket(const DemoCompany& c);

}  // namespace erp
