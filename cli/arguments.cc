/*
 * Turns plotmere-cli's command line into Arguments. ParseArguments builds a Parser that walks argv
 * once: words that are not options go to the file list, and options go through Option, which tries
 * every value option before the flags, so "-fpng" is read as -f with png. Each value is parsed
 * into ConvertOptions as soon as it is seen, and the option's spelling is kept for later messages.
 * Finish then checks the options against each other, the output folder and standard input, and
 * sets the overwrite mode. The first problem sets the message and ends the walk with kUsageError.
 */
#include "cli/arguments.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "cli/messages.h"
#include "engine/picture/raster_image.h"
#include "engine/reading/grid_text_layout.h"  // ParseGridNumber
#include "platform/file_system.h"
#include "platform/terminal.h"

namespace plotmere {
namespace cli {
namespace {

// An option that takes a value: "-f png", "-fpng", "--format png" and
// "--format=png" alike.
struct ValueOption {
  const char* shortName;  // "-f", or null
  const char* longName;   // "--format"
};

// kMissing means the option was the last argument, with no value after it.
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
    // A bare option at the end has nothing to take; *i is left where it is.
    if (*i + 1 >= argc) return Match::kMissing;
    *value = argv[++*i];
    return Match::kValue;
  }
  // Comparing longName.size()+1 bytes matches only the exact name followed by '=': "--range=0:1"
  // gives typed "--range" and value "0:1", while "--ranges" is not taken. "--format=" gives an
  // empty value, which is left to the value's own parser.
  if (arg.compare(0, longName.size() + 1, longName + "=") == 0) {
    *typed = longName;
    *value = arg.substr(longName.size() + 1);
    return Match::kValue;
  }
  // The size test leaves a bare "-f" to the first branch; "-o/tmp" gives typed "-o" and value
  // "/tmp". A long name never matches here, because its first two bytes are "--".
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
  // Trailing separators are trimmed one at a time: "out//" becomes "out". A "/" stays because its
  // size is 1, and "C:\\" stays because the byte before the last is ':'.
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
         fileSystem.FileNameOffset(path) == path.size() &&
         path[path.size() - 2] != ':') {
    path.pop_back();
  }
  return path;
}

// Whether `folder` (given with `option`) can take the pictures as far as
// can be told here; if not, sets *message.
bool CheckOutputFolder(const std::string& option, const std::string& folder,
                       std::string* message) {
  struct stat st;
  const std::string tested =
      WithoutTrailingSeparators(folder, SystemFileSystem());
  // stat runs on the trimmed path, but the message quotes the folder as the user typed it.
  if (stat(tested.c_str(), &st) != 0) {
    *message = Format(_("%s: cannot use '%s' as the output folder: %s"),
                      option.c_str(), folder.c_str(), strerror(errno));
    return false;
  }
  // Only existence and being a folder are tested here; an existing plain file is refused.
  if (!S_ISDIR(st.st_mode)) {
    *message = Format(_("%s: '%s' is not a folder"), option.c_str(),
                      folder.c_str());
    return false;
  }
  return true;
}

// Value tells the options apart by address, so these objects themselves must be the ones listed in
// Option.
const ValueOption kFormat = {"-f", "--format"};
const ValueOption kColourMap = {"-c", "--colormap"};
// A null short name leaves --background, --range, --scale and --columns reachable only in their
// long and "=" forms.
const ValueOption kBackground = {nullptr, "--background"};
const ValueOption kOutputFolder = {"-o", "--output-dir"};
const ValueOption kRange = {nullptr, "--range"};
const ValueOption kScale = {nullptr, "--scale"};
const ValueOption kColumns = {nullptr, "--columns"};

// A decimal number of `text` from `begin` to `end`, all of it, finite: the
// values' grammar of the data files, with a point in every locale.
bool ParseNumber(const std::string& text, size_t begin, size_t end,
                 double* value) {
  // The string_view covers [begin, end) without copying. A text that ParseGridNumber accepts is
  // still refused unless its value is finite, so a range bound is always a finite number.
  const std::string_view number(text.data() + begin, end - begin);
  return ParseGridNumber(number, false, value) && std::isfinite(*value);
}

// A whole number from 1 to kMaxScale, in plain digits.
bool ParseScale(const std::string& text, int32_t* scale) {
  // The two-character limit keeps n at most 99 before the range check. "07" gives 7, "0" fails n <
  // 1, and "100", "+5" or " 5" fail before any digit is summed.
  if (text.empty() || text.size() > 2) return false;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMaxScale) return false;
  *scale = n;
  return true;
}

// One reading of a command line: the options seen so far and, once
// something is wrong, the message.
class Parser {
 public:
  // options_ refers to arguments->options, so each option is written straight into the caller's
  // Arguments, even when a later argument fails.
  Parser(Arguments* arguments, std::string* message)
      : arguments_(arguments), options_(arguments->options), message_(message) {}

  Request Parse(int argc, char** argv) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // A lone "-" (size 1) is a file, standard input. After "--", every argument is a file, even
      // one that starts with '-'.
      if (optionsEnded || arg.size() <= 1 || arg[0] != '-') {
        // Only an empty argument is refused here, and that holds after "--" as well.
        if (arg.empty()) return Fail(_("an empty file name"));
        arguments_->files.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else {
        // Option may move i past a value it consumed.
        const Request request = Option(argc, argv, &i);
        // Any request other than kConvert ends the walk at once: "-h --bogus" gives kHelp, and
        // Finish never runs.
        if (request != Request::kConvert) return request;
      }
    }
    return Finish();
  }

 private:
  // The caller must return this result. CheckStandardInput ignores it and returns false itself,
  // and Finish then returns kUsageError.
  Request Fail(const std::string& message) {
    *message_ = message;
    return Request::kUsageError;
  }

  // The option argv[*i], with its value if it takes one.
  Request Option(int argc, char** argv, int* i) {
    // The options with a value first: "-fpng" is one of them.
    for (const ValueOption* option :
         {&kFormat, &kColourMap, &kBackground, &kOutputFolder, &kRange, &kScale,
          &kColumns}) {
      // Fresh strings for each candidate, so one option's partial match leaves nothing behind for
      // the next.
      std::string typed, value;
      const Match match = MatchValue(*option, argc, argv, i, &typed, &value);
      if (match == Match::kMissing) {
        return Fail(Format(_("option '%s' needs a value"), typed.c_str()));
      }
      // The first option that matches wins, and its value is parsed at once.
      if (match == Match::kValue) return Value(*option, typed, value);
    }
    // A flag is compared whole, so "-nv" is not read as -n and -v but fails as an unknown option.
    return Flag(argv[*i]);
  }

  Request Flag(const std::string& arg) {
    if (arg == "-n" || arg == "--normalize") {
      options_.normalize = true;
    } else if (arg == "--xyz") {
      options_.input = InputKind::kGridText;
    } else if (arg == "--world-file") {
      options_.worldFile = true;
    } else if (arg == "-v" || arg == "--verbose") {
      arguments_->verbose = true;
    } else if (arg == "-y" || arg == "--yes") {
      // yes_ and noClobber_ stay in the Parser: Finish turns them into one Overwrite value once it
      // has checked that they do not clash.
      yes_ = true;
    } else if (arg == "--no-clobber") {
      noClobber_ = true;
    } else if (arg == "-h" || arg == "--help") {
      // Help and version return before Finish, so they work even with no file and with conflicting
      // options.
      return Request::kHelp;
    } else if (arg == "--version") {
      return Request::kVersion;
    } else {
      return Fail(Format(_("unknown option '%s'"), arg.c_str()));
    }
    return Request::kConvert;
  }

  // `value` given to `option`, which the user wrote as `typed`.
  Request Value(const ValueOption& option, const std::string& typed,
                const std::string& value) {
    // The option is identified by comparing addresses against the constants above.
    if (&option == &kFormat) {
      if (!ParsePictureFormat(value, &options_.format)) {
        return Fail(Format(_("unknown picture format '%s' for %s (bmp or "
                             "png)"),
                           value.c_str(), typed.c_str()));
      }
    } else if (&option == &kColourMap) {
      if (!ParseColourMap(value, &options_.colourMap)) {
        return Fail(Format(_("unknown colour map '%s' for %s (grey, "
                             "viridis, magma, inferno, plasma, cividis "
                             "or turbo)"),
                           value.c_str(), typed.c_str()));
      }
    } else if (&option == &kBackground) {
      if (!ParseBackground(value, &options_.background)) {
        return Fail(Format(_("unknown colour '%s' for %s (#rrggbb, black, "
                             "white, grey, red, green, blue, yellow, "
                             "cyan, magenta or transparent)"),
                           value.c_str(), typed.c_str()));
      }
      // Kept as typed so that Finish's transparency check can name the option; a later
      // --background replaces both the value and the name.
      backgroundOption_ = typed;
    } else if (&option == &kColumns) {
      if (!ParseColumnChoice(value, &options_.columns)) {
        return Fail(Format(_("unknown columns '%s' for %s (X,Y,V or "
                             "X,Y,R,G,B, each a field number from 1 or a "
                             "header name)"),
                           value.c_str(), typed.c_str()));
      }
      columnsOption_ = typed;
    } else if (&option == &kRange) {
      return RangeValue(typed, value);
    } else if (&option == &kScale) {
      if (!ParseScale(value, &options_.scale)) {
        return Fail(Format(_("%s '%s': the scale is a whole number from 1 to "
                             "%d"),
                           typed.c_str(), value.c_str(), kMaxScale));
      }
    } else {
      // The only option left in Option's list is the output folder. It is checked in Finish, and a
      // repeated -o keeps the last value.
      options_.outputFolder = value;
      folderOption_ = typed;
    }
    return Request::kConvert;
  }

  Request RangeValue(const std::string& typed, const std::string& value) {
    if (!ParseRange(value, &options_.range)) {
      return Fail(Format(_("unknown range '%s' for %s (LO:HI with numbers LO "
                           "and HI, data or batch)"),
                         value.c_str(), typed.c_str()));
    }
    // The negated test also refuses equal bounds such as 5:5 and reversed ones such as 9:1; data
    // and batch carry no bounds to check.
    if (options_.range.kind == RangeKind::kFixed &&
        !(options_.range.high > options_.range.low)) {
      return Fail(Format(_("%s %s: HI must be above LO"), typed.c_str(),
                         value.c_str()));
    }
    // Set only once the range is valid; Finish reads a non-empty rangeOption_ as "--range was
    // given".
    rangeOption_ = typed;
    return Request::kConvert;
  }

  // The checks of the options together, once all are read.
  Request Finish() {
    // The checks run in this order and the first failure is reported: "-n --range 0:1 -y
    // --no-clobber" reports only the -n and --range conflict.
    if (!columnsOption_.empty() && options_.input != InputKind::kGridText) {
      return Fail(Format(_("%s needs --xyz: the fields of the strict format "
                           "are fixed"),
                         columnsOption_.c_str()));
    }
    if (options_.normalize && !rangeOption_.empty()) {
      return Fail(Format(_("-n and %s exclude each other: -n maps each "
                           "file's own range"),
                         rangeOption_.c_str()));
    }
    if (yes_ && noClobber_) {
      return Fail(_("-y and --no-clobber exclude each other"));
    }
    if (options_.background.transparent &&
        options_.format != PictureFormat::kPng) {
      return Fail(Format(_("%s transparent needs --format png: a BMP "
                           "picture has no transparency"),
                         backgroundOption_.c_str()));
    }
    // CheckOutputFolder writes message_ itself, so Fail is not used here.
    if (!folderOption_.empty() &&
        !CheckOutputFolder(folderOption_, options_.outputFolder, message_)) {
      return Request::kUsageError;
    }
    if (arguments_->files.empty()) return Fail(_("no data file given"));
    if (!CheckStandardInput()) return Request::kUsageError;
    // Both flags together were refused above, so this chain sees at most one of them.
    arguments_->overwrite = yes_        ? Overwrite::kYes
                            : noClobber_ ? Overwrite::kNo
                                         : Overwrite::kAsk;
    return Request::kConvert;
  }

  // Standard input ("-") is read once, so it is named once and never read
  // again for a batch range; its picture goes to standard output, where a
  // terminal would show it as garbage and no world file can stand beside it.
  bool CheckStandardInput() {
    // Counts exact matches, so "- -" gives 2, and a "-" written after "--" counts too.
    const auto n = std::count(arguments_->files.begin(),
                              arguments_->files.end(), kStandardStreamName);
    if (n > 1) {
      Fail(_("standard input ('-') can be read only once"));
      return false;
    }
    // A batch range reads every file twice, and standard input can be read only once.
    if (n == 1 && options_.range.kind == RangeKind::kBatch) {
      Fail(Format(_("standard input ('-') and %s batch exclude each other: "
                    "a batch range reads every file twice"),
                  rangeOption_.c_str()));
      return false;
    }
    // With -o the picture goes into the folder, so neither of the next two checks applies.
    const bool toOutput = n == 1 && options_.outputFolder.empty();
    if (toOutput && options_.worldFile) {
      Fail(_("--world-file with standard input ('-') needs -o: its picture "
             "goes to standard output, with no place beside it"));
      return false;
    }
    if (toOutput && StandardOutputIsTerminal()) {
      Fail(_("the picture of standard input would go to the terminal: "
             "redirect standard output, or use -o"));
      return false;
    }
    return true;
  }

  // Not owned; the Parser lives only for one ParseArguments call.
  Arguments* arguments_;
  ConvertOptions& options_;
  std::string* message_;
  bool yes_ = false;
  bool noClobber_ = false;
  std::string backgroundOption_;  // as typed, for messages
  // These typed names double as "given" markers: empty means the option was not accepted.
  std::string rangeOption_;
  std::string columnsOption_;
  std::string folderOption_;
};

}  // namespace

bool ParseRange(const std::string& text, ValueRange* range) {
  // "data" and "batch" are matched exactly and case-sensitively.
  if (text == "data") {
    *range = {RangeKind::kData, 0, 0};
    return true;
  }
  if (text == "batch") {
    *range = {RangeKind::kBatch, 0, 0};
    return true;
  }
  // The colon that parts the bounds: a number never holds one.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  ValueRange fixed{RangeKind::kFixed, 0, 0};
  if (!ParseNumber(text, 0, colon, &fixed.low) ||
      !ParseNumber(text, colon + 1, text.size(), &fixed.high)) {
    // *range is written only after both bounds parse, so a failed parse leaves it unchanged.
    return false;
  }
  *range = fixed;
  return true;
}

const char* UsageText() {
  // One literal built from adjacent pieces and passed once through _(). The output's line breaks
  // are the explicit \n characters, not the splits in the source.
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
           "A FILE of - is standard input; its picture goes to standard output "
           "(or to\n"
           "stdin.bmp in the folder of -o). A gzip-compressed FILE is read "
           "as its\n"
           "text, and its picture keeps its whole name (f.csv.gz.bmp).\n"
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
           "      --columns X,Y,V    with --xyz: the fields of x, y and the "
           "value\n"
           "                         (or X,Y,R,G,B), each a field number "
           "from 1 or\n"
           "                         a name of the header line\n"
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
           "      --range LO:HI      map the values LO ... HI onto the grey "
           "levels\n"
           "                         0 ... 255 (below LO black, above HI "
           "white);\n"
           "      --range data       each file's own smallest ... largest "
           "value;\n"
           "      --range batch      one range over all files of the call, "
           "which\n"
           "                         are all read before the first picture\n"
           "      --scale N          enlarge each pixel to N x N pixels (1 "
           "... 64;\n"
           "                         at most 16384 pixels a side)\n"
           "      --world-file       write a world file beside each picture "
           "(.bpw\n"
           "                         beside .bmp, .pgw beside .png) that "
           "places it\n"
           "                         on a map\n"
           "  -o, --output-dir DIR   write the pictures into the folder DIR, "
           "which\n"
           "                         must exist, under each data file's name\n"
           "  -y, --yes              replace existing pictures without asking\n"
           "  -v, --verbose          tell per file the picture's size, the "
           "records,\n"
           "                         the smallest and largest value and the "
           "range\n"
           "                         mapped onto 0 ... 255\n"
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

// A new Parser for each call. On kUsageError, *message holds the reason, and *arguments may
// already hold the files and options read before the failure.
Request ParseArguments(int argc, char** argv, Arguments* arguments,
                       std::string* message) {
  return Parser(arguments, message).Parse(argc, argv);
}

}  // namespace cli
}  // namespace plotmere
