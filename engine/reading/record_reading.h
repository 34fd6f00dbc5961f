// The strict reader's loop as reading a file in one part and in two parts
// share it: where records go, what a reading found besides them, and how it
// stopped. Internal to the engine: included by sample_reader.cc and
// two_part_reading.cc.
#ifndef PLOTMERE_ENGINE_READING_RECORD_READING_H_
#define PLOTMERE_ENGINE_READING_RECORD_READING_H_

#include <stddef.h>
#include <stdint.h>

#include "engine/reading/block_source.h"
#include "engine/reading/record_parser.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

// The block source with the strict reader's two skips, under a type of the
// strict reader's own: the parser's templates (record_parser.h) instantiated
// for it are then sample_reader.cc's alone, and GCC inlines them into the
// reader's loop. Instantiated for BlockSource itself they stayed a call per
// record: 4% more instructions on the spaced benchmark set (callgrind).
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

// Where records go: the arrays of a set from some entry on, and how many
// entries there are from there.
struct RecordArrays {
  int32_t* xs;
  int32_t* ys;
  double* values;        // single-value mode
  uint8_t* channels[3];  // three-channel mode
  int32_t capacity;
};

// The arrays `arrays` from `offset` entries on (before their first when
// negative), `capacity` entries long.
inline RecordArrays ShiftedArrays(const RecordArrays& arrays, ptrdiff_t offset,
                                  int32_t capacity) {
  return {arrays.xs + offset,
          arrays.ys + offset,
          arrays.values + offset,
          {arrays.channels[0] + offset, arrays.channels[1] + offset,
           arrays.channels[2] + offset},
          capacity};
}

// The arrays of `set` from entry `first` on.
inline RecordArrays ArraysFrom(const SampleSet& set, int32_t first) {
  const RecordArrays all = {set.xs,
                            set.ys,
                            set.values,
                            {set.channels[0], set.channels[1], set.channels[2]},
                            set.capacity};
  return ShiftedArrays(all, first, set.capacity - first);
}

// Whether records, taken in file order, walk the pixels of their picture
// one after another, row after row: each record on the same row as the one
// before and one column on, or on the next row's first column after a row's
// last. The rows' first and last columns are learnt from the first step to
// a new row (the row before may have begun within itself: a part of a file
// that starts in mid-row). A walk of a part of a file can be joined to the
// walk of the part after it. The record before the first is given as one
// that no step can follow, so that the first goes the slow way.
class RasterWalk {
 public:
  bool holds() const { return holds_; }

  // Whether a walk that holds steps from pixel to pixel of a picture whose
  // rows run from column `minX` over `width` columns: its rows are the
  // picture's, or it is one row.
  bool FitsRows(int64_t minX, int64_t width) const {
    return !rowsKnown() || (rowStart_ == minX && rowEnd_ == minX + width);
  }

  // Takes in the next record. Only while the walk holds. A record that
  // ends the walk leaves the rest of it as it was, so that Place still
  // tells where the records before it lie.
  inline void Take(int32_t x, int32_t y) { Step(x, y); }

  // Writes the coordinates of the first `n` records taken in (all of them,
  // or all before the one that ended the walk) into xs[0 ... n) and
  // ys[0 ... n): while the walk holds, the reader keeps no coordinates of
  // its own.
  void Place(int32_t* xs, int32_t* ys, int32_t n) const {
    int64_t x = firstX_;
    int64_t y = firstY_;
    // Until the rows are known, the records are one row.
    const int64_t rowEnd = rowsKnown() ? rowEnd_ : INT64_MAX;
    for (int32_t i = 0; i < n; ++i) {
      xs[i] = static_cast<int32_t>(x);
      ys[i] = static_cast<int32_t>(y);
      if (++x == rowEnd) {
        x = rowStart_;
        ++y;
      }
    }
  }

  // Takes in the walk of the records that follow this one's.
  void Join(const RasterWalk& later) {
    if (!later.any_) return;
    if (!any_) {
      *this = later;
      return;
    }
    if (!holds_ || !later.holds_) {
      holds_ = false;
      return;
    }
    // Its first record must be a step on from this walk's last.
    Step(later.firstX_, later.firstY_);
    if (!holds_) return;
    if (later.rowsKnown()) {
      // Its rows must be this walk's; where this walk is still one row,
      // that row must lie within them.
      if (rowsKnown() ? rowStart_ != later.rowStart_ || rowEnd_ != later.rowEnd_
                      : firstX_ < later.rowStart_) {
        holds_ = false;
        return;
      }
      rowStart_ = later.rowStart_;
      rowEnd_ = later.rowEnd_;
    } else if (later.lastX_ >= rowEnd_) {
      holds_ = false;  // its one row runs past this walk's rows
      return;
    }
    lastX_ = later.lastX_;
    lastY_ = later.lastY_;
  }

 private:
  static constexpr int64_t kUnknown = INT64_MAX;

  bool rowsKnown() const { return rowEnd_ != kUnknown; }

  // The next record: one column on in the same row the quick way, any
  // other through Turn.
  inline void Step(int64_t x, int64_t y) {
    if (y == lastY_ && x == lastX_ + 1 && x < rowEnd_) {
      lastX_ = x;
      return;
    }
    Turn(x, y);
  }

  // A record that is not one column on in the same row: the walk's first,
  // a step to the next row, or the end of the walk.
  void Turn(int64_t x, int64_t y) {
    if (!any_) {
      any_ = true;
      firstX_ = lastX_ = x;
      firstY_ = lastY_ = y;
      return;
    }
    const bool nextRow = y == lastY_ + 1;
    if (nextRow && rowsKnown() && lastX_ == rowEnd_ - 1 && x == rowStart_) {
      lastX_ = x;
      lastY_ = y;
      return;
    }
    // The first step to a new row: the row so far, from firstX to lastX,
    // ends where its rows end and begins at or after where they begin.
    if (nextRow && !rowsKnown() && x <= firstX_) {
      rowStart_ = x;
      rowEnd_ = lastX_ + 1;
      lastX_ = x;
      lastY_ = y;
      return;
    }
    holds_ = false;
  }

  bool holds_ = true;
  bool any_ = false;
  int64_t firstX_ = 0, firstY_ = 0;
  // In 64 bits, so that one column or row on from the last never wraps.
  int64_t lastX_ = 0, lastY_ = INT64_MIN;
  int64_t rowStart_ = 0, rowEnd_ = kUnknown;
};

// What a reading found besides the records themselves.
struct Tally {
  SampleBounds bounds;
  int32_t count = 0;  // records, from the arrays' first entry
  int64_t droppedLines = 0;
  int64_t firstDropOffset = -1;  // -1: none dropped
  int64_t firstDroppedLine = 0;  // set only where the source counts lines
  DropReason firstDropReason = DropReason::kNone;
  bool gridTextSeen = false;
  RasterWalk walk;  // of the records kept
};

// How a reading stopped.
enum class Stop {
  kFull,   // the arrays are full; the cursor is just past the last record
  kEnd,    // the data ended (at a limit: whitespace up to it)
  kSpans,  // a record ran into the stream's limit: *resumeAt is its start
};

// Reads the records of `source` into `arrays` from entry tally->count on
// (single-value or three-channel) and takes their bounds and drops into
// *tally. `countingLines`: the source counts line feeds (a stream read
// once), and the first dropped line is set as it goes by. `limit`: the file
// offset where the stream stops short of the file's end (INT64_MAX: none);
// a record that runs into it stops the reading with kSpans and *resumeAt
// the offset where that record began (its leading whitespace included).
// Tells `progress` (when not null) how far it has come about every 64 KiB.
Stop ReadRecordsOfMode(bool threeChannel, bool countingLines, int64_t limit,
                       RecordSource& source, const RecordArrays& arrays,
                       Tally* tally, ReadProgress* progress, int64_t* resumeAt);

// True when the data of `source` ended exactly at file offset `limit`: at
// neither a Ctrl-Z byte before it nor a fault.
inline bool EndedAtLimit(const RecordSource& source, int64_t limit) {
  return source.ended() && !source.failed() &&
         source.OffsetOf(source.end()) == limit;
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_RECORD_READING_H_
