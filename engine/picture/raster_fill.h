// Turns the records of one data file into pixels.
//
// Single-value mode: a value is raised by -minValue when minValue is below 0,
// divided by (maxValue - minValue) / 255 when normalize is set, clipped to
// 0 ... 255 and truncated, and written as a grey level into all three planes.
// A value range LO ... HI given instead works the same way with LO and HI in
// place of those bounds: (v - LO) / ((HI - LO) / 255), clipped, truncated.
// Three-channel mode: each of red, green and blue is clipped and truncated
// (the reader keeps it so: ChannelByte); normalize plays no part. Record i lands on pixel (x - minX, y - minY); a
// later record at the same pixel replaces an earlier one.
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

/// How single values become grey levels: each value v gives
/// (v - low) / divisor (without the division when `divide` is false),
/// clipped to 0 ... 255 and truncated. Values from `low` to `high` are the
/// range spread over the grey levels.
struct GreyRule {
  double low = 0;
  double high = 255;
  double divisor = 1;
  bool divide = false;
};

/// The rule of a file without a range given: `low` the set's minValue when
/// that is negative, else 0; with `normalize` the divisor is
/// (maxValue - low) / 255 and `high` maxValue, else no division and `high`
/// low + 255.
GreyRule ShiftRule(const SampleSet& set, bool normalize);

/// The rule of the range `low` ... `high`: the divisor (high - low) / 255,
/// formed before any value is divided by it. A range of one value
/// (high == low) maps every value onto grey level 0.
/// REQUIRES: low <= high, both finite.
GreyRule RangeRule(double low, double high);

/// The smallest and largest single value of a set's records, as read.
/// Infinities (a number beyond the double range) count for neither; a
/// three-channel set has none.
struct ValueBounds {
  double smallest = 0;
  double largest = 0;
  /// False when no record holds a finite value: then both are 0.
  bool any = false;
};
ValueBounds FindValueBounds(const SampleSet& set);

/// The bounds over the values of both `a` and `b`.
ValueBounds Join(const ValueBounds& a, const ValueBounds& b);

/// Sets the pixels of `image` from records 0 ... count - 1 of `set` in file
/// order.
/// REQUIRES: `image` covers every record (as the reader's bounds give it); a
/// record outside it is skipped all the same.
/// The set is left as it was. `colourMap`, when not null, holds the 256
/// colours of the grey levels (ColourMapTable); three-channel files ignore
/// it. Never fails, and allocates nothing but a thread's start.
void FillRaster(const SampleSet* set, RasterImage* image, bool normalize,
                const Rgb* colourMap = nullptr);

/// The same with the grey levels of `rule` (ShiftRule gives the above). A
/// large set, where the process may run on two cores, is filled by two
/// threads at once, each taking the records of its half of the rows: the
/// same pixels. Where the records come row by row, each thread reads only
/// its own rows' records. Records in raster order (SampleSet::inRasterOrder,
/// on a picture of the set's size) are filled by their place in the file,
/// without a look at their coordinates, half of them on each thread.
void FillRaster(const SampleSet* set, RasterImage* image, const GreyRule& rule,
                const Rgb* colourMap);

/// The same on two threads (`twoThreads`, where a second can start) or on
/// this one, whatever the set's size: for tests.
void FillRaster(const SampleSet* set, RasterImage* image, const GreyRule& rule,
                const Rgb* colourMap, bool twoThreads);

/// The byte of a value that is already clipped: truncation toward zero, and
/// 0 for a NaN.
inline uint8_t ClippedToByte(double v) {
  return v >= 1.0 ? static_cast<uint8_t>(v) : uint8_t{0};
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_PICTURE_RASTER_FILL_H_
