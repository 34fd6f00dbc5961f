// The samples of one data file, and the reader that fills them.
//
// A data file holds one record per line: "x,y,value" (single-value mode: the
// value becomes a grey level) or "x,y,red,green,blue" (three-channel mode).
// The mode is chosen once per file from the commas of its first line. The
// reader accepts exactly what the C library's formatted read of "%d,%d,%lf\n"
// (or "%d,%d,%lf,%lf,%lf\n") accepts for a well-formed record, and drops a
// line that does not hold one instead of stopping on it.
#ifndef PLOTMERE_ENGINE_READING_SAMPLE_SET_H_
#define PLOTMERE_ENGINE_READING_SAMPLE_SET_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

namespace plotmere {

class ByteStream;

/// The largest picture side in pixels; the batch refuses anything wider or
/// higher before an image is created, and grid text has at most this many
/// grid lines on an axis.
constexpr int32_t kMaxPictureSide = 4096;

/// The most records read from one data file: the length of each of the
/// sample arrays, unless they are sized to the file (RecordsBound).
/// Records after these are not read.
constexpr int32_t kSampleCapacity = 1 << 24;

/// A length for the sample arrays that is more than a data file of
/// `fileBytes` bytes can fill, strict format or grid text, capped at
/// kSampleCapacity. Every record takes at least three numbers and two
/// separators, and all but the last a line end or blank after them: six
/// bytes. With it a reader never reaches the arrays' end before the file's,
/// unless the cap itself is reached, so its records and notes are those it
/// reads into arrays of kSampleCapacity. A negative size (unknown) gives
/// kSampleCapacity.
int32_t RecordsBound(int64_t fileBytes);

/// The reader reads its file in blocks of this many bytes.
constexpr size_t kReadBlockSize = size_t{1} << 20;

/// The most bytes a reader keeps from one block into the next: grid text
/// keeps the line it is in (a longer line it drops unread), the strict
/// reader the two bytes it may look ahead.
constexpr size_t kMaxKeptBytes = size_t{64} * 1024;

/// Bytes of a block buffer beyond the block: the bytes kept from the block
/// before, and the NUL after the data.
constexpr size_t kReadBlockSlack = kMaxKeptBytes + 16;

/// Why a line was dropped: what the reader found where the record went
/// wrong.
enum class DropReason : uint8_t {
  kNone,
  kCoordinateNotInteger,  ///< x or y missing, or no integer ("x", "1e3")
  kCoordinateFraction,    ///< x or y with a fraction ("1.5", ".5")
  kCoordinateOutOfRange,  ///< x or y beyond the 32-bit range
  kCoordinateNotNumber,   ///< grid text: x or y missing, or not a number
  kValueNotNumber,        ///< a value that is no number ("abc", "inf")
  kNoComma,               ///< a blank, semicolon or the like after a number
  kTooFewFields,          ///< the line ended before the record's last value
  kTooManyFields,         ///< a comma after the record's last value
};

/// The records of the current data file with their bounds and value range.
/// One per batch; the batch owns the arrays (see AllocateSampleArrays).
struct SampleSet {
  /// The open data file's bytes, while a DataFile (data_file.h) reads it.
  ByteStream* input = nullptr;
  /// Entries in each of the five arrays: the most records the readers read
  /// (AllocateSampleArrays sets it).
  int32_t capacity = 0;
  /// Entries each array has below its home, the entry where a reading
  /// starts (AllocateSampleArrays sets it): where the reading in two parts
  /// places the first part's records, from the last down, while the second
  /// part's go from the home up. Pages of it that no record reaches are
  /// never made present, so the room costs address space, not memory.
  int32_t roomBelow = 0;
  /// How far below their homes the five array pointers stand: the records
  /// of the file read last that went into the room. ReturnArraysHome moves
  /// them back.
  int32_t belowHome = 0;
  /// Entries below and from the homes whose pages a reading in two parts
  /// made present: a later file's reading need not ask for them again.
  /// Only a matter of speed (those of xs and ys may not be, where the
  /// records came in raster order); 0 when unknown.
  int32_t presentBelow = 0;
  int32_t presentAbove = 0;
  /// x and y of record i at entry i (from the grid text reader, its column
  /// and row: grid_text_reader.h). Entries at and above `count` hold what an
  /// earlier file or the zero fill left there.
  int32_t* xs = nullptr;
  int32_t* ys = nullptr;
  /// Single-value mode: the value of record i, as read.
  double* values = nullptr;
  /// Three-channel mode: red, green and blue of record i, each kept as the
  /// byte the picture shows of it (ChannelByte) as soon as it is read: a
  /// channel's byte depends on no other record, and a byte takes an eighth
  /// of a double's memory.
  uint8_t* channels[3] = {nullptr, nullptr, nullptr};
  /// The block buffer (block_source.h), kReadBlockSize + kReadBlockSlack
  /// bytes, allocated with the arrays so that every file of a batch, strict
  /// or grid text, reads through the same pages. Null, or a block size other
  /// than kReadBlockSize: the reader allocates one of its own.
  char* blockBuffer = nullptr;
  /// While reading: the largest x (y) so far. Afterwards the picture's size:
  /// largest + 1 - smallest, at most INT32_MAX (a wider span saturates there,
  /// which the size check refuses).
  int32_t width = 0;
  int32_t height = 0;
  /// Smallest x and y; never above 0, as the picture always holds the origin.
  int32_t minX = 0;
  int32_t minY = 0;
  /// Smallest first value truncated toward zero when it is negative, else 0.
  /// Saturates at INT32_MIN.
  int32_t minValue = 0;
  /// Largest first value truncated toward zero (when count >= 1); saturates
  /// at the 32-bit limits. Set by the first record, not reset per file.
  int32_t maxValue = 0;
  /// Number of records read.
  int32_t count = 0;
  /// True in three-channel mode. Set by the mode choice.
  bool threeChannel = false;
  /// Where the pixels stand in the file's own coordinates, for those who
  /// place the picture on a map. The grid text reader sets gridKnown and the
  /// position of each axis's first grid line (the centre of pixel column 0,
  /// row 0) and the step from one line to the next (0 on an axis of one
  /// line). The strict reader leaves gridKnown false: its pixels are one
  /// unit apart, column 0 at minX, row 0 at minY.
  bool gridKnown = false;
  double gridOriginX = 0;
  double gridOriginY = 0;
  double gridStepX = 0;
  double gridStepY = 0;

  // What the reader saw besides the records, for the front ends' notes.
  /// Records dropped because they did not match the file's mode; each
  /// costs the rest of the line where it went wrong.
  int64_t droppedLines = 0;
  /// 1-based number of the line on which the first dropped record began;
  /// 0 when none was dropped.
  int64_t firstDroppedLine = 0;
  /// Why the first dropped record was dropped.
  DropReason firstDropReason = DropReason::kNone;
  /// True when text follows the last record that the capacity allowed.
  bool moreRecords = false;
  /// True when a dropped line looked like grid text: a blank or semicolon
  /// where a comma was due (kNoComma), or a coordinate with a fraction.
  bool gridTextSeen = false;

  /// True when the strict reader found the records (at least one) each on
  /// the pixel after the one before, row after row, as a grid written out
  /// in order is: record i then lies on pixel p + i of the picture's rows
  /// (width pixels each, row 0 at minY), p being record 0's. The fill then
  /// needs no coordinates, and the reader writes only record 0's into xs
  /// and ys (WriteCoordinatesInOrder writes the rest). False for any other
  /// order, and from every other reader.
  bool inRasterOrder = false;
};

/// The bounds of the coordinates and the range of the first value, taken in
/// record by record as the reader finds them. Starts as a file starts: all 0.
struct SampleBounds {
  int32_t maxX = 0;
  int32_t maxY = 0;
  int32_t minX = 0;
  int32_t minY = 0;
  int32_t minValue = 0;
  int32_t maxValue = 0;

  /// Takes in one record; `first` is true for the file's first record.
  inline void Add(int32_t x, int32_t y, double v, bool first);
};

/// Sets width, height, minX, minY, minValue, maxValue and count of `set`
/// from `bounds` of `count` records: width and height become the picture's
/// size, largest + 1 - smallest, saturating at INT32_MAX. With no records
/// maxValue is left as it was.
void StoreBounds(const SampleBounds& bounds, int32_t count, SampleSet* set);

/// Allocates the six arrays (xs, ys, values, channels[0 ... 2]) of
/// `capacity` entries (1 ... kSampleCapacity), zero-filled, and the reader's
/// block buffer, and sets set->capacity. Where the address space has
/// addresses to spare (platform/memory.h), each array also has `capacity`
/// entries of room below its home (SampleSet::roomBelow); elsewhere none,
/// and files are read in one part. On success returns true. On failure
/// returns false and leaves every array null (nothing stays allocated).
bool AllocateSampleArrays(SampleSet* set, int32_t capacity = kSampleCapacity);

/// Releases the arrays and the block buffer and sets them to null, and
/// the capacity and room to 0. Safe on null arrays.
void FreeSampleArrays(SampleSet* set);

/// Moves the array pointers to `n` entries below their homes (belowHome =
/// n, at most roomBelow): records placed there become the set's first.
void PlaceArraysBelowHome(SampleSet* set, int32_t n);

/// Moves the array pointers back to their homes (belowHome = 0): entry 0
/// is then where the next reading starts.
void ReturnArraysHome(SampleSet* set);

/// The place of record 0 in the set's own raster (width pixels a row, from
/// minX and minY): where the records are in raster order (inRasterOrder),
/// record i lies at this place + i.
/// REQUIRES: count >= 1.
inline int64_t FirstPlaceInOrder(const SampleSet& set) {
  return (int64_t{set.ys[0]} - set.minY) * set.width +
         (int64_t{set.xs[0]} - set.minX);
}

/// Where `set` is in raster order (inRasterOrder), writes the coordinates
/// of records 1 ... count - 1, which the reader left out, into xs and ys;
/// else does nothing. For those that need every record's coordinates.
void WriteCoordinatesInOrder(SampleSet* set);

/// Resets the per-file fields before a new file: `input` = input; width,
/// height, minX, minY, minValue, gridKnown and the reader's notes = 0
/// (false); the arrays back at their homes.
void ResetForFile(SampleSet* set, ByteStream* input);

/// The mode choice. Reads the first line of `set->input` (up to and with its
/// line feed, or to the end of the data, which a Ctrl-Z byte marks), sets
/// threeChannel when it holds more than two commas, and sets the stream back
/// to its start (ByteStream::Rewind).
/// REQUIRES: `set->input` at its start.
/// On failure (a fault of the stream, or one that cannot go back) returns
/// false.
bool ChooseMode(SampleSet* set);

/// Told by the reader, now and then, how far it has come.
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  /// `records` records read so far, from the first `bytes` bytes.
  virtual void ReaderAt(int32_t records, int64_t bytes) = 0;
  /// The strict reader at its start: it leaves the records' coordinates
  /// out of xs and ys while they come in raster order
  /// (SampleSet::inRasterOrder), so their pages may not be needed.
  virtual void WritesNoCoordinates() {}
  /// The records came in raster order up to record `records`, whose
  /// coordinates the reader has now written, and it writes those of every
  /// record from there on.
  virtual void WritesCoordinatesFrom(int32_t records) { (void)records; }
};

/// Reads every record of `set->input` into the arrays and sets width, height,
/// minX, minY, minValue, maxValue, count and the reader's notes. The stream
/// is read in binary mode and interpreted as Windows text mode does: CR LF
/// reads as LF, a Ctrl-Z byte ends the data. A UTF-8 byte-order mark at the
/// start is skipped.
///
/// A record counts only when every field of the mode was read: x and y
/// decimal integers (optional sign) within the 32-bit range, each value a
/// decimal number (optional sign, digits with an optional fraction after
/// ".", or a fraction alone, optional exponent), rounded to the nearest
/// double; each comma directly after its number; blanks, tabs and line ends
/// before every number; and whitespace or the end of the data after the last
/// one. Anything else drops the record in progress and reading resumes after
/// the next line feed.
///
/// The line of the first dropped record is counted afresh from the start
/// when the stream can go back, else counted as the data goes by.
///
/// REQUIRES: the arrays allocated; ChooseMode ran; per-file fields reset.
/// On failure (a fault of the stream) returns false; what was read so far
/// is left in the set but must not be taken for the file's contents.
bool ReadSamples(SampleSet* set);

/// ReadSamples, reading the stream `blockSize` bytes at a time (at least 1;
/// 0: the reader's own). Tests use small blocks to put block boundaries
/// inside every token. `progress`, when not null, hears how far the reader
/// has come about every 64 KiB.
///
/// `splitAt` above 0: a plain file (FileStream that can seek) into arrays
/// with room below (roomBelow) is read in two parts at once, the second
/// from the first line start at or after that offset on a thread of its
/// own, with the same records, bounds and notes as in one part: where a
/// record spans the two parts, or the second part is of no use, the reader
/// reads on from where the first part ended as it would have on its own.
/// The first part's records are then below the arrays' homes (belowHome).
/// `progress` then hears nothing while both parts read (each asks for its
/// own array pages), only from a reading on after them. Any other stream,
/// or a thread that cannot start, is read in one part.
bool ReadSamples(SampleSet* set, size_t blockSize,
                 ReadProgress* progress = nullptr, int64_t splitAt = 0);

/// A channel of a three-channel record as the picture shows it: clipped to
/// 0 ... 255 and truncated toward zero; 0 for a NaN.
inline uint8_t ChannelByte(double v) {
  if (v >= 255.0) return 255;
  return v >= 1.0 ? static_cast<uint8_t>(v) : uint8_t{0};
}

/// Truncates toward zero into a 32-bit integer, saturating at its limits.
/// REQUIRES: v is not a NaN.
inline int32_t TruncateToInt32(double v) {
  if (v >= 2147483648.0) return INT32_MAX;
  if (v <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline void SampleBounds::Add(int32_t x, int32_t y, double v, bool first) {
  // Both bounds start at 0, so a value above the largest so far can never
  // be below the smallest.
  if (x > maxX) {
    maxX = x;
  } else if (x < minX) {
    minX = x;
  }
  if (y > maxY) {
    maxY = y;
  } else if (y < minY) {
    minY = y;
  }
  // Compared as doubles against the integer fields, exactly.
  if (minValue > v) minValue = TruncateToInt32(v);
  if (first || maxValue < v) maxValue = TruncateToInt32(v);
}

/// The owner of a SampleSet's arrays: they are released when it goes.
class SampleArrays {
 public:
  SampleArrays() = default;
  ~SampleArrays() { FreeSampleArrays(&set_); }
  SampleArrays(const SampleArrays&) = delete;
  SampleArrays& operator=(const SampleArrays&) = delete;

  /// AllocateSampleArrays on the set, releasing any arrays it had first.
  /// On failure returns false.
  bool Allocate(int32_t capacity = kSampleCapacity) {
    FreeSampleArrays(&set_);
    return AllocateSampleArrays(&set_, capacity);
  }
  SampleSet& set() { return set_; }

 private:
  SampleSet set_;
};

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_SAMPLE_SET_H_
