// A file system for tests: the real one underneath (tests work in a
// temporary folder of their own), with every creation and move recorded and
// failures that a test can script: no temporary file, a full disk after so
// many bytes, a move that fails.
#ifndef PLOTMERE_PLATFORM_FILE_SYSTEM_FAKE_H_
#define PLOTMERE_PLATFORM_FILE_SYSTEM_FAKE_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace plotmere {

class FakeFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  std::unique_ptr<WritableFile> CreateTemporary(const std::string& target,
                                                std::string* error) override;
  MoveResult MoveOver(const std::string& from, const std::string& to,
                      Replacing replacing, std::string* error) override;
  void Remove(const std::string& path) override;
  size_t FileNameOffset(const std::string& path) override;
  char PathSeparator() override;

  /// When set, CreateTemporary fails with this error text.
  std::string failCreate;
  /// When 0 or more, a temporary file takes this many bytes, and then
  /// appending fails with "No space left on device".
  int64_t diskFullAfter = -1;
  /// When set, MoveOver fails without touching anything.
  bool failMoves = false;
  /// When set, called with the target at the start of each MoveOver: a
  /// test puts a file there, as another program may while a picture is
  /// written.
  std::function<void(const std::string& to)> beforeMove;

  /// Every temporary file created, by name.
  std::vector<std::string> created;
  /// Every MoveOver asked for, as (from, to).
  std::vector<std::pair<std::string, std::string>> moves;
  /// What each of them allowed, in the same order.
  std::vector<Replacing> replacings;
  /// Every Remove asked for.
  std::vector<std::string> removed;
};

}  // namespace plotmere

#endif  // PLOTMERE_PLATFORM_FILE_SYSTEM_FAKE_H_
