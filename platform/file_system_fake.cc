/*
 * Passes every file service through to SystemFileSystem(), so tests touch real files in their own
 * folder, while recording what was asked and failing where a test says so. CreateTemporary logs
 * each real file's name and wraps it in FakeWritableFile, whose room starts at diskFullAfter and
 * shrinks with each Append. MoveOver logs the move and its Replacing before failMoves or
 * beforeMove act, so a failed move is counted too.
 */
#include "platform/file_system_fake.h"

namespace plotmere {
namespace {

// The real file, with a disk that may fill up.
class FakeWritableFile : public WritableFile {
 public:
  FakeWritableFile(std::unique_ptr<WritableFile> real, int64_t room)
      : real_(std::move(real)), room_(room) {}

  const std::string& name() const override { return real_->name(); }

  bool Append(const void* data, size_t size, std::string* error) override {
    if (room_ >= 0) {
      // A piece larger than the room left is still written up to the room, so the file ends
      // exactly diskFullAfter bytes long: room 10 and 25 bytes gives 10 written, room 0, false,
      // and any later append of one byte or more fails the same way; the real file's own error
      // text is replaced.
      if (static_cast<int64_t>(size) > room_) {
        real_->Append(data, static_cast<size_t>(room_), error);
        room_ = 0;
        *error = "No space left on device";
        return false;
      }
      room_ -= static_cast<int64_t>(size);
    }
    return real_->Append(data, size, error);
  }

  bool SyncAndClose(std::string* error) override {
    return real_->SyncAndClose(error);
  }

 private:
  std::unique_ptr<WritableFile> real_;
  int64_t room_;  // bytes that still fit; -1 for no limit
};

}  // namespace

bool FakeFileSystem::Exists(const std::string& path) {
  return SystemFileSystem().Exists(path);
}

std::unique_ptr<WritableFile> FakeFileSystem::CreateTemporary(
    const std::string& target, std::string* error) {
  if (!failCreate.empty()) {
    *error = failCreate;
    return nullptr;
  }
  std::unique_ptr<WritableFile> real =
      SystemFileSystem().CreateTemporary(target, error);
  if (!real) return nullptr;
  created.push_back(real->name());
  return std::make_unique<FakeWritableFile>(std::move(real), diskFullAfter);
}

MoveResult FakeFileSystem::MoveOver(const std::string& from,
                                    const std::string& to, Replacing replacing,
                                    std::string* error) {
  moves.emplace_back(from, to);
  replacings.push_back(replacing);
  if (failMoves) {
    *error = "Permission denied";
    return MoveResult::kFailed;
  }
  if (beforeMove) beforeMove(to);
  return SystemFileSystem().MoveOver(from, to, replacing, error);
}

void FakeFileSystem::Remove(const std::string& path) {
  removed.push_back(path);
  SystemFileSystem().Remove(path);
}

size_t FakeFileSystem::FileNameOffset(const std::string& path) {
  return SystemFileSystem().FileNameOffset(path);
}

char FakeFileSystem::PathSeparator() {
  return SystemFileSystem().PathSeparator();
}

}  // namespace plotmere
