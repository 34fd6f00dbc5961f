// plotmere-cli: converts data files to BMP or PNG pictures from the command
// line, through the same engine as the window's run button. Failures and
// notes go to standard error in the user's language; an existing picture is
// replaced only after a yes on the terminal, or with -y.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/messages.h"
#include "engine/batch_run.h"
#include "platform/file_system.h"

namespace plotmere {
namespace cli {
namespace {

constexpr char kProgram[] = "plotmere-cli";
// The project's version, from CMake.
constexpr char kVersion[] = PLOTMERE_VERSION;

const char* Usage() {
  return _("Usage: plotmere-cli [options] FILE...\n"
           "Converts each data file FILE to the picture FILE.bmp (24-bit BMP) "
           "or\n"
           "FILE.png beside it, or in the folder that -o names.\n"
           "\n"
           "A data file holds one record per line: x,y,value (grey levels, or "
           "the\n"
           "colours of a colour map) or x,y,red,green,blue (colours), x and y\n"
           "integers, values decimal numbers.\n"
           "\n"
           "Options:\n"
           "  -n, --normalize        scale each grey file's value range onto 0 "
           "... 255\n"
           "      --xyz              read grid text as grid exports write it: "
           "fields\n"
           "                         separated by blanks, commas or semicolons "
           "(decimal\n"
           "                         commas too), a header naming the columns, "
           "decimal\n"
           "                         coordinates on a regular grid\n"
           "  -f, --format FORMAT    bmp (the default) or png\n"
           "  -c, --colormap MAP     the colours of single-value files: grey "
           "(the\n"
           "                         default), viridis, magma, inferno, plasma,"
           "\n"
           "                         cividis or turbo\n"
           "      --background COLOR the colour of pixels that no record "
           "reached:\n"
           "                         #rrggbb, black (the default), white, grey,"
           "\n"
           "                         red, green, blue, yellow, cyan, magenta, "
           "or\n"
           "                         transparent (png only)\n"
           "  -o, --output-dir DIR   write the pictures into the folder DIR, "
           "which\n"
           "                         must exist, under each data file's name\n"
           "  -y, --yes              replace existing pictures without asking\n"
           "      --no-clobber       never replace an existing picture\n"
           "  -h, --help             show this help and exit\n"
           "      --version          show the version and exit\n"
           "  --                     end of options; every later argument is a "
           "FILE\n"
           "\n"
           "Without -y or --no-clobber an existing picture is replaced only "
           "when you\n"
           "answer y on the terminal; when standard input is no terminal it "
           "is kept.\n"
           "\n"
           "Exit status: 0 when every file was converted (or kept on "
           "request),\n"
           "1 when the batch stopped on an error or a picture could not be "
           "written,\n"
           "2 for a usage error.\n");
}

enum class Overwrite { kAsk, kYes, kNo };

struct Arguments {
  ConvertOptions options;
  Overwrite overwrite = Overwrite::kAsk;
  std::vector<std::string> files;
};

void Note(const std::string& text) {
  fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
}

int UsageError(const std::string& message) {
  Note(message);
  fprintf(stderr, _("Try '%s --help' for more information.\n"), kProgram);
  return 2;
}

// Writes `text` to standard output. Returns the exit status: 1, with a
// message, when it did not all get there (a full disk, a closed pipe).
int PrintAndExit(const std::string& text) {
  fputs(text.c_str(), stdout);
  if (fflush(stdout) != 0 || ferror(stdout) != 0) {
    Note(Format(_("cannot write to standard output: %s"), strerror(errno)));
    return 1;
  }
  return 0;
}

// An option that takes a value: "-f png", "-fpng", "--format png" and
// "--format=png" alike.
struct ValueOption {
  const char* shortName;  // "-f", or null
  const char* longName;   // "--format"
};

enum class Match { kNone, kValue, kMissing };

// Whether argv[*i] is `option`. On kValue sets *value, and *typed to the
// option as the user wrote it (for messages), and moves *i past the value
// when it was the next argument. On kMissing sets *typed.
Match MatchValue(const ValueOption& option, int argc, char** argv, int* i,
                 std::string* typed, std::string* value) {
  const std::string arg = argv[*i];
  const std::string longName = option.longName;
  std::string rest;
  if (arg == longName ||
      (option.shortName != nullptr && arg == option.shortName)) {
    *typed = arg;
    if (*i + 1 >= argc) return Match::kMissing;
    *value = argv[++*i];
    return Match::kValue;
  }
  if (arg.compare(0, longName.size() + 1, longName + "=") == 0) {
    *typed = longName;
    *value = arg.substr(longName.size() + 1);
    return Match::kValue;
  }
  if (option.shortName != nullptr && arg.size() > 2 &&
      arg.compare(0, 2, option.shortName) == 0) {
    typed->assign(arg, 0, 2);  // the short option is the first two bytes
    *value = arg.substr(2);
    return Match::kValue;
  }
  return Match::kNone;
}

// `path` without separators at its end, so that the Windows runtime's stat
// takes it ("out\\" fails there), but a root ("/", "C:\\") whole. Only a
// byte the system reads as a separator counts: in code page 932 0x5C may be
// the second byte of a character.
std::string WithoutTrailingSeparators(std::string path, FileSystem& fileSystem) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
         fileSystem.FileNameOffset(path) == path.size() &&
         path[path.size() - 2] != ':') {
    path.pop_back();
  }
  return path;
}

// Returns -1 when the output folder `folder` (given with `option`) can be
// written into as far as can be told here, else the usage error's status.
int CheckOutputFolder(const std::string& option, const std::string& folder) {
  struct stat st;
  const std::string tested = WithoutTrailingSeparators(folder, SystemFileSystem());
  if (stat(tested.c_str(), &st) != 0) {
    return UsageError(Format(_("%s: cannot use '%s' as the output folder: %s"),
                             option.c_str(), folder.c_str(), strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) {
    return UsageError(Format(_("%s: '%s' is not a folder"), option.c_str(),
                             folder.c_str()));
  }
  return -1;
}

// Returns -1 when the batch should run, else the exit status.
int ParseArguments(int argc, char** argv, Arguments* arguments) {
  static const ValueOption kFormat = {"-f", "--format"};
  static const ValueOption kColourMap = {"-c", "--colormap"};
  static const ValueOption kBackground = {nullptr, "--background"};
  static const ValueOption kOutputFolder = {"-o", "--output-dir"};
  ConvertOptions& options = arguments->options;
  bool noClobber = false, yes = false;
  bool optionsEnded = false;
  std::string backgroundOption, folderOption;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // The options with a value first: "-fpng" is one of them.
      std::string typed, value;
      const ValueOption* given = nullptr;
      for (const ValueOption* option :
           {&kFormat, &kColourMap, &kBackground, &kOutputFolder}) {
        const Match match = MatchValue(*option, argc, argv, &i, &typed, &value);
        if (match == Match::kMissing) {
          return UsageError(Format(_("option '%s' needs a value"), typed.c_str()));
        }
        if (match == Match::kValue) {
          given = option;
          break;
        }
      }
      if (given == &kFormat) {
        if (!ParsePictureFormat(value, &options.format)) {
          return UsageError(Format(_("unknown picture format '%s' for %s (bmp or "
                                     "png)"),
                                   value.c_str(), typed.c_str()));
        }
      } else if (given == &kColourMap) {
        if (!ParseColourMap(value, &options.colourMap)) {
          return UsageError(Format(_("unknown colour map '%s' for %s (grey, "
                                     "viridis, magma, inferno, plasma, cividis "
                                     "or turbo)"),
                                   value.c_str(), typed.c_str()));
        }
      } else if (given == &kBackground) {
        if (!ParseBackground(value, &options.background)) {
          return UsageError(Format(_("unknown colour '%s' for %s (#rrggbb, black, "
                                     "white, grey, red, green, blue, yellow, "
                                     "cyan, magenta or transparent)"),
                                   value.c_str(), typed.c_str()));
        }
        backgroundOption = typed;
      } else if (given == &kOutputFolder) {
        options.outputFolder = value;
        folderOption = typed;
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "-n" || arg == "--normalize") {
        options.normalize = true;
      } else if (arg == "--xyz") {
        options.input = InputKind::kXyz;
      } else if (arg == "-y" || arg == "--yes") {
        yes = true;
      } else if (arg == "--no-clobber") {
        noClobber = true;
      } else if (arg == "-h" || arg == "--help") {
        return PrintAndExit(Usage());
      } else if (arg == "--version") {
        return PrintAndExit(Format("%s %s\n", kProgram, kVersion));
      } else {
        return UsageError(Format(_("unknown option '%s'"), arg.c_str()));
      }
      continue;
    }
    if (arg.empty()) return UsageError(_("an empty file name"));
    arguments->files.push_back(arg);
  }
  if (yes && noClobber) {
    return UsageError(_("-y and --no-clobber exclude each other"));
  }
  if (options.background.transparent && options.format != PictureFormat::kPng) {
    return UsageError(Format(_("%s transparent needs --format png: a BMP "
                               "picture has no transparency"),
                             backgroundOption.c_str()));
  }
  if (!folderOption.empty()) {
    const int status = CheckOutputFolder(folderOption, options.outputFolder);
    if (status >= 0) return status;
  }
  if (arguments->files.empty()) return UsageError(_("no data file given"));
  arguments->overwrite = yes ? Overwrite::kYes
                         : noClobber ? Overwrite::kNo
                                     : Overwrite::kAsk;
  return -1;
}

// Reads one line from standard input, of any length, and tells whether it
// says yes: "y" or "yes" in any case, blanks around it allowed. Nothing of
// the line is left for the next question.
bool ReadYes() {
  std::string answer;
  bool tooLong = false;
  for (int c; (c = fgetc(stdin)) != EOF && c != '\n';) {
    if (answer.size() < 16) {
      answer += static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  if (tooLong) return false;
  const size_t first = answer.find_first_not_of(" \t\r");
  if (first == std::string::npos) return false;
  answer = answer.substr(first, answer.find_last_not_of(" \t\r") + 1 - first);
  for (char& c : answer) c = static_cast<char>(c | 0x20);  // ASCII lower case
  return answer == "y" || answer == "yes";
}

// The batch's failures on standard error, its question on the terminal.
class TerminalPrompter : public Prompter {
 public:
  explicit TerminalPrompter(Overwrite overwrite) : overwrite_(overwrite) {}

  void ShowFailure(const Failure& failure) override {
    Note(FailureLine(failure));
  }

  bool AskToReplace(const std::string& pictureName) override {
    switch (overwrite_) {
      case Overwrite::kYes:
        return true;
      case Overwrite::kNo:
        Note(Format(_("%s exists; kept (--no-clobber)"), pictureName.c_str()));
        return false;
      case Overwrite::kAsk:
        break;
    }
    if (!isatty(fileno(stdin))) {
      Note(Format(_("%s exists; kept: standard input is no terminal to ask "
                    "on (use -y to replace it)"),
                  pictureName.c_str()));
      return false;
    }
    fprintf(stderr, "%s: %s [y/N] ", kProgram,
            ReplaceQuestion(pictureName).c_str());
    fflush(stderr);
    const bool yes = ReadYes();
    if (feof(stdin)) fputc('\n', stderr);  // the user's line ended nothing
    return yes;
  }

 private:
  Overwrite overwrite_;
};

// Why the reader dropped a line, in words that follow "the first here: ".
const char* DropReasonText(DropReason reason) {
  switch (reason) {
    case DropReason::kCoordinateNotInteger:
      return _("x or y is not an integer");
    case DropReason::kCoordinateFraction:
      return _("x or y has a fraction");
    case DropReason::kCoordinateOutOfRange:
      return _("x or y is beyond the 32-bit range");
    case DropReason::kCoordinateNotNumber:
      return _("x or y is not a number");
    case DropReason::kValueNotNumber:
      return _("a value is not a number");
    case DropReason::kNoComma:
      return _("no comma after a number");
    case DropReason::kTooFewFields:
      return _("too few fields");
    case DropReason::kTooManyFields:
      return _("too many fields");
    case DropReason::kNone:
      break;
  }
  return "?";
}

// The front end's own notes on what the batch did.
class CliListener : public BatchListener {
 public:
  CliListener(size_t total, const ConvertOptions& options)
      : total_(total),
        input_(options.input),
        showProgress_(total > 1 && isatty(fileno(stderr))),
        colourMapped_(options.colourMap != ColourMap::kGrey) {}

  bool anyWriteFailed() const { return anyWriteFailed_; }

  void FileStarted(const std::string& path) override {
    ++index_;
    if (showProgress_) {
      fprintf(stderr, "%s: [%zu/%zu] %s\n", kProgram, index_, total_,
              path.c_str());
    }
  }

  void FileRead(const std::string& path, const SampleSet& set) override {
    if (set.droppedLines > 0) {
      const auto n = static_cast<unsigned long long>(set.droppedLines);
      Note(Format(
          TrPlural("%s:%lld: %llu line without a valid record skipped "
                   "(the first here: %s)",
                   "%s:%lld: %llu lines without a valid record skipped "
                   "(the first here: %s)",
                   n),
          path.c_str(), static_cast<long long>(set.firstDroppedLine), n,
          DropReasonText(set.firstDropReason)));
    }
    // A file without records still gets its picture of one black pixel,
    // but never in silence; lines that look like grid text point to --xyz.
    if (set.count == 0) {
      Note(input_ == InputKind::kStrict && set.gridTextSeen
               ? Format(_("%s: no records read; the lines look like grid "
                          "text (try --xyz)"),
                        path.c_str())
               : Format(_("%s: no records read"), path.c_str()));
    }
    if (set.moreRecords) {
      Note(Format(_("%s: more than %d records; only the first %d were read"),
                  path.c_str(), kSampleCapacity, kSampleCapacity));
    }
    if (set.threeChannel && colourMapped_) {
      Note(Format(_("%s: three channels keep their own colours; the colour "
                    "map is for single values"),
                  path.c_str()));
    }
  }

  void PictureDone(const std::string&, PictureOutcome outcome) override {
    if (outcome == PictureOutcome::kWriteFailed) anyWriteFailed_ = true;
  }

 private:
  size_t total_;
  InputKind input_;
  size_t index_ = 0;
  bool showProgress_;
  bool colourMapped_;
  bool anyWriteFailed_ = false;
};

int Run(int argc, char** argv) {
  InitMessages(argc > 0 ? argv[0] : nullptr);
  Arguments arguments;
  const int status = ParseArguments(argc, argv, &arguments);
  if (status >= 0) return status;

  // An interrupted write leaves no half picture behind.
  RemoveTemporaryFilesOnSignals();
  TerminalPrompter prompter(arguments.overwrite);
  CliListener listener(arguments.files.size(), arguments.options);
  const bool completed =
      ConvertFiles(arguments.files, arguments.options, SystemFileSystem(),
                   prompter, &listener);
  return completed && !listener.anyWriteFailed() ? 0 : 1;
}

}  // namespace
}  // namespace cli
}  // namespace plotmere

int main(int argc, char** argv) { return plotmere::cli::Run(argc, argv); }
