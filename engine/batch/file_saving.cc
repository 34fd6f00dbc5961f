// Saving a file of the batch through a temporary file beside its name.
#include "engine/batch/file_saving.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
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
  /// Holds no file yet. `room` has the capacity for the file's name
  /// already, so that taking the file cannot fail (the platform's
  /// temporary name is never longer than the file's).
  TemporaryFile(FileSystem& fileSystem, std::string room)
      : fileSystem_(fileSystem), name_(std::move(room)) {}
  ~TemporaryFile() {
    if (file_ && !name_.empty()) {
      file_.reset();  // closed before it is removed, as Windows needs
      fileSystem_.Remove(name_);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  /// Takes the file just created; allocates nothing.
  void Take(std::unique_ptr<WritableFile> file) {
    file_ = std::move(file);
    name_.assign(file_->name());
  }

  WritableFile& file() { return *file_; }
  /// The file is now under another name; there is nothing to remove.
  void Moved() { name_.clear(); }

 private:
  FileSystem& fileSystem_;
  std::unique_ptr<WritableFile> file_;
  std::string name_;
};

// Ends the move of the complete file `from` over `name` whose first try
// gave `moved`: a file that came there meanwhile is asked about (kKept on
// No, else moved over).
SaveResult EndMove(MoveResult moved, const std::string& from,
                   const std::string& name, FileSystem& fileSystem,
                   Prompter& prompter, std::string* error) {
  if (moved == MoveResult::kNameTaken) {
    if (!prompter.AskToReplace(name)) return SaveResult::kKept;
    moved = fileSystem.MoveOver(from, name, Replacing::kAllowed, error);
  }
  return moved == MoveResult::kMoved ? SaveResult::kSaved
                                     : SaveResult::kWriteFailed;
}

// Moves the complete file `from` over `name`, replacing what stands there
// only as `replacing` allows; a file that came there meanwhile is asked
// about (kKept on No).
SaveResult MoveIntoPlace(const std::string& from, const std::string& name,
                         Replacing replacing, FileSystem& fileSystem,
                         Prompter& prompter, std::string* error) {
  return EndMove(fileSystem.MoveOver(from, name, replacing, error), from,
                 name, fileSystem, prompter, error);
}

// Writes `content` completely into a new file beside `name`, left in
// *temporary, open. On failure nothing is left; for kWriteFailed *error
// says why.
SaveResult WriteTemporary(FileContent& content, const std::string& name,
                          FileSystem& fileSystem,
                          std::unique_ptr<TemporaryFile>* temporary,
                          std::string* error) {
  // What the write needs is had before the file exists, so that no
  // allocation can fail between its creation and its keeper taking it.
  if (!content.Prepare()) return SaveResult::kNoMemory;
  std::string nameRoom;
  nameRoom.reserve(name.size());
  auto keeper =
      std::make_unique<TemporaryFile>(fileSystem, std::move(nameRoom));
  std::unique_ptr<WritableFile> created =
      fileSystem.CreateTemporary(name, error);
  if (!created) return SaveResult::kWriteFailed;
  keeper->Take(std::move(created));
  *temporary = std::move(keeper);
  const SaveResult written = content.Write(&(*temporary)->file(), error);
  if (written != SaveResult::kSaved) temporary->reset();  // removed
  return written;
}

// Brings the written `temporary` to the disk, and only then moves it over
// `name`, as `replacing` allows; a file that came there while the content
// was written is asked about like any existing file (kKept on No). On any
// failure nothing is changed and the temporary is removed; for
// kWriteFailed *error says why.
SaveResult FinishTemporary(std::unique_ptr<TemporaryFile> temporary,
                           const std::string& name, Replacing replacing,
                           FileSystem& fileSystem, Prompter& prompter,
                           std::string* error) {
  if (!temporary->file().SyncAndClose(error)) return SaveResult::kWriteFailed;
  const SaveResult moved = MoveIntoPlace(
      temporary->file().name(), name, replacing, fileSystem, prompter, error);
  if (moved == SaveResult::kSaved) temporary->Moved();
  return moved;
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
  std::unique_ptr<TemporaryFile> temporary;
  const SaveResult written =
      WriteTemporary(content, name, fileSystem, &temporary, error);
  if (written != SaveResult::kSaved) return written;
  return FinishTemporary(std::move(temporary), name, replacing, fileSystem,
                         prompter, error);
}

// The outcome of a save for the user: the outcome, a failure shown.
void TellSaved(SaveResult result, const std::string& name,
               const std::string& error, Prompter& prompter,
               PictureOutcome* outcome) {
  switch (result) {
    case SaveResult::kSaved:
      *outcome = PictureOutcome::kWritten;
      break;
    case SaveResult::kKept:
      *outcome = PictureOutcome::kKept;
      break;
    case SaveResult::kNoMemory:  // not from a finish
    case SaveResult::kWriteFailed:
      *outcome = PictureOutcome::kWriteFailed;
      prompter.ShowFailure({FailureReason::kCannotWrite, name, error});
      break;
  }
}

// The sync and the first move of a written temporary on a thread of its
// own; Settle does the rest on the batch's thread. The thread takes the
// signals that end the program like the batch's thread: a signal during
// the sync removes the temporary and ends the program from there, and the
// move blocks them while it runs.
class BackgroundSave final : public SaveInFlight {
 public:
  BackgroundSave(std::unique_ptr<TemporaryFile> temporary, std::string name,
                 Replacing replacing, FileSystem& fileSystem)
      : temporary_(std::move(temporary)),
        name_(std::move(name)),
        replacing_(replacing),
        fileSystem_(fileSystem) {}
  ~BackgroundSave() override {
    if (thread_.joinable()) thread_.join();
  }

  // Throws std::system_error when no thread can be started.
  void Start() { thread_ = std::thread([this] { Run(); }); }
  // The temporary back, for a save that ends without a thread.
  std::unique_ptr<TemporaryFile> Release() { return std::move(temporary_); }

  bool done() const override { return done_.load(std::memory_order_acquire); }

  void Settle(Prompter& prompter, PictureOutcome* outcome) override {
    if (thread_.joinable()) thread_.join();
    // A name taken while the content was written is asked about here, on
    // the batch's thread.
    const SaveResult result =
        synced_ ? EndMove(moved_, temporary_->file().name(), name_,
                          fileSystem_, prompter, &error_)
                : SaveResult::kWriteFailed;
    if (result == SaveResult::kSaved) temporary_->Moved();
    temporary_.reset();  // removed unless moved
    TellSaved(result, name_, error_, prompter, outcome);
  }

 private:
  void Run() {
    synced_ = temporary_->file().SyncAndClose(&error_);
    if (synced_) {
      moved_ = fileSystem_.MoveOver(temporary_->file().name(), name_,
                                    replacing_, &error_);
    }
    done_.store(true, std::memory_order_release);
  }

  std::unique_ptr<TemporaryFile> temporary_;
  std::string name_;
  Replacing replacing_;
  FileSystem& fileSystem_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  // Written by the thread, read after it is joined.
  bool synced_ = false;
  MoveResult moved_ = MoveResult::kFailed;
  std::string error_;
};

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
  return SaveAsked(content, name, fileSystem, prompter, outcome, nullptr);
}

bool SaveAsked(FileContent& content, const std::string& name,
               FileSystem& fileSystem, Prompter& prompter,
               PictureOutcome* outcome,
               std::unique_ptr<SaveInFlight>* inFlight) {
  std::string error;
  const bool exists = name != kStandardStreamName && fileSystem.Exists(name);
  if (exists && !prompter.AskToReplace(name)) {
    *outcome = PictureOutcome::kKept;
    return true;
  }
  const Replacing replacing = exists ? Replacing::kAllowed : Replacing::kNever;
  SaveResult result = SaveResult::kSaved;
  if (inFlight == nullptr || name == kStandardStreamName) {
    result = SaveFile(content, name, replacing, fileSystem, prompter, &error);
  } else {
    std::unique_ptr<TemporaryFile> temporary;
    result = WriteTemporary(content, name, fileSystem, &temporary, &error);
    if (result == SaveResult::kSaved) {
      auto background = std::make_unique<BackgroundSave>(
          std::move(temporary), name, replacing, fileSystem);
      try {
        background->Start();
        *inFlight = std::move(background);
        return true;
      } catch (const std::system_error&) {
        // No thread: the save ends here, as any other.
        result = FinishTemporary(background->Release(), name, replacing,
                                 fileSystem, prompter, &error);
      }
    }
  }
  if (result == SaveResult::kNoMemory) return false;
  TellSaved(result, name, error, prompter, outcome);
  return true;
}

}  // namespace plotmere
