/*
 * Checks the world file end to end: each case builds a sample set as a reader would leave it,
 * places it with PlaceOnMap, formats it with WorldFileText and compares all six lines.
 * ShortestDecimal is checked on its own, for its text and for reading back as the same double, and
 * WorldFileNameFor for the name it gives beside a picture.
 */
#include "engine/batch/world_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/decimal.h"

namespace plotmere {
namespace {

// The world file of a picture of width x height pixels, as the strict reader
// (no grid) or the grid text reader (a grid) leaves the set.
std::string TextFor(int32_t width, int32_t height, int32_t scale,
                    bool grid = false, double originX = 0, double originY = 0,
                    double stepX = 0, double stepY = 0, int32_t minX = 0,
                    int32_t minY = 0) {
  // Only the fields PlaceOnMap reads are set: minX and minY count only when grid is false, and the
  // grid fields only when it is true.
  SampleSet set;
  set.width = width;
  set.height = height;
  set.minX = minX;
  set.minY = minY;
  set.gridKnown = grid;
  set.gridOriginX = originX;
  set.gridOriginY = originY;
  set.gridStepX = stepX;
  set.gridStepY = stepY;
  return WorldFileText(PlaceOnMap(set, scale));
}

// Worked numbers for the second case: a step of 60 at scale 4 gives pixels of 15 and an inset of
// 0.125 - 0.5 = -0.375, so x = 440720 - 22.5 and y = (3751230 + 60) + 22.5, the top line lying one
// step above the origin for a height of 2.
TEST(WorldFile, Placement) {
  static const struct {
    std::string text, expected, why;
  } kCases[] = {
      {TextFor(2, 2, 1, true, 440720, 3751230, 60, 60),
       "60\n0\n0\n-60\n440720\n3751290\n",
       "UTM grid: the upper-left pixel on the first easting, last northing"},
      {TextFor(2, 2, 4, true, 440720, 3751230, 60, 60),
       "15\n0\n0\n-15\n440697.5\n3751312.5\n",
       "enlarged 4 times: a pixel is a quarter step, its centre inside the "
       "cell"},
      {TextFor(3, 1, 1, true, 0, 10, 250, 0), "250\n0\n0\n-250\n0\n10\n",
       "a single row takes the columns' step"},
      {TextFor(1, 1, 1, true, 7.5, -2.5, 0, 0), "1\n0\n0\n-1\n7.5\n-2.5\n",
       "a single node: one unit"},
      {TextFor(2, 4, 1, true, -0.5, 0, 0.1, 0.1),
       "0.1\n0\n0\n-0.1\n-0.5\n0.30000000000000004\n",
       "shortest round trip: 3 * 0.1 is not 0.3"},
      {TextFor(4, 3, 1, false, 0, 0, 0, 0, -2, -1), "1\n0\n0\n-1\n-2\n1\n",
       "strict format: one unit a pixel, from minX; top row y = minY + 2"},
      {TextFor(4, 3, 2), "0.5\n0\n0\n-0.5\n-0.25\n2.25\n",
       "strict format enlarged twice"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(WorldFile, ShortestDecimal) {
  static const struct {
    double v;
    const char* text;
  } kCases[] = {{60, "60"},
                {-60, "-60"},
                {0.1, "0.1"},
                {1e-7, "1e-07"},
                {440720.125, "440720.125"},
                {1.0 / 3, "0.3333333333333333"},
                {-0.0, "-0"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(ShortestDecimal(c.v), c.text);
    EXPECT_EQ(strtod(ShortestDecimal(c.v).c_str(), nullptr), c.v);
  }
}

TEST(WorldFile, NameBesideThePicture) {
  EXPECT_EQ(WorldFileNameFor("dem.xyz.bmp", PictureFormat::kBmp),
            "dem.xyz.bpw");
  EXPECT_EQ(WorldFileNameFor("out/dem.png", PictureFormat::kPng),
            "out/dem.pgw");
}

}  // namespace
}  // namespace plotmere
