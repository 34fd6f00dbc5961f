// Reading a strict data file in two parts at once (two_part_reading.h).
#include "engine/reading/two_part_reading.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "engine/reading/byte_stream.h"

namespace plotmere {

// Sixteen byte-wide counters take 16 bytes at a time, each at most 255
// commas before they are added up: compilers turn the inner loop into
// byte-wise vector compares and subtractions, three times as fast as a sum
// of 64 compares (itself twice as fast as std::count) on the benchmark sets.
int64_t CountCommas(const char* p, size_t n) {
  constexpr size_t kLanes = 16;
  constexpr int kRounds = 255;  // a lane's byte cannot overflow
  int64_t total = 0;
  size_t i = 0;
  while (n - i >= kLanes * kRounds) {
    uint8_t lanes[kLanes] = {};
    for (int round = 0; round < kRounds; ++round, i += kLanes) {
      for (size_t j = 0; j < kLanes; ++j) {
        lanes[j] = static_cast<uint8_t>(lanes[j] + (p[i + j] == ','));
      }
    }
    for (const uint8_t lane : lanes) total += lane;
  }
  for (; i < n; ++i) total += p[i] == ',';
  return total;
}

namespace {

// Ends the data, as Windows text mode reads a file.
constexpr char kCtrlZ = 0x1A;

// Where the batch's block buffer is used, each part reads through half of
// it, in blocks of this many bytes: a reading in two parts takes no buffer
// memory beyond a reading in one.
constexpr size_t kHalfBlock = (kReadBlockSize - kReadBlockSlack) / 2;
static_assert(2 * (kHalfBlock + kReadBlockSlack) <=
                  kReadBlockSize + kReadBlockSlack,
              "both halves fit in the block buffer");

// The offset just past the first line feed at or after `at` - 1 (so that a
// line feed just before `at` counts), or -1 when there is none.
int64_t LineStartFrom(RangeStream& stream, int64_t at) {
  char block[4096];
  stream.Seek(at - 1);
  for (int64_t offset = at - 1;;) {
    const size_t n = stream.Read(block, sizeof block);
    if (n == 0) return -1;
    if (const void* lf = memchr(block, '\n', n)) {
      return offset + (static_cast<const char*>(lf) - block) + 1;
    }
    offset += static_cast<int64_t>(n);
  }
}

// The second part: the records from a line start on, read on a thread of
// their own through a window of the file of their own.
class SecondPart {
 public:
  // Reads `blockSize` bytes at a time through `region` (blockSize +
  // kReadBlockSlack bytes), or through a buffer of its own when null.
  SecondPart(FILE* file, int64_t base, const SampleSet& set, size_t blockSize,
             char* region)
      : stream_(file, base),
        threeChannel_(set.threeChannel),
        arrays_(ArraysFrom(set, 0)),
        blockSize_(blockSize),
        region_(region) {}
  ~SecondPart() { Join(); }
  SecondPart(const SecondPart&) = delete;
  SecondPart& operator=(const SecondPart&) = delete;

  // Starts the reading from the first line start at or after `at`. Returns
  // false when there is none or no thread started.
  bool Start(int64_t at) {
    if (at < 1) return false;
    start_ = LineStartFrom(stream_, at);
    if (start_ < 0) return false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  int64_t start() const { return start_; }

  // Waits for the thread. Returns true when its records can be used.
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return usable_;
  }

  // After Join: the entry of the second part's first record, what it read,
  // how it stopped and where.
  int32_t first() const { return first_; }
  const Tally& tally() const { return tally_; }
  Stop stop() const { return stop_; }
  int64_t stopOffset() const { return stopOffset_; }

 private:
  void Run() {
    try {
      BlockBuffer buffer = region_ != nullptr
                               ? BlockBuffer::Over(region_, blockSize_)
                               : BlockBuffer(blockSize_, nullptr);
      int64_t commas = 0;
      if (!CountCommasBefore(buffer, &commas)) return;
      const int64_t first = commas / (threeChannel_ ? 4 : 2);
      if (first >= arrays_.capacity) return;
      first_ = static_cast<int32_t>(first);
      RecordArrays arrays = arrays_;
      arrays.xs += first_;
      arrays.ys += first_;
      arrays.values += first_;
      for (uint8_t*& channel : arrays.channels) channel += first_;
      arrays.capacity -= first_;
      stream_.Seek(start_);
      RecordSource source(stream_, buffer);
      source.Restart(start_);
      int64_t unused = 0;
      stop_ = ReadRecordsOfMode(threeChannel_, false, INT64_MAX, source, arrays,
                                &tally_, nullptr, &unused);
      stopOffset_ = source.OffsetOf(source.cursor());
      usable_ = !source.failed();
    } catch (const std::bad_alloc&) {
    }
  }

  // Counts the commas before the second part. Returns false on a fault or
  // a Ctrl-Z byte among them: the data ends there, before this part.
  bool CountCommasBefore(BlockBuffer& buffer, int64_t* commas) {
    stream_.Seek(0);
    for (int64_t left = start_; left > 0;) {
      const size_t want = static_cast<size_t>(
          std::min<int64_t>(left, static_cast<int64_t>(buffer.blockSize())));
      const size_t n = stream_.Read(buffer.data(), want);
      if (n == 0 || memchr(buffer.data(), kCtrlZ, n) != nullptr) return false;
      *commas += CountCommas(buffer.data(), n);
      left -= static_cast<int64_t>(n);
    }
    return true;
  }

  RangeStream stream_;
  bool threeChannel_;
  RecordArrays arrays_;
  size_t blockSize_;
  char* region_;
  int64_t start_ = -1;
  std::thread thread_;
  // Written by the thread, read after Join.
  bool usable_ = false;
  int32_t first_ = 0;
  Tally tally_;
  Stop stop_ = Stop::kEnd;
  int64_t stopOffset_ = 0;
};

// Takes the records of `second`, read from the line start where the first
// part's reading ended in step, in after the first part's: moves them down
// to follow them, and adds what it saw to *tally.
void Splice(const SecondPart& second, SampleSet* set, Tally* tally) {
  const Tally& more = second.tally();
  const int32_t from = second.first();
  const int32_t to = tally->count;
  if (from > to && more.count > 0) {
    const size_t n = static_cast<size_t>(more.count);
    memmove(set->xs + to, set->xs + from, n * sizeof(int32_t));
    memmove(set->ys + to, set->ys + from, n * sizeof(int32_t));
    if (set->threeChannel) {
      for (uint8_t* channel : set->channels) {
        memmove(channel + to, channel + from, n);
      }
    } else {
      memmove(set->values + to, set->values + from, n * sizeof(double));
    }
  }
  SampleBounds& b = tally->bounds;
  const SampleBounds& m = more.bounds;
  // Each bound is the largest or smallest of its records (and 0); the
  // largest value's truncation is the largest of the truncations.
  b.maxX = std::max(b.maxX, m.maxX);
  b.maxY = std::max(b.maxY, m.maxY);
  b.minX = std::min(b.minX, m.minX);
  b.minY = std::min(b.minY, m.minY);
  b.minValue = std::min(b.minValue, m.minValue);
  if (more.count > 0) {
    b.maxValue =
        tally->count > 0 ? std::max(b.maxValue, m.maxValue) : m.maxValue;
  }
  tally->count += more.count;
  if (tally->droppedLines == 0 && more.droppedLines > 0) {
    tally->firstDropOffset = more.firstDropOffset;
    tally->firstDropReason = more.firstDropReason;
  }
  tally->droppedLines += more.droppedLines;
  tally->gridTextSeen |= more.gridTextSeen;
}

// Where the first part's reading goes on alone, and whether it does: from
// the record that spans the split, from the split when the second part is
// of no use, from where the second part stopped when it filled the arrays;
// -1 when the reading is over.
int64_t ReadOnFrom(Stop stop, bool inStep, int64_t resumeAt, bool usable,
                   const SecondPart& second) {
  if (stop == Stop::kSpans) return resumeAt;
  if (stop == Stop::kFull || !inStep) return -1;
  if (!usable) return second.start();
  return second.stop() == Stop::kFull ? second.stopOffset() : -1;
}

}  // namespace

bool ReadInTwoParts(SampleSet* set, size_t blockSize, int64_t splitAt,
                    ReadProgress* progress, Tally* tally, bool* more,
                    bool* ok) {
  const auto* file = dynamic_cast<const FileStream*>(set->input);
  if (file == nullptr || !file->rewindable()) return false;
  // The halves of the batch's block buffer, or buffers of their own.
  const bool halves = set->blockBuffer != nullptr &&
                      (blockSize == 0 || blockSize == kReadBlockSize);
  char* const region = halves ? set->blockBuffer : nullptr;
  BlockBuffer buffer = halves ? BlockBuffer::Over(region, kHalfBlock)
                              : BlockBuffer(blockSize, nullptr);
  SecondPart second(file->file(), file->start(), *set, buffer.blockSize(),
                    halves ? region + kHalfBlock + kReadBlockSlack : nullptr);
  if (!second.Start(splitAt)) return false;

  RangeStream stream(file->file(), file->start());
  stream.SetLimit(second.start());
  RecordSource source(stream, buffer);
  // A UTF-8 byte-order mark is not part of the data.
  source.SkipByteOrderMark();
  const bool three = set->threeChannel;
  const RecordArrays arrays = ArraysFrom(*set, 0);
  int64_t resumeAt = 0;
  const Stop stop = ReadRecordsOfMode(three, false, second.start(), source,
                                      arrays, tally, progress, &resumeAt);
  const bool inStep = stop == Stop::kEnd && EndedAtLimit(source, second.start());
  const bool usable = second.Join();
  if (inStep && usable) Splice(second, set, tally);

  int64_t from = ReadOnFrom(stop, inStep, resumeAt, usable, second);
  // Past the last record the capacity allowed: is there more?
  if (from < 0 && tally->count == set->capacity) {
    from = stop == Stop::kFull ? source.OffsetOf(source.cursor())
                               : second.stopOffset();
  }
  stream.SetLimit(INT64_MAX);
  if (from >= 0) {
    stream.Seek(from);
    source.Restart(from);
    if (tally->count < set->capacity) {
      ReadRecordsOfMode(three, false, INT64_MAX, source, arrays, tally,
                        progress, &resumeAt);
    }
  }
  *more = tally->count == set->capacity && from >= 0 && source.SkipSpace();
  *ok = !source.failed();
  return true;
}

}  // namespace plotmere
