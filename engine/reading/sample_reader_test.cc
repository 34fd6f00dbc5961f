#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "engine/reading/sample_set.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::ReadResult;
using testing::ReadText;

struct Record {
  int32_t x, y;
  double v[3];
};

bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The block sizes every parse case is read with as well: boundaries fall
// inside every token of the short cases.
const size_t kBlockSizes[] = {1, 2, 3, 5, 7, 64, 65, 1 << 20};

void ExpectRecords(const ReadResult& r, const std::vector<Record>& expected,
                   bool three) {
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.set.count, static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(r.set.xs[i], expected[i].x);
    EXPECT_EQ(r.set.ys[i], expected[i].y);
    if (three) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(r.set.channels[c][i], ChannelByte(expected[i].v[c]))
            << "channel " << c << " of " << expected[i].v[c];
      }
    } else {
      EXPECT_TRUE(SameBits(r.set.values[0][i], expected[i].v[0]))
          << r.set.values[0][i] << " expected " << expected[i].v[0];
    }
  }
}

TEST(ModeChoice, CommasOfTheFirstLineDecide) {
  static const struct {
    const char* text;
    bool three;
    const char* why;
  } kCases[] = {
      {"0,0,1.5\n1,1,2,3,4\n", false, "two commas"},
      {"0,0,255,128,0\n", true, "four commas"},
      {"0,0,1,2\n", true, "three commas are already three-channel"},
      {"\n0,0,1,2,3\n", false, "an empty first line"},
      {"", false, "an empty file"},
      {"0,0,1,2,3", true, "no line feed at all"},
      {"0,0,1\r\n2,2,3,4,5\r\n", false, "CR LF line ends"},
      {"0,0,1\x1A,,,,\n", false, "Ctrl-Z ends the data, and the line"},
      {"x,y,r,g,b\n", true, "a header line counts too"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ReadResult r = ReadText(c.text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.set.threeChannel, c.three);
  }
}

// Whether a record counts, and what it holds. Every case is read whole and
// in small blocks, and must give the same records either way.
TEST(ReadSamples, RecordsAndDroppedLines) {
  const double inf = std::numeric_limits<double>::infinity();
  static const struct Case {
    std::string text;
    std::vector<Record> records;
    int64_t dropped;
    int64_t firstDropped;
    const char* why;
  } kCases[] = {
      {"0,0,1.5\n", {{0, 0, {1.5}}}, 0, 0, "one record"},
      {"3,-4,12.5", {{3, -4, {12.5}}}, 0, 0, "no line end at the end"},
      {"0,0,255,128,0\n", {{0, 0, {255, 128, 0}}}, 0, 0, "three channels"},
      {"1,2,3\r\n4,5,6\r\n", {{1, 2, {3}}, {4, 5, {6}}}, 0, 0, "CR LF"},
      {"0,0,0\n1,2,3\r4,5,6", {{0, 0, {0}}, {1, 2, {3}}, {4, 5, {6}}}, 0, 0,
       "a lone CR is a blank (and no line end for the mode choice)"},
      {"0,0,0\n1,2,3 4,5,6\t7,8,9\n",
       {{0, 0, {0}}, {1, 2, {3}}, {4, 5, {6}}, {7, 8, {9}}}, 0, 0,
       "records need not stand one to a line (after the first line)"},
      {"1,\n2,\n\n 3\n", {{1, 2, {3}}}, 0, 0, "a record goes on after a comma"},
      {"1, 2,\t3\n", {{1, 2, {3}}}, 0, 0, "blanks after commas"},
      {"\n\n  1,2,3\n\n\n4,5,6\n\n", {{1, 2, {3}}, {4, 5, {6}}}, 0, 0,
       "empty lines anywhere"},
      {"+1,+2,+3.5\n-1,-2,-3.5\n", {{1, 2, {3.5}}, {-1, -2, {-3.5}}}, 0, 0,
       "signs"},
      {"007,-0,0.1000\n", {{7, 0, {0.1}}}, 0, 0, "leading and trailing zeros"},
      {"0,0,.5\n0,0,5.\n0,0,-.5e1\n0,0,1E2\n0,0,1e-2\n0,0,2.5E+3\n",
       {{0, 0, {0.5}}, {0, 0, {5.0}}, {0, 0, {-5.0}}, {0, 0, {100.0}},
        {0, 0, {0.01}}, {0, 0, {2500.0}}},
       0, 0, "the forms of a value"},
      {"0,0,0.1234567890123456789012345\n", {{0, 0, {0.1234567890123456789012345}}},
       0, 0, "more digits than a double holds, rounded to nearest"},
      {"0,0,9007199254740993\n", {{0, 0, {9007199254740992.0}}}, 0, 0,
       "2^53 + 1 rounds to even"},
      {"2147483647,-2147483648,0\n", {{INT32_MAX, INT32_MIN, {0}}}, 0, 0,
       "the 32-bit limits"},
      {"0,0,1e400\n0,0,-1e400\n0,0,1e-400\n",
       {{0, 0, {inf}}, {0, 0, {-inf}}, {0, 0, {0.0}}}, 0, 0,
       "beyond a double: infinity, or zero"},
      {"\xEF\xBB\xBF" "1,2,3\n", {{1, 2, {3}}}, 0, 0, "a UTF-8 byte-order mark"},
      {"1,2,3\n4,5,6\x1A" "7,8,9\n", {{1, 2, {3}}, {4, 5, {6}}}, 0, 0,
       "Ctrl-Z ends the data"},
      {"x,y,value\n1,2,3\n", {{1, 2, {3}}}, 1, 1, "a header line"},
      {"1,2,3\n1 ,2,3\n4,5,6", {{1, 2, {3}}, {4, 5, {6}}}, 1, 2,
       "a blank before a comma"},
      {"1,2,abc\n4,5,6\n", {{4, 5, {6}}}, 1, 1, "a value that is no number"},
      {"1.5,2,3\n4,5,6\n", {{4, 5, {6}}}, 1, 1, "a point in a coordinate"},
      {"1,2,3\n4,5,6,7,8\n9,9,9", {{1, 2, {3}}, {9, 9, {9}}}, 1, 2,
       "more fields than the mode has"},
      {"0,0,1,2,3\n1,1,5\n2,2,4,5,6", {{0, 0, {1, 2, 3}}, {2, 2, {4, 5, 6}}}, 1,
       2, "fewer fields than the mode has"},
      {"1,2,3,4\n5,6,7\n", {}, 2, 1, "three commas choose three channels"},
      {"0,0,inf\n0,0,nan\n0,0,0x10\n0,0,+-1\n0,0,1e\n0,0,.\n0,0,-\n1,1,1\n",
       {{1, 1, {1}}}, 7, 1, "not decimal notation"},
      {"2147483648,0,0\n0,-2147483649,0\n99999999999999999999,0,0\n1,1,1\n",
       {{1, 1, {1}}}, 3, 1, "coordinates beyond 32 bits"},
      {"1,2,3x\n4,5,6", {{4, 5, {6}}}, 1, 1, "text glued to the last number"},
      {"1,2,3 junk\n4,5,6", {{1, 2, {3}}, {4, 5, {6}}}, 1, 1,
       "a record, then text after a blank"},
      {std::string("1,2,3\0\n4,5,6", 12), {{4, 5, {6}}}, 1, 1,
       "a NUL byte is no end"},
      {"1,2,\n", {}, 1, 1, "the data ends inside a record"},
      {"1,\n\n2", {}, 1, 1, "a drop is told at the line its record began"},
      {"0,0,1\n\n  \n 1,\n2\n3,3,3\n", {{0, 0, {1}}, {3, 3, {3}}}, 1, 4,
       "the record began after blank lines"},
      {"", {}, 0, 0, "an empty file"},
      {" \t\r\n\n", {}, 0, 0, "whitespace only"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ReadResult whole = ReadText(c.text);
    const bool three = whole.set.threeChannel;
    ExpectRecords(whole, c.records, three);
    EXPECT_EQ(whole.set.droppedLines, c.dropped);
    EXPECT_EQ(whole.set.firstDroppedLine, c.firstDropped);
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("block size " + std::to_string(blockSize));
      ReadResult r = ReadText(c.text, blockSize);
      ExpectRecords(r, c.records, three);
      EXPECT_EQ(r.set.droppedLines, c.dropped);
      EXPECT_EQ(r.set.firstDroppedLine, c.firstDropped);
    }
  }
}

// Lines of the common shape ("x,y,value" with plain numbers and a line end
// right after them) are read by a quicker way than the rest; every limit
// of that way is met from both sides here, and a line just outside it must
// read as any other. Each case stands between two plain lines, which must
// be read the same whatever the case did.
TEST(ReadSamples, LinesOfTheCommonShapeAndJustOutside) {
  static const struct Case {
    const char* line;
    std::vector<Record> records;
    int64_t dropped;
  } kCases[] = {
      {"123456789,-987654321,1.5\n", {{123456789, -987654321, {1.5}}}, 0},
      {"1234567890,-2147483648,1\n", {{1234567890, INT32_MIN, {1}}}, 0},
      {"000000000,-000000000,-0.000\n", {{0, 0, {-0.0}}}, 0},
      {"0000000000,-0000000007,-0\n", {{0, -7, {-0.0}}}, 0},
      {"2147483648,0,0\n", {}, 1},
      {"1,2,000000000000000001.5\n", {{1, 2, {1.5}}}, 0},  // 19 digits
      {"1,2,0000000000000000001.5\n", {{1, 2, {1.5}}}, 0},  // 20
      {"1,2,0.000000000000000001\n", {{1, 2, {1e-18}}}, 0},
      {"1,2,0.0000000000000000001\n", {{1, 2, {1e-19}}}, 0},
      {"1,2,9007199254740992\n", {{1, 2, {9007199254740992.0}}}, 0},  // 2^53
      {"1,2,-900719925474099.3\n", {{1, 2, {-900719925474099.3}}}, 0},
      {"1,2,9007199254740993\n", {{1, 2, {9007199254740992.0}}}, 0},
      {"1,2,1844674407370955161.7\n", {{1, 2, {1844674407370955161.7}}}, 0},
      {"1,2,18446744073709551616\n", {{1, 2, {18446744073709551616.0}}}, 0},
      {"1,2,0.1\n", {{1, 2, {0.1}}}, 0},
      {"1,2,-999.999\r\n", {{1, 2, {-999.999}}}, 0},
      {"1,2,3.5\r\r\n", {{1, 2, {3.5}}}, 0},
      {"1,2,3.5 \n", {{1, 2, {3.5}}}, 0},
      {"1,2,3.5\t\n", {{1, 2, {3.5}}}, 0},
      {"1,2,3.5\n\n", {{1, 2, {3.5}}}, 0},
      {"1,2,5.\n", {{1, 2, {5.0}}}, 0},
      {"1,2,.5\n", {{1, 2, {0.5}}}, 0},
      {"1,2,-.5\n", {{1, 2, {-0.5}}}, 0},
      {"+1,+2,+3\n", {{1, 2, {3}}}, 0},
      {" 1,2,3\n", {{1, 2, {3}}}, 0},
      {"1,2, 3\n", {{1, 2, {3}}}, 0},
      {"1,2,1.5e1\n", {{1, 2, {15.0}}}, 0},
      {"1,2,1.5E-1\n", {{1, 2, {0.15}}}, 0},
      {"1,2,3\n4,5,6\n", {{1, 2, {3}}, {4, 5, {6}}}, 0},
      {"1,2,1.5e\n", {}, 1},
      {"1,2,1.5.5\n", {}, 1},
      {"1,2,1..5\n", {}, 1},
      {"1,2,.\n", {}, 1},
      {"1,2,-\n", {}, 1},
      {"1,2,--1\n", {}, 1},
      {"-,2,3\n", {}, 1},
      {"1,-,3\n", {}, 1},
      {",2,3\n", {}, 1},
      {"1,,3\n", {}, 1},
      {"1,2,,\n", {}, 1},
      {"1,2,3,\n", {}, 1},
      {"1,2,3,4\n", {}, 1},
      {"1.0,2,3\n", {}, 1},
      {"1,2.0,3\n", {}, 1},
      {"1,2,3x\n", {}, 1},
      {"1,2,3\x01\n", {}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("0,0,0.5\n") + c.line + "7,-8,9.25\n";
    std::vector<Record> expected = {{0, 0, {0.5}}};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    expected.push_back({7, -8, {9.25}});
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("block size " + std::to_string(blockSize));
      ReadResult r = ReadText(text, blockSize);
      ExpectRecords(r, expected, false);
      EXPECT_EQ(r.set.droppedLines, c.dropped);
      EXPECT_EQ(r.set.firstDroppedLine, c.dropped > 0 ? 2 : 0);
    }
  }
}

// The same for three values per line.
TEST(ReadSamples, ColourLinesOfTheCommonShapeAndJustOutside) {
  static const struct Case {
    const char* line;
    std::vector<Record> records;
    int64_t dropped;
  } kCases[] = {
      {"1,2,3.25,-4.5,255\n", {{1, 2, {3.25, -4.5, 255}}}, 0},
      {"1,2,3,4,5\r\n", {{1, 2, {3, 4, 5}}}, 0},
      {"1,2,0.1,0.2,0.3\n", {{1, 2, {0.1, 0.2, 0.3}}}, 0},
      {"1,2,3,4.,5\n", {{1, 2, {3, 4, 5}}}, 0},
      {"1,2,3,.5,5\n", {{1, 2, {3, 0.5, 5}}}, 0},
      {"1,2,3, 4,5\n", {{1, 2, {3, 4, 5}}}, 0},
      {"1,2,3,4,1e2\n", {{1, 2, {3, 4, 100}}}, 0},
      {"1,2,3,0000000000000000001.5,5\n", {{1, 2, {3, 1.5, 5}}}, 0},
      {"1,2,3,4\n", {}, 1},
      {"1,2,3,4,,\n", {}, 1},
      {"1,2,3,,5\n", {}, 1},
      {"1,2,3,4,5,6\n", {}, 1},
      {"1,2,3.5.5,4,5\n", {}, 1},
      {"1,2,3,4 ,5\n", {}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string text =
        std::string("0,0,0.5,1,2\n") + c.line + "7,-8,9.25,0,-1\n";
    std::vector<Record> expected = {{0, 0, {0.5, 1, 2}}};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    expected.push_back({7, -8, {9.25, 0, -1}});
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("block size " + std::to_string(blockSize));
      ReadResult r = ReadText(text, blockSize);
      ExpectRecords(r, expected, true);
      EXPECT_EQ(r.set.droppedLines, c.dropped);
      EXPECT_EQ(r.set.firstDroppedLine, c.dropped > 0 ? 2 : 0);
    }
  }
}

// Short decimals are read by exact double arithmetic, the rest by the
// general routine; both sides of every limit of the short way must round
// the same as the compiler rounds the literal.
TEST(ReadSamples, ValuesOnBothSidesOfTheShortWay) {
  static const struct {
    const char* text;
    double expected;
  } kCases[] = {
      {"9007199254740992", 9007199254740992.0},  // 2^53: short
      {"9007199254740993", 9007199254740993.0},  // above 2^53: general
      {"1234567890123456789", 1234567890123456789.0},    // 19 digits
      {"12345678901234567890", 12345678901234567890.0},  // 20 digits
      {"0.000000000000000000001234", 0.000000000000000000001234},
      {"1e22", 1e22},
      {"1e23", 1e23},
      {"1e-22", 1e-22},
      {"1e-23", 1e-23},
      {"123.456e-20", 123.456e-20},
      {"0.1e23", 0.1e23},
      {"4.9e-324", 4.9e-324},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"000000000000000000000000000001.5", 1.5},
      {"0e999999999", 0.0},
      {"1e+00000000000000000000000002", 100.0},
  };
  for (const auto& c : kCases) {
    for (const char* sign : {"", "-"}) {
      const std::string text = std::string("0,0,") + sign + c.text + "\n";
      SCOPED_TRACE(text);
      ReadResult r = ReadText(text);
      const double expected = *sign == '-' ? -c.expected : c.expected;
      ExpectRecords(r, {{0, 0, {expected}}}, false);
    }
  }
}

TEST(ReadSamples, BoundsAndValueRange) {
  static const struct {
    const char* text;
    int32_t width, height, minX, minY, minValue, maxValue, count;
    const char* why;
  } kCases[] = {
      {"5,3,1\n2,1,0\n", 6, 4, 0, 0, 0, 1, 2, "all at x, y >= 0"},
      {"-3,-2,1\n", 4, 3, -3, -2, 0, 1, 1, "only negative: the origin stays in"},
      {"1000,0,1\n1009,0,1\n", 1010, 1, 0, 0, 0, 1, 2, "x from 1000 to 1009"},
      {"0,0,7\n", 1, 1, 0, 0, 0, 7, 1, "one record at the origin"},
      {"", 1, 1, 0, 0, 0, 0, 0, "no records: 1 x 1"},
      {"-2,-1,0\n1,1,0\n", 4, 3, -2, -1, 0, 0, 2, "both sides"},
      {"0,0,2.7\n0,0,2.9\n", 1, 1, 0, 0, 0, 2, 2, "truncated toward zero"},
      {"0,0,-0.5\n", 1, 1, 0, 0, 0, 0, 1, "-0.5 leaves minValue at 0"},
      {"0,0,-1.5\n", 1, 1, 0, 0, -1, -1, 1, "-1.5 makes it -1"},
      {"0,0,-5\n0,0,-7\n", 1, 1, 0, 0, -7, -5, 2,
       "maxValue comes from the records, not from 0"},
      {"0,0,10\n0,0,20\n0,0,15\n", 1, 1, 0, 0, 0, 20, 3, "minValue stays 0"},
      {"0,0,3e9\n0,0,-3e9\n", 1, 1, 0, 0, INT32_MIN, INT32_MAX, 2,
       "values beyond 32 bits saturate"},
      {"0,0,1e400\n0,0,-1e400\n", 1, 1, 0, 0, INT32_MIN, INT32_MAX, 2,
       "infinities saturate"},
      {"2147483647,0,0\n-2147483648,0,0\n", INT32_MAX, 1, INT32_MIN, 0, 0, 0, 2,
       "a span beyond 32 bits saturates"},
      {"0,2147483647,0\n", 1, INT32_MAX, 0, 0, 0, 0, 1,
       "the largest y: the height just fits"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ReadResult r = ReadText(c.text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.set.width, c.width);
    EXPECT_EQ(r.set.height, c.height);
    EXPECT_EQ(r.set.minX, c.minX);
    EXPECT_EQ(r.set.minY, c.minY);
    EXPECT_EQ(r.set.minValue, c.minValue);
    EXPECT_EQ(r.set.count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(r.set.maxValue, c.maxValue);
    }
  }
  // maxValue is set by a file's first record, and a file without records
  // leaves it as the file before left it.
  ASSERT_EQ(ReadText("0,0,77\n").set.maxValue, 77);
  EXPECT_EQ(ReadText("not a record\n").set.maxValue, 77);
  EXPECT_EQ(ReadText("").set.maxValue, 77);
}

TEST(ReadSamples, TruncateToInt32) {
  static const struct {
    double v;
    int32_t expected;
  } kCases[] = {
      {0.0, 0},           {2.9, 2},
      {-2.9, -2},         {-0.5, 0},
      {2147483647.9, INT32_MAX},  {2147483648.0, INT32_MAX},
      {-2147483648.9, INT32_MIN}, {-2147483649.0, INT32_MIN},
      {1e300, INT32_MAX}, {-1e300, INT32_MIN},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TruncateToInt32(c.v), c.expected) << c.v;
  }
}

// The first dropped line is counted from the start of the file, across
// blocks and a byte-order mark.
TEST(ReadSamples, FirstDroppedLineFarIntoTheFile) {
  std::string text = "\xEF\xBB\xBF";
  for (int i = 0; i < 5000; ++i) text += "1,2,3\r\n";
  text += "bad\n1,2,3\nworse\n";
  for (size_t blockSize : {size_t{0}, size_t{100}, size_t{4096}}) {
    ReadResult r = ReadText(text, blockSize);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.set.count, 5001);
    EXPECT_EQ(r.set.droppedLines, 2);
    EXPECT_EQ(r.set.firstDroppedLine, 5001);
  }
}

// A record longer than a block streams through the buffer.
TEST(ReadSamples, RecordLongerThanTheBuffer) {
  const std::string zeros(300000, '0');
  const std::string text = "1,\n" + std::string(100000, ' ') + "2," + zeros +
                           "1.5e0\n" + "3,4,5";
  for (size_t blockSize : {size_t{0}, size_t{1000}}) {
    ReadResult r = ReadText(text, blockSize);
    ExpectRecords(r, {{1, 2, {1.5}}, {3, 4, {5}}}, false);
  }
}

// Runs of whitespace, line ends and digits far longer than a block stream
// through the buffer, and a number of any length reads as the C library
// reads it: to the double nearest to all its digits.
TEST(ReadSamples, LongRunsStreamThroughTheBuffer) {
  const std::string lineFeeds(3 << 20, '\n');
  const std::string blanks(1 << 20, ' ');
  const std::string zeros(1 << 20, '0');
  // 2^53 + 1 lies halfway between two doubles: the digits after it decide.
  const std::string tie = "9007199254740993";
  // The expected values are the compiler's reading of the same decimals
  // (some C libraries round such long texts wrongly).
  struct Case {
    std::string value;
    double want;
    const char* why;
  };
  const Case cases[] = {
      {"1" + zeros, HUGE_VAL, "a million integer digits: infinity"},
      {"0." + zeros + "1", 0.0, "a million fraction digits: below the smallest denormal"},
      {"2." + zeros + "1", 2.0, "2 and a tiny bit"},
      {tie, 9007199254740992.0, "a tie rounds to even"},
      {tie + "." + std::string(1000, '0') + "1", 9007199254740994.0,
       "a non-zero digit far behind breaks the tie"},
      {tie + std::string(800, '0') + "e-800", 9007199254740992.0,
       "800 zeros taken back by the exponent"},
      {tie + std::string(800, '0') + "1e-801", 9007199254740994.0,
       "and a digit past the kept ones"},
      {"0." + zeros + "9007199254740993e1048576", 0.9007199254740993,
       "leading fraction zeros"},
      {"1" + zeros + "e-1048500", 1e76, "a long integer scaled down"},
      {"123456789012345678901234567890e-10", 12345678901234567890.123456789,
       "thirty digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const double want = c.want;
    const std::string text =
        "1,2,3" + lineFeeds + "4," + blanks + "5," + c.value + "\n" + blanks + "-" + c.value +
        ",6,7\n8,9,10\n";
    for (size_t blockSize : {size_t{0}, size_t{4096}, size_t{7}}) {
      if (blockSize == 7 && c.value.size() > 5000) continue;  // slow, not wrong
      ReadResult r = ReadText(text, blockSize);
      ASSERT_TRUE(r.ok);
      ASSERT_EQ(r.set.count, 3) << "block size " << blockSize;
      EXPECT_TRUE(SameBits(r.set.values[0][0], 3));
      EXPECT_EQ(r.set.xs[1], 4);
      EXPECT_EQ(r.set.ys[1], 5);
      EXPECT_TRUE(SameBits(r.set.values[0][1], want))
          << r.set.values[0][1] << " expected " << want;
      EXPECT_EQ(r.set.droppedLines, 1) << "a value where x belongs";
      EXPECT_EQ(r.set.firstDroppedLine, 2 + (3 << 20)) << "block size " << blockSize;
      EXPECT_EQ(r.set.xs[2], 8);
    }
  }
}

// A coordinate of a million digits is out of range, however long.
TEST(ReadSamples, LongCoordinateIsOutOfRange) {
  std::string text = "1";  // appended, not added: GCC 12 warns wrongly then
  text.append(size_t{1} << 20, '0');
  text += ",1,1\n2,3,4\n";
  for (size_t blockSize : {size_t{0}, size_t{4096}}) {
    ReadResult r = ReadText(text, blockSize);
    ExpectRecords(r, {{2, 3, {4}}}, false);
    EXPECT_EQ(r.set.firstDropReason, DropReason::kCoordinateOutOfRange);
  }
}

// Why the first dropped line was dropped, for the note that tells the user.
TEST(ReadSamples, DropReasons) {
  static const struct {
    const char* text;
    DropReason why;
  } kCases[] = {
      {"x,y,value\n0,0,1\n", DropReason::kCoordinateNotInteger},
      {"0.5,1,100\n", DropReason::kCoordinateFraction},
      {"1,2.5,100\n", DropReason::kCoordinateFraction},
      {".5,1,100\n", DropReason::kCoordinateFraction},
      {"-.5,1,100\n", DropReason::kCoordinateFraction},
      {"1e3,2,100\n", DropReason::kCoordinateNotInteger},
      {"3000000000,1,1\n", DropReason::kCoordinateOutOfRange},
      {"1,-2147483649,1\n", DropReason::kCoordinateOutOfRange},
      {"1,2,abc\n", DropReason::kValueNotNumber},
      {"1,2,inf\n", DropReason::kValueNotNumber},
      {"1,2,3x\n", DropReason::kValueNotNumber},
      {"1,2,3.5.1\n", DropReason::kValueNotNumber},
      {"1 2 3\n", DropReason::kNoComma},
      {"1\t2\t3\n", DropReason::kNoComma},
      {"1;2;3\n", DropReason::kNoComma},
      {"1,2 ,3\n", DropReason::kNoComma},
      {"1,2,3,4 5,6\n", DropReason::kNoComma},
      {"1,2\n", DropReason::kTooFewFields},
      {"1,2  \r\n", DropReason::kTooFewFields},
      {"1\n", DropReason::kTooFewFields},
      {"1,2", DropReason::kTooFewFields},
      {"0,0,1\n1,2,3,4\n", DropReason::kTooManyFields},
      {"1,2,3;\n", DropReason::kTooManyFields},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    for (size_t blockSize : kBlockSizes) {
      ReadResult r = ReadText(c.text, blockSize);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.set.droppedLines, 1);
      EXPECT_EQ(r.set.firstDropReason, c.why) << "block size " << blockSize;
    }
  }
  ReadResult clean = ReadText("1,2,3\n");
  EXPECT_EQ(clean.set.firstDropReason, DropReason::kNone);
}

// Whether any dropped line looked like grid text (blanks or semicolons
// between numbers, coordinates with a fraction), also after a first drop
// for another reason, for the hint that points to --xyz.
TEST(ReadSamples, GridTextSeen) {
  static const struct {
    const char* text;
    bool seen;
  } kCases[] = {
      {"1 2 3\n", true},
      {"440690.000\t3751320.000\t107\n", true},
      {"0,5;1;100\n", true},
      {"1.0,2.0,3\n", true},
      {"x y z\n0.5 1.5 3\n", true},
      {"x,y,value\n1,2,abc\n", false},
      {"1,2\n1,2,3,4\n", false},
      {"1,2,3\n", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    for (size_t blockSize : kBlockSizes) {
      ReadResult r = ReadText(c.text, blockSize);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.set.gridTextSeen, c.seen) << "block size " << blockSize;
    }
  }
}

// The reader stops at the capacity and says that more followed.
TEST(ReadSamples, StopsAtTheCapacity) {
  std::string text;
  text.reserve(6 * (static_cast<size_t>(kSampleCapacity) + 2));
  for (int32_t i = 0; i < kSampleCapacity; ++i) text += "0,0,1\n";
  ReadResult exact = ReadText(text);
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(exact.set.count, kSampleCapacity);
  EXPECT_FALSE(exact.set.moreRecords);

  text += "1,1,2\n";
  ReadResult more = ReadText(text);
  ASSERT_TRUE(more.ok);
  EXPECT_EQ(more.set.count, kSampleCapacity);
  EXPECT_TRUE(more.set.moreRecords);
  EXPECT_EQ(more.set.width, 1) << "the record after the capacity is not read";
}

}  // namespace
}  // namespace plotmere
