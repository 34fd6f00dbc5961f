// A data file on its way into a SampleSet: the one place that opens and
// closes data files, strict or grid text. The batch, the tests, the
// benchmarks and both fuzz targets read through it.
#ifndef PLOTMERE_ENGINE_READING_DATA_FILE_H_
#define PLOTMERE_ENGINE_READING_DATA_FILE_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "engine/reading/sample_set.h"

namespace plotmere {

/// How the data files of a run are read.
enum class InputKind {
  kStrict,    ///< x,y,value lines with integer coordinates (sample_set.h)
  kGridText,  ///< any separator, decimal coordinates (grid_text_reader.h)
};

/// How reading a data file ended.
enum class ReadStatus {
  kOk,
  kCannotOpen,       ///< the file cannot be opened
  kCannotRead,       ///< a read error
  kCannotReadTwice,  ///< a pipe or terminal: the mode choice reads the first
                     ///< line, and the reader reads it again
  kOffGrid,          ///< grid text: a record off the grid (grid_text_reader.h)
};

/// Told by a reader when it starts and, now and then, how far it has come.
class ReadObserver : public ReadProgress {
 public:
  /// `set` (its mode chosen; grid text: single-value until its layout is
  /// found) is about to be read from `path`.
  virtual void ReadingStarts(const SampleSet& set, const std::string& path) = 0;
  /// The reading is over.
  virtual void ReadingEnds() = 0;
};

/// One data file on its way into a SampleSet: opened in binary mode, the
/// set's per-file fields reset and, for the strict format, the mode chosen;
/// then read by the reader of its kind. The file is closed when the object
/// goes (or by Read), and `set->file` cleared.
class DataFile {
 public:
  explicit DataFile(SampleSet* set, InputKind kind = InputKind::kStrict)
      : set_(set), kind_(kind) {}
  ~DataFile() { Close(); }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  /// Opens `path`, resets the per-file fields and (strict) chooses the mode.
  /// On failure returns the reason and, where the system gave one, sets
  /// *systemError to its words; nothing is left open.
  ReadStatus Open(const std::string& path, std::string* systemError);

  /// The same on a stream the caller opened in binary mode, at its start
  /// (fmemopen will do), which this object then closes.
  ReadStatus Adopt(FILE* file);

  /// Reads the file, `blockSize` bytes at a time (0: kReadBlockSize), telling
  /// `progress` (when not null) how far it has come; then closes it. Strict:
  /// ReadSamples; a file opened by name of at least kSplitBytes, with a
  /// second core to run on, in two parts at once. Grid text: ReadGridText with
  /// at most `capacity` records (1 ... kSampleCapacity; the strict reader
  /// always reads up to kSampleCapacity). REQUIRES: Open or Adopt returned kOk.
  ReadStatus Read(size_t blockSize = 0, ReadProgress* progress = nullptr,
                  int32_t capacity = kSampleCapacity);

  /// After Read returned kOffGrid: the first line (1-based) of a record off
  /// its grid.
  int64_t offGridLine() const { return offGridLine_; }

  void Close();

  /// Strict files at least this long are read in two parts where there are
  /// two cores: below, starting a thread costs more than it brings.
  static constexpr int64_t kSplitBytes = int64_t{4} << 20;

 private:
  SampleSet* set_;
  // The way to read the strict file in two parts, or null.
  std::unique_ptr<SplitRead> SplitFor() const;

  std::string path_;  // empty for an adopted stream
  InputKind kind_;
  int64_t offGridLine_ = 0;
};

/// Opens, reads and closes the data file `path` into `set` as `kind`
/// (DataFile), telling `observer` (when not null) when the reading starts
/// and ends and how far it has come. On failure sets *systemError to the
/// system's words where it gave some, and for kOffGrid *offGridLine.
ReadStatus ReadDataFile(const std::string& path, InputKind kind, SampleSet* set,
                        std::string* systemError, int64_t* offGridLine,
                        ReadObserver* observer = nullptr);

/// ReadDataFile of a strict data file.
ReadStatus ReadDataFile(const std::string& path, SampleSet* set,
                        std::string* systemError);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_DATA_FILE_H_
