// The grammar of a data file's records, apart from where the bytes come from.
// The sample reader (sample_reader.cc) feeds it from its block buffer; a
// reader that splits a file among threads could feed it the same way.
//
// Two parsers of one grammar:
//  - ParseCommonLine reads a whole line of the common shape ("517,3,-898.434")
//    straight from a NUL-terminated buffer, in one pass and without a call;
//  - ParseRecord reads any record, of any length, from a ByteSource, one byte
//    at a time: runs of blanks, line ends or digits of any length take time in
//    proportion to their length and no memory beyond a fixed amount.
// Both read a record to the same numbers: every value is the double nearest
// to its decimal text, as the C library's strtod gives it.
//
// Internal to the engine: included by sample_reader.cc and its tests, and
// by the grid text reader for its numbers (grid_text_reader.cc).
#ifndef PLOTMERE_ENGINE_READING_RECORD_PARSER_H_
#define PLOTMERE_ENGINE_READING_RECORD_PARSER_H_

#include <stddef.h>
#include <stdint.h>

#include "engine/reading/block_source.h"  // Span
#include "engine/reading/sample_set.h"

namespace plotmere {

/// The numbers of one record.
struct Fields {
  int32_t x = 0, y = 0;
  double v[3] = {0, 0, 0};
};

inline bool IsSpace(char c) {
  // The C locale's whitespace: blank, \t, \n, \v, \f, \r.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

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
  int significant = 0;    // digits in mantissa, from the first non-zero one
  int64_t exponent = 0;   // power of ten that scales the digits
  bool isLong = false;    // more than 19 digits: the rest are in `longer`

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
  PLOTMERE_ALWAYS_INLINE void AddFractionDigit(uint32_t d, LongDecimal* longer) {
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

/// The common shape of a line, read in one go: "x,y,value" (or five
/// numbers) with each number right after the line start or its comma, "-"
/// as the only sign, x and y of at most 9 digits, values of digits then
/// optionally a point and more digits, at most 19 digits, no exponent; and
/// the line ending in LF or CR LF right after the last number. Every such
/// line is a record, read exactly as ParseRecord reads it: x and y are in
/// range, and a value of at most 2^53 is the same mantissa and power of ten
/// rounded by the same single step. Returns the start of the next line, or
/// null when the line at p is of any other shape (or runs into the NUL
/// after the buffer's data) and ParseRecord must read it.
/// Its digit loops are written out: through a shared helper, colour lines
/// read 2-3% slower with GCC 12.
template <int kValueCount>
inline const char* ParseCommonLine(const char* p, Fields* fields);

/// Where ParseRecord gets its bytes: a buffer of data that arrives in
/// pieces (BlockSource, block_source.h). The type must provide
///   char* cursor();                  where parsing stands in the buffer
///   char* end();                     the end of the data in the buffer
///   void set_cursor(char* p);        moves the cursor
///   Span Fill(char* p);              keeps the bytes from p on (at most 2)
///                                    and appends the next piece; returns
///                                    where they now are, p == end when
///                                    nothing more came
///   int64_t OffsetOf(const char* p); the file offset of a byte

/// How ParseRecord ended.
enum class RecordStep {
  kRecord,  ///< *fields holds a record; the cursor is just past it
  kBad,     ///< no record; the cursor is where it went wrong, *why says why
  kEnd,     ///< only whitespace was left
};

/// Reads one record at the cursor: whitespace, x, a comma, whitespace, y,
/// and each value after its comma and whitespace; then whitespace or the end
/// of the data must follow. *start receives the offset of the record's
/// first byte after the leading whitespace.
template <int kValueCount, class ByteSource>
RecordStep ParseRecord(ByteSource& source, Fields* fields, int64_t* start,
                       DropReason* why);

// ---------------------------------------------------------------------------
// Implementation.

// x or y of a line of the common shape with its comma. Returns the position
// after the comma, or null.
inline const char* ParseCommonCoordinate(const char* p, int32_t* out) {
  const uint32_t negative = *p == '-';
  p += negative;
  const char* const first = p;
  uint32_t magnitude = 0;  // may wrap past 9 digits, which are refused
  for (uint32_t d; (d = DigitValue(*p)) < 10; ++p) {
    magnitude = magnitude * 10 + d;
  }
  if (p == first || p - first > 9 || *p != ',') return nullptr;
  // Negated when negative, without a branch.
  *out = static_cast<int32_t>((magnitude ^ (0 - negative)) + negative);
  return p + 1;
}

template <int kValueCount>
inline const char* ParseCommonLine(const char* p, Fields* fields) {
  p = ParseCommonCoordinate(p, &fields->x);
  if (p == nullptr) return nullptr;
  p = ParseCommonCoordinate(p, &fields->y);
  if (p == nullptr) return nullptr;

  for (int c = 0; c < kValueCount; ++c) {
    const uint64_t negative = *p == '-';
    p += negative;
    const char* const first = p;
    uint64_t mantissa = 0;  // may wrap past 19 digits, which are refused
    for (uint32_t d; (d = DigitValue(*p)) < 10; ++p) {
      mantissa = mantissa * 10 + d;
    }
    if (p == first) return nullptr;
    ptrdiff_t digits = p - first;
    ptrdiff_t fraction = 0;
    if (*p == '.') {
      const char* const point = p++;
      for (uint32_t d; (d = DigitValue(*p)) < 10; ++p) {
        mantissa = mantissa * 10 + d;
      }
      fraction = p - point - 1;
      digits += fraction;
    }
    if (digits > 19 || mantissa > (uint64_t{1} << 53)) return nullptr;
    // The sign goes onto the integer, without a branch: signs that vary at
    // random from line to line would defeat the branch predictor. The
    // division rounds alike on both sides of zero, so (-m) / p is -(m / p);
    // only a zero needs its sign put back, as -0.
    const int64_t signedMantissa =
        static_cast<int64_t>((mantissa ^ (0 - negative)) + negative);
    double value =
        static_cast<double>(signedMantissa) / kExactPowersOfTen[fraction];
    if (mantissa == 0 && negative != 0) value = -0.0;
    fields->v[c] = value;
    if (c + 1 < kValueCount) {
      if (*p != ',') return nullptr;
      ++p;
    }
  }
  if (*p == '\n') return p + 1;
  if (*p == '\r' && p[1] == '\n') return p + 2;
  return nullptr;
}

namespace record_parser_internal {

// The parser's cursors: a pointer and the end of the data, kept in
// registers while a record is parsed. Each provides
//   char Peek();            the byte at the cursor; '\0' at the end
//   char PeekAhead(int k);  the byte k (1 or 2) after it; '\0' past the end
//   void Advance();         moves the cursor one byte on (not past the end)
//   bool AtEnd();           true at the end of the data
//   int64_t Offset();       the cursor's offset in the file
//   void While(step);       moves on while step(byte) is true

// Reads what the buffer holds now. Reading that reaches the end of the
// buffer, where the data may go on, does not count: ranOut() tells. The
// cursor never passes the end (the NUL there stops every scan), so reaching
// it shows in where the cursor stands, but for a look ahead.
template <class ByteSource>
class BufferCursor {
 public:
  explicit BufferCursor(ByteSource& source)
      : source_(source), p_(source.cursor()), end_(source.end()) {}
  BufferCursor(const BufferCursor&) = delete;
  BufferCursor& operator=(const BufferCursor&) = delete;

  char Peek() const { return *p_; }
  char PeekAhead(int k) {
    if (end_ - p_ <= k) {
      lookedPastEnd_ = true;
      return '\0';
    }
    return p_[k];
  }
  void Advance() { ++p_; }
  bool AtEnd() const { return p_ == end_; }
  int64_t Offset() const { return source_.OffsetOf(p_); }
  template <class Step>
  void While(Step step) {
    while (step(*p_)) ++p_;
  }

  /// True when the reading went to the end of the buffer.
  bool ranOut() const { return p_ == end_ || lookedPastEnd_; }
  /// Moves the source's cursor to where this one stands.
  void Commit() { source_.set_cursor(p_); }

 private:
  ByteSource& source_;
  char* p_;
  char* end_;
  bool lookedPastEnd_ = false;
};

// Reads on across the pieces of the data: only when it reaches the end of
// the buffer does it ask the source for more, keeping nothing behind it.
template <class ByteSource>
class StreamCursor {
 public:
  explicit StreamCursor(ByteSource& source)
      : source_(source), p_(source.cursor()), end_(source.end()) {}
  ~StreamCursor() { source_.set_cursor(p_); }
  StreamCursor(const StreamCursor&) = delete;
  StreamCursor& operator=(const StreamCursor&) = delete;

  /// The byte at the cursor; '\0' at the end of the data.
  char Peek() {
    if (p_ == end_) Fill();
    return *p_;
  }
  /// The byte k (1 or 2) after the cursor; '\0' past the end of the data.
  char PeekAhead(int k) {
    while (end_ - p_ <= k && Fill()) {
    }
    return end_ - p_ > k ? p_[k] : '\0';
  }
  void Advance() { ++p_; }
  bool AtEnd() { return p_ == end_ && !Fill(); }
  int64_t Offset() const { return source_.OffsetOf(p_); }

  /// REQUIRES of step: false for '\0', so that the NUL after the data stops
  /// the inner loop, which then runs as fast as a scan of one buffer.
  template <class Step>
  void While(Step step) {
    for (;;) {
      while (step(*p_)) ++p_;
      if (p_ != end_ || !Fill()) return;
    }
  }

 private:
  // Asks for the next piece. Returns false when nothing more came.
  bool Fill() {
    const ptrdiff_t kept = end_ - p_;
    const Span span = source_.Fill(p_);
    p_ = span.p;
    end_ = span.end;
    return end_ - p_ > kept;
  }

  ByteSource& source_;
  char* p_;
  char* end_;
};

template <class C>
inline void SkipSpace(C& cursor) {
  cursor.While(IsSpace);
}

// Why the record went wrong where a comma should follow a number. A line
// end (after blanks or not) means the line held too few fields; a blank or
// a semicolon between two numbers, no comma; anything else, `otherwise`.
// May move over blanks, never over a line end.
template <class C>
DropReason WhereACommaWasDue(C& cursor, DropReason otherwise) {
  char c = cursor.Peek();
  if (c == ';') return DropReason::kNoComma;
  const bool blanks = c == ' ' || c == '\t';
  cursor.While([](char b) { return b == ' ' || b == '\t'; });
  c = cursor.Peek();
  if (IsSpace(c) || cursor.AtEnd()) return DropReason::kTooFewFields;
  return blanks ? DropReason::kNoComma : otherwise;
}

}  // namespace record_parser_internal

namespace record_parser_internal {

template <int kValueCount, class C>
RecordStep ParseRecordAt(C& cursor, Fields* fields, int64_t* start,
                         DropReason* why) {
  SkipSpace(cursor);
  if (cursor.AtEnd()) return RecordStep::kEnd;
  *start = cursor.Offset();

  // x and y: an optional sign and decimal digits, within 32 bits.
  int32_t* coordinate[2] = {&fields->x, &fields->y};
  for (int32_t* out : coordinate) {
    const char sign = cursor.Peek();
    if (sign == '-' || sign == '+') cursor.Advance();
    if (!IsDigit(cursor.Peek())) {
      *why = cursor.Peek() == '.' ? DropReason::kCoordinateFraction
                                  : DropReason::kCoordinateNotInteger;
      return RecordStep::kBad;
    }
    cursor.While([](char b) { return b == '0'; });  // change nothing
    uint64_t magnitude = 0;
    int64_t digits = 0;
    cursor.While([&](char b) {
      const uint32_t d = DigitValue(b);
      if (d >= 10) return false;
      // Wraps around past 19 digits; more than 10 are out of range anyway.
      magnitude = magnitude * 10 + d;
      ++digits;
      return true;
    });
    const uint64_t limit = sign == '-' ? 0x80000000u : 0x7FFFFFFFu;
    if (digits > 10 || magnitude > limit) {
      *why = DropReason::kCoordinateOutOfRange;
      return RecordStep::kBad;
    }
    *out = sign == '-' ? static_cast<int32_t>(0 - magnitude)
                       : static_cast<int32_t>(magnitude);
    if (cursor.Peek() != ',') {
      *why = WhereACommaWasDue(cursor, cursor.Peek() == '.'
                                           ? DropReason::kCoordinateFraction
                                           : DropReason::kCoordinateNotInteger);
      return RecordStep::kBad;
    }
    cursor.Advance();
    SkipSpace(cursor);
  }

  // The values: an optional sign, then digits with an optional fraction, or
  // a fraction alone, and an optional exponent. Not "inf", "nan" or hex.
  LongDecimal longDecimal;  // for values of more than 19 significant digits
  for (int c = 0; c < kValueCount; ++c) {
    if (c > 0) {
      if (cursor.Peek() != ',') {
        *why = WhereACommaWasDue(cursor, DropReason::kValueNotNumber);
        return RecordStep::kBad;
      }
      cursor.Advance();
      SkipSpace(cursor);
    }
    const char sign = cursor.Peek();
    if (sign == '-' || sign == '+') cursor.Advance();
    if (!IsDigit(cursor.Peek()) &&
        !(cursor.Peek() == '.' && IsDigit(cursor.PeekAhead(1)))) {
      *why = DropReason::kValueNotNumber;
      return RecordStep::kBad;
    }
    DecimalDigits digits;
    cursor.While([](char b) { return b == '0'; });  // leading zeros
    cursor.While([&](char b) {
      const uint32_t d = DigitValue(b);
      if (d >= 10) return false;
      digits.AddIntegerDigit(d, &longDecimal);
      return true;
    });
    if (cursor.Peek() == '.') {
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
        digits.AddFractionDigit(d, &longDecimal);
        return true;
      });
    }
    // An exponent only when digits follow; else the number ends at the e.
    int64_t written = 0;
    if ((cursor.Peek() | 0x20) == 'e') {
      const char after = cursor.PeekAhead(1);
      const bool hasSign = after == '-' || after == '+';
      if (IsDigit(hasSign ? cursor.PeekAhead(2) : after)) {
        cursor.Advance();
        if (hasSign) cursor.Advance();
        cursor.While([&](char b) {
          const uint32_t d = DigitValue(b);
          if (d >= 10) return false;
          if (written < kExponentLimit) written = written * 10 + static_cast<int64_t>(d);
          return true;
        });
        if (after == '-') written = -written;
      }
    }
    const double value = digits.Value(written, longDecimal);
    fields->v[c] = sign == '-' ? -value : value;
  }
  // A NUL byte of the data is no end: only the end of the data is.
  const char after = cursor.Peek();
  if (!IsSpace(after) && !cursor.AtEnd()) {
    *why = after == ',' || after == ';' ? DropReason::kTooManyFields
                                        : DropReason::kValueNotNumber;
    return RecordStep::kBad;
  }
  return RecordStep::kRecord;
}

}  // namespace record_parser_internal

template <int kValueCount, class ByteSource>
RecordStep ParseRecord(ByteSource& source, Fields* fields, int64_t* start,
                       DropReason* why) {
  using record_parser_internal::BufferCursor;
  using record_parser_internal::ParseRecordAt;
  using record_parser_internal::StreamCursor;
  // Nearly every record lies whole in the buffer: it is read without a
  // thought of refilling. One that runs into the end of the buffer is read
  // again from its start, across pieces. Either way a byte is read at most
  // twice.
  {
    BufferCursor<ByteSource> cursor(source);
    const RecordStep step = ParseRecordAt<kValueCount>(cursor, fields, start, why);
    if (!cursor.ranOut()) {
      cursor.Commit();
      return step;
    }
  }
  StreamCursor<ByteSource> cursor(source);
  return ParseRecordAt<kValueCount>(cursor, fields, start, why);
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_RECORD_PARSER_H_
