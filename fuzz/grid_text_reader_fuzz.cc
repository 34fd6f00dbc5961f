// libFuzzer target of the grid text reader.
//
// Each input is a grid text file, read through DataFile with a capacity and
// a block size picked from its bytes (so that the capacity is reached now
// and then, and block ends fall in ever other places). The result must be
// kOk, or kOffGrid naming a line of the input, and keep what the rest of
// the engine relies on: count within the capacity, width and height at
// least 1, minX = minY = 0, every record inside the picture when the
// picture is not too large, no NaN value, the value range around every
// first value. Each line of the input read in one pass as three plain
// numbers must give what splitting it and reading each field give. Any
// breach prints what differs and aborts, which libFuzzer reports as a crash
// and saves the input.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/picture/raster_image.h"
#include "engine/reading/data_file.h"
#include "engine/reading/grid_text_layout.h"
#include "engine/reading/grid_text_reader.h"
#include "engine/reading/sample_set.h"
#include "fuzz_arrays.h"

namespace {

using plotmere::SampleSet;

using plotmere::fuzzing::Samples;

// Small sizes put block ends inside lines and between CR and LF; 0 is the
// reader's own size.
size_t BlockSizeFor(const uint8_t* data, size_t size) {
  static const size_t kSizes[] = {1, 2, 3, 5, 8, 13, 64, 100, 1000, 0};
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return kSizes[hash % (sizeof kSizes / sizeof kSizes[0])];
}

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "grid_text_reader_fuzz: %s\n", what.c_str());
  abort();
}

std::string CheckInvariants(const SampleSet& s, int32_t capacity) {
  if (s.count < 0 || s.count > capacity) return "count out of range";
  if (s.width < 1 || s.height < 1) return "width or height below 1";
  if (s.minX != 0 || s.minY != 0) return "minX or minY not 0";
  if (s.minValue > 0) return "minValue above 0";
  if (s.width > plotmere::kMaxPictureSide ||
      s.height > plotmere::kMaxPictureSide) {
    return "";  // the size check stops it; columns and rows are not set
  }
  for (int32_t i = 0; i < s.count; ++i) {
    if (s.xs[i] < 0 || s.xs[i] >= s.width || s.ys[i] < 0 ||
        s.ys[i] >= s.height) {
      return "record " + std::to_string(i) + " outside the picture";
    }
    if (s.threeChannel) continue;  // channels are bytes; no range to check
    if (std::isnan(s.values[i])) {
      return "record " + std::to_string(i) + ": NaN";
    }
    const int32_t t = plotmere::TruncateToInt32(s.values[i]);
    if (std::min(t, 0) < s.minValue) return "minValue above a value";
    if (t > s.maxValue) return "maxValue below a value";
  }
  return "";
}

// The one-pass reading of a line of three plain numbers against splitting
// the line and reading each field, with a decimal point and a decimal
// comma; "" when they agree.
std::string CheckPlainLines(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find_first_of("\n\r", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    for (bool decimalComma : {false, true}) {
      double numbers[3];
      if (!plotmere::ReadThreePlainNumbers(line, decimalComma, numbers)) {
        continue;
      }
      plotmere::SplitFields(line, plotmere::Separator::kBlanks, &fields);
      if (fields.size() != 3) return "a plain line of other than three fields";
      for (size_t f = 0; f < 3; ++f) {
        double v = 0;
        if (!plotmere::ParseGridNumber(fields[f], decimalComma, &v) ||
            std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(numbers[f])) {
          return "a plain line's number " + std::to_string(f) +
                 " differs from its field's";
        }
      }
    }
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string plain = CheckPlainLines(data, size);
  if (!plain.empty()) Fail(plain);
  int32_t capacity = plotmere::kSampleCapacity;
  if (size > 0 && data[0] % 4 == 0) capacity = 1 + data[size - 1] % 8;
  // The reader only reads; fmemopen wants a writable pointer all the same.
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) Fail("fmemopen failed");

  SampleSet& set = Samples();
  plotmere::DataFile dataFile(&set, plotmere::InputKind::kGridText);
  plotmere::ReadStatus status = dataFile.Adopt(file);
  if (status != plotmere::ReadStatus::kOk) Fail("the file was not taken");
  const bool compressed = dataFile.compressed();
  status = dataFile.Read(BlockSizeFor(data, size), nullptr, capacity);
  const int64_t line = dataFile.fault().line;
  // Input with the gzip signature is decompressed; damage is its own way to
  // fail.
  if (compressed && status == plotmere::ReadStatus::kDamaged) return 0;
  if (status == plotmere::ReadStatus::kOffGrid) {
    // A line ends at LF, CR LF or a lone CR: at most one line per LF or CR
    // (of the decompressed text, which the harness does not see, at least
    // the first).
    const int64_t lines = std::count(data, data + size, '\n') +
                          std::count(data, data + size, '\r') + 1;
    if (line < 1 || (line > lines && !compressed)) {
      Fail("off the grid on no line of the input");
    }
    return 0;
  }
  if (status != plotmere::ReadStatus::kOk) Fail("the reader failed");
  const std::string problem = CheckInvariants(set, capacity);
  if (!problem.empty()) Fail(problem);
  return 0;
}
