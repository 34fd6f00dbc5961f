// Decimal text to double through strtod, and back through snprintf: in a
// WebAssembly module the C library is musl, whose strtod and snprintf round
// correctly and know no other decimal point than '.'.
#include <math.h>
#include <stdio.h>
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

namespace {

// The digits and the exponent of the shortest "%.*e" of `v` that reads back
// as `v`: "440720" is digits "44072", exponent 5.
void ShortestDigits(double v, std::string* digits, int* exponent) {
  char text[40];
  for (int precision = 0; precision < 17; ++precision) {
    snprintf(text, sizeof text, "%.*e", precision, v);
    if (strtod(text, nullptr) == v) break;
  }
  const char* p = text;
  if (*p == '-') ++p;
  digits->clear();
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits->push_back(*p);
  }
  *exponent = atoi(p + 1);
  while (digits->size() > 1 && digits->back() == '0') digits->pop_back();
}

}  // namespace

std::string ShortestDecimal(double v) {
  const std::string sign = signbit(v) ? "-" : "";
  if (v == 0) return sign + "0";
  std::string digits;
  int e = 0;
  ShortestDigits(v, &digits, &e);
  const int n = static_cast<int>(digits.size());
  std::string scientific = sign + digits.substr(0, 1);
  if (n > 1) scientific += "." + digits.substr(1);
  const int magnitude = e < 0 ? -e : e;
  scientific += (e < 0 ? "e-" : "e+") + std::string(magnitude < 10 ? "0" : "") +
                std::to_string(magnitude);
  std::string fixed;
  if (e >= n - 1) {
    // A whole number: all its digits, exact, as std::to_chars writes them.
    char whole[320];
    snprintf(whole, sizeof whole, "%.0f", fabs(v));
    fixed = whole;
  } else if (e >= 0) {
    const auto point = static_cast<size_t>(e + 1);
    fixed = digits.substr(0, point) + "." + digits.substr(point);
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
  }
  fixed = sign + fixed;
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace plotmere
