// What the batch's pictures hold: every look in both formats, the bytes of
// small files, each file's own bounds and normalize.
#include "engine/batch/batch_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/batch/batch_test_fixture.h"
#include "engine/picture/raster_image.h"
#include "png_reader.h"
#include "test_util.h"

namespace plotmere {
namespace {


// The colours of a 24-bit BMP file as plotmere writes it, rows from the
// top, red, green and blue per pixel.
std::vector<uint8_t> BmpColours(const std::string& bmp, int32_t* width,
                                int32_t* height) {
  const auto* p = reinterpret_cast<const uint8_t*>(bmp.data());
  *width = p[18] | p[19] << 8;
  *height = p[20] | p[21] << 8;
  const size_t stride = static_cast<size_t>(BmpRowStride(*width));
  std::vector<uint8_t> out;
  for (int32_t top = 0; top < *height; ++top) {
    const uint8_t* row = p + 26 + static_cast<size_t>(*height - 1 - top) * stride;
    for (size_t c = 0; c < static_cast<size_t>(*width); ++c) {
      out.insert(out.end(), {row[3 * c + 2], row[3 * c + 1], row[3 * c]});
    }
  }
  return out;
}

// Every look in both formats, on a file with gaps: the PNG decodes to the
// same colours as the BMP of the same options (black where the PNG is
// transparent), in the colour type the look needs, with alpha 0 exactly
// where no record landed.
TEST_F(BatchRunTest, LooksInBothFormats) {
  // 3 x 2; (1, 0), (0, 1) and (2, 1) have no record.
  const std::string single = Data("single.csv", "0,0,0\n2,0,255\n1,1,128\n");
  const std::string three = Data("three.csv", "0,0,255,0,0\n2,0,0,0,255\n1,1,0,255,0\n");
  const Rgb kThreeColours[3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  const int kLevels[3] = {0, 255, 128};
  // Rows from the top: which record, if any, each pixel holds.
  const int kRecordAt[6] = {-1, 2, -1, 0, -1, 1};
  const struct {
    bool threeChannel;
    ColourMap map;
    const char* background;
    uint8_t colourType;
  } kCases[] = {
      {false, ColourMap::kGrey, "black", 0},
      {false, ColourMap::kGrey, "white", 0},
      {false, ColourMap::kGrey, "#102030", 2},
      {false, ColourMap::kViridis, "black", 2},
      {false, ColourMap::kTurbo, "grey", 2},
      {false, ColourMap::kGrey, "transparent", 4},
      {false, ColourMap::kPlasma, "transparent", 6},
      {true, ColourMap::kGrey, "black", 2},
      {true, ColourMap::kViridis, "#ffffff", 2},
      {true, ColourMap::kGrey, "transparent", 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.threeChannel ? "three channels" : "single value") +
                 ", map " + std::to_string(static_cast<int>(c.map)) + ", " +
                 c.background);
    ConvertOptions options;
    options.colourMap = c.map;
    ASSERT_TRUE(ParseBackground(c.background, &options.background));
    const std::string data = c.threeChannel ? three : single;
    options.format = PictureFormat::kPng;
    prompter_.answers = {true, true};
    EXPECT_TRUE(Convert({data}, options));
    options.format = PictureFormat::kBmp;
    EXPECT_TRUE(Convert({data}, options));
    EXPECT_TRUE(prompter_.failures.empty());

    testing::DecodedPng png;
    std::string why;
    ASSERT_TRUE(testing::ReadPng(Contents(data + ".png"), &png, &why)) << why;
    EXPECT_EQ(png.colourType, c.colourType);
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> bmp = BmpColours(Contents(data + ".bmp"), &width, &height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    ASSERT_EQ(png.width, 3u);
    ASSERT_EQ(png.height, 2u);
    const Rgb* table = ColourMapTable(c.map);
    const bool transparent = options.background.transparent;
    for (uint32_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("pixel " + std::to_string(i) + " from the top left");
      const int record = kRecordAt[i];
      Rgb want = transparent ? Rgb{0, 0, 0} : options.background.colour;
      if (record >= 0 && c.threeChannel) {
        want = kThreeColours[record];
      } else if (record >= 0) {
        const auto level = static_cast<uint8_t>(kLevels[record]);
        want = table != nullptr ? table[level] : Rgb{level, level, level};
      }
      const std::vector<uint8_t> wanted = {want.red, want.green, want.blue};
      const auto first = bmp.begin() + static_cast<ptrdiff_t>(3 * size_t{i});
      EXPECT_EQ(std::vector<uint8_t>(first, first + 3), wanted) << "BMP";
      const uint32_t column = i % 3, top = i / 3;
      std::vector<uint8_t> got;
      if (png.channels <= 2) {
        got.assign(3, png.At(column, top, 0));
      } else {
        got = {png.At(column, top, 0), png.At(column, top, 1), png.At(column, top, 2)};
      }
      EXPECT_EQ(got, wanted) << "PNG";
      if (png.channels == 2 || png.channels == 4) {
        EXPECT_EQ(png.At(column, top, png.channels - 1), record >= 0 ? 255 : 0) << "alpha";
      }
    }
  }
}

TEST_F(BatchRunTest, FileWithoutRecordsGivesOneBlackPixel) {
  const std::string empty = Data("empty.csv", "");
  EXPECT_TRUE(Convert({empty}));
  EXPECT_EQ(testing::Hex(Contents(empty + ".bmp")),
            testing::Hex(std::string("\x42\x4D\x1E\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0"
                                     "\x01\0\x01\0\x01\0\x18\0\0\0\0\0",
                                     30)));
}

TEST_F(BatchRunTest, DataFileToPictureBytes) {
  const std::string data = Data("rgb.csv",
                                "0,0,255,0,0\r\n1,0,0,255,0\r\n"
                                "0,1,0,0,255\r\n1,1,255,255,255");
  EXPECT_TRUE(Convert({data}, true));
  EXPECT_EQ(testing::Hex(Contents(data + ".bmp")), testing::Hex(testing::TwoByTwoBmp()));
}

// The arrays are not cleared between files, and the bounds are reset: a
// smaller file after a larger one shows only its own records.
TEST_F(BatchRunTest, EachFileStandsAlone) {
  const std::string big = Data("big.csv", "-3,-3,9,9,9\n2,2,9,9,9\n0,0,9,9,9\n");
  const std::string small = Data("small.csv", "0,0,-5\n");
  EXPECT_TRUE(Convert({big, small}));
  const std::string bytes = Contents(small + ".bmp");
  ASSERT_EQ(bytes.size(), 30u);
  EXPECT_EQ(testing::Hex(bytes.substr(26)), "00 00 00 00")
      << "-5 shifted by its own minimum";
}

// Before a large picture (8 MiB of planes or more) the read buffer's pages
// go back to the system: the files after it read as they do alone.
TEST_F(BatchRunTest, FilesAfterALargePictureReadAsAlone) {
  const std::string large = Data("large.csv", "0,0,1\n1699,1699,2\n");
  const std::string small = Data("small.csv", "0,0,3\n1,0,-1\n0,1,7\n");
  const std::string three = Data("three.csv", "0,0,1,2,3\n1,1,200,100,0\n");
  ASSERT_TRUE(Convert({small, three}));
  const std::string alone[2] = {Contents(small + ".bmp"),
                                Contents(three + ".bmp")};
  prompter_.answers = {true, true, true, true};
  ASSERT_TRUE(Convert({large, small, large, three}));
  EXPECT_EQ(Contents(large + ".bmp").size(), 26u + 1700u * BmpRowStride(1700));
  EXPECT_EQ(testing::Hex(Contents(small + ".bmp")), testing::Hex(alone[0]));
  EXPECT_EQ(testing::Hex(Contents(three + ".bmp")), testing::Hex(alone[1]));
}

TEST_F(BatchRunTest, NormalizeReachesTheFill) {
  const std::string data = Data("n.csv", "0,0,0\n1,0,500\n2,0,1000\n");
  EXPECT_TRUE(Convert({data}, true));
  const std::string bytes = Contents(data + ".bmp");
  ASSERT_EQ(bytes.size(), 26u + 12);
  EXPECT_EQ(static_cast<uint8_t>(bytes[26 + 3]), 127);
  EXPECT_EQ(static_cast<uint8_t>(bytes[26 + 6]), 255);
}

}  // namespace
}  // namespace plotmere
