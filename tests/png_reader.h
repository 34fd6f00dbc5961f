// A PNG reader for the tests, written apart from the writer from the
// format's own rules: it checks the signature, the order and CRC of every
// chunk (with a CRC-32 of its own), the IHDR fields, and undoes the five row
// filters itself. Only the inflating comes from zlib, whose inflate shares
// no code with its deflate. It reads what plotmere writes (8-bit samples,
// no interlace, no palette) and refuses the rest with a reason.
#ifndef PLOTMERE_TESTS_PNG_READER_H_
#define PLOTMERE_TESTS_PNG_READER_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace plotmere {
namespace testing {

struct DecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  /// IHDR's colour type: 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA.
  uint8_t colourType = 0;
  /// Samples per pixel: 1, 3, 2 or 4.
  size_t channels = 0;
  /// The samples, rows from the top, each pixel's samples in file order.
  std::vector<uint8_t> samples;
  /// The filter type of each row, from the top.
  std::vector<uint8_t> filters;
  /// The data length of each IDAT chunk, in order.
  std::vector<size_t> idatSizes;
  /// The chunk types in order ("IHDR", "IDAT", ..., "IEND").
  std::vector<std::string> chunks;

  /// Sample `channel` of the pixel at `column`, `rowFromTop`.
  uint8_t At(uint32_t column, uint32_t rowFromTop, size_t channel) const {
    return samples[(static_cast<size_t>(rowFromTop) * width + column) * channels +
                   channel];
  }
};

/// Reads the PNG file `bytes`. On success returns true and fills *png. On
/// failure returns false and sets *why.
bool ReadPng(const std::string& bytes, DecodedPng* png, std::string* why);

/// CRC-32 as PNG computes it (ISO 3309, reflected, initial and final
/// inversion), bit by bit.
uint32_t PngCrc(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace plotmere

#endif  // PLOTMERE_TESTS_PNG_READER_H_
