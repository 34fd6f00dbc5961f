// The sample reader. It reads the data file through the block source
// (block_source.h) and parses records by hand (record_parser.h): a
// formatted read per record spends nearly all its time on interpreting the
// format, and its treatment of text that is not a record (stop, or loop
// forever on it) is no use here.
//
// The buffer is refilled as the parser moves on, keeping only the two bytes
// it may look ahead: a record, a run of whitespace or a number of any length
// streams through it, so that reading takes time in proportion to the file
// and memory of one block.
//
// The stream is opened in binary mode and read the way Windows text mode
// reads it on every system: a Ctrl-Z byte ends the data (the block source
// sees to that), and a CR is taken as whitespace, which it is wherever CR LF
// can stand in a valid file (a CR before a comma fails either way).
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "engine/reading/block_source.h"
#include "engine/reading/record_parser.h"
#include "engine/reading/record_reading.h"
#include "engine/reading/sample_set.h"
#include "engine/reading/two_part_reading.h"
#include "platform/memory.h"

namespace plotmere {

int32_t RecordsBound(int64_t fileBytes) {
  if (fileBytes < 0) return kSampleCapacity;
  // n records take at least 6 n - 1 bytes: n <= (bytes + 1) / 6, and one
  // more entry than that keeps the reader off the arrays' end.
  return static_cast<int32_t>(
      std::min<int64_t>(fileBytes / 6 + 2, kSampleCapacity));
}

bool AllocateSampleArrays(SampleSet* set, int32_t capacity) {
  // Room below the homes for the first part of a reading in two parts,
  // where the address space can spare it: under a limit on it, the room
  // would leave less for the picture than a reading in one part does.
  const int32_t room = AddressSpaceToSpare() ? capacity : 0;
  // calloc: the fresh pages of a block this size come zeroed from the
  // operating system, so asking for zeros costs nothing extra; pages that
  // nothing writes are never made present.
  const size_t n = static_cast<size_t>(capacity) + static_cast<size_t>(room);
  const size_t home = static_cast<size_t>(room);
  auto* xs = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
  auto* ys = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
  auto* values = static_cast<double*>(calloc(n, sizeof(double)));
  uint8_t* channels[3];
  for (uint8_t*& channel : channels) {
    channel = static_cast<uint8_t*>(calloc(n, 1));
  }
  set->blockBuffer =
      static_cast<char*>(malloc(kReadBlockSize + kReadBlockSlack));
  // Each pointer at its home; a null one stays null.
  auto at = [home](auto* p) { return p == nullptr ? p : p + home; };
  set->xs = at(xs);
  set->ys = at(ys);
  set->values = at(values);
  for (int c = 0; c < 3; ++c) set->channels[c] = at(channels[c]);
  set->roomBelow = room;
  set->belowHome = 0;
  set->presentBelow = 0;
  set->presentAbove = 0;
  if (xs == nullptr || ys == nullptr || values == nullptr ||
      channels[0] == nullptr || channels[1] == nullptr ||
      channels[2] == nullptr || set->blockBuffer == nullptr) {
    FreeSampleArrays(set);
    return false;
  }
  set->capacity = capacity;
  return true;
}

void FreeSampleArrays(SampleSet* set) {
  // Each block starts roomBelow entries below the array's home.
  const ptrdiff_t start = static_cast<ptrdiff_t>(set->belowHome) -
                          static_cast<ptrdiff_t>(set->roomBelow);
  auto release = [start](auto*& p) {
    if (p != nullptr) free(p + start);
    p = nullptr;
  };
  release(set->xs);
  release(set->ys);
  release(set->values);
  for (uint8_t*& channel : set->channels) release(channel);
  free(set->blockBuffer);
  set->blockBuffer = nullptr;
  set->capacity = 0;
  set->roomBelow = 0;
  set->belowHome = 0;
  set->presentBelow = 0;
  set->presentAbove = 0;
}

void PlaceArraysBelowHome(SampleSet* set, int32_t n) {
  const int32_t by = set->belowHome - n;  // entries to move up
  if (by == 0) return;
  set->xs += by;
  set->ys += by;
  set->values += by;
  for (uint8_t*& channel : set->channels) channel += by;
  set->belowHome = n;
}

void ReturnArraysHome(SampleSet* set) { PlaceArraysBelowHome(set, 0); }

void WriteCoordinatesInOrder(SampleSet* set) {
  if (!set->inRasterOrder) return;
  const int64_t first = FirstPlaceInOrder(*set);
  for (int32_t i = 1; i < set->count; ++i) {
    const int64_t pixel = first + i;
    set->xs[i] = static_cast<int32_t>(set->minX + pixel % set->width);
    set->ys[i] = static_cast<int32_t>(set->minY + pixel / set->width);
  }
}

void ResetForFile(SampleSet* set, ByteStream* input) {
  set->input = input;
  ReturnArraysHome(set);
  set->width = 0;
  set->height = 0;
  set->minX = 0;
  set->minY = 0;
  set->minValue = 0;
  set->droppedLines = 0;
  set->firstDroppedLine = 0;
  set->firstDropReason = DropReason::kNone;
  set->moreRecords = false;
  set->gridTextSeen = false;
  set->inRasterOrder = false;
  set->gridKnown = false;
}

void StoreBounds(const SampleBounds& bounds, int32_t count, SampleSet* set) {
  // The picture spans largest + 1 - smallest; a span beyond 32 bits
  // saturates, and the size check refuses it.
  auto span = [](int32_t largest, int32_t smallest) {
    const int64_t s = static_cast<int64_t>(largest) + 1 - smallest;
    return s > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s);
  };
  set->width = span(bounds.maxX, bounds.minX);
  set->height = span(bounds.maxY, bounds.minY);
  set->minX = bounds.minX;
  set->minY = bounds.minY;
  set->minValue = bounds.minValue;
  // Without records maxValue stays as the file before left it: nothing
  // reads it then.
  if (count > 0) set->maxValue = bounds.maxValue;
  set->count = count;
}

namespace {

// How often the reader tells its progress, in bytes read.
constexpr int64_t kProgressBytes = int64_t{64} * 1024;
// The most bytes the parser looks ahead of its cursor (PeekAhead(2)).
constexpr size_t kLookahead = 2;
static_assert(kMaxKeptBytes >= kLookahead,
              "the block source keeps the bytes the parser looks ahead");

}  // namespace

bool ChooseMode(SampleSet* set) {
  // Through the batch's block buffer where there is one.
  BlockBuffer buffer(kReadBlockSize, set->blockBuffer);
  BlockSource source(*set->input, buffer);
  int commas = 0;
  while (source.More()) {
    const char* p = source.cursor();
    const char* const end = source.end();
    for (; p < end && *p != '\n'; ++p) commas += *p == ',';
    if (p < end) break;
    source.set_cursor(source.end());
  }
  if (source.failed()) return false;
  set->threeChannel = commas > 2;
  return set->input->Rewind();
}

namespace {

// The line of a file offset, counted afresh from the start of a stream that
// can go back. It is needed only for the first dropped line, so the clean
// path pays nothing.
int64_t LineOfOffset(ByteStream& input, int64_t offset) {
  if (!input.Rewind()) return 0;
  int64_t line = 1;
  int64_t done = 0;
  std::vector<char> block(size_t{64} * 1024);
  while (done < offset) {
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(offset - done, static_cast<int64_t>(block.size())));
    const size_t n = input.Read(block.data(), want);
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) line += block[i] == '\n';
    done += static_cast<int64_t>(n);
  }
  return line;
}

// Reads the records of `source` into `arrays` from entry tally->count on
// (ReadRecordsOfMode). kCountingLines: a template argument, so that a plain
// file's loop is the one it always was.
template <int kValueCount, bool kCountingLines>
Stop ReadRecords(RecordSource& source, const RecordArrays& arrays,
                 int64_t limit, Tally* tally, ReadProgress* progress,
                 int64_t* resumeAt) {
  int32_t* const xs = arrays.xs;
  int32_t* const ys = arrays.ys;
  double* const values = arrays.values;
  uint8_t* const red = arrays.channels[0];
  uint8_t* const green = arrays.channels[1];
  uint8_t* const blue = arrays.channels[2];
  SampleBounds bounds = tally->bounds;
  RasterWalk walk = tally->walk;
  int32_t i = tally->count;
  Fields fields;
  int64_t nextReport = 0;

  // While the records walk the raster in order, their coordinates follow
  // from the walk and are not written: the arrays' pages for them are
  // never needed. Where the walk ends, those of the records before are
  // written out at once.
  auto keep = [&] {
    if (walk.holds()) {
      walk.Take(fields.x, fields.y);
      if (!walk.holds()) {
        walk.Place(xs, ys, i);
        if (progress != nullptr) progress->WritesCoordinatesFrom(i);
      }
    }
    if (!walk.holds()) {
      xs[i] = fields.x;
      ys[i] = fields.y;
    }
    if (kValueCount == 3) {
      red[i] = fields.bytes[0];
      green[i] = fields.bytes[1];
      blue[i] = fields.bytes[2];
    } else {
      values[i] = fields.v[0];
    }
    bounds.Add(fields.x, fields.y, fields.v[0], i == 0);
    ++i;
  };

  Stop stop = Stop::kEnd;
  // keep() moves i on, which the infinite-loop check does not see.
  const int32_t capacity = arrays.capacity;
  while (i < capacity) {  // NOLINT(bugprone-infinite-loop)
    // Lines of the common shape first; the general parser takes the line
    // where they stop.
    char* p = source.cursor();
    while (i < capacity) {  // NOLINT(bugprone-infinite-loop)
      char* const next =
          const_cast<char*>(ParseCommonLine<kValueCount>(p, &fields));
      if (next == nullptr) break;
      p = next;
      keep();
    }
    source.set_cursor(p);
    if (i == capacity) break;
    // Where the common shape stops: at a block's end, or at a line of
    // another shape.
    const int64_t before = source.OffsetOf(p);
    if (progress != nullptr && before >= nextReport) {
      nextReport = before + kProgressBytes;
      progress->ReaderAt(i, before);
    }

    // A stream read once tells the line of a record before the record's
    // bytes may leave the buffer: at its first byte, past the whitespace
    // that the record parser would skip.
    int64_t line = 0;
    if (kCountingLines && tally->droppedLines == 0) {
      if (!source.SkipSpace()) break;
      line = source.LineAt(source.cursor());
    }
    int64_t start = 0;
    DropReason why = DropReason::kNone;
    const RecordStep step =
        ParseRecord<kValueCount>(source, &fields, &start, &why);
    if (step == RecordStep::kEnd) break;
    // The last line before a limit ends in a line feed, so a record or a
    // drop that needed no byte past the limit stops short of it.
    if (source.cursor() == source.end() && EndedAtLimit(source, limit)) {
      *resumeAt = before;
      stop = Stop::kSpans;
      break;
    }
    if (step == RecordStep::kBad) {
      // The drop is told at the line where its record began.
      if (tally->droppedLines++ == 0) {
        tally->firstDropOffset = start;
        tally->firstDropReason = why;
        if (kCountingLines) tally->firstDroppedLine = line;
      }
      tally->gridTextSeen |=
          why == DropReason::kNoComma || why == DropReason::kCoordinateFraction;
      if (!source.SkipPastLineFeed()) break;
      continue;
    }
    if (kValueCount == 3) {
      for (int c = 0; c < 3; ++c) fields.bytes[c] = ChannelByte(fields.v[c]);
    }
    keep();
    // On to the next number, where a line of the common shape may begin.
    source.SkipSpace();
  }
  if (i == capacity) stop = Stop::kFull;
  tally->bounds = bounds;
  tally->walk = walk;
  tally->count = i;
  return stop;
}

// Sets the set's count, bounds and notes from `tally`. The first dropped
// line, where the source did not count it, is counted afresh from the start
// of the set's stream.
void StoreTally(const Tally& tally, SampleSet* set) {
  StoreBounds(tally.bounds, tally.count, set);
  set->droppedLines = tally.droppedLines;
  set->firstDropReason = tally.firstDropReason;
  set->gridTextSeen = tally.gridTextSeen;
  // The picture's columns start at 0 where all records lie to the right
  // of it: rows of records from 1000 on are no picture's rows. A span
  // beyond 32 bits saturates the width, which then tells no rows.
  const SampleBounds& b = tally.bounds;
  const bool spansFit = int64_t{b.maxX} + 1 - b.minX <= INT32_MAX &&
                        int64_t{b.maxY} + 1 - b.minY <= INT32_MAX;
  set->inRasterOrder = tally.count > 0 && tally.walk.holds() && spansFit &&
                       tally.walk.FitsRows(set->minX, set->width);
  // The reader wrote no coordinates while the walk held: of a set in
  // raster order only the first record's are needed, of any other all.
  if (tally.walk.holds()) {
    tally.walk.Place(set->xs, set->ys, set->inRasterOrder ? 1 : tally.count);
  }
  set->firstDroppedLine = tally.firstDroppedLine;
  if (tally.firstDropOffset >= 0 && tally.firstDroppedLine == 0) {
    set->firstDroppedLine = LineOfOffset(*set->input, tally.firstDropOffset);
  }
}

}  // namespace

Stop ReadRecordsOfMode(bool threeChannel, bool countingLines, int64_t limit,
                       RecordSource& source, const RecordArrays& arrays,
                       Tally* tally, ReadProgress* progress,
                       int64_t* resumeAt) {
  if (countingLines) {
    return threeChannel ? ReadRecords<3, true>(source, arrays, limit, tally,
                                               progress, resumeAt)
                        : ReadRecords<1, true>(source, arrays, limit, tally,
                                               progress, resumeAt);
  }
  return threeChannel ? ReadRecords<3, false>(source, arrays, limit, tally,
                                              progress, resumeAt)
                      : ReadRecords<1, false>(source, arrays, limit, tally,
                                              progress, resumeAt);
}

bool ReadSamples(SampleSet* set) { return ReadSamples(set, 0, nullptr); }

bool ReadSamples(SampleSet* set, size_t blockSize, ReadProgress* progress,
                 int64_t splitAt) {
  // Entry 0 at home: a reading in two parts moves it below.
  ReturnArraysHome(set);
  Tally tally;
  bool more = false;
  bool ok = false;
  if (splitAt > 0 &&
      ReadInTwoParts(set, blockSize, splitAt, progress, &tally, &more, &ok)) {
    if (!ok) return false;
  } else {
    BlockBuffer buffer(blockSize, set->blockBuffer);
    RecordSource source(*set->input, buffer);
    const bool countingLines = !set->input->rewindable();
    if (countingLines) source.CountLineFeeds();
    if (progress != nullptr) progress->WritesNoCoordinates();
    // A UTF-8 byte-order mark is not part of the data.
    source.SkipByteOrderMark();
    int64_t unused = 0;
    ReadRecordsOfMode(set->threeChannel, countingLines, INT64_MAX, source,
                      ArraysFrom(*set, 0), &tally, progress, &unused);
    // Anything but whitespace after the last record the capacity allowed
    // means records were left unread.
    if (tally.count == set->capacity) more = source.SkipSpace();
    if (source.failed()) return false;
  }
  set->moreRecords = more;
  StoreTally(tally, set);
  return true;
}

}  // namespace plotmere
