#include "engine/reading/grid_text_reader.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "engine/reading/data_file.h"
#include "engine/reading/grid_lines.h"
#include "test_util.h"

namespace plotmere {
namespace {

// A grid text file read through DataFile into the shared arrays.
struct GridRead {
  ReadStatus status = ReadStatus::kCannotRead;
  int64_t offGridLine = 0;
  std::string error;
  SampleSet set;
};

// `blockSize` bytes at a time (0: the reader's own).
GridRead ReadGrid(const std::string& text, size_t blockSize = 0) {
  static testing::TempDir scratch;  // removed when the process ends
  const std::string path = scratch.Path("grid.txt");
  testing::WriteFile(path, text);
  GridRead r;
  SampleSet& set = testing::SharedSampleArrays();
  DataFile file(&set, InputKind::kGridText);
  r.status = file.Open(path, &r.error);
  if (r.status == ReadStatus::kOk) r.status = file.Read(blockSize);
  r.offGridLine = file.fault().line;
  r.set = set;
  return r;
}

struct Pixel {
  int32_t column, row;
  double v[3];
};

void ExpectPixels(const SampleSet& set, const std::vector<Pixel>& expected) {
  ASSERT_EQ(set.count, static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(set.xs[i], expected[i].column);
    EXPECT_EQ(set.ys[i], expected[i].row);
    if (set.threeChannel) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(set.channels[c][i], ChannelByte(expected[i].v[c]))
            << "channel " << c;
      }
    } else {
      EXPECT_EQ(set.values[i], expected[i].v[0]);
    }
  }
}

// The shapes of grid text, each read to its records: pixel column and row
// (row 0 the smallest y), values, and the picture's size.
TEST(ReadGridText, ShapesOfGridText) {
  static const struct Case {
    std::string text;
    std::vector<Pixel> pixels;
    int32_t width, height;
    bool threeChannel;
    const char* why;
  } kCases[] = {
      {"0 0 10\n1 0 20\n0 1 30\n1 1 40\n",
       {{0, 0, {10}}, {1, 0, {20}}, {0, 1, {30}}, {1, 1, {40}}}, 2, 2, false,
       "blanks"},
      {"# made by hand\n\n0\t0\t10\n\n\n1\t0\t20\n# end\n",
       {{0, 0, {10}}, {1, 0, {20}}}, 2, 1, false,
       "tabs, blank lines, comment lines"},
      {"0,0,10\n0.5,0,20\n1,0,30\n", {{0, 0, {10}}, {1, 0, {20}}, {2, 0, {30}}},
       3, 1, false, "commas, a step of 0.5"},
      {"0, 0, 10\n1, 0, 20", {{0, 0, {10}}, {1, 0, {20}}}, 2, 1, false,
       "commas and blanks, no line end at the end"},
      {"0,5;1;100\n1,5;1;50\n0,5;2;25,5\n",
       {{0, 0, {100}}, {1, 0, {50}}, {0, 1, {25.5}}}, 2, 2, false,
       "semicolons with decimal commas"},
      {"0,5 1 100\n1,5 1 50\n", {{0, 0, {100}}, {1, 0, {50}}}, 2, 1, false,
       "blanks with decimal commas"},
      {"Y X Z\n10 0 1\n10 1 2\n20 0 3\n",
       {{0, 0, {1}}, {1, 0, {2}}, {0, 1, {3}}}, 2, 2, false,
       "a header with y first"},
      {"\"lon\";\"lat\";\"value\"\n1;50;7\n2;50;8\n",
       {{0, 0, {7}}, {1, 0, {8}}}, 2, 1, false, "a quoted header, semicolons"},
      {"440690 3751380 1\n440750 3751380 2\n440809.999 3751380 3\n"
       "440870 3751380 4\n440690 3751320 5\n440750 3751320 6\n"
       "440810 3751320 7\n440870.001 3751320 8\n",
       {{0, 1, {1}}, {1, 1, {2}}, {2, 1, {3}}, {3, 1, {4}},
        {0, 0, {5}}, {1, 0, {6}}, {2, 0, {7}}, {3, 0, {8}}},
       4, 2, false, "UTM offsets with jitter, top row first"},
      {"-0.5 -0.5 1\n0.5 -0.5 2\n-0.5 0.5 3\n0.5 0.5 4\n",
       {{0, 0, {1}}, {1, 0, {2}}, {0, 1, {3}}, {1, 1, {4}}}, 2, 2, false,
       "half-integer centres"},
      {"1000 5000 -4900.5\n1250 5000 -4870\n1750 5000 -4800\n",
       {{0, 0, {-4900.5}}, {1, 0, {-4870}}, {3, 0, {-4800}}}, 4, 1, false,
       "a step of 250, a missing column, negative values"},
      {"0 0 255 0 0\n1 0 0 255 0\n0 1 0 0 255\n",
       {{0, 0, {255, 0, 0}}, {1, 0, {0, 255, 0}}, {0, 1, {0, 0, 255}}}, 2, 2,
       true, "five columns: colours"},
      {"x y z a b\n0 0 5 6 7\n1 0 8 9 10\n", {{0, 0, {5}}, {1, 0, {8}}}, 2, 1,
       false, "five columns, a named value"},
      {"0 0 5 99\n1 0 6 99\n", {{0, 0, {5}}, {1, 0, {6}}}, 2, 1, false,
       "a fourth column is left alone"},
      {"0 0 nan\n1 0 5\n2 0 NaN\n", {{1, 0, {5}}}, 3, 1, false,
       "nodes without a value still span the grid"},
      {"\xEF\xBB\xBF" "0 0 1\r\n1 0 2\r\n\x1A" "9 9 9\r\n",
       {{0, 0, {1}}, {1, 0, {2}}}, 2, 1, false,
       "byte-order mark, CR LF, Ctrl-Z"},
      {"0 0 10\r1 0 20\r0 1 30\r1 1 40\r",
       {{0, 0, {10}}, {1, 0, {20}}, {0, 1, {30}}, {1, 1, {40}}}, 2, 2, false,
       "CR alone ends a line (classic Mac OS text)"},
      {"x y z\r\r0 0 10\r\n1 0 20\n\r0 1 30\r\r\n1 1 40",
       {{0, 0, {10}}, {1, 0, {20}}, {0, 1, {30}}, {1, 1, {40}}}, 2, 2, false,
       "CR, CR LF and LF mixed, blank lines of each"},
      {"5 5 1\n5 5 2\n", {{0, 0, {1}}, {0, 0, {2}}}, 1, 1, false,
       "one node: a 1 x 1 picture, the later record last"},
      {"", {}, 1, 1, false, "an empty file"},
      {"x y z\n# nothing\n\n", {}, 1, 1, false, "a header alone"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const GridRead r = ReadGrid(c.text);
    ASSERT_EQ(r.status, ReadStatus::kOk);
    EXPECT_EQ(r.set.threeChannel, c.threeChannel);
    EXPECT_EQ(r.set.width, c.width);
    EXPECT_EQ(r.set.height, c.height);
    EXPECT_EQ(r.set.minX, 0);
    EXPECT_EQ(r.set.minY, 0);
    EXPECT_EQ(r.set.droppedLines, 0);
    ExpectPixels(r.set, c.pixels);
  }
}

// Where one axis allows a fine grid and a coarse one, the records decide:
// jitter never puts two records of one row on two of its coordinates, lines
// that stand close together do.
TEST(ReadGridText, FineOrCoarseGridByTheRecords) {
  const GridRead jitter = ReadGrid(
      "440690 3751320 1\n440749.969 3751320 2\n440809.969 3751320 3\n"
      "440690 3751380 4\n440750 3751380 5\n440810 3751380 6\n");
  ASSERT_EQ(jitter.status, ReadStatus::kOk);
  EXPECT_EQ(jitter.set.width, 3) << "single-precision jitter is merged";
  EXPECT_EQ(jitter.set.height, 2);
  ExpectPixels(jitter.set, {{0, 0, {1}}, {1, 0, {2}}, {2, 0, {3}},
                            {0, 1, {4}}, {1, 1, {5}}, {2, 1, {6}}});

  const GridRead apart = ReadGrid(
      "0 0 1\n1 0 2\n2 0 3\n17 0 4\n3000 0 5\n3001 0 6\n3017 0 7\n");
  ASSERT_EQ(apart.status, ReadStatus::kOk);
  EXPECT_EQ(apart.set.width, 3018) << "lines of one row are kept apart";
  ExpectPixels(apart.set, {{0, 0, {1}}, {1, 0, {2}}, {2, 0, {3}}, {17, 0, {4}},
                           {3000, 0, {5}}, {3001, 0, {6}}, {3017, 0, {7}}});
}

// Coordinates far from the rest at one end of an axis: a line of the grid
// where its records fill the picture without sharing a node (a column with
// jitter beside another), a stray record where one stands there alone or
// the grid that holds it puts the rest on one line.
TEST(ReadGridText, StraysOrALineOfTheGridByTheRecords) {
  std::string jittered;
  for (int row = 0; row < 7; ++row) {
    jittered += "0.00" + std::to_string(row) + " " + std::to_string(10 * row) +
                " " + std::to_string(row) + "\n";
  }
  jittered += "9.998 70 7\n10.001 80 8\n";
  const GridRead line = ReadGrid(jittered);
  ASSERT_EQ(line.status, ReadStatus::kOk);
  EXPECT_EQ(line.set.width, 2) << "a column of two records at 10";
  EXPECT_EQ(line.set.height, 9);
  EXPECT_EQ(line.set.xs[8], 1);

  const GridRead points = ReadGrid(
      "1,7,16,20\n2,19,80,37\n3,23,43,42\n4,87,23,45\n5,84,85,55\n"
      "0,9e9,9e9,9e9\n");
  EXPECT_EQ(points.status, ReadStatus::kOffGrid)
      << "x is a record number: y at 9e9 alone is a stray";

  std::string dem;
  for (int row = 0; row < 20; ++row) {
    for (int column = 0; column < 20; ++column) {
      dem += std::to_string(440720 + 60 * column) + " " +
             std::to_string(3751290 - 60 * row) + " 1\n";
    }
  }
  const GridRead twice = ReadGrid(dem + "0 0 0\n0 0 0\n");
  EXPECT_EQ(twice.status, ReadStatus::kOffGrid) << "two zero records";
  EXPECT_EQ(twice.offGridLine, 401);
}

// The value range as the fill needs it, the same as the strict reader's.
TEST(ReadGridText, ValueRange) {
  const GridRead r = ReadGrid("0 0 -4900.7\n1 0 -10\n2 0 12.9\n3 0 nan\n");
  ASSERT_EQ(r.status, ReadStatus::kOk);
  EXPECT_EQ(r.set.minValue, -4900);
  EXPECT_EQ(r.set.maxValue, 12);
  EXPECT_EQ(r.set.count, 3);
}

TEST(ReadGridText, DroppedLines) {
  static const struct {
    const char* text;
    int32_t records;
    int64_t dropped;
    int64_t firstLine;
    DropReason why;
  } kCases[] = {
      {"x y z\n0 0 1\nfoo 0 1\n", 1, 1, 3, DropReason::kCoordinateNotNumber},
      {"0 0 1\n1 0\n", 1, 1, 2, DropReason::kTooFewFields},
      {"0 0 1\n1 0 1 2\n", 1, 1, 2, DropReason::kTooManyFields},
      {"0;0;1\n1;0;1;2\n", 1, 1, 2, DropReason::kTooManyFields},
      {"0 0 1\n1 0 abc\n", 1, 1, 2, DropReason::kValueNotNumber},
      {"0 0 1\n1 0 inf\n", 1, 1, 2, DropReason::kValueNotNumber},
      {"0 0 1\nnan 0 1\n", 1, 1, 2, DropReason::kCoordinateNotNumber},
      {"0 0 1\n1 1e999 1\n", 1, 1, 2, DropReason::kCoordinateNotNumber},
      {"1 2\n0 0 1\n", 1, 1, 1, DropReason::kTooFewFields},
      {"x y z\nlon lat value\n0 0 1\n", 1, 1, 2,
       DropReason::kCoordinateNotNumber},
      {"0 0 1\n\n# note\n1 0\n1 0 x\n2 0 3\n", 2, 2, 4,
       DropReason::kTooFewFields},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const GridRead r = ReadGrid(c.text);
    ASSERT_EQ(r.status, ReadStatus::kOk);
    EXPECT_EQ(r.set.count, c.records);
    EXPECT_EQ(r.set.droppedLines, c.dropped);
    EXPECT_EQ(r.set.firstDroppedLine, c.firstLine);
    EXPECT_EQ(r.set.firstDropReason, c.why);
  }
}

TEST(ReadGridText, LineLongerThanARecordCanBeIsDropped) {
  const std::string text = "0 0 1\n" + std::string(200000, '7') + "\n1 0 2\n";
  const GridRead r = ReadGrid(text);
  ASSERT_EQ(r.status, ReadStatus::kOk);
  EXPECT_EQ(r.set.count, 2);
  EXPECT_EQ(r.set.droppedLines, 1);
  EXPECT_EQ(r.set.firstDroppedLine, 2);
  EXPECT_EQ(r.set.width, 2) << "the line after it is read";
}

// Line numbers count every line end, CR alone too, and a CR LF split
// between two blocks of the reader is one line end, at every place a block
// may end. A file of lone CRs is many lines, not one too long to read.
TEST(ReadGridText, LinesEndingInCr) {
  static const struct {
    std::string text;
    int64_t droppedLine;
    const char* why;
  } kCases[] = {
      {"0 0 1\r1 0 2\rbad\r2 0 3\r", 3, "CR only"},
      {"0 0 1\r\n\r\n1 0 2\rbad\n2 0 3\n", 4, "CR LF, then CR"},
      {"0 0 1\r\r\n1 0 2\r\rbad\n", 5, "a CR before a CR LF"},
      {std::string(1048575, ' ') + "\r\n0 0 1\r\nbad\r\n1 0 2\r\n", 3,
       "a CR LF across the first block's end"},
  };
  static const size_t kBlockSizes[] = {0, 1, 2, 3, 5};
  for (const auto& c : kCases) {
    for (size_t blockSize : kBlockSizes) {
      if (blockSize != 0 && c.text.size() > 100) continue;
      SCOPED_TRACE(std::string(c.why) + ", blocks of " +
                   std::to_string(blockSize));
      const GridRead r = ReadGrid(c.text, blockSize);
      ASSERT_EQ(r.status, ReadStatus::kOk);
      EXPECT_EQ(r.set.droppedLines, 1);
      EXPECT_EQ(r.set.firstDroppedLine, c.droppedLine);
    }
  }

  std::string big;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      big += std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string((x + y) % 256) + "\r";
    }
  }
  ASSERT_GT(big.size(), size_t{64} * 1024);
  const GridRead r = ReadGrid(big);
  ASSERT_EQ(r.status, ReadStatus::kOk);
  EXPECT_EQ(r.set.droppedLines, 0);
  EXPECT_EQ(r.set.count, 10000);
  EXPECT_EQ(r.set.width, 100);
  EXPECT_EQ(r.set.height, 100);

  const GridRead off = ReadGrid("0 0 1\r250 0 1\r\r500 0 1\r600 0 1\r");
  EXPECT_EQ(off.status, ReadStatus::kOffGrid);
  EXPECT_EQ(off.offGridLine, 5) << "600 stands on the fifth line";
}

// A record off the grid stops the file, naming the first line that holds a
// coordinate off it, on either axis, a node without a value too.
TEST(ReadGridText, RecordOffTheGrid) {
  static const struct {
    const char* text;
    int64_t line;
    const char* why;
  } kCases[] = {
      {"0 0 1\n250 0 1\n500 0 1\n600 0 1\n750 0 1\n1000 0 1\n", 4,
       "x 0.4 of a step off"},
      {"0 0 1\n0 60 1\n0 120 1\n0 200 1\n0 240 1\n600 0 1\n", 4,
       "y 200 off"},
      {"0 0 1\n250 0 1\n500 0 1\n# c\n600 0 nan\n750 0 1\n1000 0 1\n", 5,
       "a node without a value"},
      {"0 0 1\n1.3 0 1\n2.1 0 1\n3.7 0 1\n4.2 0 1\n5.9 0 1\n7.4 0 1\n", 3,
       "no grid at all: 1.3 makes the step, 2.1 is the first off it"},
      {"440720 3751290 1\n440780 3751290 2\n440840 3751290 3\n"
       "440720 3751230 4\n440780 3751230 5\n440840 3751230 6\n0 0 0\n",
       7, "a zero record beside a UTM grid, never a 2 x 2 picture"},
      {"id,x,y,z\n1,13,82,285\n2,28,35,220\n3,34,8,200\n4,45,61,190\n"
       "0,9e9,9e9,9e9\n",
       2, "points of no grid ending in a terminator record: as without it"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const GridRead r = ReadGrid(c.text);
    EXPECT_EQ(r.status, ReadStatus::kOffGrid);
    EXPECT_EQ(r.offGridLine, c.line);
  }
}

// Too large a grid is left for the batch's size check: a width or height
// above 4096, which the size check refuses; 4096 lines are fine.
TEST(ReadGridText, GridSizes) {
  auto row = [](int columns, double step) {
    std::string text;
    for (int i = 0; i < columns; ++i) {
      text += std::to_string(1000 + i * step) + " 7 " + std::to_string(i % 256) + "\n";
    }
    return text;
  };
  GridRead r = ReadGrid(row(4096, 0.5));
  ASSERT_EQ(r.status, ReadStatus::kOk);
  EXPECT_EQ(r.set.width, 4096);
  EXPECT_EQ(r.set.height, 1);
  EXPECT_EQ(r.set.xs[4095], 4095);

  r = ReadGrid(row(4097, 0.5));
  ASSERT_EQ(r.status, ReadStatus::kOk);
  EXPECT_EQ(r.set.width, 4097);

  std::string distinct;
  for (int i = 0; i <= kMaxDistinctCoordinates; ++i) {
    distinct += "0 " + std::to_string(i) + " 1\n";
  }
  r = ReadGrid(distinct);
  ASSERT_EQ(r.status, ReadStatus::kOk);
  EXPECT_GT(r.set.height, 4096) << "more distinct coordinates than a grid may have";
}

// Where the grid lies: the first line and step of each axis as found, for
// a world file beside the picture.
TEST(ReadGridText, GridPlacement) {
  static const struct {
    const char* text;
    double originX, originY, stepX, stepY;
  } kCases[] = {
      {"440720 3751290 107\n440780 3751290 123\n"
       "440720 3751230 115\n440780 3751230 132\n",
       440720, 3751230, 60, 60},
      {"-0.5 -0.5 1\n0.5 -0.5 2\n-0.5 0.5 3\n0.5 0.5 4\n", -0.5, -0.5, 1, 1},
      {"0 10 1\n250 10 2\n500 10 3\n", 0, 10, 250, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const GridRead r = ReadGrid(c.text);
    ASSERT_EQ(r.status, ReadStatus::kOk);
    EXPECT_TRUE(r.set.gridKnown);
    EXPECT_NEAR(r.set.gridOriginX, c.originX, 1e-9);
    EXPECT_EQ(r.set.gridOriginY, c.originY);
    EXPECT_NEAR(r.set.gridStepX, c.stepX, 1e-9);
    EXPECT_EQ(r.set.gridStepY, c.stepY);
  }
  // The strict reader knows no grid, also after grid text in the same set.
  ASSERT_TRUE(ReadGrid("0 0 1\n1 0 2\n").set.gridKnown);
  EXPECT_FALSE(testing::ReadText("0,0,1\n").set.gridKnown);
}

TEST(ReadGridText, FileThatCannotBeOpened) {
  testing::TempDir dir;
  SampleSet& set = testing::SharedSampleArrays();
  std::string error;
  GridTextFault fault;
  EXPECT_EQ(ReadDataFile(dir.Path("missing.xyz"), InputKind::kGridText,
                         nullptr, &set, &error, &fault),
            ReadStatus::kCannotOpen);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(set.input, nullptr);
}

// Records beyond the capacity are not read, and a note says so when any
// text but blanks and comments follows the last one read. (The whole
// capacity of 16,777,216 records is read by bench/xyz_bench.sh.)
TEST(ReadGridText, StopsAtTheCapacity) {
  static const struct {
    const char* text;
    int32_t count;
    bool more;
    int32_t width;
    const char* why;
  } kCases[] = {
      {"0 0 1\n1 0 2\n2 0 3\n", 3, false, 3, "exactly the capacity"},
      {"0 0 1\n1 0 2\n2 0 3\n\n# end\n", 3, false, 3,
       "blank lines and comments after it"},
      {"0 0 1\n1 0 2\n2 0 3\n3 0 4\n", 3, true, 3,
       "a record more: its coordinates take no part in the grid"},
      {"0 0 1\n1 0 2\n2 0 3\nbad\n", 3, true, 3, "any text after it"},
      {"0 0 1\n1 0 nan\n2 0 3\n3 0 4\n", 3, false, 4,
       "a node without a value is no record"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    static testing::TempDir scratch;
    const std::string path = scratch.Path("capacity.txt");
    testing::WriteFile(path, c.text);
    SampleSet& set = testing::SharedSampleArrays();
    DataFile file(&set, InputKind::kGridText);
    std::string error;
    ASSERT_EQ(file.Open(path, &error), ReadStatus::kOk);
    EXPECT_EQ(file.Read(0, nullptr, 3), ReadStatus::kOk);
    EXPECT_EQ(set.count, c.count);
    EXPECT_EQ(set.moreRecords, c.more);
    EXPECT_EQ(set.width, c.width);
  }
}

}  // namespace
}  // namespace plotmere
