// A strict data file read in two parts at once: the second part on a
// thread of its own, from a line start on, into the same arrays; joined to
// the first part's records where the first part's reading ends in step with
// it, else read anew from where the first part ended. Internal to the
// engine: included by sample_reader.cc.
#ifndef PLOTMERE_ENGINE_READING_TWO_PART_READING_H_
#define PLOTMERE_ENGINE_READING_TWO_PART_READING_H_

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <thread>

#include "engine/reading/record_reading.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

// The second part of a file read in two parts: the records from a line
// start on, read on a thread of their own through a stream of their own
// into the set's arrays, from an entry that the first part cannot reach:
// every record holds a comma per number after the first, so the first part
// holds at most its commas / (numbers - 1) records.
class SecondPart {
 public:
  SecondPart() = default;
  ~SecondPart() {
    Join();
    if (file_ != nullptr) fclose(file_);
  }
  SecondPart(const SecondPart&) = delete;
  SecondPart& operator=(const SecondPart&) = delete;

  /// Starts the reading of `set`'s file from the first line start at or
  /// after split.at. Returns false when there is none or no thread started.
  bool Start(const SampleSet& set, const SplitRead& split, size_t blockSize);

  /// The file offset where the second part starts.
  int64_t start() const { return start_; }

  /// Waits for the thread. Returns true when its records can be used.
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return usable_;
  }

  /// After Join: the first entry of the second part's records, what it read,
  /// how it stopped and (when full) where.
  int32_t first() const { return first_; }
  const Tally& tally() const { return tally_; }
  Stop stop() const { return stop_; }
  int64_t stopOffset() const { return stopOffset_; }

 private:
  void Run();
  // Counts the commas of the file's first `bytes` bytes. Returns false on a
  // read error or a Ctrl-Z byte among them (the data ends there).
  bool CountCommasBefore(int64_t bytes, int64_t* commas);

  FILE* file_ = nullptr;
  int64_t start_ = 0;
  bool threeChannel_ = false;
  RecordArrays arrays_ = {};
  size_t blockSize_ = 0;
  std::thread thread_;
  // Written by the thread, read after Join.
  bool usable_ = false;
  int32_t first_ = 0;
  Tally tally_;
  Stop stop_ = Stop::kEnd;
  int64_t stopOffset_ = 0;
};

/// Reads the file of `source` (limited to the second part's start) while
/// `second` reads from there on, into the arrays of `set` and *tally. Leaves
/// the source where the reading ended. Returns false when the stream could
/// not go back to where a part ended.
bool ReadInTwoParts(SampleSet* set, RecordSource& source, SecondPart& second,
                    ReadProgress* progress, Tally* tally);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_TWO_PART_READING_H_
