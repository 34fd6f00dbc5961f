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
// to its decimal text, as the C library's strtod gives it. ParseRecord
// reads values with the grammar it shares with grid text (decimal.h);
// ParseCommonLine writes out its own loops for the common shape, where a
// shared helper costs the colour lines 2-3%.
//
// Internal to the engine: included by sample_reader.cc.
#ifndef PLOTMERE_ENGINE_READING_RECORD_PARSER_H_
#define PLOTMERE_ENGINE_READING_RECORD_PARSER_H_

#include <stddef.h>
#include <stdint.h>

#include "engine/reading/block_source.h"  // Span
#include "engine/reading/decimal.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

/// The numbers of one record.
struct Fields {
  int32_t x = 0, y = 0;
  double v[3] = {0, 0, 0};
  /// A three-channel record's bytes, ChannelByte of each value: set by
  /// ParseCommonLine<3>, which leaves v[1] and v[2] unset; after
  /// ParseRecord the reader sets them from v.
  uint8_t bytes[3] = {0, 0, 0};
};

inline bool IsSpace(char c) {
  // The C locale's whitespace: blank, \t, \n, \v, \f, \r.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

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
    const uint64_t whole = mantissa;  // the integer digits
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
    if (kValueCount == 3) {
      // A channel's byte is its integer digits, clipped (0 for any sign):
      // ChannelByte of the double, without the division. The double
      // m / 10^k never rounds up to the next integer N here: it would take
      // N - m / 10^k, at least 10^-k, to be within half a step of the
      // doubles below N, at most N 2^-53, so N 10^k within one part in
      // 2^53 of 2^53 itself, and with m at most 2^53 and N at most 256 no
      // N 10^k is.
      fields->bytes[c] = static_cast<uint8_t>(
          negative != 0 ? 0 : whole < 255 ? whole : 255);
    }
    // Only the first value is wanted as a double (a colour's for the
    // bounds).
    if (c == 0) {
      // The sign goes onto the integer, without a branch: signs that vary
      // at random from line to line would defeat the branch predictor. The
      // division rounds alike on both sides of zero, so (-m) / p is
      // -(m / p); only a zero needs its sign put back, as -0.
      const int64_t signedMantissa =
          static_cast<int64_t>((mantissa ^ (0 - negative)) + negative);
      double value =
          static_cast<double>(signedMantissa) / kExactPowersOfTen[fraction];
      if (mantissa == 0 && negative != 0) value = -0.0;
      fields->v[c] = value;
    }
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

// x or y: an optional sign and decimal digits, within 32 bits, and the comma
// after it; then whitespace. On failure returns false and sets *why.
template <class C>
PLOTMERE_ALWAYS_INLINE bool ParseCoordinate(C& cursor, int32_t* out,
                                            DropReason* why) {
  const char sign = cursor.Peek();
  if (sign == '-' || sign == '+') cursor.Advance();
  if (!IsDigit(cursor.Peek())) {
    *why = cursor.Peek() == '.' ? DropReason::kCoordinateFraction
                                : DropReason::kCoordinateNotInteger;
    return false;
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
    return false;
  }
  *out = sign == '-' ? static_cast<int32_t>(0 - magnitude)
                     : static_cast<int32_t>(magnitude);
  if (cursor.Peek() != ',') {
    *why = WhereACommaWasDue(cursor, cursor.Peek() == '.'
                                         ? DropReason::kCoordinateFraction
                                         : DropReason::kCoordinateNotInteger);
    return false;
  }
  cursor.Advance();
  SkipSpace(cursor);
  return true;
}

// A value: an optional sign, then digits with an optional fraction, or a
// fraction alone, and an optional exponent (decimal.h). Not "inf", "nan" or
// hex. On failure returns false and sets *why.
template <class C>
PLOTMERE_ALWAYS_INLINE bool ParseValue(C& cursor, double* out,
                                       LongDecimal* longer, DropReason* why) {
  const char sign = cursor.Peek();
  if (sign == '-' || sign == '+') cursor.Advance();
  if (!IsDigit(cursor.Peek()) &&
      !(cursor.Peek() == '.' && IsDigit(cursor.PeekAhead(1)))) {
    *why = DropReason::kValueNotNumber;
    return false;
  }
  const double value = ReadDecimal<false>(cursor, longer);
  *out = sign == '-' ? -value : value;
  return true;
}

template <int kValueCount, class C>
RecordStep ParseRecordAt(C& cursor, Fields* fields, int64_t* start,
                         DropReason* why) {
  SkipSpace(cursor);
  if (cursor.AtEnd()) return RecordStep::kEnd;
  *start = cursor.Offset();
  if (!ParseCoordinate(cursor, &fields->x, why) ||
      !ParseCoordinate(cursor, &fields->y, why)) {
    return RecordStep::kBad;
  }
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
    if (!ParseValue(cursor, &fields->v[c], &longDecimal, why)) {
      return RecordStep::kBad;
    }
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
    const RecordStep step =
        ParseRecordAt<kValueCount>(cursor, fields, start, why);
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
