// The lines of grid text as the reader takes them: through the block source
// (block_source.h), ending at LF, CR LF or a lone CR.
#ifndef PLOTMERE_ENGINE_READING_LINE_READER_H_
#define PLOTMERE_ENGINE_READING_LINE_READER_H_

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string_view>

#include "engine/reading/block_source.h"

namespace plotmere {

/// A line this long without its end is no record of grid text; it is
/// dropped unread. The block source keeps at most this much of a block.
inline constexpr size_t kMaxLineLength = kMaxKeptBytes;

/// The lines of a data file, read through the block source: a line ends at
/// LF, CR LF or a lone CR (classic Mac OS text). A UTF-8 byte-order mark at
/// the start is skipped. The next LF and the next CR are each searched for
/// once per block, not once per line, so that a file of one kind of line
/// end is not scanned over and over for the other.
class LineReader {
 public:
  LineReader(ByteStream& input, size_t blockSize, char* sharedBuffer)
      : buffer_(blockSize, sharedBuffer), source_(input, buffer_) {}

  /// A reader of data that starts at a line start inside a file (a later
  /// part of a file read in parts): no byte-order mark is skipped there.
  struct InsideFile {};
  LineReader(ByteStream& input, size_t blockSize, char* sharedBuffer,
             InsideFile)
      : buffer_(blockSize, sharedBuffer),
        source_(input, buffer_),
        started_(true) {}

  /// The next line, without its line end. A line longer than
  /// kMaxLineLength is skipped and given as empty with *tooLong set.
  /// Returns false at the end of the data.
  bool Next(std::string_view* line, bool* tooLong) {
    *tooLong = false;
    if (!started_) {
      started_ = true;
      source_.SkipByteOrderMark();
    }
    SkipLineFeedAfterCr();
    start_ = offset();
    for (;;) {
      char* const begin = source_.cursor();
      char* const stop = NextLineEnd();
      if (stop < source_.end()) {
        *line = std::string_view(begin, static_cast<size_t>(stop - begin));
        EndLineAt(stop);
        return true;
      }
      if (source_.ended()) {
        if (begin == source_.end()) return false;
        *line = std::string_view(begin, static_cast<size_t>(stop - begin));
        source_.set_cursor(source_.end());
        ++number_;
        return true;
      }
      if (static_cast<size_t>(source_.end() - begin) >= kMaxLineLength) {
        ++number_;
        *tooLong = true;
        *line = std::string_view();
        atValid_ = false;
        afterCr_ = source_.SkipPastEither('\n', '\r') == '\r';
        return true;
      }
      Refill();
    }
  }

  /// The number of the line Next gave last, from 1.
  int64_t lineNumber() const { return number_; }
  /// The offset in the data where the line Next gave last began (when it
  /// gave one).
  int64_t lineStart() const { return start_; }
  /// The offset in the data where the next line begins.
  int64_t offset() const { return source_.OffsetOf(source_.cursor()); }
  bool failed() const { return source_.failed(); }

 private:
  // Where the next c at or after the cursor is, or the end of the data when
  // there is none; *at keeps the answer for the lines after.
  char* Find(char c, char** at) {
    char* const p = source_.cursor();
    if (!atValid_ || *at < p) {
      void* hit = memchr(p, c, static_cast<size_t>(source_.end() - p));
      *at = hit == nullptr ? source_.end() : static_cast<char*>(hit);
    }
    return *at;
  }

  char* NextLineEnd() {
    char* const lf = Find('\n', &lf_);
    char* const cr = Find('\r', &cr_);
    atValid_ = true;
    return std::min(lf, cr);
  }

  // Ends the line at the line end at `stop`: an LF, or a CR with or without
  // an LF after it (which may come only with the next block).
  void EndLineAt(char* stop) {
    ++number_;
    source_.set_cursor(stop + 1);
    afterCr_ = *stop == '\r';
  }

  void SkipLineFeedAfterCr() {
    if (!afterCr_) return;
    afterCr_ = false;
    if (source_.cursor() == source_.end()) Refill();
    char* const p = source_.cursor();
    if (p < source_.end() && *p == '\n') source_.set_cursor(p + 1);
  }

  // Keeps the bytes from the cursor on and reads more after them.
  void Refill() {
    atValid_ = false;  // the line ends found move, and new bytes come
    source_.More();
  }

  BlockBuffer buffer_;
  BlockSource source_;
  // The next LF and CR at or after the cursor (the end of the data: none
  // before it), valid while atValid_ and no refill came between.
  char* lf_ = nullptr;
  char* cr_ = nullptr;
  bool atValid_ = false;
  bool afterCr_ = false;  // the last line ended at a CR: an LF may follow
  bool started_ = false;
  int64_t number_ = 0;
  int64_t start_ = 0;
};

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_LINE_READER_H_
