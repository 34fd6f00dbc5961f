// The tests' PNG reader.
#include "png_reader.h"

#include <string.h>
#include <zlib.h>

namespace plotmere {
namespace testing {

namespace {

// Reads a big-endian 32-bit value, the byte order PNG uses for chunk lengths, CRCs and IHDR sizes.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Sets the reason and returns false, so each check can fail in one statement.
bool Fail(std::string* why, const std::string& text) {
  *why = text;
  return false;
}

// Inflates the whole zlib stream `in`. Fails unless it ends exactly there.
bool Inflate(const std::string& in, std::string* out, std::string* why) {
  // Zero-initialized, so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return Fail(why, "inflateInit failed");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buffer[65536];
  int result;
  // Drains the output 64 KiB at a time. inflate returns Z_OK while it makes progress and
  // Z_STREAM_END at the end of the stream; any other result, such as input that runs out too
  // early, ends the loop.
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out->append(buffer, sizeof buffer - z.avail_out);
  } while (result == Z_OK);
  // The input must be fully consumed, so bytes after the zlib stream count as a failure.
  const bool ended = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!ended) return Fail(why, "the zlib stream is broken or has bytes after it");
  return true;
}

// Picks the neighbour nearest to a + b - c, preferring a, then b. With a=10, b=20, c=15: p=15,
// pa=5, pb=5, pc=0, so it returns c.
int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

}  // namespace

uint32_t PngCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return crc ^ 0xFFFFFFFFu;
}

bool ReadPng(const std::string& bytes, DecodedPng* png, std::string* why) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 8 || memcmp(p, kSignature, 8) != 0) return Fail(why, "no PNG signature");
  std::string compressed;
  size_t at = 8;
  bool ended = false;
  while (!ended) {
    // 12 bytes are the length, type and CRC fields. Checking them before the length is read keeps
    // every read inside the file.
    if (size - at < 12) return Fail(why, "a chunk runs past the end");
    const uint32_t length = Get32(p + at);
    // Written as a subtraction from what remains, so a huge length cannot overflow at + 12 +
    // length.
    if (length > size - at - 12) return Fail(why, "a chunk runs past the end");
    const std::string type(reinterpret_cast<const char*>(p + at + 4), 4);
    const uint8_t* data = p + at + 8;
    // The CRC covers the type and the data, not the length field.
    if (PngCrc(p + at + 4, length + 4) != Get32(data + length)) {
      return Fail(why, "wrong CRC in " + type);
    }
    // Expects a fresh DecodedPng: an empty chunks list marks the first chunk, which must be IHDR.
    if (png->chunks.empty() && type != "IHDR") return Fail(why, "IHDR is not first");
    png->chunks.push_back(type);
    if (type == "IHDR") {
      if (length != 13) return Fail(why, "IHDR is not 13 bytes");
      png->width = Get32(data);
      png->height = Get32(data + 4);
      png->colourType = data[9];
      if (png->width == 0 || png->height == 0) return Fail(why, "a side of 0");
      if (data[8] != 8) return Fail(why, "not 8 bits per sample");
      if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
        return Fail(why, "unknown compression, filter or interlace method");
      }
      switch (png->colourType) {
        case 0: png->channels = 1; break;
        case 2: png->channels = 3; break;
        case 4: png->channels = 2; break;
        case 6: png->channels = 4; break;
        default: return Fail(why, "a colour type plotmere does not write");
      }
    } else if (type == "IDAT") {
      // The current chunk was just appended, so the entry before it is the previous chunk.
      if (png->chunks.size() > 2 && png->chunks[png->chunks.size() - 2] != "IDAT") {
        return Fail(why, "IDAT chunks are not consecutive");
      }
      png->idatSizes.push_back(length);
      compressed.append(reinterpret_cast<const char*>(data), length);
    } else if (type == "IEND") {
      if (length != 0) return Fail(why, "IEND has data");
      ended = true;
    } else {
      return Fail(why, "an unexpected chunk " + type);
    }
    at += 12 + length;
  }
  if (at != size) return Fail(why, "bytes after IEND");
  if (png->idatSizes.empty()) return Fail(why, "no IDAT");

  std::string raw;
  if (!Inflate(compressed, &raw, why)) return false;
  // With 8-bit samples, bytes per pixel equals the channel count.
  const size_t bpp = png->channels;
  const size_t rowBytes = bpp * png->width;
  // Each row is one filter byte followed by rowBytes; for example, a 4-wide RGB image 2 rows high
  // must inflate to (12 + 1) * 2 = 26 bytes.
  if (raw.size() != (rowBytes + 1) * png->height) {
    return Fail(why, "the pixel data has " + std::to_string(raw.size()) +
                         " bytes, not " + std::to_string((rowBytes + 1) * png->height));
  }
  png->samples.assign(rowBytes * png->height, 0);
  for (size_t row = 0; row < png->height; ++row) {
    const auto* in = reinterpret_cast<const uint8_t*>(raw.data()) + row * (rowBytes + 1);
    const uint8_t filter = *in++;
    png->filters.push_back(filter);
    uint8_t* out = png->samples.data() + row * rowBytes;
    // up points at the previous row already unfiltered in samples, because the filters predict
    // from reconstructed bytes.
    const uint8_t* up = row > 0 ? out - rowBytes : nullptr;
    for (size_t i = 0; i < rowBytes; ++i) {
      // a is the byte one pixel to the left, b the one above, c the one above-left; each is 0
      // outside the image.
      const int a = i >= bpp ? out[i - bpp] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = up != nullptr && i >= bpp ? up[i - bpp] : 0;
      int predicted;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        // Summed as int, so the average cannot overflow 8 bits.
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = PaethPredictor(a, b, c); break;
        default: return Fail(why, "row " + std::to_string(row) + ": filter type " +
                                      std::to_string(filter));
      }
      // The cast takes the sum modulo 256, as PNG's filter arithmetic requires.
      out[i] = static_cast<uint8_t>(in[i] + predicted);
    }
  }
  return true;
}

}  // namespace testing
}  // namespace plotmere
