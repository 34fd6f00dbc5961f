// The file services on Windows, through the ANSI functions: paths are in the
// ANSI code page (932 for our users).
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/file_system.h"
#include "platform/temporary_name.h"

namespace plotmere {
namespace {

// The system's words for an error code, in the ANSI code page, without the
// line break that FormatMessageA puts at the end.
std::string ErrorText(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result;
  if (length > 0 && text != nullptr) result.assign(text, length);
  LocalFree(text);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  if (result.empty()) result = "error " + std::to_string(code);
  return result;
}

class Win32WritableFile : public WritableFile {
 public:
  Win32WritableFile(HANDLE file, std::string name)
      : file_(file), name_(std::move(name)) {}
  ~Win32WritableFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }

  const std::string& name() const override { return name_; }

  bool Append(const void* data, size_t size, std::string* error) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(file_, p, chunk, &written, nullptr) || written == 0) {
        *error = ErrorText(GetLastError());
        return false;
      }
      p += written;
      size -= written;
    }
    return true;
  }

  bool SyncAndClose(std::string* error) override {
    bool ok = FlushFileBuffers(file_) != 0;
    if (!ok) *error = ErrorText(GetLastError());
    if (!CloseHandle(file_) && ok) {
      ok = false;
      *error = ErrorText(GetLastError());
    }
    file_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE file_;
  std::string name_;
};

class Win32FileSystem : public FileSystem {
 public:
  Win32FileSystem() {
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    random_ = static_cast<uint64_t>(counter.QuadPart) ^
              (static_cast<uint64_t>(GetCurrentProcessId()) << 40);
  }

  bool Exists(const std::string& path) override {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
  }

  std::unique_ptr<WritableFile> CreateTemporary(const std::string& target,
                                                std::string* error) override {
    const size_t offset = FileNameOffset(target);
    // From a random start on, name after name: every name is tried once.
    const uint64_t start = NextRandom(&random_);
    for (uint64_t attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      std::string name = TemporaryNameCandidate(target, offset, start + attempt);
      // CREATE_NEW fails when anything of that name exists, a link too.
      HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
        *error = ErrorText(code);
        return nullptr;
      }
      return std::make_unique<Win32WritableFile>(file, std::move(name));
    }
    *error = ErrorText(ERROR_FILE_EXISTS);
    return nullptr;
  }

  bool MoveOver(const std::string& from, const std::string& to,
                std::string* error) override {
    if (!MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      *error = ErrorText(GetLastError());
      return false;
    }
    return true;
  }

  void Remove(const std::string& path) override { DeleteFileA(path.c_str()); }

  size_t FileNameOffset(const std::string& path) override {
    // Walk character by character in the ANSI code page: the second byte
    // of a double-byte character may be 0x5C, which is no separator there.
    size_t offset = 0;
    for (size_t i = 0; i < path.size(); ++i) {
      const char c = path[i];
      if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < path.size()) {
        ++i;
      } else if (c == '\\' || c == '/' || c == ':') {
        offset = i + 1;
      }
    }
    return offset;
  }

  char PathSeparator() override { return '\\'; }

 private:
  uint64_t random_;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem fileSystem;
  return fileSystem;
}

void RemoveTemporaryFilesOnSignals() {}

void KeepExitSignalsAwayFromThisThread() {}

}  // namespace plotmere
