// A data file as both readers see it: a block buffer that is refilled as
// parsing moves on, read the way Windows text mode reads a file on every
// system: a Ctrl-Z byte ends the data. A UTF-8 byte-order mark at the start
// can be skipped. Where a line ends is each grammar's own business (the
// strict reader's lines end at LF, grid text's at a CR too): the source only
// finds the next of the bytes it is given.
//
// The buffer always holds a NUL byte just past its data, so that a parser
// scanning the buffer stops there without a bounds test of its own. It is
// refilled from a ByteStream (byte_stream.h): a plain file, standard input
// or a gzip stream; one call per block, never per byte.
#ifndef PLOTMERE_ENGINE_READING_BLOCK_SOURCE_H_
#define PLOTMERE_ENGINE_READING_BLOCK_SOURCE_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "engine/reading/byte_stream.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

/// A piece of the data in a buffer: [p, end), with a NUL byte at *end.
struct Span {
  char* p;
  char* end;
};

/// The buffer a BlockSource reads through: the batch's block buffer
/// (SampleSet::blockBuffer, kReadBlockSize + kReadBlockSlack bytes) when
/// there is one and the block size is kReadBlockSize, so that its pages are
/// paid for once; else one of its own.
class BlockBuffer {
 public:
  /// Blocks of `blockSize` bytes (0: kReadBlockSize). Throws std::bad_alloc
  /// when a buffer of its own cannot be had.
  BlockBuffer(size_t blockSize, char* shared)
      : blockSize_(blockSize == 0 ? kReadBlockSize : blockSize) {
    if (shared != nullptr && blockSize_ == kReadBlockSize) {
      data_ = shared;
    } else {
      own_.resize(blockSize_ + kReadBlockSlack);
      data_ = own_.data();
    }
  }
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;

  /// Blocks of `blockSize` bytes (at least 1) through `region`, blockSize +
  /// kReadBlockSlack bytes that the caller owns.
  static BlockBuffer Over(char* region, size_t blockSize) {
    return BlockBuffer(region, blockSize);
  }

  size_t blockSize() const { return blockSize_; }
  /// blockSize() + kReadBlockSlack bytes.
  char* data() { return data_; }

 private:
  BlockBuffer(char* region, size_t blockSize)
      : blockSize_(blockSize), data_(region) {}

  size_t blockSize_;
  std::vector<char> own_;
  char* data_;
};

class BlockSource {
 public:
  /// Reads `input` `buffer.blockSize()` bytes at a time through `buffer`.
  BlockSource(ByteStream& input, BlockBuffer& buffer);
  BlockSource(const BlockSource&) = delete;
  BlockSource& operator=(const BlockSource&) = delete;

  /// Where parsing stands in the buffer.
  char* cursor() const { return p_; }
  /// The end of the data in the buffer (a NUL byte stands there).
  char* end() const { return end_; }
  void set_cursor(char* p) { p_ = p; }

  /// Keeps the bytes from `p` on (at most kMaxKeptBytes) at the start of the
  /// buffer, appends the next block after them and puts the cursor on the
  /// first kept byte. Returns where the data now is: p == end when nothing
  /// more came.
  Span Fill(char* p);

  /// Fill from the cursor on. Returns false when nothing more came.
  bool More();

  /// The file offset of a byte of the buffer.
  int64_t OffsetOf(const char* p) const {
    return bufferOffset_ + (p - buffer_);
  }

  /// True once the file gave all it has (or a Ctrl-Z byte came).
  bool ended() const { return ended_; }
  /// True when the stream reported a fault (input().fault() says which).
  bool failed() const { return failed_; }

  ByteStream& input() const { return *input_; }

  /// From now on counts the line feeds that go by, so that LineAt can tell
  /// the line of a byte of a stream that cannot be read again. Call before
  /// the first Fill.
  void CountLineFeeds() { counting_ = true; }

  /// The line (from 1) of the byte `p` of the buffer: 1 + the line feeds
  /// before it. REQUIRES: CountLineFeeds; `p` at or after every byte asked
  /// for before.
  int64_t LineAt(const char* p) {
    CountUpTo(p);
    return 1 + lineFeeds_;
  }

  /// Moves past a UTF-8 byte-order mark at the cursor.
  void SkipByteOrderMark();

  /// Empties the buffer and takes the next byte the stream gives for file
  /// offset `offset`: the caller has moved the stream there. The data is no
  /// longer ended (nor failed) until the stream says so again.
  /// REQUIRES: line feeds are not counted (CountLineFeeds).
  void Restart(int64_t offset) {
    p_ = end_ = buffer_;
    *end_ = '\0';
    bufferOffset_ = offset;
    ended_ = false;
    failed_ = false;
  }

  /// Moves past the next `a` or `b` (pass the same byte twice for one).
  /// Returns the byte it moved past, or '\0' when the data ended first (the
  /// cursor then stands at the end).
  char SkipPastEither(char a, char b);

 private:
  // Ends the data, as Windows text mode reads a file.
  static constexpr char kCtrlZ = 0x1A;

  // Counts the line feeds from where counting stands up to `p`.
  void CountUpTo(const char* p) {
    const int64_t at = OffsetOf(p);
    if (at <= countedTo_) return;
    const char* from = buffer_ + (countedTo_ - bufferOffset_);
    lineFeeds_ += std::count(from, p, '\n');
    countedTo_ = at;
  }

  ByteStream* input_;
  size_t blockSize_;
  char* buffer_;
  char* p_;                   // the cursor
  char* end_;                 // the end of the data in the buffer
  int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  bool ended_ = false;        // nothing more comes from the file
  bool failed_ = false;       // the stream reported a fault
  bool counting_ = false;     // line feeds are counted (CountLineFeeds)
  int64_t countedTo_ = 0;     // the offset up to which they are
  int64_t lineFeeds_ = 0;     // line feeds before countedTo_
};

// Defined here: the strict reader's loops call them (record_parser.h), and
// may inline them there.

inline BlockSource::BlockSource(ByteStream& input, BlockBuffer& buffer)
    : input_(&input), blockSize_(buffer.blockSize()), buffer_(buffer.data()) {
  p_ = end_ = buffer_;
  *end_ = '\0';
}

inline Span BlockSource::Fill(char* p) {
  if (ended_) return {p, end_};
  // The bytes before p go: their line feeds are counted first.
  if (counting_) CountUpTo(p);
  const size_t keep = static_cast<size_t>(end_ - p);  // at most kMaxKeptBytes
  memmove(buffer_, p, keep);
  bufferOffset_ += p - buffer_;
  p_ = buffer_;
  end_ = buffer_ + keep;
  const size_t n = input_->Read(end_, blockSize_);
  if (n == 0) {
    ended_ = true;
    failed_ = input_->fault() != StreamFault::kNone;
  } else if (char* stop = static_cast<char*>(memchr(end_, kCtrlZ, n))) {
    end_ = stop;
    ended_ = true;
  } else {
    end_ += n;
  }
  *end_ = '\0';
  return {p_, end_};
}

inline bool BlockSource::More() {
  const ptrdiff_t kept = end_ - p_;
  Fill(p_);
  return end_ - p_ > kept;
}

inline void BlockSource::SkipByteOrderMark() {
  while (end_ - p_ < 3 && More()) {
  }
  if (end_ - p_ >= 3 && memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
}

inline char BlockSource::SkipPastEither(char a, char b) {
  for (;;) {
    const size_t n = static_cast<size_t>(end_ - p_);
    auto* at = static_cast<char*>(memchr(p_, a, n));
    if (b != a) {
      auto* other = static_cast<char*>(memchr(p_, b, n));
      if (at == nullptr || (other != nullptr && other < at)) at = other;
    }
    if (at != nullptr) {
      p_ = at + 1;
      return *at;
    }
    p_ = end_;
    if (!More()) return '\0';
  }
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_BLOCK_SOURCE_H_
