/*
 * Keeps the message-box texts as code page 932 byte literals and builds the full text for a batch
 * failure or the replace question. FailureText chooses a fixed text by the failure's reason, and
 * joins a fixed prefix or suffix to the failure's path or line number where the reason calls for
 * one; ReplaceQuestion puts the suffix after the picture's name.
 */
#include "shell/japanese_texts.h"

namespace plotmere {
namespace japanese {

// A literal is split where a hex escape would otherwise swallow the letter
// after it.
const char kErrorCaption[] = "ERROR";
const char kConfirmCaption[] = "\x8Am\x94" "F";
const char kCannotOpen[] =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1"
    "\x81" "B\x8F\x88\x97\x9D\x82\xF0\x92\x86\x92" "f\x82\xB5\x82\xDC\x82\xB7"
    "\x81" "B";
const char kTooLarge[] =
    "\x89\xE6\x91\x9C\x83T\x83" "C\x83Y\x82\xAA\x91\xE5\x82\xAB\x82\xAD\x82\xC8"
    "\x82\xE8\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81" "B\x8F\x88\x97\x9D\x82\xF0"
    "\x92\x86\x92" "f\x82\xB5\x82\xDC\x82\xB7\x81" "B";
const char kOutOfMemory[] =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x95s\x91\xAB\x82\xB5\x82\xC4\x82\xA2\x82"
    "\xDC\x82\xB7\x81" "B\x8F\x88\x97\x9D\x82\xF0\x92\x86\x92" "f\x82\xB5\x82"
    "\xDC\x82\xB7\x81" "B";
const char kExistsSuffix[] =
    "\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB7\x81" "B\x8F\xE3\x8F\x91"
    "\x82\xAB\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";
const char kCannotWriteSuffix[] =
    "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81" "B";
const char kOffGridPrefix[] =
    "\x8Ai\x8Eq\x82\xA9\x82\xE7\x8AO\x82\xEA\x82\xBD\x83\x8C\x83R\x81[\x83h\x82"
    "\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (";
const char kOffGridSuffix[] =
    " \x8Ds\x96\xDA)\x81" "B\x8F\x88\x97\x9D\x82\xF0\x92\x86\x92" "f\x82\xB5\x82\xDC"
    "\x82\xB7\x81" "B";

// Only the reason, path and line are read; the failure's other text never reaches the box.
std::string FailureText(const Failure& failure) {
  switch (failure.reason) {
    case FailureReason::kCannotOpen:
    case FailureReason::kCannotRead:
    case FailureReason::kCannotReadTwice:
    case FailureReason::kDamaged:
    case FailureReason::kNoSuchColumn:  // chosen columns: plotmere-cli only
      return kCannotOpen;
    case FailureReason::kTooLarge:
      return kTooLarge;
    case FailureReason::kNoMemory:
      return kOutOfMemory;
    case FailureReason::kCannotWrite:
      // The path leads, so "C:\d\a.csv.bmp" is followed directly by the suffix.
      return failure.path + kCannotWriteSuffix;
    case FailureReason::kOffGrid:
      return kOffGridPrefix + std::to_string(failure.line) + kOffGridSuffix;
  }
  // Reached only for a reason value outside the listed enumerators, which falls back to the
  // cannot-open text.
  return kCannotOpen;
}

std::string ReplaceQuestion(const std::string& pictureName) {
  return pictureName + kExistsSuffix;
}

}  // namespace japanese
}  // namespace plotmere
