#pragma once
// What the cash-advance settlement and the payment-schedule changes work on
// (optima-sim init): the employees' codes in CDN.PracEtaty, a cash register
// "KASA" with an open report of the current month, a cash advance of 200 PLN
// paid out (KW) from it to the employee P001, and three payment-schedule
// entries of a purchase invoice. Added once (kept when the advance exists).
// Needs the employees of SeedDemoCrmPayroll. Throws QzError.
#include "platform/erp/demo.h"

#include <QList>
#include <QString>

namespace erp {

struct DemoCashAdvance {
    qint64 zapisId = 0;        // BZp_BZpID of the advance
    QString numer;             // its full number
    QList<qint64> zdarzenia;   // BZd_BZdID of the three schedule entries
};

DemoCashAdvance SeedDemoCashAdvance(const DemoCompany& c);

}  // namespace erp
