// Ctrl+C on Windows while a picture is written: the temporary file is
// removed and the program ends with STATUS_CONTROL_C_EXIT, as Windows ends a
// program on Ctrl+C. The program is plotmere_interrupt_child.exe beside this
// test, holding a temporary file open; the event comes through
// GenerateConsoleCtrlEvent to every program of the console.
//
// Under Wine that reaches programs only on a console that stands for a
// terminal: the ctest entry console_interrupt runs this test in one
// (platform/run_console_test.sh); without a console it is skipped. Wine
// delivers no Ctrl+Break (GenerateConsoleCtrlEvent fails), so the handler's
// Ctrl+Break and close cases, the same code, are not exercised here.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "platform/terminal.h"
#include "test_util.h"

namespace plotmere {
namespace {

std::string ChildPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  folder.erase(folder.find_last_of("\\/") + 1);
  return folder + "plotmere_interrupt_child.exe";
}

// The test's own handler: the Ctrl+C sent to the whole console reaches the
// test too.
BOOL WINAPI IgnoreEvent(DWORD) { return TRUE; }

// Starts the child on `target` with the creation `flags`; returns the
// temporary file it names, empty when it named none.
std::string StartChild(const std::string& target, DWORD flags,
                       PROCESS_INFORMATION* info) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "";
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string command = "\"";
  command.append(ChildPath()).append("\" \"").append(target).append("\"");
  const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr,
                                      TRUE, flags, nullptr, nullptr, &startup,
                                      info) != 0;
  CloseHandle(writeEnd);
  std::string name;
  char c;
  DWORD n = 0;
  while (started && ReadFile(readEnd, &c, 1, &n, nullptr) && n == 1 &&
         c != '\n') {
    name += c;
  }
  CloseHandle(readEnd);
  if (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

TEST(ConsoleInterrupt, CtrlCRemovesTheTemporaryAndEndsAsItWould) {
  if (!StandardInputIsTerminal()) {
    GTEST_SKIP() << "no console to send Ctrl+C on (ctest's console_interrupt "
                    "runs this test in one)";
  }
  SetConsoleCtrlHandler(nullptr, FALSE);  // the child takes Ctrl+C, not ignores it
  SetConsoleCtrlHandler(IgnoreEvent, TRUE);
  testing::TempDir dir;
  PROCESS_INFORMATION child = {};
  const std::string name = StartChild(dir.Path("run1.csv.bmp"), 0, &child);
  ASSERT_FALSE(name.empty()) << "the child made no temporary file";
  EXPECT_TRUE(testing::FileExists(name));
  EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 1);
    ADD_FAILURE() << "Ctrl+C did not end the child";
  }
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  EXPECT_FALSE(testing::FileExists(name)) << "left behind: " << name;
  SetConsoleCtrlHandler(IgnoreEvent, FALSE);
}

// NUL is a character device, which the C runtime's _isatty takes for a
// terminal; a question asked there would be answered by nothing.
TEST(Terminal, NulIsNoTerminal) {
  HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_INPUT_HANDLE, nul);
  EXPECT_FALSE(StandardInputIsTerminal());
  SetStdHandle(STD_INPUT_HANDLE, saved);
  CloseHandle(nul);
}

}  // namespace
}  // namespace plotmere
