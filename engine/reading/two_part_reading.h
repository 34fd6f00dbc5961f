// A strict data file read in two parts at once: the second part on a thread
// of its own, from a line start on, into the arrays from their homes up;
// the first part on the calling thread, piece by piece from its end, into
// the room below the homes. Joined where the first part's reading ends in
// step with the second, else read on from where the first part ended.
// Internal to the engine: included by sample_reader.cc.
#ifndef PLOTMERE_ENGINE_READING_TWO_PART_READING_H_
#define PLOTMERE_ENGINE_READING_TWO_PART_READING_H_

#include <stddef.h>
#include <stdint.h>

#include "engine/reading/block_source.h"
#include "engine/reading/record_reading.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

// The commas among the `n` bytes at `p`: how the first part bounds the
// records of a piece before it reads them.
int64_t CountCommas(const char* p, size_t n);

// Reads the records of `set->input`, a plain file that can seek, in two
// parts: the second from the first line start at or after `splitAt` (past
// the file's first byte) on a thread of its own, through a window of the
// file of its own, into the set's arrays from their homes up; the first,
// up to that line start, into the room below the homes (SampleSet::
// roomBelow), its last records first, so that its records end where the
// second part's begin. Each reads `blockSize` bytes at a time (0:
// kReadBlockSize): through half of the set's block buffer where it has one
// and the size is kReadBlockSize, else through a buffer of its own. The
// array pointers then stand below their homes by the first part's records
// (SampleSet::belowHome). Where the first part ends exactly at the second's
// line start, the second part's records follow the first's and the tallies
// are joined; where a record spans the line start, or the second part could
// not be read or ran into the capacity, the reader reads on from where the
// first part ended. The records, *tally and *more (text after the last
// record the capacity allowed) are then those of ReadSamples in one part.
//
// Returns false, having left nothing that a reading in one part from the
// start of `set->input` would not overwrite, when the stream is no plain
// file that can seek, the arrays have no room below, the file has no line
// start after `splitAt`, no thread can be started, or the parts do not join
// (a record spread over lines where two pieces of the first part meet, the
// first part too large for the room, or the capacity reached where the
// second part read past it). Else returns true, with *ok false on a fault of
// the stream.
bool ReadInTwoParts(SampleSet* set, size_t blockSize, int64_t splitAt,
                    ReadProgress* progress, Tally* tally, bool* more, bool* ok);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_TWO_PART_READING_H_
