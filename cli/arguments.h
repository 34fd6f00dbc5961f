// plotmere-cli's command line: the options, their values and the data
// files, read into the engine's ConvertOptions. Nothing here prints: the
// caller shows the help, the version or the usage error it is given.
#ifndef PLOTMERE_CLI_ARGUMENTS_H_
#define PLOTMERE_CLI_ARGUMENTS_H_

#include <string>
#include <vector>

#include "engine/batch/batch_run.h"

namespace plotmere {
namespace cli {

/// What to do with an existing picture.
enum class Overwrite {
  kAsk,  // ask on the terminal (the default)
  kYes,  // -y, --yes: replace it
  kNo,   // --no-clobber: keep it
};

/// A command line as read.
struct Arguments {
  ConvertOptions options;
  Overwrite overwrite = Overwrite::kAsk;
  /// -v, --verbose: tell per file what was mapped onto the grey levels.
  bool verbose = false;
  std::vector<std::string> files;
};

/// What the command line asks for.
enum class Request {
  kConvert,     // convert `files`
  kHelp,        // -h, --help: show UsageText()
  kVersion,     // --version
  kUsageError,  // the message says what is wrong
};

/// The help text, in the user's language.
const char* UsageText();

/// Reads the value of --range: "data", "batch", or "LO:HI" with LO and HI
/// decimal numbers (optional sign, fraction, exponent; a point in every
/// locale). On success returns true and sets *range (HI may be anything:
/// the caller checks it is above LO). On failure returns false.
bool ParseRange(const std::string& text, ValueRange* range);

/// Reads argv[1 ... argc-1]. Options may come before, between and after
/// the files, until "--". An option with a value takes it as the next
/// argument or attached: "-f png", "-fpng", "--format png",
/// "--format=png". The first of --help and --version ends the reading.
/// On kUsageError sets *message (in the user's language) and leaves
/// *arguments in an unspecified state. The folder -o names is checked to
/// exist and be a folder.
Request ParseArguments(int argc, char** argv, Arguments* arguments,
                       std::string* message);

}  // namespace cli
}  // namespace plotmere

#endif  // PLOTMERE_CLI_ARGUMENTS_H_
