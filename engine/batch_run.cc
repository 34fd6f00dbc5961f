// The batch run: reads each data file, and renders and saves its picture.
#include "engine/batch_run.h"

#include <memory>

#include "engine/raster_fill.h"
#include "engine/raster_image.h"
#include "engine/xyz_reader.h"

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

// Writes the picture completely into a new file beside `pictureName`, brings
// it to the disk, and only then moves it over that name, so that a failed
// write never costs the user the file that was there. Returns false, with
// nothing changed and *error set, on any failure.
bool SavePicture(const RasterImage& image, const std::string& pictureName,
                 FileSystem& fileSystem, std::string* error) {
  std::unique_ptr<WritableFile> created =
      fileSystem.CreateTemporary(pictureName, error);
  if (!created) return false;
  TemporaryFile temporary(fileSystem, std::move(created));
  FileSinkContext context = {&temporary.file(), error};
  if (!WriteBmp(image, FileSink, &context) ||
      !temporary.file().SyncAndClose(error) ||
      !fileSystem.MoveOver(temporary.file().name(), pictureName, error)) {
    return false;
  }
  temporary.Moved();
  return true;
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
                     SampleSet* set, Failure* failure) {
  if (options.input == InputKind::kXyz) {
    return ReadXyzFile(path, set, &failure->systemError, &failure->line);
  }
  return ReadDataFile(path, set, &failure->systemError);
}

}  // namespace

std::string PictureNameFor(const std::string& path) { return path + ".bmp"; }

bool RenderAndSave(SampleSet* set, const std::string& dataPath,
                   const std::string& pictureName, const ConvertOptions& options,
                   FileSystem& fileSystem, Prompter& prompter,
                   BatchListener* listener) {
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
  set->image = image.get();
  if (set->count >= 1) FillRaster(set, options.normalize);
  set->image = nullptr;

  PictureOutcome outcome = PictureOutcome::kWritten;
  std::string error;
  if (fileSystem.Exists(pictureName) && !prompter.AskToReplace(pictureName)) {
    outcome = PictureOutcome::kKept;
  } else if (!SavePicture(*image, pictureName, fileSystem, &error)) {
    outcome = PictureOutcome::kWriteFailed;
    prompter.ShowFailure({FailureReason::kCannotWrite, pictureName, error});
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
  for (const std::string& path : paths) {
    if (listener != nullptr) listener->FileStarted(path);
    Failure failure{FailureReason::kCannotRead, path, "", 0};
    const ReadStatus status = ReadInput(path, options, &set, &failure);
    if (status != ReadStatus::kOk) {
      failure.reason = ReasonOf(status);
      prompter.ShowFailure(failure);
      return false;
    }
    if (listener != nullptr) listener->FileRead(path, set);
    if (!RenderAndSave(&set, path, PictureNameFor(path), options, fileSystem,
                       prompter, listener)) {
      return false;
    }
  }
  return true;
}

}  // namespace plotmere
