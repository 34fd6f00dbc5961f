// The batch under the options that make pictures comparable and placeable:
// value ranges, enlarging, world files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/batch/batch_run.h"
#include "engine/batch/batch_test_fixture.h"
#include "engine/picture/raster_image.h"
#include "test_util.h"

namespace plotmere {
namespace {

// The grey levels of a one-row BMP, left to right.
std::vector<int> RowGreys(const std::string& bmp) {
  std::vector<int> greys;
  const auto* p = reinterpret_cast<const uint8_t*>(bmp.data());
  const int width = p[18] | p[19] << 8;
  greys.reserve(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) greys.push_back(p[26 + 3 * c]);
  return greys;
}

ConvertOptions WithRange(RangeKind kind, double low = 0, double high = 0) {
  ConvertOptions options;
  options.range = {kind, low, high};
  return options;
}

TEST_F(BatchRunTest, RangesOfOneFile) {
  static const struct {
    ConvertOptions options;
    std::vector<int> greys;
    const char* why;
  } kCases[] = {
      {WithRange(RangeKind::kData), {0, 127, 255}, "the file's own range"},
      {WithRange(RangeKind::kFixed, 1300, 1500),
       {0, 130, 255},
       "a range given: clipped at both ends"},
      {WithRange(RangeKind::kBatch), {0, 127, 255}, "a batch of one file"},
      {WithRange(RangeKind::kFile), {255, 255, 255}, "no range: clipped"},
  };
  const std::string data = Data("dem.csv", "0,0,1280\n1,0,1402.5\n2,0,1525\n");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ConvertOptions options = c.options;
    prompter_.answers = {true};
    ASSERT_TRUE(Convert({data}, options));
    EXPECT_EQ(RowGreys(Contents(data + ".bmp")), c.greys);
  }
}

// One range over every file of the batch, found before the first picture,
// also with arrays sized to each file in both passes.
TEST_F(BatchRunTest, BatchRangeOverAllFiles) {
  const std::string a = Data("a.csv", "0,0,0\n1,0,100\n");
  const std::string b = Data("b.csv", "0,0,50\n1,0,200\n# a longer file\n");
  const std::string colour = Data("c.csv", "0,0,900,-900,1\n");
  for (ArraySizing sizing : {ArraySizing::kOnceForAll, ArraySizing::kPerFile}) {
    ConvertOptions options = WithRange(RangeKind::kBatch);
    options.arraySizing = sizing;
    prompter_.answers = {true, true, true};
    ASSERT_TRUE(Convert({a, b, colour}, options));
    EXPECT_EQ(RowGreys(Contents(a + ".bmp")), (std::vector<int>{0, 127}));
    EXPECT_EQ(RowGreys(Contents(b + ".bmp")), (std::vector<int>{63, 255}));
  }
  prompter_.answers = {true};
  ASSERT_TRUE(Convert({a}, WithRange(RangeKind::kData)));
  EXPECT_EQ(RowGreys(Contents(a + ".bmp")), (std::vector<int>{0, 255}))
      << "each file alone under its own range";
}

// A file that cannot be read stops the batch in the first pass: no picture
// is written, not even of the files before it.
TEST_F(BatchRunTest, BatchRangeStopsBeforeAnyPicture) {
  const std::string a = Data("a.csv", "0,0,0\n1,0,100\n");
  const std::string missing = dir_.Path("missing.csv");
  EXPECT_FALSE(Convert({a, missing}, WithRange(RangeKind::kBatch)));
  ExpectOneFailure(FailureReason::kCannotOpen, missing);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.csv"}));
}

TEST_F(BatchRunTest, EqualValuesUnderTheirOwnRangeAreBlack) {
  const std::string data = Data("flat.csv", "0,0,7.5\n1,0,7.5\n");
  ASSERT_TRUE(Convert({data}, WithRange(RangeKind::kData)));
  EXPECT_EQ(RowGreys(Contents(data + ".bmp")), (std::vector<int>{0, 0}));
}

// Enlarged pictures up to 16384 pixels a side; the size failure tells the
// side that was exceeded.
TEST_F(BatchRunTest, EnlargedPictureSizes) {
  const std::string small = Data("s.csv", "0,0,10\n1,0,20\n");
  ConvertOptions options;
  options.scale = 3;
  ASSERT_TRUE(Convert({small}, options));
  const std::string bmp = Contents(small + ".bmp");
  EXPECT_EQ(bmp.size(), 26u + 3 * 20);  // 6 pixels, 18 bytes padded to 20
  EXPECT_EQ(RowGreys(bmp), (std::vector<int>{10, 10, 10, 20, 20, 20}));

  const std::string wide = Data("w.csv", "0,0,1\n256,0,2\n");
  options.scale = 64;
  EXPECT_FALSE(Convert({wide}, options));
  ExpectOneFailure(FailureReason::kTooLarge, wide);
  EXPECT_EQ(prompter_.failures[0].largestSide, kMaxEnlargedSide);
  prompter_.failures.clear();
  const std::string huge = Data("h.csv", "0,0,1\n4096,0,2\n");
  options.scale = 1;
  EXPECT_FALSE(Convert({huge}, options));
  ExpectOneFailure(FailureReason::kTooLarge, huge);
  EXPECT_EQ(prompter_.failures[0].largestSide, kMaxPictureSide);
}

// The world file beside each picture written, asked about like one; none
// beside a picture kept.
TEST_F(BatchRunTest, WorldFileBesideThePicture) {
  const std::string data = Data("g.csv", "-1,0,10\n1,2,20\n");
  ConvertOptions options;
  options.worldFile = true;
  options.format = PictureFormat::kPng;
  ASSERT_TRUE(Convert({data}, options));
  EXPECT_EQ(Contents(data + ".pgw"), "1\n0\n0\n-1\n-1\n2\n");
  EXPECT_TRUE(prompter_.questions.empty());

  // Both exist now: No to the picture keeps both; Yes and No write the
  // picture and keep the world file as it was.
  testing::WriteFile(data + ".pgw", "old");
  prompter_.answers = {false};
  ASSERT_TRUE(Convert({data}, options));
  EXPECT_EQ(prompter_.questions, (std::vector<std::string>{data + ".png"}));
  EXPECT_EQ(Contents(data + ".pgw"), "old");
  prompter_.questions.clear();
  prompter_.answers = {true, false};
  ASSERT_TRUE(Convert({data}, options));
  EXPECT_EQ(prompter_.questions,
            (std::vector<std::string>{data + ".png", data + ".pgw"}));
  EXPECT_EQ(Contents(data + ".pgw"), "old");
  prompter_.answers = {true, true};
  ASSERT_TRUE(Convert({data}, options));
  EXPECT_EQ(Contents(data + ".pgw"), "1\n0\n0\n-1\n-1\n2\n");
}

}  // namespace
}  // namespace plotmere
