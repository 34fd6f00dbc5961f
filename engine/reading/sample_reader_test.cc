/*
 * Tests of the strict sample reader: mode choice, record syntax, dropped lines, the quicker path
 * for common line shapes, colour bytes, value rounding, bounds, raster order and int32 truncation.
 * Each test builds a text, reads it through ReadText, often once whole and again in each of
 * kBlockSizes, and compares the resulting SampleSet with expected tables, with strtod through
 * ChannelByte, or with ReferenceRead. ExpectReadCases and StepsFromPixelToPixel are shared helpers
 * for these checks. BoundsAndValueRange depends on the order of its final ReadText calls, because
 * maxValue carries over from one reading to the next.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "engine/reading/sample_set.h"
#include "engine/reading/sample_reader_test_util.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::ReadResult;
using testing::ReadText;
using testing::Record;
using testing::ExpectRecords;
using testing::kBlockSizes;

// Only the commas of the first line decide the mode, whatever later lines hold:
// "0,0,1.5\n1,1,2,3,4\n" has two commas in its first line, so it is single-value and its second
// line is later dropped.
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
  // The mode is chosen once per file, so each case is read only once, with the default block size.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ReadResult r = ReadText(c.text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.set.threeChannel, c.three);
  }
}

// One case of what a text reads as: its records, how many lines were dropped
// and the first of them.
struct ReadCase {
  // The whole file text, which may contain NUL bytes when built with an explicit length.
  std::string text;
  // The records expected, in file order. In single-value mode only v[0] is compared.
  std::vector<Record> records;
  // Expected droppedLines for the whole file.
  int64_t dropped;
  // Expected 1-based line on which the first dropped record began, or 0 when nothing is dropped.
  int64_t firstDropped;
  // Label for SCOPED_TRACE, so a failing case can be identified.
  const char* why;
};

// Reads every case whole and in small blocks; each must give its records
// and dropped lines either way.
void ExpectReadCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The whole reading comes first because its mode is reused below.
    ReadResult whole = ReadText(c.text);
    // The mode found by the whole reading decides how every block-size reading is compared:
    // channel bytes in three-channel mode, bit-exact doubles otherwise.
    const bool three = whole.set.threeChannel;
    ExpectRecords(whole, c.records, three);
    EXPECT_EQ(whole.set.droppedLines, c.dropped);
    EXPECT_EQ(whole.set.firstDroppedLine, c.firstDropped);
    // Each block size puts block boundaries at different places in the tokens. Records and drop
    // notes must come out the same as in the whole reading.
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("block size " + std::to_string(blockSize));
      ReadResult r = ReadText(c.text, blockSize);
      ExpectRecords(r, c.records, three);
      EXPECT_EQ(r.set.droppedLines, c.dropped);
      EXPECT_EQ(r.set.firstDroppedLine, c.firstDropped);
    }
  }
}

// Whether a record counts, and what it holds: what the format accepts.
TEST(ReadSamples, RecordsAndWhatTheyHold) {
  // Used by the case where 1e400 and -1e400 overflow a double and must read as infinities rather
  // than be dropped.
  const double inf = std::numeric_limits<double>::infinity();
  ExpectReadCases({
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
      {"", {}, 0, 0, "an empty file"},
      {" \t\r\n\n", {}, 0, 0, "whitespace only"},
  });
}

// Lines that hold no record of the file's mode are dropped with the record
// in progress, and reading resumes on the next line.
TEST(ReadSamples, DroppedLines) {
  ExpectReadCases({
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
  });
}

// Lines of the common shape ("x,y,value" with plain numbers and a line end
// right after them) are read by a quicker way than the rest; every limit
// of that way is met from both sides here, and a line just outside it must
// read as any other. Each case stands between two plain lines, which must
// be read the same whatever the case did.
TEST(ReadSamples, LinesOfTheCommonShapeAndJustOutside) {
  // One line of the text under test, with the records it must give and whether it is dropped.
  static const struct Case {
    const char* line;
    std::vector<Record> records;
    // Always 0 or 1 here: each case line is either read or dropped as a whole.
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
    // The expected list is the leading record, then the case's own records, then the trailing
    // record, in file order.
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
  // Same layout as the single-value table, but each record carries three values.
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
    // The leading line has four commas, which puts the whole text in three-channel mode. Case
    // lines with four fields are therefore dropped.
    const std::string text =
        std::string("0,0,0.5,1,2\n") + c.line + "7,-8,9.25,0,-1\n";
    std::vector<Record> expected = {{0, 0, {0.5, 1, 2}}};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    expected.push_back({7, -8, {9.25, 0, -1}});
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("block size " + std::to_string(blockSize));
      ReadResult r = ReadText(text, blockSize);
      // The final true compares channel bytes through ChannelByte rather than doubles.
      ExpectRecords(r, expected, true);
      EXPECT_EQ(r.set.droppedLines, c.dropped);
      EXPECT_EQ(r.set.firstDroppedLine, c.dropped > 0 ? 2 : 0);
    }
  }
}

// A colour channel's byte is the double's value clipped and truncated.
// Lines of the common shape take it from the integer digits, without the
// double: values a hair below and above every integer where the byte
// changes or clips (0, 1, 128, 255, 256), with up to 19 digits, each
// channel, must give ChannelByte of the C library's double.
TEST(ReadSamples, ColourBytesAtEveryEdgeAsTheDoubleGives) {
  // Fixed edge values: signed zero, negatives that clip to 0, values at and beyond 255, doubles
  // just past 2^53, bare fractions, and leading zeros.
  std::vector<std::string> values = {"0", "-0", "-0.5", "-1", "255", "256",
                                     "9007199254740992", "9007199254740993",
                                     ".5", "5.", "0000000000000000255"};
  // For each n, values just below and just above it are added at every fraction length k. For n =
  // 128 and k = 2 these are "127.99" and "128.01", which must give bytes 127 and 128.
  for (int n : {1, 2, 128, 255, 256}) {
    for (size_t k = 1; k <= 18; ++k) {
      values.push_back(std::to_string(n - 1) + "." + std::string(k, '9'));
      values.push_back(std::to_string(n) + "." + std::string(k - 1, '0') + "1");
    }
  }
  for (const std::string& value : values) {
    // Each value is tried in each channel in turn, so every channel's path is covered.
    for (int channel = 0; channel < 3; ++channel) {
      // The other two channels hold fixed plain values.
      std::string fields[3] = {"7", "8", "9"};
      fields[channel] = value;
      // Four commas in the only line choose three-channel mode, which the ASSERT below confirms.
      const std::string text = "1,2," + fields[0] + "," + fields[1] + "," +
                               fields[2] + "\n";
      SCOPED_TRACE(text);
      ReadResult r = ReadText(text);
      ASSERT_EQ(r.set.count, 1);
      ASSERT_TRUE(r.set.threeChannel);
      // The expected byte comes from the C library's double through ChannelByte. Any shortcut that
      // reads the integer digits directly must agree with it.
      const uint8_t expected = ChannelByte(strtod(value.c_str(), nullptr));
      EXPECT_EQ(r.set.channels[channel][0], expected);
    }
  }
}

// Short decimals are read by exact double arithmetic, the rest by the
// general routine; both sides of every limit of the short way must round
// the same as the compiler rounds the literal.
TEST(ReadSamples, ValuesOnBothSidesOfTheShortWay) {
  // Each text must read to the double the compiler makes of the same literal, on either side of
  // the exact-arithmetic limits: 2^53, 19 or 20 digits, and powers of ten up to 22.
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
    // Each value is read both unsigned and with a leading minus.
    for (const char* sign : {"", "-"}) {
      const std::string text = std::string("0,0,") + sign + c.text + "\n";
      SCOPED_TRACE(text);
      ReadResult r = ReadText(text);
      // ExpectRecords compares single values bit for bit. So "-0e999999999" must give -0.0, not
      // +0.0.
      const double expected = *sign == '-' ? -c.expected : c.expected;
      ExpectRecords(r, {{0, 0, {expected}}}, false);
    }
  }
}

// Checks the bounds and value range the reader stores for each file.
TEST(ReadSamples, BoundsAndValueRange) {
  static const struct {
    const char* text;
    // Expected stored fields: picture width and height, smallest coordinates, truncated value
    // range, and the record count.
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
    // With no records maxValue keeps whatever an earlier reading left, so it is checked only when
    // the file has records.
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

// Whether the records of `text` lie each on the pixel after the one
// before, row after row, on the picture their bounds give (with the
// origin), and that picture's sides fit in 32 bits: as the reader must find
// it.
bool StepsFromPixelToPixel(const std::string& text) {
  // The reference reader's records serve as an independent source, so this check does not depend
  // on the reader under test.
  const std::vector<testing::ReferenceRecord> records =
      testing::ReferenceRead(text).records;
  // An empty file is never in raster order, matching the reader's rule that at least one record is
  // needed.
  if (records.empty()) return false;
  // The bounds start at 0, so the origin is always inside the picture, as it is for SampleSet's
  // minX and minY.
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const auto& r : records) {
    minX = std::min<int64_t>(minX, r.x), maxX = std::max<int64_t>(maxX, r.x);
    minY = std::min<int64_t>(minY, r.y), maxY = std::max<int64_t>(maxY, r.y);
  }
  // Computed in 64 bits so that a span wider than int32 can be detected instead of overflowing.
  const int64_t width = maxX + 1 - minX;
  // A side above INT32_MAX cannot be stored as a width. For example, x from 2147483646 to
  // 2147483647 gives width 2147483648, so the answer is false.
  if (width > INT32_MAX || maxY + 1 - minY > INT32_MAX) return false;
  // The row-major index of record i: row offset times width, plus column offset.
  auto pixel = [&](size_t i) {
    return (records[i].y - minY) * width + records[i].x - minX;
  };
  // Every record must lie exactly one pixel after the one before it. "0,0,1\n2,0,2\n" has width 3
  // and pixels 0 and 2, so it fails.
  for (size_t i = 1; i < records.size(); ++i) {
    if (pixel(i) != pixel(i - 1) + 1) return false;
  }
  return true;
}

// Checks inRasterOrder against the hand-written table and against StepsFromPixelToPixel, at every
// block size.
TEST(ReadSamples, RecordsInRasterOrder) {
  static const struct {
    const char* text;
    bool inOrder;
    const char* why;
  } kCases[] = {
      {"0,0,1\n1,0,2\n2,0,3\n0,1,4\n1,1,5\n2,1,6\n", true, "a 3 x 2 grid"},
      {"0,0,1\n1,0,2\n0,1,4\n1,1,5\n0,2,1\n", true, "a last row cut short"},
      {"2,0,1\n0,1,4\n1,1,5\n2,1,6\n", true, "a first row begun in its middle"},
      {"0,0,1\n", true, "one record"},
      {"3,2,1\n4,2,1\n5,2,1\n", true, "one row, away from the origin"},
      {"-2,-1,1\n-1,-1,1\n0,-1,1\n-2,0,1\n-1,0,1\n0,0,1\n", true,
       "negative coordinates, the origin the last pixel"},
      {"0,0,1\nbad\n1,0,2\n0,1,4\n1,1,5\n", true, "a dropped line between"},
      {"", false, "no records"},
      {"0,0,1\n0,0,2\n", false, "the same pixel twice"},
      {"0,0,1\n2,0,2\n", false, "a column left out"},
      {"1,0,1\n0,0,2\n", false, "a row backwards"},
      {"0,0,1\n1,0,2\n0,1,4\n1,1,5\n2,1,6\n", false,
       "a row longer than the first"},
      {"0,0,1\n1,0,2\n2,0,3\n0,1,4\n1,1,5\n0,2,6\n", false,
       "a row shorter than the first, then another"},
      {"1,0,1\n0,1,3\n1,1,4\n2,1,5\n", false,
       "a first row begun in its middle that ends early"},
      {"0,0,1\n1,0,2\n0,2,4\n1,2,5\n", false, "a row left out"},
      {"1000,0,1\n1001,0,2\n1000,1,3\n1001,1,4\n", false,
       "rows that start at 1000, on a picture that starts at 0"},
      {"0,1,1\n1,1,2\n0,0,3\n1,0,4\n", false, "rows upwards"},
      {"2147483645,0,1\n2147483646,0,2\n", true,
       "a row as wide as 32 bits allow"},
      {"2147483646,0,1\n2147483647,0,2\n", false,
       "up to the largest x: a row wider than the width can tell"},
      {"0,0,1\n1,0,2\n2,0,3\n0,1,4\n", true, "a second row of one"},
      {"0,0,1\n1,0,2\n0,1,3\n1,1,4\n0,2,5\n1,2,6\n0,0,7\n", false,
       "three rows, then back to the origin"},
      {"5,2,1\n6,2,2\n7,2,3\n2,9,4\n3,9,5\n", false,
       "one row, then a jump before its rows are known"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(blockSize);
      ReadResult r = ReadText(c.text, blockSize);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.set.inRasterOrder, c.inOrder);
      // The table and the independent computation must agree, so a mistake in either one shows up.
      EXPECT_EQ(r.set.inRasterOrder, StepsFromPixelToPixel(c.text));
      // The coordinates the reader left out while the records were in
      // order, written where the order ended or the set was read.
      EXPECT_EQ(testing::DifferenceFromReference(
                    r.set, testing::ReferenceRead(c.text)),
                "");
    }
  }
}

// The boundary cases check that truncation moves toward zero inside the range and saturates
// outside it.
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
  // 2147483647.9 reaches INT32_MAX through the cast, while 2147483648.0 takes the saturating
  // branch. Likewise, -2147483648.9 truncates to INT32_MIN, while -2147483649.0 saturates.
  for (const auto& c : kCases) {
    EXPECT_EQ(TruncateToInt32(c.v), c.expected) << c.v;
  }
}

}  // namespace
}  // namespace plotmere
