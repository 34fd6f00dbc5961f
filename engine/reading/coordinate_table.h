// The distinct coordinates of one axis of grid text, numbered in the order
// of their first appearance, each with the line where it first stood: the
// grid text reader keeps these numbers per record instead of the
// coordinates (grid_text_reader.h).
//
// An open-addressing hash table on the coordinates' bits, with the last one
// looked up kept aside: in a file written row by row, y repeats from line
// to line. The slot of a coordinate is a simple tabulation hash (the XOR of
// one random word per byte of its bits) with tables drawn from a seed that
// is new in every run. A fixed slot function, however well it mixes, can be
// inverted: a file of coordinates chosen to share one slot then takes time
// with the square of their count. Against random tables no choice of
// coordinates does: linear probing with simple tabulation takes expected
// constant time per coordinate, whatever the coordinates.
#ifndef PLOTMERE_ENGINE_READING_COORDINATE_TABLE_H_
#define PLOTMERE_ENGINE_READING_COORDINATE_TABLE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace plotmere {

/// More distinct x (or y) coordinates than this in one file are taken for a
/// grid too large: a grid of at most 4096 lines would need more than 64 of
/// them on each line.
constexpr int32_t kMaxDistinctCoordinates = 1 << 18;

/// A number different in every run of the program (the clock, where the
/// program lies in memory, and the system's random device where it has
/// one), the same for every call within a run.
uint64_t RunSeed();

/// The distinct coordinates of one axis.
class CoordinateTable {
 public:
  /// An empty table whose hash is drawn from `seed`. The numbers it gives
  /// depend on the order of the coordinates alone, never on the seed.
  explicit CoordinateTable(uint64_t seed = RunSeed());

  /// The number of `value` (0, 1, ... in the order of first appearance),
  /// first seen on `line`; -0 and 0 are one coordinate.
  /// REQUIRES: `value` finite.
  /// Returns -1 when the value is new and the table holds
  /// kMaxDistinctCoordinates already.
  int32_t Id(double value, int64_t line);

  /// The number of `value` when the table holds it, else -1; takes in
  /// nothing. REQUIRES: `value` finite.
  int32_t Find(double value) const;

  /// The coordinates by number, and the line where each first stood.
  const std::vector<double>& values() const { return values_; }
  const std::vector<int64_t>& lines() const { return lines_; }

  /// Slots looked at so far, in lookups and in growing the table: about a
  /// few per lookup whatever the coordinates.
  int64_t probes() const { return probes_; }

 private:
  size_t Slot(uint64_t bits) const;
  void Rehash(size_t size);

  std::vector<uint32_t> random_;  // 8 tables of 256 words, one per byte
  std::vector<uint64_t> keys_;
  std::vector<int32_t> ids_;  // -1: an empty slot
  size_t mask_ = 0;
  std::vector<double> values_;
  std::vector<int64_t> lines_;
  uint64_t lastBits_ = 0;
  int32_t lastId_ = -1;
  int64_t probes_ = 0;
};

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_COORDINATE_TABLE_H_
