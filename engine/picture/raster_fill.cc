// The raster fill. The divisor is formed first and each value divided by it,
// in double precision: value * 255 / range rounds differently (with a range
// of 33 a value of 33 gives 254.99999999999997 and so the byte 254), and the
// pictures must not depend on that choice.
#include "engine/picture/raster_fill.h"

#include "engine/picture/raster_image.h"

namespace plotmere {

namespace {

double Clip(double v) {
  if (v > 255.0) return 255.0;
  if (v < 0.0) return 0.0;
  return v;  // a NaN fails both tests and stays a NaN
}

// The single-value records: a grey level each, written as that grey or as
// its colour in `colourMap` (kMapped), marking the pixel opaque (kAlpha).
// Instantiated apart, so that the plain grey picture, which most runs make,
// has a loop with nothing in it but what it needs.
template <bool kMapped, bool kAlpha>
void FillSingleValue(SampleSet* set, RasterImage* image, bool normalize,
                     const Rgb* colourMap) {
  const int32_t width = image->width;
  const int32_t height = image->height;
  const int32_t count = set->count;
  const int32_t* xs = set->xs;
  const int32_t* ys = set->ys;
  // Offsets in 64 bits: a record far outside the picture must not wrap
  // around into it.
  const int64_t minX = set->minX;
  const int64_t minY = set->minY;
  // The range in 64 bits: maxValue - minValue can exceed 32 bits when the
  // values saturated at the 32-bit limits.
  const int32_t minValue = set->minValue;
  const int64_t range = static_cast<int64_t>(set->maxValue) - minValue;
  const double divisor = normalize ? static_cast<double>(range) / 255.0 : 1.0;
  double* v = set->values[0];
  for (int32_t i = 0; i < count; ++i) {
    if (minValue < 0) v[i] = v[i] - minValue;
    // Dividing by 1.0 gives the value itself, bit for bit, so it is left out.
    const double q = normalize ? v[i] / divisor : v[i];
    const uint8_t grey = ClippedToByte(Clip(q));
    const int64_t dx = xs[i] - minX;
    const int64_t dy = ys[i] - minY;
    if (dx < 0 || dx >= width || dy < 0 || dy >= height) continue;
    const int64_t index = dy * width + dx;
    if constexpr (kMapped) {
      const Rgb& colour = colourMap[grey];
      image->red[index] = colour.red;
      image->green[index] = colour.green;
      image->blue[index] = colour.blue;
    } else {
      image->red[index] = grey;
      image->green[index] = grey;
      image->blue[index] = grey;
    }
    if constexpr (kAlpha) image->alpha[index] = 255;
  }
}

template <bool kAlpha>
void FillThreeChannels(SampleSet* set, RasterImage* image) {
  const int32_t width = image->width;
  const int32_t height = image->height;
  const int32_t count = set->count;
  const int32_t* xs = set->xs;
  const int32_t* ys = set->ys;
  const int64_t minX = set->minX;
  const int64_t minY = set->minY;
  // Each channel was clipped and truncated to its byte as it was read.
  const uint8_t* r = set->channels[0];
  const uint8_t* g = set->channels[1];
  const uint8_t* b = set->channels[2];
  for (int32_t i = 0; i < count; ++i) {
    const int64_t dx = xs[i] - minX;
    const int64_t dy = ys[i] - minY;
    if (dx < 0 || dx >= width || dy < 0 || dy >= height) continue;
    const int64_t index = dy * width + dx;
    image->red[index] = r[i];
    image->green[index] = g[i];
    image->blue[index] = b[i];
    if constexpr (kAlpha) image->alpha[index] = 255;
  }
}

}  // namespace

void FillRaster(SampleSet* set, RasterImage* image, bool normalize,
                const Rgb* colourMap) {
  const bool alpha = image->alpha != nullptr;
  if (set->threeChannel) {
    if (alpha) {
      FillThreeChannels<true>(set, image);
    } else {
      FillThreeChannels<false>(set, image);
    }
  } else if (colourMap != nullptr) {
    if (alpha) {
      FillSingleValue<true, true>(set, image, normalize, colourMap);
    } else {
      FillSingleValue<true, false>(set, image, normalize, colourMap);
    }
  } else if (alpha) {
    FillSingleValue<false, true>(set, image, normalize, nullptr);
  } else {
    FillSingleValue<false, false>(set, image, normalize, nullptr);
  }
}

}  // namespace plotmere
