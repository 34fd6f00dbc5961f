// What the messages of every build share.
#include <stdarg.h>
#include <stdio.h>

#include "cli/messages.h"

namespace plotmere {
namespace cli {

// Only "-" is renamed, to the translated "standard input". Any other path, even an empty one,
// comes back unchanged.
std::string DataFileName(const std::string& path) {
  return path == kStandardStreamName ? _("standard input") : path;
}

// The first vsnprintf with a null buffer only measures the length. va_copy is needed because that
// pass uses up args. An empty result or an error (n <= 0) gives an empty string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace cli
}  // namespace plotmere
