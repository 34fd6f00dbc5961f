// The messages through gettext (Linux).
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/messages.h"

namespace plotmere {
namespace cli {
namespace {

// The domain every lookup and bindtextdomain use.
constexpr char kDomain[] = "plotmere-cli";

// True only when stat succeeds and the path is a directory. stat follows symbolic links, and any
// failure counts as false.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the running program, from /proc, or from argv[0].
std::string ProgramFolder(const char* argv0) {
  // readlink does not write a terminating null and returns a byte count. A count equal to the
  // buffer's size may mean the path was cut short, so that case falls back to argv0 just like a
  // failure (n <= 0).
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n > 0 && static_cast<size_t>(n) < path.size()) {
    path.resize(static_cast<size_t>(n));
  } else {
    // A null argv0 gives an empty path, which has no slash and so yields ".".
    path = argv0 != nullptr ? argv0 : "";
  }
  // The folder is everything before the last slash, e.g. "/usr/bin/plotmere-cli" gives "/usr/bin"
  // and a bare "plotmere-cli" gives ".".
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

void InitMessages(const char* argv0) {
  // Messages and the characters to show them in follow the locale; numbers
  // (LC_NUMERIC) stay in the C locale's notation.
  setlocale(LC_MESSAGES, "");
  setlocale(LC_CTYPE, "");
  const std::string folder = ProgramFolder(argv0);
  // The built-in folder is the fallback. The first candidate that holds a ja/LC_MESSAGES folder
  // replaces it, beside the program first. Only the Japanese folder is checked for.
  std::string catalogues = PLOTMERE_LOCALEDIR;
  for (const std::string& candidate :
       {folder + "/locale", folder + "/../share/locale"}) {
    if (IsFolder(candidate + "/ja/LC_MESSAGES")) {
      catalogues = candidate;
      break;
    }
  }
  // The catalogue's words come in the locale's character set (LC_CTYPE), as
  // the system's own words (strerror) do: under ja_JP.eucJP a whole message
  // is EUC-JP, under ja_JP.UTF-8 UTF-8.
  bindtextdomain(kDomain, catalogues.c_str());
  // Tr and TrPlural name the domain themselves; textdomain makes it the default for any plain
  // gettext call as well.
  textdomain(kDomain);
}

// With no translation, dgettext returns `english` itself, so the pointer stays valid as long as
// the caller's string does.
const char* Tr(const char* english) { return dgettext(kDomain, english); }

const char* TrPlural(const char* singular, const char* plural, uint64_t n) {
  // dngettext picks the form by the locale's plural rule, or by n == 1 when there is no catalogue.
  return dngettext(kDomain, singular, plural, static_cast<unsigned long>(n));
}

// "-" is called standard output only when writing failed. Every other failure names it through
// DataFileName, as standard input.
std::string FailureLine(const Failure& failure) {
  const std::string shown =
      failure.reason == FailureReason::kCannotWrite &&
              failure.path == kStandardStreamName
          ? std::string(_("standard output"))
          : DataFileName(failure.path);
  // The pointers refer to locals that outlive every Format call below, and Format copies the text
  // into its result.
  const char* path = shown.c_str();
  const char* why = failure.systemError.c_str();
  const bool hasWhy = !failure.systemError.empty();
  // Where the failure has a system error, hasWhy picks the variant that adds that error text after
  // a colon.
  switch (failure.reason) {
    case FailureReason::kCannotOpen:
      return hasWhy ? Format(_("%s: cannot open the file: %s"), path, why)
                    : Format(_("%s: cannot open the file"), path);
    case FailureReason::kCannotRead:
      return hasWhy ? Format(_("%s: cannot read the file: %s"), path, why)
                    : Format(_("%s: cannot read the file"), path);
    case FailureReason::kDamaged:
      return Format(_("%s: cannot read the file: the compressed data is "
                      "damaged"),
                    path);
    case FailureReason::kCannotReadTwice:
      return Format(_("%s: cannot read the file twice, as the choice of its "
                      "mode needs (a pipe or a terminal?)"),
                    path);
    case FailureReason::kTooLarge:
      return Format(_("%s: the picture would be wider or higher than %d "
                      "pixels"),
                    path, failure.largestSide);
    // An empty path means the batch's sample arrays could not be allocated, rather than one file's
    // picture.
    case FailureReason::kNoMemory:
      return failure.path.empty()
                 ? std::string(_("not enough memory for the sample arrays"))
                 : Format(_("%s: not enough memory for the picture"), path);
    case FailureReason::kCannotWrite:
      return hasWhy ? Format(_("%s: cannot write the picture: %s"), path, why)
                    : Format(_("%s: cannot write the picture"), path);
    case FailureReason::kNoSuchColumn:
      // A column made only of digits is a field number, e.g. "3". Anything else, such as "z1", is
      // a header name. An empty column also counts as a number.
      return failure.column.find_first_not_of("0123456789") == std::string::npos
                 ? Format(_("%s:%lld: no field %s on this line (--columns)"),
                          path, static_cast<long long>(failure.line),
                          failure.column.c_str())
                 : Format(_("%s:%lld: no header names the column '%s' "
                            "(--columns)"),
                          path, static_cast<long long>(failure.line),
                          failure.column.c_str());
    case FailureReason::kOffGrid:
      return Format(_("%s:%lld: a record off the grid: a coordinate lies more "
                      "than a tenth of a step from every grid line"),
                    path, static_cast<long long>(failure.line));
  }
  // Reached only for a reason outside the cases above. The line is then the file's name alone.
  return path;
}

// The answers ([y/N]) are not part of the text; the caller adds them.
std::string ReplaceQuestion(const std::string& pictureName) {
  return Format(_("%s exists. Replace it?"), pictureName.c_str());
}

}  // namespace cli
}  // namespace plotmere
