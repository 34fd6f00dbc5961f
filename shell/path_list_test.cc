/*
 * Tests the shell's path list: RunCommand copies an edit box's text into the global gPathList
 * buffer and hands it to a batch function, and DropFiles appends dropped names to the box. FakeBox
 * and FakeFiles stand in for the box and the dropped-file list. RecordingBatch records what the
 * batch sees in gBatch and runs gDuringBatch as a click that arrives mid-batch, so tests can call
 * RunCommand, DropFiles and ReleasePathList reentrantly. The fixture resets these globals before
 * each test and releases the buffer after it. The buffer-size helpers, AppendDroppedName,
 * SplitPathList and RunPathList are also checked on their own.
 */
#include "shell/path_list.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/batch/batch_run.h"
#include "fake_prompter.h"
#include "gtest/gtest.h"
#include "platform/file_system_fake.h"
#include "test_util.h"

namespace plotmere {
namespace {

using testing::FakePrompter;

// The edit box as a string. `reportedLength` stands in for a box whose
// WM_GETTEXTLENGTH says more than the text holds (or an absurd amount).
class FakeBox : public PathBox {
 public:
  explicit FakeBox(std::string initial) : text(std::move(initial)) {}
  size_t TextLength() override {
    // A nonzero reportedLength replaces the true size, so RunCommand sizes its buffer for more
    // text than CopyText will deliver; zero means report the real length.
    return reportedLength != 0 ? reportedLength : text.size();
  }
  void CopyText(char* buffer, size_t size) override {
    // Copies at most size - 1 bytes and always writes a NUL, so a too-small buffer gets a
    // truncated string; size must be at least 1 to hold that NUL.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  void SetText(const char* newText) override {
    text = newText;
    // Counting calls lets tests prove that a run never rewrites the box and that a drop rewrites
    // it exactly once.
    ++setTextCalls;
  }

  std::string text;
  size_t reportedLength = 0;
  int setTextCalls = 0;
};

class FakeFiles : public DroppedFiles {
 public:
  explicit FakeFiles(std::vector<std::string> list) : names(std::move(list)) {}
  size_t Count() override { return names.size(); }
  size_t NameLength(size_t index) override {
    // lengthCalls counts calls across all names, from zero: with growAfter 2 and two names of 8
    // bytes, calls 0 and 1 report 8, and every later call reports 9.
    return names[index].size() + (lengthCalls++ >= growAfter ? 1 : 0);
  }
  void CopyName(size_t index, char* buffer, size_t size) override {
    const std::string& name = names[index];
    // Same truncating, always-terminated copy as FakeBox::CopyText.
    const size_t n = name.size() < size - 1 ? name.size() : size - 1;
    memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
  }

  std::vector<std::string> names;
  // From this call of NameLength on, every name claims one byte more.
  size_t growAfter = SIZE_MAX;
  size_t lengthCalls = 0;
};

// The batch as the run command sees it: records the list and the flag, and
// runs `duringBatch` as a click that arrives while a batch's message box is
// open would.
struct BatchRecord {
  int calls = 0;
  // -1 marks a batch that never ran, because the real flags are 0 and 1.
  int normalize = -1;
  std::string list;
};
// Globals, because RecordingBatch gets only the flag and has no other way to reach the test's
// state.
BatchRecord gBatch;
std::function<void()> gDuringBatch;

bool RecordingBatch(int normalize) {
  ++gBatch.calls;
  gBatch.normalize = normalize;
  // Reads the list through gPathList, just as the batch does; "(null)" tells a missing buffer
  // apart from an empty list.
  gBatch.list = gPathList != nullptr ? gPathList : "(null)";
  // Runs while the batch is still under way, so that code in gDuringBatch finds the run in
  // progress and its buffer in use.
  if (gDuringBatch) gDuringBatch();
  return true;
}

class PathListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Globals outlive each test, so each one starts from a fresh record and no reentrant action.
    gBatch = BatchRecord();
    gDuringBatch = nullptr;
  }
  void TearDown() override {
    gDuringBatch = nullptr;
    // Frees the buffer a last run keeps, so every test starts with gPathList null.
    ReleasePathList();
  }

  FakePrompter prompter_;
};

// Builds a path-like line of exactly length bytes: "C:\" padded with fill. Line(300, 'a') is "C:\"
// followed by 297 'a's.
std::string Line(size_t length, char fill) {
  std::string line = "C:\\";
  line.resize(length, fill);
  return line;
}

TEST_F(PathListTest, RunHandsTheWholeTextToTheBatch) {
  const std::string line300 = Line(300, 'a');
  const std::string line255 = Line(255, 'b');
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"", "an empty box still runs the batch"},
      {"C:\\a.csv\r\nC:\\b.csv\r\nC:\\c.csv", "three short lines"},
      {line300, "one line longer than 255 bytes keeps its tail"},
      {line255 + "\r\n" + line255, "two lines of 255 bytes: 512 bytes"},
      {"C:\\a.csv\r\n\r\nC:\\b.csv\r\n", "empty lines and a last line break"},
      {"C:\\\x83" "f\x81[\x83^.csv", "code page 932 bytes pass unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Both flag values, to show the flag reaches the batch unchanged.
    for (int normalize : {0, 1}) {
      gBatch = BatchRecord();
      FakeBox box(c.text);
      EXPECT_TRUE(RunCommand(box, normalize, RecordingBatch, prompter_));
      EXPECT_EQ(gBatch.calls, 1);
      EXPECT_EQ(gBatch.normalize, normalize);
      EXPECT_EQ(gBatch.list, c.text);
      EXPECT_EQ(box.text, c.text);  // the box keeps its text
      EXPECT_EQ(box.setTextCalls, 0);
    }
  }
}

TEST_F(PathListTest, RunCopesWithALengthThatSaysTooMuch) {
  FakeBox box("C:\\a.csv");
  // The box holds 8 bytes but claims 4000: the buffer is sized for 4001, CopyText ends the text
  // after 8, and the batch sees only those.
  box.reportedLength = 4000;
  EXPECT_TRUE(RunCommand(box, 0, RecordingBatch, prompter_));
  EXPECT_EQ(gBatch.list, "C:\\a.csv");
}

TEST_F(PathListTest, RunWithoutMemoryStopsWithTheOutOfMemoryMessage) {
  struct Case {
    size_t reportedLength;
    const char* why;
  };
  // RunBufferSize(SIZE_MAX) wraps to 0 and is refused before any allocation; SIZE_MAX - 1 asks for
  // SIZE_MAX bytes, which the allocator refuses.
  const Case cases[] = {
      {SIZE_MAX, "length plus NUL cannot be counted"},
#if !defined(__SANITIZE_ADDRESS__)
      // AddressSanitizer aborts on an allocation this large instead of
      // failing it.
      {SIZE_MAX - 1, "the allocation fails"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    prompter_.failures.clear();
    FakeBox box("C:\\a.csv");
    FakeBox first("C:\\old.csv");
    // A first successful run leaves a buffer behind, so the failing run can be checked to free it
    // as well.
    ASSERT_TRUE(RunCommand(first, 0, RecordingBatch, prompter_));
    gBatch = BatchRecord();
    box.reportedLength = c.reportedLength;
    EXPECT_FALSE(RunCommand(box, 1, RecordingBatch, prompter_));
    EXPECT_EQ(gBatch.calls, 0);
    EXPECT_EQ(gPathList, nullptr);  // the old buffer is gone too
    ASSERT_EQ(prompter_.failures.size(), 1u);
    EXPECT_EQ(prompter_.failures[0].reason, FailureReason::kNoMemory);
  }
}

TEST_F(PathListTest, DropAppendsEachNameOnALineOfItsOwn) {
  const std::string long300 = Line(300, 'n');
  const std::string long400 = Line(400, 'o');
  struct Case {
    std::string text;
    std::vector<std::string> names;
    std::string expected;
    const char* why;
  };
  // The line break goes between names only, so an empty box gets no leading CR LF.
  const Case cases[] = {
      {"", {"C:\\a.csv", "C:\\b.csv"}, "C:\\a.csv\r\nC:\\b.csv",
       "empty box: no line break before the first name or after the last"},
      {"C:\\a.csv", {"C:\\b.csv"}, "C:\\a.csv\r\nC:\\b.csv",
       "a box with one path"},
      {"C:\\a.csv\r\n", {"C:\\b.csv"}, "C:\\a.csv\r\n\r\nC:\\b.csv",
       "a box ending in a line break keeps an empty line"},
      {"", {long300}, long300, "a name longer than 255 bytes stays whole"},
      {long400, {long300, long300, long300},
       long400 + "\r\n" + long300 + "\r\n" + long300 + "\r\n" + long300,
       "long lines and long names: the buffer is sized for them"},
      {"C:\\a.csv", {"C:\\a.csv"}, "C:\\a.csv\r\nC:\\a.csv",
       "a name the box holds already goes in again"},
      {"", {"C:\\\x83" "f\x81[\x83^"}, "C:\\\x83" "f\x81[\x83^",
       "code page 932 bytes pass unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeBox box(c.text);
    FakeFiles files(c.names);
    EXPECT_TRUE(DropFiles(box, files));
    EXPECT_EQ(box.text, c.expected);
    EXPECT_EQ(box.setTextCalls, 1);
    ASSERT_NE(gPathList, nullptr);
    // After a drop, gPathList holds the box's new text until the next run replaces it.
    EXPECT_EQ(std::string(gPathList), c.expected);  // until the next run
  }
}

TEST_F(PathListTest, DropStartsNoBatch) {
  FakeBox box("");
  FakeFiles files({"C:\\a.csv"});
  // Any batch started by a drop would fail the test from inside RecordingBatch.
  gDuringBatch = [] { ADD_FAILURE() << "a drop ran the batch"; };
  EXPECT_TRUE(DropFiles(box, files));
  EXPECT_EQ(gBatch.calls, 0);
}

TEST_F(PathListTest, DropWithoutMemoryLeavesTheBoxAlone) {
  FakeBox box("C:\\a.csv");
  // SIZE_MAX - 2 plus CR LF, the 8-byte name and a NUL is beyond SIZE_MAX, so the size wraps and
  // the drop fails before SetText.
  box.reportedLength = SIZE_MAX - 2;  // plus a name and its CR LF: too much
  FakeFiles files({"C:\\b.csv"});
  EXPECT_FALSE(DropFiles(box, files));
  EXPECT_EQ(box.text, "C:\\a.csv");
  EXPECT_EQ(box.setTextCalls, 0);
  EXPECT_EQ(gPathList, nullptr);
}

TEST_F(PathListTest, DropOfANameThatGrowsLeavesTheBoxAlone) {
  FakeBox box("C:\\a.csv");
  FakeFiles files({"C:\\b.csv", "C:\\c.csv"});
  // Calls 0 and 1 size the buffer with the true lengths; the copy's later call then claims one
  // byte more than was reserved, and the drop is refused.
  files.growAfter = 2;  // sized with the true lengths, then one byte more
  EXPECT_FALSE(DropFiles(box, files));
  EXPECT_EQ(box.text, "C:\\a.csv");
  EXPECT_EQ(box.setTextCalls, 0);
}

TEST_F(PathListTest, BufferSizesCountEveryByteAndRefuseOverflow) {
  // A run buffer is the length plus one NUL; zero signals that the sum overflowed.
  EXPECT_EQ(RunBufferSize(0), 1u);
  EXPECT_EQ(RunBufferSize(511), 512u);
  EXPECT_EQ(RunBufferSize(SIZE_MAX), 0u);

  FakeFiles none({});
  EXPECT_EQ(DropBufferSize(0, none), 1u);
  FakeFiles two({"ab", "cde"});
  // Every name is counted with CR LF, even the first: 10 + (2 + 2) + (2 + 3) + 1 NUL = 20.
  EXPECT_EQ(DropBufferSize(10, two), 10u + 2 + 2 + 2 + 3 + 1);
  // SIZE_MAX - 9 plus the 9 bytes of names and breaks plus the NUL is SIZE_MAX + 1, which wraps;
  // one byte less fits exactly.
  EXPECT_EQ(DropBufferSize(SIZE_MAX - 9, two), 0u);
  EXPECT_EQ(DropBufferSize(SIZE_MAX - 10, two), SIZE_MAX);
}

TEST_F(PathListTest, AppendNeverWritesPastTheBlock) {
  struct Case {
    std::string text;
    size_t size;  // of the block
    bool fits;
    std::string expected;
    const char* why;
  };
  // "abc" into an empty block needs 3 + 1 = 4 bytes; after "x" it needs 1 + 2 + 3 + 1 = 7. Any
  // block one byte short must leave the text as it was.
  const Case cases[] = {
      {"", 4, true, "abc", "first name: no line break, exactly full"},
      {"", 3, false, "", "first name: one byte short"},
      {"x", 7, true, "x\r\nabc", "after text: CR LF and name, exactly full"},
      {"x", 6, false, "x", "after text: one byte short"},
      {"x", 4, false, "x", "room for the name but not for the line break"},
      {"xy", 2, false, "xy", "no NUL inside the block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Eight '#' guard bytes follow the block, so any write past size shows up.
    std::vector<char> block(c.size + 8, '#');  // guard bytes after the block
    memcpy(block.data(), c.text.data(), c.text.size());
    // When the text fills the whole block, as "xy" does with size 2, no NUL is written, and the
    // append must not search beyond size for one.
    if (c.text.size() < c.size) block[c.text.size()] = '\0';
    FakeFiles files({"abc"});
    EXPECT_EQ(AppendDroppedName(block.data(), c.size, files, 0), c.fits);
    // strnlen stops at size, because the block may hold no NUL.
    EXPECT_EQ(std::string(block.data(), strnlen(block.data(), c.size)),
              c.expected);
    for (size_t i = c.size; i < block.size(); ++i) {
      EXPECT_EQ(block[i], '#') << "byte " << i << " past the block written";
    }
  }
}

TEST_F(PathListTest, ClicksDuringABatchLeaveItsBufferAlone) {
  FakeBox box("C:\\a.csv\r\nC:\\b.csv");
  FakeBox other("C:\\other.csv");
  FakeFiles files({"C:\\dropped.csv"});
  bool checked = false;
  gDuringBatch = [&] {
    // Keeps the pointer, to check that neither the refused calls nor the release move or free the
    // buffer.
    char* walked = gPathList;
    EXPECT_TRUE(RunInProgress());
    // While a batch runs, a second run and a drop are both refused, so the buffer being walked is
    // never rewritten.
    EXPECT_FALSE(RunCommand(other, 1, RecordingBatch, prompter_));
    EXPECT_FALSE(DropFiles(box, files));
    // The window is closed meanwhile: the buffer must outlive the batch.
    ReleasePathList();
    EXPECT_EQ(gPathList, walked);
    EXPECT_STREQ(gPathList, "C:\\a.csv\r\nC:\\b.csv");
    checked = true;
  };
  EXPECT_TRUE(RunCommand(box, 0, RecordingBatch, prompter_));
  EXPECT_TRUE(checked);
  EXPECT_EQ(gBatch.calls, 1);
  EXPECT_EQ(box.text, "C:\\a.csv\r\nC:\\b.csv");
  EXPECT_EQ(box.setTextCalls, 0);
  EXPECT_FALSE(RunInProgress());
  EXPECT_EQ(gPathList, nullptr);  // released once the batch returned
}

TEST_F(PathListTest, AClickAfterABatchRunsAgain) {
  FakeBox box("C:\\a.csv");
  EXPECT_TRUE(RunCommand(box, 0, RecordingBatch, prompter_));
  // The buffer outlives a finished run; the next run replaces it.
  EXPECT_NE(gPathList, nullptr);  // kept until the next run
  box.text = "C:\\b.csv";
  EXPECT_TRUE(RunCommand(box, 1, RecordingBatch, prompter_));
  EXPECT_EQ(gBatch.calls, 2);
  EXPECT_EQ(gBatch.list, "C:\\b.csv");
  ReleasePathList();
  EXPECT_EQ(gPathList, nullptr);
}

// How the window's CR LF list becomes paths.
TEST(SplitPathList, LinesAndTheirBreaks) {
  struct Case {
    std::string list;
    std::vector<std::string> paths;
    const char* why;
  };
  // Only CR ends a line, and empty lines yield no path.
  const Case cases[] = {
      {"", {}, "an empty list"},
      {"\r\n", {}, "one empty line"},
      {"\r\n\r\n\r\n", {}, "empty lines only"},
      {"a.csv", {"a.csv"}, "the last line needs no line break"},
      {"\r\n\r\na.csv\r\n\r\nb.csv\r\n\r\n\r\nc.csv\r\n",
       {"a.csv", "b.csv", "c.csv"}, "empty lines wherever they stand"},
      {" a b .csv\r\n", {" a b .csv"}, "blanks belong to the path"},
      {"a.csv\rb.csv", {"a.csv", "b.csv"}, "a stray CR still ends a line"},
      {"a\nb.csv", {"a\nb.csv"}, "a lone LF is no line break"},
      {"C:\\\x83\x5C.csv", {"C:\\\x83\x5C.csv"}, "code page 932 bytes pass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<char> buffer(c.list.begin(), c.list.end());
    // SplitPathList takes a NUL-terminated string, so the terminator is added here.
    buffer.push_back('\0');
    EXPECT_EQ(SplitPathList(buffer.data()), c.paths);
    // The list is split in place: every CR is now a NUL.
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '\r'), 0);
  }
  // A null list, as before any run, splits into nothing.
  EXPECT_TRUE(SplitPathList(nullptr).empty()) << "no buffer yet";
}

TEST(RunPathList, ConvertsEachListedFile) {
  testing::TempDir dir;
  const std::string a = dir.Path("a.csv");
  const std::string b = dir.Path("b.csv");
  testing::WriteFile(a, "0,0,0\n1,0,500\n2,0,1000\n");
  testing::WriteFile(b, "0,0,7\n");
  // Empty lines around and between the two paths must be skipped.
  std::string list = "\r\n" + a + "\r\n\r\n" + b + "\r\n";
  FakeFileSystem files;
  FakePrompter prompter;
  EXPECT_TRUE(RunPathList(list.data(), 1, files, prompter));
  EXPECT_TRUE(prompter.failures.empty());
  std::string bytes;
  ASSERT_TRUE(testing::ReadFile(a + ".bmp", &bytes));
  ASSERT_EQ(bytes.size(), 26u + 12);
  EXPECT_EQ(static_cast<uint8_t>(bytes[26 + 3]), 127) << "normalized";
  ASSERT_TRUE(testing::ReadFile(b + ".bmp", &bytes));
  EXPECT_EQ(static_cast<uint8_t>(bytes[26]), 255) << "7 is its file's top";

  std::string missing = dir.Path("missing.csv") + "\r\n" + a;
  // The missing file comes first: the run reports one kCannotOpen failure and returns false.
  EXPECT_FALSE(RunPathList(missing.data(), 0, files, prompter));
  ASSERT_EQ(prompter.failures.size(), 1u);
  EXPECT_EQ(prompter.failures[0].reason, FailureReason::kCannotOpen);
}

}  // namespace
}  // namespace plotmere
