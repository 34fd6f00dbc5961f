#include "engine/reading/block_source.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "test_util.h"

namespace plotmere {
namespace {

// A stream over `text`, from a file of its own (fmemopen is not on every
// system), that the test closes.
struct MemoryFile {
  explicit MemoryFile(const std::string& text) {
    static testing::TempDir scratch;  // removed when the process ends
    const std::string path = scratch.Path("block.txt");
    testing::WriteFile(path, text);
    file = fopen(path.c_str(), "rb");
  }
  ~MemoryFile() {
    if (file != nullptr) fclose(file);
  }
  FILE* file = nullptr;
};

// Everything the source gives, the byte-order mark skipped, at every block
// size: the data ends at a Ctrl-Z, and only a mark at the start is skipped.
TEST(BlockSource, DataUpToCtrlZWithoutTheByteOrderMark) {
  static const struct {
    std::string text;
    std::string data;
  } kCases[] = {
      {"", ""},
      {"1,2,3\n", "1,2,3\n"},
      {"\xEF\xBB\xBF"
       "1,2,3\n",
       "1,2,3\n"},
      {"\xEF\xBB", "\xEF\xBB"},
      {"1\n\xEF\xBB\xBF", "1\n\xEF\xBB\xBF"},
      {"1,2\x1A"
       "3,4\n",
       "1,2"},
      {"\xEF\xBB\xBF\x1A"
       "1",
       ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : kCases) {
    for (size_t blockSize : {size_t{1}, size_t{2}, size_t{3}, size_t{0}}) {
      SCOPED_TRACE("text of " + std::to_string(c.text.size()) +
                   " bytes, blocks of " + std::to_string(blockSize));
      MemoryFile memory(c.text);
      ASSERT_NE(memory.file, nullptr);
      BlockBuffer buffer(blockSize, nullptr);
      BlockSource source(memory.file, buffer);
      source.SkipByteOrderMark();
      std::string got;
      do {
        EXPECT_EQ(*source.end(), '\0') << "the NUL after the data";
        got.append(source.cursor(), source.end());
        source.set_cursor(source.end());
      } while (source.More());
      EXPECT_EQ(got, c.data);
      EXPECT_FALSE(source.failed());
    }
  }
}

// Skipping to the next line end as a grammar names it: the byte passed and
// the file offset after it, across block ends.
TEST(BlockSource, SkipPastEither) {
  for (size_t blockSize : {size_t{1}, size_t{2}, size_t{5}, size_t{0}}) {
    SCOPED_TRACE("blocks of " + std::to_string(blockSize));
    MemoryFile memory("ab\rcd\nef\r\ngh");
    BlockBuffer buffer(blockSize, nullptr);
    BlockSource source(memory.file, buffer);
    EXPECT_EQ(source.SkipPastEither('\n', '\r'), '\r');
    EXPECT_EQ(source.OffsetOf(source.cursor()), 3);
    EXPECT_EQ(source.SkipPastEither('\n', '\n'), '\n') << "CR is no LF";
    EXPECT_EQ(source.OffsetOf(source.cursor()), 6);
    EXPECT_EQ(source.SkipPastEither('\n', '\r'), '\r');
    EXPECT_EQ(source.SkipPastEither('\n', '\r'), '\n');
    EXPECT_EQ(source.OffsetOf(source.cursor()), 10);
    EXPECT_EQ(source.SkipPastEither('\n', '\r'), '\0') << "no line end left";
    EXPECT_TRUE(source.ended());
  }
}

// All the data from the cursor on, block by block.
std::string Drain(BlockSource& source) {
  std::string got;
  do {
    got.append(source.cursor(), source.end());
    source.set_cursor(source.end());
  } while (source.More());
  return got;
}

// A limit ends the data before it, but for a Ctrl-Z earlier; lifted, the
// data goes on from there; a restart goes on from any offset, with the
// offsets of the bytes it gives.
TEST(BlockSource, LimitLiftAndRestart) {
  static const struct {
    std::string text;
    int64_t limit;
    std::string before, after;
    bool atLimit;
  } kCases[] = {
      {"12\n34\n56\n", 3, "12\n", "34\n56\n", true},
      {"12\n34\n56\n", 0, "", "12\n34\n56\n", true},
      {"12\n34\n56\n", 20, "12\n34\n56\n", "", false},
      {"1\x1A"
       "2\n34\n",
       3, "1", "", false},
      {"12\n34\x1A\n", 3, "12\n", "34", true},
  };
  for (const auto& c : kCases) {
    for (size_t blockSize : {size_t{1}, size_t{2}, size_t{0}}) {
      SCOPED_TRACE("limit " + std::to_string(c.limit) + ", blocks of " +
                   std::to_string(blockSize));
      MemoryFile memory(c.text);
      ASSERT_NE(memory.file, nullptr);
      BlockBuffer buffer(blockSize, nullptr);
      BlockSource source(memory.file, buffer);
      source.SetLimit(c.limit);
      EXPECT_EQ(Drain(source), c.before);
      EXPECT_EQ(source.endedAtLimit(), c.atLimit);
      source.LiftLimit();
      EXPECT_EQ(Drain(source), c.after);
      ASSERT_TRUE(source.Restart(4));
      EXPECT_TRUE(source.More());
      EXPECT_EQ(source.OffsetOf(source.cursor()), 4);
      EXPECT_EQ(*source.cursor(), c.text[4]);
    }
  }
}

}  // namespace
}  // namespace plotmere
