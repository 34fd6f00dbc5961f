#include "engine/reading/decimal.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <charconv>

#include "platform/decimal.h"

namespace plotmere {

namespace {

// The nearest double to `text`, which holds `digits` decimal digits and then
// "e" and an exponent: NearestDouble rounds correctly; where the nearest
// double is infinity or 0 it reports that instead, and which one the size
// tells, the first digit standing at 10^(digits + exponent - 1).
double FromText(const char* text, const char* end, int64_t digits,
                int64_t exponent) {
  double value = 0;
  if (!NearestDouble(text, end, &value)) {
    return digits + exponent > 0 ? HUGE_VAL : 0.0;
  }
  return value;
}

}  // namespace

void LongDecimal::Start(uint64_t mantissa, int64_t exponent) {
  length_ = static_cast<int>(
      std::to_chars(digits_, digits_ + kMaxDigits, mantissa).ptr - digits_);
  exponent_ = exponent;
  sticky_ = false;
}

double LongDecimal::Value(int64_t written) const {
  char text[kMaxDigits + 32];
  memcpy(text, digits_, static_cast<size_t>(length_));
  int length = length_;
  int64_t exponent = exponent_ + written;
  if (sticky_) {
    text[length++] = '1';
    --exponent;
  }
  exponent = std::clamp<int64_t>(exponent, -kExponentLimit, kExponentLimit);
  text[length++] = 'e';
  char* end = std::to_chars(text + length, text + sizeof text, exponent).ptr;
  return FromText(text, end, length - 1, exponent);
}

double DecimalToDouble(uint64_t mantissa, int64_t exponent) {
  if (mantissa == 0) return 0.0;
  char text[64];
  char* p = std::to_chars(text, text + 20, mantissa).ptr;
  const int64_t digits = p - text;
  exponent = std::clamp<int64_t>(exponent, -kExponentLimit, kExponentLimit);
  *p++ = 'e';
  char* end = std::to_chars(p, text + sizeof text, exponent).ptr;
  return FromText(text, end, digits, exponent);
}

}  // namespace plotmere
