#pragma once
// Money as the ERP's business objects take it: the OLE DECIMAL layout, and the
// fixed-point currency of the add-on (whole ten-thousandths).
#include <QMetaType>
#include <cstdint>

using TCurrency = int64_t;

namespace erp {

struct OleDecimal {
    uint16_t wReserved = 0;
    uint8_t scale = 0;   // powers of ten the value is divided by (0..28)
    uint8_t sign = 0;    // 128 for a negative value, else 0
    uint32_t Hi32 = 0;
    uint64_t Lo64 = 0;
};

// The value of a decimal as a double (its 96-bit magnitude scaled down).
double OleDecimalToDouble(const OleDecimal& d);

}  // namespace erp

Q_DECLARE_METATYPE(erp::OleDecimal)
