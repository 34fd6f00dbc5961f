// Saving a file of the batch through a temporary file beside its name.
#include "engine/batch/file_saving.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <utility>

#include "engine/reading/data_file.h"

namespace plotmere {

namespace {

// Standard output as a file. A pipe takes its bytes once and in order: the
// content is written straight into it, with nothing to move into place or
// remove, and a reader that went away (EPIPE) or a full disk is a failed
// write like any other.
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

// Writes `content` straight into standard output.
SaveResult SaveToStandardOutput(FileContent& content, std::string* error) {
  if (!content.Prepare()) return SaveResult::kNoMemory;
  StandardOutputFile out;
  const SaveResult written = content.Write(&out, error);
  if (written != SaveResult::kSaved) return written;
  return out.SyncAndClose(error) ? SaveResult::kSaved
                                 : SaveResult::kWriteFailed;
}

// The temporary file of a file being written: removed when it is not moved
// over its name after all, also when an exception (no memory) passes
// through.
class TemporaryFile {
 public:
  /// `room` has the capacity for the file's name already, so that keeping
  /// the name cannot fail (the platform's temporary name is never longer
  /// than the file's).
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

// Moves the complete file `from` over `name`, replacing what stands there
// only as `replacing` allows; a file that came there meanwhile is asked
// about (kKept on No).
SaveResult MoveIntoPlace(const std::string& from, const std::string& name,
                         Replacing replacing, FileSystem& fileSystem,
                         Prompter& prompter, std::string* error) {
  MoveResult moved = fileSystem.MoveOver(from, name, replacing, error);
  if (moved == MoveResult::kNameTaken) {
    if (!prompter.AskToReplace(name)) return SaveResult::kKept;
    moved = fileSystem.MoveOver(from, name, Replacing::kAllowed, error);
  }
  return moved == MoveResult::kMoved ? SaveResult::kSaved
                                     : SaveResult::kWriteFailed;
}

// Writes `content` completely into a new file beside `name`, brings it to
// the disk, and only then moves it over that name. What stands under the
// name is replaced only as `replacing` allows; a file that came there while
// the content was written is asked about like any existing file (kKept on
// No). On any failure nothing is changed; for kWriteFailed *error says why.
SaveResult SaveFile(FileContent& content, const std::string& name,
                    Replacing replacing, FileSystem& fileSystem,
                    Prompter& prompter, std::string* error) {
  if (name == kStandardStreamName) return SaveToStandardOutput(content, error);
  // What the write needs is had before the file exists.
  if (!content.Prepare()) return SaveResult::kNoMemory;
  std::string nameRoom;
  nameRoom.reserve(name.size());
  std::unique_ptr<WritableFile> created =
      fileSystem.CreateTemporary(name, error);
  if (!created) return SaveResult::kWriteFailed;
  TemporaryFile temporary(fileSystem, std::move(created), std::move(nameRoom));
  const SaveResult written = content.Write(&temporary.file(), error);
  if (written != SaveResult::kSaved) return written;
  if (!temporary.file().SyncAndClose(error)) return SaveResult::kWriteFailed;
  const SaveResult moved = MoveIntoPlace(
      temporary.file().name(), name, replacing, fileSystem, prompter, error);
  if (moved == SaveResult::kSaved) temporary.Moved();
  return moved;
}

}  // namespace

bool FileSink(void* context, const uint8_t* data, size_t size) {
  auto* c = static_cast<FileSinkContext*>(context);
  return c->file->Append(data, size, c->error);
}

SaveResult TextContent::Write(WritableFile* file, std::string* error) {
  return file->Append(reinterpret_cast<const uint8_t*>(text_.data()),
                      text_.size(), error)
             ? SaveResult::kSaved
             : SaveResult::kWriteFailed;
}

bool SaveAsked(FileContent& content, const std::string& name,
               FileSystem& fileSystem, Prompter& prompter,
               PictureOutcome* outcome) {
  std::string error;
  const bool exists = name != kStandardStreamName && fileSystem.Exists(name);
  if (exists && !prompter.AskToReplace(name)) {
    *outcome = PictureOutcome::kKept;
    return true;
  }
  const Replacing replacing = exists ? Replacing::kAllowed : Replacing::kNever;
  switch (SaveFile(content, name, replacing, fileSystem, prompter, &error)) {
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
      prompter.ShowFailure({FailureReason::kCannotWrite, name, error});
      break;
  }
  return true;
}

}  // namespace plotmere
