// What the grid text reader gathers line by line (grid_text_reader.h): the
// layout (from the first data line, and the header before it, or from the
// chosen columns), the distinct coordinates of each axis, the records with
// their coordinates' numbers, and the notes.
//
// A gatherer either puts its records straight into a set's arrays (a file
// read on one thread, or the first part of one read in parts), or into runs
// of its own (a later part, grid_text_parts.h), which MergeFrom and
// MoveRecords later move into the arrays after the first part's.
#ifndef PLOTMERE_ENGINE_READING_LINE_GATHERER_H_
#define PLOTMERE_ENGINE_READING_LINE_GATHERER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reading/column_choice.h"
#include "engine/reading/coordinate_table.h"
#include "engine/reading/data_file.h"  // GridTextFault
#include "engine/reading/grid_text_layout.h"
#include "engine/reading/sample_set.h"

namespace plotmere {

class LineGatherer;

/// Records a merge left where they were, to be moved into the set's arrays
/// (LineGatherer::MoveRecords).
struct RecordMove {
  LineGatherer* from = nullptr;     // the merged gatherer, which holds them
  std::vector<int32_t> xMap, yMap;  // their coordinates' numbers after it
  int32_t to = 0;                   // the entry of the first
};

/// The notes a gatherer keeps until it hands them to the set.
struct GatheredNotes {
  int64_t droppedLines = 0;
  int64_t firstDroppedLine = 0;
  DropReason firstDropReason = DropReason::kNone;
  bool moreRecords = false;
};

class LineGatherer {
 public:
  /// Gathers into the arrays of `set`, at most `capacity` records (at most
  /// set->capacity). `columns`: null or a count of 0 when the layout chooses
  /// the columns.
  LineGatherer(SampleSet* set, int32_t capacity, const ColumnChoice* columns);

  /// Gathers into runs of its own the lines of a part of a file that
  /// follows the part `first` gathers, by the layout, columns and capacity
  /// of `first`. REQUIRES: first.haveLayout().
  struct FollowingPart {};
  LineGatherer(FollowingPart, const LineGatherer& first);
  ~LineGatherer();
  LineGatherer(const LineGatherer&) = delete;
  LineGatherer& operator=(const LineGatherer&) = delete;

  /// Takes line `number` (trimmed). Returns false when reading stops here:
  /// at the capacity, at more distinct coordinates than a grid may have, or
  /// at a chosen column that is missing (fault()).
  bool TakeLine(std::string_view line, int64_t number);

  /// Line `number` was too long to be read.
  void TooLong(int64_t number) { Drop(DropReason::kTooManyFields, number); }

  /// Hands the notes (dropped lines, the first and why, more records) to the
  /// set. REQUIRES: a gatherer into a set's arrays.
  void StoreNotes() const;

  /// StoreNotes, and sets the set's mode, bounds and count from what was
  /// gathered.
  void Finish();

  /// Whether the layout is known: every line from now on is a data line.
  bool haveLayout() const { return haveLayout_; }
  const TextLayout& layout() const { return layout_; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  const GatheredNotes& notes() const { return notes_; }
  bool tooManyCoordinates() const { return tooManyCoordinates_; }
  /// Whether a chosen column is missing, and where (fault()).
  bool missingColumn() const { return missingColumn_; }
  const GridTextFault& fault() const { return fault_; }
  const CoordinateTable& xTable() const { return xTable_; }
  const CoordinateTable& yTable() const { return yTable_; }
  /// Whether some line other than a blank or comment line came at all, and
  /// after the last record kept.
  bool anyDataLine() const { return lastDataLine_ > 0; }
  bool dataLineAfterLastRecord() const {
    return lastDataLine_ > lastRecordLine_;
  }

  /// Whether `second` (a gatherer into runs of its own, of the lines after
  /// this one's, with its capacity) can be merged into this one without
  /// more distinct coordinates than a table holds.
  bool CanMerge(const LineGatherer& second) const;

  /// Takes in what `second` gathered, as if its lines, numbered from
  /// `lineOffset` + 1, had come to this gatherer after its own: its
  /// coordinates (numbered after this one's, in the order of their first
  /// appearance), its records after this one's, its notes, its value range,
  /// and a missing column. The records stay where they are until
  /// MoveRecords(*move), which must come before the set's records are read;
  /// `second` must stay until then. REQUIRES: CanMerge(second); count() +
  /// second.count() at most capacity(); this gatherer into a set's arrays,
  /// not stopped.
  void MergeFrom(LineGatherer* second, int64_t lineOffset, RecordMove* move);

  /// Moves the records of a merge into the set's arrays, their coordinates
  /// numbered anew; the merged gatherer's runs go as they are moved. Two
  /// threads may move the records of two merges at once.
  void MoveRecords(const RecordMove& move) const;

 private:
  struct Run;

  // A line dropped; an earlier line may be dropped late (a header that a
  // later one replaced), and is then the first.
  void Drop(DropReason why, int64_t number) {
    if (notes_.droppedLines++ == 0 || number < notes_.firstDroppedLine) {
      notes_.firstDroppedLine = number;
      notes_.firstDropReason = why;
    }
  }

  // Whether the first blank-separated field of a line before the layout
  // is a number (a data line too short, or a header), read with either
  // decimal mark.
  bool StartsWithNumber(std::string_view line);
  bool FindLayout(std::string_view line, int64_t number);
  bool FindChosenLayout(std::string_view line, int64_t number);

  void MissColumn(int64_t number, int column) {
    missingColumn_ = true;
    fault_ = {number, column};
  }

  // The numbers of the data line `line` in x, y and v (*missing: a value is
  // "nan"). On failure drops the line and returns false.
  bool ReadNumbers(std::string_view line, int64_t number, double* x, double* y,
                   double v[3], bool* missing);

  void Keep(int32_t xId, int32_t yId, const double v[3], int64_t number) {
    if (count_ == runEnd_) NewRun();
    const int32_t i = count_ - runStart_;
    xs_[i] = xId;
    ys_[i] = yId;
    if (layout_.threeChannel) {
      for (int c = 0; c < 3; ++c) channels_[c][i] = ChannelByte(v[c]);
    } else {
      values_[i] = v[0];
    }
    bounds_.Add(0, 0, v[0], count_ == 0);
    ++count_;
    lastRecordLine_ = number;
  }

  // Starts a run of records of its own at count_.
  void NewRun();

  SampleSet* set_;  // null: records go to runs of its own
  int32_t capacity_;
  const ColumnChoice* columns_;
  // Where record count_ goes: at entry count_ - runStart_ of these, while
  // count_ is below runEnd_.
  int32_t* xs_ = nullptr;
  int32_t* ys_ = nullptr;
  double* values_ = nullptr;
  uint8_t* channels_[3] = {nullptr, nullptr, nullptr};
  int32_t runStart_ = 0;
  int32_t runEnd_ = INT32_MAX;
  std::vector<std::unique_ptr<Run>> runs_;
  CoordinateTable xTable_, yTable_;
  TextLayout layout_;
  bool haveLayout_ = false;
  std::string header_;
  bool headerSeen_ = false;
  int64_t headerLine_ = 0;
  bool headerNamesAny_ = false;  // the header names a chosen column
  std::vector<std::string_view> fields_;
  SampleBounds bounds_;
  int32_t count_ = 0;
  GatheredNotes notes_;
  int64_t lastDataLine_ = 0;
  int64_t lastRecordLine_ = 0;
  bool tooManyCoordinates_ = false;
  bool missingColumn_ = false;
  GridTextFault fault_;
};

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_LINE_GATHERER_H_
