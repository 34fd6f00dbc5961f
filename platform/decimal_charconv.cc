// Decimal text to double through std::from_chars.
#include <charconv>
#include <system_error>

#include "platform/decimal.h"

namespace plotmere {

bool NearestDouble(const char* text, const char* end, double* value) {
  const std::from_chars_result r =
      std::from_chars(text, end, *value, std::chars_format::general);
  return r.ec != std::errc::result_out_of_range;
}

}  // namespace plotmere
