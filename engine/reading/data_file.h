// A data file on its way into a SampleSet: the one place that opens and
// closes data files, strict or grid text. The batch, the tests, the
// benchmarks and both fuzz targets read through it.
#ifndef PLOTMERE_ENGINE_READING_DATA_FILE_H_
#define PLOTMERE_ENGINE_READING_DATA_FILE_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "engine/reading/column_choice.h"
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
  kNoSuchColumn,     ///< grid text: a chosen column missing (column_choice.h)
};

/// Where grid text went wrong, after kOffGrid or kNoSuchColumn.
struct GridTextFault {
  /// The line concerned, from 1: kOffGrid, the first line of a record off
  /// its grid; kNoSuchColumn, the header's line for a name it lacks, else
  /// the data line without the chosen field.
  int64_t line = 0;
  /// kNoSuchColumn: the column of the choice (0 ... 4) that is missing.
  int column = 0;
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
  /// Grid text is read by the fields `columns` names (null, or a count of
  /// 0: the reader finds them); the choice must outlive the object.
  explicit DataFile(SampleSet* set, InputKind kind = InputKind::kStrict,
                    const ColumnChoice* columns = nullptr)
      : set_(set), kind_(kind), columns_(columns) {}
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
  /// ReadSamples. Grid text: ReadGridText, by the chosen columns, with at
  /// most `capacity` records
  /// (1 ... kSampleCapacity; the strict reader always reads up to
  /// kSampleCapacity). REQUIRES: Open or Adopt returned kOk.
  ReadStatus Read(size_t blockSize = 0, ReadProgress* progress = nullptr,
                  int32_t capacity = kSampleCapacity);

  /// After Read returned kOffGrid or kNoSuchColumn: where.
  const GridTextFault& fault() const { return fault_; }

  void Close();

 private:
  SampleSet* set_;
  InputKind kind_;
  const ColumnChoice* columns_;
  GridTextFault fault_;
};

/// Opens, reads and closes the data file `path` into `set` as `kind`, grid
/// text by the fields `columns` names (DataFile), telling `observer` (when
/// not null) when the reading starts and ends and how far it has come. On
/// failure sets *systemError to the system's words where it gave some, and
/// for kOffGrid and kNoSuchColumn *fault.
ReadStatus ReadDataFile(const std::string& path, InputKind kind,
                        const ColumnChoice* columns, SampleSet* set,
                        std::string* systemError, GridTextFault* fault,
                        ReadObserver* observer = nullptr);

/// ReadDataFile of a strict data file.
ReadStatus ReadDataFile(const std::string& path, SampleSet* set,
                        std::string* systemError);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_DATA_FILE_H_
