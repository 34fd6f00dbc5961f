// The picture's planes and the BMP writer. The header is laid out field by
// field, least significant byte first, so the file is the same whatever the
// byte order of the machine.
#include "engine/picture/raster_image.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

namespace plotmere {

RasterImage::~RasterImage() {
  free(red);
  free(green);
  free(blue);
  free(alpha);
}

std::unique_ptr<RasterImage> CreateRasterImage(int32_t width, int32_t height) {
  if (width < 1 || width > kMaxPictureSide || height < 1 ||
      height > kMaxPictureSide) {
    return nullptr;
  }
  std::unique_ptr<RasterImage> image(new (std::nothrow) RasterImage);
  if (!image) return nullptr;
  const uint32_t stride = static_cast<uint32_t>(BmpRowStride(width));
  image->bfSize = stride * static_cast<uint32_t>(height) + kBmpHeaderSize;
  image->bcWidth = width;
  image->bcHeight = height;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  image->red = static_cast<uint8_t*>(calloc(pixels, 1));
  image->green = static_cast<uint8_t*>(calloc(pixels, 1));
  image->blue = static_cast<uint8_t*>(calloc(pixels, 1));
  if (image->red == nullptr || image->green == nullptr ||
      image->blue == nullptr) {
    return nullptr;  // the destructor frees whichever planes were had
  }
  return image;
}

bool AddAlphaPlane(RasterImage* image) {
  const size_t pixels = static_cast<size_t>(image->bcWidth) *
                        static_cast<size_t>(image->bcHeight);
  image->alpha = static_cast<uint8_t*>(calloc(pixels, 1));
  return image->alpha != nullptr;
}

void PaintRaster(RasterImage* image, uint8_t red, uint8_t green, uint8_t blue) {
  const size_t pixels = static_cast<size_t>(image->bcWidth) *
                        static_cast<size_t>(image->bcHeight);
  memset(image->red, red, pixels);
  memset(image->green, green, pixels);
  memset(image->blue, blue, pixels);
}

namespace {

uint8_t* Put16(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  return out + 2;
}

uint8_t* Put32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
  return out + 4;
}

// Rows are interleaved into a chunk of this many bytes, which goes to the
// sink when full: a multiple of the page size, so that the system never
// splits a write. A row that does not fit is split between two chunks.
constexpr size_t kChunkSize = size_t{64} * 1024;
static_assert(kBmpBufferSize == kChunkSize + BmpRowStride(kMaxPictureSide),
              "the buffer holds a chunk and a split row");

bool FileSink(void* context, const uint8_t* data, size_t size) {
  return fwrite(data, 1, size, static_cast<FILE*>(context)) == size;
}

}  // namespace

bool WriteBmp(const RasterImage& image, PictureSink sink, void* context) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBmpBufferSize]);
  return buffer && WriteBmp(image, sink, context, buffer.get());
}

bool WriteBmp(const RasterImage& image, PictureSink sink, void* context,
              uint8_t* buffer) {
  uint8_t header[kBmpHeaderSize];
  uint8_t* p = header;
  if (image.bcWidth < 0 || image.bcWidth > kMaxPictureSide) return false;
  p = Put16(p, image.bfType);  // BITMAPFILEHEADER
  p = Put32(p, image.bfSize);
  p = Put16(p, image.bfReserved1);
  p = Put16(p, image.bfReserved2);
  p = Put32(p, image.bfOffBits);
  p = Put32(p, image.bcSize);  // BITMAPCOREHEADER
  p = Put16(p, static_cast<uint32_t>(image.bcWidth));
  p = Put16(p, static_cast<uint32_t>(image.bcHeight));
  p = Put16(p, image.bcPlanes);
  Put16(p, image.bcBitCount);

  // The header goes into the first chunk, so that every chunk but the last
  // starts at a multiple of its size in the file.
  const int32_t width = image.bcWidth;
  const size_t stride = static_cast<size_t>(BmpRowStride(width));
  const size_t pixelBytes = 3 * static_cast<size_t>(width);
  uint8_t* const chunk = buffer;
  uint8_t* const split = buffer + kChunkSize;  // a row between two chunks
  memcpy(chunk, header, sizeof header);
  size_t used = sizeof header;
  for (int32_t row = 0; row < image.bcHeight; ++row) {
    const size_t room = kChunkSize - used;
    uint8_t* const out = room >= stride ? chunk + used : split;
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
    memset(o, 0, stride - pixelBytes);
    if (out == split) {
      memcpy(chunk + used, split, room);
      if (!sink(context, chunk, kChunkSize)) return false;
      used = stride - room;
      memcpy(chunk, split + room, used);
    } else {
      used += stride;
      if (used == kChunkSize) {
        if (!sink(context, chunk, kChunkSize)) return false;
        used = 0;
      }
    }
  }
  return used == 0 || sink(context, chunk, used);
}

bool WriteBmpFile(const char* path, const RasterImage& image) {
  FILE* file = fopen(path, "wb");
  if (file == nullptr) return false;
  bool ok = WriteBmp(image, FileSink, file);
  ok = fflush(file) == 0 && ok;
  ok = ferror(file) == 0 && ok;
  ok = fclose(file) == 0 && ok;
  return ok;
}

}  // namespace plotmere
