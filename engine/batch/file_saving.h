// How a finished file of the batch reaches its name: a picture, or the world
// file beside it. Each is written whole into a new file of its own beside
// the name (created exclusively), brought to the disk, and only then moved
// over the name in one step, so that a failed write never costs the user the
// file that was there. What stands under the name is replaced only after
// the user said Yes; a file that came there while the new one was written is
// asked about like any existing file. The name "-" (kStandardStreamName) is
// standard output, which takes its content straight, as it is written.
#ifndef PLOTMERE_ENGINE_BATCH_FILE_SAVING_H_
#define PLOTMERE_ENGINE_BATCH_FILE_SAVING_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "engine/batch/batch_run.h"
#include "platform/file_system.h"

namespace plotmere {

/// How saving a file ended; for the steps of a save, kSaved also means that
/// the step went through.
enum class SaveResult { kSaved, kKept, kWriteFailed, kNoMemory };

/// What goes into a file: the bytes, written on demand.
class FileContent {
 public:
  virtual ~FileContent() = default;
  /// Gets what the write needs before the file is created. Returns false
  /// when there is no memory for it.
  virtual bool Prepare() { return true; }
  /// Writes the whole content into `file`. On failure returns kWriteFailed
  /// with *error saying why where anyone said, or kNoMemory.
  virtual SaveResult Write(WritableFile* file, std::string* error) = 0;
};

/// Appends `size` bytes to the WritableFile `context`, whose failure goes to
/// the string `error`: a PictureSink over a file.
struct FileSinkContext {
  WritableFile* file;
  std::string* error;
};
bool FileSink(void* context, const uint8_t* data, size_t size);

/// The text `text` as a file's content.
class TextContent : public FileContent {
 public:
  explicit TextContent(std::string text) : text_(std::move(text)) {}
  SaveResult Write(WritableFile* file, std::string* error) override;

 private:
  std::string text_;
};

/// Saves `content` under `name`, asking first when that name exists, and
/// tells the user of a write that failed. Sets *outcome. Returns false only
/// when there was no memory for the write, which is left to the caller to
/// tell.
bool SaveAsked(FileContent& content, const std::string& name,
               FileSystem& fileSystem, Prompter& prompter,
               PictureOutcome* outcome);

/// The end of a save that goes on on a thread of its own: its content is
/// written whole into the temporary file, which the thread brings to the
/// disk and moves over the name, unless something came there meanwhile.
/// The file system is used by that thread until done(), and by nobody
/// else meanwhile.
class SaveInFlight {
 public:
  virtual ~SaveInFlight() = default;
  /// Whether the thread is through: Settle will not wait.
  virtual bool done() const = 0;
  /// On the batch's thread: waits for the thread, then ends the save as
  /// SaveAsked would: asks about a name taken meanwhile, shows a failed
  /// write, sets *outcome. Called once.
  virtual void Settle(Prompter& prompter, PictureOutcome* outcome) = 0;
};

/// SaveAsked, but where the content goes to a temporary file (not standard
/// output) and a thread can be had, the sync and the move are left to
/// *inFlight, which is then set and must be settled before anything else is
/// asked or told, or the file system used; *outcome is then not set. With
/// `inFlight` null, SaveAsked.
bool SaveAsked(FileContent& content, const std::string& name,
               FileSystem& fileSystem, Prompter& prompter,
               PictureOutcome* outcome,
               std::unique_ptr<SaveInFlight>* inFlight);

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_BATCH_FILE_SAVING_H_
