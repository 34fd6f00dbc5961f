// A picture while it is rendered and saved, and its BMP writer.
//
// The picture keeps three separate 8-bit planes, red, green and blue, of
// width x height bytes each. The byte of column c, row r is at index
// r * width + c; row 0 is the bottom row (the smallest y of the data). A
// picture that is to have transparent pixels has a fourth plane, alpha, laid
// out alike (0: transparent, 255: opaque); the BMP writer leaves it out.
// The fill and every writer work from the size and the planes; the BMP
// header values that the picture also carries are the BMP writer's alone.
//
// The BMP file is an uncompressed 24-bit BMP: a 14-byte BITMAPFILEHEADER, a
// 12-byte BITMAPCOREHEADER (16-bit width and height), then the rows bottom
// row first, each pixel as blue, green, red, each row padded with zero bytes
// to a multiple of 4. Every multi-byte field is little-endian.
#ifndef PLOTMERE_ENGINE_PICTURE_RASTER_IMAGE_H_
#define PLOTMERE_ENGINE_PICTURE_RASTER_IMAGE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "engine/reading/sample_set.h"

namespace plotmere {

/// Bytes of both headers together: the offset of the first pixel byte.
constexpr uint32_t kBmpHeaderSize = 26;

/// The largest factor by which a picture is enlarged as it is written: each
/// pixel an N x N block.
constexpr int32_t kMaxScale = 64;

/// The largest side of a picture enlarged as it is written.
constexpr int32_t kMaxEnlargedSide = 16384;

/// The smallest multiple of 4 that is not less than 3 * width.
/// REQUIRES: 0 <= width <= kMaxEnlargedSide.
constexpr int32_t BmpRowStride(int32_t width) {
  return (3 * width + 3) / 4 * 4;
}

/// One picture: its size, its planes, and the header values of its BMP
/// file. The header values are those of the file; each is held as a 32-bit
/// integer, and the BMP writer emits its low 2 or 4 bytes. The image owns
/// its planes: destroying it frees red, green, blue (once where they are
/// one plane) and alpha.
struct RasterImage {
  /// The picture's size in pixels: the planes' row length and row count.
  int32_t width = 0;
  int32_t height = 0;
  // The BMP file's header, as WriteBmp emits it.
  uint32_t bfType = 0x4D42;  // "BM"
  uint32_t bfSize = 0;       // row stride * height + 26: the file's length
  uint32_t bfReserved1 = 0;
  uint32_t bfReserved2 = 0;
  uint32_t bfOffBits = kBmpHeaderSize;
  uint32_t bcSize = 12;
  int32_t bcWidth = 0;
  int32_t bcHeight = 0;  // positive: rows are stored bottom-up
  uint32_t bcPlanes = 1;
  uint32_t bcBitCount = 24;
  // The planes, width x height bytes each.
  uint8_t* red = nullptr;
  uint8_t* green = nullptr;
  uint8_t* blue = nullptr;
  /// Null unless AddAlphaPlane gave the picture one.
  uint8_t* alpha = nullptr;

  RasterImage() = default;
  ~RasterImage();
  RasterImage(const RasterImage&) = delete;
  RasterImage& operator=(const RasterImage&) = delete;
};

/// Creates a black picture of width x height pixels with its size and every
/// BMP header value set. With `grey`, for a picture whose every pixel is to
/// be some grey, red, green and blue are one plane: a third of the memory,
/// and what is written through any of them is the pixel's level in all
/// three. On success returns the image, which the caller owns. On failure
/// (a side outside 1 ... kMaxPictureSide, or no memory for the planes)
/// returns null, with nothing left allocated.
std::unique_ptr<RasterImage> CreateRasterImage(int32_t width, int32_t height,
                                               bool grey = false);

/// Gives `image` an alpha plane with every pixel transparent (0). On success
/// returns true. On failure (no memory) returns false and leaves the image
/// as it was.
/// REQUIRES: `image` from CreateRasterImage, without an alpha plane yet.
bool AddAlphaPlane(RasterImage* image);

/// Sets every pixel of the red, green and blue planes to one colour.
void PaintRaster(RasterImage* image, uint8_t red, uint8_t green, uint8_t blue);

/// Receives the bytes of a picture file in order. Returns false to stop
/// writing.
using PictureSink = bool (*)(void* context, const uint8_t* data, size_t size);

/// Bytes of the buffer the BMP writer gathers rows in: a chunk of 64 KiB
/// (the sink is given whole chunks, a multiple of the page size, but for
/// the last) and room for one row, of an enlarged picture too, that is
/// split between two chunks or repeated.
constexpr size_t kBmpBufferSize =
    size_t{64} * 1024 + BmpRowStride(kMaxEnlargedSide);

/// Emits the whole BMP file of `image` to `sink`, exactly bfSize bytes,
/// through `buffer` of kBmpBufferSize bytes: the header values as they
/// stand, then the rows of the planes.
/// With `scale` N above 1 the picture is enlarged as it goes out, each
/// pixel an N x N block: bcWidth, bcHeight and bfSize are those of the
/// enlarged picture, the other header values as they stand, and no more
/// than one enlarged row is held at a time.
/// REQUIRES: `image` from CreateRasterImage (its header agrees with its
/// size); 1 <= scale <= kMaxScale, and each side times scale at most
/// kMaxEnlargedSide.
/// Returns true when the sink took every byte, false when it refused some
/// (or the enlarged picture would be too large).
bool WriteBmp(const RasterImage& image, PictureSink sink, void* context,
              uint8_t* buffer, int32_t scale = 1);

/// The same through a buffer of its own; false also when there is no memory
/// for it.
bool WriteBmp(const RasterImage& image, PictureSink sink, void* context,
              int32_t scale = 1);

/// Whether a picture of width x height pixels can be written enlarged by
/// `scale`: 1 <= scale <= kMaxScale, each side times scale at most
/// kMaxEnlargedSide (a scale of 1 leaves the sides as they are).
bool FitsEnlarged(int32_t width, int32_t height, int32_t scale);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_PICTURE_RASTER_IMAGE_H_
