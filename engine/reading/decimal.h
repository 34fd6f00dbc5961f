// Decimal numbers as both readers read them: the digits of a number taken
// in one at a time (DecimalDigits, LongDecimal), rounded to the nearest
// double the same way in every locale, and the grammar of an unsigned
// decimal (ReadDecimal) that the strict format's values and grid text's
// numbers share. Where the bytes come from is the caller's: a cursor over a
// block buffer (record_parser.h) or over one field of a line (grid text).
#ifndef PLOTMERE_ENGINE_READING_DECIMAL_H_
#define PLOTMERE_ENGINE_READING_DECIMAL_H_

#include <stddef.h>
#include <stdint.h>

namespace plotmere {

inline uint32_t DigitValue(char c) {
  return static_cast<uint32_t>(static_cast<unsigned char>(c)) - '0';
}

inline bool IsDigit(char c) { return DigitValue(c) < 10; }

/// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The digits of a decimal number of more than 19 significant digits,
/// taken in one at a time after the first 19, kept in a fixed amount of
/// memory however many there are: the first kMaxDigits as text and whether
/// any later one is not 0. That is all a correctly rounded double needs: a
/// decimal is rounded to a double the same way as its first 768 significant
/// digits followed by one non-zero digit when any digit after them is not 0.
class LongDecimal {
 public:
  static constexpr int kMaxDigits = 768;

  /// Starts with the 19 significant digits of `mantissa`, scaled by
  /// 10^exponent.
  void Start(uint64_t mantissa, int64_t exponent);

  /// A digit before the point (or of a number without one).
  void AddIntegerDigit(uint32_t d) {
    if (length_ < kMaxDigits) {
      digits_[length_++] = static_cast<char>('0' + d);
    } else {
      sticky_ |= d != 0;
      ++exponent_;  // beyond the kept digits it still scales the number
    }
  }

  /// A digit after the point.
  void AddFractionDigit(uint32_t d) {
    if (length_ < kMaxDigits) {
      digits_[length_++] = static_cast<char>('0' + d);
      --exponent_;
    } else {
      sticky_ |= d != 0;
    }
  }

  /// The double nearest to the digits times 10^(exponent + `written`),
  /// `written` being the number's written exponent.
  double Value(int64_t written) const;

 private:
  int64_t exponent_ = 0;  // power of ten that scales the digits
  bool sticky_ = false;   // a non-zero digit after the kept ones
  int length_ = 0;
  char digits_[kMaxDigits];
};

/// The double nearest to mantissa * 10^exponent, through the C++ library's
/// correctly rounded conversion of its decimal text. Too large gives
/// infinity, too small 0, as strtod does.
double DecimalToDouble(uint64_t mantissa, int64_t exponent);

// DecimalDigits' calls must become plain register arithmetic inside the
// reader's loops; GCC 12 left some out of line and the digits in memory,
// which cost the general parser 9% more instructions (callgrind, the
// spaced benchmark set).
#if defined(__GNUC__)
#define PLOTMERE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define PLOTMERE_ALWAYS_INLINE inline
#endif

/// The digits of an unsigned decimal as a reader meets them: up to 19
/// significant ones as an integer, the rest in a LongDecimal, which is kept
/// apart (it is large, and rarely needed). Both readers take their numbers'
/// digits through it, so that one text gives one double in either.
/// The caller skips the zeros that lead the number (they change nothing)
/// and, when no digit came before the point, tells the zeros that lead the
/// fraction (they change only the exponent).
struct DecimalDigits {
  uint64_t mantissa = 0;
  int significant = 0;   // digits in mantissa, from the first non-zero one
  int64_t exponent = 0;  // power of ten that scales the digits
  bool isLong = false;   // more than 19 digits: the rest are in `longer`

  /// A digit before the point (or of a number without one).
  /// REQUIRES: not a zero that leads the number.
  PLOTMERE_ALWAYS_INLINE void AddIntegerDigit(uint32_t d, LongDecimal* longer) {
    if (significant < 19) {
      mantissa = mantissa * 10 + d;
      ++significant;
      return;
    }
    if (!isLong) longer->Start(mantissa, exponent);
    isLong = true;
    longer->AddIntegerDigit(d);
  }

  /// A zero after the point before any other digit.
  PLOTMERE_ALWAYS_INLINE void AddLeadingFractionZero() { --exponent; }

  /// A digit after the point.
  /// REQUIRES: a zero after the point before any other digit went to
  /// AddLeadingFractionZero.
  PLOTMERE_ALWAYS_INLINE void AddFractionDigit(uint32_t d,
                                               LongDecimal* longer) {
    if (significant < 19) {
      mantissa = mantissa * 10 + d;
      ++significant;
      --exponent;
      return;
    }
    if (!isLong) longer->Start(mantissa, exponent);
    isLong = true;
    longer->AddFractionDigit(d);
  }

  /// The nearest double, `written` being the number's written exponent.
  PLOTMERE_ALWAYS_INLINE double Value(int64_t written,
                                      const LongDecimal& longer) const {
    if (isLong) return longer.Value(written);
    const int64_t e = exponent + written;
    // Both the integer and the power of ten are exact doubles: one
    // multiplication or division rounds correctly (with SSE2 arithmetic,
    // never the x87's 80 bits).
    if (mantissa <= (uint64_t{1} << 53) && e >= -22 && e <= 22) {
      const double m = static_cast<double>(mantissa);
      return e >= 0 ? m * kExactPowersOfTen[e] : m / kExactPowersOfTen[-e];
    }
    return DecimalToDouble(mantissa, e);
  }
};

/// The exponent's digits add up to at most this; anything beyond it is
/// infinity or 0 all the same.
constexpr int64_t kExponentLimit = 100000000;

/// The written exponent at the cursor ("e5", "E-3"), 0 when there is none:
/// an "e" without digits after it and its sign is no exponent, and the
/// cursor stays before it. Its digits add up to at most kExponentLimit.
template <class Cursor>
PLOTMERE_ALWAYS_INLINE int64_t ReadExponent(Cursor& cursor) {
  int64_t written = 0;
  if ((cursor.Peek() | 0x20) != 'e') return written;
  const char after = cursor.PeekAhead(1);
  const bool hasSign = after == '-' || after == '+';
  if (!IsDigit(hasSign ? cursor.PeekAhead(2) : after)) return written;
  cursor.Advance();
  if (hasSign) cursor.Advance();
  cursor.While([&](char b) {
    const uint32_t d = DigitValue(b);
    if (d >= 10) return false;
    if (written < kExponentLimit) {
      written = written * 10 + static_cast<int64_t>(d);
    }
    return true;
  });
  return after == '-' ? -written : written;
}

/// Whether an unsigned decimal starts with `c` and `next`: a digit, or a
/// point (or, with `decimalComma`, a comma) and a digit.
inline bool StartsDecimal(char c, char next, bool decimalComma) {
  return IsDigit(c) ||
         ((c == '.' || (decimalComma && c == ',')) && IsDigit(next));
}

/// Reads an unsigned decimal at the cursor: digits with an optional
/// fraction after a point (or, with kDecimalComma, a comma), or a fraction
/// alone; then an exponent, only when digits follow its "e" or "E" and its
/// optional sign (else the number ends before the "e"). Returns the nearest
/// double (beyond the double range an infinity, too small for it 0); the
/// cursor is left after the number. `longer` holds the digits after the
/// 19th. Both readers' numbers go through it, so that one text gives one
/// double in either.
/// REQUIRES: StartsDecimal at the cursor.
template <bool kDecimalComma, class Cursor>
PLOTMERE_ALWAYS_INLINE double ReadDecimal(Cursor& cursor, LongDecimal* longer) {
  DecimalDigits digits;
  cursor.While([](char b) { return b == '0'; });  // leading zeros
  cursor.While([&](char b) {
    const uint32_t d = DigitValue(b);
    if (d >= 10) return false;
    digits.AddIntegerDigit(d, longer);
    return true;
  });
  const char point = cursor.Peek();
  if (point == '.' || (kDecimalComma && point == ',')) {
    cursor.Advance();
    if (digits.significant == 0) {
      cursor.While([&](char b) {
        if (b != '0') return false;
        digits.AddLeadingFractionZero();
        return true;
      });
    }
    cursor.While([&](char b) {
      const uint32_t d = DigitValue(b);
      if (d >= 10) return false;
      digits.AddFractionDigit(d, longer);
      return true;
    });
  }
  return digits.Value(ReadExponent(cursor), *longer);
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_DECIMAL_H_
