// The few file services of the operating system that the conversion engine
// needs beyond standard streams: whether a name exists, a new file created
// exclusively beside a picture, and the move of that file to the picture's
// name, over an old picture or never over anything.
// The engine gets a FileSystem as an argument; front ends pass
// SystemFileSystem(), tests a fake (file_system_fake.h).
//
// One implementation file per operating system is picked by CMake:
// file_system_posix.cc and file_system_win32.cc. Names here never match a
// Win32 macro.
#ifndef PLOTMERE_PLATFORM_FILE_SYSTEM_H_
#define PLOTMERE_PLATFORM_FILE_SYSTEM_H_

#include <stddef.h>

#include <memory>
#include <string>

namespace plotmere {

/// A file open for writing, created by FileSystem::CreateTemporary. The
/// destructor closes it if it is still open; it never removes it.
class WritableFile {
 public:
  virtual ~WritableFile() = default;

  /// The name the file was created under.
  virtual const std::string& name() const = 0;

  /// Appends `size` bytes. On failure returns false and sets *error to the
  /// system's words for it ("No space left on device").
  virtual bool Append(const void* data, size_t size, std::string* error) = 0;

  /// Brings the data to the disk (fsync, FlushFileBuffers) and closes the
  /// file. On failure returns false and sets *error; the file is closed all
  /// the same.
  virtual bool SyncAndClose(std::string* error) = 0;
};

/// Whether a move may replace what stands under its new name.
enum class Replacing { kAllowed, kNever };

/// What became of a move.
enum class MoveResult {
  kMoved,
  kNameTaken,  ///< Replacing::kNever, and something stands under the name
  kFailed,
};

/// The file services. No two threads call them at once: the batch's thread
/// does, but for the sync and the move of a picture whose save goes on on a
/// thread of its own, while the batch's thread leaves them alone.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True when a file, folder or link of that name exists (a link whose
  /// target is gone exists too: replacing it would lose it).
  virtual bool Exists(const std::string& path) = 0;

  /// Creates a new, empty file in the folder of `target` under a name that
  /// no other file has, exclusively: should another process take the same
  /// name at the same moment, or a link stand under it, another name is
  /// tried; a link is never followed. The name is never longer than the
  /// file name of `target`, so wherever `target` fits, it fits too. When
  /// `target` is an existing file the new one gets its permission bits,
  /// otherwise the usual ones of a new file.
  /// On success returns the open file, which the caller owns. On failure
  /// returns null and sets *error.
  virtual std::unique_ptr<WritableFile> CreateTemporary(
      const std::string& target, std::string* error) = 0;

  /// Moves `from` to `to` in one step. With Replacing::kAllowed a file (or
  /// link) under `to` is replaced; with Replacing::kNever anything under
  /// `to` stays, and the move fails with kNameTaken, however late it came
  /// (renameat2 with RENAME_NOREPLACE, or link and unlink where the file
  /// system lacks that, MoveFileExA without MOVEFILE_REPLACE_EXISTING). On
  /// kMoved `from` is gone and `to` holds its bytes. Otherwise both are left
  /// as they were and *error is set.
  virtual MoveResult MoveOver(const std::string& from, const std::string& to,
                              Replacing replacing, std::string* error) = 0;

  /// Removes the file `path`, if it can.
  virtual void Remove(const std::string& path) = 0;

  /// Where the last component of `path` (its file name) begins: 0 when the
  /// path has no folder part. On Windows the path is in the ANSI code page
  /// (932 for our users), whose double-byte characters may end in a
  /// backslash byte.
  virtual size_t FileNameOffset(const std::string& path) = 0;

  /// The separator the system's own paths put between a folder and a name:
  /// '/', or '\\' on Windows.
  virtual char PathSeparator() = 0;
};

/// The real services of the operating system the program was built for.
/// The object lives as long as the process.
FileSystem& SystemFileSystem();

/// From now on every signal that would end the program and can be caught
/// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
/// SIGPROF, SIGXCPU, SIGPIPE, SIGIO, the real-time signals ...) first removes
/// every file that SystemFileSystem().CreateTemporary made and that was
/// neither moved nor removed since (the half-written picture), then ends
/// the program as it would have. A signal that was ignored or handled when
/// the program started stays so. The faults of the program itself (SIGSEGV,
/// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) are left alone. SIGXFSZ
/// is ignored, so that a file beyond the size limit is a failed write ("File
/// too large"), as any other.
/// On Windows Ctrl+C, Ctrl+Break and closing the console do the same, and
/// the program ends with status STATUS_CONTROL_C_EXIT (0xC000013A), as it
/// would have without the handler (a Ctrl+C that the program was started to
/// ignore stays ignored).
void RemoveTemporaryFilesOnSignals();

/// Keeps the signals of RemoveTemporaryFilesOnSignals away from the calling
/// thread, so that their handler runs on a thread that knows when a
/// temporary file exists (the ones that create, move and remove them block
/// the signals meanwhile: the batch's thread, and the thread that ends a
/// save in flight). Other helper threads call it first thing. On Windows
/// this does nothing: there the handler waits until no file is half created
/// or half moved.
void KeepExitSignalsAwayFromThisThread();

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_FILE_SYSTEM_H_
