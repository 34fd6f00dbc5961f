#include "engine/picture/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_reader.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::DecodedPng;
using testing::Hex;

bool StringSink(void* context, const uint8_t* data, size_t size) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data),
                                             size);
  return true;
}

std::string Png(const RasterImage& image, PngColour colour,
                const PngEncoding& encoding = {}) {
  std::string out;
  EXPECT_EQ(WritePng(image, colour, StringSink, &out, encoding), PngStatus::kOk);
  return out;
}

DecodedPng Decode(const std::string& bytes) {
  DecodedPng png;
  std::string why;
  EXPECT_TRUE(testing::ReadPng(bytes, &png, &why)) << why;
  return png;
}

void SetPixel(RasterImage* image, int32_t column, int32_t row, uint8_t r,
              uint8_t g, uint8_t b, uint8_t a = 255) {
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(image->width) +
                   static_cast<size_t>(column);
  image->red[i] = r;
  image->green[i] = g;
  image->blue[i] = b;
  if (image->alpha != nullptr) image->alpha[i] = a;
}

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
          static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk as the format lays it out, its CRC from the tests' own CRC-32.
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  return Be32(static_cast<uint32_t>(data.size())) + typed +
         Be32(testing::PngCrc(reinterpret_cast<const uint8_t*>(typed.data()),
                              typed.size()));
}

const PngFilter kFixedFilters[] = {PngFilter::kNone, PngFilter::kSub,
                                   PngFilter::kUp, PngFilter::kAverage,
                                   PngFilter::kPaeth};

TEST(PngCrc, KnownValues) {
  // The CRC of "IEND" ends every PNG file; "123456789" is the usual check.
  EXPECT_EQ(testing::PngCrc(reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
  EXPECT_EQ(testing::PngCrc(reinterpret_cast<const uint8_t*>("123456789"), 9),
            0xCBF43926u);
}

// The whole file of one grey pixel, with deflate's stored (level 0) blocks,
// so that every byte is known: the framing, the header fields, the zlib
// wrapper and the filter byte.
TEST(WritePng, OneGreyPixelByteForByte) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(1, 1);
  SetPixel(image.get(), 0, 0, 0x80, 0x80, 0x80);
  const PngEncoding stored = {PngFilter::kNone, PngStrategy::kDefault, 0};
  const std::string ihdr = Be32(1) + Be32(1) + std::string("\x08\x00\x00\x00\x00", 5);
  // zlib header 78 01; one final stored block of 2 bytes (01, LEN 0002,
  // NLEN fffd); the row: filter 0 and the pixel; Adler-32 of the row.
  const std::string idat("\x78\x01\x01\x02\x00\xFD\xFF\x00\x80\x00\x82\x00\x81", 13);
  const std::string expected = std::string("\x89PNG\r\n\x1A\n", 8) +
                               Chunk("IHDR", ihdr) + Chunk("IDAT", idat) +
                               Chunk("IEND", "");
  EXPECT_EQ(Hex(Png(*image, PngColour::kGrey, stored)), Hex(expected));
}

// An asymmetric glyph with distinct channels and alpha: a flip, a channel
// swap, a wrong row length or a filter undone wrongly shows. 3 x 5 "F":
// stem, top bar and middle bar each of its own colour and opacity; the
// rest black and transparent. PNG rows run from the top: row 0 of the file
// is the picture's row 4.
TEST(WritePng, GlyphInEveryColourTypeAndFilter) {
  struct Pixel {
    int32_t column, row;
    uint8_t r, g, b, a;
  };
  const Pixel kGlyph[] = {
      {0, 0, 200, 10, 20, 255}, {0, 1, 200, 10, 20, 255}, {0, 2, 200, 10, 20, 255},
      {0, 3, 200, 10, 20, 255}, {0, 4, 200, 10, 20, 255},  // stem
      {1, 4, 30, 150, 40, 128}, {2, 4, 30, 150, 40, 128},  // top bar
      {1, 2, 50, 60, 100, 64},                             // middle bar
  };
  const PngColour kColours[] = {PngColour::kGrey, PngColour::kGreyAlpha,
                                PngColour::kRgb, PngColour::kRgbAlpha};
  std::vector<PngFilter> filters(std::begin(kFixedFilters), std::end(kFixedFilters));
  filters.push_back(PngFilter::kAdaptive);
  for (PngColour colour : kColours) {
    const bool grey = colour == PngColour::kGrey || colour == PngColour::kGreyAlpha;
    const bool alpha = colour == PngColour::kGreyAlpha || colour == PngColour::kRgbAlpha;
    std::unique_ptr<RasterImage> image = CreateRasterImage(3, 5);
    if (alpha) {
      ASSERT_TRUE(AddAlphaPlane(image.get()));
    }
    for (const Pixel& p : kGlyph) {
      // A grey picture's levels are in the red plane; the others must not
      // leak into it.
      SetPixel(image.get(), p.column, p.row, p.r, grey ? 0 : p.g, grey ? 0 : p.b, p.a);
    }
    for (PngFilter filter : filters) {
      SCOPED_TRACE("colour type " + std::to_string(static_cast<int>(colour)) +
                   ", filter " + std::to_string(static_cast<int>(filter)));
      const DecodedPng png = Decode(Png(*image, colour, {filter, PngStrategy::kRle, 1}));
      ASSERT_EQ(png.width, 3u);
      ASSERT_EQ(png.height, 5u);
      ASSERT_EQ(png.colourType, static_cast<uint8_t>(colour));
      for (uint32_t top = 0; top < 5; ++top) {
        if (filter != PngFilter::kAdaptive) {
          EXPECT_EQ(png.filters[top], static_cast<uint8_t>(filter)) << "row " << top;
        }
        for (uint32_t column = 0; column < 3; ++column) {
          SCOPED_TRACE("column " + std::to_string(column) + ", row from the top " +
                       std::to_string(top));
          Pixel want = {0, 0, 0, 0, 0, 0};
          for (const Pixel& p : kGlyph) {
            if (p.column == static_cast<int32_t>(column) && p.row == 4 - static_cast<int32_t>(top)) {
              want = p;
            }
          }
          std::vector<uint8_t> expected;
          if (grey) {
            expected = {want.r};
          } else {
            expected = {want.r, want.g, want.b};
          }
          if (alpha) expected.push_back(want.a);
          std::vector<uint8_t> got;
          for (size_t c = 0; c < png.channels; ++c) got.push_back(png.At(column, top, c));
          EXPECT_EQ(got, expected);
        }
      }
    }
  }
}

// A picture whose compressed pixels outgrow one IDAT chunk: every chunk but
// the last is full (64 KiB), and the rows, filtered by each filter, come
// back as they were. Noise, a gradient and flat runs side by side, so that
// the adaptive choice meets rows of every kind.
TEST(WritePng, LargePictureAcrossManyChunks) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(4096, 48);
  ASSERT_TRUE(AddAlphaPlane(image.get()));
  uint64_t state = 12345;
  for (int32_t row = 0; row < 48; ++row) {
    for (int32_t column = 0; column < 4096; ++column) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const auto noise = static_cast<uint8_t>(state >> 56);
      const int band = (row / 8) % 3;
      const auto gradient = static_cast<uint8_t>(column + row);
      const uint8_t v = band == 0 ? noise : band == 1 ? gradient : 77;
      SetPixel(image.get(), column, row, v, static_cast<uint8_t>(v ^ 0x55),
               static_cast<uint8_t>(255 - v), static_cast<uint8_t>(column & 1 ? 255 : v));
    }
  }
  std::vector<PngFilter> filters(std::begin(kFixedFilters), std::end(kFixedFilters));
  filters.push_back(PngFilter::kAdaptive);
  for (PngFilter filter : filters) {
    SCOPED_TRACE("filter " + std::to_string(static_cast<int>(filter)));
    const DecodedPng png = Decode(Png(*image, PngColour::kRgbAlpha, {filter, PngStrategy::kRle, 1}));
    ASSERT_GT(png.idatSizes.size(), 2u);
    for (size_t i = 0; i + 1 < png.idatSizes.size(); ++i) {
      EXPECT_EQ(png.idatSizes[i], 65536u) << "IDAT " << i;
    }
    bool same = true;
    for (uint32_t top = 0; top < 48 && same; ++top) {
      const size_t base = static_cast<size_t>(47 - top) * 4096;
      for (uint32_t column = 0; column < 4096 && same; ++column) {
        same = png.At(column, top, 0) == image->red[base + column] &&
               png.At(column, top, 1) == image->green[base + column] &&
               png.At(column, top, 2) == image->blue[base + column] &&
               png.At(column, top, 3) == image->alpha[base + column];
        EXPECT_TRUE(same) << "column " << column << ", row from the top " << top;
      }
    }
  }
}

// Every strategy and level gives the same pixels back.
TEST(WritePng, EveryStrategyAndLevelRoundTrips) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(37, 23);
  for (int32_t row = 0; row < 23; ++row) {
    for (int32_t column = 0; column < 37; ++column) {
      SetPixel(image.get(), column, row, static_cast<uint8_t>(column * 7),
               static_cast<uint8_t>(row * 11), static_cast<uint8_t>(column * row));
    }
  }
  const PngStrategy kStrategies[] = {PngStrategy::kDefault, PngStrategy::kFiltered,
                                     PngStrategy::kRle, PngStrategy::kHuffmanOnly};
  for (PngStrategy strategy : kStrategies) {
    for (int level : {0, 1, 6, 9}) {
      SCOPED_TRACE("strategy " + std::to_string(static_cast<int>(strategy)) +
                   ", level " + std::to_string(level));
      const DecodedPng png = Decode(
          Png(*image, PngColour::kRgb, {PngFilter::kAdaptive, strategy, level}));
      ASSERT_EQ(png.samples.size(), 37u * 23 * 3);
      EXPECT_EQ(png.At(36, 0, 0), static_cast<uint8_t>(36 * 7));
      EXPECT_EQ(png.At(36, 0, 1), static_cast<uint8_t>(22 * 11));
      EXPECT_EQ(png.At(5, 22, 2), 0);
      EXPECT_EQ(png.At(5, 0, 2), static_cast<uint8_t>(5 * 22));
    }
  }
}

// A sink that refuses at any point stops the write with kSinkRefused: in
// the signature, the header, the first IDAT or the last chunk.
TEST(WritePng, SinkThatRefusesStopsTheWrite) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(4096, 64);
  const size_t whole = Png(*image, PngColour::kRgb).size();
  struct Budget {
    size_t left;
  };
  auto sink = [](void* context, const uint8_t*, size_t size) {
    auto* b = static_cast<Budget*>(context);
    if (size > b->left) return false;
    b->left -= size;
    return true;
  };
  for (size_t budget : {size_t{0}, size_t{8}, size_t{20}, whole - 12, whole - 1}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    Budget b = {budget};
    EXPECT_EQ(WritePng(*image, PngColour::kRgb, sink, &b), PngStatus::kSinkRefused);
  }
  Budget enough = {whole};
  EXPECT_EQ(WritePng(*image, PngColour::kRgb, sink, &enough), PngStatus::kOk);
  EXPECT_EQ(enough.left, 0u);
}

// The widest and highest pictures fit the format's fields.
TEST(WritePng, SidesUpToTheLimit) {
  for (auto [w, h] : {std::pair{4096, 1}, {1, 4096}}) {
    std::unique_ptr<RasterImage> image = CreateRasterImage(w, h);
    SetPixel(image.get(), w - 1, h - 1, 9, 9, 9);
    const DecodedPng png = Decode(Png(*image, PngColour::kGrey));
    EXPECT_EQ(png.width, static_cast<uint32_t>(w));
    EXPECT_EQ(png.height, static_cast<uint32_t>(h));
    EXPECT_EQ(png.At(static_cast<uint32_t>(w - 1), 0, 0), 9) << "the top right pixel";
  }
}

// An enlarged write is the PNG of the enlarged picture, byte for byte, in
// every colour type and with every filter (a repeated row is its own row
// above), also where one enlarged row outgrows the batch (4096 RGBA pixels
// 4 times: 65,537 bytes with its filter byte).
TEST(WritePng, EnlargedAsTheEnlargedPicture) {
  static const struct {
    int32_t width, height, scale;
  } kCases[] = {{3, 2, 2}, {5, 3, 7}, {1, 1, 64}, {500, 2, 8}};
  const PngColour kColours[] = {PngColour::kGrey, PngColour::kGreyAlpha,
                                PngColour::kRgb, PngColour::kRgbAlpha};
  for (const auto& c : kCases) {
    std::unique_ptr<RasterImage> image = CreateRasterImage(c.width, c.height);
    ASSERT_TRUE(AddAlphaPlane(image.get()));
    std::unique_ptr<RasterImage> big =
        CreateRasterImage(c.width * c.scale, c.height * c.scale);
    ASSERT_TRUE(AddAlphaPlane(big.get()));
    for (int32_t r = 0; r < big->height; ++r) {
      for (int32_t col = 0; col < big->width; ++col) {
        const int32_t x = col / c.scale, y = r / c.scale;
        const auto v = [](int32_t n) { return static_cast<uint8_t>(n); };
        SetPixel(image.get(), x, y, v(x * 7 + y), v(y * 31), v(x ^ y), v(x * 3));
        SetPixel(big.get(), col, r, v(x * 7 + y), v(y * 31), v(x ^ y), v(x * 3));
      }
    }
    for (PngColour colour : kColours) {
      for (PngFilter filter : {PngFilter::kAdaptive, PngFilter::kPaeth,
                               PngFilter::kUp}) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << " x " << c.height << " times " << c.scale
                     << ", colour " << static_cast<int>(colour) << ", filter "
                     << static_cast<int>(filter));
        PngEncoding encoding;
        encoding.filter = filter;
        std::string out;
        ASSERT_EQ(WritePng(*image, colour, StringSink, &out, encoding, c.scale),
                  PngStatus::kOk);
        EXPECT_TRUE(out == Png(*big, colour, encoding));
      }
    }
  }
  std::unique_ptr<RasterImage> wide = CreateRasterImage(4096, 1);
  ASSERT_TRUE(AddAlphaPlane(wide.get()));
  wide->red[4095] = 9;
  std::string out;
  ASSERT_EQ(WritePng(*wide, PngColour::kRgbAlpha, StringSink, &out, {}, 4),
            PngStatus::kOk);
  const DecodedPng png = Decode(out);
  EXPECT_EQ(png.width, 16384u);
  EXPECT_EQ(png.height, 4u);
}

}  // namespace
}  // namespace plotmere
