// Opening, reading and closing a data file of either kind (data_file.h).
#include "engine/reading/data_file.h"

#include <errno.h>
#include <string.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/reading/grid_text_reader.h"
#include "platform/cores.h"

namespace plotmere {

ReadStatus DataFile::Open(const std::string& path, std::string* systemError) {
  Close();
  // Binary mode: the readers do what Windows text mode does (CR LF as LF,
  // Ctrl-Z as the end) themselves, the same way on every system.
  errno = 0;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno != 0) *systemError = strerror(errno);
    return ReadStatus::kCannotOpen;
  }
  errno = 0;
  const ReadStatus status = Adopt(file);
  if (status == ReadStatus::kOk) path_ = path;
  if (status == ReadStatus::kCannotRead && errno != 0) {
    *systemError = strerror(errno);
  }
  return status;
}

ReadStatus DataFile::Adopt(FILE* file) {
  Close();
  path_.clear();
  ResetForFile(set_, file);
  if (kind_ == InputKind::kGridText) {
    // Grid text reads its file once, and finds its mode from its layout as
    // it goes; until then the set is of one value.
    set_->threeChannel = false;
    return ReadStatus::kOk;
  }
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

ReadStatus DataFile::Read(size_t blockSize, ReadProgress* progress,
                          int32_t capacity) {
  ReadStatus status = ReadStatus::kOk;
  if (kind_ == InputKind::kGridText) {
    status = ReadGridText(set_, &offGridLine_, capacity, blockSize, progress);
  } else if (!ReadSamples(set_, blockSize, progress, SplitFor().get())) {
    status = ReadStatus::kCannotRead;
  }
  Close();
  return status;
}

std::unique_ptr<SplitRead> DataFile::SplitFor() const {
  if (path_.empty() || UsableCores() < 2) return nullptr;
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  if (error || size < static_cast<uintmax_t>(kSplitBytes)) return nullptr;
  // The second part first counts the commas of the first, at about six
  // times the speed of parsing them: it takes 45% of the file, so that
  // both parts end at about the same time.
  const int64_t bytes = static_cast<int64_t>(size);
  return std::make_unique<SplitRead>(SplitRead{path_, bytes / 20 * 11});
}

void DataFile::Close() {
  if (set_->file != nullptr) fclose(set_->file);
  set_->file = nullptr;
}

ReadStatus ReadDataFile(const std::string& path, SampleSet* set,
                        std::string* systemError) {
  int64_t offGridLine = 0;
  return ReadDataFile(path, InputKind::kStrict, set, systemError, &offGridLine);
}

ReadStatus ReadDataFile(const std::string& path, InputKind kind, SampleSet* set,
                        std::string* systemError, int64_t* offGridLine,
                        ReadObserver* observer) {
  DataFile file(set, kind);
  ReadStatus status = file.Open(path, systemError);
  if (status != ReadStatus::kOk) return status;
  if (observer != nullptr) observer->ReadingStarts(*set, path);
  errno = 0;
  status = file.Read(0, observer);
  if (observer != nullptr) observer->ReadingEnds();
  if (status == ReadStatus::kCannotRead && errno != 0) {
    *systemError = strerror(errno);
  }
  if (status == ReadStatus::kOffGrid) *offGridLine = file.offGridLine();
  return status;
}

}  // namespace plotmere
