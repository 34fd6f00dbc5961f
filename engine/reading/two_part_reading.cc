// Reading a strict data file in two parts at once (two_part_reading.h).
#include "engine/reading/two_part_reading.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/reading/byte_stream.h"
#include "platform/memory.h"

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

// Where the batch's block buffer is used, each part reads through half of
// it, in blocks of this many bytes: a reading in two parts takes no buffer
// memory beyond a reading in one.
constexpr size_t kHalfBlock = (kReadBlockSize - kReadBlockSlack) / 2;
static_assert(2 * (kHalfBlock + kReadBlockSlack) <=
                  kReadBlockSize + kReadBlockSlack,
              "both halves fit in the block buffer");

// The offset just past the first line feed at or after `at` - 1 (so that a
// line feed just before `at` counts) that follows no comma, whitespace
// aside; or -1 when there is none before the stream's limit. A record goes
// on over a line end only after a comma, so a part that starts there
// seldom starts inside a record (where it does, the parts do not meet in
// step, and the reading goes on as one thread's would). The comma is
// looked for up to 64 bytes before `at` - 1; whitespace that runs back
// further counts as following none.
int64_t LineStartFrom(RangeStream& stream, int64_t at) {
  // Read in blocks of 4 KiB, then larger up to 64 KiB, kept for the
  // thread: a line start is most often a few bytes on, but the first part
  // may look through a line of many megabytes for a place to start a piece.
  static thread_local std::vector<char> scratch(size_t{64} * 1024);
  char* const block = scratch.data();
  size_t size = 4096;
  constexpr int64_t kLookBack = 64;
  const int64_t from = std::max<int64_t>(0, at - 1 - kLookBack);
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  stream.Seek(from);
  char last = '\n';  // the last byte before this block other than whitespace
  for (int64_t offset = from;;) {
    const size_t n = stream.Read(block, size);
    size = std::min(scratch.size(), 2 * size);
    if (n == 0) return -1;
    // Line feeds found with memchr: a line of 64 Mi digits goes by fast.
    for (const char* lf = static_cast<const char*>(memchr(block, '\n', n));
         lf != nullptr;
         lf = static_cast<const char*>(
             memchr(lf + 1, '\n', n - static_cast<size_t>(lf + 1 - block)))) {
      const int64_t lfOffset = offset + (lf - block);
      if (lfOffset < at - 1) continue;
      const char* q = lf;
      while (q > block && isSpace(q[-1])) --q;
      if ((q > block ? q[-1] : last) != ',') return lfOffset + 1;
    }
    const char* q = block + n;
    while (q > block && isSpace(q[-1])) --q;
    if (q > block) last = q[-1];
    offset += static_cast<int64_t>(n);
  }
}

// Makes the pages of entries [0, n) of the arrays xs and ys present now
// (PopulateForWriting): in one call a page costs about a fifth less than
// the page fault of its first write. Where the system cannot, the writes
// fault them in as ever.
void PopulateCoordinates(const RecordArrays& arrays, int32_t n) {
  if (n <= 0) return;
  const auto count = static_cast<size_t>(n);
  PopulateForWriting(arrays.xs, count * sizeof(int32_t));
  PopulateForWriting(arrays.ys, count * sizeof(int32_t));
}

// So too the pages of entries [0, n) of the arrays of the mode's values,
// and of xs and ys where `coordinates`: the reader writes none for records
// in raster order.
void PopulateEntries(const RecordArrays& arrays, bool threeChannel,
                     bool coordinates, int32_t n) {
  if (n <= 0) return;
  const auto count = static_cast<size_t>(n);
  if (coordinates) PopulateCoordinates(arrays, n);
  if (threeChannel) {
    for (uint8_t* channel : arrays.channels) PopulateForWriting(channel, count);
  } else {
    PopulateForWriting(arrays.values, count * sizeof(double));
  }
}

// Keeps the pages of the second part's entries present a stretch ahead of
// its reader, on the reader's own thread: both cores parse, and a helper
// thread would only take turns with them.
class PagesAhead final : public ReadProgress {
 public:
  // The pages of the entries below `present` are present already. Those
  // of xs and ys are made present only once the reader writes coordinates.
  PagesAhead(const RecordArrays& arrays, bool threeChannel, int32_t present)
      : arrays_(arrays), threeChannel_(threeChannel), preparedTo_(present) {}

  int32_t preparedTo() const { return preparedTo_; }

  void ReaderAt(int32_t records, int64_t) override {
    if (records + kStretch / 2 < preparedTo_) return;
    const int32_t to = std::min(arrays_.capacity, records + kStretch);
    if (to <= preparedTo_) return;
    PopulateEntries(ShiftedArrays(arrays_, preparedTo_, to - preparedTo_),
                    threeChannel_, coordinates_, to - preparedTo_);
    preparedTo_ = to;
  }

  void WritesCoordinatesFrom(int32_t records) override {
    coordinates_ = true;
    // As far ahead as the values' pages.
    if (records < preparedTo_) {
      PopulateCoordinates(ShiftedArrays(arrays_, records, 0),
                          preparedTo_ - records);
    }
  }

 private:
  // Entries made present in one go: 256 KiB of xs.
  static constexpr int32_t kStretch = int32_t{1} << 16;

  RecordArrays arrays_;
  bool threeChannel_;
  int32_t preparedTo_;
  bool coordinates_ = false;
};

// The second part: the records from a line start on, read on a thread of
// their own through a window of the file of their own, into the arrays from
// their homes up.
class SecondPart {
 public:
  // Reads `blockSize` bytes at a time through `region` (blockSize +
  // kReadBlockSlack bytes), or through a buffer of its own when null.
  SecondPart(FILE* file, int64_t base, const SampleSet& set, size_t blockSize,
             char* region)
      : stream_(file, base),
        present_(set.presentAbove),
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

  // After Join: what it read and how it stopped, and the entries from the
  // homes whose pages are now present.
  const Tally& tally() const { return tally_; }
  int32_t present() const { return present_; }
  Stop stop() const { return stop_; }

 private:
  void Run() {
    try {
      BlockBuffer buffer = region_ != nullptr
                               ? BlockBuffer::Over(region_, blockSize_)
                               : BlockBuffer(blockSize_, nullptr);
      stream_.Seek(start_);
      RecordSource source(stream_, buffer);
      source.Restart(start_);
      int64_t unused = 0;
      PagesAhead ahead(arrays_, threeChannel_, present_);
      stop_ = ReadRecordsOfMode(threeChannel_, false, INT64_MAX, source,
                                arrays_, &tally_, &ahead, &unused);
      present_ = ahead.preparedTo();
      usable_ = !source.failed();
    } catch (const std::bad_alloc&) {
    }
  }

  RangeStream stream_;
  int32_t present_;  // read by the thread, then written by it
  bool threeChannel_;
  RecordArrays arrays_;
  size_t blockSize_;
  char* region_;
  int64_t start_ = -1;
  std::thread thread_;
  // Written by the thread, read after Join.
  bool usable_ = false;
  Tally tally_;
  Stop stop_ = Stop::kEnd;
};

// Adds what `later` saw, read after the records of *earlier, to *earlier.
// The records of *earlier are the entries of `arrays` from its first on,
// those of `later` follow them: where their walks held apart but not
// joined, the coordinates the reader left out are written.
void JoinTally(Tally* earlier, const Tally& later, const RecordArrays& arrays) {
  SampleBounds& b = earlier->bounds;
  const SampleBounds& m = later.bounds;
  // Each bound is the largest or smallest of its records (and 0); the
  // largest value's truncation is the largest of the truncations.
  b.maxX = std::max(b.maxX, m.maxX);
  b.maxY = std::max(b.maxY, m.maxY);
  b.minX = std::min(b.minX, m.minX);
  b.minY = std::min(b.minY, m.minY);
  b.minValue = std::min(b.minValue, m.minValue);
  RasterWalk walk = earlier->walk;
  walk.Join(later.walk);
  if (!walk.holds()) {
    if (earlier->walk.holds()) {
      earlier->walk.Place(arrays.xs, arrays.ys, earlier->count);
    }
    if (later.walk.holds()) {
      later.walk.Place(arrays.xs + earlier->count, arrays.ys + earlier->count,
                       later.count);
    }
  }
  earlier->walk = walk;
  if (later.count > 0) {
    b.maxValue =
        earlier->count > 0 ? std::max(b.maxValue, m.maxValue) : m.maxValue;
  }
  earlier->count += later.count;
  if (earlier->droppedLines == 0 && later.droppedLines > 0) {
    earlier->firstDropOffset = later.firstDropOffset;
    earlier->firstDropReason = later.firstDropReason;
  }
  earlier->droppedLines += later.droppedLines;
  earlier->gridTextSeen |= later.gridTextSeen;
}

// The arrays of `set` from `offset` entries off its entry 0 (below it when
// negative), `capacity` entries long.
RecordArrays ArraysAt(const SampleSet& set, ptrdiff_t offset,
                      int32_t capacity) {
  return ShiftedArrays(ArraysFrom(set, 0), offset, capacity);
}

// Moves `n` records from entry `from` of `arrays` to entry `to`; their
// coordinates only where `coordinates` (the reader wrote them).
void MoveRecords(const RecordArrays& arrays, bool threeChannel,
                 bool coordinates, int32_t from, int32_t to, int32_t n) {
  if (from == to || n == 0) return;
  const size_t count = static_cast<size_t>(n);
  if (coordinates) {
    memmove(arrays.xs + to, arrays.xs + from, count * sizeof(int32_t));
    memmove(arrays.ys + to, arrays.ys + from, count * sizeof(int32_t));
  }
  if (threeChannel) {
    for (uint8_t* channel : arrays.channels) {
      memmove(channel + to, channel + from, count);
    }
  } else {
    memmove(arrays.values + to, arrays.values + from, count * sizeof(double));
  }
}

// How the first part's reading ended.
enum class FirstEnd {
  kInStep,     // at the second part's line start, ready for a record
  kSpans,      // a record runs on past that line start: read on from it
  kDataEnded,  // the data ended before it (a Ctrl-Z byte, or a fault)
  kStartOver,  // more records than the room below: read the file in one part
};

// The first part, [0, split), read piece by piece from its last piece to
// its first, each piece's records placed just below those of the piece
// after it, so that they end at the arrays' home without anyone counting
// them first. A piece runs from a line start to the next piece's and is
// read in one block where it fits; its commas bound its records (each
// record holds a comma per number after the first), and its records are
// read into the entries just below, and moved up where dropped lines left
// fewer. Where a piece does not end in step at the next piece's start (a
// record spread over lines across it, a Ctrl-Z byte, a fault), the part is
// read again from its start in one piece; where the room below the homes
// is too small for its records, the file is read again in one part.
class FirstPart {
 public:
  FirstPart(const SampleSet& set, RangeStream& stream, RecordSource& source,
            size_t pieceBytes)
      : set_(set),
        stream_(stream),
        source_(source),
        pieceBytes_(static_cast<int64_t>(pieceBytes)),
        three_(set.threeChannel) {}

  // Reads [0, split) below the set's array homes.
  FirstEnd Read(int64_t split) {
    Tally later;  // of the pieces read so far: the file's later records
    for (int64_t top = split; top > 0;) {
      const int64_t start = PieceStart(top);
      Tally piece;
      // Its coordinates' pages are asked for only where the records after
      // it are not in raster order: where they are, these likely are too.
      const FirstEnd end =
          ReadPiece(start, top, -1, !later.walk.holds(), &piece);
      if (end == FirstEnd::kStartOver) return end;
      // Only the last piece may end short of its end: the reading goes on
      // from there, not into the piece after. Where two pieces do not meet
      // (a record spread over lines across them), the part is read again
      // from its start.
      if (end != FirstEnd::kInStep && top != split) return ReadForward(split);
      if (end != FirstEnd::kInStep) last_ = end;
      JoinTally(&piece, later,
                ArraysAt(set_, -static_cast<ptrdiff_t>(placed_), 0));
      later = piece;
      top = start;
    }
    tally_ = later;
    return last_;
  }

  // After Read: the records placed below the homes and what was seen.
  const Tally& tally() const { return tally_; }
  // After Read: the entries below the homes whose pages were asked for.
  int32_t reach() const { return reach_; }
  // After a reading that ended kSpans: where the record that spans began.
  int64_t resumeAt() const { return resumeAt_; }

 private:
  // The first line start at or after `top` - pieceBytes (0 when there is
  // none before `top`). Every byte is looked at once however long a line is.
  int64_t PieceStart(int64_t top) {
    int64_t seen = top;  // [at, seen) holds no line start before `top`
    for (int64_t at = top - pieceBytes_; at > 0; at -= pieceBytes_) {
      stream_.SetLimit(seen);
      const int64_t start = LineStartFrom(stream_, at);
      if (start >= 0 && start < top) return start;
      seen = at;
    }
    return 0;
  }

  // The part read again from its start in one piece, once its pieces did
  // not meet: its commas, counted in a pass of their own, bound its
  // records.
  FirstEnd ReadForward(int64_t split) {
    stream_.SetLimit(split);
    stream_.Seek(0);
    source_.Restart(0);
    int64_t commas = 0;
    while (source_.More()) {
      commas +=
          CountCommas(source_.cursor(),
                      static_cast<size_t>(source_.end() - source_.cursor()));
      source_.set_cursor(source_.end());
    }
    placed_ = 0;
    last_ = FirstEnd::kInStep;
    Tally all;
    const FirstEnd end =
        ReadPiece(0, split, commas / (three_ ? 4 : 2), false, &all);
    if (end != FirstEnd::kInStep) last_ = end;
    tally_ = all;
    return end == FirstEnd::kStartOver ? end : last_;
  }

  // Reads the piece [start, top) into the entries just below those placed.
  // `bound`: the most records it can hold, counted; -1: count them here.
  // Only a piece counted here asks for its pages in advance: a count of
  // its own pass may be of commas in lines dropped far from any record;
  // those of xs and ys only where `coordinates`.
  FirstEnd ReadPiece(int64_t start, int64_t top, int64_t bound,
                     bool coordinates, Tally* piece) {
    const bool given = bound >= 0;
    stream_.SetLimit(top);
    stream_.Seek(start);
    source_.Restart(start);
    if (start == 0) {
      // A UTF-8 byte-order mark is not part of the data.
      source_.SkipByteOrderMark();
    } else {
      source_.More();
    }
    // The piece's records are at most its commas / (numbers - 1) where it
    // came in one block, else its bytes / 6 (the shortest record and its
    // line end); and never more than the room left.
    const bool inOneBlock = source_.OffsetOf(source_.end()) == top;
    if (!given && !inOneBlock) bound = (top - start) / 6 + 1;
    if (!given && inOneBlock) {
      bound =
          CountCommas(source_.cursor(),
                      static_cast<size_t>(source_.end() - source_.cursor())) /
          (three_ ? 4 : 2);
    }
    const int32_t room = set_.roomBelow - placed_;
    const auto n = static_cast<int32_t>(std::min<int64_t>(bound, room));
    const ptrdiff_t base = -static_cast<ptrdiff_t>(placed_) - n;
    int64_t resumeAt = 0;
    Stop stop = Stop::kFull;
    if (n > 0) {
      const RecordArrays entries = ArraysAt(set_, base, n);
      // Only the pages below those a file before made present, and only
      // for a count of the piece's commas: the bound of a piece's bytes,
      // where its lines run long, may be far more than its records.
      if (!given && inOneBlock) {
        const int32_t fresh = std::min<int32_t>(
            n, std::max<int32_t>(0, placed_ + n - set_.presentBelow));
        PopulateEntries(entries, three_, coordinates, fresh);
        reach_ = std::max(reach_, placed_ + n);
      }
      stop = ReadRecordsOfMode(three_, false, top, source_, entries, piece,
                               nullptr, &resumeAt);
    }
    if (stop == Stop::kFull && source_.SkipSpace()) {
      // The entries are full but text is left: dropped lines, or a record
      // beyond the room, which one entry of its own would take.
      int32_t x = 0, y = 0;
      double v = 0;
      uint8_t c[3] = {0, 0, 0};
      const RecordArrays spare = {&x, &y, &v, {&c[0], &c[1], &c[2]}, 1};
      Tally rest;
      stop = ReadRecordsOfMode(three_, false, top, source_, spare, &rest,
                               nullptr, &resumeAt);
      if (rest.count > 0) return FirstEnd::kStartOver;
      JoinTally(piece, rest, ArraysAt(set_, base, 0));
    } else if (stop == Stop::kFull) {
      stop = Stop::kEnd;  // whitespace up to where the data ends
    }
    // The records end just below those placed before.
    MoveRecords(ArraysAt(set_, -static_cast<ptrdiff_t>(placed_), 0), three_,
                !piece->walk.holds(), -n, -piece->count, piece->count);
    placed_ += piece->count;
    if (source_.failed()) return FirstEnd::kDataEnded;
    if (stop == Stop::kSpans) {
      resumeAt_ = resumeAt;
      return FirstEnd::kSpans;
    }
    return EndedAtLimit(source_, top) ? FirstEnd::kInStep
                                      : FirstEnd::kDataEnded;
  }

  const SampleSet& set_;
  RangeStream& stream_;
  RecordSource& source_;
  int64_t pieceBytes_;
  bool three_;
  int32_t placed_ = 0;  // records placed below the homes
  int32_t reach_ = 0;   // entries below the homes made present
  FirstEnd last_ = FirstEnd::kInStep;
  int64_t resumeAt_ = 0;
  Tally tally_;
};

}  // namespace

bool ReadInTwoParts(SampleSet* set, size_t blockSize, int64_t splitAt,
                    ReadProgress* progress, Tally* tally, bool* more,
                    bool* ok) {
  const auto* file = dynamic_cast<const FileStream*>(set->input);
  if (file == nullptr || !file->rewindable()) return false;
  if (set->roomBelow < 1 || set->belowHome != 0) return false;
  // The halves of the batch's block buffer, or buffers of their own.
  const bool halves = set->blockBuffer != nullptr &&
                      (blockSize == 0 || blockSize == kReadBlockSize);
  char* const region = halves ? set->blockBuffer : nullptr;
  BlockBuffer buffer = halves ? BlockBuffer::Over(region, kHalfBlock)
                              : BlockBuffer(blockSize, nullptr);
  SecondPart second(file->file(), file->start(), *set, buffer.blockSize(),
                    halves ? region + kHalfBlock + kReadBlockSlack : nullptr);
  if (!second.Start(splitAt)) return false;
  const int64_t split = second.start();

  RangeStream stream(file->file(), file->start());
  RecordSource source(stream, buffer);
  FirstPart first(*set, stream, source, buffer.blockSize());
  const FirstEnd end = first.Read(split);
  const bool usable = second.Join();
  set->presentBelow = std::max(set->presentBelow, first.reach());
  set->presentAbove = std::max(set->presentAbove, second.present());
  // The second part's records, where the first part ends in step with
  // them, follow the first's: taken as they are unless the capacity cuts
  // them short, where only the first records count and reading stops after
  // the last of them (no dropped line after it counted).
  // So too where the first part alone fills the arrays: the one part stops
  // at its last record.
  const int32_t n1 = first.tally().count;
  const int64_t total = int64_t{n1} + second.tally().count;
  if (end == FirstEnd::kStartOver || n1 == set->capacity ||
      (end == FirstEnd::kInStep && usable && second.stop() == Stop::kEnd &&
       (total > set->capacity ||
        (total == set->capacity && second.tally().droppedLines > 0)))) {
    return false;  // read in one part
  }
  PlaceArraysBelowHome(set, n1);
  *tally = first.tally();
  if (end == FirstEnd::kInStep && usable && second.stop() == Stop::kEnd) {
    JoinTally(tally, second.tally(), ArraysFrom(*set, 0));
    *more = false;
    *ok = true;
    return true;
  }
  // Where the first part's reading goes on alone: from the record that
  // spans the split, or from the split when the second part is of no use.
  if (end != FirstEnd::kDataEnded) {
    const int64_t from = end == FirstEnd::kSpans ? first.resumeAt() : split;
    stream.SetLimit(INT64_MAX);
    stream.Seek(from);
    source.Restart(from);
    int64_t resumeAt = 0;
    const Stop stop =
        ReadRecordsOfMode(set->threeChannel, false, INT64_MAX, source,
                          ArraysFrom(*set, 0), tally, progress, &resumeAt);
    *more = stop == Stop::kFull && source.SkipSpace();
  } else {
    *more = false;
  }
  *ok = !source.failed();
  return true;
}

}  // namespace plotmere
