#include "text/number_text.h"

#include <charconv>
#include <cmath>

namespace quorl {

// to_chars rather than printf: the text must not depend on the C locale's decimal point.
std::string fmt(double value) {
  double rounded = std::round(value);  // halves away from zero
  char buffer[400];                    // room for any finite double in fixed notation
  std::to_chars_result written =
      rounded == value
          ? std::to_chars(buffer, buffer + sizeof buffer, rounded + 0.0, std::chars_format::fixed, 0)  // + 0.0: -0 → 0
          : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  return std::string(buffer, written.ptr);
}

}  // namespace quorl
