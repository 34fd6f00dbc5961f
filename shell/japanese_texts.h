// The window's words for the batch's failures and its question, in code page
// 932 as the ANSI functions take them: the texts of the window's message
// boxes, which plotmere-cli's Windows build prints too. Byte escapes, so
// that the source file's own encoding plays no part; the Japanese is in the
// comment above each text.
#ifndef PLOTMERE_SHELL_JAPANESE_TEXTS_H_
#define PLOTMERE_SHELL_JAPANESE_TEXTS_H_

#include <string>

#include "engine/batch/batch_run.h"

namespace plotmere {
namespace japanese {

/// "ERROR": the caption of a failure's message box.
extern const char kErrorCaption[];
/// 確認: the caption of the question.
extern const char kConfirmCaption[];
/// ファイルが開けません。処理を中断します。
extern const char kCannotOpen[];
/// 画像サイズが大きくなりすぎます。処理を中断します。
extern const char kTooLarge[];
/// メモリが不足しています。処理を中断します。
extern const char kOutOfMemory[];
/// が存在します。上書きしますか？ (after the picture's name)
extern const char kExistsSuffix[];
/// に書き込めません。 (after the picture's name)
extern const char kCannotWriteSuffix[];
/// 格子から外れたレコードがあります ( (before the line number)
extern const char kOffGridPrefix[];
///  行目)。処理を中断します。 (after the line number)
extern const char kOffGridSuffix[];

/// The text of the message box for `failure`: kCannotOpen, kCannotRead,
/// kCannotReadTwice and kDamaged all read "cannot open the file"; kCannotWrite names the
/// picture; kOffGrid gives the line. The system's words are not part of it.
std::string FailureText(const Failure& failure);

/// "<pictureName>が存在します。上書きしますか？"
std::string ReplaceQuestion(const std::string& pictureName);

}  // namespace japanese
}  // namespace plotmere

#endif  // PLOTMERE_SHELL_JAPANESE_TEXTS_H_
