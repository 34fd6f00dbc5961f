/*
 * Pins the texts shown in the window: each constant byte for byte in code page 932, and the
 * strings that FailureText and ReplaceQuestion build from a Failure's reason, path and line.
 */
#include "engine/japanese_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace plotmere {
namespace {

using testing::Hex;

// The texts byte for byte: a stray byte here is a garbled message box.
TEST(JapaneseTexts, Bytes) {
  static const struct {
    const char* text;
    // The expected bytes are written as two-digit upper-case hex separated by spaces, the form
    // compared against Hex of each text.
    const char* cp932;
  } kCases[] = {
      {japanese::kCannotOpen,
       "83 74 83 40 83 43 83 8B 82 AA 8A 4A 82 AF 82 DC 82 B9 82 F1 81 42 8F 88 "
       "97 9D 82 F0 92 86 92 66 82 B5 82 DC 82 B7 81 42"},
      {japanese::kTooLarge,
       "89 E6 91 9C 83 54 83 43 83 59 82 AA 91 E5 82 AB 82 AD 82 C8 82 E8 82 B7 "
       "82 AC 82 DC 82 B7 81 42 8F 88 97 9D 82 F0 92 86 92 66 82 B5 82 DC 82 B7 "
       "81 42"},
      {japanese::kOutOfMemory,
       "83 81 83 82 83 8A 82 AA 95 73 91 AB 82 B5 82 C4 82 A2 82 DC 82 B7 81 42 "
       "8F 88 97 9D 82 F0 92 86 92 66 82 B5 82 DC 82 B7 81 42"},
      {japanese::kErrorCaption, "45 52 52 4F 52"},
      {japanese::kConfirmCaption, "8A 6D 94 46"},
      {japanese::kExistsSuffix,
       "82 AA 91 B6 8D DD 82 B5 82 DC 82 B7 81 42 8F E3 8F 91 82 AB 82 B5 82 DC "
       "82 B7 82 A9 81 48"},
      {japanese::kCannotWriteSuffix,
       "82 C9 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 81 42"},
      {japanese::kOffGridPrefix,
       "8A 69 8E 71 82 A9 82 E7 8A 4F 82 EA 82 BD 83 8C 83 52 81 5B 83 68 82 AA "
       "82 A0 82 E8 82 DC 82 B7 20 28"},
      {japanese::kOffGridSuffix,
       "20 8D 73 96 DA 29 81 42 8F 88 97 9D 82 F0 92 86 92 66 82 B5 82 DC 82 B7 "
       "81 42"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Hex(c.text), c.cp932);
}

// Each reason in the words the window has always used; the system's words
// stay out of the box, the picture's name leads the write failure.
TEST(JapaneseTexts, FailureText) {
  // The three reading failures share one text, and only the write failure carries the path, placed
  // in front of its suffix; the off-grid text puts the line number between its prefix and suffix.
  static const struct {
    FailureReason reason;
    const char* path;
    std::string expected;
  } kCases[] = {
      {FailureReason::kCannotOpen, "a.csv", japanese::kCannotOpen},
      {FailureReason::kCannotRead, "a.csv", japanese::kCannotOpen},
      {FailureReason::kCannotReadTwice, "a.csv", japanese::kCannotOpen},
      {FailureReason::kTooLarge, "a.csv", japanese::kTooLarge},
      {FailureReason::kNoMemory, "", japanese::kOutOfMemory},
      {FailureReason::kNoMemory, "a.csv", japanese::kOutOfMemory},
      {FailureReason::kCannotWrite, "C:\\d\\a.csv.bmp",
       std::string("C:\\d\\a.csv.bmp") + japanese::kCannotWriteSuffix},
      {FailureReason::kOffGrid, "a.xyz",
       std::string(japanese::kOffGridPrefix) + "12" + japanese::kOffGridSuffix},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    EXPECT_EQ(japanese::FailureText({c.reason, c.path, "Disk full", 12}),
              c.expected);
  }
  // The replace question is the picture's name followed directly by the exists suffix, with
  // nothing in between.
  EXPECT_EQ(japanese::ReplaceQuestion("C:\\a.csv.bmp"),
            std::string("C:\\a.csv.bmp") + japanese::kExistsSuffix);
}

}  // namespace
}  // namespace plotmere
