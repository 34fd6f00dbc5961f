// The PNG writer. Rows are gathered from the planes, filtered and handed to
// zlib's deflate a batch at a time; its output is cut into IDAT chunks as it
// fills a fixed buffer, so memory stays a few hundred KiB whatever the
// picture's size. Multi-byte fields are written byte by byte, most
// significant first, as the format wants on every machine.
#include "engine/picture/png_writer.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>

#include "engine/picture/byte_order.h"

namespace plotmere {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The data of one IDAT chunk at most; the compressed stream fills it before
// it goes out, so every IDAT but the last is this long.
constexpr size_t kChunkDataSize = size_t{64} * 1024;

// Filtered rows are collected into this many bytes before deflate sees them;
// the longest row of a picture as it is (4096 RGBA pixels and its filter
// byte, 16,385 bytes) fits several times. The batch of an enlarged picture
// is larger where one row would not fit.
constexpr size_t kBatchSize = size_t{64} * 1024;

constexpr size_t kFilterTypes = 5;

// Emits one chunk whose data stands at chunk + 8, `size` bytes long, with 4
// bytes free behind it: the length and type go in front, the CRC behind,
// and the whole goes to the sink in one piece.
bool EmitChunk(PictureSink sink, void* context, const char* type,
               uint8_t* chunk, size_t size) {
  PutBig32(chunk, static_cast<uint32_t>(size));
  memcpy(chunk + 4, type, 4);
  const uLong crc = crc32(0L, chunk + 4, static_cast<uInt>(size + 4));
  PutBig32(chunk + 8 + size, static_cast<uint32_t>(crc));
  return sink(context, chunk, size + 12);
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = a + b - c;
  const int pa = abs(p - a);
  const int pb = abs(p - b);
  const int pc = abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Writes the filter-type byte and the `n` filtered bytes of row `x` to
// `out`; `p` is the row above (all 0 above the top row), `bpp` the bytes of
// one pixel. kAdaptive is the caller's to resolve per row; given here, it
// writes the row unfiltered, so that the file stays sound.
void FilterRow(PngFilter type, const uint8_t* x, const uint8_t* p, size_t n,
               size_t bpp, uint8_t* out) {
  if (type == PngFilter::kAdaptive) type = PngFilter::kNone;
  *out++ = static_cast<uint8_t>(type);
  switch (type) {
    case PngFilter::kNone:
    case PngFilter::kAdaptive:
      memcpy(out, x, n);
      return;
    case PngFilter::kSub:
      for (size_t i = 0; i < bpp; ++i) out[i] = x[i];
      for (size_t i = bpp; i < n; ++i) {
        out[i] = static_cast<uint8_t>(x[i] - x[i - bpp]);
      }
      return;
    case PngFilter::kUp:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - p[i]);
      return;
    case PngFilter::kAverage:
      for (size_t i = 0; i < bpp; ++i) {
        out[i] = static_cast<uint8_t>(x[i] - (p[i] >> 1));
      }
      for (size_t i = bpp; i < n; ++i) {
        out[i] = static_cast<uint8_t>(x[i] - ((x[i - bpp] + p[i]) >> 1));
      }
      return;
    case PngFilter::kPaeth:
      // Left of the first pixel a and c are 0, and the predictor gives b.
      for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(x[i] - p[i]);
      for (size_t i = bpp; i < n; ++i) {
        out[i] = static_cast<uint8_t>(x[i] - Paeth(x[i - bpp], p[i], p[i - bpp]));
      }
      return;
  }
}

// |v| of a filtered byte read as signed: the cost a row's byte adds.
inline uint32_t Magnitude(int v) {
  const auto s = static_cast<int8_t>(v);
  return static_cast<uint32_t>(s < 0 ? -s : s);
}

// The filter type that gives row `x` the smallest sum of |filtered byte|,
// the bytes read as signed (ties to the lower type). All five sums are
// taken in one pass over the row, without writing any filtered byte.
PngFilter BestFilter(const uint8_t* x, const uint8_t* p, size_t n, size_t bpp) {
  // Within a row the sums stay below 16,384 * 128: 32 bits are plenty.
  uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
  for (size_t i = 0; i < bpp; ++i) {  // a and c are 0 left of the first pixel
    const int v = x[i], b = p[i];
    none += Magnitude(v);
    sub += Magnitude(v);
    up += Magnitude(v - b);
    average += Magnitude(v - (b >> 1));
    paeth += Magnitude(v - b);
  }
  for (size_t i = bpp; i < n; ++i) {
    const int v = x[i], a = x[i - bpp], b = p[i], c = p[i - bpp];
    // Paeth's distances |p - a|, |p - b|, |p - c| with p = a + b - c.
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = a + b - 2 * c > 0 ? a + b - 2 * c : 2 * c - a - b;
    const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    none += Magnitude(v);
    sub += Magnitude(v - a);
    up += Magnitude(v - b);
    average += Magnitude(v - ((a + b) >> 1));
    paeth += Magnitude(v - predicted);
  }
  const uint32_t costs[kFilterTypes] = {none, sub, up, average, paeth};
  size_t best = 0;
  for (size_t t = 1; t < kFilterTypes; ++t) {
    if (costs[t] < costs[best]) best = t;
  }
  return static_cast<PngFilter>(best);
}

int ZlibStrategy(PngStrategy strategy) {
  switch (strategy) {
    case PngStrategy::kFiltered:
      return Z_FILTERED;
    case PngStrategy::kRle:
      return Z_RLE;
    case PngStrategy::kHuffmanOnly:
      return Z_HUFFMAN_ONLY;
    case PngStrategy::kDefault:
      break;
  }
  return Z_DEFAULT_STRATEGY;
}

// The compressor and the buffers of one write, released on every way out.
class PngEncoder {
 public:
  PngEncoder(PictureSink sink, void* context) : sink_(sink), context_(context) {}
  ~PngEncoder() {
    if (deflating_) deflateEnd(&stream_);
    free(memory_);
  }
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // Sets up zlib and the buffers for rows of `rowBytes` bytes.
  PngStatus Start(const PngEncoding& encoding, size_t rowBytes) {
    const int level = encoding.level < 0 ? 0 : encoding.level > 9 ? 9 : encoding.level;
    // Memory level 8 and a 32 KiB window: zlib's defaults. With these
    // parameters only a lack of memory makes it fail.
    if (deflateInit2(&stream_, level, Z_DEFLATED, 15, 8,
                     ZlibStrategy(encoding.strategy)) != Z_OK) {
      return PngStatus::kNoMemory;
    }
    deflating_ = true;
    // One block: the chunk with its 8 bytes in front and 4 behind, the
    // batch, and two raw rows (this one, and the one above, which starts as
    // all 0).
    batchSize_ = std::max(kBatchSize, rowBytes + 1);
    const size_t sizes[] = {kChunkDataSize + 12, batchSize_, rowBytes, rowBytes};
    size_t total = 0;
    for (size_t s : sizes) total += s;
    memory_ = static_cast<uint8_t*>(calloc(total, 1));
    if (memory_ == nullptr) return PngStatus::kNoMemory;
    chunk_ = memory_;
    batch_ = chunk_ + sizes[0];
    rows_[0] = batch_ + sizes[1];
    rows_[1] = rows_[0] + rowBytes;
    stream_.next_out = chunk_ + 8;
    stream_.avail_out = static_cast<uInt>(kChunkDataSize);
    return PngStatus::kOk;
  }

  uint8_t* row(int i) { return rows_[i]; }

  // Room in the batch for `size` more bytes: sends the batch to deflate
  // when it has not.
  PngStatus MakeRoom(size_t size) {
    if (used_ + size <= batchSize_) return PngStatus::kOk;
    return Compress(Z_NO_FLUSH);
  }
  uint8_t* BatchEnd() { return batch_ + used_; }
  void Added(size_t size) { used_ += size; }

  // Compresses what is left and emits the last IDAT chunk.
  PngStatus Finish() {
    const PngStatus status = Compress(Z_FINISH);
    if (status != PngStatus::kOk) return status;
    const size_t size = kChunkDataSize - stream_.avail_out;
    if (size > 0 && !EmitChunk(sink_, context_, "IDAT", chunk_, size)) {
      return PngStatus::kSinkRefused;
    }
    return PngStatus::kOk;
  }

  // Emits a chunk of `size` bytes of `data` through the chunk buffer.
  bool EmitSmallChunk(const char* type, const uint8_t* data, size_t size) {
    if (size > 0) memcpy(chunk_ + 8, data, size);
    return EmitChunk(sink_, context_, type, chunk_, size);
  }

 private:
  // Hands the batch to deflate with `flush`, emitting every chunk it fills.
  PngStatus Compress(int flush) {
    stream_.next_in = batch_;
    stream_.avail_in = static_cast<uInt>(used_);
    for (;;) {
      const int result = deflate(&stream_, flush);
      // Only a broken stream state gives this; nothing was consumed, and
      // calling again would not change that.
      if (result == Z_STREAM_ERROR) return PngStatus::kCompressorFailed;
      if (stream_.avail_out == 0) {
        if (!EmitChunk(sink_, context_, "IDAT", chunk_, kChunkDataSize)) {
          return PngStatus::kSinkRefused;
        }
        stream_.next_out = chunk_ + 8;
        stream_.avail_out = static_cast<uInt>(kChunkDataSize);
        if (result != Z_STREAM_END) continue;
      }
      if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_in == 0) break;
    }
    used_ = 0;
    return PngStatus::kOk;
  }

  PictureSink sink_;
  void* context_;
  z_stream stream_ = {};
  bool deflating_ = false;
  uint8_t* memory_ = nullptr;
  uint8_t* chunk_ = nullptr;
  uint8_t* batch_ = nullptr;
  uint8_t* rows_[2] = {nullptr, nullptr};
  size_t batchSize_ = kBatchSize;
  size_t used_ = 0;
};

size_t BytesPerPixel(PngColour colour) {
  switch (colour) {
    case PngColour::kGrey:
      return 1;
    case PngColour::kGreyAlpha:
      return 2;
    case PngColour::kRgb:
      return 3;
    case PngColour::kRgbAlpha:
      break;
  }
  return 4;
}

// Gathers the samples of image row `row` in the file's order into `out`.
void GatherRow(const RasterImage& image, PngColour colour, int32_t row,
               uint8_t* out) {
  const size_t width = static_cast<size_t>(image.width);
  const size_t base = static_cast<size_t>(row) * width;
  const uint8_t* r = image.red + base;
  const uint8_t* g = image.green + base;
  const uint8_t* b = image.blue + base;
  const uint8_t* a = image.alpha != nullptr ? image.alpha + base : nullptr;
  switch (colour) {
    case PngColour::kGrey:
      memcpy(out, r, width);
      return;
    case PngColour::kGreyAlpha:
      for (size_t c = 0; c < width; ++c) {
        out[0] = r[c];
        out[1] = a[c];
        out += 2;
      }
      return;
    case PngColour::kRgb:
      for (size_t c = 0; c < width; ++c) {
        out[0] = r[c];
        out[1] = g[c];
        out[2] = b[c];
        out += 3;
      }
      return;
    case PngColour::kRgbAlpha:
      for (size_t c = 0; c < width; ++c) {
        out[0] = r[c];
        out[1] = g[c];
        out[2] = b[c];
        out[3] = a[c];
        out += 4;
      }
      return;
  }
}

// Repeats each pixel of the gathered row `row` (`width` pixels of `bpp`
// bytes) `scale` times, from the end backwards, so that it can be done in
// place: the row's buffer holds the enlarged row.
void EnlargeRow(uint8_t* row, size_t width, size_t bpp, size_t scale) {
  for (size_t c = width; c-- > 0;) {
    uint8_t pixel[4];
    memcpy(pixel, row + c * bpp, bpp);
    for (size_t k = scale; k-- > 0;) {
      memcpy(row + (c * scale + k) * bpp, pixel, bpp);
    }
  }
}

// Emits the signature and the IHDR chunk of `image`, enlarged `scale` times,
// in `colour`.
bool EmitHead(const RasterImage& image, int32_t scale, PngColour colour,
              PictureSink sink, void* context, PngEncoder* encoder) {
  if (!sink(context, kSignature, sizeof kSignature)) return false;
  uint8_t header[13];
  PutBig32(header, static_cast<uint32_t>(image.width * scale));
  PutBig32(header + 4, static_cast<uint32_t>(image.height * scale));
  header[8] = 8;  // bits per sample
  header[9] = static_cast<uint8_t>(colour);
  header[10] = 0;  // compression method: deflate
  header[11] = 0;  // filter method: the five row filters
  header[12] = 0;  // no interlace
  return encoder->EmitSmallChunk("IHDR", header, sizeof header);
}

// Hands every row to `encoder`, enlarged `scale` times, the top row first,
// each filtered against the one above it, which for the top row is all 0
// (row(1) starts so); a repeated row is its own row above.
PngStatus EmitRows(const RasterImage& image, int32_t scale, PngColour colour,
                   PngFilter chosen, PngEncoder* encoder) {
  const size_t bpp = BytesPerPixel(colour);
  const size_t width = static_cast<size_t>(image.width);
  const size_t rowBytes = bpp * width * static_cast<size_t>(scale);
  uint8_t* above = encoder->row(1);
  uint8_t* current = encoder->row(0);
  for (int32_t row = image.height - 1; row >= 0; --row) {
    GatherRow(image, colour, row, current);
    if (scale > 1) EnlargeRow(current, width, bpp, static_cast<size_t>(scale));
    for (int32_t k = 0; k < scale; ++k) {
      const PngStatus room = encoder->MakeRoom(rowBytes + 1);
      if (room != PngStatus::kOk) return room;
      const PngFilter filter = chosen == PngFilter::kAdaptive
                                   ? BestFilter(current, above, rowBytes, bpp)
                                   : chosen;
      FilterRow(filter, current, above, rowBytes, bpp, encoder->BatchEnd());
      encoder->Added(rowBytes + 1);
      above = current;
    }
    current = current == encoder->row(0) ? encoder->row(1) : encoder->row(0);
  }
  return PngStatus::kOk;
}

}  // namespace

PngStatus WritePng(const RasterImage& image, PngColour colour, PictureSink sink,
                   void* context, const PngEncoding& encoding, int32_t scale) {
  if (!FitsEnlarged(image.width, image.height, scale)) {
    return PngStatus::kSinkRefused;
  }
  const size_t rowBytes = BytesPerPixel(colour) *
                          static_cast<size_t>(image.width) *
                          static_cast<size_t>(scale);
  PngEncoder encoder(sink, context);
  const PngStatus started = encoder.Start(encoding, rowBytes);
  if (started != PngStatus::kOk) return started;
  if (!EmitHead(image, scale, colour, sink, context, &encoder)) {
    return PngStatus::kSinkRefused;
  }
  const PngStatus rows =
      EmitRows(image, scale, colour, encoding.filter, &encoder);
  if (rows != PngStatus::kOk) return rows;
  const PngStatus finished = encoder.Finish();
  if (finished != PngStatus::kOk) return finished;
  return encoder.EmitSmallChunk("IEND", nullptr, 0) ? PngStatus::kOk
                                                    : PngStatus::kSinkRefused;
}

}  // namespace plotmere
