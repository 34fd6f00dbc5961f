// Grid text read in two parts at once, one per core: a large plain file is
// split at a line start near its middle; this thread reads the first part as
// the one-thread reader does, a second thread the rest through a stream of
// its own, into a gatherer of its own (line_gatherer.h). Joined, the two
// give exactly what the one-thread reader gives: the records in file order,
// coordinates numbered by their first appearance in the whole file, the
// notes, the faults and their lines. Where a join could not be exact (the
// layout not found before the split, the capacity reached in the second
// part, a line too long, a read error, too many coordinates together) the
// second part's work is dropped and the rest read on this thread.
#ifndef PLOTMERE_ENGINE_READING_GRID_TEXT_PARTS_H_
#define PLOTMERE_ENGINE_READING_GRID_TEXT_PARTS_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>

#include "engine/reading/line_gatherer.h"
#include "engine/reading/line_reader.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

/// A file smaller than this is read on one thread: a second thread would
/// save less than it costs.
constexpr int64_t kSplitMinBytes = int64_t{4} << 20;

/// Where a file read in two parts is split.
struct SplitReading {
  /// The file, which the second part opens again; empty: one part.
  std::string path;
  /// The second part starts at the first line start at or after this
  /// offset (at least 1).
  int64_t near = 0;
  /// When not null, told whether the two parts were joined (false: the
  /// file, or the rest of it, was read on one thread).
  bool* joined = nullptr;
};

/// The split for reading `path`: near its middle when it is a plain file
/// (`plainFile`: neither standard input nor gzip) of at least
/// kSplitMinBytes and this process may use two cores or more; else none.
SplitReading SplitForCores(const std::string& path, bool plainFile);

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

/// Reads the lines of `reader` (at the start of the data) into `gatherer`
/// up to the split, and the rest on a second thread, and joins the two.
/// Tells `progress` (when not null) about every `progressBytes` bytes the
/// records in the set's arrays so far (the first part's) and the bytes both
/// parts have read.
/// Returns true when the reading is over: the data ended, the gatherer
/// stopped (the capacity, a fault), or the parts were joined. Returns false
/// when the rest is to be read on this thread, as the one-thread reader
/// does: from *pending (when it holds a line) on.
bool ReadInParts(const SplitReading& split, size_t blockSize,
                 int64_t progressBytes, ReadProgress* progress,
                 LineReader* reader, LineGatherer* gatherer,
                 PendingLine* pending);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_GRID_TEXT_PARTS_H_
