#include "engine/picture/raster_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include <string>
#include <vector>

#include "engine/picture/raster_image.h"
#include "test_util.h"

namespace plotmere {
namespace {

// Reads `text` as a data file and fills its picture, through `colourMap`
// when given, marking reached pixels in an alpha plane when `alpha`.
std::unique_ptr<RasterImage> Render(const std::string& text, bool normalize,
                                    const Rgb* colourMap = nullptr,
                                    bool alpha = false) {
  testing::ReadResult r = testing::ReadText(text);
  EXPECT_TRUE(r.ok);
  std::unique_ptr<RasterImage> image = CreateRasterImage(r.set.width, r.set.height);
  EXPECT_TRUE(image);
  if (alpha) {
    EXPECT_TRUE(AddAlphaPlane(image.get()));
  }
  SampleSet& set = testing::SharedSampleArrays();
  set = r.set;
  FillRaster(&set, image.get(), normalize, colourMap);
  return image;
}

// Single-value files: each value stands at its own column of row 0, so the
// grey of value i is pixel i.
TEST(FillRaster, GreyLevels) {
  static const struct {
    bool normalize;
    std::vector<std::pair<const char*, int>> values;  // value, grey
    const char* why;
  } kCases[] = {
      {false, {{"127.9", 127}, {"300", 255}, {"255.99", 255}, {"0.999", 0},
               {"-0.5", 0}}, "minValue 0: truncated and clipped"},
      {false, {{"-5", 0}, {"10", 15}, {"-4.5", 0}}, "shifted up by 5"},
      {false, {{"-100", 0}, {"0", 100}, {"155", 255}, {"200", 255}},
       "shifted up by 100, then clipped"},
      {true, {{"500", 127}, {"999.9", 254}, {"1000", 255}, {"3.9", 0},
              {"4.0", 1}}, "range 0 ... 1000"},
      {true, {{"-3", 0}, {"2", 127}, {"7", 255}, {"-2.5", 12}}, "range -3 ... 7"},
      {true, {{"-10", 0}, {"-6.5", 127}, {"-3", 255}}, "all negative"},
      {true, {{"33", 254}, {"16.5", 127}},
       "divisor first: 33 / (33 / 255) is 254.99999999999997"},
      {true, {{"2.9", 255}}, "maxValue 2: 369.75 is clipped"},
      {true, {{"-0.5", 0}, {"1.0", 255}}, "below the range, not shifted"},
      {true, {{"-10.5", 0}, {"-2.5", 239}}, "range -10 ... -2"},
      {true, {{"0", 0}, {"0.5", 255}, {"0.999", 255}},
       "range 0: infinity clips to 255, NaN gives 0"},
      {true, {{"3e9", 255}, {"-3e9", 0}, {"0", 127}},
       "saturated range, computed without overflow"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string text;
    for (size_t i = 0; i < c.values.size(); ++i) {
      text += std::to_string(i) + ",0," + c.values[i].first + "\n";
    }
    std::unique_ptr<RasterImage> image = Render(text, c.normalize);
    ASSERT_EQ(image->width, static_cast<int32_t>(c.values.size()));
    for (size_t i = 0; i < c.values.size(); ++i) {
      SCOPED_TRACE(c.values[i].first);
      EXPECT_EQ(image->red[i], c.values[i].second);
      EXPECT_EQ(image->green[i], c.values[i].second);
      EXPECT_EQ(image->blue[i], c.values[i].second);
    }
  }
}

// A range given in place of the file's bounds: the divisor (high - low) /
// 255 first, then (v - low) / divisor, clipped and truncated.
TEST(FillRaster, RangeRule) {
  static const struct {
    double low, high;
    std::vector<std::pair<const char*, int>> values;  // value, grey
    const char* why;
  } kCases[] = {
      {1280, 1525, {{"1280", 0}, {"1402.5", 127}, {"1525", 255}},
       "a DEM's own range: 127.5 truncated"},
      {1300, 1500, {{"1280", 0}, {"1402.5", 130}, {"1525", 255}},
       "a range within the data: below and above clipped"},
      {0, 200, {{"0", 0}, {"100", 127}}, "the first file of a batch"},
      {0, 200, {{"50", 63}, {"200", 255}}, "the second file of a batch"},
      {-10, -2, {{"-6", 127}, {"-10.5", 0}, {"-2", 255}},
       "negative bounds: nothing shifted"},
      {0, 33, {{"33", 254}, {"16.5", 127}},
       "divisor first, as normalize: 33 / (33 / 255) is 254.99999999999997"},
      {5, 5, {{"5", 0}, {"7", 0}, {"3", 0}}, "one value: everything is 0"},
      {0.25, 0.75, {{"0.5", 127}, {"0.7", 229}}, "fractional bounds"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string text;
    for (size_t i = 0; i < c.values.size(); ++i) {
      text += std::to_string(i) + ",0," + c.values[i].first + "\n";
    }
    testing::ReadResult r = testing::ReadText(text);
    ASSERT_TRUE(r.ok);
    std::unique_ptr<RasterImage> image =
        CreateRasterImage(r.set.width, r.set.height);
    ASSERT_TRUE(image);
    SampleSet& set = testing::SharedSampleArrays();
    set = r.set;
    const GreyRule rule = RangeRule(c.low, c.high);
    EXPECT_EQ(rule.low, c.low);
    EXPECT_EQ(rule.high, c.high);
    FillRaster(&set, image.get(), rule, nullptr);
    for (size_t i = 0; i < c.values.size(); ++i) {
      SCOPED_TRACE(c.values[i].first);
      EXPECT_EQ(image->red[i], c.values[i].second);
      EXPECT_EQ(image->blue[i], c.values[i].second);
    }
  }
}

// What a file without a range maps onto 0 ... 255: for the notes.
TEST(FillRaster, ShiftRuleBounds) {
  static const struct {
    const char* text;
    bool normalize;
    double low, high;
  } kCases[] = {
      {"0,0,10\n1,0,300\n", false, 0, 255},
      {"0,0,-5.5\n1,0,300\n", false, -5, 250},
      {"0,0,10\n1,0,300.9\n", true, 0, 300},
      {"0,0,-5.5\n1,0,-1\n", true, -5, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    testing::ReadResult r = testing::ReadText(c.text);
    ASSERT_TRUE(r.ok);
    const GreyRule rule = ShiftRule(r.set, c.normalize);
    EXPECT_EQ(rule.low, c.low);
    EXPECT_EQ(rule.high, c.high);
    EXPECT_EQ(rule.divide, c.normalize);
  }
}

// The bounds as read, fractions and all; the range of a batch joins them.
TEST(FillRaster, ValueBounds) {
  testing::ReadResult r = testing::ReadText("0,0,1402.5\n1,0,-0.75\n2,0,1525.25\n3,0,7\n");
  ASSERT_TRUE(r.ok);
  const ValueBounds a = FindValueBounds(r.set);
  EXPECT_TRUE(a.any);
  EXPECT_EQ(a.smallest, -0.75);
  EXPECT_EQ(a.largest, 1525.25);
  r = testing::ReadText("0,0,1e400\n1,0,-2000\n");
  ASSERT_TRUE(r.ok);
  const ValueBounds b = FindValueBounds(r.set);
  EXPECT_EQ(b.smallest, -2000);
  EXPECT_EQ(b.largest, -2000) << "an infinity counts for neither bound";
  const ValueBounds joined = Join(a, b);
  EXPECT_EQ(joined.smallest, -2000);
  EXPECT_EQ(joined.largest, 1525.25);
  r = testing::ReadText("x,y,value\n");
  ASSERT_TRUE(r.ok);
  const ValueBounds none = FindValueBounds(r.set);
  EXPECT_FALSE(none.any);
  EXPECT_EQ(Join(none, a).smallest, -0.75);
  EXPECT_EQ(Join(a, none).largest, 1525.25);
}

TEST(FillRaster, ColoursAreClippedAndNeverNormalized) {
  static const struct {
    const char* record;
    uint8_t r, g, b;
  } kCases[] = {
      {"0,0,300,-5,12.7\n", 255, 0, 12},
      {"0,0,254.999,0.999,255.0\n", 254, 0, 255},
      {"0,0,1e400,-1e400,128\n", 255, 0, 128},
  };
  for (bool normalize : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.record);
      std::unique_ptr<RasterImage> image = Render(c.record, normalize);
      EXPECT_EQ(image->red[0], c.r);
      EXPECT_EQ(image->green[0], c.g);
      EXPECT_EQ(image->blue[0], c.b);
    }
  }
}

TEST(FillRaster, Placement) {
  std::unique_ptr<RasterImage> image =
      Render("-2,-1,50\n0,0,60\n1,1,70\n", false);
  ASSERT_EQ(image->width, 4);
  ASSERT_EQ(image->height, 3);
  for (int i = 0; i < 12; ++i) {
    const int expected = i == 0 ? 50 : i == 6 ? 60 : i == 11 ? 70 : 0;
    EXPECT_EQ(image->red[i], expected) << "index " << i;
  }
}

TEST(FillRaster, LaterRecordWins) {
  std::unique_ptr<RasterImage> image = Render("0,0,10\n1,0,20\n0,0,30\n", false);
  ASSERT_EQ(image->width, 2);
  EXPECT_EQ(image->red[0], 30);
  EXPECT_EQ(image->green[0], 30);
  EXPECT_EQ(image->blue[0], 30);
  EXPECT_EQ(image->red[1], 20);
}

// A colour map colours the grey level each value gets without it: shifted,
// normalized and clipped as ever. Three-channel files keep their colours.
TEST(FillRaster, ColourMapColoursTheGreyLevels) {
  const Rgb* viridis = ColourMapTable(ColourMap::kViridis);
  const Rgb* turbo = ColourMapTable(ColourMap::kTurbo);
  static const struct {
    const char* text;
    bool normalize;
    ColourMap map;
    std::vector<int> levels;  // the grey level of pixel i of row 0
    const char* why;
  } kCases[] = {
      {"0,0,0\n1,0,127.9\n2,0,300\n", false, ColourMap::kViridis, {0, 127, 255},
       "levels as in grey, clipped"},
      {"0,0,-5\n1,0,10\n", false, ColourMap::kTurbo, {0, 15}, "shifted up by 5"},
      {"0,0,0\n1,0,500\n2,0,1000\n", true, ColourMap::kTurbo, {0, 127, 255},
       "normalized"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Rgb* table = c.map == ColourMap::kViridis ? viridis : turbo;
    std::unique_ptr<RasterImage> image = Render(c.text, c.normalize, table);
    for (size_t i = 0; i < c.levels.size(); ++i) {
      SCOPED_TRACE("pixel " + std::to_string(i));
      const Rgb& want = table[c.levels[i]];
      EXPECT_EQ(image->red[i], want.red);
      EXPECT_EQ(image->green[i], want.green);
      EXPECT_EQ(image->blue[i], want.blue);
    }
  }
  std::unique_ptr<RasterImage> rgb = Render("0,0,10,20,30\n", false, viridis);
  EXPECT_EQ(rgb->red[0], 10) << "three channels ignore the map";
  EXPECT_EQ(rgb->green[0], 20);
  EXPECT_EQ(rgb->blue[0], 30);
}

// With an alpha plane every pixel a record reaches becomes opaque, in either
// mode and through a map; a pixel no record reaches, or a record outside the
// picture, leaves it transparent. The colours are those without alpha.
TEST(FillRaster, AlphaMarksThePixelsRecordsReach) {
  static const struct {
    const char* text;
    const Rgb* map;
    const char* why;
  } kCases[] = {
      {"-1,0,9\n1,1,0\n", nullptr, "grey"},
      {"-1,0,9\n1,1,0\n", ColourMapTable(ColourMap::kMagma), "through a map"},
      {"-1,0,9,8,7\n1,1,0,0,0\n", nullptr, "three channels"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::unique_ptr<RasterImage> plain = Render(c.text, false, c.map);
    std::unique_ptr<RasterImage> image = Render(c.text, false, c.map, true);
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    // (-1, 0) is index 0, (1, 1) is index 5; the origin has no record.
    const uint8_t kAlpha[6] = {255, 0, 0, 0, 0, 255};
    for (size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("index " + std::to_string(i));
      EXPECT_EQ(image->alpha[i], kAlpha[i]);
      EXPECT_EQ(image->red[i], plain->red[i]);
      EXPECT_EQ(image->green[i], plain->green[i]);
      EXPECT_EQ(image->blue[i], plain->blue[i]);
    }
  }
}

// A record outside the picture writes nothing, wherever it lies, including
// offsets that would wrap around in 32 bits.
TEST(FillRaster, RecordsOutsideThePictureAreSkipped) {
  const Rgb* magma = ColourMapTable(ColourMap::kMagma);
  // Every loop of the fill: grey, mapped, each with and without alpha.
  for (const Rgb* map : {static_cast<const Rgb*>(nullptr), magma}) {
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(std::string(map != nullptr ? "mapped" : "grey") +
                   (alpha ? ", alpha" : ""));
      std::vector<int32_t> xs = {0, 2, -1, INT32_MAX, INT32_MIN, 1};
      std::vector<int32_t> ys = {0, 0, 0, 0, 0, 3};
      std::vector<double> v = {9, 9, 9, 9, 9, 9};
      std::unique_ptr<RasterImage> image = CreateRasterImage(2, 2);
      if (alpha) {
        ASSERT_TRUE(AddAlphaPlane(image.get()));
      }
      SampleSet set;
      set.xs = xs.data();
      set.ys = ys.data();
      set.values = v.data();
      set.count = static_cast<int32_t>(xs.size());
      set.minX = 0;
      set.minY = 0;
      FillRaster(&set, image.get(), false, map);
      EXPECT_EQ(image->red[0], map != nullptr ? map[9].red : 9);
      EXPECT_EQ(image->red[1], 0);
      EXPECT_EQ(image->red[2], 0);
      EXPECT_EQ(image->red[3], 0);
      if (alpha) {
        EXPECT_EQ(image->alpha[0], 255);
        EXPECT_EQ(image->alpha[1] | image->alpha[2] | image->alpha[3], 0)
            << "nor marks a pixel";
      }
    }
  }
}

// How the records of a set follow one another.
enum class Order {
  kRandom,         // rows at random
  kRows,           // row by row, rows in order, as most grids are written
  kRowsAndStrays,  // row by row, but for a record of each half's rows
                   // among the other half's records
};

// A large set filled by two threads, each taking half of the rows, gives
// the pixels of the fill on one thread and leaves the values as they were:
// records that land on one pixel several times (the last wins), records
// outside the picture in either band, every loop of the fill, shifted and
// divided values; records at random, row by row (each thread then reads
// only its own half of the records), and row by row with a record of the
// other half's rows in each half, on a column no other record reaches (the
// fill must find it and fill that half again).
TEST(FillRaster, TwoBandsFillAsOne) {
  const Rgb* magma = ColourMapTable(ColourMap::kMagma);
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const int32_t width = 37, height = 29, count = 5000;
  for (Order order : {Order::kRandom, Order::kRows, Order::kRowsAndStrays}) {
    for (bool three : {false, true}) {
      for (const Rgb* map : {static_cast<const Rgb*>(nullptr), magma}) {
        for (bool alpha : {false, true}) {
          SCOPED_TRACE(std::string("order ") +
                       std::to_string(static_cast<int>(order)) +
                       (three ? ", three channels" : ", single value") +
                       (map != nullptr ? ", mapped" : "") +
                       (alpha ? ", alpha" : ""));
          std::vector<int32_t> xs(count), ys(count);
          std::vector<double> values(count);
          std::vector<uint8_t> channels[3];
          for (auto& c : channels) c.resize(count);
          for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            // A few records fall outside the picture, left and right, above
            // and below. Row by row, column 0 is left to the strays.
            xs[i] = order == Order::kRandom
                        ? static_cast<int32_t>(next() % (width + 2)) - 1
                        : 1 + static_cast<int32_t>(next() % width);
            ys[i] = static_cast<int32_t>(next() % (height + 4)) - 2;
            values[i] = static_cast<double>(next() % 100000) / 100.0 - 300.0;
            for (auto& c : channels) c[i] = static_cast<uint8_t>(next());
          }
          if (order != Order::kRandom) std::sort(ys.begin(), ys.end());
          if (order == Order::kRowsAndStrays) {
            xs[10] = 0;
            ys[10] = height - 1;  // the last row among the first records
            values[10] = 400;     // a level that shows in every mode
            for (auto& c : channels) c[10] = 200;
            xs[count - 10] = 0;
            ys[count - 10] = 0;  // the first row among the last records
          }
          GreyRule rule;
          rule.low = -300;
          rule.divisor = 1000.0 / 255.0;
          rule.divide = true;
          std::unique_ptr<RasterImage> images[2];
          for (int threads = 1; threads <= 2; ++threads) {
            std::vector<double> v = values;
            SampleSet set;
            set.xs = xs.data();
            set.ys = ys.data();
            set.values = v.data();
            for (int c = 0; c < 3; ++c) set.channels[c] = channels[c].data();
            set.threeChannel = three;
            set.count = count;
            std::unique_ptr<RasterImage>& image = images[threads - 1];
            image = CreateRasterImage(width, height);
            ASSERT_TRUE(image);
            if (alpha) {
              ASSERT_TRUE(AddAlphaPlane(image.get()));
            }
            FillRaster(&set, image.get(), rule, map, threads == 2);
            EXPECT_EQ(v, values) << "the values as they were";
          }
          if (order == Order::kRowsAndStrays) {
            const size_t top = static_cast<size_t>(height - 1) * width;
            EXPECT_NE(images[0]->red[top] | images[0]->green[top] |
                          images[0]->blue[top],
                      0)
                << "a stray sets its pixel";
          }
          const size_t pixels = static_cast<size_t>(width) * height;
          for (size_t p = 0; p < pixels; ++p) {
            ASSERT_EQ(images[0]->red[p], images[1]->red[p]) << "pixel " << p;
            ASSERT_EQ(images[0]->green[p], images[1]->green[p])
                << "pixel " << p;
            ASSERT_EQ(images[0]->blue[p], images[1]->blue[p]) << "pixel " << p;
            if (alpha) {
              ASSERT_EQ(images[0]->alpha[p], images[1]->alpha[p])
                  << "pixel " << p;
            }
          }
        }
      }
    }
  }
}

// Records in raster order fill as the same records filled by their
// coordinates: every value that can reach the grey levels (infinities, a
// NaN of infinity over an infinite divisor, -0, the edges of the levels),
// on one plane or three, mapped, with alpha, three channels, under rules
// that shift, divide or neither, on one thread and two, from a record in
// mid-row to a pixel short of the end; on a picture of the set's size, and
// on a wider and higher one and a narrower and lower one. As the reader
// leaves them, the set in order has no coordinates but record 0's.
TEST(FillRaster, RecordsInRasterOrderFillAsByTheirCoordinates) {
  const double inf = std::numeric_limits<double>::infinity();
  const double kValues[] = {0,     -0.0,   0.999, 1,      1.5,    254.99,
                            255,   255.01, 1e300, -1e300, inf,    -inf,
                            -3.25, 17.5,   128,   99.999, 7e-300, 300};
  const Rgb* magma = ColourMapTable(ColourMap::kMagma);
  const int32_t width = 13, height = 11, begin = 5;
  const int32_t count = width * height - begin - 1;
  std::vector<int32_t> xs(count), ys(count);
  std::vector<double> values(count);
  std::vector<uint8_t> channels[3];
  for (auto& c : channels) c.resize(count);
  for (int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    xs[at] = (begin + i) % width;
    ys[at] = (begin + i) / width;
    values[at] = kValues[at % std::size(kValues)] + (i % 3 == 0 ? 0.0 : i);
    for (int c = 0; c < 3; ++c) {
      channels[c][at] = static_cast<uint8_t>(i * (c + 3));
    }
  }
  // Coordinates as the reader leaves them for records in raster order.
  std::vector<int32_t> unwritten(count, 0x5A5A5A5A);
  unwritten[0] = xs[0];
  std::vector<int32_t> unwrittenYs(count, -0x5A5A5A5A);
  unwrittenYs[0] = ys[0];
  const struct {
    int32_t width, height;
  } kPictures[] = {
      {width, height}, {width + 3, height + 2}, {width - 4, height - 3}};
  GreyRule dividing;
  dividing.low = -3.25;
  dividing.divisor = 303.25 / 255.0;
  dividing.divide = true;
  const GreyRule rules[] = {GreyRule{}, ShiftRule(SampleSet{}, false), dividing,
                            RangeRule(5, 5), RangeRule(-1e300, 0)};
  for (const GreyRule& rule : rules) {
    for (bool three : {false, true}) {
      for (bool onePlane : {false, true}) {
        for (const Rgb* map : {static_cast<const Rgb*>(nullptr), magma}) {
          for (bool alpha : {false, true}) {
            for (bool twoThreads : {false, true}) {
              for (const auto& picture : kPictures) {
                SCOPED_TRACE(std::string(three ? "three channels" : "single") +
                             (onePlane ? ", one plane" : "") +
                             (map != nullptr ? ", mapped" : "") +
                             (alpha ? ", alpha" : "") +
                             (twoThreads ? ", two threads" : "") +
                             ", divisor " + std::to_string(rule.divisor) +
                             ", picture " + std::to_string(picture.width) +
                             " x " + std::to_string(picture.height));
                std::unique_ptr<RasterImage> images[2];
                for (bool inOrder : {false, true}) {
                  SampleSet set;
                  set.xs = inOrder ? unwritten.data() : xs.data();
                  set.ys = inOrder ? unwrittenYs.data() : ys.data();
                  set.values = values.data();
                  for (int c = 0; c < 3; ++c) {
                    set.channels[c] = channels[c].data();
                  }
                  set.threeChannel = three;
                  set.count = count;
                  set.width = width;
                  set.height = height;
                  set.inRasterOrder = inOrder;
                  std::unique_ptr<RasterImage>& image = images[inOrder];
                  image = CreateRasterImage(picture.width, picture.height,
                                            onePlane && !three);
                  ASSERT_TRUE(image);
                  if (alpha) {
                    ASSERT_TRUE(AddAlphaPlane(image.get()));
                  }
                  FillRaster(&set, image.get(), rule, map, twoThreads);
                }
                const size_t pixels =
                    static_cast<size_t>(picture.width) *
                    static_cast<size_t>(picture.height);
                for (size_t p = 0; p < pixels; ++p) {
                  ASSERT_EQ(images[0]->red[p], images[1]->red[p]) << p;
                  ASSERT_EQ(images[0]->green[p], images[1]->green[p]) << p;
                  ASSERT_EQ(images[0]->blue[p], images[1]->blue[p]) << p;
                  if (alpha) {
                    ASSERT_EQ(images[0]->alpha[p], images[1]->alpha[p]) << p;
                  }
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace plotmere
