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

// 標準入力, 標準出力: standard input and output.
constexpr char kStandardInput[] = "\x95\x57\x8F\x80\x93\xFC\x97\xCD";
constexpr char kStandardOutput[] = "\x95\x57\x8F\x80\x8F\x6F\x97\xCD";
// 圧縮データが壊れています: the compressed data is damaged.
constexpr char kDamagedCause[] =
    "\x88\xB3\x8F\x6B\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7";

}  // namespace

std::string FailureLine(const Failure& failure) {
  Failure shown = failure;
  const bool writing = failure.reason == FailureReason::kCannotWrite;
  if (failure.path == kStandardStreamName) {
    shown.path = writing ? kStandardOutput : kStandardInput;
  }
  std::string line = japanese::FailureText(shown);
  // The window's texts name the file only when a picture cannot be written.
  if (!writing && !shown.path.empty()) line = shown.path + ": " + line;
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
