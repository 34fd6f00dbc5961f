// The signals that end a program, on POSIX systems: each one removes the
// half-written picture first and then ends the program as it would have.
// Each case runs in a child process of its own.
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/file_system.h"
#include "test_util.h"

namespace plotmere {
namespace {

// Runs `child` in a child process, which writes its findings to the pipe
// it is given and then waits to be ended. Returns what it wrote once it
// closed the pipe; *pid is the child's.
std::string StartChild(const std::function<void(int report)>& child, pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  *pid = fork();
  if (*pid == 0) {
    close(fds[0]);
    const rlimit noCore = {0, 0};  // SIGQUIT and SIGXCPU leave no core file
    setrlimit(RLIMIT_CORE, &noCore);
    child(fds[1]);
    close(fds[1]);
    for (;;) pause();
  }
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  return text;
}

void Report(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) < 0) _exit(99);
}

// In the child: the handlers in place, one temporary file beside `target`,
// its name reported.
void HoldTemporary(const std::string& target, int ignored, int report) {
  if (ignored != 0) signal(ignored, SIG_IGN);
  RemoveTemporaryFilesOnSignals();
  std::string error;
  std::unique_ptr<WritableFile> file =
      SystemFileSystem().CreateTemporary(target, &error);
  if (!file || !file->Append("half a picture", 14, &error)) _exit(98);
  Report(report, file->name());
  // Left open, not closed, when the signal comes: the process ends there.
  static_cast<void>(file.release());
}

// Signals that end a program by default, sent while a picture is written:
// the temporary file is gone, and the program ended by that very signal
// (its exit status 128 + the signal's number in a shell).
TEST(ExitSignals, RemoveTheTemporaryAndEndTheProgramAsTheSignalWould) {
  const int kSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,  SIGUSR1,
                          SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                          SIGPIPE, SIGIO,     SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
  testing::TempDir dir;
  const std::string target = dir.Path("run1.csv.bmp");
  for (int sig : kSignals) {
    SCOPED_TRACE(strsignal(sig));
    pid_t pid = 0;
    const std::string name = StartChild(
        [&](int report) { HoldTemporary(target, 0, report); }, &pid);
    ASSERT_FALSE(name.empty()) << "the child made no temporary file";
    EXPECT_TRUE(testing::FileExists(name));
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(testing::FileExists(name)) << "left behind: " << name;
  }
}

// A signal ignored when the program started (nohup) stays ignored: the
// program lives on until the next signal, and its file goes then.
TEST(ExitSignals, IgnoredAtStartStaysIgnored) {
  testing::TempDir dir;
  for (int ignored : {SIGHUP, SIGUSR1, SIGQUIT}) {
    SCOPED_TRACE(strsignal(ignored));
    pid_t pid = 0;
    const std::string name = StartChild(
        [&](int report) { HoldTemporary(dir.Path("a.bmp"), ignored, report); },
        &pid);
    ASSERT_FALSE(name.empty());
    // An ignored signal is dropped when it is sent; the lower-numbered one
    // would otherwise come first.
    ASSERT_EQ(kill(pid, ignored), 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(testing::FileExists(name));
  }
}

// Beyond the file size limit (ulimit -f) a write fails with the system's
// words, as on a full disk, instead of SIGXFSZ ending the program.
TEST(ExitSignals, FileSizeLimitIsAFailedWrite) {
  testing::TempDir dir;
  const std::string target = dir.Path("big.csv.bmp");
  pid_t pid = 0;
  const std::string said = StartChild(
      [&](int report) {
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        RemoveTemporaryFilesOnSignals();
        std::string error;
        std::unique_ptr<WritableFile> file =
            SystemFileSystem().CreateTemporary(target, &error);
        if (!file) _exit(98);
        const std::string bytes(8192, 'x');
        const bool ok = file->Append(bytes.data(), bytes.size(), &error);
        SystemFileSystem().Remove(file->name());
        Report(report, ok ? "written" : error);
      },
      &pid);
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM) << "SIGXFSZ ended the child first";
  EXPECT_EQ(said, strerror(EFBIG));
}

}  // namespace
}  // namespace plotmere
