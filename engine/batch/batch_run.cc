// The batch run: reads each data file, and renders and saves its picture.
#include "engine/batch/batch_run.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "engine/batch/page_preparer.h"
#include "engine/picture/png_writer.h"
#include "engine/picture/raster_fill.h"
#include "engine/picture/raster_image.h"
#include "engine/reading/data_file.h"

namespace plotmere {

namespace {

// The temporary file of a picture being written: removed when the picture
// is not moved over its name after all, also when an exception (no memory)
// passes through.
class TemporaryFile {
 public:
  /// `room` has the capacity for the file's name already, so that keeping
  /// the name cannot fail (the platform's temporary name is never longer
  /// than the picture's).
  TemporaryFile(FileSystem& fileSystem, std::unique_ptr<WritableFile> file,
                std::string room)
      : fileSystem_(fileSystem),
        file_(std::move(file)),
        name_(std::move(room)) {
    name_.assign(file_->name());
  }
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

// Standard output as a picture's file. A pipe takes its bytes once and in
// order: the picture is written straight into it, with nothing to move into
// place or remove, and a reader that went away (EPIPE) or a full disk is a
// failed write like any other.
class StandardOutputFile final : public WritableFile {
 public:
  const std::string& name() const override { return name_; }
  bool Append(const void* data, size_t size, std::string* error) override {
    if (fwrite(data, 1, size, stdout) == size) return true;
    *error = strerror(errno);
    return false;
  }
  bool SyncAndClose(std::string* error) override {
    if (fflush(stdout) == 0 && ferror(stdout) == 0) return true;
    *error = strerror(errno);
    return false;
  }

 private:
  std::string name_ = kStandardStreamName;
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

// How saving a picture ended; for the steps of a save, kSaved also means
// that the step went through.
enum class SaveResult { kSaved, kKept, kWriteFailed, kNoMemory };

// Emits the picture into `file` in its format, a BMP through `bmpBuffer`
// (kBmpBufferSize bytes). On failure *error says why, where anyone said.
SaveResult WritePicture(const RasterImage& image, const PictureEncoding& encoding,
                        uint8_t* bmpBuffer, WritableFile* file,
                        std::string* error) {
  FileSinkContext context = {file, error};
  if (encoding.format != PictureFormat::kPng) {
    return WriteBmp(image, FileSink, &context, bmpBuffer) ? SaveResult::kSaved
                                                          : SaveResult::kWriteFailed;
  }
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
  return SaveResult::kSaved;
}

// Moves the complete file `from` over `pictureName`, replacing what stands
// there only as `replacing` allows; a file that came there meanwhile is
// asked about (kKept on No).
SaveResult MoveIntoPlace(const std::string& from, const std::string& pictureName,
                         Replacing replacing, FileSystem& fileSystem,
                         Prompter& prompter, std::string* error) {
  MoveResult moved = fileSystem.MoveOver(from, pictureName, replacing, error);
  if (moved == MoveResult::kNameTaken) {
    if (!prompter.AskToReplace(pictureName)) return SaveResult::kKept;
    moved = fileSystem.MoveOver(from, pictureName, Replacing::kAllowed, error);
  }
  return moved == MoveResult::kMoved ? SaveResult::kSaved : SaveResult::kWriteFailed;
}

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
  // What the write needs is had before the file exists.
  std::unique_ptr<uint8_t[]> bmpBuffer;
  if (encoding.format == PictureFormat::kBmp) {
    bmpBuffer.reset(new (std::nothrow) uint8_t[kBmpBufferSize]);
    if (!bmpBuffer) return SaveResult::kNoMemory;
  }
  if (pictureName == kStandardStreamName) {
    StandardOutputFile out;
    const SaveResult written =
        WritePicture(image, encoding, bmpBuffer.get(), &out, error);
    if (written != SaveResult::kSaved) return written;
    return out.SyncAndClose(error) ? SaveResult::kSaved
                                   : SaveResult::kWriteFailed;
  }
  std::string nameRoom;
  nameRoom.reserve(pictureName.size());
  std::unique_ptr<WritableFile> created =
      fileSystem.CreateTemporary(pictureName, error);
  if (!created) return SaveResult::kWriteFailed;
  TemporaryFile temporary(fileSystem, std::move(created), std::move(nameRoom));
  const SaveResult written =
      WritePicture(image, encoding, bmpBuffer.get(), &temporary.file(), error);
  if (written != SaveResult::kSaved) return written;
  if (!temporary.file().SyncAndClose(error)) return SaveResult::kWriteFailed;
  const SaveResult moved = MoveIntoPlace(temporary.file().name(), pictureName,
                                         replacing, fileSystem, prompter, error);
  if (moved == SaveResult::kSaved) temporary.Moved();
  return moved;
}

// Saves the picture under `pictureName`, asking first when that name
// exists, and tells the user of a write that failed. Sets *outcome. Returns
// false only when there was no memory for the write, which is left to the
// caller to tell.
bool SaveAsked(const RasterImage& image, const PictureEncoding& encoding,
               const std::string& pictureName, FileSystem& fileSystem,
               Prompter& prompter, PictureOutcome* outcome) {
  std::string error;
  const bool exists =
      pictureName != kStandardStreamName && fileSystem.Exists(pictureName);
  if (exists && !prompter.AskToReplace(pictureName)) {
    *outcome = PictureOutcome::kKept;
    return true;
  }
  const Replacing replacing = exists ? Replacing::kAllowed : Replacing::kNever;
  switch (SavePicture(image, encoding, pictureName, replacing, fileSystem,
                      prompter, &error)) {
    case SaveResult::kSaved:
      *outcome = PictureOutcome::kWritten;
      break;
    case SaveResult::kKept:
      *outcome = PictureOutcome::kKept;
      break;
    case SaveResult::kNoMemory:
      return false;
    case SaveResult::kWriteFailed:
      *outcome = PictureOutcome::kWriteFailed;
      prompter.ShowFailure({FailureReason::kCannotWrite, pictureName, error});
      break;
  }
  return true;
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

// A transparent background needs an alpha plane, which only a PNG has.
bool IsTransparent(const ConvertOptions& options) {
  return options.format == PictureFormat::kPng && options.background.transparent;
}

// How the picture of `set` goes into its file under `options`.
PictureEncoding EncodingFor(const SampleSet& set, const ConvertOptions& options) {
  PictureEncoding encoding = {options.format, PngColour::kRgb, {}};
  if (!set.threeChannel && options.colourMap != ColourMap::kGrey) {
    // A picture through a colour map has few colours, each repeated as a
    // whole pixel: deflate's matches find those, where row filters would
    // turn them into scattered differences. bench/png_encodings.cc on the
    // 4096 x 4096 benchmark set through viridis: 14% of the BMP's size
    // with level 1 and no filter, against 31% with the default encoding,
    // in about half the time.
    encoding.png = {PngFilter::kNone, PngStrategy::kDefault, 1};
  }
  const bool transparent = IsTransparent(options);
  if (IsGreyPicture(set, options)) {
    encoding.pngColour = transparent ? PngColour::kGreyAlpha : PngColour::kGrey;
  } else if (transparent) {
    encoding.pngColour = PngColour::kRgbAlpha;
  }
  return encoding;
}

// Lays the background under the records: a transparent one as an alpha
// plane, all transparent; any colour but black painted (the planes come
// black). The records then cover it wherever they land. Returns false when
// there is no memory for the alpha plane.
bool LayBackground(const ConvertOptions& options, RasterImage* image) {
  if (IsTransparent(options)) return AddAlphaPlane(image);
  const Rgb& c = options.background.colour;
  if (c.red != 0 || c.green != 0 || c.blue != 0) {
    PaintRaster(image, c.red, c.green, c.blue);
  }
  return true;
}

// The picture of `set`: its size, its background and its records. Null when
// there is no memory for it.
std::unique_ptr<RasterImage> DrawPicture(SampleSet* set,
                                         const ConvertOptions& options,
                                         PagePreparer* preparer) {
  std::unique_ptr<RasterImage> image = CreateRasterImage(set->width, set->height);
  if (!image) return nullptr;
  // The helper makes the planes' pages present from their end while they
  // are painted and filled from the start.
  uint8_t* const planes[3] = {image->red, image->green, image->blue};
  if (preparer != nullptr) {
    preparer->StartPicture(planes, static_cast<size_t>(image->width) *
                                       static_cast<size_t>(image->height));
  }
  const bool laid = LayBackground(options, image.get());
  if (laid && set->count >= 1) {
    FillRaster(set, image.get(), options.normalize,
               ColourMapTable(options.colourMap));
  }
  if (preparer != nullptr) preparer->EndPicture();
  if (!laid) return nullptr;
  return image;
}

FailureReason ReasonOf(ReadStatus status) {
  switch (status) {
    case ReadStatus::kCannotOpen:
      return FailureReason::kCannotOpen;
    case ReadStatus::kCannotReadTwice:
      return FailureReason::kCannotReadTwice;
    case ReadStatus::kOffGrid:
      return FailureReason::kOffGrid;
    case ReadStatus::kDamaged:
      return FailureReason::kDamaged;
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
  return ReadDataFile(path, options.input, set, &failure->systemError,
                      &failure->line, observer);
}

}  // namespace

std::string PictureNameFor(const std::string& path) { return path + ".bmp"; }

std::string PictureNameFor(const std::string& path, const ConvertOptions& options,
                           FileSystem& fileSystem) {
  // Standard input's picture goes to standard output, or into the folder
  // as "stdin".
  const bool standardInput = path == kStandardStreamName;
  if (standardInput && options.outputFolder.empty()) return kStandardStreamName;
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
    if (standardInput) {
      name += "stdin";
    } else {
      name.append(path, fileSystem.FileNameOffset(path), std::string::npos);
    }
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
  const std::unique_ptr<RasterImage> image = DrawPicture(set, options, preparer);
  PictureOutcome outcome = PictureOutcome::kWritten;
  if (!image || !SaveAsked(*image, EncodingFor(*set, options), pictureName,
                           fileSystem, prompter, &outcome)) {
    prompter.ShowFailure({FailureReason::kNoMemory, dataPath, ""});
    return false;
  }
  if (listener != nullptr) listener->PictureDone(pictureName, outcome);
  return true;
}

namespace {

// Reads the data file `path` into `set` and renders and saves its picture.
// Returns false when the batch must stop, after showing the failure. Memory
// that cannot be had on the way (the grid reader's buffers, a name, ...)
// ends the file as the no-memory failure: by then the temporary picture is
// removed and the data file closed.
bool ConvertFile(const std::string& path, const ConvertOptions& options,
                 FileSystem& fileSystem, Prompter& prompter,
                 BatchListener* listener, SampleSet* set,
                 PagePreparer* preparer) {
  // The failure is had before anything can run out of memory, so that
  // telling of no memory needs none of its own.
  Failure failure{FailureReason::kCannotRead, path, "", 0};
  try {
    if (listener != nullptr) listener->FileStarted(path);
    const ReadStatus status = ReadInput(path, options, set, &failure, preparer);
    if (status != ReadStatus::kOk) {
      failure.reason = ReasonOf(status);
      prompter.ShowFailure(failure);
      return false;
    }
    if (listener != nullptr) listener->FileRead(path, *set);
    return RenderAndSave(set, path, PictureNameFor(path, options, fileSystem),
                         options, fileSystem, prompter, listener, preparer);
  } catch (const std::bad_alloc&) {
    // DataFile has closed the data file on the way out, and nothing else
    // leaves one open in the set.
    preparer->EndFile();
  }
  failure.reason = FailureReason::kNoMemory;
  failure.systemError.clear();
  failure.line = 0;
  prompter.ShowFailure(failure);
  return false;
}

}  // namespace

bool ConvertFiles(const std::vector<std::string>& paths,
                  const ConvertOptions& options, FileSystem& fileSystem,
                  Prompter& prompter, BatchListener* listener) {
  const bool perFile = options.arraySizing == ArraySizing::kPerFile;
  SampleArrays arrays;
  if (!perFile && !arrays.Allocate()) {
    prompter.ShowFailure({FailureReason::kNoMemory, "", ""});
    return false;
  }
  // The arrays' pages ahead of the reader, the planes' before the fill, on
  // a second core; gone before the arrays are.
  PagePreparer preparer;
  for (const std::string& path : paths) {
    if (perFile && !arrays.Allocate(RecordsBound(DataBytes(path)))) {
      prompter.ShowFailure({FailureReason::kNoMemory, "", ""});
      return false;
    }
    if (!ConvertFile(path, options, fileSystem, prompter, listener,
                     &arrays.set(), &preparer)) {
      return false;
    }
  }
  return true;
}

}  // namespace plotmere
