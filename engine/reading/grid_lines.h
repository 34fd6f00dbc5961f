// The grid lines of one axis of grid text: which coordinates lie on which
// line of a regular grid. Grid exports write cell centres as decimal numbers
// (a step of 0.5, 60 or 250, offsets like UTM eastings, half-integer centres)
// and often with jitter in the last digits (440809.999 beside 440810); the
// lines are found from the coordinates alone.
//
// Coordinates closer than kGridTolerance of a step to each other are one
// line. The step is the median spacing of neighbouring coordinates, leaving
// out the spacings of such jitter. Where that allows more than one step (a
// step of jitter 0.031 beside one of 60), every grid of at most the allowed
// number of lines that holds every coordinate is given, finest first: the
// coordinates of one axis alone cannot tell jitter from lines that are
// close together, the records can (grid_text_reader.cc). The lines' positions are
// fitted to all coordinates at once, so that jitter does not add up over
// thousands of lines. A few coordinates far from all others (a terminator
// record of 9e9, a zero record beside UTM coordinates) lie off the grid the
// others form, rather than making it coarse enough to hold them.
#ifndef PLOTMERE_ENGINE_READING_GRID_LINES_H_
#define PLOTMERE_ENGINE_READING_GRID_LINES_H_

#include <stdint.h>

#include <vector>

namespace plotmere {

/// A coordinate lies on a grid line when it is at most this fraction of the
/// step away from it; closer coordinates are one line.
constexpr double kGridTolerance = 0.1;

/// The line of a stray coordinate (below -1: off the grid all the same).
constexpr int32_t kStrayLine = -2;

/// The lines that FindGridLines found.
struct GridLines {
  enum class Status {
    kOk,
    kTooMany,  ///< every grid the coordinates allow has too many lines
    kOffGrid,  ///< the grid leaves some coordinates off every line
  };
  Status status = Status::kOk;
  /// Number of lines from the first coordinate's to the last one's. With
  /// kTooMany, how many the coarsest grid would have (at most INT32_MAX).
  int64_t count = 0;
  /// The fitted position of line 0 and the spacing of the lines (0 with a
  /// single line).
  double origin = 0;
  double step = 0;
  /// With kOffGrid: some coordinates off the grid are strays, far from the
  /// rest (FindGridLines), with kStrayLine as their line; any grids after
  /// this one hold them too.
  bool strays = false;
  /// For coordinate i the line it lies on, 0 ... count - 1; with kOffGrid,
  /// -1 for every coordinate off the grid. Empty with kTooMany.
  std::vector<int32_t> line;
};

/// Finds the grids that `coordinates` lie on.
/// REQUIRES: the coordinates finite, distinct and in ascending order;
/// maxLines >= 1.
/// On success returns every grid of at most `maxLines` lines that holds
/// every coordinate (kOk), finest first: each coordinate has its line, the
/// smallest on line 0. No coordinates give one grid of 0 lines, one
/// coordinate one of a single line.
/// On failure returns one GridLines of the reason: kTooMany when no grid of
/// at most `maxLines` lines can be found; kOffGrid when the finest grid that
/// fits leaves coordinates more than kGridTolerance of a step from every
/// line (those get -1).
/// The grid is found from the many coordinates, not the few: strays, at
/// most a quarter of the coordinates, standing apart at either end by more
/// than four times the span of the rest, are off the grid (kOffGrid with
/// `strays` set, the rest on the rest's finest grid) wherever they would
/// make the grid too large or so coarse that it puts on one line
/// coordinates the rest keeps apart; where the rest alone is too large,
/// kTooMany. Where such a coarse grid holds every coordinate, it and any
/// coarser follow the strays' grid: one axis alone cannot tell a stray
/// from a line of its own with jitter on the other, the records can.
std::vector<GridLines> FindGridLines(const std::vector<double>& coordinates,
                                     int32_t maxLines);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_GRID_LINES_H_
