// Opening, reading and closing a data file of either kind (data_file.h).
#include "engine/reading/data_file.h"

#include <errno.h>
#include <string.h>

#include <filesystem>
#include <system_error>

#include "engine/reading/grid_text_parts.h"
#include "engine/reading/grid_text_reader.h"
#include "platform/cores.h"
#include "platform/read_at.h"

namespace plotmere {

namespace {

// Reads up to `n` bytes, however many calls the stream takes for them.
size_t ReadUpTo(ByteStream& stream, char* to, size_t n) {
  size_t got = 0;
  while (got < n) {
    const size_t m = stream.Read(to + got, n - got);
    if (m == 0) break;
    got += m;
  }
  return got;
}

ReadStatus StatusOfFault(const ByteStream& stream) {
  return stream.fault() == StreamFault::kDamaged ? ReadStatus::kDamaged
                                                 : ReadStatus::kCannotRead;
}

}  // namespace

ReadStatus DataFile::Open(const std::string& path, std::string* systemError) {
  Close();
  const bool standardInput = path == kStandardStreamName;
  // Binary mode: the readers do what Windows text mode does (CR LF as LF,
  // Ctrl-Z as the end) themselves, the same way on every system.
  errno = 0;
  FILE* file = standardInput ? stdin : fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno != 0) *systemError = strerror(errno);
    return ReadStatus::kCannotOpen;
  }
  errno = 0;
  const ReadStatus status =
      Adopt(std::make_unique<FileStream>(file, !standardInput), standardInput);
  if (status == ReadStatus::kCannotRead && errno != 0) {
    *systemError = strerror(errno);
  }
  return status;
}

ReadStatus DataFile::Adopt(FILE* file) {
  return Adopt(std::make_unique<FileStream>(file, true), false);
}

ReadStatus DataFile::Adopt(std::unique_ptr<ByteStream> stream, bool readOnce) {
  Close();
  // The mode choice reads the first line and goes back to the start; a
  // pipe or a terminal named as a file cannot go back, and would hand the
  // reader the second line as the first. Grid text reads its file once,
  // but for the look at its first bytes.
  if (!stream->rewindable()) {
    if (!readOnce && kind_ == InputKind::kStrict) {
      return ReadStatus::kCannotReadTwice;
    }
    stream = std::make_unique<ReplayStream>(std::move(stream));
  }
  // A folder opens on some systems but cannot be read; its read error
  // lands here like any other.
  unsigned char signature[2];
  const size_t got = ReadUpTo(*stream, reinterpret_cast<char*>(signature), 2);
  if (stream->fault() != StreamFault::kNone || !stream->Rewind()) {
    return ReadStatus::kCannotRead;
  }
  compressed_ = got == 2 && HasGzipSignature(signature);
  plainFile_ = stream->rewindable() && !compressed_;
  if (compressed_) stream = OpenGzipStream(std::move(stream));
  if (kind_ == InputKind::kStrict && !stream->rewindable()) {
    stream = std::make_unique<ReplayStream>(std::move(stream));
  }
  input_ = std::move(stream);
  ResetForFile(set_, input_.get());
  if (kind_ == InputKind::kGridText) {
    // Grid text finds its mode from its layout as it goes; until then the
    // set is of one value.
    set_->threeChannel = false;
    return ReadStatus::kOk;
  }
  if (!ChooseMode(set_)) {
    const ReadStatus status = StatusOfFault(*input_);
    Close();
    return status;
  }
  return ReadStatus::kOk;
}

ReadStatus DataFile::Read(size_t blockSize, ReadProgress* progress,
                          int32_t capacity) {
  ReadStatus status = ReadStatus::kOk;
  if (kind_ == InputKind::kGridText) {
    // A large plain file is read in parts on two cores.
    const SplitReading split = SplitForCores(PlainFileBytes());
    status = ReadGridText(set_, columns_, &fault_, capacity, blockSize,
                          progress, &split);
  } else if (!ReadSamples(set_, blockSize, progress, SplitOffset())) {
    status = ReadStatus::kCannotRead;
  }
  if (status == ReadStatus::kCannotRead) status = StatusOfFault(*input_);
  Close();
  return status;
}

int64_t DataFile::PlainFileBytes() const {
  const auto* file = dynamic_cast<const FileStream*>(input_.get());
  if (!plainFile_ || file == nullptr) return -1;
  const int64_t size = RegularFileSize(file->file());
  return size < 0 ? -1 : size - file->start();
}

int64_t DataFile::SplitOffset() const {
  if (kind_ != InputKind::kStrict || UsableCores() < 2) return 0;
  const int64_t bytes = PlainFileBytes();
  if (bytes < kSplitBytes) return 0;
  return bytes / 2;
}

void DataFile::Close() {
  input_.reset();
  set_->input = nullptr;
}

int64_t DataBytes(const std::string& path) {
  if (path == kStandardStreamName) return -1;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  unsigned char signature[2];
  int64_t bytes = -1;
  if (fread(signature, 1, 2, file) < 2 || !HasGzipSignature(signature)) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error) bytes = static_cast<int64_t>(size);
  }
  fclose(file);
  return bytes;
}

ReadStatus ReadDataFile(const std::string& path, SampleSet* set,
                        std::string* systemError) {
  GridTextFault fault;
  return ReadDataFile(path, InputKind::kStrict, nullptr, set, systemError,
                      &fault);
}

ReadStatus ReadDataFile(const std::string& path, InputKind kind,
                        const ColumnChoice* columns, SampleSet* set,
                        std::string* systemError, GridTextFault* fault,
                        ReadObserver* observer) {
  DataFile file(set, kind, columns);
  ReadStatus status = file.Open(path, systemError);
  if (status != ReadStatus::kOk) return status;
  if (observer != nullptr) observer->ReadingStarts(*set, path);
  errno = 0;
  status = file.Read(0, observer);
  if (observer != nullptr) observer->ReadingEnds();
  if (status == ReadStatus::kCannotRead && errno != 0) {
    *systemError = strerror(errno);
  }
  if (status == ReadStatus::kOffGrid || status == ReadStatus::kNoSuchColumn) {
    *fault = file.fault();
  }
  return status;
}

}  // namespace plotmere
