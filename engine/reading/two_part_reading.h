// A strict data file read in two parts at once: the second part on a thread
// of its own, from a line start on, into the same arrays; joined to the
// first part's records where the first part's reading ends in step with it,
// else read anew from where the first part ended. Internal to the engine:
// included by sample_reader.cc.
#ifndef PLOTMERE_ENGINE_READING_TWO_PART_READING_H_
#define PLOTMERE_ENGINE_READING_TWO_PART_READING_H_

#include <stddef.h>
#include <stdint.h>

#include "engine/reading/block_source.h"
#include "engine/reading/record_reading.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

// The commas among the `n` bytes at `p`: how the second part bounds the
// records before it.
int64_t CountCommas(const char* p, size_t n);

// Reads the records of `set->input`, a plain file that can seek, in two
// parts: the second from the first line start at or after `splitAt` (past
// the file's first byte) on a thread of its own, through a window of the
// file of its own, into the set's arrays from an entry the first part
// cannot reach (every record holds a comma per number after the first, so
// the first part holds at most its commas / (numbers - 1) records); the
// first up to that line start. Each reads `blockSize` bytes at a time (0:
// kReadBlockSize): through half of the set's block buffer where it has one
// and the size is kReadBlockSize, else through a buffer of its own. Where the first part ends
// exactly there, the second part's records follow the first's and the
// tallies are joined; where a record spans the line start, or the second
// part could not be read, the reader reads on from where the first part
// ended; where the second part filled the arrays, from where it stopped.
// The records, *tally and *more (text after the last record the capacity
// allowed) are then those of ReadSamples in one part.
//
// Returns false, having read nothing, when the stream is no plain file that
// can seek, the file has no line start after `splitAt`, or no thread can be
// started. Else returns true, with *ok false on a fault of the stream.
bool ReadInTwoParts(SampleSet* set, size_t blockSize, int64_t splitAt,
                    ReadProgress* progress, Tally* tally, bool* more,
                    bool* ok);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_TWO_PART_READING_H_
