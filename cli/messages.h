// plotmere-cli's words, in the user's language. On Linux they come through
// gettext: English as written here, or the translation of the locale's
// LC_MESSAGES (cli/po/ja.po for Japanese). Only the messages follow the
// locale: numbers are read and written the same in every locale. A message
// comes in the locale's character set (EUC-JP under ja_JP.eucJP), the
// system's words in it too.
// The Windows build, for which there is no gettext, speaks English in its
// help and notes and shows the window's own Japanese texts (code page 932)
// for failures.
#ifndef PLOTMERE_CLI_MESSAGES_H_
#define PLOTMERE_CLI_MESSAGES_H_

#include <stdint.h>

#include <string>

#include "engine/batch/batch_run.h"

namespace plotmere {
namespace cli {

/// Chooses the language from the locale and finds the message catalogues:
/// beside the program (the build tree), in ../share/locale from it (an
/// installed copy moved elsewhere), or where `cmake --install` put them.
/// `argv0` is the program's name as started.
void InitMessages(const char* argv0);

/// `english` in the user's language (gettext), or as it is.
const char* Tr(const char* english);

/// `singular` or `plural` for `n` in the user's language.
const char* TrPlural(const char* singular, const char* plural, uint64_t n);

/// The line that tells of `failure`, without the program's name in front:
/// "run1.csv: cannot open the file: No such file or directory". The data
/// file "-" is named "standard input", the picture "-" "standard output".
std::string FailureLine(const Failure& failure);

/// How the notes name the data file `path`: as it is, or "standard input"
/// for "-", in the user's language.
std::string DataFileName(const std::string& path);

/// The question before an existing picture is replaced, without the
/// answers: "run1.csv.bmp exists. Replace it?".
std::string ReplaceQuestion(const std::string& pictureName);

/// printf into a std::string.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace cli
}  // namespace plotmere

// Marks a message for the catalogue, as gettext's tools expect it.
#define _(english) ::plotmere::cli::Tr(english)  // NOLINT(bugprone-reserved-identifier)

#endif  // PLOTMERE_CLI_MESSAGES_H_
