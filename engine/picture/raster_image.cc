// The picture's planes and the BMP writer. The header is laid out field by
// field, least significant byte first, so the file is the same whatever the
// byte order of the machine.
#include "engine/picture/raster_image.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>

#include "engine/picture/byte_order.h"

namespace plotmere {

namespace {

size_t PixelCount(const RasterImage& image) {
  return static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

// Rows are interleaved into a chunk of this many bytes, which goes to the
// sink when full: a multiple of the page size, so that the system never
// splits a write. A row that does not fit is split between two chunks.
constexpr size_t kChunkSize = size_t{64} * 1024;
static_assert(kBmpBufferSize == kChunkSize + BmpRowStride(kMaxEnlargedSide),
              "the buffer holds a chunk and a split row");

// Lays out both headers at `out`, kBmpHeaderSize bytes: the picture's own
// values, but for its size, enlarged `scale` times.
void PutBmpHeader(const RasterImage& image, int32_t scale, uint8_t* out) {
  uint32_t bfSize = image.bfSize;
  int32_t bcWidth = image.bcWidth;
  int32_t bcHeight = image.bcHeight;
  if (scale > 1) {
    bcWidth = image.width * scale;
    bcHeight = image.height * scale;
    bfSize = static_cast<uint32_t>(BmpRowStride(bcWidth)) *
                 static_cast<uint32_t>(bcHeight) +
             kBmpHeaderSize;
  }
  uint8_t* p = PutLittle16(out, image.bfType);  // BITMAPFILEHEADER
  p = PutLittle32(p, bfSize);
  p = PutLittle16(p, image.bfReserved1);
  p = PutLittle16(p, image.bfReserved2);
  p = PutLittle32(p, image.bfOffBits);
  p = PutLittle32(p, image.bcSize);  // BITMAPCOREHEADER
  p = PutLittle16(p, static_cast<uint32_t>(bcWidth));
  p = PutLittle16(p, static_cast<uint32_t>(bcHeight));
  p = PutLittle16(p, image.bcPlanes);
  PutLittle16(p, image.bcBitCount);
}

// Writes row `row` of the planes to `out` as the file has it: blue, green,
// red per pixel, then zero bytes up to `stride`.
void PutBmpRow(const RasterImage& image, int32_t row, size_t stride,
               uint8_t* out) {
  const int32_t width = image.width;
  const size_t base = static_cast<size_t>(row) * static_cast<size_t>(width);
  const uint8_t* r = image.red + base;
  const uint8_t* g = image.green + base;
  const uint8_t* b = image.blue + base;
  uint8_t* o = out;
  for (int32_t c = 0; c < width; ++c) {
    o[0] = b[c];
    o[1] = g[c];
    o[2] = r[c];
    o += 3;
  }
  memset(o, 0, stride - 3 * static_cast<size_t>(width));
}

// The same with each pixel `scale` times.
void PutEnlargedBmpRow(const RasterImage& image, int32_t row, int32_t scale,
                       size_t stride, uint8_t* out) {
  const int32_t width = image.width;
  const size_t base = static_cast<size_t>(row) * static_cast<size_t>(width);
  uint8_t* o = out;
  for (int32_t c = 0; c < width; ++c) {
    const uint8_t pixel[3] = {image.blue[base + static_cast<size_t>(c)],
                              image.green[base + static_cast<size_t>(c)],
                              image.red[base + static_cast<size_t>(c)]};
    for (int32_t k = 0; k < scale; ++k) {
      memcpy(o, pixel, 3);
      o += 3;
    }
  }
  memset(o, 0, stride - static_cast<size_t>(o - out));
}

// Rows gathered into whole chunks for the sink.
class ChunkedOutput {
 public:
  ChunkedOutput(PictureSink sink, void* context, uint8_t* chunk, size_t used)
      : sink_(sink), context_(context), chunk_(chunk), used_(used) {}

  // Appends `size` bytes, handing every chunk that fills to the sink.
  bool Append(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t n = std::min(size, kChunkSize - used_);
      memcpy(chunk_ + used_, data, n);
      used_ += n;
      data += n;
      size -= n;
      if (used_ == kChunkSize) {
        if (!sink_(context_, chunk_, kChunkSize)) return false;
        used_ = 0;
      }
    }
    return true;
  }

  // Hands what is left to the sink.
  bool Finish() { return used_ == 0 || sink_(context_, chunk_, used_); }

 private:
  PictureSink sink_;
  void* context_;
  uint8_t* chunk_;
  size_t used_;
};

// The rows of the picture enlarged `scale` times: each row built once in
// `row` and repeated.
bool WriteEnlargedRows(const RasterImage& image, int32_t scale,
                       PictureSink sink, void* context, uint8_t* chunk,
                       uint8_t* row) {
  const size_t stride = static_cast<size_t>(BmpRowStride(image.width * scale));
  ChunkedOutput output(sink, context, chunk, kBmpHeaderSize);
  for (int32_t r = 0; r < image.height; ++r) {
    PutEnlargedBmpRow(image, r, scale, stride, row);
    for (int32_t k = 0; k < scale; ++k) {
      if (!output.Append(row, stride)) return false;
    }
  }
  return output.Finish();
}

}  // namespace

RasterImage::~RasterImage() {
  free(red);
  if (green != red) free(green);
  if (blue != red && blue != green) free(blue);
  free(alpha);
}

std::unique_ptr<RasterImage> CreateRasterImage(int32_t width, int32_t height,
                                               bool grey) {
  if (width < 1 || width > kMaxPictureSide || height < 1 ||
      height > kMaxPictureSide) {
    return nullptr;
  }
  std::unique_ptr<RasterImage> image(new (std::nothrow) RasterImage);
  if (!image) return nullptr;
  const uint32_t stride = static_cast<uint32_t>(BmpRowStride(width));
  image->width = width;
  image->height = height;
  image->bfSize = stride * static_cast<uint32_t>(height) + kBmpHeaderSize;
  image->bcWidth = width;
  image->bcHeight = height;
  const size_t pixels = PixelCount(*image);
  image->red = static_cast<uint8_t*>(calloc(pixels, 1));
  if (grey) {
    image->green = image->blue = image->red;
    if (image->red == nullptr) return nullptr;
    return image;
  }
  image->green = static_cast<uint8_t*>(calloc(pixels, 1));
  image->blue = static_cast<uint8_t*>(calloc(pixels, 1));
  if (image->red == nullptr || image->green == nullptr ||
      image->blue == nullptr) {
    return nullptr;  // the destructor frees whichever planes were had
  }
  return image;
}

bool AddAlphaPlane(RasterImage* image) {
  const size_t pixels = PixelCount(*image);
  image->alpha = static_cast<uint8_t*>(calloc(pixels, 1));
  return image->alpha != nullptr;
}

void PaintRaster(RasterImage* image, uint8_t red, uint8_t green, uint8_t blue) {
  const size_t pixels = PixelCount(*image);
  // A grey picture's one plane takes the one level once.
  memset(image->red, red, pixels);
  if (image->green != image->red) memset(image->green, green, pixels);
  if (image->blue != image->red) memset(image->blue, blue, pixels);
}

bool FitsEnlarged(int32_t width, int32_t height, int32_t scale) {
  if (scale < 1 || scale > kMaxScale) return false;
  if (scale == 1) return true;
  return static_cast<int64_t>(width) * scale <= kMaxEnlargedSide &&
         static_cast<int64_t>(height) * scale <= kMaxEnlargedSide;
}

bool WriteBmp(const RasterImage& image, PictureSink sink, void* context,
              int32_t scale) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBmpBufferSize]);
  return buffer && WriteBmp(image, sink, context, buffer.get(), scale);
}

bool WriteBmp(const RasterImage& image, PictureSink sink, void* context,
              uint8_t* buffer, int32_t scale) {
  if (image.width < 0 || image.width > kMaxPictureSide) return false;
  if (!FitsEnlarged(image.width, image.height, scale)) return false;
  // The header goes into the first chunk, so that every chunk but the last
  // starts at a multiple of its size in the file.
  uint8_t* const chunk = buffer;
  uint8_t* const split = buffer + kChunkSize;  // a row between two chunks
  PutBmpHeader(image, scale, chunk);
  if (scale > 1) {
    return WriteEnlargedRows(image, scale, sink, context, chunk, split);
  }
  const size_t stride = static_cast<size_t>(BmpRowStride(image.width));
  size_t used = kBmpHeaderSize;
  for (int32_t row = 0; row < image.height; ++row) {
    const size_t room = kChunkSize - used;
    if (room < stride) {
      PutBmpRow(image, row, stride, split);
      memcpy(chunk + used, split, room);
      if (!sink(context, chunk, kChunkSize)) return false;
      used = stride - room;
      memcpy(chunk, split + room, used);
      continue;
    }
    PutBmpRow(image, row, stride, chunk + used);
    used += stride;
    if (used == kChunkSize) {
      if (!sink(context, chunk, kChunkSize)) return false;
      used = 0;
    }
  }
  return used == 0 || sink(context, chunk, used);
}

}  // namespace plotmere
