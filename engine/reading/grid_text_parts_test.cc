// Grid text read in two parts against the same file read on one thread.
//
// Small seeded files of every shape the reader knows (line ends LF, CR LF
// and CR, headers, comments, blank lines, bad lines, nan, records off the
// grid, a later record at the same node, colours, chosen columns, a column
// missing, Ctrl-Z, a byte-order mark), each read once on one thread and then
// split at every byte offset: every field of the set, the records, the
// status and the fault must come out the same. The seeds are fixed; a
// failure names the seed, the split and the file.
#include "engine/reading/grid_text_parts.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/reading/column_choice.h"
#include "engine/reading/data_file.h"
#include "engine/reading/grid_text_reader.h"
#include "engine/reading/reader_differential.h"
#include "platform/read_at.h"
#include "test_util.h"

namespace plotmere {
namespace {

using differential::Printable;

// How one file is read.
struct Reading {
  ColumnChoice columns;
  int32_t capacity = kSampleCapacity;
  size_t blockSize = 0;
};

// Everything a reading gives: the status, the fault, the set's fields and
// its records.
struct Outcome {
  ReadStatus status = ReadStatus::kCannotOpen;
  GridTextFault fault;
  SampleSet set;
  std::vector<int32_t> xs, ys;
  std::vector<double> values[3];
};

Outcome Read(const std::string& path, const Reading& how,
             const SplitReading* split) {
  Outcome out;
  SampleSet& set = testing::SharedSampleArrays();
  // The arrays are shared from reading to reading: entries that a reading
  // should set but does not must not pass for set by the reading before.
  std::error_code error_code;
  const size_t marked = std::min<size_t>(
      static_cast<size_t>(set.capacity),
      static_cast<size_t>(std::filesystem::file_size(path, error_code)) + 1);
  memset(set.xs, 0x5A, marked * sizeof(int32_t));
  memset(set.ys, 0x5A, marked * sizeof(int32_t));
  memset(set.values, 0x5A, marked * sizeof(double));
  for (uint8_t* channel : set.channels) memset(channel, 0x5A, marked);
  DataFile file(&set, InputKind::kGridText, &how.columns);
  std::string error;
  out.status = file.Open(path, &error);
  if (out.status != ReadStatus::kOk) return out;
  // Fields a reading may leave as they were: a mark tells.
  set.count = -7;
  set.maxValue = 12345;
  const ColumnChoice* columns = how.columns.count > 0 ? &how.columns : nullptr;
  out.status = ReadGridText(&set, columns, &out.fault, how.capacity,
                            how.blockSize, nullptr, split);
  file.Close();
  out.set = set;
  const bool records =
      out.status == ReadStatus::kOk || out.status == ReadStatus::kOffGrid;
  for (int32_t i = 0; records && i < set.count; ++i) {
    out.xs.push_back(set.xs[i]);
    out.ys.push_back(set.ys[i]);
    // A channel is kept as its byte; a single value as read.
    if (set.threeChannel) {
      for (int c = 0; c < 3; ++c) out.values[c].push_back(set.channels[c][i]);
    } else {
      out.values[0].push_back(set.values[i]);
    }
  }
  return out;
}

// The first difference between two outcomes, or "".
std::string Difference(const Outcome& a, const Outcome& b) {
  auto field = [](const char* name, auto x, auto y) {
    return x == y ? std::string()
                  : std::string(name) + ": " + std::to_string(x) + " vs " +
                        std::to_string(y);
  };
  const SampleSet& s = a.set;
  const SampleSet& t = b.set;
  const std::string differences[] = {
      field("status", static_cast<int>(a.status), static_cast<int>(b.status)),
      field("fault line", a.fault.line, b.fault.line),
      field("fault column", a.fault.column, b.fault.column),
      field("count", s.count, t.count),
      field("width", s.width, t.width),
      field("height", s.height, t.height),
      field("minX", s.minX, t.minX),
      field("minY", s.minY, t.minY),
      field("minValue", s.minValue, t.minValue),
      field("maxValue", s.maxValue, t.maxValue),
      field("threeChannel", s.threeChannel, t.threeChannel),
      field("gridKnown", s.gridKnown, t.gridKnown),
      field("gridOriginX", s.gridOriginX, t.gridOriginX),
      field("gridOriginY", s.gridOriginY, t.gridOriginY),
      field("gridStepX", s.gridStepX, t.gridStepX),
      field("gridStepY", s.gridStepY, t.gridStepY),
      field("droppedLines", s.droppedLines, t.droppedLines),
      field("firstDroppedLine", s.firstDroppedLine, t.firstDroppedLine),
      field("firstDropReason", static_cast<int>(s.firstDropReason),
            static_cast<int>(t.firstDropReason)),
      field("moreRecords", s.moreRecords, t.moreRecords),
      field("gridTextSeen", s.gridTextSeen, t.gridTextSeen),
  };
  for (const std::string& d : differences) {
    if (!d.empty()) return d;
  }
  for (size_t i = 0; i < a.xs.size() && i < b.xs.size(); ++i) {
    if (a.xs[i] != b.xs[i] || a.ys[i] != b.ys[i]) {
      return "record " + std::to_string(i) + " at another place";
    }
    for (int c = 0; c < 3; ++c) {
      if (i < a.values[c].size() &&
          !testing::SameBits(a.values[c][i], b.values[c][i])) {
        return "record " + std::to_string(i) + " value " + std::to_string(c);
      }
    }
  }
  return "";
}

// Reads `text` once on one thread and split at every offset from 1 on: in
// two parts there, or (every other offset) in three, the third from
// halfway to the end. Of the splits whose first part keeps to its bounds,
// adds to *joined those whose later parts were joined, to *splits all.
// Returns the first difference, with where it was, or "".
std::string CompareEverySplit(const std::string& text, const Reading& how,
                              int* joined, int* splits) {
  static testing::TempDir scratch;
  const std::string path = scratch.Path("parts.txt");
  testing::WriteFile(path, text);
  const Outcome one = Read(path, how, nullptr);
  for (size_t near = 1; near <= text.size(); ++near) {
    bool wasJoined = false;
    // The first part never grows on every other offset, so that the helper
    // reads every later part however fast this thread is.
    SplitReading split{
        {static_cast<int64_t>(near)}, &wasJoined, near % 4 < 2};
    if (near % 2 == 0) {
      split.nears.push_back(static_cast<int64_t>(near + text.size()) / 2);
    }
    const std::string d = Difference(Read(path, how, &split), one);
    if (!d.empty()) {
      return "split near " + std::to_string(near) +
             (split.nears.size() > 1 ? " and " + std::to_string(split.nears[1])
                                     : std::string()) +
             ": " + d;
    }
    // Where the first part may grow, whether the helper's parts are joined
    // depends on which thread is faster.
    if (split.firstPartFixed) {
      *joined += wasJoined;
      ++*splits;
    }
  }
  return "";
}

// Writes small grid text files of every shape, from a seed.
class GridFileWriter {
 public:
  explicit GridFileWriter(uint64_t seed) : random_(seed) {}

  /// A file, and how it is to be read.
  std::string File(Reading* how) {
    three_ = OneIn(5);
    const int layout = static_cast<int>(Below(5));
    static const char* const kSeparators[] = {" ", "\t", ", ", ";", ","};
    separator_ = kSeparators[layout];
    decimalComma_ = layout == 3 || (layout == 0 && OneIn(4));
    static const char* const kEnds[] = {"\n", "\r\n", "\r"};
    end_ = Below(4);  // 3: a mix of the three
    std::string text = OneIn(8) ? "\xEF\xBB\xBF" : "";
    const bool swap = OneIn(3);
    if (OneIn(2)) text += Header(swap) + End(kEnds);
    *how = Reading();
    if (OneIn(5)) ParseColumnChoice(swap ? "2,1,3" : "1,2,3", &how->columns);
    if (OneIn(4)) how->blockSize = 1 + Below(9);
    const int width = 2 + static_cast<int>(Below(6));
    const int height = 1 + static_cast<int>(Below(6));
    const double step = kSteps[Below(4)];
    int records = 0;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        text += Extra(kEnds, how->columns.count > 0);
        if (OneIn(9)) continue;  // a node without a record
        const bool offGrid = OneIn(150);
        const double x = 1000 + step * (column + (offGrid ? 0.37 : 0));
        text += Record(swap, x, 50 - step * row, OneIn(12)) + End(kEnds);
        ++records;
        if (OneIn(15)) {  // a later record at the same node
          text += Record(swap, x, 50 - step * row, false) + End(kEnds);
          ++records;
        }
      }
    }
    if (OneIn(10)) text.insert(Below(text.size() + 1), "\x1A");
    if (OneIn(4))
      how->capacity =
          1 + static_cast<int32_t>(Below(static_cast<size_t>(records) + 2));
    return text;
  }

 private:
  static constexpr double kSteps[] = {1, 0.5, 60, 250};

  size_t Below(size_t n) { return static_cast<size_t>(random_() % n); }
  bool OneIn(size_t n) { return Below(n) == 0; }

  std::string End(const char* const (&ends)[3]) {
    return ends[end_ < 3 ? end_ : Below(3)];
  }

  std::string Join(const std::vector<std::string>& fields) const {
    std::string line;
    for (const std::string& f : fields) {
      line += (line.empty() ? "" : separator_) + f;
    }
    return line;
  }

  std::string Header(bool swap) const {
    std::vector<std::string> names = {swap ? "Y" : "x", swap ? "X" : "y", "z"};
    if (three_) names = {names[0], names[1], "r", "g", "b"};
    return Join(names);
  }

  std::string Number(double v) const {
    char text[32];
    snprintf(text, sizeof text, "%.10g", v);
    std::string s = text;
    if (decimalComma_) {
      for (char& c : s) c = c == '.' ? ',' : c;
    }
    return s;
  }

  std::string Record(bool swap, double x, double y, bool nan) {
    std::vector<std::string> fields = {Number(swap ? y : x),
                                       Number(swap ? x : y)};
    for (int c = 0; c < (three_ ? 3 : 1); ++c) {
      fields.push_back(nan ? "nan"
                           : Number(static_cast<double>(Below(600)) / 4 - 20));
    }
    return Join(fields);
  }

  // Now and then a line that is no record: a comment, a blank line, a bad
  // line, a line without the chosen fields.
  std::string Extra(const char* const (&ends)[3], bool chosen) {
    switch (Below(24)) {
      case 0:
        return "# a comment" + End(ends);
      case 1:
        return End(ends);
      case 2:
        return " \t " + End(ends);
      case 3:
        return "abc" + separator_ + "def" + separator_ + "ghi" + End(ends);
      case 4:
        return Number(3) + separator_ + Number(4) + End(ends);
      case 5:
        return Join({"1", "2", "3", "4", "5", "6", "7"}) + End(ends);
      case 6:
        return chosen && OneIn(3) ? "7" + End(ends) : "";
      default:
        return "";
    }
  }

  std::mt19937_64 random_;
  bool three_ = false;
  std::string separator_;
  bool decimalComma_ = false;
  size_t end_ = 0;
};

constexpr double GridFileWriter::kSteps[];

// Whether this system reads a file by position (platform/read_at.h), which
// the parts need; where it does not (Windows), a file is read in one part.
bool CanReadByPosition() {
  static testing::TempDir scratch;
  const std::string path = scratch.Path("position.txt");
  testing::WriteFile(path, "x");
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char byte = 0;
  const bool can = ReadAt(file, 0, &byte, 1) == 1;
  fclose(file);
  return can;
}

TEST(GridTextParts, EverySplitReadsAsOneThreadDoes) {
  int joined = 0, splits = 0, failures = 0;
  for (uint64_t seed = 1; seed <= 80 && failures < 3; ++seed) {
    GridFileWriter writer(seed);
    Reading how;
    const std::string text = writer.File(&how);
    const std::string d = CompareEverySplit(text, how, &joined, &splits);
    if (!d.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << ", " << d << "\nfile \""
                    << Printable(text) << "\"";
    }
  }
  // Most are joined; the rest (the layout found late, the capacity reached,
  // Ctrl-Z before the split) are read on by one thread. Without reading by
  // position, none is split at all.
  if (CanReadByPosition()) {
    EXPECT_GT(joined, splits / 2) << joined << " of " << splits;
  } else {
    EXPECT_EQ(joined, 0) << "of " << splits;
  }
}

// A line longer than a record can be is read as the one thread reads it,
// whole or dropped, by the part that holds it: its blocks end where the one
// thread's do. With blocks of 100,000 bytes the long record from about
// 30,000 on is dropped, as it would be read whole by a reader whose blocks
// began at a later part's start.
TEST(GridTextParts, ALineLongerThanARecordCanBe) {
  std::string text = "x y z\n";
  for (int i = 0; text.size() < 30000; ++i) {
    text += std::to_string(i % 50) + " " + std::to_string(i / 50) + " 1\n";
  }
  const size_t longAt = text.size();
  text += "7 0" + std::string(80000, ' ') + "9\r\n";
  for (int i = 0; i < 2000; ++i) {
    text += std::to_string(i % 50) + " " + std::to_string(i / 50) + " 2\r\n";
  }
  static testing::TempDir scratch;
  const std::string path = scratch.Path("long.txt");
  testing::WriteFile(path, text);
  Reading how;
  how.blockSize = 100000;
  const Outcome one = Read(path, how, nullptr);
  ASSERT_EQ(one.status, ReadStatus::kOk);
  ASSERT_EQ(one.set.droppedLines, 1) << "the long line is dropped";
  const size_t nears[] = {1000, 20000, longAt - 10, longAt + 40000,
                          text.size() - 100};
  for (size_t near : nears) {
    const SplitReading split{{static_cast<int64_t>(near)}, nullptr, true};
    EXPECT_EQ(Difference(Read(path, how, &split), one), "")
        << "split near " << near;
    // In three parts, the second and third read by the helper.
    const SplitReading three{
        {5, static_cast<int64_t>(near)}, nullptr, true};
    EXPECT_EQ(Difference(Read(path, how, &three), one), "")
        << "split near 5 and " << near;
  }
}

// The line start at or after an offset, under every kind of line end: never
// between the CR and the LF of a CR LF, never the end of the file.
TEST(GridTextParts, FindLineStart) {
  if (!CanReadByPosition()) {
    GTEST_SKIP() << "no reading by position here: files are read in one part";
  }
  static const struct Case {
    const char* text;
    int64_t near;
    int64_t start;
  } kCases[] = {
      {"ab\ncd\n", 1, 3},   {"ab\ncd\n", 3, 3},     {"ab\ncd\n", 4, -1},
      {"ab\r\ncd\n", 3, 4}, {"ab\r\ncd\n", 4, 4},   {"ab\r\ncd\n", 2, 4},
      {"ab\rcd\n", 2, 3},   {"ab\rcd\n", 3, 3},     {"ab\r\rcd", 3, 3},
      {"ab\r\rcd", 4, 4},   {"ab\r\n\r\ncd", 4, 4}, {"ab\r\n\r\ncd", 5, 6},
      {"abc", 1, -1},       {"ab\n", 1, -1},        {"ab\r", 1, -1},
      {"\n\nx", 1, 1},
  };
  static testing::TempDir scratch;
  const std::string path = scratch.Path("starts.txt");
  for (const Case& c : kCases) {
    testing::WriteFile(path, c.text);
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FindLineStart(file, c.near), c.start)
        << '"' << Printable(c.text) << "\" near " << c.near;
    fclose(file);
  }
}

}  // namespace
}  // namespace plotmere
