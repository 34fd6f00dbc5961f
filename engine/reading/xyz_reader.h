// The reader of grid text, for plotmere-cli --xyz: what grid exports look
// like rather than our own x,y,value lines.
//
//  - Fields are separated by blanks or tabs, by commas, or by semicolons;
//    with semicolons (or blanks) a decimal comma is read too ("0,5;1;100").
//    The separator is found from the first data line.
//  - A header line naming the columns picks which is which ("Y X Z",
//    "lon;lat;value"); otherwise they are x, y, value, or x, y, red, green,
//    blue in a line of five fields. Further columns are left alone.
//  - Lines end at LF, CR LF or a lone CR. Blank lines and comment lines
//    (starting with "#") are skipped.
//  - Coordinates are decimal numbers on a regular grid (grid_lines.h): each
//    record goes to the pixel of its grid line, and the picture covers the
//    grid from its first line to its last, the smallest y at the bottom.
//    Where the coordinates of an axis allow a fine grid and a coarse one
//    (jitter as coarse as a thousandth of a small grid's extent), the
//    coarsest grid is taken that puts no two records on one node that the
//    finest keeps apart.
//  - A value of "nan" marks a grid node without a value: it helps to find
//    the grid, and its pixel is left as no record reaches it.
//
// The records fill the same SampleSet as the strict reader's, with xs and
// ys holding pixel columns and rows (minX = minY = 0), so that the fill, the
// size check and the writer are shared. The reader keeps no coordinates per
// record beyond that: while reading, xs and ys hold the number of the
// record's x and y among the file's distinct coordinates, which become
// columns and rows once the grid is found.
#ifndef PLOTMERE_ENGINE_READING_XYZ_READER_H_
#define PLOTMERE_ENGINE_READING_XYZ_READER_H_

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/reading/column_choice.h"
#include "engine/reading/coordinate_table.h"  // kMaxDistinctCoordinates
#include "engine/reading/sample_set.h"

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

/// Reads one number of grid text: an optional sign, digits with an optional
/// fraction after a point (or a comma, with `decimalComma`), or a fraction
/// alone, and an optional exponent; or "nan" in any case, which gives a NaN.
/// The number is rounded to the nearest double as the strict reader rounds
/// it, the same in every locale; beyond the double range it gives an
/// infinity, too small for it 0.
/// On success returns true and sets *value. On failure (anything else:
/// "inf", hex, blanks, an empty field) returns false.
bool ParseGridNumber(std::string_view text, bool decimalComma, double* value);

/// Splits `line` at `separator` into *fields, each without the blanks and
/// tabs around it; a line of blanks alone has no fields.
void SplitFields(std::string_view line, Separator separator,
                 std::vector<std::string_view>* fields);

/// Finds the layout from the first data line: the first of semicolons
/// (decimal comma allowed), commas, blanks, and blanks with decimal commas
/// under which the line splits into three or more fields, x and y numbers
/// and the rest numbers or "nan". The columns are x, y, value, or x, y,
/// red, green, blue for five fields.
/// On success returns true and sets *layout. On failure (no separator reads
/// the line so) returns false.
bool DetectLayout(std::string_view line, TextLayout* layout);

/// Takes the column names of `header` (split as the data lines are), in any
/// case and with quotes around them or not: x, lon, long, longitude, east,
/// easting for x; y, lat, latitude, north, northing for y; red, green, blue
/// (or r, g, b) for colours; z, value, val, alt, altitude, height,
/// elevation, elev, depth for the value. Without a name for the value, it
/// is the first other column (or the three other columns, in a line of
/// five fields). A header without names for both x and y, or of another
/// number of fields than the data, changes nothing.
/// REQUIRES: `layout` from DetectLayout.
void ApplyHeader(std::string_view header, TextLayout* layout);

/// Reads the grid text of `set->file` into the set: the records, with xs
/// and ys as columns and rows of the grid, width and height the number of
/// grid lines (minX = minY = 0), the value range and count as the strict
/// reader leaves them, threeChannel, and the notes (dropped lines, the
/// first of them and why, more records than the capacity). A line ends at
/// LF, CR LF or a lone CR (classic Mac OS text), and line numbers count
/// each; as ReadSamples reads its stream, a Ctrl-Z byte ends the data and a
/// UTF-8 byte-order mark at the start is skipped. Lines that are no record
/// of the layout are dropped and counted.
///
/// A grid wider or higher than kMaxPictureSide lines (or with more than
/// kMaxDistinctCoordinates distinct x or y) leaves a width or height above
/// kMaxPictureSide, which the batch's size check refuses; the records'
/// columns and rows are then not set.
///
/// REQUIRES: the arrays allocated; the per-file fields reset (ResetForFile);
/// `set->file` open for reading in binary mode, at its start.
/// On success returns kOk. On failure returns kCannotRead (a read error of
/// the stream), or kOffGrid with *offGridLine the first line (1-based) of a
/// record more than kGridTolerance of a step off its grid line.
ReadStatus ReadXyz(SampleSet* set, int64_t* offGridLine);

/// ReadXyz, reading at most `capacity` records (1 ... kSampleCapacity).
/// Tests use a small capacity to reach it with a few lines.
ReadStatus ReadXyz(SampleSet* set, int64_t* offGridLine, int32_t capacity);

/// ReadXyz with the columns of `columns` (none when its count is 0); *line
/// as *offGridLine. A chosen name that no header line holds, or a data line
/// without a chosen field, gives kNoSuchColumn with *line the line
/// concerned (the header's for a name, the first data line's without a
/// header) and *badColumn the column (0 ... 4) of `columns`.
ReadStatus ReadXyz(SampleSet* set, int64_t* line, int32_t capacity,
                   const ColumnChoice& columns, int* badColumn);

/// Opens `path` in binary mode, resets the per-file fields, reads it with
/// ReadXyz and closes it. On failure returns kCannotOpen or kCannotRead
/// with *systemError set where the system gave its words, or kOffGrid with
/// *offGridLine set.
ReadStatus ReadXyzFile(const std::string& path, SampleSet* set,
                       std::string* systemError, int64_t* offGridLine);

/// The same with the columns of `columns` (ReadXyz above).
ReadStatus ReadXyzFile(const std::string& path, SampleSet* set,
                       const ColumnChoice& columns, std::string* systemError,
                       int64_t* line, int* badColumn);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_XYZ_READER_H_
