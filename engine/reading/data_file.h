// A data file on its way into a SampleSet: the one place that opens and
// closes data files, strict or grid text. The batch, the tests, the
// benchmarks and both fuzz targets read through it.
//
// A data file may be gzip-compressed: one that starts with the gzip
// signature is read through zlib's decompression, whatever its name. The
// name "-" stands for standard input, which is read once, as it comes: the
// bytes the mode choice reads are kept and handed to the reader again.
#ifndef PLOTMERE_ENGINE_READING_DATA_FILE_H_
#define PLOTMERE_ENGINE_READING_DATA_FILE_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "engine/reading/byte_stream.h"
#include "engine/reading/column_choice.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

/// The data-file name that stands for standard input; as the name of a
/// picture, for standard output. The front end puts both in binary mode.
constexpr char kStandardStreamName[] = "-";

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
  kCannotReadTwice,  ///< a pipe or terminal named as a file (not "-"): the
                     ///< mode choice reads the first line, and the reader
                     ///< reads it again
  kOffGrid,          ///< grid text: a record off the grid (grid_text_reader.h)
  kDamaged,          ///< gzip: the compressed data is damaged or cut short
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

/// One data file on its way into a SampleSet: opened in binary mode (gzip
/// data decompressed), the set's per-file fields reset and, for the strict
/// format, the mode chosen; then read by the reader of its kind. The file is
/// closed when the object goes (or by Read), and `set->input` cleared.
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

  /// Opens `path` (kStandardStreamName: standard input), resets the
  /// per-file fields and (strict) chooses the mode. On failure returns the
  /// reason and, where the system gave one, sets *systemError to its words;
  /// nothing is left open. A file that cannot go back (a named pipe) is
  /// kCannotReadTwice for the strict format; grid text and standard input
  /// are read as they come.
  ReadStatus Open(const std::string& path, std::string* systemError);

  /// The same on a stream the caller opened in binary mode, at its start
  /// (fmemopen will do), which this object then closes.
  ReadStatus Adopt(FILE* file);

  /// The same on any stream, which this object then owns. `readOnce`: the
  /// stream is read as it comes even when it cannot go back (standard
  /// input); otherwise such a stream is refused for the strict format.
  ReadStatus Adopt(std::unique_ptr<ByteStream> stream, bool readOnce);

  /// After Open or Adopt: true when the data is read straight from a file
  /// that can seek (neither standard input from a pipe nor gzip), so that
  /// parts of it could be read apart.
  bool plainFile() const { return plainFile_; }

  /// After Open or Adopt: true when the data is gzip-compressed.
  bool compressed() const { return compressed_; }

  /// Reads the file, `blockSize` bytes at a time (0: kReadBlockSize), telling
  /// `progress` (when not null) how far it has come; then closes it. Strict:
  /// ReadSamples; a plain file of at least kSplitBytes, where the process
  /// may run on two cores, in two parts at once (the same result). Grid text: ReadGridText, by the chosen columns, with at
  /// most `capacity` records
  /// (1 ... kSampleCapacity; the strict reader always reads up to
  /// kSampleCapacity). REQUIRES: Open or Adopt returned kOk.
  ReadStatus Read(size_t blockSize = 0, ReadProgress* progress = nullptr,
                  int32_t capacity = kSampleCapacity);

  /// After Read returned kOffGrid or kNoSuchColumn: where.
  const GridTextFault& fault() const { return fault_; }

  void Close();

  /// Strict files at least this long are read in two parts where there are
  /// two cores: below, the second thread costs more than it brings.
  static constexpr int64_t kSplitBytes = int64_t{4} << 20;

 private:
  // The bytes of the data from where a plain file stood when it came to its
  // end; -1 for anything but a plain file.
  int64_t PlainFileBytes() const;
  // Where the strict reader splits the file, or 0: in one part.
  int64_t SplitOffset() const;

  SampleSet* set_;
  InputKind kind_;
  const ColumnChoice* columns_;
  std::unique_ptr<ByteStream> input_;
  bool plainFile_ = false;
  bool compressed_ = false;
  GridTextFault fault_;
};

/// The bytes the readers would read from the data file `path`, where known
/// without reading it: a plain file's size; -1 for standard input, a gzip
/// file and a file that cannot be examined (the reader then finds out why).
int64_t DataBytes(const std::string& path);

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
