// The sample reader. It reads the data file through a block buffer of its
// own and parses records by hand (record_parser.h): a formatted read per
// record spends nearly all its time on interpreting the format, and its
// treatment of text that is not a record (stop, or loop forever on it) is no
// use here.
//
// The buffer is refilled as the parser moves on, keeping only the two bytes
// it may look ahead: a record, a run of whitespace or a number of any length
// streams through it, so that reading takes time in proportion to the file
// and memory of one block.
//
// The stream is opened in binary mode and read the way Windows text mode
// reads it on every system: a Ctrl-Z byte ends the data, and a CR is taken
// as whitespace, which it is wherever CR LF can stand in a valid file (a CR
// before a comma fails either way).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "engine/reading/record_parser.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

bool AllocateSampleArrays(SampleSet* set) {
  // calloc: the fresh pages of a block this size come zeroed from the
  // operating system, so asking for zeros costs nothing extra.
  const size_t n = kSampleCapacity;
  set->xs = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
  set->ys = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
  for (double*& values : set->values) {
    values = static_cast<double*>(calloc(n, sizeof(double)));
  }
  set->blockBuffer = static_cast<char*>(malloc(kReadBlockSize + kReadBlockSlack));
  if (set->xs == nullptr || set->ys == nullptr || set->values[0] == nullptr ||
      set->values[1] == nullptr || set->values[2] == nullptr ||
      set->blockBuffer == nullptr) {
    FreeSampleArrays(set);
    return false;
  }
  return true;
}

void FreeSampleArrays(SampleSet* set) {
  free(set->xs);
  free(set->ys);
  set->xs = nullptr;
  set->ys = nullptr;
  for (double*& values : set->values) {
    free(values);
    values = nullptr;
  }
  free(set->blockBuffer);
  set->blockBuffer = nullptr;
}

void ResetForFile(SampleSet* set, FILE* file) {
  set->file = file;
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

// The nearest double to `text`, which holds `digits` decimal digits and then
// "e" and an exponent: from_chars rounds correctly; where the nearest
// double is infinity or 0 it reports that instead, and which one the size
// tells, the first digit standing at 10^(digits + exponent - 1).
double FromText(const char* text, const char* end, int64_t digits,
                int64_t exponent) {
  double value = 0;
  const std::from_chars_result r =
      std::from_chars(text, end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    return digits + exponent > 0 ? HUGE_VAL : 0.0;
  }
  return value;
}

}  // namespace

void LongDecimal::Start(uint64_t mantissa, int64_t exponent) {
  length_ = static_cast<int>(
      std::to_chars(digits_, digits_ + kMaxDigits, mantissa).ptr - digits_);
  exponent_ = exponent;
  sticky_ = false;
}

double LongDecimal::Value(int64_t written) const {
  char text[kMaxDigits + 32];
  memcpy(text, digits_, static_cast<size_t>(length_));
  int length = length_;
  int64_t exponent = exponent_ + written;
  if (sticky_) {
    text[length++] = '1';
    --exponent;
  }
  exponent = std::clamp<int64_t>(exponent, -kExponentLimit, kExponentLimit);
  text[length++] = 'e';
  char* end = std::to_chars(text + length, text + sizeof text, exponent).ptr;
  return FromText(text, end, length - 1, exponent);
}

double DecimalToDouble(uint64_t mantissa, int64_t exponent) {
  if (mantissa == 0) return 0.0;
  char text[64];
  char* p = std::to_chars(text, text + 20, mantissa).ptr;
  const int64_t digits = p - text;
  exponent = std::clamp<int64_t>(exponent, -kExponentLimit, kExponentLimit);
  *p++ = 'e';
  char* end = std::to_chars(p, text + sizeof text, exponent).ptr;
  return FromText(text, end, digits, exponent);
}

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kDefaultBlockSize = kReadBlockSize;
// How often the reader tells its progress, in bytes read.
constexpr int64_t kProgressBytes = int64_t{64} * 1024;
// The most bytes the parser looks ahead of its cursor (PeekAhead(2)).
constexpr size_t kLookahead = 2;
static_assert(kReadBlockSlack >= kLookahead + 1,
              "a block buffer holds the bytes kept from before, a block and a NUL");

bool ReadFailed(FILE* file) { return ferror(file) != 0; }

}  // namespace

bool ChooseMode(SampleSet* set) {
  FILE* file = set->file;
  int commas = 0;
  // Through the batch's block buffer where there is one; else in small
  // steps, as the stack holds no large buffer.
  char small[1024];
  char* const block = set->blockBuffer != nullptr ? set->blockBuffer : small;
  const size_t size =
      set->blockBuffer != nullptr ? kReadBlockSize : sizeof small;
  bool lineDone = false;
  while (!lineDone) {
    const size_t n = fread(block, 1, size, file);
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) {
      const char c = block[i];
      if (c == ',') {
        ++commas;
      } else if (c == '\n' || c == kCtrlZ) {
        lineDone = true;
        break;
      }
    }
  }
  if (ReadFailed(file)) return false;
  set->threeChannel = commas > 2;
  return fseek(file, 0, SEEK_SET) == 0;
}

namespace {

// The data file as the parser sees it: a block buffer that is refilled when
// parsing reaches its end. The buffer always holds a NUL byte just past its
// data, so that ParseCommonLine stops there without a bounds test of its
// own.
class BlockSource {
 public:
  // Reads through `buffer`, of blockSize + kReadBlockSlack bytes.
  BlockSource(FILE* file, size_t blockSize, char* buffer)
      : file_(file), blockSize_(blockSize), buffer_(buffer) {
    p_ = end_ = buffer_;
    *end_ = '\0';
  }

  // What ParseRecord needs (record_parser.h).
  char* cursor() const { return p_; }
  char* end() const { return end_; }
  void set_cursor(char* p) { p_ = p; }
  Span Fill(char* p);
  int64_t OffsetOf(const char* p) const {
    return bufferOffset_ + (p - buffer_);
  }

  bool failed() const { return failed_; }

  /// Moves past the next line feed. Returns false when the data ended
  /// first.
  bool SkipPastLineFeed() {
    for (;;) {
      if (void* lf = memchr(p_, '\n', static_cast<size_t>(end_ - p_))) {
        p_ = static_cast<char*>(lf) + 1;
        return true;
      }
      p_ = end_;
      if (!More()) return false;
    }
  }

  /// Moves past whitespace. Returns false at the end of the data.
  bool SkipSpace() {
    for (;;) {
      while (IsSpace(*p_)) ++p_;  // the NUL at the end stops it
      if (p_ < end_) return true;
      if (!More()) return false;
    }
  }

  /// Moves past a UTF-8 byte-order mark at the cursor.
  void SkipByteOrderMark() {
    while (end_ - p_ < 3 && More()) {
    }
    if (end_ - p_ >= 3 && memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
  }

 private:
  // Fill from the cursor on. Returns false when nothing more came.
  bool More() {
    const ptrdiff_t kept = end_ - p_;
    Fill(p_);
    return end_ - p_ > kept;
  }

  FILE* file_;
  size_t blockSize_;
  char* buffer_;
  char* p_;    // the cursor
  char* end_;  // the end of the data in the buffer
  int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  bool eof_ = false;          // nothing more comes from the file
  bool failed_ = false;       // the stream reported a read error
};

Span BlockSource::Fill(char* p) {
  if (eof_) return {p, end_};
  char* const begin = buffer_;
  const size_t keep = static_cast<size_t>(end_ - p);  // at most the lookahead
  memmove(begin, p, keep);
  bufferOffset_ += p - begin;
  p_ = begin;
  end_ = begin + keep;
  const size_t n = fread(end_, 1, blockSize_, file_);
  if (n == 0) {
    eof_ = true;
    failed_ = ReadFailed(file_);
  } else if (char* stop = static_cast<char*>(memchr(end_, kCtrlZ, n))) {
    end_ = stop;
    eof_ = true;
  } else {
    end_ += n;
  }
  *end_ = '\0';
  return {p_, end_};
}

// The line of a file offset, counted afresh from the start of the file. It
// is needed only for the first dropped line, so the clean path pays nothing.
int64_t LineOfOffset(FILE* file, int64_t offset) {
  if (fseek(file, 0, SEEK_SET) != 0) return 0;
  int64_t line = 1;
  int64_t done = 0;
  std::vector<char> block(size_t{64} * 1024);
  while (done < offset) {
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(offset - done, static_cast<int64_t>(block.size())));
    const size_t n = fread(block.data(), 1, want, file);
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) line += block[i] == '\n';
    done += static_cast<int64_t>(n);
  }
  return line;
}

// Reads the records of `source` into the arrays of `set` and sets its
// bounds, count and drop notes (the offset of the first drop in
// *firstDropOffset, -1 when none). Tells `progress` (when not null) how far
// it has come about every kProgressBytes.
template <int kValueCount>
void ReadRecords(BlockSource& source, SampleSet* set, ReadProgress* progress,
                 int64_t* firstDropOffset) {
  int32_t* xs = set->xs;
  int32_t* ys = set->ys;
  double* v0 = set->values[0];
  double* v1 = set->values[1];
  double* v2 = set->values[2];
  SampleBounds bounds;
  int32_t i = 0;
  Fields fields;
  int64_t nextReport = 0;

  auto keep = [&] {
    xs[i] = fields.x;
    ys[i] = fields.y;
    v0[i] = fields.v[0];
    if (kValueCount == 3) {
      v1[i] = fields.v[1];
      v2[i] = fields.v[2];
    }
    bounds.Add(fields.x, fields.y, fields.v[0], i == 0);
    ++i;
  };

  while (i < kSampleCapacity) {
    // Lines of the common shape first; the general parser takes the line
    // where they stop.
    char* p = source.cursor();
    while (i < kSampleCapacity) {
      char* const next = const_cast<char*>(ParseCommonLine<kValueCount>(p, &fields));
      if (next == nullptr) break;
      p = next;
      keep();
    }
    source.set_cursor(p);
    if (i == kSampleCapacity) break;
    // Where the common shape stops: at a block's end, or at a line of
    // another shape.
    if (progress != nullptr && source.OffsetOf(p) >= nextReport) {
      nextReport = source.OffsetOf(p) + kProgressBytes;
      progress->ReaderAt(i, source.OffsetOf(p));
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
      }
      set->gridTextSeen |= why == DropReason::kNoComma ||
                           why == DropReason::kCoordinateFraction;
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

bool ReadSamples(SampleSet* set) {
  return ReadSamples(set, kDefaultBlockSize, nullptr);
}

bool ReadSamples(SampleSet* set, size_t blockSize, ReadProgress* progress) {
  if (blockSize == 0) blockSize = kDefaultBlockSize;
  // The batch's block buffer serves every file, so that its pages are
  // paid for once; other sizes (tests) get a buffer of their own.
  std::vector<char> own;
  char* buffer = set->blockBuffer;
  if (buffer == nullptr || blockSize != kDefaultBlockSize) {
    own.resize(blockSize + kReadBlockSlack);
    buffer = own.data();
  }
  BlockSource source(set->file, blockSize, buffer);
  // A UTF-8 byte-order mark is not part of the data.
  source.SkipByteOrderMark();

  int64_t firstDropOffset = -1;
  if (set->threeChannel) {
    ReadRecords<3>(source, set, progress, &firstDropOffset);
  } else {
    ReadRecords<1>(source, set, progress, &firstDropOffset);
  }
  // Anything but whitespace after the last record the capacity allowed
  // means records were left unread.
  if (set->count == kSampleCapacity) set->moreRecords = source.SkipSpace();
  if (source.failed()) return false;
  if (firstDropOffset >= 0) {
    set->firstDroppedLine = LineOfOffset(set->file, firstDropOffset);
  }
  return true;
}

}  // namespace plotmere
