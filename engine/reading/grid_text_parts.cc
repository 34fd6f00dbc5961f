// Grid text read in parts (grid_text_parts.h).
#include "engine/reading/grid_text_parts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/reading/byte_stream.h"
#include "platform/cores.h"
#include "platform/memory.h"
#include "platform/read_at.h"

namespace plotmere {

SplitReading SplitForCores(int64_t bytes) {
  if (bytes < kSplitMinBytes || UsableCores() < 2) return {};
  // Parts of at least 2 MiB, at most kMostParts of them.
  const int64_t parts =
      std::clamp<int64_t>(bytes / (kSplitMinBytes / 2), 2, kMostParts);
  SplitReading split;
  for (int64_t k = 1; k < parts; ++k) split.nears.push_back(bytes * k / parts);
  return split;
}

namespace {


// The block size a part's reader reads with: the one-thread reader's
// (`blockSize`, 0: kReadBlockSize), or less where the `rest` of the file from
// the part on is less (small files, in the tests), which it then reads in
// one block, as the one-thread reader does.
size_t PartBlockSize(size_t blockSize, int64_t rest) {
  if (blockSize == 0) blockSize = kReadBlockSize;
  if (rest >= static_cast<int64_t>(blockSize)) return blockSize;
  return static_cast<size_t>(std::max<int64_t>(rest, 1));
}

// The data file read by position from `start` on (through a window of its
// own: the file's stream stays the first part's), its first read cut where
// the one-thread reader's block (of `block` bytes from the start of the
// file) ends: its blocks then end where that reader's do, so that a line
// too long for a block is read alike (line_reader.h).
class AlignedStream final : public ByteStream {
 public:
  AlignedStream(FILE* file, int64_t start, size_t block)
      : inner_(file, 0),
        first_(block -
               static_cast<size_t>(start % static_cast<int64_t>(block))) {
    inner_.Seek(start);
  }
  size_t Read(char* to, size_t n) override {
    if (first_ > 0) n = std::min(n, std::exchange(first_, 0));
    const size_t got = inner_.Read(to, n);
    fault_ = inner_.fault();
    return got;
  }
  bool Rewind() override { return false; }
  bool rewindable() const override { return false; }

 private:
  RangeStream inner_;
  size_t first_;
};

}  // namespace

int64_t FindLineStart(FILE* file, int64_t near) {
  // From the byte before `near` on: a line end there makes `near` a start.
  if (near < 1) return -1;
  const size_t size = kMaxLineLength + 1;
  std::unique_ptr<char[]> bytes(new char[size]);
  RangeStream stream(file, 0);
  stream.Seek(near - 1);
  size_t n = 0;
  while (n < size) {
    const size_t got = stream.Read(bytes.get() + n, size - n);
    if (got == 0) break;
    n += got;
  }
  if (stream.fault() != StreamFault::kNone) return -1;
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

void ReadLines(const PendingLine& pending, const LineNumbering& numbering,
               ReadProgress* progress, LineReader* reader,
               LineGatherer* gatherer) {
  std::string_view line = pending.line;
  bool tooLong = pending.tooLong;
  bool have = pending.have || reader->Next(&line, &tooLong);
  int64_t nextReport = 0;
  for (; have; have = reader->Next(&line, &tooLong)) {
    if (progress != nullptr && reader->offset() >= nextReport) {
      nextReport = reader->offset() + numbering.progressBytes;
      progress->ReaderAt(gatherer->count(),
                         numbering.byteOffset + reader->offset());
    }
    const int64_t number = numbering.lineOffset + reader->lineNumber();
    if (tooLong) {
      gatherer->TooLong(number);
    } else if (!gatherer->TakeLine(TrimBlanks(line), number)) {
      break;
    }
  }
}

namespace {

// The line starts where the parts after the first begin, ascending.
std::vector<int64_t> PartStarts(const SplitReading& split, FILE* file) {
  std::vector<int64_t> starts;
  for (int64_t near : split.nears) {
    const int64_t at = FindLineStart(file, near);
    if (at > (starts.empty() ? 0 : starts.back())) starts.push_back(at);
  }
  return starts;
}

// A part after the first: the lines that start in [start, end) of the
// file, read by position into a gatherer of its own.
class LaterPart {
 public:
  /// The part reads by the layout, columns and capacity of `first`, which
  /// it reads when it starts (they no longer change then).
  LaterPart(int64_t start, int64_t end, const LineGatherer& first)
      : start_(start), end_(end), first_(&first) {}

  /// Reads the part through blocks that end where the one-thread reader's
  /// of `blockSize` bytes do (through `sharedBuffer` when they are of
  /// kReadBlockSize), the file being `fileBytes` long; stops soon once
  /// `cancel` is set.
  void Read(FILE* file, size_t blockSize, int64_t fileBytes,
            char* sharedBuffer, const std::atomic<bool>& cancel) {
    try {
      // A gatherer only for a part that is read: its tables cost memory.
      gatherer_ = std::make_unique<LineGatherer>(LineGatherer::FollowingPart{},
                                                 *first_);
      AlignedStream stream(file, start_,
                           blockSize == 0 ? kReadBlockSize : blockSize);
      LineReader reader(stream, PartBlockSize(blockSize, fileBytes - start_),
                        sharedBuffer, LineReader::InsideFile{});
      failed_ = !ReadLines(cancel, &reader) || reader.failed() ||
                gatherer_->tooManyCoordinates();
    } catch (...) {
      failed_ = true;  // std::bad_alloc: the one thread reads it again
    }
  }

  int64_t start() const { return start_; }
  /// After Read: whether what was gathered cannot be joined: a read error,
  /// too many coordinates, no memory, a stop.
  bool failed() const { return failed_; }
  /// After Read: whether the data ended in this part, or its gatherer
  /// stopped: no later part counts.
  bool last() const { return last_; }
  /// After Read: the lines that start in the part.
  int64_t lines() const { return lines_; }
  /// After Read, unless it failed.
  LineGatherer& gatherer() { return *gatherer_; }

  /// Set once Read is done, under the parts' lock.
  bool done = false;

 private:
  // Returns false at a line that cannot be joined, or when stopped.
  bool ReadLines(const std::atomic<bool>& cancel, LineReader* reader) {
    std::string_view line;
    bool tooLong = false;
    while (reader->Next(&line, &tooLong)) {
      if (start_ + reader->lineStart() >= end_) {
        lines_ = reader->lineNumber() - 1;
        return start_ + reader->lineStart() == end_;
      }
      if (cancel.load(std::memory_order_relaxed)) return false;
      if (tooLong) {
        gatherer_->TooLong(reader->lineNumber());
      } else if (!gatherer_->TakeLine(TrimBlanks(line), reader->lineNumber())) {
        last_ = true;
        return true;
      }
    }
    last_ = true;
    return true;
  }

  int64_t start_, end_;
  const LineGatherer* first_;
  std::unique_ptr<LineGatherer> gatherer_;
  bool failed_ = false;
  bool last_ = false;
  int64_t lines_ = 0;
};

// How a stretch of the first part's reading ended.
enum class FirstPart {
  kOver,     // the data ended or the gatherer stopped
  kLayout,   // the layout is found (before the split)
  kAtSplit,  // *pending holds a line at or after the split
};

// Reads lines of the first part into `gatherer`, from *pending (when it
// holds a line) on, up to the split `at` (and, with `untilLayout`, until the
// layout is found).
FirstPart ReadFirstPart(int64_t at, bool untilLayout, int64_t progressBytes,
                        ReadProgress* progress, LineReader* reader,
                        LineGatherer* gatherer, PendingLine* pending) {
  int64_t nextReport = 0;
  bool have = pending->have || reader->Next(&pending->line, &pending->tooLong);
  pending->have = false;
  for (; have; have = reader->Next(&pending->line, &pending->tooLong)) {
    if (reader->lineStart() >= at) {
      pending->have = true;
      return FirstPart::kAtSplit;
    }
    if (progress != nullptr && reader->offset() >= nextReport) {
      nextReport = reader->offset() + progressBytes;
      progress->ReaderAt(gatherer->count(), reader->offset());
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

// Whether `part` can be joined to what `first` gathered exactly: read to its
// end (or to a fault the one thread would reach too), the capacity reached
// at most at its last record, the coordinates fitting together.
bool CanJoin(const LineGatherer& first, LaterPart& part) {
  if (part.failed()) return false;
  const LineGatherer& rest = part.gatherer();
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

// The parts after the first. The first part grows part by part as this
// thread reads on (ClaimForFirst), while a helper thread reads parts from
// the last one backwards, each into a gatherer of its own; where the two
// meet, this thread joins the helper's parts in order (JoinFrom).
class LaterParts {
 public:
  LaterParts(FILE* file, size_t blockSize, int64_t fileBytes,
             const std::vector<int64_t>& starts, const LineGatherer& first)
      : file_(file),
        blockSize_(blockSize),
        fileBytes_(fileBytes),
        // Allocated here, not on the helper thread, whose allocator might
        // keep its pages for the rest of the run.
        buffer_(new char[kReadBlockSize + kReadBlockSlack]),
        helperFrom_(starts.size()) {
    for (size_t i = 0; i < starts.size(); ++i) {
      const int64_t end = i + 1 < starts.size() ? starts[i + 1] : INT64_MAX;
      parts_.push_back(std::make_unique<LaterPart>(starts[i], end, first));
    }
  }
  ~LaterParts() {
    Stop();
    ReleasePages(buffer_.get(), kReadBlockSize + kReadBlockSlack);
  }
  LaterParts(const LaterParts&) = delete;
  LaterParts& operator=(const LaterParts&) = delete;

  /// Starts the helper. Throws std::system_error when there is none.
  void Start() {
    helper_ = std::thread([this] {
      while (ReadFromTheEnd()) {
      }
    });
  }

  /// Stops the helper soon and waits for it.
  void Stop() {
    cancel_.store(true, std::memory_order_relaxed);
    if (helper_.joinable()) helper_.join();
  }

  /// Whether part `i` (all before it the first part's) becomes the first
  /// part's, read on by this thread: it does unless the helper took it, or
  /// `fixed` (the first part never grows).
  bool ClaimForFirst(size_t i, bool fixed) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i >= helperFrom_ || fixed) return false;
    firstEnd_ = i + 1;
    return true;
  }

  /// Joins the helper's parts, from part `i` (its first) on, in order to
  /// `first`, whose lines so far are `lines`. Returns where the one thread
  /// must read on (or -1 when all is read), and the lines before it in
  /// *lines.
  int64_t JoinFrom(size_t i, LineGatherer* first, int64_t* lines,
                   ReadProgress* progress);
  /// Whether JoinFrom joined a part.
  bool joined() const { return joined_; }

 private:
  // Reads the last part no one took. Returns false when there is none.
  bool ReadFromTheEnd() {
    size_t i = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (helperFrom_ <= firstEnd_ || cancel_.load(std::memory_order_relaxed)) {
        return false;
      }
      i = --helperFrom_;
    }
    parts_[i]->Read(file_, blockSize_, fileBytes_, buffer_.get(), cancel_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      parts_[i]->done = true;
    }
    partDone_.notify_all();
    return true;
  }

  FILE* file_;  // the data file, read by position
  size_t blockSize_;
  int64_t fileBytes_;
  std::unique_ptr<char[]> buffer_;  // the helper's block buffer
  std::vector<std::unique_ptr<LaterPart>> parts_;
  std::mutex mutex_;
  size_t firstEnd_ = 0;  // parts before it are the first part's
  size_t helperFrom_;    // parts from it on are the helper's
  std::atomic<bool> cancel_{false};
  std::condition_variable partDone_;
  std::thread helper_;
  bool joined_ = false;
};

// Moves the records of `moves` into the arrays: about half of them on a
// thread of its own, where one starts, the rest on this one.
void MoveAll(const LineGatherer& first, const std::vector<RecordMove>& moves) {
  int64_t total = 0;
  for (const RecordMove& move : moves) total += move.from->count();
  size_t half = 0;
  for (int64_t sum = 0; half < moves.size() && sum < total / 2; ++half) {
    sum += moves[half].from->count();
  }
  auto moveFrom = [&](size_t begin, size_t end) {
    for (size_t j = begin; j < end; ++j) first.MoveRecords(moves[j]);
  };
  std::thread other;
  try {
    other = std::thread(moveFrom, half, moves.size());
  } catch (...) {
    moveFrom(half, moves.size());  // no thread: all on this one
  }
  moveFrom(0, half);
  if (other.joinable()) other.join();
}

int64_t LaterParts::JoinFrom(size_t i, LineGatherer* first, int64_t* lines,
                             ReadProgress* progress) {
  // The coordinates and notes part by part, in order; the records, which
  // take the time, afterwards on two threads.
  std::vector<RecordMove> moves;
  int64_t rest = -1;
  for (; i < parts_.size(); ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      partDone_.wait(lock, [&] { return parts_[i]->done; });
    }
    LaterPart& part = *parts_[i];
    if (!CanJoin(*first, part)) {
      rest = part.start();
      break;
    }
    moves.emplace_back();
    first->MergeFrom(&part.gatherer(), *lines, &moves.back());
    joined_ = true;
    *lines += part.lines();
    if (part.last() || first->missingColumn()) break;
  }
  MoveAll(*first, moves);
  if (progress != nullptr) progress->ReaderAt(first->count(), fileBytes_);
  return rest;
}

// Reads the rest of the file (`fileBytes` long) from `start`, line `lines`
// + 1, on this thread, through blocks that end where the one-thread
// reader's do.
PartsOutcome ReadRest(FILE* file, size_t blockSize, int64_t fileBytes,
                      int64_t start, int64_t lines, ReadProgress* progress,
                      LineGatherer* gatherer) {
  AlignedStream stream(file, start, blockSize == 0 ? kReadBlockSize : blockSize);
  LineReader reader(stream, PartBlockSize(blockSize, fileBytes - start),
                    nullptr, LineReader::InsideFile{});
  ReadLines(PendingLine(), {lines, start, kPartProgressBytes}, progress,
            &reader, gatherer);
  return reader.failed() ? PartsOutcome::kCannotRead : PartsOutcome::kOver;
}

// Reads the first part on, part by part while the helper has not taken the
// next, and joins the helper's parts. Returns how the reading ended.
PartsOutcome ReadOnAndJoin(const SplitReading& split, FILE* file,
                           size_t blockSize,
                           int64_t fileBytes,
                           const std::vector<int64_t>& starts,
                           ReadProgress* progress, LaterParts* later,
                           LineReader* reader, LineGatherer* gatherer,
                           PendingLine* pending) {
  for (size_t k = 0;; ++k) {
    const int64_t at = k < starts.size() ? starts[k] : INT64_MAX;
    const FirstPart end = ReadFirstPart(at, false, kPartProgressBytes, progress,
                                        reader, gatherer, pending);
    if (end == FirstPart::kOver) return PartsOutcome::kOver;
    if (reader->lineStart() != at) return PartsOutcome::kReadOn;
    // *pending begins part k.
    if (later->ClaimForFirst(k, split.firstPartFixed)) continue;
    int64_t lines = reader->lineNumber() - 1;
    const int64_t rest = later->JoinFrom(k, gatherer, &lines, progress);
    if (rest < 0) break;
    if (rest == at) return PartsOutcome::kReadOn;  // from *pending
    later->Stop();
    return ReadRest(file, blockSize, fileBytes, rest, lines, progress,
                    gatherer);
  }
  if (split.joined != nullptr) *split.joined = later->joined();
  return PartsOutcome::kOver;
}

}  // namespace

PartsOutcome ReadInParts(const SplitReading& split, ByteStream* input,
                         size_t blockSize, ReadProgress* progress,
                         LineReader* reader, LineGatherer* gatherer,
                         PendingLine* pending) {
  if (split.joined != nullptr) *split.joined = false;
  // Parts are read by position from the data file's own stream: a plain
  // file from its first byte on.
  const auto* stream = dynamic_cast<const FileStream*>(input);
  if (split.nears.empty() || stream == nullptr || !stream->rewindable() ||
      stream->start() != 0) {
    return PartsOutcome::kReadOn;
  }
  FILE* const file = stream->file();
  const std::vector<int64_t> starts = PartStarts(split, file);
  const int64_t fileBytes = RegularFileSize(file);
  if (starts.empty() || fileBytes < 0) return PartsOutcome::kReadOn;
  // The later parts read by the layout the first part finds.
  const FirstPart head = ReadFirstPart(starts[0], true, kPartProgressBytes,
                                       progress, reader, gatherer, pending);
  if (head != FirstPart::kLayout) {
    return head == FirstPart::kOver ? PartsOutcome::kOver
                                    : PartsOutcome::kReadOn;
  }
  std::unique_ptr<LaterParts> later;
  try {
    later = std::make_unique<LaterParts>(file, blockSize, fileBytes, starts,
                                         *gatherer);
    later->Start();
  } catch (...) {
    return PartsOutcome::kReadOn;  // no thread or no memory
  }
  const PartsOutcome outcome =
      ReadOnAndJoin(split, file, blockSize, fileBytes, starts, progress,
                    later.get(), reader, gatherer, pending);
  later.reset();
  // What the helper thread allocated goes back before the picture is made.
  ReturnFreedMemory();
  return outcome;
}

}  // namespace plotmere
