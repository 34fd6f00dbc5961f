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

// What a reading found besides the records themselves.
struct Tally {
  SampleBounds bounds;
  int32_t count = 0;  // records, from the arrays' first entry
  int64_t droppedLines = 0;
  int64_t firstDropOffset = -1;  // -1: none dropped
  int64_t firstDroppedLine = 0;  // set only where the source counts lines
  DropReason firstDropReason = DropReason::kNone;
  bool gridTextSeen = false;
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
