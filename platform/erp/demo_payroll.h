#pragma once
// CRM and payroll records of the demo company (optima-sim init): the
// attribute definition "CRM_SMS_ADRESAT" (type 4), two cyclic CRM contacts
// with occurrences in the current month (weekly on the 1st, 8th, 15th and
// 22nd at 8:00; on the 10th and the month's last day at 10:00), the
// allowance kinds 1, 52, 68, 246 and 248, the employees P001 to P003 with the
// allowances "Premia uznaniowa", "Dodatek funkcyjny" and "Dodatek stażowy",
// an open payroll list of the month and a closed one of the month before,
// each with one payout per employee (three elements, category "PŁACE").
// Added once (kept when employees exist). Throws QzError.
#include "platform/erp/demo.h"

namespace erp {

void SeedDemoCrmPayroll(const DemoCompany& c);

}  // namespace erp
