#include "shell/japanese_texts.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "test_util.h"

namespace plotmere {
namespace {

using testing::Hex;

#ifdef _WIN32
// Through UTF-16 with the system's own tables, as the ANSI functions do.
bool ToCp932(const std::string& utf8, std::string* cp932) {
  const int size = static_cast<int>(utf8.size());
  const int wideSize = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                           utf8.data(), size, nullptr, 0);
  if (wideSize <= 0) return false;
  std::wstring wide(static_cast<size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size,
                      wide.data(), wideSize);
  BOOL defaultUsed = FALSE;
  const int bytes = WideCharToMultiByte(932, 0, wide.data(), wideSize, nullptr,
                                        0, nullptr, &defaultUsed);
  if (bytes <= 0 || defaultUsed) return false;
  cp932->assign(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(932, 0, wide.data(), wideSize, cp932->data(), bytes,
                      nullptr, nullptr);
  return true;
}
#else
// Through the C library's iconv, which knows code page 932 as "CP932".
bool ToCp932(const std::string& utf8, std::string* cp932) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  // iconv_open's failure is the value -1 as an iconv_t.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = utf8;
  std::string out(4 * utf8.size() + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t fromLeft = in.size();
  size_t toLeft = out.size();
  const size_t converted = iconv(converter, &from, &fromLeft, &to, &toLeft);
  iconv_close(converter);
  if (converted == static_cast<size_t>(-1) || fromLeft != 0) return false;
  out.resize(out.size() - toLeft);
  *cp932 = out;
  return true;
}
#endif

// Each text is the Japanese it means, in the bytes code page 932 gives it:
// a stray byte here is a garbled message box.
TEST(JapaneseTexts, Bytes) {
  static const struct {
    const char* text;
    const char* japanese;  // UTF-8, as it reads
  } kCases[] = {
      {japanese::kCannotOpen, "ファイルが開けません。処理を中断します。"},
      {japanese::kTooLarge,
       "画像サイズが大きくなりすぎます。処理を中断します。"},
      {japanese::kOutOfMemory, "メモリが不足しています。処理を中断します。"},
      {japanese::kErrorCaption, "ERROR"},
      {japanese::kConfirmCaption, "確認"},
      {japanese::kExistsSuffix, "が存在します。上書きしますか？"},
      {japanese::kCannotWriteSuffix, "に書き込めません。"},
      {japanese::kOffGridPrefix, "格子から外れたレコードがあります ("},
      {japanese::kOffGridSuffix, " 行目)。処理を中断します。"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.japanese);
    std::string cp932;
    ASSERT_TRUE(ToCp932(c.japanese, &cp932))
        << "no conversion to code page 932";
    EXPECT_EQ(Hex(c.text), Hex(cp932));
  }
}

// Each reason in the words the window has always used; the system's words
// stay out of the box, the picture's name leads the write failure.
TEST(JapaneseTexts, FailureText) {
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
  EXPECT_EQ(japanese::ReplaceQuestion("C:\\a.csv.bmp"),
            std::string("C:\\a.csv.bmp") + japanese::kExistsSuffix);
}

}  // namespace
}  // namespace plotmere
