#include "engine/batch/page_preparer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/memory.h"
#include "test_util.h"

namespace plotmere {
namespace {

// The helper prepares as far ahead of the reader as the window and the rest
// of the file allow, and no further: a small file costs a small amount of
// memory, a large one a window's worth beyond the reader.
TEST(PagePreparer, KeepsInStepWithTheReader) {
  PagePreparer preparer;
  if (!CanPopulateForWriting()) {
    EXPECT_FALSE(preparer.active()) << "no helper where pages cannot be populated";
    return;
  }
  ASSERT_TRUE(preparer.active()) << "this machine has a second core";
  SampleSet& set = testing::SharedSampleArrays();
  constexpr int64_t kGrey = 4 + 4 + 8;     // bytes of a single-value record
  constexpr int64_t kChannels = 3;         // its own of a three-channel one
  const int64_t window = PagePreparer::kWindow;

  set.threeChannel = false;
  int64_t before = preparer.WaitUntilIdle();
  preparer.StartFile(set, 600);  // at most 100 records of "0,0,0\n"
  EXPECT_EQ(preparer.WaitUntilIdle() - before, 100 * kGrey);
  preparer.ReaderAt(50, 300);  // the rest holds at most 50 more
  EXPECT_EQ(preparer.WaitUntilIdle() - before, 100 * kGrey);
  preparer.EndFile();

  // The pages stay present from file to file: a larger file starts where
  // the last one ended, one window ahead of the reader.
  before = preparer.WaitUntilIdle();
  preparer.StartFile(set, int64_t{1} << 40);
  EXPECT_EQ(preparer.WaitUntilIdle() - before, (window - 100) * kGrey);
  preparer.ReaderAt(100000, 1700000);
  EXPECT_EQ(preparer.WaitUntilIdle() - before, (window + 100000 - 100) * kGrey);
  preparer.EndFile();
  preparer.ReaderAt(200000, 3400000);  // after the end: nothing more
  EXPECT_EQ(preparer.WaitUntilIdle() - before, (window + 100000 - 100) * kGrey);

  // Three channels use xs, ys and three byte arrays of their own; the
  // first two are ready so far.
  set.threeChannel = true;
  before = preparer.WaitUntilIdle();
  preparer.StartFile(set, 1000);  // at most 100 records of "0,0,0,0,0\n"
  EXPECT_EQ(preparer.WaitUntilIdle() - before, 100 * kChannels);
  preparer.EndFile();
  set.threeChannel = false;
}

// Lines of grid text's length, five times the shortest record: once the
// reader has come some way, the helper prepares for the records the rest of
// the file holds at the density so far (an eighth more, and a chunk of
// 65536 records), not for the rest in the shortest records, which would
// leave pages unused at the end of the file.
TEST(PagePreparer, PreparesForTheRestAtTheDensitySoFar) {
  PagePreparer preparer;
  if (!preparer.active()) GTEST_SKIP() << "no helper here";
  SampleSet& set = testing::SharedSampleArrays();
  set.threeChannel = false;
  constexpr int64_t kGrey = 4 + 4 + 8;
  constexpr int64_t kLine = 30;
  const int64_t before = preparer.WaitUntilIdle();
  preparer.StartFile(set, 300000 * kLine);
  // At the start, a window ahead: nothing is known of the density.
  EXPECT_EQ(preparer.WaitUntilIdle() - before, PagePreparer::kWindow * kGrey);
  preparer.ReaderAt(200000, 200000 * kLine);  // 100000 records to come
  EXPECT_EQ(preparer.WaitUntilIdle() - before,
            (200000 + 100000 + 100000 / 8 + 65536) * kGrey);
  preparer.EndFile();
}

// The strict reader writes no coordinates while its records come in raster
// order: xs and ys wait, the values go on ahead of the reader, and once the
// reader writes coordinates, theirs catch up to a window ahead of it.
TEST(PagePreparer, LeavesCoordinatesUntilTheReaderWritesThem) {
  PagePreparer preparer;
  if (!preparer.active()) GTEST_SKIP() << "no helper here";
  SampleSet& set = testing::SharedSampleArrays();
  set.threeChannel = false;
  constexpr int64_t kCoordinate = 4;  // bytes of an x or a y
  constexpr int64_t kValue = 8;
  const int64_t window = PagePreparer::kWindow;
  const int64_t before = preparer.WaitUntilIdle();
  preparer.StartFile(set, int64_t{1} << 40);
  EXPECT_EQ(preparer.WaitUntilIdle() - before,
            window * (2 * kCoordinate + kValue));
  preparer.WritesNoCoordinates();
  preparer.ReaderAt(100000, 1700000);
  EXPECT_EQ(preparer.WaitUntilIdle() - before,
            window * (2 * kCoordinate + kValue) + 100000 * kValue);
  preparer.WritesCoordinatesFrom(150000);
  EXPECT_EQ(preparer.WaitUntilIdle() - before,
            (window + 150000) * (2 * kCoordinate + kValue));
  preparer.EndFile();
}

TEST(PagePreparer, PreparesThePlanesWhileTheyAreFilled) {
  PagePreparer preparer;
  if (!CanPopulateForWriting()) {
    EXPECT_FALSE(preparer.active()) << "no helper where pages cannot be populated";
    return;
  }
  const size_t size = size_t{3} << 20;  // 3 MiB per plane
  std::vector<uint8_t> red(size), green(size), blue(size);
  uint8_t* const planes[3] = {red.data(), green.data(), blue.data()};
  const int64_t before = preparer.WaitUntilIdle();
  preparer.StartPicture(planes, size);
  for (size_t i = 0; i < size; i += 4096) red[i] = green[i] = blue[i] = 7;
  EXPECT_EQ(preparer.WaitUntilIdle() - before, 3 * static_cast<int64_t>(size));
  preparer.EndPicture();
  for (size_t i = 0; i < size; i += 4096) {
    ASSERT_EQ(red[i] + green[i] + blue[i], 21) << "the data stays as written";
  }

  // A grey picture's three colours are one plane, made present once.
  std::vector<uint8_t> grey(size);
  uint8_t* const one[3] = {grey.data(), grey.data(), grey.data()};
  const int64_t beforeGrey = preparer.WaitUntilIdle();
  preparer.StartPicture(one, size);
  EXPECT_EQ(preparer.WaitUntilIdle() - beforeGrey, static_cast<int64_t>(size));
  preparer.EndPicture();
}

// Once the batch is done with the arrays, the helper gives their pages
// back: they read as zeros, and a later file has them made present anew
// from its first record.
TEST(PagePreparer, GivesTheArraysBack) {
  PagePreparer preparer;
  if (!preparer.active()) GTEST_SKIP() << "no helper on this system";
  SampleArrays arrays;
  ASSERT_TRUE(arrays.Allocate(int32_t{1} << 18));
  SampleSet& set = arrays.set();
  const size_t n = static_cast<size_t>(set.capacity);
  set.threeChannel = false;
  preparer.StartFile(set, 600);  // at most 100 records of "0,0,0\n"
  preparer.WaitUntilIdle();
  preparer.EndFile();
  for (size_t i = 0; i < n; ++i) {
    set.xs[i] = set.ys[i] = 7;
    set.values[i] = 7;
    for (uint8_t* channel : set.channels) channel[i] = 7;
  }
  preparer.ReleaseArrays(set);
  preparer.WaitUntilIdle();
  // Whole pages only: a page the array shares with another block stays.
  const size_t middle = n / 2;
  EXPECT_EQ(set.xs[middle], 0);
  EXPECT_EQ(set.ys[middle], 0);
  EXPECT_EQ(set.values[middle], 0.0);
  for (const uint8_t* channel : set.channels) EXPECT_EQ(channel[middle], 0);

  const int64_t before = preparer.WaitUntilIdle();
  preparer.StartFile(set, 600);
  EXPECT_EQ(preparer.WaitUntilIdle() - before, 100 * (4 + 4 + 8))
      << "the first records' pages made present again";
  preparer.EndFile();
}

// In a death test's child: a preparer under an address space too small for
// a thread's stack. Returns 0 when it has no helper and its calls return at
// once; 3 when the thread started after all (within the limit), 4 when no
// limit could be set.
int PrepareWithoutMemoryForAThread() {
  if (!testing::LimitAddressSpace(size_t{256} * 1024)) return 4;
  PagePreparer preparer;
  std::vector<uint8_t> plane(4096);
  uint8_t* const planes[3] = {plane.data(), plane.data(), plane.data()};
  preparer.StartPicture(planes, plane.size());
  preparer.EndPicture();
  return preparer.WaitUntilIdle() == 0 && !preparer.active() ? 0 : 3;
}

// A helper thread that cannot start means no helper, never an abort: the
// preparer's calls then do nothing.
TEST(PagePreparerDeathTest, NoHelperWhenItsThreadCannotStart) {
  if (!CanPopulateForWriting()) GTEST_SKIP() << "no helper is tried here";
  if (!testing::CanLimitAddressSpace()) {
    GTEST_SKIP() << "no address space limit here (Windows, or a sanitizer)";
  }
  EXPECT_EXIT(std::_Exit(PrepareWithoutMemoryForAThread()),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace plotmere
