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

#include <vector>

#include "engine/reading/sample_set.h"

namespace plotmere {

/// A piece of the data in a buffer: [p, end), with a NUL byte at *end.
struct Span {
  char* p;
  char* end;
};

class BlockSource {
 public:
  /// Reads `file` (binary mode) `blockSize` bytes at a time (0: kReadBlockSize)
  /// through `shared`, a buffer of kReadBlockSize + kReadBlockSlack bytes
  /// (SampleSet::blockBuffer), when there is one and the block size is
  /// kReadBlockSize; else through a buffer of its own.
  /// Throws std::bad_alloc when its own buffer cannot be had.
  BlockSource(FILE* file, size_t blockSize, char* shared);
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
  int64_t OffsetOf(const char* p) const { return bufferOffset_ + (p - buffer_); }

  /// True once the file gave all it has (or a Ctrl-Z byte came).
  bool ended() const { return ended_; }
  /// True when the stream reported a read error.
  bool failed() const { return failed_; }

  /// Moves past a UTF-8 byte-order mark at the cursor.
  void SkipByteOrderMark();

  /// Moves past the next `a` or `b` (pass the same byte twice for one).
  /// Returns the byte it moved past, or '\0' when the data ended first (the
  /// cursor then stands at the end).
  char SkipPastEither(char a, char b);

 private:
  FILE* file_;
  size_t blockSize_;
  std::vector<char> own_;  // the buffer, when not the shared one
  char* buffer_;
  char* p_;                   // the cursor
  char* end_;                 // the end of the data in the buffer
  int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  bool ended_ = false;        // nothing more comes from the file
  bool failed_ = false;       // the stream reported a read error
};

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_BLOCK_SOURCE_H_
