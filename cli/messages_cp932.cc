// The messages of the Windows build, which has no gettext: help and notes in
// English, failures in the window's own Japanese texts (code page 932, as
// the console of a Japanese Windows shows them), with the system's words.
#include <stdio.h>

#include "cli/messages.h"
#include "shell/japanese_texts.h"

namespace plotmere {
namespace cli {

void InitMessages(const char*) {}

const char* Tr(const char* english) { return english; }

const char* TrPlural(const char* singular, const char* plural, uint64_t n) {
  return n == 1 ? singular : plural;
}

namespace {

// 圧縮データが壊れています: the compressed data is damaged.
constexpr char kDamagedCause[] =
    "\x88\xB3\x8F\x6B\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7";

}  // namespace

std::string FailureLine(const Failure& failure) {
  std::string line = japanese::FailureText(failure);
  // The window's texts name the file only when a picture cannot be written.
  if (failure.reason != FailureReason::kCannotWrite && !failure.path.empty()) {
    line = failure.path + ": " + line;
  }
  if (failure.reason == FailureReason::kDamaged) {
    line += std::string(" (") + kDamagedCause + ")";
  }
  if (!failure.systemError.empty()) line += " (" + failure.systemError + ")";
  return line;
}

std::string ReplaceQuestion(const std::string& pictureName) {
  return japanese::ReplaceQuestion(pictureName);
}

}  // namespace cli
}  // namespace plotmere
