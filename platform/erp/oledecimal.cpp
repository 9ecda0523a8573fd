#include "platform/erp/oledecimal.h"

#include <array>
#include <cmath>

namespace erp {

namespace {

// The scales a decimal can have, each power made once by std::pow itself,
// so a value divides by exactly what it was divided by before: a money value
// is converted for every amount of every document, and the power's own
// computation cost more than the rest of the conversion.
const std::array<double, 29>& PowersOfTen()
{
    static const std::array<double, 29> p = [] {
        std::array<double, 29> a{};
        for (int i = 0; i < 29; ++i)
            a[size_t(i)] = std::pow(10.0, i);
        return a;
    }();
    return p;
}

}  // namespace

double OleDecimalToDouble(const OleDecimal& d)
{
    const double magnitude = double(d.Hi32) * 18446744073709551616.0 + double(d.Lo64);
    const double v = magnitude / (d.scale < 29 ? PowersOfTen()[d.scale] : std::pow(10.0, d.scale));
    return d.sign & 0x80 ? -v : v;
}

}  // namespace erp
