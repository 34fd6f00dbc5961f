// Turns the records of one data file into pixels.
//
// Single-value mode: a value is raised by -minValue when minValue is below 0,
// divided by (maxValue - minValue) / 255 when normalize is set, clipped to
// 0 ... 255 and truncated, and written as a grey level into all three planes.
// Three-channel mode: each of red, green and blue is clipped and truncated
// (the reader stores it so, ChannelByte); normalize plays no part. Record i
// lands on pixel (x - minX, y - minY); a later record at the same pixel
// replaces an earlier one.
//
// A colour map turns a single-value file's grey level g into the map's
// colour g instead of the grey (g, g, g). A picture with an alpha plane gets
// 255 (opaque) there at every pixel a record reaches; the others keep what
// they had, so that a background painted before, or left transparent,
// stays wherever no record lands.
#ifndef PLOTMERE_ENGINE_PICTURE_RASTER_FILL_H_
#define PLOTMERE_ENGINE_PICTURE_RASTER_FILL_H_

#include <stdint.h>

#include "engine/picture/picture_style.h"
#include "engine/picture/raster_image.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

/// Sets the pixels of `image` from records 0 ... count - 1 of `set` in file
/// order.
/// REQUIRES: `image` covers every record (as the reader's bounds give it); a
/// record outside it is skipped all the same.
/// The single-value array of `set` is rewritten in place with the shifted
/// values; nothing else of it changes (three-channel records are bytes
/// already, ChannelByte). `colourMap`, when not null, holds the 256 colours of
/// the grey levels (ColourMapTable); three-channel files ignore it. Never
/// allocates and never fails.
void FillRaster(SampleSet* set, RasterImage* image, bool normalize,
                const Rgb* colourMap = nullptr);

/// The byte of a value that is already clipped: truncation toward zero, and
/// 0 for a NaN.
inline uint8_t ClippedToByte(double v) {
  return v >= 1.0 ? static_cast<uint8_t>(v) : uint8_t{0};
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_PICTURE_RASTER_FILL_H_
