// Where a data file's bytes come from, in order: a plain file, standard
// input, or the decompressed bytes of a gzip file. The block source
// (block_source.h) refills its buffer from one, a block at a time, so that
// the readers neither know nor care which it is.
#ifndef PLOTMERE_ENGINE_READING_BYTE_STREAM_H_
#define PLOTMERE_ENGINE_READING_BYTE_STREAM_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <vector>

namespace plotmere {

/// Why a stream gave no more bytes before its end.
enum class StreamFault {
  kNone,
  kReadError,  ///< the system reported a read error (errno says which)
  kDamaged,    ///< gzip: the compressed data is damaged or cut short
};

/// The bytes of a data file, in order.
class ByteStream {
 public:
  virtual ~ByteStream() = default;

  /// Reads up to `n` bytes (n >= 1) into `to` and returns how many came: 0
  /// only at the end of the data or on a fault (fault() tells), and from
  /// then on. Throws std::bad_alloc when a decompressor runs out of memory.
  virtual size_t Read(char* to, size_t n) = 0;

  /// Goes back to the first byte. Returns false when the stream cannot (a
  /// pipe, or a stream that went back once already: rewindable() says
  /// whether it can as often as asked).
  virtual bool Rewind() = 0;

  /// True when Rewind works every time and costs nothing: a plain file
  /// that can seek.
  virtual bool rewindable() const = 0;

  /// Why Read gave 0 before the end of the data; kNone when it did not.
  StreamFault fault() const { return fault_; }

 protected:
  StreamFault fault_ = StreamFault::kNone;
};

/// A stream opened in binary mode, read with fread: a plain file, a pipe or
/// standard input.
class FileStream final : public ByteStream {
 public:
  /// Reads `file` from where it stands, which counts as its start; closes
  /// it when it goes if `owned`.
  FileStream(FILE* file, bool owned);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  size_t Read(char* to, size_t n) override;
  /// fseek back to the start: fails on a pipe or a terminal.
  bool Rewind() override;
  bool rewindable() const override { return seekable_; }

  FILE* file() const { return file_; }
  /// The file offset of the stream's first byte (where the file stood when
  /// it came); meaningful when rewindable().
  int64_t start() const { return start_; }

 private:
  FILE* file_;
  bool owned_;
  long start_;  // where the file stood when it came; -1: cannot tell
  bool seekable_;
};

/// The bytes of a plain file read by position (platform/read_at.h) from a
/// window of its own: several of them read one file at once, each on its
/// thread, and none moves the file's stream. Offsets count from `base`, the
/// file offset of the data's first byte (FileStream::start).
class RangeStream final : public ByteStream {
 public:
  RangeStream(FILE* file, int64_t base) : file_(file), base_(base) {}

  /// Reads on from the position, up to the limit.
  size_t Read(char* to, size_t n) override;
  bool Rewind() override {
    position_ = 0;
    return true;
  }
  bool rewindable() const override { return true; }

  /// The next Read starts at data offset `offset`.
  void Seek(int64_t offset) { position_ = offset; }
  /// The data seems to end at offset `limit` (INT64_MAX: at the file's
  /// end): no byte at or after it is read.
  void SetLimit(int64_t limit) { limit_ = limit; }
  /// True when the last Read stopped at the limit, not at the file's end.
  bool atLimit() const { return position_ >= limit_; }

 private:
  FILE* file_;
  int64_t base_;
  int64_t position_ = 0;
  int64_t limit_ = INT64_MAX;
};

/// A stream that cannot go back (standard input, a gzip stream) made to go
/// back once: it keeps every byte it hands out until Rewind, and then hands
/// them out again before it reads on. The mode choice reads the first line
/// through it, and the reader starts over; the bytes kept are those read
/// before Rewind, however many (a block for a first line of usual length).
class ReplayStream final : public ByteStream {
 public:
  explicit ReplayStream(std::unique_ptr<ByteStream> inner)
      : inner_(std::move(inner)) {}

  size_t Read(char* to, size_t n) override;
  /// Works once; later calls return false.
  bool Rewind() override;
  bool rewindable() const override { return false; }

 private:
  std::unique_ptr<ByteStream> inner_;
  std::vector<char> kept_;
  size_t replayed_ = 0;  // bytes of kept_ handed out again
  bool replaying_ = false;
};

/// The decompressed bytes of a gzip stream read from `compressed` (zlib's
/// inflate with the gzip header and its check). Members that follow one
/// another read as one stream, as gzip -d reads them. Anything that is not a
/// gzip member (damage, bytes after the last member, a stream cut short
/// before its last member's end, a wrong check value) is
/// StreamFault::kDamaged; a read error of `compressed` is its own fault.
/// Throws std::bad_alloc when zlib has no memory.
std::unique_ptr<ByteStream> OpenGzipStream(
    std::unique_ptr<ByteStream> compressed);

/// True when `bytes` (at least two) start with the gzip signature.
inline bool HasGzipSignature(const unsigned char* bytes) {
  return bytes[0] == 0x1F && bytes[1] == 0x8B;
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_READING_BYTE_STREAM_H_
