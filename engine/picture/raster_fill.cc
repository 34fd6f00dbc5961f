// The raster fill. The divisor is formed first and each value divided by it,
// in double precision: value * 255 / range rounds differently (with a range
// of 33 a value of 33 gives 254.99999999999997 and so the byte 254), and the
// pictures must not depend on that choice.
#include "engine/picture/raster_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/picture/raster_image.h"
#include "platform/cores.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plotmere {

namespace {

double Clip(double v) {
  if (v > 255.0) return 255.0;
  if (v < 0.0) return 0.0;
  return v;  // a NaN fails both tests and stays a NaN
}

// A single value's grey level under a rule taken apart: subtracting 0 and
// dividing by 1 give the value itself, bit for bit, so they are left out
// where they would be all.
inline uint8_t GreyLevel(double v, double low, bool shift, bool divide,
                         double divisor) {
  const double shifted = shift ? v - low : v;
  const double q = divide ? shifted / divisor : shifted;
  return ClippedToByte(Clip(q));
}

// Writes grey level `grey` at `index`: as that grey or as its colour in
// `colourMap` (kMapped), marking the pixel opaque (kAlpha).
template <bool kMapped, bool kAlpha>
inline void PutGrey(uint8_t* red, uint8_t* green, uint8_t* blue,
                    uint8_t* alpha, int64_t index, uint8_t grey,
                    const Rgb* colourMap) {
  if constexpr (kMapped) {
    const Rgb& colour = colourMap[grey];
    red[index] = colour.red;
    green[index] = colour.green;
    blue[index] = colour.blue;
  } else {
    red[index] = grey;
    green[index] = grey;
    blue[index] = grey;
  }
  if constexpr (kAlpha) alpha[index] = 255;
}

// The records a fill takes: among records `begin` ... `end` - 1, those whose
// row (y - minY) is at least `first` and below `last`. Two bands of rows
// that meet share the records out, each pixel to one of them, and so may be
// filled at once.
struct Band {
  int64_t first = INT64_MIN;
  int64_t last = INT64_MAX;
  int32_t begin = 0;
  int32_t end = INT32_MAX;
};

// The single-value records of `band`: a grey level each, written as that
// grey or as its colour in `colourMap` (kMapped), marking the pixel opaque
// (kAlpha). Instantiated apart, so that the plain grey picture, which most
// runs make, has a loop with nothing in it but what it needs.
// kBanded: only the records of `band`; a fill on one thread takes all and
// keeps the test out of its loop. Returns the records of the band's range
// whose row lies outside its rows (0 unless kBanded).
template <bool kMapped, bool kAlpha, bool kBanded>
int64_t FillSingleValue(const SampleSet* set, RasterImage* image,
                        const GreyRule& rule, const Rgb* colourMap, Band band) {
  const int32_t width = image->width;
  const int32_t height = image->height;
  // The planes in locals: a byte written through one may alias anything,
  // and the compiler would load each pointer again for every record.
  uint8_t* const red = image->red;
  uint8_t* const green = image->green;
  uint8_t* const blue = image->blue;
  uint8_t* const alpha = image->alpha;
  const int32_t count = set->count;
  const int32_t* xs = set->xs;
  const int32_t* ys = set->ys;
  // Offsets in 64 bits: a record far outside the picture must not wrap
  // around into it.
  const int64_t minX = set->minX;
  const int64_t minY = set->minY;
  const double low = rule.low;
  const bool shift = low != 0.0;
  const bool divide = rule.divide;
  const double divisor = rule.divisor;
  const double* v = set->values;
  const int32_t end = std::min(count, band.end);
  int64_t strays = 0;
  for (int32_t i = band.begin; i < end; ++i) {
    const int64_t dy = ys[i] - minY;
    if (kBanded && (dy < band.first || dy >= band.last)) {
      ++strays;
      continue;
    }
    const uint8_t grey = GreyLevel(v[i], low, shift, divide, divisor);
    const int64_t dx = xs[i] - minX;
    if (dx < 0 || dx >= width || dy < 0 || dy >= height) continue;
    PutGrey<kMapped, kAlpha>(red, green, blue, alpha, dy * width + dx, grey,
                             colourMap);
  }
  return strays;
}

template <bool kAlpha, bool kBanded>
int64_t FillThreeChannels(const SampleSet* set, RasterImage* image,
                          Band band) {
  const int32_t width = image->width;
  const int32_t height = image->height;
  // The planes in locals: a byte written through one may alias anything,
  // and the compiler would load each pointer again for every record.
  uint8_t* const red = image->red;
  uint8_t* const green = image->green;
  uint8_t* const blue = image->blue;
  uint8_t* const alpha = image->alpha;
  const int32_t count = set->count;
  const int32_t* xs = set->xs;
  const int32_t* ys = set->ys;
  const int64_t minX = set->minX;
  const int64_t minY = set->minY;
  // Each channel was clipped and truncated to its byte as it was read.
  const uint8_t* r = set->channels[0];
  const uint8_t* g = set->channels[1];
  const uint8_t* b = set->channels[2];
  const int32_t end = std::min(count, band.end);
  int64_t strays = 0;
  for (int32_t i = band.begin; i < end; ++i) {
    const int64_t dy = ys[i] - minY;
    if (kBanded && (dy < band.first || dy >= band.last)) {
      ++strays;
      continue;
    }
    const int64_t dx = xs[i] - minX;
    if (dx < 0 || dx >= width || dy < 0 || dy >= height) continue;
    const int64_t index = dy * width + dx;
    red[index] = r[i];
    green[index] = g[i];
    blue[index] = b[i];
    if constexpr (kAlpha) alpha[index] = 255;
  }
  return strays;
}

// Records in raster order (SampleSet::inRasterOrder) need no coordinates:
// those of a row lie on pixels one after another. These fill records
// `begin` ... `end` - 1 onto pixels `at`, `at` + 1, ..., each as the loops
// above would.

#if defined(__SSE2__)
// The grey levels of the `n` values `v`, four at a time, into entries 0 on
// of the planes, as the plain grey loop makes them: (v - low) / divisor,
// clipped to 0 ... 255 (a NaN stays one, and becomes 0) and truncated.
// Subtracting 0 and dividing by 1 change no value, bit for bit. Returns the
// first value not done (fewer than four are left).
int32_t GreyLevelsByFours(const double* v, int32_t n, const GreyRule& rule,
                          uint8_t* const planes[3], int planeCount) {
  const __m128d low = _mm_set1_pd(rule.low);
  const __m128d divisor = _mm_set1_pd(rule.divide ? rule.divisor : 1.0);
  const __m128d top = _mm_set1_pd(255.0);
  const __m128d zero = _mm_setzero_pd();
  auto levels = [&](const double* at) {
    const __m128d q = _mm_div_pd(_mm_sub_pd(_mm_loadu_pd(at), low), divisor);
    // MINPD and MAXPD give their second operand where either is a NaN: q
    // goes second, so that a NaN comes through both.
    return _mm_cvttpd_epi32(_mm_max_pd(zero, _mm_min_pd(top, q)));
  };
  int32_t i = 0;
  for (; n - i >= 4; i += 4) {
    __m128i four = _mm_unpacklo_epi64(levels(v + i), levels(v + i + 2));
    // A NaN truncates to INT32_MIN: it becomes 0.
    four = _mm_and_si128(four, _mm_cmpgt_epi32(four, _mm_set1_epi32(-1)));
    four = _mm_packs_epi32(four, four);
    four = _mm_packus_epi16(four, four);
    const int32_t bytes = _mm_cvtsi128_si32(four);
    for (int p = 0; p < planeCount; ++p) memcpy(planes[p] + i, &bytes, 4);
  }
  return i;
}
#endif

template <bool kMapped, bool kAlpha>
void FillSingleValueInOrder(const SampleSet* set, RasterImage* image,
                            const GreyRule& rule, const Rgb* colourMap,
                            int64_t at, int32_t begin, int32_t end) {
  // Each plane from the first record's pixel, the values from its value:
  // the record k on writes entry k.
  uint8_t* const red = image->red + at;
  uint8_t* const green = image->green + at;
  uint8_t* const blue = image->blue + at;
  uint8_t* const alpha = kAlpha ? image->alpha + at : nullptr;
  const double low = rule.low;
  const bool shift = low != 0.0;
  const bool divide = rule.divide;
  const double divisor = rule.divisor;
  const double* v = set->values + begin;
  const int32_t n = end - begin;
  int32_t i = 0;
#if defined(__SSE2__)
  if constexpr (!kMapped && !kAlpha) {
    // A grey picture's three planes may be one.
    uint8_t* const planes[3] = {red, green, blue};
    const int planeCount = green == red && blue == red ? 1 : 3;
    i = GreyLevelsByFours(v, n, rule, planes, planeCount);
  }
#endif
  for (; i < n; ++i) {
    PutGrey<kMapped, kAlpha>(red, green, blue, alpha, i,
                             GreyLevel(v[i], low, shift, divide, divisor),
                             colourMap);
  }
}

template <bool kAlpha>
void FillThreeChannelsInOrder(const SampleSet* set, RasterImage* image,
                              int64_t at, int32_t begin, int32_t end) {
  const size_t n = static_cast<size_t>(end - begin);
  memcpy(image->red + at, set->channels[0] + begin, n);
  memcpy(image->green + at, set->channels[1] + begin, n);
  memcpy(image->blue + at, set->channels[2] + begin, n);
  if constexpr (kAlpha) memset(image->alpha + at, 255, n);
}

// Records `begin` ... `end` - 1 of a set in raster order onto pixels `at`
// on, by the loop of the mode.
void FillInOrder(const SampleSet* set, RasterImage* image, const GreyRule& rule,
                 const Rgb* colourMap, int64_t at, int32_t begin, int32_t end) {
  const bool alpha = image->alpha != nullptr;
  if (set->threeChannel) {
    alpha ? FillThreeChannelsInOrder<true>(set, image, at, begin, end)
          : FillThreeChannelsInOrder<false>(set, image, at, begin, end);
  } else if (colourMap != nullptr) {
    alpha ? FillSingleValueInOrder<true, true>(set, image, rule, colourMap, at,
                                               begin, end)
          : FillSingleValueInOrder<true, false>(set, image, rule, colourMap, at,
                                                begin, end);
  } else {
    alpha ? FillSingleValueInOrder<false, true>(set, image, rule, nullptr, at,
                                                begin, end)
          : FillSingleValueInOrder<false, false>(set, image, rule, nullptr, at,
                                                 begin, end);
  }
}

// The pixel of record 0 where the set's records lie in raster order on
// this picture (the reader's, of the set's own size), or -1.
int64_t FirstPixelInOrder(const SampleSet& set, const RasterImage& image) {
  if (!set.inRasterOrder || set.count < 1 || image.width != set.width ||
      image.height != set.height) {
    return -1;
  }
  const int64_t first = FirstPlaceInOrder(set);
  const int64_t pixels = int64_t{image.width} * image.height;
  return first >= 0 && first <= pixels - set.count ? first : -1;
}

// Records in raster order on a picture of another size than their set's:
// row by row of the set's raster, those of a row onto pixels one after
// another, those outside the picture skipped. The reader keeps no other
// coordinates of theirs than record 0's.
void FillInOrderByRows(const SampleSet* set, RasterImage* image,
                       const GreyRule& rule, const Rgb* colourMap) {
  const int64_t width = set->width;
  const int64_t first = FirstPlaceInOrder(*set);
  // Records before the raster's first pixel (none, from the reader) are
  // skipped.
  for (auto i =
           static_cast<int32_t>(std::clamp<int64_t>(-first, 0, set->count));
       i < set->count;) {
    const int64_t row = (first + i) / width;
    const int64_t column = (first + i) % width;
    const auto rowEnd =
        static_cast<int32_t>(std::min<int64_t>(set->count, i + width - column));
    if (row < image->height && column < image->width) {
      const auto shown = static_cast<int32_t>(
          std::min<int64_t>(rowEnd, i + image->width - column));
      FillInOrder(set, image, rule, colourMap, row * image->width + column, i,
                  shown);
    }
    i = rowEnd;
  }
}

}  // namespace

GreyRule ShiftRule(const SampleSet& set, bool normalize) {
  GreyRule rule;
  // minValue is never above 0, and as a double exact.
  rule.low = static_cast<double>(set.minValue);
  rule.high = rule.low + 255.0;
  if (normalize) {
    // In 64 bits: maxValue - minValue can exceed 32 bits when the values
    // saturated at the 32-bit limits.
    const int64_t range = static_cast<int64_t>(set.maxValue) - set.minValue;
    rule.divisor = static_cast<double>(range) / 255.0;
    rule.divide = true;
    rule.high = rule.low + static_cast<double>(range);
  }
  return rule;
}

GreyRule RangeRule(double low, double high) {
  GreyRule rule;
  rule.low = low;
  rule.high = high;
  rule.divisor = (high - low) / 255.0;
  rule.divide = true;
  // One value for the whole range: every value goes to 0 (0 / 0 would give
  // a NaN, and a NaN the level 0 too, but a value beside it infinity).
  if (high == low) rule.divisor = INFINITY;
  return rule;
}

ValueBounds FindValueBounds(const SampleSet& set) {
  ValueBounds bounds;
  if (set.threeChannel) return bounds;  // no single values to bound
  const double* v = set.values;
  for (int32_t i = 0; i < set.count; ++i) {
    if (!std::isfinite(v[i])) continue;
    if (!bounds.any) {
      bounds.smallest = bounds.largest = v[i];
      bounds.any = true;
    } else if (v[i] < bounds.smallest) {
      bounds.smallest = v[i];
    } else if (v[i] > bounds.largest) {
      bounds.largest = v[i];
    }
  }
  return bounds;
}

ValueBounds Join(const ValueBounds& a, const ValueBounds& b) {
  if (!a.any) return b;
  if (!b.any) return a;
  return {std::min(a.smallest, b.smallest), std::max(a.largest, b.largest),
          true};
}

void FillRaster(const SampleSet* set, RasterImage* image, bool normalize,
                const Rgb* colourMap) {
  FillRaster(set, image, ShiftRule(*set, normalize), colourMap);
}

namespace {

// The records of `band` (kBanded; else all) into the picture, by the loop
// of the mode. Returns the records of the band's range outside its rows.
template <bool kBanded>
int64_t FillBand(const SampleSet* set, RasterImage* image,
                 const GreyRule& rule, const Rgb* colourMap, Band band) {
  const bool alpha = image->alpha != nullptr;
  if (set->threeChannel) {
    return alpha ? FillThreeChannels<true, kBanded>(set, image, band)
                 : FillThreeChannels<false, kBanded>(set, image, band);
  }
  if (colourMap != nullptr) {
    return alpha ? FillSingleValue<true, true, kBanded>(set, image, rule,
                                                        colourMap, band)
                 : FillSingleValue<true, false, kBanded>(set, image, rule,
                                                         colourMap, band);
  }
  return alpha ? FillSingleValue<false, true, kBanded>(set, image, rule,
                                                       nullptr, band)
               : FillSingleValue<false, false, kBanded>(set, image, rule,
                                                        nullptr, band);
}

// Fewer records than this are filled on one thread: starting another costs
// more than it brings.
constexpr int32_t kTwoBandRecords = int32_t{1} << 20;

// Whether the records seem to come row by row, rows in order, as most grids
// are written: 64 records spread over the set, each row at least the
// one before. A guess only: what it leads to is exact either way.
bool SeemsInRowOrder(const SampleSet& set) {
  constexpr int32_t kSamples = 64;
  const int32_t step = set.count / kSamples;
  if (step == 0) return false;
  for (int32_t i = step; i < set.count; i += step) {
    if (set.ys[i] < set.ys[i - step]) return false;
  }
  return true;
}

// The first record whose row is at least `row`, where the rows go up from
// record to record (else some record: the fill checks what it finds).
int32_t FirstRecordOfRow(const SampleSet& set, int64_t row) {
  int32_t low = 0, high = set.count;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (set.ys[mid] - static_cast<int64_t>(set.minY) < row) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// Fills the bands `bands[k]` for each k with `wanted[k]`, both at once where
// both are wanted and a second thread starts. Returns the strays of each.
void FillBands(const SampleSet* set, RasterImage* image, const GreyRule& rule,
               const Rgb* colourMap, const Band bands[2], const bool wanted[2],
               int64_t strays[2]) {
  std::thread second;
  if (wanted[0] && wanted[1]) {
    try {
      second = std::thread([&] {
        strays[1] = FillBand<true>(set, image, rule, colourMap, bands[1]);
      });
    } catch (const std::system_error&) {
      strays[1] = FillBand<true>(set, image, rule, colourMap, bands[1]);
    }
  } else if (wanted[1]) {
    strays[1] = FillBand<true>(set, image, rule, colourMap, bands[1]);
  }
  if (wanted[0]) {
    strays[0] = FillBand<true>(set, image, rule, colourMap, bands[0]);
  }
  if (second.joinable()) second.join();
}

}  // namespace

void FillRaster(const SampleSet* set, RasterImage* image, const GreyRule& rule,
                const Rgb* colourMap) {
  FillRaster(set, image, rule, colourMap,
             set->count >= kTwoBandRecords && image->height >= 2 &&
                 UsableCores() >= 2);
}

void FillRaster(const SampleSet* set, RasterImage* image, const GreyRule& rule,
                const Rgb* colourMap, bool twoThreads) {
  const int64_t first = FirstPixelInOrder(*set, *image);
  if (first >= 0) {
    // Each record on a pixel of its own: the halves of the records go to
    // the two threads as they come.
    const int32_t count = set->count;
    const int32_t half = twoThreads ? count / 2 : 0;
    std::thread second;
    if (half > 0) {
      try {
        second = std::thread([&] {
          FillInOrder(set, image, rule, colourMap, first + half, half, count);
        });
      } catch (const std::system_error&) {
      }
    }
    const int32_t end = second.joinable() ? half : count;
    FillInOrder(set, image, rule, colourMap, first, 0, end);
    if (second.joinable()) second.join();
    return;
  }
  if (set->inRasterOrder) {
    FillInOrderByRows(set, image, rule, colourMap);
    return;
  }
  if (!twoThreads) {
    FillBand<false>(set, image, rule, colourMap, Band{});
    return;
  }
  // The rows from the middle down on a second thread: each record and each
  // pixel belongs to one band, and within a band the records keep their
  // order, so that a later record at a pixel still replaces an earlier one.
  const int64_t middle = image->height / 2;
  const Band all[2] = {Band{INT64_MIN, middle}, Band{middle, INT64_MAX}};
  const bool both[2] = {true, true};
  int64_t strays[2] = {0, 0};
  if (!SeemsInRowOrder(*set)) {
    FillBands(set, image, rule, colourMap, all, both, strays);
    return;
  }
  // Records in row order: the lower rows' records come first, and each
  // thread takes only the records of its own rows. A record of the other
  // band's rows among them (the order was only a guess) leaves that band
  // without it: that band is then filled again from all the records, in
  // order, over what was written of it.
  const int32_t split = FirstRecordOfRow(*set, middle);
  const Band halves[2] = {Band{INT64_MIN, middle, 0, split},
                          Band{middle, INT64_MAX, split, INT32_MAX}};
  FillBands(set, image, rule, colourMap, halves, both, strays);
  const bool again[2] = {strays[1] > 0, strays[0] > 0};
  if (again[0] || again[1]) {
    FillBands(set, image, rule, colourMap, all, again, strays);
  }
}

}  // namespace plotmere
