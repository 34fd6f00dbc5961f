// The file services on POSIX systems.
//
// A temporary picture is created with O_CREAT | O_EXCL | O_NOFOLLOW, so that
// no other process, and no link that someone put under its name, can share
// it. Until it is moved or removed its name is kept in a small table that a
// signal handler can read (RemoveTemporaryFilesOnSignals); the signals that end
// a program are blocked while the table and the file system disagree, so a
// handler never removes a name that is not ours.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/file_system.h"
#include "platform/temporary_name.h"

namespace plotmere {
namespace {

std::string ErrorText(int error) { return strerror(error); }

// The signals that end a program, which remove our temporary files first.
sigset_t ExitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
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
    }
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
  int fd_;
  std::string name_;
};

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

  bool MoveOver(const std::string& from, const std::string& to,
                std::string* error) override {
    SignalsBlocked blocked;
    // rename() replaces a file (or a link) in one step, and fails on a
    // folder.
    if (rename(from.c_str(), to.c_str()) != 0) {
      *error = ErrorText(errno);
      return false;
    }
    Unregister(from);
    return true;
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
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    if (sigaction(signal, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN) continue;  // as under nohup
    action = {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace plotmere
