// Reading a strict data file in two parts at once (two_part_reading.h).
#include "engine/reading/two_part_reading.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

namespace plotmere {

namespace {

// Opens `path` and finds the first line start at or after `at`: the offset
// just past a line feed. Returns the stream (its position undefined), or
// null when there is no such line start after the file's first byte.
FILE* OpenAtLineStart(const std::string& path, int64_t at, int64_t* lineStart) {
  if (at < 1) return nullptr;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  BlockBuffer buffer(size_t{64} * 1024, nullptr);
  BlockSource source(file, buffer);
  // The line feed may be the byte just before `at`.
  if (source.Restart(at - 1) && source.SkipPastEither('\n', '\n') != '\0') {
    *lineStart = source.OffsetOf(source.cursor());
    if (!source.ended()) return file;
  }
  fclose(file);
  return nullptr;
}

// Takes the records of `second`, read from the line start where the first
// part's reading ended in step, in after the first part's: moves them down
// to follow them, and adds what it saw to *tally.
void Splice(const SecondPart& second, bool threeChannel, SampleSet* set,
            Tally* tally) {
  const Tally& more = second.tally();
  const int32_t from = second.first();
  const int32_t to = tally->count;
  if (from > to && more.count > 0) {
    const size_t n = static_cast<size_t>(more.count);
    memmove(set->xs + to, set->xs + from, n * sizeof(int32_t));
    memmove(set->ys + to, set->ys + from, n * sizeof(int32_t));
    if (threeChannel) {
      for (uint8_t* channel : set->channels) {
        memmove(channel + to, channel + from, n);
      }
    } else {
      memmove(set->values[0] + to, set->values[0] + from, n * sizeof(double));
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

// The commas of [p, p + n). Counted 64 bytes at a time into a small sum,
// which compilers turn into byte-wise vector compares: twice as fast as
// std::count on the benchmark sets.
int64_t CountCommas(const char* p, size_t n) {
  int64_t total = 0;
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    unsigned sum = 0;
    for (size_t k = 0; k < 64; ++k) sum += p[i + k] == ',';
    total += sum;
  }
  for (; i < n; ++i) total += p[i] == ',';
  return total;
}

}  // namespace

bool SecondPart::Start(const SampleSet& set, const SplitRead& split,
                       size_t blockSize) {
  file_ = OpenAtLineStart(split.path, split.at, &start_);
  if (file_ == nullptr) return false;
  threeChannel_ = set.threeChannel;
  arrays_ = ArraysFrom(set, 0);
  blockSize_ = blockSize;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void SecondPart::Run() {
  try {
    int64_t commas = 0;
    if (!CountCommasBefore(start_, &commas)) return;
    const int64_t first = commas / (threeChannel_ ? 4 : 2);
    if (first >= arrays_.capacity) return;
    first_ = static_cast<int32_t>(first);
    BlockBuffer buffer(blockSize_, nullptr);
    RecordSource source(file_, buffer);
    if (!source.Restart(start_)) return;
    RecordArrays arrays = arrays_;
    arrays.xs += first_;
    arrays.ys += first_;
    arrays.values += first_;
    for (uint8_t*& channel : arrays.channels) channel += first_;
    arrays.capacity -= first_;
    int64_t unused = 0;
    stop_ = ReadRecordsOfMode(threeChannel_, source, arrays, &tally_, nullptr,
                              &unused);
    stopOffset_ = source.OffsetOf(source.cursor());
    usable_ = !source.failed();
  } catch (const std::bad_alloc&) {
  }
}

bool SecondPart::CountCommasBefore(int64_t bytes, int64_t* commas) {
  const int64_t size = std::min<int64_t>(bytes, int64_t{1} << 20);
  const std::unique_ptr<char[]> block(new char[static_cast<size_t>(size)]);
  if (fseek(file_, 0, SEEK_SET) != 0) return false;
  for (int64_t left = bytes; left > 0;) {
    const size_t want = static_cast<size_t>(std::min(left, size));
    const size_t n = fread(block.get(), 1, want, file_);
    if (n == 0 || memchr(block.get(), 0x1A, n) != nullptr) return false;
    *commas += CountCommas(block.get(), n);
    left -= static_cast<int64_t>(n);
  }
  return true;
}

bool ReadInTwoParts(SampleSet* set, RecordSource& source, SecondPart& second,
                    ReadProgress* progress, Tally* tally) {
  const bool three = set->threeChannel;
  const RecordArrays arrays = ArraysFrom(*set, 0);
  int64_t resumeAt = 0;
  const Stop stop =
      ReadRecordsOfMode(three, source, arrays, tally, progress, &resumeAt);
  const bool inStep = stop == Stop::kEnd && source.endedAtLimit();
  const bool usable = second.Join();
  source.LiftLimit();
  if (stop == Stop::kSpans) {
    // A record runs across the split: read on from its start.
    if (!source.Restart(resumeAt)) return false;
  } else if (!inStep) {
    return true;  // full, or the data ended before the split
  } else if (usable) {
    Splice(second, three, set, tally);
    if (second.stop() != Stop::kFull) return true;
    // The second part filled the entries it had: on from where it stopped.
    if (!source.Restart(second.stopOffset())) return false;
  }
  ReadRecordsOfMode(three, source, arrays, tally, progress, &resumeAt);
  return true;
}

}  // namespace plotmere
