// The byte streams of data files (byte_stream.h).
#include "engine/reading/byte_stream.h"

#include <limits.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <new>

#include "platform/read_at.h"

namespace plotmere {

FileStream::FileStream(FILE* file, bool owned) : file_(file), owned_(owned) {
  // A pipe or a terminal cannot tell where it stands, nor go back there.
  // Where it stands counts as the start: standard input may come from a
  // file that a command before has partly read.
  start_ = ftell(file_);
  seekable_ = start_ >= 0 && fseek(file_, start_, SEEK_SET) == 0;
}

FileStream::~FileStream() {
  if (owned_) fclose(file_);
}

size_t FileStream::Read(char* to, size_t n) {
  const size_t got = fread(to, 1, n, file_);
  if (got == 0 && ferror(file_) != 0) fault_ = StreamFault::kReadError;
  return got;
}

bool FileStream::Rewind() {
  return seekable_ && fseek(file_, start_, SEEK_SET) == 0;
}

size_t RangeStream::Read(char* to, size_t n) {
  const int64_t room = limit_ - position_;
  if (room <= 0 || fault_ != StreamFault::kNone) return 0;
  if (static_cast<int64_t>(n) > room) n = static_cast<size_t>(room);
  const int64_t got = ReadAt(file_, base_ + position_, to, n);
  if (got < 0) {
    fault_ = StreamFault::kReadError;
    return 0;
  }
  position_ += got;
  return static_cast<size_t>(got);
}

size_t ReplayStream::Read(char* to, size_t n) {
  if (replaying_ && replayed_ < kept_.size()) {
    const size_t m = std::min(n, kept_.size() - replayed_);
    memcpy(to, kept_.data() + replayed_, m);
    replayed_ += m;
    // Handed out again in full: their memory goes.
    if (replayed_ == kept_.size()) std::vector<char>().swap(kept_);
    return m;
  }
  const size_t got = inner_->Read(to, n);
  fault_ = inner_->fault();
  if (!replaying_) kept_.insert(kept_.end(), to, to + got);
  return got;
}

bool ReplayStream::Rewind() {
  if (replaying_) return false;
  replaying_ = true;
  return true;
}

namespace {

// The compressed bytes are read this many at a time.
constexpr size_t kCompressedBlock = size_t{128} * 1024;

class GzipStream final : public ByteStream {
 public:
  explicit GzipStream(std::unique_ptr<ByteStream> compressed)
      : compressed_(std::move(compressed)), input_(kCompressedBlock) {
    // 16 + the largest window: a gzip header and trailer around the data.
    if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~GzipStream() override { inflateEnd(&z_); }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  size_t Read(char* to, size_t n) override;
  bool Rewind() override { return false; }
  bool rewindable() const override { return false; }

 private:
  // Reads more compressed bytes. Returns false when none came: the end of
  // the file, where the stream ends cleanly only between members.
  bool FillInput() {
    const size_t got = compressed_->Read(input_.data(), input_.size());
    if (got == 0) {
      if (compressed_->fault() != StreamFault::kNone) {
        fault_ = compressed_->fault();
      } else if (!betweenMembers_) {
        fault_ = StreamFault::kDamaged;  // cut short inside a member
      }
      ended_ = true;
      return false;
    }
    z_.next_in = reinterpret_cast<Bytef*>(input_.data());
    z_.avail_in = static_cast<uInt>(got);
    return true;
  }

  std::unique_ptr<ByteStream> compressed_;
  std::vector<char> input_;
  z_stream z_ = {};
  bool ended_ = false;
  // A member has ended and no byte of the next was read yet.
  bool betweenMembers_ = false;
};

size_t GzipStream::Read(char* to, size_t n) {
  if (ended_ || fault_ != StreamFault::kNone) return 0;
  z_.next_out = reinterpret_cast<Bytef*>(to);
  z_.avail_out = static_cast<uInt>(std::min<size_t>(n, UINT_MAX));
  const uInt wanted = z_.avail_out;
  while (z_.avail_out > 0) {
    if (z_.avail_in == 0 && !FillInput()) break;
    const uInt before = z_.avail_in;
    const int result = inflate(&z_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      // Another member may follow; its header must then come next.
      inflateReset(&z_);
      betweenMembers_ = true;
      continue;
    }
    if (z_.avail_in < before) betweenMembers_ = false;
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    // Z_BUF_ERROR: no progress until more input comes.
    if (result != Z_OK && !(result == Z_BUF_ERROR && z_.avail_in == 0)) {
      fault_ = StreamFault::kDamaged;
      break;
    }
  }
  return wanted - z_.avail_out;
}

}  // namespace

std::unique_ptr<ByteStream> OpenGzipStream(
    std::unique_ptr<ByteStream> compressed) {
  return std::make_unique<GzipStream>(std::move(compressed));
}

}  // namespace plotmere
