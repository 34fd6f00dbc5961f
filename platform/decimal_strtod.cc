// Decimal text to double through strtod: in a WebAssembly module the C
// library is musl, whose strtod rounds correctly and knows no other
// decimal point than '.'.
#include <math.h>
#include <stdlib.h>

#include <string>

#include "platform/decimal.h"

namespace plotmere {

bool NearestDouble(const char* text, const char* end, double* value) {
  const std::string copy(text, end);  // strtod wants the text to end in NUL
  const double v = strtod(copy.c_str(), nullptr);
  if (isinf(v)) return false;
  if (v == 0) {
    // Zero from digits that are not all zero: below the smallest double.
    for (const char c : copy) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
  }
  *value = v;
  return true;
}

}  // namespace plotmere
