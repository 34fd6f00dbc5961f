// Finding the grid lines of one axis.
//
// The step. The spacings of neighbouring coordinates are sorted; the
// smallest ones may be jitter. For each count of them taken as jitter, the
// candidate step is the median of the rest, and the candidate holds when the
// jitter spacings are all within kGridTolerance of it and the rest all
// beyond. Jitter of 0.001 in a grid of step 60 yields a candidate step of
// 0.001 only when jitter is most of the spacings, and that grid then has
// far too many lines, or leaves the 60s off its lines; the next candidate
// is 60. Every candidate whose grid fits the size and holds every
// coordinate is given, finest first; where none does, the finest that fits
// the size tells which coordinates lie off it.
//
// The lines. With a candidate step, each coordinate is counted off in steps
// from the first coordinate of the line before it, so that neither jitter
// nor a step slightly off adds up; a straight line fitted through (line,
// coordinate) by least squares then gives the grid's origin and step, by
// which every coordinate is put on its nearest line and checked. The fit is
// done again without the coordinates off the lines of the one before, so
// that a stray record, even the first, does not pull the grid off.
#include "engine/reading/grid_lines.h"

#include <math.h>
#include <stddef.h>

#include <algorithm>

namespace plotmere {

namespace {

// More candidate steps than this are not tried: a grid of at most maxLines
// lines allows very few, unless the coordinates are no grid at all.
constexpr int kMaxCandidates = 16;

int32_t SaturatedLines(double lines) {
  return lines >= static_cast<double>(INT32_MAX) ? INT32_MAX
                                                 : static_cast<int32_t>(lines);
}

// A straight line through (line[j], offset[j]) for the j in `use`, by least
// squares: offset = intercept + slope * line. Returns false when the points
// allow no slope (all on one line).
bool FitLine(const std::vector<int64_t>& line,
             const std::vector<double>& offset, const std::vector<bool>& use,
             double* intercept, double* slope) {
  double meanLine = 0, meanOffset = 0, taken = 0;
  for (size_t j = 0; j < line.size(); ++j) {
    if (!use[j]) continue;
    meanLine += static_cast<double>(line[j]);
    meanOffset += offset[j];
    ++taken;
  }
  if (taken == 0) return false;
  meanLine /= taken;
  meanOffset /= taken;
  double sll = 0, slo = 0;
  for (size_t j = 0; j < line.size(); ++j) {
    if (!use[j]) continue;
    const double dl = static_cast<double>(line[j]) - meanLine;
    sll += dl * dl;
    slo += dl * (offset[j] - meanOffset);
  }
  if (!(sll > 0) || !(slo > 0) || !isfinite(slo / sll)) return false;
  *slope = slo / sll;
  *intercept = meanOffset - *slope * meanLine;
  return true;
}

// A first guess of each coordinate's line (relative to the first), counted
// off from the line before. Returns false, with *tooMany the lines, when
// they reach maxLines.
bool GuessLines(const std::vector<double>& offset, double step,
                int32_t maxLines, std::vector<int64_t>* line,
                int64_t* tooMany) {
  double anchor = 0;
  int64_t anchorLine = 0;
  for (size_t j = 1; j < offset.size(); ++j) {
    const int64_t k = llround((offset[j] - anchor) / step);
    (*line)[j] = anchorLine + k;
    if (k > 0) {
      anchor = offset[j];
      anchorLine = (*line)[j];
    }
    if ((*line)[j] >= maxLines) {
      *tooMany = (*line)[j] + 1;
      return false;
    }
  }
  return true;
}

// The fit, refined a few times: coordinates far off the lines of one fit
// take no part in the next, so that a stray record does not pull the grid
// off the others.
void RefineFit(const std::vector<double>& offset, std::vector<int64_t>* line,
               double* intercept, double* slope) {
  const size_t n = offset.size();
  std::vector<bool> use(n, true), on(n, false);
  for (int round = 0; round < 4; ++round) {
    if (!FitLine(*line, offset, use, intercept, slope)) break;
    bool any = false;
    for (size_t j = 0; j < n; ++j) {
      const double k = nearbyint((offset[j] - *intercept) / *slope);
      on[j] = fabs(offset[j] - *intercept - *slope * k) <=
                  kGridTolerance * *slope &&
              fabs(k) < 1e15;
      (*line)[j] = on[j] ? static_cast<int64_t>(k) : 0;
      any |= on[j];
    }
    if (!any || on == use) break;
    use = on;
  }
}

// Every coordinate on its nearest line of the fitted grid, into `result`:
// its lines from the first, count and status (kOffGrid when one is off),
// and the grid's step and origin (`u0` the coordinate offsets count from).
void PlaceOnLines(const std::vector<double>& offset, double u0,
                  double intercept, double slope, int32_t maxLines,
                  GridLines* result) {
  const size_t n = offset.size();
  int64_t first = INT64_MAX, last = INT64_MIN;
  bool off = false;
  std::vector<int64_t> nearest(n);
  for (size_t j = 0; j < n; ++j) {
    const double k = nearbyint((offset[j] - intercept) / slope);
    if (!(fabs(offset[j] - intercept - slope * k) <= kGridTolerance * slope) ||
        !(fabs(k) < 1e15)) {
      off = true;
      nearest[j] = INT64_MIN;
      continue;
    }
    nearest[j] = static_cast<int64_t>(k);
    first = std::min(first, nearest[j]);
    last = std::max(last, nearest[j]);
  }
  if (first == INT64_MAX) first = last = 0;  // every coordinate off
  result->count = last - first + 1;
  if (last - first >= maxLines) {
    result->status = GridLines::Status::kTooMany;
    return;
  }
  result->line.resize(n);
  for (size_t j = 0; j < n; ++j) {
    result->line[j] =
        nearest[j] == INT64_MIN ? -1 : static_cast<int32_t>(nearest[j] - first);
  }
  result->status = off ? GridLines::Status::kOffGrid : GridLines::Status::kOk;
  result->step = slope;
  result->origin = u0 + intercept + slope * static_cast<double>(first);
}

// Puts the coordinates on the lines of a grid of about `step`.
GridLines FitGrid(const std::vector<double>& u, double step, int32_t maxLines) {
  GridLines result;
  // Relative to the first coordinate: the fit then works with small
  // numbers even for offsets like UTM northings.
  std::vector<double> offset(u.size());
  for (size_t j = 0; j < u.size(); ++j) offset[j] = u[j] - u[0];
  std::vector<int64_t> line(u.size(), 0);
  if (!GuessLines(offset, step, maxLines, &line, &result.count)) {
    result.status = GridLines::Status::kTooMany;
    return result;
  }
  double intercept = 0, slope = step;
  RefineFit(offset, &line, &intercept, &slope);
  PlaceOnLines(offset, u[0], intercept, slope, maxLines, &result);
  return result;
}

// reason there is none (FindGridLines without the look for strays).
std::vector<GridLines> FindGrids(const std::vector<double>& coordinates,
                                 int32_t maxLines) {
  std::vector<GridLines> grids(1);
  GridLines& result = grids[0];
  const size_t n = coordinates.size();
  if (n <= 1) {
    result.count = static_cast<int64_t>(n);
    if (n == 1) {
      result.origin = coordinates[0];
      result.line = {0};
    }
    return grids;
  }

  std::vector<double> spacings(n - 1);
  for (size_t j = 0; j + 1 < n; ++j) {
    spacings[j] = coordinates[j + 1] - coordinates[j];
  }
  std::sort(spacings.begin(), spacings.end());
  const double span = coordinates[n - 1] - coordinates[0];
  if (!isfinite(span)) {  // coordinates near the ends of the double range
    result.status = GridLines::Status::kTooMany;
    result.count = INT32_MAX;
    return grids;
  }

  std::vector<GridLines> found;
  GridLines firstMiss;  // the finest grid that fit the size, if any
  bool anyMiss = false;
  double fewestLines = HUGE_VAL;
  int tried = 0;
  const size_t m = spacings.size();
  for (size_t jitter = 0; jitter < m && tried < kMaxCandidates; ++jitter) {
    // spacings[0 ... jitter - 1] are jitter, the rest spacings of lines.
    const double step = spacings[jitter + (m - jitter - 1) / 2];
    if (jitter > 0 && spacings[jitter - 1] > kGridTolerance * step) continue;
    if (spacings[jitter] <= kGridTolerance * step) continue;
    const double lines = floor(span / step + 0.5) + 1;
    if (lines > maxLines) {
      fewestLines = std::min(fewestLines, lines);
      continue;
    }
    ++tried;
    GridLines fit = FitGrid(coordinates, step, maxLines);
    if (fit.status == GridLines::Status::kOk) {
      // Steps close together can fit to the same grid.
      if (found.empty() || found.back().count != fit.count) {
        found.push_back(std::move(fit));
      }
    } else if (fit.status == GridLines::Status::kTooMany) {
      fewestLines = std::min(fewestLines, static_cast<double>(fit.count));
    } else if (!anyMiss && found.empty()) {
      firstMiss = std::move(fit);
      anyMiss = true;
    }
  }
  if (!found.empty()) return found;
  if (anyMiss) {
    grids[0] = std::move(firstMiss);
    return grids;
  }
  result.status = GridLines::Status::kTooMany;
  result.count = SaturatedLines(fewestLines);
  return grids;
}

// Strays are the few coordinates (at most a quarter) at either end that
// stand apart from the rest by more than kStrayGap times the rest's span:
// a terminator record (9e9), a zero record beside UTM coordinates. Sets
// *low and *high to how many stand apart below and above the rest.
// Returns whether there are any.
constexpr double kStrayGap = 4;

bool FindStrays(const std::vector<double>& u, size_t* low, size_t* high) {
  const size_t n = u.size();
  const size_t few = n / 4;
  size_t lo = 0, hi = 0;  // strays below and above
  for (int round = 0; round < 2; ++round) {
    for (size_t k = lo + 1; k + hi <= few; ++k) {
      if (u[k] - u[k - 1] > kStrayGap * (u[n - 1 - hi] - u[k])) lo = k;
    }
    for (size_t k = hi + 1; lo + k <= few; ++k) {
      if (u[n - k] - u[n - 1 - k] > kStrayGap * (u[n - 1 - k] - u[lo])) hi = k;
    }
  }
  *low = lo;
  *high = hi;
  return lo + hi > 0;
}

// Whether `grid` (of all the coordinates) puts on one line two neighbouring
// coordinates of the body, from coordinate `low` on, that `body` (of the
// body alone) does not.
bool MergesTheBody(const GridLines& grid, const GridLines& body, size_t low) {
  for (size_t j = 0; j + 1 < body.line.size(); ++j) {
    const bool apart = body.line[j] < 0 || body.line[j] != body.line[j + 1];
    const int32_t line = grid.line[low + j];
    if (apart && line >= 0 && line == grid.line[low + j + 1]) return true;
  }
  return false;
}

}  // namespace

std::vector<GridLines> FindGridLines(const std::vector<double>& coordinates,
                                     int32_t maxLines) {
  std::vector<GridLines> grids = FindGrids(coordinates, maxLines);
  size_t low = 0, high = 0;
  if (grids[0].status == GridLines::Status::kOffGrid ||
      !FindStrays(coordinates, &low, &high)) {
    return grids;
  }
  // The grid of the rest, without the strays: where the strays make the
  // grid too large, or coarse enough to put the rest on a few lines, the
  // rest's grid is the file's, and the strays lie off it.
  const std::vector<double> body(
      coordinates.begin() + static_cast<ptrdiff_t>(low),
      coordinates.end() - static_cast<ptrdiff_t>(high));
  const std::vector<GridLines> bodyGrids = FindGrids(body, maxLines);
  if (bodyGrids[0].status == GridLines::Status::kTooMany) {
    // A grid that holds the rest is coarser than any the rest allows: the
    // strays' spacing as its step.
    return grids[0].status == GridLines::Status::kOk ? bodyGrids : grids;
  }
  if (grids[0].status == GridLines::Status::kOk &&
      !MergesTheBody(grids[0], bodyGrids.back(), low)) {
    return grids;
  }
  GridLines off = bodyGrids[0];
  off.status = GridLines::Status::kOffGrid;
  off.strays = true;
  off.line.assign(coordinates.size(), kStrayLine);
  std::copy(bodyGrids[0].line.begin(), bodyGrids[0].line.end(),
            off.line.begin() + static_cast<ptrdiff_t>(low));
  // A coarse grid that holds the strays is still the file's where it puts
  // no two records on one node (a grid of two lines, one of them with
  // jitter): the records decide (grid_text_reader.cc).
  if (grids[0].status == GridLines::Status::kOk) {
    grids.insert(grids.begin(), std::move(off));
    return grids;
  }
  return {off};
}

}  // namespace plotmere
