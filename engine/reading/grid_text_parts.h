// Grid text read in parts on two cores: a large plain file is split at line
// starts into parts of a few MiB. This thread reads from the start as the
// one-thread reader does, part after part; a helper thread reads parts from
// the last one backwards, each through an opening of the file of its own,
// its blocks ending where the one-thread reader's end, into a gatherer of
// its own (line_gatherer.h). Where the two meet, this thread joins the
// helper's parts in order. Joined, they give exactly what
// the one-thread reader gives: the records in file order, coordinates
// numbered by their first appearance in the whole file, the notes, the
// faults and their lines. Where a join could not be exact (the layout not
// found before the first split, the capacity reached in a later part, a
// line too long, a read error, too many coordinates together) the work from
// that part on is dropped and the rest read on this thread.
#ifndef PLOTMERE_ENGINE_READING_GRID_TEXT_PARTS_H_
#define PLOTMERE_ENGINE_READING_GRID_TEXT_PARTS_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/reading/line_gatherer.h"
#include "engine/reading/line_reader.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

/// A file smaller than this is read on one thread: a second thread would
/// save less than it costs.
constexpr int64_t kSplitMinBytes = int64_t{4} << 20;

/// The most parts a file is read in: where the two threads meet, one waits
/// for the other to finish a part.
constexpr int64_t kMostParts = 64;

/// How often the reading in parts tells its progress, in bytes read.
constexpr int64_t kPartProgressBytes = int64_t{64} * 1024;

/// Where a file read in parts is split.
struct SplitReading {
  /// The later parts start at the first line start at or after each of
  /// these offsets (at least 1, ascending; a start that is no later than
  /// the one before is left out). None: the file is read in one part.
  std::vector<int64_t> nears;
  /// When not null, told whether the parts were read apart and joined
  /// (false: the file, or the rest of it from some part on, was read on
  /// one thread).
  bool* joined = nullptr;
  /// For tests: the first part keeps to its bounds, however soon it is
  /// read, and the helper thread reads every later part.
  bool firstPartFixed = false;
};

/// The split for reading a plain file of `bytes` bytes: in parts of a few
/// MiB, at most kMostParts, when it has at least kSplitMinBytes and this
/// process may use two cores or more; else none.
SplitReading SplitForCores(int64_t bytes);

/// The first line start at or after `near` (>= 1) of the bytes of `file`
/// from its offset 0: the offset after an LF, or after a CR not followed by
/// an LF; looked for within kMaxLineLength bytes. Returns -1 when there is
/// none there (or the file cannot be read), or it is the end of the file.
int64_t FindLineStart(FILE* file, int64_t near);

/// A line read and not yet taken.
struct PendingLine {
  bool have = false;
  std::string_view line;  // valid until the reader reads on
  bool tooLong = false;
};

/// Where a reader's lines stand in the file: its line 1 is line
/// lineOffset + 1, its byte 0 the file's byteOffset.
struct LineNumbering {
  int64_t lineOffset = 0;
  int64_t byteOffset = 0;
  int64_t progressBytes = kPartProgressBytes;
};

/// The one-thread reading: takes the lines of `reader` into `gatherer`,
/// from `pending` (when it holds a line) on, until the data ends or the
/// gatherer stops, telling `progress` (when not null) how far it has come
/// about every numbering.progressBytes bytes.
void ReadLines(const PendingLine& pending, const LineNumbering& numbering,
               ReadProgress* progress, LineReader* reader,
               LineGatherer* gatherer);

/// How a reading in parts ended.
enum class PartsOutcome {
  kOver,        ///< all is read: the data ended, the gatherer stopped
  kCannotRead,  ///< a read error in the rest of the file
  kReadOn,      ///< the rest is to be read on this thread from *pending on
};

/// Reads the lines of `reader` (at the start of the data) into `gatherer`
/// part after part, while a helper thread reads the later parts from the
/// last backwards into gatherers of their own, and joins the helper's parts
/// in order where the two meet. Every part is read from `input`, the data
/// file's own stream, by position (RangeStream): never from another opening
/// of the file, which a file put in its place meanwhile could answer. Where
/// `input` is no plain file read from its first byte, there are no parts:
/// kReadOn with nothing read. Tells `progress` (when not null) now and
/// then the records in the set's arrays and about how far the reading has
/// come.
PartsOutcome ReadInParts(const SplitReading& split, ByteStream* input,
                         size_t blockSize, ReadProgress* progress,
                         LineReader* reader, LineGatherer* gatherer,
                         PendingLine* pending);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_GRID_TEXT_PARTS_H_
