#include "engine/reading/block_source.h"

#include <string.h>

namespace plotmere {

namespace {

// Ends the data, as Windows text mode reads a file.
constexpr char kCtrlZ = 0x1A;

}  // namespace

BlockSource::BlockSource(FILE* file, size_t blockSize, char* shared)
    : file_(file), blockSize_(blockSize == 0 ? kReadBlockSize : blockSize) {
  // The batch's block buffer serves every file, so that its pages are paid
  // for once; other sizes (tests) get a buffer of their own.
  if (shared != nullptr && blockSize_ == kReadBlockSize) {
    buffer_ = shared;
  } else {
    own_.resize(blockSize_ + kReadBlockSlack);
    buffer_ = own_.data();
  }
  p_ = end_ = buffer_;
  *end_ = '\0';
}

Span BlockSource::Fill(char* p) {
  if (ended_) return {p, end_};
  const size_t keep = static_cast<size_t>(end_ - p);  // at most kMaxKeptBytes
  memmove(buffer_, p, keep);
  bufferOffset_ += p - buffer_;
  p_ = buffer_;
  end_ = buffer_ + keep;
  const size_t n = fread(end_, 1, blockSize_, file_);
  if (n == 0) {
    ended_ = true;
    failed_ = ferror(file_) != 0;
  } else if (char* stop = static_cast<char*>(memchr(end_, kCtrlZ, n))) {
    end_ = stop;
    ended_ = true;
  } else {
    end_ += n;
  }
  *end_ = '\0';
  return {p_, end_};
}

bool BlockSource::More() {
  const ptrdiff_t kept = end_ - p_;
  Fill(p_);
  return end_ - p_ > kept;
}

void BlockSource::SkipByteOrderMark() {
  while (end_ - p_ < 3 && More()) {
  }
  if (end_ - p_ >= 3 && memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
}

char BlockSource::SkipPastEither(char a, char b) {
  for (;;) {
    const size_t n = static_cast<size_t>(end_ - p_);
    auto* at = static_cast<char*>(memchr(p_, a, n));
    if (b != a) {
      auto* other = static_cast<char*>(memchr(p_, b, n));
      if (at == nullptr || (other != nullptr && other < at)) at = other;
    }
    if (at != nullptr) {
      p_ = at + 1;
      return *at;
    }
    p_ = end_;
    if (!More()) return '\0';
  }
}

}  // namespace plotmere
