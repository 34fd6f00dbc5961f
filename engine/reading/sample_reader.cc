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
#include "engine/reading/sample_set.h"

namespace plotmere {

int32_t RecordsBound(int64_t fileBytes) {
  if (fileBytes < 0) return kSampleCapacity;
  // n records take at least 6 n - 1 bytes: n <= (bytes + 1) / 6, and one
  // more entry than that keeps the reader off the arrays' end.
  return static_cast<int32_t>(
      std::min<int64_t>(fileBytes / 6 + 2, kSampleCapacity));
}

bool AllocateSampleArrays(SampleSet* set, int32_t capacity) {
  // calloc: the fresh pages of a block this size come zeroed from the
  // operating system, so asking for zeros costs nothing extra.
  const size_t n = static_cast<size_t>(capacity);
  set->xs = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
  set->ys = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
  set->values = static_cast<double*>(calloc(n, sizeof(double)));
  for (uint8_t*& channel : set->channels) {
    channel = static_cast<uint8_t*>(calloc(n, 1));
  }
  set->blockBuffer =
      static_cast<char*>(malloc(kReadBlockSize + kReadBlockSlack));
  if (set->xs == nullptr || set->ys == nullptr || set->values == nullptr ||
      set->channels[0] == nullptr || set->channels[1] == nullptr ||
      set->channels[2] == nullptr || set->blockBuffer == nullptr) {
    FreeSampleArrays(set);
    return false;
  }
  set->capacity = capacity;
  return true;
}

void FreeSampleArrays(SampleSet* set) {
  free(set->xs);
  free(set->ys);
  set->xs = nullptr;
  set->ys = nullptr;
  free(set->values);
  set->values = nullptr;
  for (uint8_t*& channel : set->channels) {
    free(channel);
    channel = nullptr;
  }
  free(set->blockBuffer);
  set->blockBuffer = nullptr;
  set->capacity = 0;
}

void ResetForFile(SampleSet* set, ByteStream* input) {
  set->input = input;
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

// The block source with the strict reader's two skips, under a type of this
// file's own: the parser's templates (record_parser.h) instantiated for it
// are then this file's alone, and GCC inlines them into the reader's loop.
// Instantiated for BlockSource itself they stayed a call per record: 4% more
// instructions on the spaced benchmark set (callgrind).
class RecordSource final : public BlockSource {
 public:
  using BlockSource::BlockSource;

  // Moves past whitespace. Returns false at the end of the data.
  bool SkipSpace() {
    for (;;) {
      char* p = cursor();
      while (IsSpace(*p)) ++p;  // the NUL at the end stops it
      set_cursor(p);
      if (p < end()) return true;
      if (!More()) return false;
    }
  }

  // Moves past the next line feed. Returns false when the data ended first.
  bool SkipPastLineFeed() { return SkipPastEither('\n', '\n') != '\0'; }
};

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

// Reads the records of `source` into the arrays of `set` and sets its
// bounds, count and drop notes (the offset of the first drop in
// *firstDropOffset, -1 when none). kCountingLines: the source counts line
// feeds, and the first dropped line is set too; a template argument, so that
// a plain file's loop is the one it always was. Tells `progress` (when not
// null) how far it has come about every kProgressBytes.
template <int kValueCount, bool kCountingLines>
void ReadRecords(RecordSource& source, SampleSet* set, ReadProgress* progress,
                 int64_t* firstDropOffset) {
  int32_t* xs = set->xs;
  int32_t* ys = set->ys;
  double* values = set->values;
  uint8_t* red = set->channels[0];
  uint8_t* green = set->channels[1];
  uint8_t* blue = set->channels[2];
  SampleBounds bounds;
  int32_t i = 0;
  Fields fields;
  int64_t nextReport = 0;

  auto keep = [&] {
    xs[i] = fields.x;
    ys[i] = fields.y;
    if (kValueCount == 3) {
      red[i] = ChannelByte(fields.v[0]);
      green[i] = ChannelByte(fields.v[1]);
      blue[i] = ChannelByte(fields.v[2]);
    } else {
      values[i] = fields.v[0];
    }
    bounds.Add(fields.x, fields.y, fields.v[0], i == 0);
    ++i;
  };

  // keep() moves i on, which the infinite-loop check does not see.
  const int32_t capacity = set->capacity;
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
    if (progress != nullptr && source.OffsetOf(p) >= nextReport) {
      nextReport = source.OffsetOf(p) + kProgressBytes;
      progress->ReaderAt(i, source.OffsetOf(p));
    }

    // A stream read once tells the line of a record before the record's
    // bytes may leave the buffer: at its first byte, past the whitespace
    // that the record parser would skip.
    int64_t line = 0;
    if (kCountingLines && set->droppedLines == 0) {
      if (!source.SkipSpace()) break;
      line = source.LineAt(source.cursor());
    }
    int64_t start = 0;
    DropReason why = DropReason::kNone;
    const RecordStep step =
        ParseRecord<kValueCount>(source, &fields, &start, &why);
    if (step == RecordStep::kEnd) break;
    if (step == RecordStep::kBad) {
      // The drop is told at the line where its record began.
      if (set->droppedLines++ == 0) {
        *firstDropOffset = start;
        set->firstDropReason = why;
        if (kCountingLines) set->firstDroppedLine = line;
      }
      set->gridTextSeen |=
          why == DropReason::kNoComma || why == DropReason::kCoordinateFraction;
      if (!source.SkipPastLineFeed()) break;
      continue;
    }
    keep();
    // On to the next number, where a line of the common shape may begin.
    source.SkipSpace();
  }
  StoreBounds(bounds, i, set);
}

}  // namespace

bool ReadSamples(SampleSet* set) { return ReadSamples(set, 0, nullptr); }

bool ReadSamples(SampleSet* set, size_t blockSize, ReadProgress* progress) {
  BlockBuffer buffer(blockSize, set->blockBuffer);
  RecordSource source(*set->input, buffer);
  const bool countingLines = !set->input->rewindable();
  if (countingLines) source.CountLineFeeds();
  // A UTF-8 byte-order mark is not part of the data.
  source.SkipByteOrderMark();

  int64_t firstDropOffset = -1;
  if (countingLines) {
    if (set->threeChannel) {
      ReadRecords<3, true>(source, set, progress, &firstDropOffset);
    } else {
      ReadRecords<1, true>(source, set, progress, &firstDropOffset);
    }
  } else if (set->threeChannel) {
    ReadRecords<3, false>(source, set, progress, &firstDropOffset);
  } else {
    ReadRecords<1, false>(source, set, progress, &firstDropOffset);
  }
  // Anything but whitespace after the last record the capacity allowed
  // means records were left unread.
  if (set->count == set->capacity) set->moreRecords = source.SkipSpace();
  if (source.failed()) return false;
  if (firstDropOffset >= 0 && !countingLines) {
    set->firstDroppedLine = LineOfOffset(*set->input, firstDropOffset);
  }
  return true;
}

}  // namespace plotmere
