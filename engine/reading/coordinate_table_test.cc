#include "engine/reading/coordinate_table.h"

#include <gtest/gtest.h>

#include <math.h>

#include <bit>
#include <vector>

namespace plotmere {
namespace {

// The inverse of the splitmix64 finaliser, once a fixed slot function:
// coordinates whose finalised bits end in 20 zeros all fell on slot 0.
uint64_t UndoXorShift(uint64_t value, int shift) {
  uint64_t result = value;
  for (int i = 0; i < 64 / shift + 1; ++i) result = value ^ (result >> shift);
  return result;
}

uint64_t InverseOfOdd(uint64_t odd) {
  uint64_t inverse = odd;  // Newton's iteration, 3 -> 6 -> ... -> 96 bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

std::vector<double> CoordinatesOnOneFixedSlot(int count) {
  std::vector<double> values;
  for (uint64_t i = 1; static_cast<int>(values.size()) < count; ++i) {
    uint64_t h = UndoXorShift(i << 20, 31);
    h *= InverseOfOdd(0x94D049BB133111EBu);
    h = UndoXorShift(h, 27);
    h *= InverseOfOdd(0xBF58476D1CE4E5B9u);
    const double value = std::bit_cast<double>(UndoXorShift(h, 30));
    if (isfinite(value) && value != 0) values.push_back(value);
  }
  return values;
}

// Coordinates chosen against a fixed slot function all get their numbers,
// in the order of appearance, in a few probes each; and the numbers are
// the same whatever the seed.
TEST(CoordinateTable, CoordinatesChosenToCollide) {
  const std::vector<double> values = CoordinatesOnOneFixedSlot(50000);
  for (const uint64_t seed : {uint64_t{1}, uint64_t{0xDEADBEEF}, RunSeed()}) {
    SCOPED_TRACE(seed);
    CoordinateTable table(seed);
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(table.Id(values[i], static_cast<int64_t>(i) + 1),
                static_cast<int32_t>(i));
    }
    for (size_t i = values.size(); i-- > 0;) {
      ASSERT_EQ(table.Id(values[i], 0), static_cast<int32_t>(i)) << "again";
    }
    EXPECT_EQ(table.values(), values);
    EXPECT_EQ(table.lines()[123], 124) << "the line of the first appearance";
    // A fixed slot function took about values.size()^2 / 2 probes.
    EXPECT_LT(table.probes(), 10 * static_cast<int64_t>(values.size()));
  }
}

TEST(CoordinateTable, NumbersInTheOrderOfAppearance) {
  CoordinateTable table;
  EXPECT_EQ(table.Id(440690, 1), 0);
  EXPECT_EQ(table.Id(0.0, 2), 1);
  EXPECT_EQ(table.Id(-0.0, 3), 1) << "-0 and 0 are one coordinate";
  EXPECT_EQ(table.Id(440750, 4), 2);
  EXPECT_EQ(table.Id(440690, 5), 0);
  EXPECT_EQ(table.lines(), (std::vector<int64_t>{1, 2, 4}));
}

TEST(CoordinateTable, HoldsAtMostTheDistinctCoordinatesAGridMayHave) {
  CoordinateTable table;
  for (int32_t i = 0; i < kMaxDistinctCoordinates; ++i) {
    ASSERT_EQ(table.Id(i * 0.5, i), i);
  }
  EXPECT_EQ(table.Id(-1, 0), -1) << "one more";
  EXPECT_EQ(table.Id(7, 0), 14) << "one already there";
}

}  // namespace
}  // namespace plotmere
