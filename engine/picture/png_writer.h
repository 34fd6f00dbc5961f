// The PNG writer: a picture as a PNG file, 8 bits per sample.
//
// The file is the 8-byte PNG signature, an IHDR chunk, the pixels as one
// zlib stream spread over IDAT chunks of at most 64 KiB each, and an IEND
// chunk; nothing else. Each chunk is its length (4 bytes, most significant
// first), its type, its data and the CRC-32 of type and data. Rows run from
// the top row (the picture's last, the largest y) down to the bottom one,
// each as a filter-type byte followed by its filtered samples, pixels from
// left to right:
//
//   kGrey       1 byte per pixel:  grey, taken from the red plane
//   kGreyAlpha  2 bytes per pixel: grey (red plane), alpha
//   kRgb        3 bytes per pixel: red, green, blue
//   kRgbAlpha   4 bytes per pixel: red, green, blue, alpha
//
// The deflate stream comes from zlib; everything around it is written here.
// The same picture and encoding give the same bytes on every system that
// has the same zlib.
#ifndef PLOTMERE_ENGINE_PICTURE_PNG_WRITER_H_
#define PLOTMERE_ENGINE_PICTURE_PNG_WRITER_H_

#include <stdint.h>

#include "engine/picture/raster_image.h"

namespace plotmere {

/// The PNG colour type of a picture; the values are those of IHDR.
enum class PngColour : uint8_t {
  kGrey = 0,
  kRgb = 2,
  kGreyAlpha = 4,
  kRgbAlpha = 6,
};

/// The row filter (PNG filter method 0). kAdaptive picks, for each row, the
/// one of the five that gives the smallest sum of absolute differences, read
/// as signed bytes (ties go to the lower type).
enum class PngFilter : uint8_t {
  kNone = 0,
  kSub = 1,
  kUp = 2,
  kAverage = 3,
  kPaeth = 4,
  kAdaptive = 5,
};

/// zlib's deflate strategies, by their zlib names.
enum class PngStrategy : uint8_t { kDefault, kFiltered, kRle, kHuffmanOnly };

/// How the pixels are compressed. The defaults, adaptive filters with
/// run-length matching, are what plotmere-cli writes for grey and
/// three-channel pictures (a colour map's pictures get level 1 without
/// filters; see batch_run.cc). Measured with bench/png_encodings.cc: on the
/// 1024 x 1024 grey benchmark set they give the smallest file of all
/// settings tried, in a seventh of the time of level 6 and two thirds of
/// level 1 (on the 4096 x 4096 set too, of those tried there), and on the
/// smooth grey example 3.3% of the BMP against 2.8% at level 6; on noisy
/// colours (the 2048 x 2048 benchmark set, which no setting compresses) they
/// take under half the time of level 1 or 6. Smooth colour pictures come
/// out about twice as large as at level 6 with the best fixed filter, which
/// the time on large pictures pays for.
struct PngEncoding {
  PngFilter filter = PngFilter::kAdaptive;
  PngStrategy strategy = PngStrategy::kRle;
  /// zlib's level, 1 ... 9 (0: stored, uncompressed). The run-length
  /// strategy ignores it, but for 0.
  int level = 1;
};

/// How writing ended.
enum class PngStatus {
  kOk,
  kSinkRefused,  ///< the sink refused some bytes (its context says why)
  kNoMemory,     ///< no memory for the compressor or the row buffers
  kCompressorFailed,  ///< zlib refused to go on (a broken stream state)
};

/// Emits the whole PNG file of `image` to `sink`, in the colour type
/// `colour`.
/// REQUIRES: `image` from CreateRasterImage; for kGreyAlpha and kRgbAlpha it
/// has an alpha plane; for kGrey and kGreyAlpha the red plane holds the grey
/// levels (the fill writes them into all three).
/// With `scale` N above 1 the picture is enlarged as it goes out, each pixel
/// an N x N block; rows are enlarged one at a time, never the whole
/// picture. A scale that FitsEnlarged refuses gives kSinkRefused before a
/// byte is written.
/// On success returns kOk. On failure returns why; the sink may have taken
/// part of the file.
PngStatus WritePng(const RasterImage& image, PngColour colour, PictureSink sink,
                   void* context, const PngEncoding& encoding = {},
                   int32_t scale = 1);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_PICTURE_PNG_WRITER_H_
