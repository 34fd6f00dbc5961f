// A data file as both readers see it: a block buffer that is refilled as
// parsing moves on, read the way Windows text mode reads a file on every
// system: a Ctrl-Z byte ends the data. A UTF-8 byte-order mark at the start
// can be skipped. Where a line ends is each grammar's own business (the
// strict reader's lines end at LF, grid text's at a CR too): the source only
// finds the next of the bytes it is given.
//
// The buffer always holds a NUL byte just past its data, so that a parser
// scanning the buffer stops there without a bounds test of its own.
#ifndef PLOTMERE_ENGINE_READING_BLOCK_SOURCE_H_
#define PLOTMERE_ENGINE_READING_BLOCK_SOURCE_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>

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
      own_.reset(new char[blockSize_ + kReadBlockSlack]);
      data_ = own_.get();
    }
  }
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;

  size_t blockSize() const { return blockSize_; }
  /// blockSize() + kReadBlockSlack bytes.
  char* data() { return data_; }

 private:
  size_t blockSize_;
  std::unique_ptr<char[]> own_;
  char* data_;
};

class BlockSource {
 public:
  /// Reads `file` (binary mode) `buffer.blockSize()` bytes at a time through
  /// `buffer`.
  BlockSource(FILE* file, BlockBuffer& buffer);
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
  /// True when the stream reported a read error.
  bool failed() const { return failed_; }

  /// Moves past a UTF-8 byte-order mark at the cursor.
  void SkipByteOrderMark();

  /// Reads no byte at or after file offset `limit` until LiftLimit: the data
  /// seems to end there. The reader of a file's first part stops so at the
  /// start of the second.
  void SetLimit(int64_t limit) { limit_ = limit; }
  /// True when the data ended at the limit, not at the file's end or a
  /// Ctrl-Z byte.
  bool endedAtLimit() const { return endedAtLimit_; }
  /// Reads on past the limit, from where it stood.
  void LiftLimit() {
    limit_ = INT64_MAX;
    if (endedAtLimit_) ended_ = false;
    endedAtLimit_ = false;
  }
  /// Empties the buffer and goes on from file offset `offset`. Returns false
  /// when the stream cannot go there.
  bool Restart(int64_t offset);

  /// Moves past the next `a` or `b` (pass the same byte twice for one).
  /// Returns the byte it moved past, or '\0' when the data ended first (the
  /// cursor then stands at the end).
  char SkipPastEither(char a, char b);

 private:
  // Ends the data, as Windows text mode reads a file.
  static constexpr char kCtrlZ = 0x1A;

  FILE* file_;
  size_t blockSize_;
  char* buffer_;
  char* p_;                    // the cursor
  char* end_;                  // the end of the data in the buffer
  int64_t bufferOffset_ = 0;   // file offset of buffer_[0]
  bool ended_ = false;         // nothing more comes from the file
  bool failed_ = false;        // the stream reported a read error
  int64_t limit_ = INT64_MAX;  // no byte at or after this offset is read
  bool endedAtLimit_ = false;  // ended_ because of limit_
};

// Defined here: the strict reader's loops call them (record_parser.h), and
// may inline them there.

inline BlockSource::BlockSource(FILE* file, BlockBuffer& buffer)
    : file_(file), blockSize_(buffer.blockSize()), buffer_(buffer.data()) {
  p_ = end_ = buffer_;
  *end_ = '\0';
}

inline Span BlockSource::Fill(char* p) {
  if (ended_) return {p, end_};
  const size_t keep = static_cast<size_t>(end_ - p);  // at most kMaxKeptBytes
  memmove(buffer_, p, keep);
  bufferOffset_ += p - buffer_;
  p_ = buffer_;
  end_ = buffer_ + keep;
  // The bytes before the limit, when it is near.
  size_t want = blockSize_;
  const int64_t room = limit_ - OffsetOf(end_);
  if (room < static_cast<int64_t>(want)) {
    want = room > 0 ? static_cast<size_t>(room) : 0;
  }
  const size_t n = want == 0 ? 0 : fread(end_, 1, want, file_);
  if (n == 0) {
    ended_ = true;
    endedAtLimit_ = want == 0;
    failed_ = ferror(file_) != 0;
  } else if (char* stop = static_cast<char*>(memchr(end_, kCtrlZ, n))) {
    end_ = stop;
    ended_ = true;
  } else {
    end_ += n;
  }
  *end_ = '\0';
  return {p_, end_};
}

inline bool BlockSource::Restart(int64_t offset) {
  p_ = end_ = buffer_;
  *end_ = '\0';
  bufferOffset_ = offset;
  ended_ = false;
  endedAtLimit_ = false;
  // fseek takes a long, 32 bits on Windows: offsets beyond go in steps.
  if (fseek(file_, 0, SEEK_SET) != 0) return false;
  for (int64_t left = offset; left > 0;) {
    const long step = static_cast<long>(std::min<int64_t>(left, 1L << 30));
    if (fseek(file_, step, SEEK_CUR) != 0) return false;
    left -= step;
  }
  return true;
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
