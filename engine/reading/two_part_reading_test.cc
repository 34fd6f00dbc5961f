// Tests of reading a strict data file in two parts at once: whatever the
// split, the records, bounds and notes are those of the reading in one part.
#include "engine/reading/two_part_reading.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/reading/byte_stream.h"
#include "engine/reading/reader_differential.h"
#include "engine/reading/sample_set.h"
#include "tests/reference_reader.h"
#include "tests/test_util.h"

namespace plotmere {
namespace {

using differential::BadLine;
using differential::Mangle;
using differential::Printable;
using differential::Random;
using differential::ValidFileWriter;

#if PLOTMERE_EXHAUSTIVE
constexpr int kScale = 20;
#else
constexpr int kScale = 1;
#endif

// A reading of a file with every field of the set and every record.
struct FullReading {
  bool ok = false;
  SampleSet fields;
  std::vector<int32_t> xs, ys;
  std::vector<double> values;
  std::vector<uint8_t> channels[3];
};

// Reads the file `path` into `arrays`, split at `splitAt` (0: in one part).
FullReading ReadFileOnce(const std::string& path, SampleArrays& arrays,
                         size_t blockSize, int64_t splitAt) {
  FullReading reading;
  SampleSet& set = arrays.set();
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return reading;
  FileStream stream(file, true);
  ResetForFile(&set, &stream);
  reading.ok =
      ChooseMode(&set) && ReadSamples(&set, blockSize, nullptr, splitAt);
  set.input = nullptr;
  WriteCoordinatesInOrder(&set);
  reading.fields = set;
  const size_t n = static_cast<size_t>(set.count);
  reading.xs.assign(set.xs, set.xs + n);
  reading.ys.assign(set.ys, set.ys + n);
  if (set.threeChannel) {
    for (int c = 0; c < 3; ++c) {
      reading.channels[c].assign(set.channels[c], set.channels[c] + n);
    }
  } else {
    reading.values.assign(set.values, set.values + n);
  }
  return reading;
}

// The first difference between two readings, or "".
std::string DifferenceOfReadings(const FullReading& got,
                                 const FullReading& want) {
  const SampleSet& g = got.fields;
  const SampleSet& w = want.fields;
  if (got.ok != want.ok) return "ok differs";
  const struct {
    const char* name;
    int64_t got, want;
  } fields[] = {
      {"count", g.count, w.count},
      {"width", g.width, w.width},
      {"height", g.height, w.height},
      {"minX", g.minX, w.minX},
      {"minY", g.minY, w.minY},
      {"minValue", g.minValue, w.minValue},
      {"maxValue", w.count > 0 ? g.maxValue : 0, w.count > 0 ? w.maxValue : 0},
      {"droppedLines", g.droppedLines, w.droppedLines},
      {"firstDroppedLine", g.firstDroppedLine, w.firstDroppedLine},
      {"firstDropReason", static_cast<int64_t>(g.firstDropReason),
       static_cast<int64_t>(w.firstDropReason)},
      {"moreRecords", g.moreRecords, w.moreRecords},
      {"gridTextSeen", g.gridTextSeen, w.gridTextSeen},
      {"threeChannel", g.threeChannel, w.threeChannel},
      {"inRasterOrder", g.inRasterOrder, w.inRasterOrder},
  };
  for (const auto& f : fields) {
    if (f.got != f.want) {
      return std::string(f.name) + " " + std::to_string(f.got) + ", not " +
             std::to_string(f.want);
    }
  }
  if (got.xs != want.xs || got.ys != want.ys) return "coordinates differ";
  if (got.values.size() != want.values.size() ||
      (!got.values.empty() &&
       memcmp(got.values.data(), want.values.data(),
              got.values.size() * sizeof(double)) != 0)) {
    return "values differ";
  }
  for (int c = 0; c < 3; ++c) {
    if (got.channels[c] != want.channels[c]) {
      return "channel " + std::to_string(c) + " differs";
    }
  }
  return "";
}

// The count that bounds a piece's records: std::count's, over
// buffers where one byte of every 16 is a comma for more rounds than a
// byte counter holds (255), all commas, none, and every length and
// starting byte around the blocks of 16 x 255 bytes.
TEST(TwoPartReading, CountsCommasAsStdCount) {
  constexpr size_t kBlock = size_t{16} * 255;
  constexpr size_t kOne = 1, kStride = 61;
  std::string lines;  // "1000,2000,30000\n": commas in the same lanes
  while (lines.size() < 3 * kBlock) lines += "1000,2000,30000\n";
  const std::string texts[] = {
      lines,
      std::string(3 * kBlock + 7, ','),
      std::string(2 * kBlock, 'x'),
      std::string(kBlock - 1, ',') + "x" + std::string(40, ','),
  };
  for (const std::string& text : texts) {
    for (size_t start : {size_t{0}, size_t{1}, size_t{15}}) {
      // Every length near the ends, every 61st between.
      for (size_t n = 0; start + n <= text.size();
           n += n < 64 || n + 64 > text.size() - start ? kOne : kStride) {
        const char* p = text.data() + start;
        ASSERT_EQ(CountCommas(p, n), std::count(p, p + n, ','))
            << "start " << start << ", length " << n << " of "
            << text.substr(0, 20) << "...";
      }
    }
  }
}

// Seeded files read in two parts, split at every byte: each reading must be
// the reading in one part, records, bounds and notes, whether a record spans
// the split or not (records spread over lines, lines dropped on either
// side, a Ctrl-Z byte anywhere), with arrays that hold every record and
// with arrays too short for them (the second part then fills the entries it
// has, or the first part all of them).
TEST(TwoPartReading, EverySplitReadsAsOnePart) {
  const int files = 30 * kScale;
  testing::TempDir scratch;
  const std::string path = scratch.Path("split.txt");
  SampleArrays large, small;
  ASSERT_TRUE(large.Allocate(64));
  ASSERT_TRUE(small.Allocate(5));
  int failures = 0;
  for (int i = 0; i < files && failures < 3; ++i) {
    const uint64_t seed = 70000 + static_cast<uint64_t>(i);
    Random random(seed);
    ValidFileWriter writer(random);
    const bool three = random.OneIn(3);
    std::vector<testing::ReferenceRecord> unused;
    std::string text = writer.File(three, 12, &unused);
    if (random.OneIn(2)) text = Mangle(random, text);
    for (int l = 0; l < 3; ++l) {
      if (!random.OneIn(3)) continue;
      // Appended piece by piece: "\n" + a temporary + "\n" draws a false
      // -Wrestrict from GCC 12 at -O3 (MinGW-w64's builds).
      text += '\n';
      text += BadLine(random, writer);
      text += '\n';
      text += writer.File(false, 4, &unused);
    }
    if (random.OneIn(8)) text.insert(random.Below(text.size() + 1), 1, '\x1A');
    testing::WriteFile(path, text);
    for (SampleArrays* arrays : {&large, &small}) {
      const size_t blockSize = random.OneIn(2) ? 0 : 1 + random.Below(8);
      const FullReading want = ReadFileOnce(path, *arrays, blockSize, 0);
      for (size_t at = 1; at <= text.size() + 1 && failures < 3; ++at) {
        const std::string d = DifferenceOfReadings(
            ReadFileOnce(path, *arrays, blockSize, static_cast<int64_t>(at)),
            want);
        if (!d.empty()) {
          ++failures;
          ADD_FAILURE() << "seed " << seed << ", split at " << at
                        << ", capacity " << arrays->set().capacity
                        << ", block size " << blockSize << ": " << d
                        << "\n  input: " << Printable(text);
        }
      }
    }
  }
}

// The cases that decide the join, each at every split: a record spread over
// the lines around the split (also with more whitespace after its comma
// than the second part looks back over for it), a line dropped just before
// it, a byte-order mark, a Ctrl-Z byte in the first part, and a file whose
// first part holds commas of dropped lines (its records then move up).
TEST(TwoPartReading, JoinCases) {
  const std::string kTexts[] = {
      "1,2,3\n4,\n5,\n6\n7,8,9\n",
      "1,2,3\nbad line, with, commas,,,\n4,5,6\n7,8,9\n",
      ("\xEF\xBB\xBF"
       "1,2,3\n4,5,6\n7,8,9\n"),
      "1,2,3\n4,5\x1A,6\n7,8,9\n",
      "1,2,3,4,5\n6,7,8,9,10\n,,,,,,,,\n11,12,13,14,15\n",
      "1,2,3\r\n\r\n4,5,6\r\n  7 ,8,9\n10,11,12",
      // Whitespace too long to look back over between a comma and the
      // number after it: the second part may start inside the record.
      "1,2,3\n4,\n" + std::string(40, ' ') + "\n" + std::string(40, ' ') +
          "\n5,6\n7,8,9\n",
  };
  testing::TempDir scratch;
  const std::string path = scratch.Path("join.txt");
  SampleArrays arrays;
  ASSERT_TRUE(arrays.Allocate(64));
  for (const std::string& text : kTexts) {
    testing::WriteFile(path, text);
    const FullReading want = ReadFileOnce(path, arrays, 0, 0);
    ASSERT_TRUE(want.ok) << Printable(text);
    // Blocks of 3 bytes make pieces of the first part that meet inside the
    // spread record: the part is then read again from its start.
    for (const size_t blockSize : {size_t{0}, size_t{3}}) {
      for (size_t at = 1; at <= text.size() + 1; ++at) {
        EXPECT_EQ(DifferenceOfReadings(ReadFileOnce(path, arrays, blockSize,
                                                    static_cast<int64_t>(at)),
                                       want),
                  "")
            << "split at " << at << ", block size " << blockSize << " of "
            << Printable(text);
      }
    }
  }
}

// Grids written row by row, read in two parts split at every byte, in
// pieces of many sizes: whether the records lie in raster order is what
// the reading in one part finds, and that is whether each record lies on
// the pixel after the one before. The grids: whole, begun or ended in mid
// row, with a dropped line, with one record out of step early or late
// (each part's walk then holds, but not the two joined), and one record
// row: a walk of one part learns its rows only from the other.
TEST(TwoPartReading, RasterOrderAtEverySplit) {
  auto grid = [](int width, int height, int from, int to) {
    std::string text;
    for (int i = from; i < to && i < width * height; ++i) {
      text += std::to_string(i % width) + "," + std::to_string(i / width) +
              "," + std::to_string(i * 7 % 10) + "\n";
    }
    return text;
  };
  const std::string kTexts[] = {
      grid(4, 3, 0, 12),
      grid(4, 3, 2, 12),
      grid(4, 3, 0, 9),
      grid(1, 6, 0, 6),
      grid(7, 1, 0, 7),
      grid(3, 3, 0, 3) + "bad line\n" + grid(3, 3, 3, 9),
      grid(4, 3, 0, 2) + "3,0,5\n" + grid(4, 3, 2, 12),
      grid(4, 3, 0, 10) + "0,0,1\n" + grid(4, 3, 10, 12),
      grid(4, 3, 0, 6) + "1,1,1\n" + grid(4, 3, 6, 12),
      grid(3, 2, 0, 6) + grid(3, 2, 0, 6),
      grid(5, 2, 0, 4) + grid(4, 3, 4, 12),
      grid(4, 2, 0, 5) + grid(5, 2, 6, 10),
  };
  testing::TempDir scratch;
  const std::string path = scratch.Path("raster.txt");
  SampleArrays large, small;
  ASSERT_TRUE(large.Allocate(64));
  ASSERT_TRUE(small.Allocate(7));
  for (const std::string& text : kTexts) {
    testing::WriteFile(path, text);
    for (SampleArrays* arrays : {&large, &small}) {
      const FullReading want = ReadFileOnce(path, *arrays, 0, 0);
      ASSERT_TRUE(want.ok) << Printable(text);
      const SampleSet& set = want.fields;
      bool steps = set.count > 0;
      for (size_t i = 1; i < want.xs.size(); ++i) {
        auto pixel = [&](size_t k) {
          return (int64_t{want.ys[k]} - set.minY) * set.width + want.xs[k] -
                 set.minX;
        };
        steps = steps && pixel(i) == pixel(i - 1) + 1;
      }
      EXPECT_EQ(set.inRasterOrder, steps) << Printable(text);
      // The coordinates, left out while the records were in order, are
      // the file's.
      const testing::ReferenceResult reference = testing::ReferenceRead(text);
      ASSERT_LE(want.xs.size(), reference.records.size());
      for (size_t i = 0; i < want.xs.size(); ++i) {
        EXPECT_TRUE(want.xs[i] == reference.records[i].x &&
                    want.ys[i] == reference.records[i].y)
            << "record " << i << " of " << Printable(text);
      }
      for (const size_t blockSize : {size_t{0}, size_t{1}, size_t{3}, size_t{8}}) {
        for (size_t at = 1; at <= text.size() + 1; ++at) {
          EXPECT_EQ(DifferenceOfReadings(
                        ReadFileOnce(path, *arrays, blockSize,
                                     static_cast<int64_t>(at)),
                        want),
                    "")
              << "split at " << at << ", block size " << blockSize
              << ", capacity " << arrays->set().capacity << " of "
              << Printable(text);
        }
      }
    }
  }
}

// A clean file read in two parts joins without starting over, whatever the
// split and however many pieces its first part takes (blocks of 1 to 64
// bytes): its first part's records sit in the room below the arrays' homes,
// as many as end before the second part's line start, and the records are
// the reading in one part's. A file with lines dropped between records
// moves each piece's records up to those after them; in a file with
// records spread over lines, the second part starts at no line after a
// comma.
TEST(TwoPartReading, FirstPartFillsTheRoomBelowTheHomes) {
  // Each text with the offsets where its records end.
  struct Text {
    std::string text;
    std::vector<size_t> ends;
  } clean, dropped, spread;
  for (int i = 0; i < 40; ++i) {
    const std::string x = std::to_string(i % 7), y = std::to_string(i / 7),
                      v = std::to_string(i * 3) + ".5";
    for (Text* t : {&clean, &dropped, &spread}) {
      t->text += t == &spread && i % 3 == 1 ? x + ",\n  " + y + ",\n" + v
                                            : x + "," + y + "," + v;
      t->ends.push_back(t->text.size());
      t->text += "\n";
    }
    if (i % 3 == 0) dropped.text += "x,1,2\n";
  }
  testing::TempDir scratch;
  const std::string path = scratch.Path("clean.txt");
  SampleArrays arrays;
  ASSERT_TRUE(arrays.Allocate(64));
  const SampleSet& set = arrays.set();
  if (set.roomBelow == 0) GTEST_SKIP() << "no room below the arrays here";
  for (const Text* t : {&clean, &dropped, &spread}) {
    const std::string& text = t->text;
    testing::WriteFile(path, text);
    const FullReading want = ReadFileOnce(path, arrays, 0, 0);
    EXPECT_EQ(set.belowHome, 0);
    for (const size_t blockSize : {size_t{1}, size_t{5}, size_t{64}}) {
      for (size_t at = 1; at < text.size(); ++at) {
        const FullReading got =
            ReadFileOnce(path, arrays, blockSize, static_cast<int64_t>(at));
        ASSERT_EQ(DifferenceOfReadings(got, want), "")
            << "split at " << at << ", block size " << blockSize;
        // The second part starts just past the first line feed at or after
        // byte at - 1 that follows no comma; the records before it are
        // those that end before it.
        size_t split = text.find('\n', at - 1);
        while (split != std::string::npos &&
               text[text.find_last_not_of(" \n", split)] == ',') {
          split = text.find('\n', split + 1);
        }
        split = split == std::string::npos ? 0 : split + 1;
        const auto records = static_cast<int32_t>(
            std::upper_bound(t->ends.begin(), t->ends.end(), split) -
            t->ends.begin());
        EXPECT_EQ(set.belowHome, split == 0 ? 0 : records)
            << "split at " << at << ", block size " << blockSize;
      }
    }
  }
}

// A first part whose line runs longer than a block is bounded by its bytes,
// far more entries than it has records: its pages are not asked for (one
// value of 2 Mi digits would have made 5.6 MiB of arrays present), and the
// reading is the reading in one part's.
TEST(TwoPartReading, ALongLineAsksForNoPagesBeyondItsRecords) {
  std::string text = "0,0,1\n0,1,2.";
  text.append(size_t{2} << 20, '0');
  text += "1\n1,0,3\n1,1,4\n";
  testing::TempDir scratch;
  const std::string path = scratch.Path("long.txt");
  testing::WriteFile(path, text);
  SampleArrays arrays;
  ASSERT_TRUE(arrays.Allocate(1 << 20));
  const SampleSet& set = arrays.set();
  if (set.roomBelow == 0) GTEST_SKIP() << "no room below the arrays here";
  const FullReading want = ReadFileOnce(path, arrays, 0, 0);
  const int64_t split = static_cast<int64_t>(text.size()) - 8;  // "1,1,4"
  EXPECT_EQ(DifferenceOfReadings(ReadFileOnce(path, arrays, 0, split), want),
            "");
  EXPECT_EQ(set.belowHome, 3);
  EXPECT_LT(set.presentBelow, 4096);
}

}  // namespace
}  // namespace plotmere
