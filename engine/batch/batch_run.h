// The batch: every data file of a list in turn becomes a picture beside it,
// named after it with ".bmp" added (run1.csv gives run1.csv.bmp), or ".png"
// for a PNG picture; or, when the options name an output folder, in that
// folder under the data file's name with the same ending. The data file "-"
// is standard input (data_file.h), whose picture goes to standard output,
// written straight into it (a pipe cannot take a file moved into place), or
// into the output folder as stdin.bmp (stdin.png).
//
// ConvertFiles is the one way in for every front end. It takes the paths,
// the options of the run and the services it needs as arguments: the file
// system, and a Prompter through which the front end tells the user of a
// failure and asks before a picture is replaced. It keeps no state between
// calls, so batches may run side by side.
//
// A data file that cannot be read, a record of grid text off its grid, a
// picture wider or higher than 4096 pixels, or memory that cannot be had
// ends the batch; the pictures written before stay written. An existing
// picture is replaced only after the user said Yes, and only once the new
// one is complete and on the disk: a failed write leaves the old file as it
// was, is told, and the batch goes on. A file that came under the name
// while the picture was written is asked about then, like any existing
// picture, and never replaced without a Yes.
#ifndef PLOTMERE_ENGINE_BATCH_BATCH_RUN_H_
#define PLOTMERE_ENGINE_BATCH_BATCH_RUN_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "engine/picture/picture_style.h"
#include "engine/picture/raster_fill.h"
#include "engine/reading/column_choice.h"
#include "engine/reading/data_file.h"  // InputKind
#include "engine/reading/sample_set.h"
#include "platform/file_system.h"

namespace plotmere {

class PagePreparer;

/// How the batch has its sample arrays.
enum class ArraySizing {
  /// Once, for the most records any file may hold (kSampleCapacity). Where
  /// the system commits memory only as it is first written, the pages no
  /// record reaches cost nothing.
  kOnceForAll,
  /// For each file anew, for the most records its size allows
  /// (RecordsBound): where memory costs as soon as it is had, as a
  /// WebAssembly module's does. The records, notes and pictures are the same.
  kPerFile,
};

/// Which values become black and white in single-value files.
enum class RangeKind {
  kFile,   ///< the file's own rule: negative values shifted, normalize
  kFixed,  ///< low ... high as given
  kData,   ///< each file's own smallest ... largest value, as read
  kBatch,  ///< the smallest ... largest value of every file of the batch
};

/// A range of values spread over the grey levels 0 ... 255: (v - low) /
/// ((high - low) / 255), clipped and truncated (raster_fill.h).
struct ValueRange {
  RangeKind kind = RangeKind::kFile;
  /// With kFixed: the bounds, low below high, both finite.
  double low = 0;
  double high = 0;
};

/// What may vary from one run to the next. The defaults give today's
/// pictures byte for byte: strict data files, grey BMP files beside them,
/// black where no record lands.
struct ConvertOptions {
  /// How every data file of the run is read.
  InputKind input = InputKind::kStrict;
  /// kGridText only: the columns that hold x, y and the value or colour (a
  /// count of 0: the reader finds them).
  ColumnChoice columns;
  /// Scale each single-value file's value range onto 0 ... 255.
  bool normalize = false;
  PictureFormat format = PictureFormat::kBmp;
  /// The colours of a single-value file's grey levels; three-channel files
  /// keep their own.
  ColourMap colourMap = ColourMap::kGrey;
  /// The pixels that no record reached. Transparency needs kPng; a BMP
  /// picture stays black there instead.
  Background background;
  /// The folder the pictures go into; empty: beside each data file. Its
  /// existence is not checked here: a picture that cannot be written there
  /// fails as any other (kCannotWrite).
  std::string outputFolder;
  /// The values that become black and white; normalize must be false unless
  /// the kind is kFile. kBatch reads every file once before the first
  /// picture, to find the range, and again for its picture.
  ValueRange range;
  /// Each pixel becomes a scale x scale block as the picture is written,
  /// 1 ... kMaxScale; the enlarged picture may be kMaxEnlargedSide pixels
  /// on a side, a larger one is kTooLarge.
  int32_t scale = 1;
  /// Writes the world file beside each picture written (world_file.h), as
  /// pictures are written; not where the picture was kept or failed.
  bool worldFile = false;
  ArraySizing arraySizing = ArraySizing::kOnceForAll;
};

/// Why a file could not be converted.
enum class FailureReason {
  kCannotOpen,       ///< the data file cannot be opened
  kCannotRead,       ///< reading the data file failed
  kCannotReadTwice,  ///< the data file is a pipe or a terminal: its first
                     ///< line, which chooses the mode, is read twice
  kTooLarge,         ///< the picture would be wider or higher than 4096
  kNoMemory,         ///< no memory for the sample arrays or the picture
  kCannotWrite,      ///< the picture could not be written; the batch goes on
  kOffGrid,          ///< grid text: a record lies off the grid (at `line`)
  kDamaged,          ///< gzip: the compressed data is damaged or cut short
  kNoSuchColumn,     ///< grid text: the chosen `column` is not in the header
                     ///< or not on the data line `line`
};

/// True for the failures that end the batch: all but kCannotWrite.
inline bool StopsBatch(FailureReason reason) {
  return reason != FailureReason::kCannotWrite;
}

/// A failure as the engine reports it; the front end words it.
struct Failure {
  FailureReason reason;
  /// The data file; for kCannotWrite the picture. Empty when no file is
  /// concerned (no memory for the sample arrays).
  std::string path;
  /// The system's own words for the cause, where it gave some
  /// ("No space left on device"); else empty.
  std::string systemError;
  /// The line of the data file concerned (kOffGrid), from 1; else 0.
  int64_t line = 0;
  /// With kTooLarge: the side the picture may not exceed, kMaxPictureSide,
  /// or kMaxEnlargedSide for an enlarged picture.
  int32_t largestSide = kMaxPictureSide;
  /// With kNoSuchColumn: the column as the user chose it ("4", "z1").
  std::string column{};
};

/// How the batch reaches the user. Each front end supplies its own: message
/// boxes in the window, standard error and the terminal in plotmere-cli, a
/// scripted one in tests.
class Prompter {
 public:
  virtual ~Prompter() = default;
  /// Tells the user of a failure; returns when the user has seen it.
  virtual void ShowFailure(const Failure& failure) = 0;
  /// Asks whether the existing file `pictureName` may be replaced. True
  /// only for an explicit Yes.
  virtual bool AskToReplace(const std::string& pictureName) = 0;
};

/// What became of a picture.
enum class PictureOutcome { kWritten, kKept, kWriteFailed };

/// What a front end may want to know besides failures and questions.
class BatchListener {
 public:
  virtual ~BatchListener() = default;
  /// A data file is about to be opened.
  virtual void FileStarted(const std::string& path) { (void)path; }
  /// The data file was read; `set` holds its bounds and the reader's notes.
  virtual void FileRead(const std::string& path, const SampleSet& set) {
    (void)path;
    (void)set;
  }
  /// The picture of the data file `path` is about to be drawn from `set`
  /// (its values as read, before the fill): `width` x `height` pixels as
  /// written (enlarged), single values mapped by `rule`.
  virtual void PictureMapped(const std::string& path, const SampleSet& set,
                             int32_t width, int32_t height,
                             const GreyRule& rule) {
    (void)path;
    (void)set;
    (void)width;
    (void)height;
    (void)rule;
  }
  /// What became of the picture, or of the world file beside it (not
  /// called when the batch stops first).
  virtual void PictureDone(const std::string& pictureName,
                           PictureOutcome outcome) {
    (void)pictureName;
    (void)outcome;
  }
};

/// The grey rule of the file `set` under `options`.
GreyRule GreyRuleFor(const SampleSet& set, const ConvertOptions& options);

/// Converts every file of `paths` in order, each path taken byte for byte.
/// Returns true when the end of the list was reached (pictures written, or
/// kept on No, or not writable after their failure was shown), false when
/// the batch stopped on a failure after showing it. The sample arrays are
/// allocated once for the batch, also for an empty list, or with
/// ArraySizing::kPerFile before each file, and released on every way out;
/// no memory for them is told as kNoMemory without a path.
bool ConvertFiles(const std::vector<std::string>& paths,
                  const ConvertOptions& options, FileSystem& fileSystem,
                  Prompter& prompter, BatchListener* listener = nullptr);

/// Renders the file that `set` holds (after ReadSamples) and saves it under
/// `pictureName`, asking first when that name exists, and the world file
/// beside it when the options ask. Returns false only when the batch must
/// stop (picture too large, no memory), after showing the failure;
/// `dataPath` names the file in it. A kBatch range counts as the file's own
/// (kData) here: ConvertFiles finds the batch's range. `preparer`, when not null,
/// makes the planes' pages present while they are filled.
bool RenderAndSave(SampleSet* set, const std::string& dataPath,
                   const std::string& pictureName, const ConvertOptions& options,
                   FileSystem& fileSystem, Prompter& prompter,
                   BatchListener* listener = nullptr,
                   PagePreparer* preparer = nullptr);

/// The picture's name: the data file's path followed by ".bmp".
std::string PictureNameFor(const std::string& path);

/// The picture's name under `options`: the data file's path, or with an
/// output folder that folder and the data file's own name (what follows its
/// last separator, as `fileSystem` finds it), followed by ".bmp" or ".png".
/// A separator is put between folder and name unless the folder ends in one.
/// Standard input (kStandardStreamName) has "stdin" for its own name in a
/// folder; without one its picture goes to standard output, whose name is
/// kStandardStreamName again.
std::string PictureNameFor(const std::string& path, const ConvertOptions& options,
                           FileSystem& fileSystem);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_BATCH_BATCH_RUN_H_
