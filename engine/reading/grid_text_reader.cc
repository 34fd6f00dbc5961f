// The grid text reader. It reads line by line through the block source
// (block_source.h), and takes each line apart by its layout
// (grid_text_layout.h), whose numbers read with the strict reader's grammar
// of values, the same in every locale. The distinct coordinates of each axis
// are kept in a hash table (coordinate_table.h), and each record holds only
// their numbers; once the file is read, the grid lines
// are found from the distinct coordinates (grid_lines.h), the records choose
// between a fine grid and a coarse one where an axis allows both, and the
// numbers become columns and rows. So a file of 16,777,216 records needs no
// memory beyond the arrays the strict reader fills.
#include "engine/reading/grid_text_reader.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reading/block_source.h"
#include "engine/reading/coordinate_table.h"
#include "engine/reading/grid_lines.h"
#include "engine/reading/grid_text_layout.h"

namespace plotmere {

namespace {

// A line this long without its end is no record of grid text; it is
// dropped unread. The block source keeps at most this much of a block.
constexpr size_t kMaxLineLength = kMaxKeptBytes;
// How often the reader tells its progress, in bytes read.
constexpr int64_t kProgressBytes = int64_t{64} * 1024;

// The lines of a data file, read through the block source: a line ends at
// LF, CR LF or a lone CR (classic Mac OS text). A UTF-8 byte-order mark at
// the start is skipped. The next LF and the next CR are each searched for
// once per block, not once per line, so that a file of one kind of line end
// is not scanned over and over for the other.
class LineReader {
 public:
  LineReader(FILE* file, size_t blockSize, char* sharedBuffer)
      : buffer_(blockSize, sharedBuffer), source_(file, buffer_) {}

  /// The next line, without its line end. A line longer than
  /// kMaxLineLength is skipped and given as empty with *tooLong set.
  /// Returns false at the end of the data.
  bool Next(std::string_view* line, bool* tooLong) {
    *tooLong = false;
    if (!started_) {
      started_ = true;
      source_.SkipByteOrderMark();
    }
    SkipLineFeedAfterCr();
    for (;;) {
      char* const begin = source_.cursor();
      char* const stop = NextLineEnd();
      if (stop < source_.end()) {
        *line = std::string_view(begin, static_cast<size_t>(stop - begin));
        EndLineAt(stop);
        return true;
      }
      if (source_.ended()) {
        if (begin == source_.end()) return false;
        *line = std::string_view(begin, static_cast<size_t>(stop - begin));
        source_.set_cursor(source_.end());
        ++number_;
        return true;
      }
      if (static_cast<size_t>(source_.end() - begin) >= kMaxLineLength) {
        ++number_;
        *tooLong = true;
        *line = std::string_view();
        atValid_ = false;
        afterCr_ = source_.SkipPastEither('\n', '\r') == '\r';
        return true;
      }
      Refill();
    }
  }

  /// The number of the line Next gave last, from 1.
  int64_t lineNumber() const { return number_; }
  /// The file offset where the next line begins.
  int64_t offset() const { return source_.OffsetOf(source_.cursor()); }
  bool failed() const { return source_.failed(); }

 private:
  // Where the next c at or after the cursor is, or the end of the data when
  // there is none; *at keeps the answer for the lines after.
  char* Find(char c, char** at) {
    char* const p = source_.cursor();
    if (!atValid_ || *at < p) {
      void* hit = memchr(p, c, static_cast<size_t>(source_.end() - p));
      *at = hit == nullptr ? source_.end() : static_cast<char*>(hit);
    }
    return *at;
  }

  char* NextLineEnd() {
    char* const lf = Find('\n', &lf_);
    char* const cr = Find('\r', &cr_);
    atValid_ = true;
    return std::min(lf, cr);
  }

  // Ends the line at the line end at `stop`: an LF, or a CR with or without
  // an LF after it (which may come only with the next block).
  void EndLineAt(char* stop) {
    ++number_;
    source_.set_cursor(stop + 1);
    afterCr_ = *stop == '\r';
  }

  void SkipLineFeedAfterCr() {
    if (!afterCr_) return;
    afterCr_ = false;
    if (source_.cursor() == source_.end()) Refill();
    char* const p = source_.cursor();
    if (p < source_.end() && *p == '\n') source_.set_cursor(p + 1);
  }

  // Keeps the bytes from the cursor on and reads more after them.
  void Refill() {
    atValid_ = false;  // the line ends found move, and new bytes come
    source_.More();
  }

  BlockBuffer buffer_;
  BlockSource source_;
  // The next LF and CR at or after the cursor (the end of the data: none
  // before it), valid while atValid_ and no refill came between.
  char* lf_ = nullptr;
  char* cr_ = nullptr;
  bool atValid_ = false;
  bool afterCr_ = false;  // the last line ended at a CR: an LF may follow
  bool started_ = false;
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

}  // namespace

namespace {

// What the reader gathers line by line into the set: the layout (from the
// first data line, and the header before it), the distinct coordinates of
// each axis, the records with their coordinates' numbers, and the notes.
class LineGatherer {
 public:
  LineGatherer(SampleSet* set, int32_t capacity)
      : set_(set), capacity_(capacity) {}

  /// Takes line `number` (trimmed). Returns false when reading stops here:
  /// at the capacity, or at more distinct coordinates than a grid may have.
  bool TakeLine(std::string_view line, int64_t number);

  /// Line `number` was too long to be read.
  void TooLong(int64_t number) { Drop(DropReason::kTooManyFields, number); }

  /// Sets the set's mode, bounds and count from what was gathered.
  void Finish() {
    set_->threeChannel = layout_.threeChannel;
    StoreBounds(bounds_, count_, set_);
  }

  int32_t count() const { return count_; }
  bool tooManyCoordinates() const { return tooManyCoordinates_; }
  const CoordinateTable& xTable() const { return xTable_; }
  const CoordinateTable& yTable() const { return yTable_; }

 private:
  void Drop(DropReason why, int64_t number) {
    if (set_->droppedLines++ == 0) {
      set_->firstDroppedLine = number;
      set_->firstDropReason = why;
    }
  }

  // Before the first data line: finds the layout from `line`, or takes it
  // as the header (the first line, beginning with a name), or drops it.
  // Returns whether `line` is the first data line.
  bool FindLayout(std::string_view line, int64_t number) {
    if (DetectLayout(line, &layout_)) {
      haveLayout_ = true;
      if (headerSeen_) ApplyHeader(header_, &layout_);
      return true;
    }
    SplitFields(line, Separator::kBlanks, &fields_);
    double v = 0;
    const bool isNumber = ParseGridNumber(fields_[0], true, &v);
    if (!headerSeen_ && set_->droppedLines == 0 && !isNumber &&
        HasLetter(line)) {
      header_.assign(line);
      headerSeen_ = true;
    } else {
      Drop(isNumber ? DropReason::kTooFewFields
                    : DropReason::kCoordinateNotNumber,
           number);
    }
    return false;
  }

  // The numbers of the data line `line` in x, y and v (*missing: a value is
  // "nan"). On failure drops the line and returns false.
  bool ReadNumbers(std::string_view line, int64_t number, double* x, double* y,
                   double v[3], bool* missing);

  void Keep(int32_t xId, int32_t yId, const double v[3]) {
    set_->xs[count_] = xId;
    set_->ys[count_] = yId;
    if (layout_.threeChannel) {
      for (int c = 0; c < 3; ++c) set_->channels[c][count_] = ChannelByte(v[c]);
    } else {
      set_->values[0][count_] = v[0];
    }
    bounds_.Add(0, 0, v[0], count_ == 0);
    ++count_;
  }

  SampleSet* set_;
  int32_t capacity_;
  CoordinateTable xTable_, yTable_;
  TextLayout layout_;
  bool haveLayout_ = false;
  std::string header_;
  bool headerSeen_ = false;
  std::vector<std::string_view> fields_;
  SampleBounds bounds_;
  int32_t count_ = 0;
  bool tooManyCoordinates_ = false;
};

bool LineGatherer::TakeLine(std::string_view line, int64_t number) {
  if (line.empty() || line[0] == '#') return true;
  if (count_ == capacity_) {
    set_->moreRecords = true;
    return false;
  }
  if (!haveLayout_ && !FindLayout(line, number)) return true;
  double x = 0, y = 0;
  double v[3] = {0, 0, 0};
  bool missing = false;
  if (!ReadNumbers(line, number, &x, &y, v, &missing)) return true;
  const int32_t xId = xTable_.Id(x, number);
  const int32_t yId = yTable_.Id(y, number);
  if (xId < 0 || yId < 0) {
    tooManyCoordinates_ = true;
    return false;
  }
  // A node without a value still marks its place in the grid.
  if (!missing) Keep(xId, yId, v);
  return true;
}

bool LineGatherer::ReadNumbers(std::string_view line, int64_t number, double* x,
                               double* y, double v[3], bool* missing) {
  SplitFields(line, layout_.separator, &fields_);
  const auto fieldCount = static_cast<size_t>(layout_.fieldCount);
  if (fields_.size() != fieldCount) {
    Drop(fields_.size() < fieldCount ? DropReason::kTooFewFields
                                     : DropReason::kTooManyFields,
         number);
    return false;
  }
  auto field = [&](int f) { return fields_[static_cast<size_t>(f)]; };
  if (!ParseGridNumber(field(layout_.xField), layout_.decimalComma, x) ||
      !ParseGridNumber(field(layout_.yField), layout_.decimalComma, y) ||
      !isfinite(*x) || !isfinite(*y)) {
    Drop(DropReason::kCoordinateNotNumber, number);
    return false;
  }
  const int channels = layout_.threeChannel ? 3 : 1;
  for (int c = 0; c < channels; ++c) {
    if (!ParseGridNumber(field(layout_.valueFields[c]), layout_.decimalComma,
                         &v[c])) {
      Drop(DropReason::kValueNotNumber, number);
      return false;
    }
    *missing |= isnan(v[c]);
  }
  return true;
}

// Finds the grid of the `count` records of `set`, whose xs and ys hold the
// numbers of their coordinates in `xTable` and `yTable`, and makes those
// columns and rows; sets width and height.
ReadStatus FitToGrid(SampleSet* set, int32_t count,
                     const CoordinateTable& xTable,
                     const CoordinateTable& yTable, int64_t* offGridLine) {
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
  const std::vector<int32_t>& column = xGrids.lineOf[gx];
  const std::vector<int32_t>& row = yGrids.lineOf[gy];
  for (int32_t i = 0; i < count; ++i) {
    set->xs[i] = column[static_cast<size_t>(set->xs[i])];
    set->ys[i] = row[static_cast<size_t>(set->ys[i])];
  }
  return ReadStatus::kOk;
}

}  // namespace

ReadStatus ReadGridText(SampleSet* set, int64_t* offGridLine, int32_t capacity,
                        size_t blockSize, ReadProgress* progress) {
  LineReader reader(set->file, blockSize, set->blockBuffer);
  // Never more than the arrays hold, when they are sized to the file.
  LineGatherer gatherer(set, std::min(capacity, set->capacity));
  int64_t nextReport = 0;
  std::string_view line;
  bool tooLong = false;
  while (reader.Next(&line, &tooLong)) {
    if (progress != nullptr && reader.offset() >= nextReport) {
      nextReport = reader.offset() + kProgressBytes;
      progress->ReaderAt(gatherer.count(), reader.offset());
    }
    if (tooLong) {
      gatherer.TooLong(reader.lineNumber());
    } else if (!gatherer.TakeLine(TrimBlanks(line), reader.lineNumber())) {
      break;
    }
  }
  if (reader.failed()) return ReadStatus::kCannotRead;
  gatherer.Finish();
  if (gatherer.tooManyCoordinates()) {
    set->width = set->height = INT32_MAX;
    return ReadStatus::kOk;
  }
  return FitToGrid(set, gatherer.count(), gatherer.xTable(), gatherer.yTable(),
                   offGridLine);
}

}  // namespace plotmere
