// The layout of grid text's lines (grid_text_reader.h): how fields are
// separated, which column is which, what a header names, and how a field
// reads as a number.
#ifndef PLOTMERE_ENGINE_READING_GRID_TEXT_LAYOUT_H_
#define PLOTMERE_ENGINE_READING_GRID_TEXT_LAYOUT_H_

#include <stdint.h>

#include <string_view>
#include <vector>

namespace plotmere {

/// How the fields of a line are separated.
enum class Separator : uint8_t {
  kBlanks,     ///< runs of blanks and tabs
  kComma,      ///< commas, with blanks around the fields allowed
  kSemicolon,  ///< semicolons, with blanks around the fields allowed
};

/// How the lines of one grid text file are laid out.
struct TextLayout {
  Separator separator = Separator::kBlanks;
  /// A decimal comma is read as a decimal point ("0,5" is 0.5).
  bool decimalComma = false;
  /// Fields on each data line.
  int fieldCount = 0;
  int xField = 0;
  int yField = 1;
  /// The value, or red, green and blue.
  int valueFields[3] = {2, 3, 4};
  bool threeChannel = false;
};

/// One way to read the fields of a line: the separator, and whether a
/// decimal comma is read.
struct FieldReading {
  Separator separator;
  bool decimalComma;
};

/// The ways a data line may be read, in the order they are tried:
/// semicolons (decimal comma allowed), commas, blanks, blanks with decimal
/// commas.
inline constexpr FieldReading kFieldReadings[] = {
    {Separator::kSemicolon, true},
    {Separator::kComma, false},
    {Separator::kBlanks, false},
    {Separator::kBlanks, true},
};

/// Reads one number of grid text: an optional sign, digits with an optional
/// fraction after a point (or a comma, with `decimalComma`), or a fraction
/// alone, and an optional exponent; or "nan" in any case, which gives a NaN.
/// The number is rounded to the nearest double as the strict reader rounds
/// it, the same in every locale; beyond the double range it gives an
/// infinity, too small for it 0.
/// On success returns true and sets *value. On failure (anything else:
/// "inf", hex, blanks, an empty field) returns false.
bool ParseGridNumber(std::string_view text, bool decimalComma, double* value);

/// A line of three numbers between blanks, each of the common shape (an
/// optional sign, digits with an optional point and more digits, 19 digits
/// at most, no exponent), read in one pass: where it returns true, numbers
/// hold what SplitFields (Separator::kBlanks) and ParseGridNumber give for
/// the line's three fields. False, with nothing set, for any other line.
bool ReadThreePlainNumbers(std::string_view line, bool decimalComma,
                           double numbers[3]);

/// Splits `line` at `separator` into *fields, each without the blanks and
/// tabs around it; a line of blanks alone has no fields.
void SplitFields(std::string_view line, Separator separator,
                 std::vector<std::string_view>* fields);

/// Finds the layout from the first data line: the first of kFieldReadings
/// under which the line splits into three or more fields, x and y numbers
/// and the rest numbers or "nan". The columns are x, y, value, or x, y,
/// red, green, blue for five fields.
/// On success returns true and sets *layout. On failure (no separator reads
/// the line so) returns false.
bool DetectLayout(std::string_view line, TextLayout* layout);

/// A field of a header as a name: without the quotes (" or ') around it and
/// the blanks inside them.
std::string_view HeaderName(std::string_view field);

/// Whether `a` and `b` are the same, ASCII letters in any case.
bool SameName(std::string_view a, std::string_view b);

/// The index of the first field of `header` (a header line split into its
/// fields) whose HeaderName is `name` in any case, or -1.
int FindHeaderColumn(const std::vector<std::string_view>& header,
                     std::string_view name);

/// Takes the column names of `header` (split as the data lines are), in any
/// case and with quotes around them or not (HeaderName): x, lon, long,
/// longitude, east, easting for x; y, lat, latitude, north, northing for y;
/// red, green, blue (or r, g, b) for colours; z, value, val, alt, altitude,
/// height, elevation, elev, depth for the value. Without a name for the value,
/// it is the first other column (or the three other columns, in a line of five
/// fields). A header without names for both x and y, or of another number of
/// fields than the data, changes nothing.
/// REQUIRES: `layout` from DetectLayout.
void ApplyHeader(std::string_view header, TextLayout* layout);

/// Whether `c` is a blank, tab, CR, vertical tab or form feed.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

/// `text` without the IsBlank bytes around it.
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

/// Whether `text` holds an ASCII letter.
bool HasLetter(std::string_view text);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_GRID_TEXT_LAYOUT_H_
