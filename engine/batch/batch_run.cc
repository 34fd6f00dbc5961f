// The batch run: reads each data file, and renders and saves its picture.
#include "engine/batch/batch_run.h"

#include <memory>

#include "engine/batch/page_preparer.h"
#include "engine/picture/png_writer.h"
#include "engine/picture/raster_fill.h"
#include "engine/picture/raster_image.h"
#include "engine/reading/xyz_reader.h"

namespace plotmere {

namespace {

// The temporary file of a picture being written: removed when the picture
// is not moved over its name after all.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& fileSystem, std::unique_ptr<WritableFile> file)
      : fileSystem_(fileSystem), file_(std::move(file)), name_(file_->name()) {}
  ~TemporaryFile() {
    if (!name_.empty()) {
      file_.reset();  // closed before it is removed, as Windows needs
      fileSystem_.Remove(name_);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  WritableFile& file() { return *file_; }
  /// The file is now under another name; there is nothing to remove.
  void Moved() { name_.clear(); }

 private:
  FileSystem& fileSystem_;
  std::unique_ptr<WritableFile> file_;
  std::string name_;
};

struct FileSinkContext {
  WritableFile* file;
  std::string* error;
};

bool FileSink(void* context, const uint8_t* data, size_t size) {
  auto* c = static_cast<FileSinkContext*>(context);
  return c->file->Append(data, size, c->error);
}

// The picture as it goes into its file: the format, and for a PNG the
// colour type.
struct PictureEncoding {
  PictureFormat format;
  PngColour pngColour;
  PngEncoding png;
};

enum class SaveResult { kSaved, kKept, kWriteFailed, kNoMemory };

// Writes the picture completely into a new file beside `pictureName`, brings
// it to the disk, and only then moves it over that name, so that a failed
// write never costs the user the file that was there. What stands under the
// name is replaced only as `replacing` allows; a file that came there while
// the picture was written is asked about like any existing picture (kKept
// on No). On any failure nothing is changed; for kWriteFailed *error says
// why.
SaveResult SavePicture(const RasterImage& image, const PictureEncoding& encoding,
                       const std::string& pictureName, Replacing replacing,
                       FileSystem& fileSystem, Prompter& prompter,
                       std::string* error) {
  std::unique_ptr<WritableFile> created =
      fileSystem.CreateTemporary(pictureName, error);
  if (!created) return SaveResult::kWriteFailed;
  TemporaryFile temporary(fileSystem, std::move(created));
  FileSinkContext context = {&temporary.file(), error};
  if (encoding.format == PictureFormat::kPng) {
    switch (WritePng(image, encoding.pngColour, FileSink, &context, encoding.png)) {
      case PngStatus::kOk:
        break;
      case PngStatus::kNoMemory:
        return SaveResult::kNoMemory;
      case PngStatus::kCompressorFailed:
        *error = "zlib's deflate failed";
        return SaveResult::kWriteFailed;
      case PngStatus::kSinkRefused:
        return SaveResult::kWriteFailed;
    }
  } else if (!WriteBmp(image, FileSink, &context)) {
    return SaveResult::kWriteFailed;
  }
  if (!temporary.file().SyncAndClose(error)) return SaveResult::kWriteFailed;
  const std::string& from = temporary.file().name();
  MoveResult moved = fileSystem.MoveOver(from, pictureName, replacing, error);
  if (moved == MoveResult::kNameTaken) {
    if (!prompter.AskToReplace(pictureName)) return SaveResult::kKept;
    moved = fileSystem.MoveOver(from, pictureName, Replacing::kAllowed, error);
  }
  if (moved != MoveResult::kMoved) return SaveResult::kWriteFailed;
  temporary.Moved();
  return SaveResult::kSaved;
}

// Whether every pixel of the picture is some grey: a single-value file
// through the grey map, on a grey or transparent background. Such a
// picture's PNG has one sample per pixel (and alpha) instead of three.
bool IsGreyPicture(const SampleSet& set, const ConvertOptions& options) {
  const Rgb& c = options.background.colour;
  return !set.threeChannel && options.colourMap == ColourMap::kGrey &&
         (options.background.transparent ||
          (c.red == c.green && c.green == c.blue));
}

FailureReason ReasonOf(ReadStatus status) {
  switch (status) {
    case ReadStatus::kCannotOpen:
      return FailureReason::kCannotOpen;
    case ReadStatus::kCannotReadTwice:
      return FailureReason::kCannotReadTwice;
    case ReadStatus::kOffGrid:
      return FailureReason::kOffGrid;
    case ReadStatus::kOk:
    case ReadStatus::kCannotRead:
      break;
  }
  return FailureReason::kCannotRead;
}

// Reads the data file `path` into `set` the way the run's options say.
// On failure fills *failure (but for its reason) and returns the status.
ReadStatus ReadInput(const std::string& path, const ConvertOptions& options,
                     SampleSet* set, Failure* failure, ReadObserver* observer) {
  if (options.input == InputKind::kXyz) {
    return ReadXyzFile(path, set, &failure->systemError, &failure->line);
  }
  return ReadDataFile(path, set, &failure->systemError, observer);
}

}  // namespace

std::string PictureNameFor(const std::string& path) { return path + ".bmp"; }

std::string PictureNameFor(const std::string& path, const ConvertOptions& options,
                           FileSystem& fileSystem) {
  std::string name;
  if (options.outputFolder.empty()) {
    name = path;
  } else {
    name = options.outputFolder;
    // A name put after the folder as it is starts a component of its own
    // only when the folder ends in a separator ("out/", "C:\\", "C:").
    if (fileSystem.FileNameOffset(name + "x") != name.size()) {
      name += fileSystem.PathSeparator();
    }
    name.append(path, fileSystem.FileNameOffset(path), std::string::npos);
  }
  return name + PictureExtension(options.format);
}

bool RenderAndSave(SampleSet* set, const std::string& dataPath,
                   const std::string& pictureName, const ConvertOptions& options,
                   FileSystem& fileSystem, Prompter& prompter,
                   BatchListener* listener, PagePreparer* preparer) {
  if (set->width > kMaxPictureSide || set->height > kMaxPictureSide) {
    prompter.ShowFailure({FailureReason::kTooLarge, dataPath, ""});
    return false;
  }
  std::unique_ptr<RasterImage> image =
      CreateRasterImage(set->width, set->height);
  if (!image) {
    prompter.ShowFailure({FailureReason::kNoMemory, dataPath, ""});
    return false;
  }
  // The helper makes the planes' pages present from their end while they
  // are painted and filled from the start.
  uint8_t* const planes[3] = {image->red, image->green, image->blue};
  if (preparer != nullptr) {
    preparer->StartPicture(planes, static_cast<size_t>(set->width) *
                                       static_cast<size_t>(set->height));
  }
  const bool png = options.format == PictureFormat::kPng;
  const bool transparent = png && options.background.transparent;
  if (transparent) {
    if (!AddAlphaPlane(image.get())) {
      if (preparer != nullptr) preparer->EndPicture();
      prompter.ShowFailure({FailureReason::kNoMemory, dataPath, ""});
      return false;
    }
  } else {
    // The planes come black; any other background is painted before the
    // records, which then cover it wherever they land.
    const Rgb& c = options.background.colour;
    if (c.red != 0 || c.green != 0 || c.blue != 0) {
      PaintRaster(image.get(), c.red, c.green, c.blue);
    }
  }
  set->image = image.get();
  if (set->count >= 1) {
    FillRaster(set, options.normalize, ColourMapTable(options.colourMap));
  }
  if (preparer != nullptr) preparer->EndPicture();
  set->image = nullptr;

  PictureEncoding encoding = {options.format, PngColour::kRgb, {}};
  if (!set->threeChannel && options.colourMap != ColourMap::kGrey) {
    // A picture through a colour map has few colours, each repeated as a
    // whole pixel: deflate's matches find those, where row filters would
    // turn them into scattered differences. bench/png_encodings.cc on the
    // 4096 x 4096 benchmark set through viridis: 14% of the BMP's size
    // with level 1 and no filter, against 31% with the default encoding,
    // in about half the time.
    encoding.png = {PngFilter::kNone, PngStrategy::kDefault, 1};
  }
  if (IsGreyPicture(*set, options)) {
    encoding.pngColour = transparent ? PngColour::kGreyAlpha : PngColour::kGrey;
  } else if (transparent) {
    encoding.pngColour = PngColour::kRgbAlpha;
  }
  PictureOutcome outcome = PictureOutcome::kWritten;
  std::string error;
  const bool exists = fileSystem.Exists(pictureName);
  if (exists && !prompter.AskToReplace(pictureName)) {
    outcome = PictureOutcome::kKept;
  } else {
    const Replacing replacing = exists ? Replacing::kAllowed : Replacing::kNever;
    switch (SavePicture(*image, encoding, pictureName, replacing, fileSystem,
                        prompter, &error)) {
      case SaveResult::kSaved:
        break;
      case SaveResult::kKept:
        outcome = PictureOutcome::kKept;
        break;
      case SaveResult::kNoMemory:
        prompter.ShowFailure({FailureReason::kNoMemory, dataPath, ""});
        return false;
      case SaveResult::kWriteFailed:
        outcome = PictureOutcome::kWriteFailed;
        prompter.ShowFailure({FailureReason::kCannotWrite, pictureName, error});
        break;
    }
  }
  if (listener != nullptr) listener->PictureDone(pictureName, outcome);
  return true;
}

bool ConvertFiles(const std::vector<std::string>& paths,
                  const ConvertOptions& options, FileSystem& fileSystem,
                  Prompter& prompter, BatchListener* listener) {
  SampleArrays arrays;
  if (!arrays.Allocate()) {
    prompter.ShowFailure({FailureReason::kNoMemory, "", ""});
    return false;
  }
  SampleSet& set = arrays.set();
  // The arrays' pages ahead of the reader, the planes' before the fill, on
  // a second core; gone before the arrays are.
  PagePreparer preparer;
  for (const std::string& path : paths) {
    if (listener != nullptr) listener->FileStarted(path);
    Failure failure{FailureReason::kCannotRead, path, "", 0};
    const ReadStatus status = ReadInput(path, options, &set, &failure, &preparer);
    if (status != ReadStatus::kOk) {
      failure.reason = ReasonOf(status);
      prompter.ShowFailure(failure);
      return false;
    }
    if (listener != nullptr) listener->FileRead(path, set);
    if (!RenderAndSave(&set, path, PictureNameFor(path, options, fileSystem),
                       options, fileSystem, prompter, listener, &preparer)) {
      return false;
    }
  }
  return true;
}

}  // namespace plotmere
