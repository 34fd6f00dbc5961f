// Which fields of grid text hold the coordinates and the value (or colour),
// when the user says so instead of the reader finding them: a point list
// "id x y z" read by its second, third and fourth field, or a table
// "x y z1 z2 z3" by the names x, y and z1 of its header.
//
// A column is chosen by its 1-based field number or by a name of the header
// line, matched as the reader matches the names it knows (in any case,
// quoted or not: FindHeaderColumn in grid_text_layout.h). With a choice the
// header is the last line before the first data line that begins with a
// name, so that title lines above it do not hide it; once a header names a
// chosen column, lines after it are data lines, also those that begin with
// a name ("P1 440720 3751290 107"). The first data line is the first line that
// holds every chosen field as a number under some separator (the same
// separators, in the same order, as without a choice); every data line
// after it must hold every chosen field, and may have more.
#ifndef PLOTMERE_ENGINE_READING_COLUMN_CHOICE_H_
#define PLOTMERE_ENGINE_READING_COLUMN_CHOICE_H_

#include <stddef.h>

#include <array>
#include <string>
#include <string_view>

namespace plotmere {

struct TextLayout;

/// The columns chosen: x, y, then the value, or red, green and blue.
struct ColumnChoice {
  /// 0: no choice, the reader finds the columns; 3 or 5 columns chosen.
  int count = 0;
  /// Per column its name in the header, or empty when chosen by number.
  std::array<std::string, 5> names;
  /// Per column its 1-based field number, or 0 when chosen by name.
  int numbers[5] = {0, 0, 0, 0, 0};

  /// The name of `column` (0 ... 4), or empty.
  const std::string& name(int column) const {
    return names[static_cast<size_t>(column)];
  }
  /// The column as the user gave it ("4", "z1"), for messages.
  std::string Spelling(int column) const;
};

/// Reads "X,Y,V" or "X,Y,R,G,B", each a field number from 1 or a name (no
/// blanks around it, no comma in it). On success returns true and sets
/// *choice. On failure (another count, an empty item, a number 0 or beyond
/// 2^31) returns false, *choice untouched.
bool ParseColumnChoice(const std::string& text, ColumnChoice* choice);

/// How a line fared under a column choice.
enum class ChosenLayout {
  kFound,         ///< a data line: *layout set
  kNotNumbers,    ///< a chosen field is no number: not a data line
  kBeyondLine,    ///< the line has too few fields for a chosen number
  kNameNotFound,  ///< a chosen name is in no header (or there is none)
};

/// Tries `line` as the first data line under `choice`, the names looked up
/// in `header` (empty: none) split as the line is: the first separator
/// under which it holds every chosen field as a number (x and y finite)
/// gives the layout. Otherwise tells why, with *badColumn the column (0 ...
/// 4) that failed, from the first separator that splits the line into
/// several fields.
/// REQUIRES: choice.count is 3 or 5.
ChosenLayout DetectChosenLayout(std::string_view line, std::string_view header,
                                const ColumnChoice& choice, TextLayout* layout,
                                int* badColumn);

/// Whether `header`, split by any of the separators a data line may use,
/// names a column of `choice`.
bool HeaderNamesAny(std::string_view header, const ColumnChoice& choice);

/// The first chosen column (0 ... 4) that a line of `fieldCount` fields does
/// not hold under `layout` from DetectChosenLayout, or -1 when it holds all.
int ColumnBeyond(const TextLayout& layout, size_t fieldCount);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_COLUMN_CHOICE_H_
