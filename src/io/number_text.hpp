#pragma once
// A number as text for messages and products, in printf's %g form: the given
// number of significant digits, trailing zeros dropped, an exponent only for
// very large or small values.
#include <string>

namespace vq {

// Significant digits that read back as the same single-precision value.
inline constexpr int float_digits = 9;
// Significant digits that read back as the same double-precision value.
inline constexpr int double_digits = 17;

// x with `significant` digits (6, printf's own %g, by default).
std::string number_text(double x, int significant = 6);

// A single-precision value with the digits that read it back exactly.
std::string float_text(float x);

} // namespace vq
