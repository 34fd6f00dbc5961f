// The strict reader on long input: lines far into a file, records and runs
// longer than a block, what a dropped line is told with, and the capacity.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "engine/reading/sample_set.h"
#include "engine/reading/sample_reader_test_util.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::ExpectRecords;
using testing::kBlockSizes;
using testing::ReadResult;
using testing::ReadText;
using testing::SameBits;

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
      EXPECT_TRUE(SameBits(r.set.values[0], 3));
      EXPECT_EQ(r.set.xs[1], 4);
      EXPECT_EQ(r.set.ys[1], 5);
      EXPECT_TRUE(SameBits(r.set.values[1], want))
          << r.set.values[1] << " expected " << want;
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
