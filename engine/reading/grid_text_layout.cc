// The layout of grid text's lines: separators, columns, header names, and
// the numbers of its fields.
#include "engine/reading/grid_text_layout.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <limits>

#include "engine/reading/decimal.h"

namespace plotmere {

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool HasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsLetter);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view HeaderName(std::string_view field) {
  if (field.size() >= 2 && (field.front() == '"' || field.front() == '\'') &&
      field.back() == field.front()) {
    return TrimBlanks(field.substr(1, field.size() - 2));
  }
  return field;
}

int FindHeaderColumn(const std::vector<std::string_view>& header,
                     std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i) {
    if (SameName(HeaderName(header[i]), name)) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// A cursor over one field of a line, not NUL-terminated: what ReadDecimal
// needs of a cursor (decimal.h).
class TextCursor {
 public:
  explicit TextCursor(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()) {}

  // The byte at the cursor; '\0' at the end.
  char Peek() const { return p_ < end_ ? *p_ : '\0'; }
  // The byte k after the cursor; '\0' past the end.
  char PeekAhead(int k) const { return end_ - p_ > k ? p_[k] : '\0'; }
  void Advance() { ++p_; }
  bool AtEnd() const { return p_ == end_; }
  // Moves on while step(byte) is true.
  template <class Step>
  void While(Step step) {
    while (p_ < end_ && step(*p_)) ++p_;
  }

 private:
  const char* p_;
  const char* end_;
};

// The common shape of a number, read in one pass from `p` (before `end`):
// digits, optionally a point (or, with `decimalComma`, a comma) and more
// digits, at least one digit and at most 19 in all, their integer at most
// 2^53. ReadDecimal reads such a text to the same integer and power of
// ten, and so to the same double: one division of two exact doubles.
// Returns where the shape stops, or null, having set nothing, where it
// does not hold.
const char* ScanPlainDecimal(const char* p, const char* end, bool decimalComma,
                             double* value) {
  const char* const start = p;
  uint64_t mantissa = 0;  // may wrap past 19 digits, which are refused
  uint32_t d;
  for (; p < end && (d = DigitValue(*p)) < 10; ++p) {
    mantissa = mantissa * 10 + d;
  }
  const ptrdiff_t whole = p - start;
  ptrdiff_t fraction = 0;
  if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
    const char* const first = ++p;
    for (; p < end && (d = DigitValue(*p)) < 10; ++p) {
      mantissa = mantissa * 10 + d;
    }
    fraction = p - first;
  }
  if (whole + fraction == 0 || whole + fraction > 19 ||
      mantissa > (uint64_t{1} << 53)) {
    return nullptr;
  }
  *value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
  return p;
}

// A whole text of that shape, no exponent after it. Returns false, having
// set nothing, for a text of any other shape.
bool ReadPlainDecimal(std::string_view text, bool decimalComma, double* value) {
  const char* const end = text.data() + text.size();
  double v;
  if (ScanPlainDecimal(text.data(), end, decimalComma, &v) != end) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseGridNumber(std::string_view text, bool decimalComma, double* value) {
  if (text.empty()) return false;
  const bool negative = text[0] == '-';
  std::string_view rest = text;
  if (text[0] == '-' || text[0] == '+') rest.remove_prefix(1);
  double plain;
  if (ReadPlainDecimal(rest, decimalComma, &plain)) {
    *value = negative ? -plain : plain;
    return true;
  }
  if (SameName(rest, "nan")) {
    *value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }

  // The grammar of the strict reader's values (decimal.h), so that the same
  // text gives the same double in both readers.
  if (!StartsDecimal(rest.empty() ? '\0' : rest[0],
                     rest.size() < 2 ? '\0' : rest[1], decimalComma)) {
    return false;
  }
  TextCursor cursor(rest);
  LongDecimal longDecimal;
  const double magnitude = decimalComma
                               ? ReadDecimal<true>(cursor, &longDecimal)
                               : ReadDecimal<false>(cursor, &longDecimal);
  if (!cursor.AtEnd()) return false;
  *value = negative ? -magnitude : magnitude;
  return true;
}

bool ReadThreePlainNumbers(std::string_view line, bool decimalComma,
                           double numbers[3]) {
  const char* p = line.data();
  const char* const end = p + line.size();
  double read[3];
  for (double& number : read) {
    while (p < end && IsBlank(*p)) ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    p = ScanPlainDecimal(p, end, decimalComma, &number);
    // The field must end with the number.
    if (p == nullptr || (p < end && !IsBlank(*p))) return false;
    if (negative) number = -number;
  }
  while (p < end && IsBlank(*p)) ++p;
  if (p != end) return false;
  for (int k = 0; k < 3; ++k) numbers[k] = read[k];
  return true;
}

void SplitFields(std::string_view line, Separator separator,
                 std::vector<std::string_view>* fields) {
  fields->clear();
  line = TrimBlanks(line);
  if (line.empty()) return;
  if (separator == Separator::kBlanks) {
    size_t i = 0;
    while (i < line.size()) {
      const size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      fields->push_back(line.substr(start, i - start));
      while (i < line.size() && IsBlank(line[i])) ++i;
    }
    return;
  }
  const char mark = separator == Separator::kComma ? ',' : ';';
  for (;;) {
    const size_t at = line.find(mark);
    fields->push_back(TrimBlanks(line.substr(0, at)));
    if (at == std::string_view::npos) return;
    line.remove_prefix(at + 1);
  }
}

bool DetectLayout(std::string_view line, TextLayout* layout) {
  std::vector<std::string_view> fields;
  for (const FieldReading& candidate : kFieldReadings) {
    SplitFields(line, candidate.separator, &fields);
    if (fields.size() < 3) continue;
    const size_t numbers = fields.size() == 5 ? 5 : 3;
    bool ok = true;
    for (size_t f = 0; f < numbers && ok; ++f) {
      double v = 0;
      ok = ParseGridNumber(fields[f], candidate.decimalComma, &v) &&
           (f >= 2 || isfinite(v));
    }
    if (!ok) continue;
    *layout = TextLayout();
    layout->separator = candidate.separator;
    layout->decimalComma = candidate.decimalComma;
    layout->fieldCount = static_cast<int>(fields.size());
    layout->threeChannel = fields.size() == 5;
    return true;
  }
  return false;
}

namespace {

enum class Column { kOther, kX, kY, kValue, kRed, kGreen, kBlue };
constexpr int kColumnKinds = 7;

// The kind of column a header's field stands for, in any case, with quotes
// around its name or not.
Column ColumnNamed(std::string_view field) {
  static const struct {
    const char* name;
    Column column;
  } kNames[] = {
      {"x", Column::kX},          {"lon", Column::kX},
      {"long", Column::kX},       {"longitude", Column::kX},
      {"east", Column::kX},       {"easting", Column::kX},
      {"y", Column::kY},          {"lat", Column::kY},
      {"latitude", Column::kY},   {"north", Column::kY},
      {"northing", Column::kY},   {"z", Column::kValue},
      {"value", Column::kValue},  {"val", Column::kValue},
      {"alt", Column::kValue},    {"altitude", Column::kValue},
      {"height", Column::kValue}, {"elevation", Column::kValue},
      {"elev", Column::kValue},   {"depth", Column::kValue},
      {"r", Column::kRed},        {"red", Column::kRed},
      {"g", Column::kGreen},      {"green", Column::kGreen},
      {"b", Column::kBlue},       {"blue", Column::kBlue},
  };
  const std::string_view name = HeaderName(field);
  for (const auto& known : kNames) {
    if (SameName(name, known.name)) return known.column;
  }
  return Column::kOther;
}

// The value columns when the header names x and y but no value or colour:
// the other columns in their order.
void TakeOtherColumns(int x, int y, TextLayout* layout) {
  int others[3] = {-1, -1, -1};
  int n = 0;
  for (int i = 0; i < layout->fieldCount && n < 3; ++i) {
    if (i != x && i != y) others[n++] = i;
  }
  layout->threeChannel = layout->fieldCount == 5;
  for (int c = 0; c < 3; ++c) layout->valueFields[c] = others[c];
}

}  // namespace

void ApplyHeader(std::string_view header, TextLayout* layout) {
  std::vector<std::string_view> names;
  SplitFields(header, layout->separator, &names);
  if (static_cast<int>(names.size()) != layout->fieldCount) return;

  // The first column of each kind.
  int found[kColumnKinds] = {-1, -1, -1, -1, -1, -1, -1};
  for (size_t i = 0; i < names.size(); ++i) {
    int& column = found[static_cast<int>(ColumnNamed(names[i]))];
    if (column < 0) column = static_cast<int>(i);
  }
  auto first = [&](Column kind) { return found[static_cast<int>(kind)]; };
  const int x = first(Column::kX);
  const int y = first(Column::kY);
  if (x < 0 || y < 0) return;
  layout->xField = x;
  layout->yField = y;
  const int red = first(Column::kRed);
  const int green = first(Column::kGreen);
  const int blue = first(Column::kBlue);
  if (red >= 0 && green >= 0 && blue >= 0) {
    layout->threeChannel = true;
    layout->valueFields[0] = red;
    layout->valueFields[1] = green;
    layout->valueFields[2] = blue;
  } else if (first(Column::kValue) >= 0) {
    layout->threeChannel = false;
    layout->valueFields[0] = first(Column::kValue);
  } else {
    TakeOtherColumns(x, y, layout);
  }
}

}  // namespace plotmere
