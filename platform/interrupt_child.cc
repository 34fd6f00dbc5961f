// plotmere_interrupt_child.exe TARGET: a program in the middle of writing a
// picture, for the console control tests (console_interrupt_test.cc). It
// puts the handlers in place, creates the temporary file beside TARGET,
// writes a little into it, names it on standard output and waits, the file
// open, for Ctrl+C, Ctrl+Break or the end of its console. Exit status 4: no
// event came within a minute.
#include <stdio.h>

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/file_system.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  plotmere::RemoveTemporaryFilesOnSignals();
  std::string error;
  std::unique_ptr<plotmere::WritableFile> file =
      plotmere::SystemFileSystem().CreateTemporary(argv[1], &error);
  if (!file || !file->Append("half a picture", 14, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  printf("%s\n", file->name().c_str());
  fflush(stdout);
  Sleep(60000);
  return 4;
}
