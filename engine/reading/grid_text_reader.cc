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
#include "engine/reading/grid_text_parts.h"
#include "engine/reading/line_gatherer.h"
#include "engine/reading/line_reader.h"

namespace plotmere {

namespace {

// How often the reader tells its progress, in bytes read.
constexpr int64_t kProgressBytes = int64_t{64} * 1024;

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

namespace {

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
  SetGridPlacement(xGrids.grids[gx], yGrids.grids[gy], set);
  const std::vector<int32_t>& column = xGrids.lineOf[gx];
  const std::vector<int32_t>& row = yGrids.lineOf[gy];
  for (int32_t i = 0; i < count; ++i) {
    set->xs[i] = column[static_cast<size_t>(set->xs[i])];
    set->ys[i] = row[static_cast<size_t>(set->ys[i])];
  }
  return ReadStatus::kOk;
}

}  // namespace

ReadStatus ReadGridText(SampleSet* set, const ColumnChoice* columns,
                        GridTextFault* fault, int32_t capacity,
                        size_t blockSize, ReadProgress* progress,
                        const SplitReading* split) {
  // Entry 0 at home, wherever a strict file read before left it.
  ReturnArraysHome(set);
  LineReader reader(*set->input, blockSize, set->blockBuffer);
  // Never more than the arrays hold, when they are sized to the file.
  LineGatherer gatherer(set, std::min(capacity, set->capacity), columns);
  PendingLine pending;
  PartsOutcome parts = PartsOutcome::kReadOn;
  if (split != nullptr && !split->nears.empty()) {
    parts = ReadInParts(*split, set->input, blockSize, progress, &reader,
                        &gatherer, &pending);
  }
  if (parts == PartsOutcome::kReadOn) {
    ReadLines(pending, {0, 0, kProgressBytes}, progress, &reader, &gatherer);
  }
  gatherer.StoreNotes();
  if (reader.failed() || parts == PartsOutcome::kCannotRead) {
    return ReadStatus::kCannotRead;
  }
  if (gatherer.missingColumn()) {
    *fault = gatherer.fault();
    return ReadStatus::kNoSuchColumn;
  }
  gatherer.Finish();
  if (gatherer.tooManyCoordinates()) {
    set->width = set->height = INT32_MAX;
    return ReadStatus::kOk;
  }
  return FitToGrid(set, gatherer.count(), gatherer.xTable(), gatherer.yTable(),
                   &fault->line);
}

}  // namespace plotmere
