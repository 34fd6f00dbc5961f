// The file services on Windows, through the ANSI functions: paths are in the
// ANSI code page (932 for our users).
//
// Until a temporary picture is moved or removed its name is kept in a small
// table, which the console's control handler (Ctrl+C, Ctrl+Break, closing
// the console) empties before it ends the program. The handler runs on a
// thread of its own, so the table and the file system change together under
// a lock, which the handler keeps until the end. The file is open for
// deletion by others, so that the handler can remove it while the batch
// writes it: it is gone once the program's handles close.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/file_system.h"
#include "platform/temporary_name.h"

#include <string.h>

namespace plotmere {
namespace {

// The lock of the table of temporary files.
CRITICAL_SECTION* TableSection() {
  static CRITICAL_SECTION* section = [] {
    static CRITICAL_SECTION s;
    InitializeCriticalSection(&s);
    return &s;
  }();
  return section;
}

// Kept while the table of temporary files and the file system disagree.
class TableLock {
 public:
  TableLock() { EnterCriticalSection(TableSection()); }
  ~TableLock() { LeaveCriticalSection(TableSection()); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

// The temporary files that exist now, at most one per picture being
// written; a name longer than a slot (longer than any path) is not kept.
struct TemporarySlot {
  bool inUse = false;
  char name[4096];
};
TemporarySlot gTemporaries[4];

// Under the lock.
void Register(const std::string& name) {
  if (name.size() >= sizeof gTemporaries[0].name) return;
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.inUse) continue;
    memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.inUse = true;
    return;
  }
}

// Under the lock.
void Unregister(const std::string& name) {
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.inUse && name == slot.name) slot.inUse = false;
  }
}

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
      TableLock lock;
      HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
        *error = ErrorText(code);
        return nullptr;
      }
      Register(name);
      return std::make_unique<Win32WritableFile>(file, std::move(name));
    }
    *error = ErrorText(ERROR_FILE_EXISTS);
    return nullptr;
  }

  MoveResult MoveOver(const std::string& from, const std::string& to,
                      Replacing replacing, std::string* error) override {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any name that
    // exists.
    const DWORD flags = replacing == Replacing::kAllowed
                            ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
                            : MOVEFILE_WRITE_THROUGH;
    TableLock lock;
    if (!MoveFileExA(from.c_str(), to.c_str(), flags)) {
      const DWORD code = GetLastError();
      *error = ErrorText(code);
      return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
                 ? MoveResult::kNameTaken
                 : MoveResult::kFailed;
    }
    Unregister(from);
    return MoveResult::kMoved;
  }

  void Remove(const std::string& path) override {
    TableLock lock;
    DeleteFileA(path.c_str());
    Unregister(path);
  }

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

namespace {

// Ctrl+C, Ctrl+Break, closing the console: the temporary files go, then the
// program ends with the status Windows' own handler gives it. The lock is
// never left: no file is created or moved after the removal. The end is
// TerminateProcess, not ExitProcess, whose library clean-up could wait
// forever for a lock that the batch's thread held when it was stopped.
BOOL WINAPI RemoveTemporariesAndEnd(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT) {
    return FALSE;  // the next handler decides
  }
  EnterCriticalSection(TableSection());
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.inUse) DeleteFileA(slot.name);
  }
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;  // not reached
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  SetConsoleCtrlHandler(RemoveTemporariesAndEnd, TRUE);
}

void KeepExitSignalsAwayFromThisThread() {}

}  // namespace plotmere
