// Grid text read in two parts (grid_text_parts.h).
#include "engine/reading/grid_text_parts.h"

#include <limits.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/reading/byte_stream.h"
#include "engine/reading/data_file.h"  // DataBytes
#include "platform/cores.h"
#include "platform/memory.h"

namespace plotmere {

SplitReading SplitForCores(const std::string& path, bool plainFile) {
  if (!plainFile || path.empty() || UsableCores() < 2) return {};
  const int64_t bytes = DataBytes(path);
  if (bytes < kSplitMinBytes) return {};
  return {path, bytes / 2};
}

namespace {

// Goes to `offset` of `file`; fails beyond what fseek reaches.
bool SeekTo(FILE* file, int64_t offset) {
  return offset >= 0 && offset <= LONG_MAX &&
         fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

}  // namespace

int64_t FindLineStart(FILE* file, int64_t near) {
  // From the byte before `near` on: a line end there makes `near` a start.
  if (near < 1 || !SeekTo(file, near - 1)) return -1;
  const size_t size = kMaxLineLength + 1;
  std::unique_ptr<char[]> bytes(new char[size]);
  const size_t n = fread(bytes.get(), 1, size, file);
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\n')
      return i + 1 < n ? near + static_cast<int64_t>(i) : -1;
    if (bytes[i] != '\r') continue;
    // A CR is a line end of its own unless an LF follows: then the LF is.
    if (i + 1 == n) return -1;
    if (bytes[i + 1] != '\n') return near + static_cast<int64_t>(i);
  }
  return -1;
}

namespace {

// The second part of a file read in two: its own stream (`file`, standing
// where the part starts, which the caller closes after this goes), reader
// and gatherer, read on a thread of its own.
class SecondPart {
 public:
  SecondPart(FILE* file, size_t blockSize, const LineGatherer& first)
      : stream_(file, false),
        reader_(stream_, blockSize, LineReader::InsideFile{}),
        gatherer_(LineGatherer::FollowingPart{}, first) {}
  ~SecondPart() { Stop(); }
  SecondPart(const SecondPart&) = delete;
  SecondPart& operator=(const SecondPart&) = delete;

  /// Starts the thread. Throws std::system_error when there is none.
  void Start(int64_t progressBytes) {
    progressBytes_ = progressBytes;
    thread_ = std::thread([this] { Read(); });
  }
  /// Waits until the part is read.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  /// Stops the reading soon and waits until it stopped.
  void Stop() {
    cancel_.store(true, std::memory_order_relaxed);
    Join();
  }

  /// After Join: whether what was gathered cannot be joined: a line too
  /// long to be read alike wherever blocks begin, a read error, too many
  /// coordinates, no memory.
  bool failed() const { return failed_; }
  LineGatherer& gatherer() { return gatherer_; }
  /// How far the part has come, in bytes, for the progress.
  int64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

 private:
  void Read() {
    try {
      failed_ =
          !ReadLines() || reader_.failed() || gatherer_.tooManyCoordinates();
    } catch (...) {
      failed_ = true;  // std::bad_alloc: the one thread reads it all
    }
    reader_.ReleaseBuffer();
  }

  // Returns false at a line that cannot be joined, or when stopped.
  bool ReadLines() {
    std::string_view line;
    bool tooLong = false;
    int64_t nextReport = 0;
    while (reader_.Next(&line, &tooLong)) {
      if (cancel_.load(std::memory_order_relaxed)) return false;
      if (tooLong || line.size() >= kMaxLineLength) return false;
      if (!gatherer_.TakeLine(TrimBlanks(line), reader_.lineNumber())) break;
      if (reader_.offset() >= nextReport) {
        nextReport = reader_.offset() + progressBytes_;
        bytes_.store(reader_.offset(), std::memory_order_relaxed);
      }
    }
    return true;
  }

  FileStream stream_;
  LineReader reader_;
  LineGatherer gatherer_;
  int64_t progressBytes_ = 0;
  bool failed_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<int64_t> bytes_{0};
  std::thread thread_;
};

// How a stretch of the first part's reading ended.
enum class FirstPart {
  kOver,     // the data ended or the gatherer stopped
  kLayout,   // the layout is found (before the split)
  kAtSplit,  // *pending holds a line at or after the split
};

// Reads lines of the first part into `gatherer`, up to the split `at`
// (and, with `untilLayout`, until the layout is found).
FirstPart ReadFirstPart(int64_t at, bool untilLayout, int64_t progressBytes,
                        ReadProgress* progress, const SecondPart* second,
                        LineReader* reader, LineGatherer* gatherer,
                        PendingLine* pending) {
  int64_t nextReport = 0;
  while (reader->Next(&pending->line, &pending->tooLong)) {
    if (reader->lineStart() >= at) {
      pending->have = true;
      return FirstPart::kAtSplit;
    }
    if (progress != nullptr && reader->offset() >= nextReport) {
      // The records in the set's arrays (whose pages a helper may make
      // present ahead of them), and the bytes both parts have read.
      nextReport = reader->offset() + progressBytes;
      progress->ReaderAt(gatherer->count(),
                         reader->offset() + (second ? second->bytes() : 0));
    }
    if (pending->tooLong) {
      gatherer->TooLong(reader->lineNumber());
    } else if (!gatherer->TakeLine(TrimBlanks(pending->line),
                                   reader->lineNumber())) {
      return FirstPart::kOver;
    }
    if (untilLayout && gatherer->haveLayout()) return FirstPart::kLayout;
  }
  return FirstPart::kOver;
}

// Whether the two parts can be joined exactly: the second read to its end
// (or to a fault the one thread would reach too), the capacity reached at
// most at the second part's last record, the coordinates fitting together.
bool CanJoin(const LineGatherer& first, SecondPart& second) {
  if (second.failed()) return false;
  const LineGatherer& rest = second.gatherer();
  // With the first part at the capacity, the one thread stops at the next
  // data line: reading on from the split finds it soon.
  if (first.count() == first.capacity()) return false;
  const int64_t total = int64_t{first.count()} + rest.count();
  if (total > first.capacity()) return false;
  if (total == first.capacity() && rest.dataLineAfterLastRecord()) {
    return false;
  }
  return first.CanMerge(rest);
}

}  // namespace

bool ReadInParts(const SplitReading& split, size_t blockSize,
                 int64_t progressBytes, ReadProgress* progress,
                 LineReader* reader, LineGatherer* gatherer,
                 PendingLine* pending) {
  if (split.joined != nullptr) *split.joined = false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(split.path.c_str(), "rb"),
                                             fclose);
  if (file == nullptr) return false;
  const int64_t at = FindLineStart(file.get(), split.near);
  if (at < 0) return false;
  // The second part reads by the layout the first part finds.
  const FirstPart head = ReadFirstPart(at, true, progressBytes, progress,
                                       nullptr, reader, gatherer, pending);
  if (head != FirstPart::kLayout) return head == FirstPart::kOver;
  // A buffer no larger than the part needs: a small file (in the tests)
  // is read through a small one.
  if (fseek(file.get(), 0, SEEK_END) != 0) return false;
  const int64_t rest = int64_t{ftell(file.get())} - at;
  if (blockSize == 0 && rest < static_cast<int64_t>(kReadBlockSize)) {
    blockSize = static_cast<size_t>(std::max<int64_t>(rest, 4096));
  }
  if (!SeekTo(file.get(), at)) return false;
  std::unique_ptr<SecondPart> second;
  try {
    second = std::make_unique<SecondPart>(file.get(), blockSize, *gatherer);
    second->Start(progressBytes);
  } catch (...) {
    return false;  // no thread or no memory: the one thread reads on
  }
  const FirstPart end = ReadFirstPart(at, false, progressBytes, progress,
                                      second.get(), reader, gatherer, pending);
  if (end == FirstPart::kOver) return true;  // ~SecondPart stops it
  second->Join();
  // The line at the split: the second part's line numbers go on from it.
  if (reader->lineStart() != at || !CanJoin(*gatherer, *second)) return false;
  gatherer->MergeFrom(&second->gatherer(), reader->lineNumber() - 1);
  if (split.joined != nullptr) *split.joined = true;
  // What the second thread allocated goes back before the picture is made.
  second.reset();
  ReturnFreedMemory();
  return true;
}

}  // namespace plotmere
