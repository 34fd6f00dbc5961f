// The grid text reader. It reads line by line through a block buffer of its
// own, splits each line into fields and reads the numbers as the strict
// reader does (record_parser.h), the same in every locale. The distinct
// coordinates of each axis are kept in a hash table (coordinate_table.h), and
// each record holds only their numbers; once the file is read, the grid lines
// are found from the distinct coordinates (grid_lines.h), the records choose
// between a fine grid and a coarse one where an axis allows both, and the
// numbers become columns and rows. So a file of 16,777,216 records needs no
// memory beyond the arrays the strict reader fills.
#include "engine/reading/xyz_reader.h"

#include <errno.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "engine/reading/coordinate_table.h"
#include "engine/reading/grid_lines.h"
#include "engine/reading/record_parser.h"

namespace plotmere {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kBlockSize = 1 << 20;
// A longer line is no record of grid text; it is dropped unread.
constexpr size_t kMaxLineLength = size_t{64} * 1024;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsLetter);
}

bool EqualsLowerCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

// The lines of a stream in binary mode: a line ends at LF, CR LF or a lone
// CR (classic Mac OS text), a Ctrl-Z byte ends the data, as Windows text
// mode reads it. A UTF-8 byte-order mark at the start is skipped. The next
// LF and the next CR are each searched for once per block, not once per
// line, so that a file of one kind of line end is not scanned over and
// over for the other.
class LineReader {
 public:
  explicit LineReader(FILE* file)
      : file_(file), buffer_(kBlockSize + kMaxLineLength) {}

  /// The next line, without its line end. A line longer than
  /// kMaxLineLength is skipped and given as empty with *tooLong set.
  /// Returns false at the end of the data.
  bool Next(std::string_view* line, bool* tooLong) {
    *tooLong = false;
    if (!started_) {
      started_ = true;
      while (end_ < 3 && Refill()) {
      }
      if (end_ >= 3 && memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) p_ = 3;
    }
    SkipLineFeedAfterCr();
    for (;;) {
      char* const begin = buffer_.data() + p_;
      const size_t stop = NextLineEnd();
      if (stop < end_) {
        *line = std::string_view(begin, stop - p_);
        EndLineAt(stop);
        return true;
      }
      if (eof_) {
        if (p_ == end_) return false;
        *line = std::string_view(begin, end_ - p_);
        p_ = end_;
        ++number_;
        return true;
      }
      if (end_ - p_ >= kMaxLineLength) {
        ++number_;
        *tooLong = true;
        *line = std::string_view();
        SkipPastLineEnd();
        return true;
      }
      Refill();
    }
  }

  /// The number of the line Next gave last, from 1.
  int64_t lineNumber() const { return number_; }
  bool failed() const { return failed_; }

 private:
  // Where the next c at or after p_ is, or end_ when there is none;
  // *at keeps the answer for the lines after.
  size_t Find(char c, size_t* at) {
    if (!atValid_ || *at < p_) {
      const void* hit = memchr(buffer_.data() + p_, c, end_ - p_);
      *at = hit == nullptr ? end_
                           : static_cast<size_t>(static_cast<const char*>(hit) -
                                                 buffer_.data());
    }
    return *at;
  }

  size_t NextLineEnd() {
    const size_t lf = Find('\n', &lf_);
    const size_t cr = Find('\r', &cr_);
    atValid_ = true;
    return std::min(lf, cr);
  }

  // Ends the line at the line end at `stop`: an LF, or a CR with or without
  // an LF after it (which may come only with the next block).
  void EndLineAt(size_t stop) {
    ++number_;
    p_ = stop + 1;
    afterCr_ = buffer_[stop] == '\r';
  }

  void SkipLineFeedAfterCr() {
    if (!afterCr_) return;
    afterCr_ = false;
    if (p_ == end_) Refill();
    if (p_ < end_ && buffer_[p_] == '\n') ++p_;
  }

  // Keeps the bytes from p_ on and reads more after them. Returns false when
  // nothing more came.
  bool Refill() {
    if (eof_) return false;
    memmove(buffer_.data(), buffer_.data() + p_, end_ - p_);
    end_ -= p_;
    p_ = 0;
    atValid_ = false;  // the line ends found move, and new bytes come
    lf_ = cr_ = 0;
    const size_t want = std::min(kBlockSize, buffer_.size() - end_);
    const size_t n = fread(buffer_.data() + end_, 1, want, file_);
    if (n == 0) {
      eof_ = true;
      failed_ = ferror(file_) != 0;
      return false;
    }
    char* const fresh = buffer_.data() + end_;
    if (void* stop = memchr(fresh, kCtrlZ, n)) {
      end_ += static_cast<size_t>(static_cast<char*>(stop) - fresh);
      eof_ = true;
    } else {
      end_ += n;
    }
    return true;
  }

  void SkipPastLineEnd() {
    for (;;) {
      const size_t stop = NextLineEnd();
      if (stop < end_) {
        p_ = stop + 1;
        afterCr_ = buffer_[stop] == '\r';
        return;
      }
      p_ = end_;
      if (!Refill()) return;
    }
  }

  FILE* file_;
  std::vector<char> buffer_;
  size_t p_ = 0;    // where the next line begins
  size_t end_ = 0;  // the end of the data in the buffer
  // The next LF and CR at or after p_ (end_: none before end_), valid while
  // atValid_ and no refill came between.
  size_t lf_ = 0;
  size_t cr_ = 0;
  bool atValid_ = false;
  bool afterCr_ = false;  // the last line ended at a CR: an LF may follow
  bool started_ = false;
  bool eof_ = false;
  bool failed_ = false;
  int64_t number_ = 0;
};

// The grids that one axis allows, finest first, each with the line of every
// coordinate number (-1 for those off the grid); or one grid that failed.
struct AxisGrids {
  std::vector<GridLines> grids;
  std::vector<std::vector<int32_t>> lineOf;
};

AxisGrids FindAxisGrids(const CoordinateTable& table) {
  const std::vector<double>& values = table.values();
  std::vector<int32_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return values[static_cast<size_t>(a)] < values[static_cast<size_t>(b)];
  });
  std::vector<double> sorted(values.size());
  for (size_t i = 0; i < order.size(); ++i) {
    sorted[i] = values[static_cast<size_t>(order[i])];
  }
  AxisGrids axis;
  axis.grids = FindGridLines(sorted, kMaxPictureSide);
  for (const GridLines& grid : axis.grids) {
    std::vector<int32_t> lineOf;
    if (!grid.line.empty()) {
      lineOf.resize(values.size());
      for (size_t i = 0; i < order.size(); ++i) {
        lineOf[static_cast<size_t>(order[i])] = grid.line[i];
      }
    }
    axis.lineOf.push_back(std::move(lineOf));
  }
  return axis;
}

// The first line on which a coordinate off the grid stands, or INT64_MAX.
int64_t FirstLineOffGrid(const CoordinateTable& table, const AxisGrids& axis) {
  int64_t first = INT64_MAX;
  if (axis.grids[0].status != GridLines::Status::kOffGrid) return first;
  for (size_t id = 0; id < axis.lineOf[0].size(); ++id) {
    if (axis.lineOf[0][id] < 0) first = std::min(first, table.lines()[id]);
  }
  return first;
}

// How many of the records fall on a node that an earlier record took, with
// the columns and rows of grid `gx` of the x axis and `gy` of the y axis;
// records off either grid (strays) are left out.
int64_t SharedNodes(const SampleSet& set, int32_t count, const AxisGrids& x,
                    size_t gx, const AxisGrids& y, size_t gy) {
  const auto width = static_cast<size_t>(x.grids[gx].count);
  const auto height = static_cast<size_t>(y.grids[gy].count);
  const std::vector<int32_t>& column = x.lineOf[gx];
  const std::vector<int32_t>& row = y.lineOf[gy];
  std::vector<uint64_t> taken((width * height + 63) / 64);
  int64_t shared = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t c = column[static_cast<size_t>(set.xs[i])];
    const int32_t r = row[static_cast<size_t>(set.ys[i])];
    if (c < 0 || r < 0) continue;  // a stray, off this grid
    const size_t node = static_cast<size_t>(r) * width + static_cast<size_t>(c);
    const uint64_t bit = uint64_t{1} << (node % 64);
    shared += (taken[node / 64] & bit) != 0;
    taken[node / 64] |= bit;
  }
  return shared;
}

// Where an axis allows coarser grids than its finest, those merge lines that
// may be jitter of one line (440809.969 beside 440810) or lines of their
// own close together. The records tell: two coordinates that are one line
// never both hold a record of the same row (column), as a grid has one
// record per node. So the coarsest grid is taken that puts no more records
// on a node taken already than the finest does.
size_t CoarsestGrid(const SampleSet& set, int32_t count, const AxisGrids& axis,
                    const AxisGrids& other, bool axisIsX) {
  if (axis.grids.size() <= 1 || count == 0) return 0;
  auto shared = [&](size_t g) {
    return axisIsX ? SharedNodes(set, count, axis, g, other, 0)
                   : SharedNodes(set, count, other, 0, axis, g);
  };
  const int64_t finest = shared(0);
  for (size_t g = axis.grids.size() - 1; g > 0; --g) {
    if (shared(g) == finest) return g;
  }
  return 0;
}

// Where the finest grid of an axis leaves strays off it and coarser grids
// hold them too (grid_lines.h), the records decide as between a fine grid
// and a coarse one: a coarse grid that puts no more records on a node taken
// already than the strays' grid does on the rest is the file's (a grid of
// two lines, one of them with jitter); one that does merges what the rest
// keeps apart, and the strays stay off. A single record on the strays is a
// stray record (a terminator, a zero record), never a line of the grid:
// the coarse grid needs more than one. The other axis's grid is its finest
// that holds every coordinate. Returns whether the coarse grid wins.
bool CoarseGridHoldsTheStrays(const SampleSet& set, int32_t count,
                              const AxisGrids& axis, const AxisGrids& other,
                              bool axisIsX) {
  if (axis.grids.size() < 2 || !axis.grids[0].strays) return false;
  const size_t o = other.grids.size() > 1 && other.grids[0].strays ? 1 : 0;
  if (other.grids[o].status != GridLines::Status::kOk) {
    return false;  // the file is refused all the same
  }
  const std::vector<int32_t>& line = axis.lineOf[0];
  const int32_t* ids = axisIsX ? set.xs : set.ys;
  int32_t onStrays = 0;
  for (int32_t i = 0; i < count && onStrays < 2; ++i) {
    onStrays += line[static_cast<size_t>(ids[i])] == kStrayLine;
  }
  if (onStrays < 2) return false;
  auto shared = [&](size_t g) {
    return axisIsX ? SharedNodes(set, count, axis, g, other, o)
                   : SharedNodes(set, count, other, o, axis, g);
  };
  return shared(1) <= shared(0);
}

void DropStraysGrid(AxisGrids* axis) {
  axis->grids.erase(axis->grids.begin());
  axis->lineOf.erase(axis->lineOf.begin());
}

int32_t PictureSide(const GridLines& grid) {
  if (grid.count >= INT32_MAX) return INT32_MAX;
  return std::max<int32_t>(1, static_cast<int32_t>(grid.count));
}

// Where the pixels stand: the first line and the step of each axis's grid.
void SetGridPlacement(const GridLines& x, const GridLines& y, SampleSet* set) {
  set->gridKnown = true;
  set->gridOriginX = x.origin;
  set->gridOriginY = y.origin;
  set->gridStepX = x.step;
  set->gridStepY = y.step;
}

}  // namespace

bool ParseGridNumber(std::string_view text, bool decimalComma, double* value) {
  if (text.empty()) return false;
  const bool negative = text[0] == '-';
  std::string_view rest = text;
  if (text[0] == '-' || text[0] == '+') rest.remove_prefix(1);
  if (EqualsLowerCase(rest, "nan")) {
    *value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }

  // The digits as the strict reader takes them (record_parser.h), so that
  // the same text gives the same double in both readers.
  const char* p = rest.data();
  const char* const end = p + rest.size();
  DecimalDigits digits;
  LongDecimal longDecimal;
  bool anyDigit = false;
  for (; p < end && *p == '0'; ++p) anyDigit = true;  // leading zeros
  for (; p < end && IsDigit(*p); ++p) {
    anyDigit = true;
    digits.AddIntegerDigit(DigitValue(*p), &longDecimal);
  }
  if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
    ++p;
    if (digits.significant == 0) {
      for (; p < end && *p == '0'; ++p) {
        anyDigit = true;
        digits.AddLeadingFractionZero();
      }
    }
    for (; p < end && IsDigit(*p); ++p) {
      anyDigit = true;
      digits.AddFractionDigit(DigitValue(*p), &longDecimal);
    }
  }
  if (!anyDigit) return false;
  int64_t written = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negativeExponent = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    if (p == end || !IsDigit(*p)) return false;
    for (; p < end && IsDigit(*p); ++p) {
      if (written < kExponentLimit) written = written * 10 + (*p - '0');
    }
    if (negativeExponent) written = -written;
  }
  if (p != end) return false;

  const double magnitude = digits.Value(written, longDecimal);
  *value = negative ? -magnitude : magnitude;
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
  static const struct {
    Separator separator;
    bool decimalComma;
  } kCandidates[] = {
      {Separator::kSemicolon, true},
      {Separator::kComma, false},
      {Separator::kBlanks, false},
      {Separator::kBlanks, true},
  };
  std::vector<std::string_view> fields;
  for (const auto& candidate : kCandidates) {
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

void ApplyHeader(std::string_view header, TextLayout* layout) {
  enum class Column { kOther, kX, kY, kValue, kRed, kGreen, kBlue };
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
  std::vector<std::string_view> names;
  SplitFields(header, layout->separator, &names);
  if (static_cast<int>(names.size()) != layout->fieldCount) return;

  // The first column of each kind.
  int found[7] = {-1, -1, -1, -1, -1, -1, -1};
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view name = names[i];
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
        name.back() == name.front()) {
      name = TrimBlanks(name.substr(1, name.size() - 2));
    }
    for (const auto& known : kNames) {
      if (!EqualsLowerCase(name, known.name)) continue;
      int& column = found[static_cast<int>(known.column)];
      if (column < 0) column = static_cast<int>(i);
      break;
    }
  }
  const int x = found[static_cast<int>(Column::kX)];
  const int y = found[static_cast<int>(Column::kY)];
  if (x < 0 || y < 0) return;
  layout->xField = x;
  layout->yField = y;
  const int red = found[static_cast<int>(Column::kRed)];
  const int green = found[static_cast<int>(Column::kGreen)];
  const int blue = found[static_cast<int>(Column::kBlue)];
  const int value = found[static_cast<int>(Column::kValue)];
  if (red >= 0 && green >= 0 && blue >= 0) {
    layout->threeChannel = true;
    layout->valueFields[0] = red;
    layout->valueFields[1] = green;
    layout->valueFields[2] = blue;
    return;
  }
  if (value >= 0) {
    layout->threeChannel = false;
    layout->valueFields[0] = value;
    return;
  }
  // The other columns in their order.
  int others[3] = {-1, -1, -1};
  int n = 0;
  for (int i = 0; i < layout->fieldCount && n < 3; ++i) {
    if (i != x && i != y) others[n++] = i;
  }
  layout->threeChannel = layout->fieldCount == 5;
  for (int c = 0; c < 3; ++c) layout->valueFields[c] = others[c];
}

ReadStatus ReadXyz(SampleSet* set, int64_t* offGridLine) {
  return ReadXyz(set, offGridLine, kSampleCapacity);
}

ReadStatus ReadXyz(SampleSet* set, int64_t* offGridLine, int32_t capacity) {
  int badColumn = 0;
  return ReadXyz(set, offGridLine, capacity, ColumnChoice(), &badColumn);
}

ReadStatus ReadXyz(SampleSet* set, int64_t* offGridLine, int32_t capacity,
                   const ColumnChoice& columns, int* badColumn) {
  LineReader reader(set->file);
  CoordinateTable xTable, yTable;
  TextLayout layout;
  bool haveLayout = false;
  std::string header;
  bool headerSeen = false;
  std::vector<std::string_view> fields;
  SampleBounds bounds;
  int32_t count = 0;
  bool tooManyCoordinates = false;

  auto dropAt = [&](DropReason why, int64_t line) {
    if (set->droppedLines++ == 0 || line < set->firstDroppedLine) {
      set->firstDroppedLine = line;
      set->firstDropReason = why;
    }
  };
  auto drop = [&](DropReason why) { dropAt(why, reader.lineNumber()); };
  int64_t headerLine = 0;

  std::string_view line;
  bool tooLong = false;
  while (reader.Next(&line, &tooLong)) {
    if (tooLong) {
      drop(DropReason::kTooManyFields);
      continue;
    }
    line = TrimBlanks(line);
    if (line.empty() || line[0] == '#') continue;
    if (count == capacity) {
      set->moreRecords = true;
      break;
    }
    ChosenLayout chosen = ChosenLayout::kFound;
    if (!haveLayout && columns.count > 0) {
      chosen = DetectChosenLayout(line, header, columns, &layout, badColumn);
    }
    if (!haveLayout && (columns.count > 0 ? chosen != ChosenLayout::kFound
                                          : !DetectLayout(line, &layout))) {
      // Not yet a data line: the header, when it is the first line and
      // begins with a name (with chosen columns the last such line before
      // the data); else a line dropped.
      SplitFields(line, Separator::kBlanks, &fields);
      double v = 0;
      const bool number = ParseGridNumber(fields[0], true, &v);
      const bool named = !number && HasLetter(line);
      if (named && (columns.count > 0 ||
                    (!headerSeen && set->droppedLines == 0))) {
        if (headerSeen) dropAt(DropReason::kCoordinateNotNumber, headerLine);
        header.assign(line);
        headerSeen = true;
        headerLine = reader.lineNumber();
      } else if (chosen == ChosenLayout::kBeyondLine ||
                 chosen == ChosenLayout::kNameNotFound) {
        // A name is missing from the header, where there is one.
        *offGridLine = chosen == ChosenLayout::kNameNotFound && headerSeen
                           ? headerLine
                           : reader.lineNumber();
        return ReadStatus::kNoSuchColumn;
      } else {
        drop(number ? DropReason::kTooFewFields
                    : DropReason::kCoordinateNotNumber);
      }
      continue;
    }
    if (!haveLayout) {
      haveLayout = true;
      if (headerSeen && columns.count == 0) ApplyHeader(header, &layout);
    }

    SplitFields(line, layout.separator, &fields);
    const auto fieldCount = static_cast<size_t>(layout.fieldCount);
    if (columns.count > 0) {
      // The chosen fields, whatever else the line holds.
      *badColumn = ColumnBeyond(layout, fields.size());
      if (*badColumn >= 0) {
        *offGridLine = reader.lineNumber();
        return ReadStatus::kNoSuchColumn;
      }
    } else if (fields.size() != fieldCount) {
      drop(fields.size() < fieldCount ? DropReason::kTooFewFields
                                      : DropReason::kTooManyFields);
      continue;
    }
    double x = 0, y = 0;
    if (!ParseGridNumber(fields[static_cast<size_t>(layout.xField)],
                         layout.decimalComma, &x) ||
        !ParseGridNumber(fields[static_cast<size_t>(layout.yField)],
                         layout.decimalComma, &y) ||
        !isfinite(x) || !isfinite(y)) {
      drop(DropReason::kCoordinateNotNumber);
      continue;
    }
    const int channels = layout.threeChannel ? 3 : 1;
    double v[3] = {0, 0, 0};
    bool numbers = true, missing = false;
    for (int c = 0; c < channels && numbers; ++c) {
      numbers = ParseGridNumber(fields[static_cast<size_t>(layout.valueFields[c])],
                                layout.decimalComma, &v[c]);
      missing |= isnan(v[c]);
    }
    if (!numbers) {
      drop(DropReason::kValueNotNumber);
      continue;
    }
    const int32_t xId = xTable.Id(x, reader.lineNumber());
    const int32_t yId = yTable.Id(y, reader.lineNumber());
    if (xId < 0 || yId < 0) {
      tooManyCoordinates = true;
      break;
    }
    // A node without a value still marks its place in the grid.
    if (missing) continue;
    set->xs[count] = xId;
    set->ys[count] = yId;
    set->values[0][count] = v[0];
    if (layout.threeChannel) {
      set->values[1][count] = v[1];
      set->values[2][count] = v[2];
    }
    bounds.Add(0, 0, v[0], count == 0);
    ++count;
  }
  if (reader.failed()) return ReadStatus::kCannotRead;
  set->threeChannel = layout.threeChannel;
  StoreBounds(bounds, count, set);
  if (tooManyCoordinates) {
    set->width = set->height = INT32_MAX;
    return ReadStatus::kOk;
  }

  AxisGrids xGrids = FindAxisGrids(xTable);
  AxisGrids yGrids = FindAxisGrids(yTable);
  const bool xHolds =
      CoarseGridHoldsTheStrays(*set, count, xGrids, yGrids, true);
  const bool yHolds =
      CoarseGridHoldsTheStrays(*set, count, yGrids, xGrids, false);
  if (xHolds) DropStraysGrid(&xGrids);
  if (yHolds) DropStraysGrid(&yGrids);
  const int64_t offGrid = std::min(FirstLineOffGrid(xTable, xGrids),
                                   FirstLineOffGrid(yTable, yGrids));
  if (offGrid != INT64_MAX) {
    *offGridLine = offGrid;
    return ReadStatus::kOffGrid;
  }
  set->width = PictureSide(xGrids.grids[0]);
  set->height = PictureSide(yGrids.grids[0]);
  if (set->width > kMaxPictureSide || set->height > kMaxPictureSide) {
    return ReadStatus::kOk;  // the batch's size check stops it
  }
  const size_t gx = CoarsestGrid(*set, count, xGrids, yGrids, true);
  const size_t gy = CoarsestGrid(*set, count, yGrids, xGrids, false);
  set->width = PictureSide(xGrids.grids[gx]);
  set->height = PictureSide(yGrids.grids[gy]);
  SetGridPlacement(xGrids.grids[gx], yGrids.grids[gy], set);
  const std::vector<int32_t>& column = xGrids.lineOf[gx];
  const std::vector<int32_t>& row = yGrids.lineOf[gy];
  for (int32_t i = 0; i < count; ++i) {
    set->xs[i] = column[static_cast<size_t>(set->xs[i])];
    set->ys[i] = row[static_cast<size_t>(set->ys[i])];
  }
  return ReadStatus::kOk;
}

ReadStatus ReadXyzFile(const std::string& path, SampleSet* set,
                       std::string* systemError, int64_t* offGridLine) {
  int badColumn = 0;
  return ReadXyzFile(path, set, ColumnChoice(), systemError, offGridLine,
                     &badColumn);
}

ReadStatus ReadXyzFile(const std::string& path, SampleSet* set,
                       const ColumnChoice& columns, std::string* systemError,
                       int64_t* offGridLine, int* badColumn) {
  errno = 0;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno != 0) *systemError = strerror(errno);
    return ReadStatus::kCannotOpen;
  }
  ResetForFile(set, file);
  errno = 0;
  const ReadStatus status =
      ReadXyz(set, offGridLine, kSampleCapacity, columns, badColumn);
  if (status == ReadStatus::kCannotRead && errno != 0) {
    *systemError = strerror(errno);
  }
  fclose(file);
  set->file = nullptr;
  return status;
}

}  // namespace plotmere
