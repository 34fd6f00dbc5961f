// The one way a data file is read: open, reset, choose the mode, read,
// close. The batch, the tests, the benchmarks and the fuzz target all go
// through it.
#include <errno.h>
#include <string.h>

#include "engine/reading/sample_set.h"

namespace plotmere {

ReadStatus DataFile::Open(const std::string& path, std::string* systemError) {
  Close();
  // Binary mode: the reader does what Windows text mode does (CR LF as LF,
  // Ctrl-Z as the end) itself, the same way on every system.
  errno = 0;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno != 0) *systemError = strerror(errno);
    return ReadStatus::kCannotOpen;
  }
  errno = 0;
  const ReadStatus status = Adopt(file);
  if (status == ReadStatus::kCannotRead && errno != 0) {
    *systemError = strerror(errno);
  }
  return status;
}

ReadStatus DataFile::Adopt(FILE* file) {
  Close();
  ResetForFile(set_, file);
  // The mode choice reads the first line and goes back to the start; a pipe
  // or a terminal cannot go back, and would hand the reader the second line
  // as the first.
  if (fseek(file, 0, SEEK_SET) != 0) {
    Close();
    return ReadStatus::kCannotReadTwice;
  }
  // A folder opens on some systems but cannot be read; its read error
  // lands here like any other.
  if (!ChooseMode(set_)) {
    Close();
    return ReadStatus::kCannotRead;
  }
  return ReadStatus::kOk;
}

ReadStatus DataFile::Read(size_t blockSize, ReadProgress* progress) {
  const bool ok = ReadSamples(set_, blockSize, progress);
  Close();
  return ok ? ReadStatus::kOk : ReadStatus::kCannotRead;
}

void DataFile::Close() {
  if (set_->file != nullptr) fclose(set_->file);
  set_->file = nullptr;
}

ReadStatus ReadDataFile(const std::string& path, SampleSet* set,
                        std::string* systemError) {
  return ReadDataFile(path, set, systemError, nullptr);
}

ReadStatus ReadDataFile(const std::string& path, SampleSet* set,
                        std::string* systemError, ReadObserver* observer) {
  DataFile file(set);
  ReadStatus status = file.Open(path, systemError);
  if (status != ReadStatus::kOk) return status;
  if (observer != nullptr) observer->ReadingStarts(*set, path);
  errno = 0;
  status = file.Read(0, observer);
  if (observer != nullptr) observer->ReadingEnds();
  if (status == ReadStatus::kCannotRead && errno != 0) {
    *systemError = strerror(errno);
  }
  return status;
}

}  // namespace plotmere
