#include "engine/reading/grid_lines.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

namespace plotmere {
namespace {

using Status = GridLines::Status;

std::string Show(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += std::to_string(v) + " ";
  return text;
}

// Which line each coordinate goes to, for the shapes grid exports take.
TEST(FindGridLines, LinesOfEachShape) {
  static const struct Case {
    std::vector<double> coordinates;
    Status status;
    int64_t count;
    double step;  // the fitted step, to within 1% of it
    std::vector<int32_t> lines;
    const char* why;
  } kCases[] = {
      {{}, Status::kOk, 0, 0, {}, "no coordinates"},
      {{440690}, Status::kOk, 1, 0, {0}, "one coordinate is one line"},
      {{0, 1, 2, 3}, Status::kOk, 4, 1, {0, 1, 2, 3}, "integers"},
      {{-0.5, 0.5, 1.5}, Status::kOk, 3, 1, {0, 1, 2}, "half-integer centres"},
      {{-1, -0.5, 0, 0.5}, Status::kOk, 4, 0.5, {0, 1, 2, 3}, "a step of 0.5"},
      {{0, 250, 500, 1000}, Status::kOk, 5, 250, {0, 1, 2, 4},
       "a step of 250 and a line without coordinates"},
      {{440690, 440750, 440809.999, 440810, 440870}, Status::kOk, 4, 60,
       {0, 1, 2, 2, 3}, "UTM eastings with jitter in the last digit"},
      {{0.1, 0.2, 0.3, 0.30000000000000004, 0.4}, Status::kOk, 4, 0.1,
       {0, 1, 2, 2, 3}, "0.1 * 3 beside 0.3"},
      {{0, 0.999, 1, 2, 2.001, 3, 4}, Status::kOk, 5, 1, {0, 1, 1, 2, 2, 3, 4},
       "jitter of a thousandth of a step"},
      {{0, 1, 2, 17, 3000, 3001, 3017}, Status::kOk, 3018, 1,
       {0, 1, 2, 17, 3000, 3001, 3017},
       "two groups of lines far apart: the finest grid keeps them apart"},
      {{0, 250, 500, 600, 750, 1000}, Status::kOffGrid, 5, 250,
       {0, 1, 2, -1, 3, 4}, "600 lies 0.4 of a step off its line"},
      {{0, 10, 20, 30.5, 40}, Status::kOk, 5, 10, {0, 1, 2, 3, 4},
       "0.05 of a step off is on the line"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::vector<GridLines> grids = FindGridLines(c.coordinates, 4096);
    ASSERT_FALSE(grids.empty());
    const GridLines& grid = grids.front();
    EXPECT_EQ(grid.status, c.status) << Show(c.coordinates);
    EXPECT_EQ(grid.count, c.count);
    EXPECT_NEAR(grid.step, c.step, c.step * 0.01);
    EXPECT_EQ(grid.line, c.lines);
  }
}

// Over thousands of lines, jitter must not add up: every coordinate of a
// 4096-line grid with jitter of up to 0.004 in a step of 60 lands on its
// line, and the fit finds the step and origin to well within the jitter.
TEST(FindGridLines, JitterDoesNotAddUp) {
  std::vector<double> coordinates;
  std::vector<int32_t> expected;
  for (int i = 0; i < 4096; ++i) {
    const double jitter[] = {0, -0.004, 0.003, -0.001};
    coordinates.push_back(440690.0 + 60.0 * i + jitter[i % 4]);
    expected.push_back(i);
  }
  const std::vector<GridLines> grids = FindGridLines(coordinates, 4096);
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].status, Status::kOk);
  EXPECT_EQ(grids[0].count, 4096);
  EXPECT_EQ(grids[0].line, expected);
  EXPECT_NEAR(grids[0].step, 60.0, 1e-5);
  EXPECT_NEAR(grids[0].origin, 440690.0, 0.004);
}

// Where jitter is most of the spacings, its own spacing is tried first as
// a step; the grid it gives is far too large, and the next one is taken.
TEST(FindGridLines, JitterOnMostSpacings) {
  std::vector<double> coordinates;
  std::vector<int32_t> expected;
  for (int i = 0; i < 100; ++i) {
    for (double jitter : {-0.001, 0.0, 0.001}) {
      coordinates.push_back(3751320.0 - 60.0 * (99 - i) + jitter);
      expected.push_back(i);
    }
  }
  const std::vector<GridLines> grids = FindGridLines(coordinates, 4096);
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].status, Status::kOk);
  EXPECT_EQ(grids[0].count, 100);
  EXPECT_EQ(grids[0].line, expected);
  EXPECT_NEAR(grids[0].step, 60.0, 1e-6);
}

// Where jitter is as coarse as a thousandth of a small grid's extent, or
// lines stand close together far from others, one axis alone allows a
// fine grid and a coarse one; both are given, finest first, for the
// records to decide.
TEST(FindGridLines, FineAndCoarseGrids) {
  static const struct {
    std::vector<double> coordinates;
    std::vector<int64_t> counts;
    std::vector<int32_t> coarsestLines;
    const char* why;
  } kCases[] = {
      {{440690, 440749.969, 440750, 440809.969, 440810},
       {3871, 3},
       {0, 1, 1, 2, 2},
       "single-precision coordinates: the same jitter on every line"},
      {{0, 0.001, 0.002, 1, 1.001, 1.002, 2, 2.001, 2.002},
       {2003, 3},
       {0, 0, 0, 1, 1, 1, 2, 2, 2},
       "jitter on most lines"},
      {{0, 1, 2, 17, 3000, 3001, 3017},
       {3018, 189, 2},
       {0, 0, 0, 0, 1, 1, 1},
       "two groups of lines far apart, and a step of 16 between"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::vector<GridLines> grids = FindGridLines(c.coordinates, 4096);
    std::vector<int64_t> counts;
    for (const GridLines& grid : grids) {
      EXPECT_EQ(grid.status, Status::kOk);
      counts.push_back(grid.count);
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(grids.back().line, c.coarsestLines);
  }
}

TEST(FindGridLines, MostLines) {
  static const struct {
    std::vector<double> coordinates;
    int32_t maxLines;
    Status status;
    int64_t count;
    const char* why;
  } kCases[] = {
      {{0, 1, 2, 3}, 4, Status::kOk, 4, "exactly the most lines"},
      {{0, 1, 2, 3, 4}, 4, Status::kTooMany, 5, "one line more"},
      {{0, 0.5, 4}, 9, Status::kOk, 9, "the span counts, not the coordinates"},
      {{0, 0.5, 4.5}, 9, Status::kTooMany, 10, "one step more"},
      {{-1e308, 1e308}, 4096, Status::kTooMany, INT32_MAX,
       "a span beyond the double range"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::vector<GridLines> grids = FindGridLines(c.coordinates, c.maxLines);
    ASSERT_EQ(grids.size(), 1u);
    const GridLines& grid = grids[0];
    EXPECT_EQ(grid.status, c.status);
    EXPECT_EQ(grid.count, c.count);
    if (c.status == Status::kTooMany) {
      EXPECT_TRUE(grid.line.empty());
    }
  }
}

std::vector<double> Steps(double first, double step, int count) {
  std::vector<double> values;
  values.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values.push_back(first + step * i);
  return values;
}

std::vector<double> With(std::vector<double> values,
                         std::vector<double> more) {
  values.insert(values.end(), more.begin(), more.end());
  std::sort(values.begin(), values.end());
  return values;
}

// A few coordinates far from all others (a zero record beside UTM
// coordinates, a terminator record of 9e9) lie off the grid the others
// form; they never make the grid so coarse that the others share a line.
// Where the grid that holds them is the others' grid as well, or the
// others alone form no grid of the size either, nothing changes.
TEST(FindGridLines, StraysAreOffTheGridOfTheRest) {
  static const struct Case {
    std::vector<double> coordinates;
    Status status;
    int64_t count;
    double step;
    std::vector<double> off;  // the coordinates off the grid
    const char* why;
  } kCases[] = {
      {With(Steps(440720, 60, 100), {0}), Status::kOffGrid, 100, 60, {0},
       "a zero record beside a 100-line UTM grid"},
      {With(Steps(0, 10, 4096), {1e9}), Status::kOffGrid, 4096, 10, {1e9},
       "1e9 beside 4096 lines of step 10"},
      {With(Steps(440720, 60, 100), {-9999, 0, 9e9}), Status::kOffGrid, 100, 60,
       {-9999, 0, 9e9}, "strays at both ends"},
      {{13, 28, 34, 45, 57, 71, 90, 9e9}, Status::kOffGrid, 0, 0, {9e9},
       "points of no grid and a terminator: off the grid, 9e9 too"},
      {With(Steps(0, 1, 4), {1000}), Status::kOk, 1001, 1, {},
       "the finest grid holds 1000 and keeps the others apart"},
      {{0, 0.001, 1, 1.001, 2, 2.001, 20}, Status::kOk, 21, 1, {},
       "a coarse grid that merges only what the rest's coarsest does"},
      {With(Steps(0, 1, 4500), {1e9}), Status::kTooMany, 0, 0, {},
       "the rest alone is too large a grid"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::vector<GridLines> grids = FindGridLines(c.coordinates, 4096);
    const GridLines& grid = grids.front();
    EXPECT_EQ(grid.status, c.status);
    if (c.count > 0) {
      EXPECT_EQ(grid.count, c.count);
      EXPECT_NEAR(grid.step, c.step, c.step * 0.01);
    }
    if (c.status == Status::kTooMany) continue;
    ASSERT_EQ(grid.line.size(), c.coordinates.size());
    std::vector<double> off;
    for (size_t i = 0; i < c.coordinates.size(); ++i) {
      if (grid.line[i] < 0) off.push_back(c.coordinates[i]);
    }
    if (c.count > 0) {
      EXPECT_EQ(off, c.off);
    } else {
      EXPECT_TRUE(std::find(off.begin(), off.end(), c.off[0]) != off.end());
    }
  }
}

// Coordinates of no grid at all: with the size that allows nothing finer
// than the smallest spacing, some lie off every line.
TEST(FindGridLines, ScatteredCoordinatesAreOffTheGrid) {
  const std::vector<double> coordinates = {0, 1.3, 2.1, 3.7, 4.2, 5.9, 7.4};
  const std::vector<GridLines> grids = FindGridLines(coordinates, 4096);
  ASSERT_EQ(grids.size(), 1u);
  const GridLines& grid = grids[0];
  EXPECT_EQ(grid.status, Status::kOffGrid) << "step " << grid.step;
  ASSERT_EQ(grid.line.size(), coordinates.size());
  int off = 0;
  for (int32_t line : grid.line) off += line < 0;
  EXPECT_GT(off, 0);
}

}  // namespace
}  // namespace plotmere
