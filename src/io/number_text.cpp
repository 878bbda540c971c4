/*
 * Formats numbers through snprintf's %.*g; float_text widens its value and passes float_digits.
 */
#include "io/number_text.hpp"

#include <cstdio>

namespace vq {

std::string number_text(double x, int significant)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", significant, x);
    return buf;
}

std::string float_text(float x)
{
    return number_text(static_cast<double>(x), float_digits);
}

} // namespace vq
