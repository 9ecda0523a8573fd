#include "platform/erp/oledecimal.h"

#include <cmath>

namespace erp {

double OleDecimalToDouble(const OleDecimal& d)
{
    const double magnitude = double(d.Hi32) * 18446744073709551616.0 + double(d.Lo64);
    const double v = magnitude / std::pow(10.0, d.scale);
    return d.sign & 0x80 ? -v : v;
}

}  // namespace erp
