// The grid text reader's gatherer of lines (line_gatherer.h).
#include "engine/reading/line_gatherer.h"

#include <math.h>

#include <algorithm>
#include <utility>

#include "platform/memory.h"

namespace plotmere {

namespace {

// Records in one run of a gatherer of its own: 16 MiB of coordinates and
// values in single-value mode, so that runs are few; and in a slice that
// MergeFrom moves at once.
constexpr int32_t kRunRecords = int32_t{1} << 20;
constexpr int32_t kSliceRecords = int32_t{1} << 14;

}  // namespace

// A run of records of a gatherer of its own.
struct LineGatherer::Run {
  explicit Run(bool threeChannel)
      : xs(new int32_t[kRunRecords]), ys(new int32_t[kRunRecords]) {
    if (threeChannel) {
      for (auto& channel : channels) channel.reset(new uint8_t[kRunRecords]);
    } else {
      values.reset(new double[kRunRecords]);
    }
  }
  std::unique_ptr<int32_t[]> xs, ys;
  std::unique_ptr<double[]> values;
  std::unique_ptr<uint8_t[]> channels[3];
};

LineGatherer::LineGatherer(SampleSet* set, int32_t capacity,
                           const ColumnChoice* columns)
    : set_(set),
      capacity_(capacity),
      columns_(columns != nullptr && columns->count > 0 ? columns : nullptr),
      xs_(set->xs),
      ys_(set->ys),
      values_(set->values),
      channels_{set->channels[0], set->channels[1], set->channels[2]} {}

LineGatherer::LineGatherer(FollowingPart, const LineGatherer& first)
    : set_(nullptr),
      capacity_(first.capacity_),
      columns_(first.columns_),
      runEnd_(0),
      layout_(first.layout_),
      haveLayout_(true) {}

LineGatherer::~LineGatherer() = default;

void LineGatherer::NewRun() {
  runs_.push_back(std::make_unique<Run>(layout_.threeChannel));
  Run& run = *runs_.back();
  xs_ = run.xs.get();
  ys_ = run.ys.get();
  values_ = run.values.get();
  for (int c = 0; c < 3; ++c) channels_[c] = run.channels[c].get();
  runStart_ = count_;
  runEnd_ = count_ + kRunRecords;
}

void LineGatherer::StoreNotes() const {
  set_->droppedLines = notes_.droppedLines;
  set_->firstDroppedLine = notes_.firstDroppedLine;
  set_->firstDropReason = notes_.firstDropReason;
  set_->moreRecords = notes_.moreRecords;
}

void LineGatherer::Finish() {
  StoreNotes();
  set_->threeChannel = layout_.threeChannel;
  StoreBounds(bounds_, count_, set_);
}

bool LineGatherer::StartsWithNumber(std::string_view line) {
  SplitFields(line, Separator::kBlanks, &fields_);
  double v = 0;
  return ParseGridNumber(fields_[0], true, &v);
}

// Before the first data line: finds the layout from `line`, or takes it as
// the header (the first line, beginning with a name), or drops it. Returns
// whether `line` is the first data line.
bool LineGatherer::FindLayout(std::string_view line, int64_t number) {
  if (columns_ != nullptr) return FindChosenLayout(line, number);
  if (DetectLayout(line, &layout_)) {
    haveLayout_ = true;
    if (headerSeen_) ApplyHeader(header_, &layout_);
    return true;
  }
  const bool isNumber = StartsWithNumber(line);
  if (!headerSeen_ && notes_.droppedLines == 0 && !isNumber &&
      HasLetter(line)) {
    header_.assign(line);
    headerSeen_ = true;
  } else {
    Drop(
        isNumber ? DropReason::kTooFewFields : DropReason::kCoordinateNotNumber,
        number);
  }
  return false;
}

// Before the first data line under chosen columns: the first line that holds
// every chosen field as a number is the first data line; the last line
// before it that begins with a name is the header (the ones before it are
// dropped), until one names a chosen column. A name the header lacks, or a
// number beyond the line's fields, stops the reading.
bool LineGatherer::FindChosenLayout(std::string_view line, int64_t number) {
  int column = 0;
  const ChosenLayout chosen =
      DetectChosenLayout(line, header_, *columns_, &layout_, &column);
  if (chosen == ChosenLayout::kFound) {
    haveLayout_ = true;
    return true;
  }
  const bool isNumber = StartsWithNumber(line);
  if (!isNumber && HasLetter(line) && !headerNamesAny_) {
    if (headerSeen_) Drop(DropReason::kCoordinateNotNumber, headerLine_);
    header_.assign(line);
    headerSeen_ = true;
    headerLine_ = number;
    headerNamesAny_ = HeaderNamesAny(line, *columns_);
  } else if (chosen == ChosenLayout::kNameNotFound) {
    MissColumn(headerSeen_ ? headerLine_ : number, column);
  } else if (chosen == ChosenLayout::kBeyondLine) {
    MissColumn(number, column);
  } else {
    Drop(
        isNumber ? DropReason::kTooFewFields : DropReason::kCoordinateNotNumber,
        number);
  }
  return false;
}

bool LineGatherer::TakeLine(std::string_view line, int64_t number) {
  if (line.empty() || line[0] == '#') return true;
  lastDataLine_ = number;
  if (count_ == capacity_) {
    notes_.moreRecords = true;
    return false;
  }
  if (!haveLayout_ && !FindLayout(line, number)) return !missingColumn_;
  double x = 0, y = 0;
  double v[3] = {0, 0, 0};
  bool missing = false;
  if (!ReadNumbers(line, number, &x, &y, v, &missing)) return !missingColumn_;
  const int32_t xId = xTable_.Id(x, number);
  const int32_t yId = yTable_.Id(y, number);
  if (xId < 0 || yId < 0) {
    tooManyCoordinates_ = true;
    return false;
  }
  // A node without a value still marks its place in the grid.
  if (!missing) Keep(xId, yId, v, number);
  return true;
}

bool LineGatherer::ReadNumbers(std::string_view line, int64_t number, double* x,
                               double* y, double v[3], bool* missing) {
  // Three numbers between blanks, as most grid text is, in one pass; any
  // line it does not take goes the general way.
  double plain[3];
  if (columns_ == nullptr && layout_.separator == Separator::kBlanks &&
      layout_.fieldCount == 3 && !layout_.threeChannel &&
      ReadThreePlainNumbers(line, layout_.decimalComma, plain)) {
    *x = plain[layout_.xField];
    *y = plain[layout_.yField];
    v[0] = plain[layout_.valueFields[0]];
    return true;
  }
  SplitFields(line, layout_.separator, &fields_);
  const auto fieldCount = static_cast<size_t>(layout_.fieldCount);
  if (columns_ != nullptr) {
    // The chosen fields, whatever else the line holds.
    const int beyond = ColumnBeyond(layout_, fields_.size());
    if (beyond >= 0) {
      MissColumn(number, beyond);
      return false;
    }
  } else if (fields_.size() != fieldCount) {
    Drop(fields_.size() < fieldCount ? DropReason::kTooFewFields
                                     : DropReason::kTooManyFields,
         number);
    return false;
  }
  auto field = [&](int f) { return fields_[static_cast<size_t>(f)]; };
  if (!ParseGridNumber(field(layout_.xField), layout_.decimalComma, x) ||
      !ParseGridNumber(field(layout_.yField), layout_.decimalComma, y) ||
      !isfinite(*x) || !isfinite(*y)) {
    Drop(DropReason::kCoordinateNotNumber, number);
    return false;
  }
  const int channels = layout_.threeChannel ? 3 : 1;
  for (int c = 0; c < channels; ++c) {
    if (!ParseGridNumber(field(layout_.valueFields[c]), layout_.decimalComma,
                         &v[c])) {
      Drop(DropReason::kValueNotNumber, number);
      return false;
    }
    *missing |= isnan(v[c]);
  }
  return true;
}

namespace {

// How many coordinates of `second` `first` lacks.
int64_t NewCoordinates(const CoordinateTable& first,
                       const CoordinateTable& second) {
  int64_t n = 0;
  for (double value : second.values()) n += first.Find(value) < 0;
  return n;
}

// The numbers in `first` of the coordinates of `second`, taking in those it
// lacks, in the order of their numbers in `second`, with the lines where
// they first stood moved on by `lineOffset`.
std::vector<int32_t> MergeTable(const CoordinateTable& second,
                                int64_t lineOffset, CoordinateTable* first) {
  std::vector<int32_t> map(second.values().size());
  for (size_t id = 0; id < map.size(); ++id) {
    map[id] = first->Id(second.values()[id], second.lines()[id] + lineOffset);
  }
  return map;
}

}  // namespace

bool LineGatherer::CanMerge(const LineGatherer& second) const {
  auto fits = [](const CoordinateTable& a, const CoordinateTable& b) {
    return static_cast<int64_t>(a.values().size()) + NewCoordinates(a, b) <=
           kMaxDistinctCoordinates;
  };
  return fits(xTable_, second.xTable_) && fits(yTable_, second.yTable_);
}

void LineGatherer::MergeFrom(LineGatherer* second, int64_t lineOffset,
                             RecordMove* move) {
  move->from = second;
  move->xMap = MergeTable(second->xTable_, lineOffset, &xTable_);
  move->yMap = MergeTable(second->yTable_, lineOffset, &yTable_);
  move->to = count_;
  const SampleBounds& b = second->bounds_;
  if (second->count_ > 0) {
    const bool first = count_ == 0;
    bounds_.minValue = std::min(bounds_.minValue, b.minValue);
    bounds_.maxValue =
        first ? b.maxValue : std::max(bounds_.maxValue, b.maxValue);
    count_ += second->count_;
  }
  const GatheredNotes& n = second->notes_;
  if (n.droppedLines > 0 && notes_.droppedLines == 0) {
    notes_.firstDroppedLine = n.firstDroppedLine + lineOffset;
    notes_.firstDropReason = n.firstDropReason;
  }
  notes_.droppedLines += n.droppedLines;
  notes_.moreRecords = n.moreRecords;
  if (second->missingColumn_) {
    MissColumn(second->fault_.line + lineOffset, second->fault_.column);
  }
  if (second->lastDataLine_ > 0) {
    lastDataLine_ = second->lastDataLine_ + lineOffset;
  }
  if (second->lastRecordLine_ > 0) {
    lastRecordLine_ = second->lastRecordLine_ + lineOffset;
  }
}

void LineGatherer::MoveRecords(const RecordMove& move) const {
  LineGatherer* const second = move.from;
  const std::vector<int32_t>& xMap = move.xMap;
  const std::vector<int32_t>& yMap = move.yMap;
  const bool three = layout_.threeChannel;
  for (size_t r = 0; r < second->runs_.size(); ++r) {
    Run& run = *second->runs_[r];
    const int32_t start = static_cast<int32_t>(r) * kRunRecords;
    const int32_t n = std::min(kRunRecords, second->count_ - start);
    // A slice at a time, whose pages go once it is moved, whether or not
    // the allocator would give them back: the records are never held
    // twice over more than a slice.
    for (int32_t from = 0; from < n; from += kSliceRecords) {
      const int32_t m = std::min(kSliceRecords, n - from);
      const int32_t to = move.to + start + from;
      const int32_t* const xs = run.xs.get() + from;
      const int32_t* const ys = run.ys.get() + from;
      for (int32_t i = 0; i < m; ++i) {
        set_->xs[to + i] = xMap[static_cast<size_t>(xs[i])];
        set_->ys[to + i] = yMap[static_cast<size_t>(ys[i])];
      }
      if (three) {
        for (int c = 0; c < 3; ++c) {
          std::copy(run.channels[c].get() + from,
                    run.channels[c].get() + from + m, set_->channels[c] + to);
        }
      } else {
        std::copy(run.values.get() + from, run.values.get() + from + m,
                  set_->values + to);
      }
      // The whole pages of the run so far: a page the slice ends inside
      // goes with the next.
      const size_t moved = static_cast<size_t>(from) + static_cast<size_t>(m);
      ReleasePages(run.xs.get(), sizeof(int32_t) * moved);
      ReleasePages(run.ys.get(), sizeof(int32_t) * moved);
      if (three) {
        for (auto& channel : run.channels) ReleasePages(channel.get(), moved);
      } else {
        ReleasePages(run.values.get(), sizeof(double) * moved);
      }
    }
    second->runs_[r].reset();
  }
  second->runs_.clear();
}

}  // namespace plotmere
