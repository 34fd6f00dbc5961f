// The strict reader's loop as the one-part and the two-part readings share
// it: where records go, what a reading found besides them, and how it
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

inline RecordArrays ArraysFrom(const SampleSet& set, int32_t first) {
  return {set.xs + first,
          set.ys + first,
          set.values[0] + first,
          {set.channels[0] + first, set.channels[1] + first,
           set.channels[2] + first},
          set.capacity - first};
}

// What a reading found besides the records themselves.
struct Tally {
  SampleBounds bounds;
  int32_t count = 0;
  int64_t droppedLines = 0;
  int64_t firstDropOffset = -1;
  DropReason firstDropReason = DropReason::kNone;
  bool gridTextSeen = false;
};

// How ReadRecords stopped.
enum class Stop {
  kFull,   // the arrays are full; the cursor is just past the last record
  kEnd,    // the data ended (at the source's limit: whitespace up to it)
  kSpans,  // a record ran into the source's limit: *resumeAt is its start
};

/// Reads the records of `source` into `arrays` from entry tally->count on
/// (single-value or three-channel), and takes their bounds and drops into
/// *tally. Tells `progress` (when not null) how far it has come about every
/// 64 KiB. With kSpans, *resumeAt is the offset the record that ran into
/// the source's limit began at (its leading whitespace included).
Stop ReadRecordsOfMode(bool threeChannel, RecordSource& source,
                       const RecordArrays& arrays, Tally* tally,
                       ReadProgress* progress, int64_t* resumeAt);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_RECORD_READING_H_
