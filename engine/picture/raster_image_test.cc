/*
 * Tests creation, fill and the BMP writer by writing into sinks that record bytes in memory and
 * comparing them with bytes built by hand or by another write. StringSink and Bmp give a plain
 * scale-1 write, and SetPixel sets one pixel at index row * width + column, as the planes lay it
 * out. The tests cover row padding, the header values set at creation, grey pictures that share
 * one plane, refused sizes, the byte order of pixels and rows, a refusing sink, 64 KiB chunking
 * with rows split across chunks, and enlarged writes checked against a picture enlarged in memory.
 */
#include "engine/picture/raster_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace plotmere {
namespace {

using testing::Hex;

// It never refuses, so a false result from WriteBmp comes only from the writer's own checks.
bool StringSink(void* context, const uint8_t* data, size_t size) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data),
                                             size);
  return true;
}

// On failure it still returns whatever bytes reached the sink; EXPECT_TRUE records the failure
// without ending the test.
std::string Bmp(const RasterImage& image) {
  std::string out;
  EXPECT_TRUE(WriteBmp(image, StringSink, &out));
  return out;
}

// In a grey picture the three stores hit one plane, so the last one, blue, is the level that
// stays.
void SetPixel(RasterImage* image, int32_t column, int32_t row, uint8_t r,
              uint8_t g, uint8_t b) {
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(image->width) +
                   static_cast<size_t>(column);
  image->red[i] = r;
  image->green[i] = g;
  image->blue[i] = b;
}

// Width 5 gives 15 bytes, and (15 + 3) / 4 * 4 = 16, so 1 pad byte; width 4 gives 12, already a
// multiple of 4.
TEST(RasterImage, RowStrideAndPadding) {
  static const struct {
    int32_t width, stride, pad;
  } kCases[] = {{1, 4, 1}, {2, 8, 2}, {3, 12, 3}, {4, 12, 0}, {5, 16, 1},
                {6, 20, 2}, {7, 24, 3}, {8, 24, 0}, {4096, 12288, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(BmpRowStride(c.width), c.stride) << "width " << c.width;
    EXPECT_EQ(BmpRowStride(c.width) - 3 * c.width, c.pad) << "width " << c.width;
  }
}

TEST(RasterImage, CreateSetsTheHeaderAndBlackPlanes) {
  static const struct {
    int32_t width, height;
    uint32_t bfSize;
  } kCases[] = {{1, 1, 30}, {2, 2, 42}, {3, 2, 50}, {4096, 1, 12314},
                {1, 4096, 16410}, {4096, 4096, 50331674}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::unique_ptr<RasterImage> image = CreateRasterImage(c.width, c.height);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->bfType, 0x4D42u);
    EXPECT_EQ(image->bfSize, c.bfSize);
    EXPECT_EQ(image->bfOffBits, 26u);
    EXPECT_EQ(image->bcSize, 12u);
    EXPECT_EQ(image->bcWidth, c.width);
    EXPECT_EQ(image->bcHeight, c.height);
    EXPECT_EQ(image->bcPlanes, 1u);
    EXPECT_EQ(image->bcBitCount, 24u);
    const size_t pixels = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
    // Only the first and last byte of each plane are checked, to keep the 4096 x 4096 case quick.
    for (const uint8_t* plane : {image->red, image->green, image->blue}) {
      ASSERT_NE(plane, nullptr);
      EXPECT_EQ(plane[0], 0);
      EXPECT_EQ(plane[pixels - 1], 0);
    }
    // The writer's output length must match the header's bfSize.
    EXPECT_EQ(Bmp(*image).size(), c.bfSize) << "bfSize is the file's length";
  }
}

// A grey picture's three colours are one plane: painted and written like
// three planes that hold the same levels, to the same BMP bytes.
TEST(RasterImage, GreyPictureHasOnePlaneAndTheSameBytes) {
  std::unique_ptr<RasterImage> grey = CreateRasterImage(3, 2, true);
  std::unique_ptr<RasterImage> three = CreateRasterImage(3, 2);
  ASSERT_TRUE(grey && three);
  EXPECT_EQ(grey->green, grey->red);
  EXPECT_EQ(grey->blue, grey->red);
  EXPECT_NE(three->green, three->red);
  PaintRaster(grey.get(), 77, 77, 77);
  PaintRaster(three.get(), 77, 77, 77);
  const uint8_t levels[6] = {0, 255, 9, 128, 77, 3};
  // The grey picture is written only through red, the plane that green and blue share.
  for (size_t i = 0; i < 5; ++i) {  // the last pixel keeps the paint
    grey->red[i] = levels[i];
    three->red[i] = three->green[i] = three->blue[i] = levels[i];
  }
  EXPECT_EQ(testing::Hex(Bmp(*grey)), testing::Hex(Bmp(*three)));
  // The grey path refuses a zero side just as the three-plane path does.
  EXPECT_FALSE(CreateRasterImage(0, 2, true));
  // Destroying it frees the one plane once (ASan would tell).
}

TEST(RasterImage, CreateRefusesSidesOutsideTheLimits) {
  // These cases take the side limit to be 4096: 4096 is accepted elsewhere, 4097 refused.
  for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, 5}, {4097, 1}, {1, 4097}}) {
    EXPECT_FALSE(CreateRasterImage(w, h)) << w << " x " << h;
  }
}

TEST(WriteBmp, OnePixel) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(1, 1);
  // The explicit length of 26 is needed because the literal holds zero bytes, where a string built
  // from a plain C string would stop.
  const std::string kHeader(
      "\x42\x4D\x1E\x00\x00\x00\x00\x00\x00\x00\x1A\x00\x00\x00"
      "\x0C\x00\x00\x00\x01\x00\x01\x00\x01\x00\x18\x00",
      26);
  // One pixel is 3 bytes plus 1 zero pad byte.
  EXPECT_EQ(Hex(Bmp(*image)), Hex(kHeader + std::string("\0\0\0\0", 4)))
      << "an unset pixel is black";
  SetPixel(image.get(), 0, 0, 0xFF, 0, 0);
  EXPECT_EQ(Hex(Bmp(*image)), Hex(kHeader + std::string("\0\0\xFF\0", 4)))
      << "red goes last: blue, green, red";
}

TEST(WriteBmp, TwoByTwoBottomRowFirst) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(2, 2);
  SetPixel(image.get(), 0, 0, 0xFF, 0, 0);        // red
  SetPixel(image.get(), 1, 0, 0, 0xFF, 0);        // green
  SetPixel(image.get(), 0, 1, 0, 0, 0xFF);        // blue
  SetPixel(image.get(), 1, 1, 0xFF, 0xFF, 0xFF);  // white
  EXPECT_EQ(Hex(Bmp(*image)), Hex(testing::TwoByTwoBmp()));
}

// An asymmetric glyph with distinct channels: a flip, a channel swap or a
// wrong pad shows. 3 x 5 "F": red stem, green top bar, blue middle bar.
TEST(WriteBmp, GlyphShowsFlipsSwapsAndPadding) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(3, 5);
  for (int32_t row = 0; row < 5; ++row) SetPixel(image.get(), 0, row, 200, 0, 0);
  SetPixel(image.get(), 1, 4, 0, 150, 0);
  SetPixel(image.get(), 2, 4, 0, 150, 0);
  SetPixel(image.get(), 1, 2, 0, 0, 100);
  const std::string bmp = Bmp(*image);
  // Three pixels take 9 bytes, padded to 12, for each of five rows.
  ASSERT_EQ(bmp.size(), 26u + 5 * 12);
  const std::string stem("\x00\x00\xC8", 3);
  const std::string black("\x00\x00\x00", 3);
  const std::string green("\x00\x96\x00", 3);
  const std::string blue("\x64\x00\x00", 3);
  const std::string pad("\x00\x00\x00", 3);
  const std::string rows[5] = {
      stem + black + black + pad,  // row 0, the bottom
      stem + black + black + pad,
      stem + blue + black + pad,   // the middle bar
      stem + black + black + pad,
      stem + green + green + pad,  // row 4, the top
  };
  for (int row = 0; row < 5; ++row) {
    // Row 0 comes right after the header, so rows go out bottom row first.
    EXPECT_EQ(Hex(bmp.substr(26 + static_cast<size_t>(row) * 12, 12)), Hex(rows[row]))
        << "row " << row;
  }
}

TEST(WriteBmp, SinkThatRefusesStopsTheWrite) {
  // The file is 12288 * 64 + 26 bytes, more than one chunk, so the first sink call offers 65536
  // bytes, which is over the budget of 30000, and the write stops there.
  std::unique_ptr<RasterImage> image = CreateRasterImage(4096, 64);
  struct Budget {
    size_t left;
  } budget{30000};
  auto sink = [](void* context, const uint8_t*, size_t size) {
    auto* b = static_cast<Budget*>(context);
    if (size > b->left) return false;
    b->left -= size;
    return true;
  };
  EXPECT_FALSE(WriteBmp(*image, sink, &budget));
}

// The sink gets whole 64 KiB chunks, so that the system never splits a
// write, with rows split between chunks wherever they fall, and the bytes
// come out as rows written one after the other would give them.
TEST(WriteBmp, WholeChunksWithRowsSplitAnywhere) {
  // Width 1 gives 306 bytes in one short chunk, so the size loop has nothing to check. Width 1365
  // has stride 4096, and 65536 - 26 leaves room for 15 whole rows, so the 16th row is split. Width
  // 4096 splits rows of 12288 bytes.
  for (int32_t width : {1, 7, 1365, 4096}) {
    SCOPED_TRACE(width);
    const int32_t height = 70;
    std::unique_ptr<RasterImage> image = CreateRasterImage(width, height);
    ASSERT_TRUE(image);
    for (int32_t row = 0; row < height; ++row) {
      for (int32_t c = 0; c < width; ++c) {
        SetPixel(image.get(), c, row, static_cast<uint8_t>(row), static_cast<uint8_t>(c),
                 static_cast<uint8_t>(row + c));
      }
    }
    struct Record {
      std::string bytes;
      std::vector<size_t> sizes;
    } record;
    auto sink = [](void* context, const uint8_t* data, size_t size) {
      auto* r = static_cast<Record*>(context);
      r->bytes.append(reinterpret_cast<const char*>(data), size);
      r->sizes.push_back(size);
      return true;
    };
    ASSERT_TRUE(WriteBmp(*image, sink, &record));
    // The header is taken from the output itself, so this test checks only the pixel bytes and the
    // length.
    std::string expected = record.bytes.substr(0, kBmpHeaderSize);
    const size_t stride = static_cast<size_t>(BmpRowStride(width));
    for (int32_t row = 0; row < height; ++row) {
      std::string line;
      for (int32_t c = 0; c < width; ++c) {
        // The levels wrap to 8 bits here as in SetPixel's casts: column 300 of row 0 gives 44.
        line += static_cast<char>(row + c);
        line += static_cast<char>(c);
        line += static_cast<char>(row);
      }
      line.resize(stride, '\0');
      expected += line;
    }
    EXPECT_EQ(record.bytes.size(), image->bfSize);
    EXPECT_TRUE(record.bytes == expected) << "the pixel bytes differ";
    // Every chunk before the last must be exactly 65536 bytes.
    for (size_t k = 0; k + 1 < record.sizes.size(); ++k) {
      EXPECT_EQ(record.sizes[k], size_t{65536}) << "chunk " << k;
    }
  }
}

// `image` with each pixel an N x N block, built in memory: what a write
// enlarged `scale` times must give without it.
std::unique_ptr<RasterImage> EnlargedCopy(const RasterImage& image,
                                          int32_t scale) {
  // The copy goes through CreateRasterImage, so every case keeps each enlarged side within its
  // limit: 500 * 8 = 4000.
  std::unique_ptr<RasterImage> big =
      CreateRasterImage(image.width * scale, image.height * scale);
  for (int32_t r = 0; r < big->height; ++r) {
    for (int32_t c = 0; c < big->width; ++c) {
      // Integer division maps an enlarged pixel back to its source: with scale 3, columns 0 to 2
      // come from column 0.
      const size_t from =
          static_cast<size_t>(r / scale) * static_cast<size_t>(image.width) +
          static_cast<size_t>(c / scale);
      SetPixel(big.get(), c, r, image.red[from], image.green[from],
               image.blue[from]);
    }
  }
  return big;
}

// An enlarged write is the BMP of the enlarged picture, byte for byte: odd
// widths (padding), rows split between chunks (500 pixels 8 times).
TEST(WriteBmp, EnlargedAsTheEnlargedPicture) {
  static const struct {
    int32_t width, height, scale;
  } kCases[] = {{3, 2, 1}, {3, 2, 2}, {3, 2, 3}, {5, 1, 7}, {1, 1, 64},
                {500, 3, 8}, {33, 17, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " times "
                                    << c.scale);
    std::unique_ptr<RasterImage> image = CreateRasterImage(c.width, c.height);
    for (int32_t r = 0; r < c.height; ++r) {
      for (int32_t col = 0; col < c.width; ++col) {
        SetPixel(image.get(), col, r, static_cast<uint8_t>(col * 7 + r),
                 static_cast<uint8_t>(r * 31), static_cast<uint8_t>(col ^ r));
      }
    }
    std::string out;
    ASSERT_TRUE(WriteBmp(*image, StringSink, &out, c.scale));
    // Bmp writes the copy at scale 1, so the enlarged path is compared with the plain one.
    EXPECT_TRUE(out == Bmp(*EnlargedCopy(*image, c.scale)));
  }
}

// The enlarged picture may be 16384 pixels on a side, no more; the header
// tells its size.
TEST(WriteBmp, EnlargedSizeLimit) {
  // 256 * 64 = 16384 fits exactly; 257 * 64 = 16448 does not.
  EXPECT_TRUE(FitsEnlarged(256, 1, 64));
  EXPECT_TRUE(FitsEnlarged(4096, 4096, 4));
  EXPECT_TRUE(FitsEnlarged(4096, 4096, 1));
  EXPECT_FALSE(FitsEnlarged(257, 1, 64));
  EXPECT_FALSE(FitsEnlarged(1, 4097, 4));
  EXPECT_FALSE(FitsEnlarged(1, 1, 65));
  EXPECT_FALSE(FitsEnlarged(1, 1, 0));
  std::unique_ptr<RasterImage> image = CreateRasterImage(256, 1);
  size_t total = 0;
  std::string head;
  auto sink = [](void* context, const uint8_t* data, size_t size) {
    auto* p = static_cast<std::pair<size_t*, std::string*>*>(context);
    // The header sits at the start of the first chunk, so the first call alone yields all 26
    // header bytes.
    if (p->second->empty()) p->second->assign(reinterpret_cast<const char*>(data), 26);
    *p->first += size;
    return true;
  };
  std::pair<size_t*, std::string*> context(&total, &head);
  ASSERT_TRUE(WriteBmp(*image, sink, &context, 64));
  // The enlarged width 16384 gives a stride of 49152, for 64 rows plus the header.
  EXPECT_EQ(total, size_t{49152} * 64 + 26);
  // bfSize, then bcWidth 16384 and bcHeight 64.
  EXPECT_EQ(Hex(head.substr(2, 4)), "1A 00 30 00");
  EXPECT_EQ(Hex(head.substr(18, 4)), "00 40 40 00");
  std::unique_ptr<RasterImage> wide = CreateRasterImage(257, 1);
  std::string out;
  // Both refusals come from FitsEnlarged, before any header or row is put together, so nothing
  // reaches the sink.
  EXPECT_FALSE(WriteBmp(*wide, StringSink, &out, 64));
  EXPECT_FALSE(WriteBmp(*image, StringSink, &out, 65));
}

}  // namespace
}  // namespace plotmere
