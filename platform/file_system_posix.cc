// The file services on POSIX systems.
//
// A temporary picture is created with O_CREAT | O_EXCL | O_NOFOLLOW, so that
// no other process, and no link that someone put under its name, can share
// it. Until it is moved or removed its name is kept in a small table that a
// signal handler can read (RemoveTemporaryFilesOnSignals); the signals that end
// a program are blocked while the table and the file system disagree, so a
// handler never removes a name that is not ours.
//
// A move that must not replace anything is renameat2 with RENAME_NOREPLACE;
// on a file system without that flag, link and unlink, where link fails on
// any name that exists; on one without links either, a test of the name
// just before rename, the one place where a file arriving in the same
// instant could still be replaced.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>

#include "platform/file_system.h"
#include "platform/temporary_name.h"

namespace plotmere {
namespace {

std::string ErrorText(int error) { return strerror(error); }

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

// The signals that someone or something outside the program sends and that
// end it by default: they remove our temporary files first. (SIGXFSZ is
// ignored instead; the faults of the program itself are left alone.)
constexpr int kExitSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
    SIGPROF, SIGXCPU, SIGPIPE,
#ifdef SIGIO
    SIGIO,  // SIGPOLL
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

sigset_t ExitSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kExitSignals) sigaddset(&set, signal);
#ifdef SIGRTMIN
  // The real-time signals end a program too; those below SIGRTMIN belong
  // to the C library's threads.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    sigaddset(&set, signal);
  }
#endif
  return set;
}

// Blocks the signals that end a program for as long as it lives.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    const sigset_t set = ExitSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// The temporary files that exist now. A slot's name is written only while
// the slot is free, and read by the signal handler only while it is in use.
// A name that does not fit a slot (longer than any path open() takes) is not
// kept; there are never more files than slots at once (one per picture being
// written).
struct TemporarySlot {
  std::atomic<bool> inUse{false};
  char name[4096];
};
TemporarySlot gTemporaries[4];

void Register(const std::string& name) {
  if (name.size() >= sizeof gTemporaries[0].name) return;
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.inUse.load()) continue;
    memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.inUse.store(true);
    return;
  }
}

void Unregister(const std::string& name) {
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.inUse.load() && name == slot.name) slot.inUse.store(false);
  }
}

class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) close(fd_);
  }

  const std::string& name() const override { return name_; }

  bool Append(const void* data, size_t size, std::string* error) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(fd_, p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        *error = ErrorText(errno);
        return false;
      }
      p += n;
      size -= static_cast<size_t>(n);
      written_ += n;
    }
    StartWriteback();
    return true;
  }

  bool SyncAndClose(std::string* error) override {
    // Without the sync, a power cut soon after the move could leave the new
    // name holding an empty file on some file systems, and the old picture
    // gone.
    bool ok = fsync(fd_) == 0;
    if (!ok) *error = ErrorText(errno);
    if (close(fd_) != 0 && ok) {
      ok = false;
      *error = ErrorText(errno);
    }
    fd_ = -1;
    return ok;
  }

 private:
  // Every kWritebackBytes written, asks the system to start writing them to
  // the disk now, without waiting for it: the disk then works while the
  // rest of the file is made, and the sync at the end waits for little more
  // than the last of it (a 48 MiB picture: 26 ms of fsync before). Where
  // the call is missing or fails, the sync does it all, as before.
  void StartWriteback() {
    constexpr int64_t kWritebackBytes = int64_t{4} << 20;
    if (written_ - startedTo_ < kWritebackBytes) return;
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
    sync_file_range(fd_, startedTo_, written_ - startedTo_,
                    SYNC_FILE_RANGE_WRITE);
#endif
    startedTo_ = written_;
  }

  int fd_;
  std::string name_;
  int64_t written_ = 0;    // bytes appended so far
  int64_t startedTo_ = 0;  // writeback asked for up to here
};

// rename() that never replaces anything: fails with EEXIST when a file, a
// folder or a link stands under `to`.
int RenameNoReplace(const char* from, const char* to) {
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  // EINVAL: a file system without the flag (NFS, some FUSE ones); ENOSYS: a
  // kernel without the call.
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  if (link(from, to) == 0) {
    unlink(from);
    return 0;
  }
  // The file is new and has one link, so EMLINK (too many links) comes
  // only from a file system that keeps no second one: Emscripten's.
  // (ENOTSUP and EOPNOTSUPP are one number on Linux, two elsewhere.)
  constexpr int kNoLinks[] = {EPERM, ENOTSUP, EOPNOTSUPP, ENOSYS, EMLINK};
  if (std::find(std::begin(kNoLinks), std::end(kNoLinks), errno) ==
      std::end(kNoLinks)) {
    return -1;  // EEXIST among them
  }
  // No links either (FAT through FUSE, say, or a WebAssembly module's
  // files in memory).
  struct stat st;
  if (lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from, to);
}

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    random_ = static_cast<uint64_t>(now.tv_nsec) ^
              (static_cast<uint64_t>(now.tv_sec) << 20) ^
              (static_cast<uint64_t>(getpid()) << 40);
  }

  bool Exists(const std::string& path) override {
    // lstat, not stat: a link whose target is gone is still an entry of
    // that name.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }

  std::unique_ptr<WritableFile> CreateTemporary(const std::string& target,
                                                std::string* error) override {
    // A replaced picture keeps who may read it; a new one gets the umask's.
    struct stat st;
    const bool keepMode =
        stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const size_t offset = FileNameOffset(target);
    // From a random start on, name after name: every name is tried once.
    const uint64_t start = NextRandom(&random_);
    for (uint64_t attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      std::string name = TemporaryNameCandidate(target, offset, start + attempt);
      SignalsBlocked blocked;
      const int fd = open(name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
      if (fd < 0) {
        if (errno == EEXIST || errno == ELOOP || errno == EINTR) continue;
        *error = ErrorText(errno);
        return nullptr;
      }
      Register(name);
      if (keepMode && fchmod(fd, st.st_mode & 0777) != 0) {
        *error = ErrorText(errno);
        close(fd);
        unlink(name.c_str());
        Unregister(name);
        return nullptr;
      }
      try {
        return std::make_unique<PosixWritableFile>(fd, std::move(name));
      } catch (const std::bad_alloc&) {  // nothing of the file may stay
        close(fd);
        unlink(name.c_str());
        Unregister(name);
        throw;
      }
    }
    *error = ErrorText(EEXIST);
    return nullptr;
  }

  MoveResult MoveOver(const std::string& from, const std::string& to,
                      Replacing replacing, std::string* error) override {
    SignalsBlocked blocked;
    // rename() replaces a file (or a link) in one step, and fails on a
    // folder.
    const int result = replacing == Replacing::kAllowed
                           ? rename(from.c_str(), to.c_str())
                           : RenameNoReplace(from.c_str(), to.c_str());
    if (result != 0) {
      *error = ErrorText(errno);
      return errno == EEXIST ? MoveResult::kNameTaken : MoveResult::kFailed;
    }
    Unregister(from);
    return MoveResult::kMoved;
  }

  void Remove(const std::string& path) override {
    SignalsBlocked blocked;
    unlink(path.c_str());
    Unregister(path);
  }

  size_t FileNameOffset(const std::string& path) override {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
  }

  char PathSeparator() override { return '/'; }

 private:
  uint64_t random_;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

namespace {

void RemoveTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.inUse.load()) unlink(slot.name);
  }
  // The signal is blocked while its handler runs: once this returns it ends
  // the program as it would have without a handler.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void KeepExitSignalsAwayFromThisThread() {
  const sigset_t set = ExitSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void RemoveTemporaryFilesOnSignals() {
  const sigset_t set = ExitSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&set, signal) != 1) continue;
    struct sigaction action = {};
    if (sigaction(signal, nullptr, &action) != 0) continue;
    // Ignored (as under nohup) or handled by a tool: it stays so.
    if (action.sa_handler != SIG_DFL) continue;
    action = {};
    action.sa_handler = RemoveTemporariesAndEnd;
    action.sa_mask = set;  // one removal at a time, never interrupted
    sigaction(signal, &action, nullptr);
  }
  // A file beyond the size limit (ulimit -f) is then a failed write, EFBIG,
  // told and cleaned up like a full disk, where SIGXFSZ would end the
  // program with the half-written file left behind.
  struct sigaction action = {};
  if (sigaction(SIGXFSZ, nullptr, &action) == 0 &&
      action.sa_handler == SIG_DFL) {
    action.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &action, nullptr);
  }
}

}  // namespace plotmere
