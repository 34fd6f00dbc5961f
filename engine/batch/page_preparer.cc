#include "engine/batch/page_preparer.h"

#include <algorithm>
#include <new>

#include "engine/reading/data_file.h"
#include "platform/cores.h"
#include "platform/file_system.h"
#include "platform/memory.h"

namespace plotmere {
namespace {

// Entries of an array made present in one go: 256 KiB of xs or ys.
constexpr int64_t kChunkRecords = int64_t{1} << 16;
// Bytes of each plane made present in one go.
constexpr size_t kPlaneChunk = size_t{256} * 1024;

}  // namespace

PagePreparer::PagePreparer() {
  // The cores this process may use, not those of the machine: pinned to
  // one core, a helper would only take turns with the reader.
  if (!CanPopulateForWriting() || UsableCores() < 2) {
    return;
  }
  // A thread that cannot start (no memory for its stack, too many threads)
  // costs only the speed it would have brought.
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

PagePreparer::~PagePreparer() {
  if (!active()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    isIdle_ = false;
  }
  wake_.notify_one();
  thread_.join();
}

void PagePreparer::StartFile(const SampleSet& set, int64_t fileSize) {
  if (!active()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The arrays the mode fills: xs, ys and the values, or xs, ys and the
    // three channels.
    const bool three = set.threeChannel;
    uint8_t* const arrays[5] = {
        reinterpret_cast<uint8_t*>(set.xs), reinterpret_cast<uint8_t*>(set.ys),
        three ? set.channels[0] : reinterpret_cast<uint8_t*>(set.values),
        set.channels[1], set.channels[2]};
    const size_t sizes[5] = {sizeof(int32_t), sizeof(int32_t),
                             three ? 1 : sizeof(double), 1, 1};
    for (int a = 0; a < 5; ++a) {
      if (arrays_[a] != arrays[a]) prepared_[a] = 0;  // other arrays
      arrays_[a] = arrays[a];
      elementSizes_[a] = sizes[a];
    }
    arrayCount_ = set.threeChannel ? 5 : 3;
    capacity_ = set.capacity;
    // The shortest record: "0,0,0" and a blank, or "0,0,0,0,0" and one.
    minRecordBytes_ = set.threeChannel ? 10 : 6;
    fileSize_ = fileSize;
    coordinates_ = true;
    readerRecords_ = 0;
    readerBytes_ = 0;
    reading_ = true;
    isIdle_ = false;
  }
  wake_.notify_one();
}

void PagePreparer::ReadingStarts(const SampleSet& set, const std::string& path) {
  if (!active()) return;
  // The size of the data bounds the records; without it (standard input, a
  // gzip file's text) the window alone does. An unknown size is half the
  // range, so that the bound's arithmetic cannot overflow.
  const int64_t bytes = DataBytes(path);
  StartFile(set, bytes < 0 ? INT64_MAX / 2 : bytes);
}

void PagePreparer::ReaderAt(int32_t records, int64_t bytes) {
  if (!active()) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    readerRecords_ = records;
    readerBytes_ = bytes;
    // Waking the helper is a system call: only when the window has moved
    // on by a chunk.
    wake = isIdle_ && records >= wakeAt_;
    if (wake) isIdle_ = false;
  }
  if (wake) wake_.notify_one();
}

void PagePreparer::WritesNoCoordinates() {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  coordinates_ = false;
}

void PagePreparer::WritesCoordinatesFrom(int32_t records) {
  if (!active()) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    coordinates_ = true;
    readerRecords_ = records;
    wake = isIdle_;
    if (wake) isIdle_ = false;
  }
  if (wake) wake_.notify_one();
}

void PagePreparer::EndFile() {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  reading_ = false;
}

void PagePreparer::StartPicture(uint8_t* const planes[3], size_t size) {
  if (!active()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int k = 0; k < 3; ++k) planes_[k] = planes[k];
    planeSize_ = size;
    planePrepared_ = 0;
    filling_ = true;
    isIdle_ = false;
  }
  wake_.notify_one();
}

void PagePreparer::EndPicture() {
  if (!active()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  filling_ = false;
  // The planes are freed next: the helper must be done with its chunk.
  planesFree_.wait(lock, [this] { return !busyWithPlanes_; });
  for (uint8_t*& plane : planes_) plane = nullptr;
}

void PagePreparer::ReleaseArrays(const SampleSet& set) {
  if (!active()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = static_cast<size_t>(set.capacity);
    releaseCount_ = 0;
    releases_[releaseCount_++] = {reinterpret_cast<uint8_t*>(set.xs),
                                  n * sizeof(int32_t)};
    releases_[releaseCount_++] = {reinterpret_cast<uint8_t*>(set.ys),
                                  n * sizeof(int32_t)};
    releases_[releaseCount_++] = {reinterpret_cast<uint8_t*>(set.values),
                                  n * sizeof(double)};
    for (uint8_t* channel : set.channels) {
      releases_[releaseCount_++] = {channel, n};
    }
    // Their pages are gone: a later file would need them made present
    // again.
    for (int64_t& prepared : prepared_) prepared = 0;
    reading_ = false;
    isIdle_ = false;
  }
  wake_.notify_one();
}

int64_t PagePreparer::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return isIdle_ || !active(); });
  return preparedBytes_;
}

bool PagePreparer::NextChunk(Range ranges[3], int* count) {
  if (reading_) {
    if (NextArrayChunk(&ranges[0])) {
      *count = 1;
      return true;
    }
  } else {
    wakeAt_ = 0;
  }
  if (NextPlaneChunk(ranges)) {
    *count = 3;
    return true;
  }
  return false;
}

bool PagePreparer::NextArrayChunk(Range* range) {
  // As far as the window ahead of the reader, and no further than the
  // records the rest of the file could hold; nor, once the reader has come
  // some way, much further than the rest holds at the density of records
  // so far (an eighth more, and a chunk): pages made present for records
  // that never come only add to the peak. Grid text's lines, five times
  // the shortest record, would otherwise leave most of a window unused at
  // the end of a file. Where the estimate falls short, the reader makes
  // its last pages present itself.
  const int64_t rest = std::max<int64_t>(fileSize_ - readerBytes_, 0);
  int64_t expected = (rest + 1) / minRecordBytes_;
  if (readerRecords_ >= kChunkRecords && readerBytes_ > 0) {
    const double atDensity = static_cast<double>(rest) *
                             static_cast<double>(readerRecords_) /
                             static_cast<double>(readerBytes_);
    if (atDensity < static_cast<double>(expected)) {
      const auto estimate = static_cast<int64_t>(atDensity);
      expected = std::min(expected, estimate + estimate / 8 + kChunkRecords);
    }
  }
  const int64_t want = std::min<int64_t>(
      {capacity_, readerRecords_ + kWindow, readerRecords_ + expected});
  // The array furthest behind first; xs and ys (the first two) only while
  // the reader writes coordinates.
  const int firstArray = coordinates_ ? 0 : 2;
  int behind = -1;
  for (int a = firstArray; a < arrayCount_; ++a) {
    if (prepared_[a] < want && (behind < 0 || prepared_[a] < prepared_[behind])) {
      behind = a;
    }
  }
  if (behind >= 0) {
    // Entries the reader has passed are present already.
    const int64_t from = std::max(prepared_[behind], readerRecords_);
    const int64_t to = std::min(from + kChunkRecords, want);
    prepared_[behind] = to;
    if (to > from) {
      const size_t element = elementSizes_[behind];
      *range = {arrays_[behind] + static_cast<size_t>(from) * element,
                static_cast<size_t>(to - from) * element};
      return true;
    }
  }
  // All is ready as far as the window reaches: more once the reader has
  // moved it on by a chunk.
  int64_t front = capacity_;
  for (int a = firstArray; a < arrayCount_; ++a) {
    front = std::min(front, prepared_[a]);
  }
  wakeAt_ = front - kWindow + kChunkRecords;
  return false;
}

bool PagePreparer::NextPlaneChunk(Range ranges[3]) {
  if (!filling_ || planePrepared_ >= planeSize_) return false;
  const size_t chunk = std::min(kPlaneChunk, planeSize_ - planePrepared_);
  const size_t offset = planeSize_ - planePrepared_ - chunk;
  planePrepared_ += chunk;
  for (int k = 0; k < 3; ++k) ranges[k] = {planes_[k] + offset, chunk};
  // A grey picture's three colours are one plane: made present once.
  if (planes_[1] == planes_[0]) ranges[1].size = 0;
  if (planes_[2] == planes_[0] || planes_[2] == planes_[1]) ranges[2].size = 0;
  busyWithPlanes_ = true;
  return true;
}

void PagePreparer::Run() {
  KeepExitSignalsAwayFromThisThread();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (releaseCount_ > 0) {
      const Range range = releases_[--releaseCount_];
      lock.unlock();
      if (range.address != nullptr) ReleasePages(range.address, range.size);
      lock.lock();
      continue;
    }
    Range ranges[3];
    int count = 0;
    if (!NextChunk(ranges, &count)) {
      isIdle_ = true;
      idle_.notify_all();
      wake_.wait(lock);
      continue;
    }
    lock.unlock();
    size_t bytes = 0;
    for (int k = 0; k < count; ++k) {
      if (ranges[k].size > 0 &&
          PopulateForWriting(ranges[k].address, ranges[k].size)) {
        bytes += ranges[k].size;
      }
    }
    lock.lock();
    preparedBytes_ += static_cast<int64_t>(bytes);
    if (busyWithPlanes_) {
      busyWithPlanes_ = false;
      planesFree_.notify_one();  // EndPicture may wait for this
    }
  }
}

}  // namespace plotmere
