// Decimal text to double and back through std::from_chars and std::to_chars.
#include <charconv>
#include <system_error>

#include "platform/decimal.h"

namespace plotmere {

bool NearestDouble(const char* text, const char* end, double* value) {
  const std::from_chars_result r =
      std::from_chars(text, end, *value, std::chars_format::general);
  return r.ec != std::errc::result_out_of_range;
}

std::string ShortestDecimal(double v) {
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

}  // namespace plotmere
