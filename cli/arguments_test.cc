/*
 * Checks ParseArguments by building an argv from a list of strings, running the parser, and
 * comparing the result with an expected one-line description or an exact usage message. Describe
 * prints only the fields that differ from their defaults, so each expected string stays short and
 * names what the case changed. The tests cover command lines that convert, how --help and
 * --version end the reading, the usage errors and their wording, and the check of the -o folder
 * against a real temporary folder and a plain file.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace plotmere {
namespace cli {
namespace {

// One parse's whole result, so that a case can check the request, the arguments or the message.
struct Parsed {
  Request request;
  Arguments arguments;
  std::string message;
};

// The arguments are taken by value, so the strings that argv points into live until the parse
// returns.
Parsed Parse(std::vector<std::string> args) {
  // The program's name goes in first because ParseArguments starts at argv[1]. Inserting moves the
  // strings, so it must come before any data() pointer is taken, or the pointers could go stale.
  args.insert(args.begin(), "plotmere-cli");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  // As in a real main, argv[argc] is a null pointer.
  argv.push_back(nullptr);
  Parsed parsed;
  // argc counts the program's name but not the trailing null.
  parsed.request = ParseArguments(static_cast<int>(args.size()), argv.data(),
                                  &parsed.arguments, &parsed.message);
  return parsed;
}

// The parsed command line in one line, what differs from the defaults only.
std::string Describe(const Arguments& arguments) {
  const ConvertOptions& o = arguments.options;
  std::string text;
  // Only grid text input is shown; the default input kind adds nothing.
  if (o.input == InputKind::kGridText) text += "xyz ";
  // The columns are joined by commas with one space after the last, e.g. three spellings 2, 3 and
  // 4 give "columns=2,3,4 ". A count of 0 writes nothing.
  for (int c = 0; c < o.columns.count; ++c) {
    text += (c == 0 ? "columns=" : ",") + o.columns.Spelling(c);
    if (c + 1 == o.columns.count) text += " ";
  }
  if (o.normalize) text += "normalize ";
  if (o.format == PictureFormat::kPng) text += "png ";
  // The map is shown by its enum number, so viridis reads "map1" and turbo "map6" in the cases
  // below. Grey is the default and is left out.
  if (o.colourMap != ColourMap::kGrey) {
    text += "map" + std::to_string(static_cast<int>(o.colourMap)) + " ";
  }
  if (o.background.transparent) text += "transparent ";
  const Rgb c = o.background.colour;
  // Black is the default colour and is left out. Other colours print as "#rrggbb ", e.g. white as
  // "#ffffff ", which fits in the 16-byte buffer for components up to 255.
  if (c.red != 0 || c.green != 0 || c.blue != 0) {
    char hex[16];
    snprintf(hex, sizeof hex, "#%02x%02x%02x ", c.red, c.green, c.blue);
    text += hex;
  }
  if (!o.outputFolder.empty()) text += "out=" + o.outputFolder + " ";
  // The file's own range (kFile) is the default and prints nothing. Every other kind is named.
  switch (o.range.kind) {
    case RangeKind::kFile:
      break;
    case RangeKind::kFixed: {
      char range[64];
      // %.17g prints enough digits for the double to read back the same, so 1300 shows as "1300"
      // but -0.1 as "-0.10000000000000001".
      snprintf(range, sizeof range, "range=%.17g:%.17g ", o.range.low,
               o.range.high);
      text += range;
      break;
    }
    case RangeKind::kData:
      text += "range=data ";
      break;
    case RangeKind::kBatch:
      text += "range=batch ";
      break;
  }
  // A scale of 1 is the default and is left out.
  if (o.scale != 1) text += "scale=" + std::to_string(o.scale) + " ";
  if (o.worldFile) text += "world-file ";
  if (arguments.verbose) text += "verbose ";
  if (arguments.overwrite == Overwrite::kYes) text += "yes ";
  if (arguments.overwrite == Overwrite::kNo) text += "no-clobber ";
  // "files:" is always written. Each name is bracketed so that names such as "-" or "--" stay
  // visible.
  text += "files:";
  for (const std::string& file : arguments.files) text += " [" + file + "]";
  return text;
}

// Every case must parse as kConvert, and its description must match exactly.
TEST(ParseArguments, CommandLinesThatConvert) {
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } kCases[] = {
      {{"a.csv"}, "files: [a.csv]"},
      {{"a.csv", "b.csv"}, "files: [a.csv] [b.csv]"},
      {{"-n", "a.csv"}, "normalize files: [a.csv]"},
      {{"a.csv", "--normalize"}, "normalize files: [a.csv]"},
      {{"--xyz", "a.xyz"}, "xyz files: [a.xyz]"},
      // A value as the next argument or attached, short or long.
      {{"-f", "png", "a.csv"}, "png files: [a.csv]"},
      {{"-fpng", "a.csv"}, "png files: [a.csv]"},
      {{"--format", "png", "a.csv"}, "png files: [a.csv]"},
      {{"--format=png", "a.csv"}, "png files: [a.csv]"},
      {{"-f", "png", "-f", "bmp", "a.csv"}, "files: [a.csv]"},
      {{"-c", "viridis", "a.csv"}, "map1 files: [a.csv]"},
      {{"--colormap=turbo", "a.csv"}, "map6 files: [a.csv]"},
      {{"--background", "white", "a.csv"}, "#ffffff files: [a.csv]"},
      {{"--background=#102030", "a.csv"}, "#102030 files: [a.csv]"},
      {{"-fpng", "--background", "transparent", "a.csv"},
       "png transparent files: [a.csv]"},
      {{"-y", "a.csv"}, "yes files: [a.csv]"},
      {{"--yes", "a.csv"}, "yes files: [a.csv]"},
      {{"--no-clobber", "a.csv"}, "no-clobber files: [a.csv]"},
      {{"--range", "data", "a.csv"}, "range=data files: [a.csv]"},
      {{"--range=batch", "a.csv"}, "range=batch files: [a.csv]"},
      {{"--range", "1300:1500", "a.csv"}, "range=1300:1500 files: [a.csv]"},
      {{"--range", "-1e3:+2.5", "a.csv"}, "range=-1000:2.5 files: [a.csv]"},
      {{"--range=.5:5.", "a.csv"}, "range=0.5:5 files: [a.csv]"},
      {{"--range", "-0.1:0", "a.csv"},
       "range=-0.10000000000000001:0 files: [a.csv]"},
      {{"--scale", "1", "a.csv"}, "files: [a.csv]"},
      {{"--scale=64", "a.csv"}, "scale=64 files: [a.csv]"},
      {{"--scale", "08", "a.csv"}, "scale=8 files: [a.csv]"},
      {{"--world-file", "a.csv"}, "world-file files: [a.csv]"},
      {{"--xyz", "--columns", "2,3,4", "a.xyz"}, "xyz columns=2,3,4 files: [a.xyz]"},
      {{"--columns=x,y,z1", "a.xyz", "--xyz"}, "xyz columns=x,y,z1 files: [a.xyz]"},
      {{"--xyz", "--columns", "1,2,r,g,b", "a.xyz"},
       "xyz columns=1,2,r,g,b files: [a.xyz]"},
      {{"-v", "a.csv"}, "verbose files: [a.csv]"},
      {{"a.csv", "--verbose"}, "verbose files: [a.csv]"},
      // A value may look like an option or a file; "-" alone is a file.
      {{"-f", "bmp", "-"}, "files: [-]"},
      // After "--" everything is a file.
      {{"--", "-n", "--help", "-y"}, "files: [-n] [--help] [-y]"},
      {{"-n", "--", "--"}, "normalize files: [--]"},
  };
  // ASSERT stops at the first case that fails to convert and shows its message. After a usage
  // error the arguments are unspecified, so Describe must not read them.
  for (const auto& c : kCases) {
    const Parsed parsed = Parse(c.args);
    ASSERT_EQ(parsed.request, Request::kConvert) << c.expected << ": "
                                                 << parsed.message;
    EXPECT_EQ(Describe(parsed.arguments), c.expected);
  }
}

// The first of -h and --version wins, and nothing after it is read, not even an unknown option.
// Help needs no file. An unknown option before it is still a usage error.
TEST(ParseArguments, HelpAndVersionEndTheReading) {
  EXPECT_EQ(Parse({"--help"}).request, Request::kHelp);
  EXPECT_EQ(Parse({"-h", "--version"}).request, Request::kHelp);
  EXPECT_EQ(Parse({"--version", "--bogus"}).request, Request::kVersion);
  // Without files: help needs none.
  EXPECT_EQ(Parse({"a.csv", "-h"}).request, Request::kHelp);
  // A fault before it counts first.
  EXPECT_EQ(Parse({"--bogus", "--help"}).request, Request::kUsageError);
}

// Each command line must give kUsageError with exactly this message, so changing a message's
// wording means changing its case here.
TEST(ParseArguments, UsageErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{}, "no data file given"},
      {{"-n"}, "no data file given"},
      {{"--bogus", "a.csv"}, "unknown option '--bogus'"},
      {{"-x", "a.csv"}, "unknown option '-x'"},
      {{"--normalize=yes", "a.csv"}, "unknown option '--normalize=yes'"},
      {{"a.csv", ""}, "an empty file name"},
      {{"a.csv", "-f"}, "option '-f' needs a value"},
      {{"a.csv", "--colormap"}, "option '--colormap' needs a value"},
      {{"a.csv", "--background"}, "option '--background' needs a value"},
      {{"a.csv", "-o"}, "option '-o' needs a value"},
      {{"-f", "gif", "a.csv"}, "unknown picture format 'gif' for -f (bmp or png)"},
      {{"-fgif", "a.csv"}, "unknown picture format 'gif' for -f (bmp or png)"},
      {{"--format=", "a.csv"},
       "unknown picture format '' for --format (bmp or png)"},
      {{"-c", "jet", "a.csv"},
       "unknown colour map 'jet' for -c (grey, viridis, magma, inferno, "
       "plasma, cividis or turbo)"},
      {{"--background", "#12345", "a.csv"},
       "unknown colour '#12345' for --background (#rrggbb, black, white, "
       "grey, red, green, blue, yellow, cyan, magenta or transparent)"},
      {{"--background=transparent", "a.csv"},
       "--background transparent needs --format png: a BMP picture has no "
       "transparency"},
      {{"-y", "--no-clobber", "a.csv"},
       "-y and --no-clobber exclude each other"},
      {{"a.csv", "--range"}, "option '--range' needs a value"},
      {{"--range", "5:5", "a.csv"}, "--range 5:5: HI must be above LO"},
      {{"--range=9:-9", "a.csv"}, "--range 9:-9: HI must be above LO"},
      {{"--range", "abc", "a.csv"},
       "unknown range 'abc' for --range (LO:HI with numbers LO and HI, data "
       "or batch)"},
      {{"--range", "1:x", "a.csv"},
       "unknown range '1:x' for --range (LO:HI with numbers LO and HI, data "
       "or batch)"},
      {{"--range", "1,5:3", "a.csv"},
       "unknown range '1,5:3' for --range (LO:HI with numbers LO and HI, "
       "data or batch)"},
      {{"--range", "0:inf", "a.csv"},
       "unknown range '0:inf' for --range (LO:HI with numbers LO and HI, "
       "data or batch)"},
      {{"--range", ":5", "a.csv"},
       "unknown range ':5' for --range (LO:HI with numbers LO and HI, data "
       "or batch)"},
      {{"--range", "1:2:3", "a.csv"},
       "unknown range '1:2:3' for --range (LO:HI with numbers LO and HI, "
       "data or batch)"},
      {{"--range", "Data", "a.csv"},
       "unknown range 'Data' for --range (LO:HI with numbers LO and HI, "
       "data or batch)"},
      {{"-n", "--range", "data", "a.csv"},
       "-n and --range exclude each other: -n maps each file's own range"},
      {{"--range=0:1", "a.csv", "--normalize"},
       "-n and --range exclude each other: -n maps each file's own range"},
      {{"--columns", "2,3,4", "a.csv"},
       "--columns needs --xyz: the fields of the strict format are fixed"},
      {{"--xyz", "--columns", "1,2", "a.xyz"},
       "unknown columns '1,2' for --columns (X,Y,V or X,Y,R,G,B, each a field "
       "number from 1 or a header name)"},
      {{"--xyz", "--columns=0,1,2", "a.xyz"},
       "unknown columns '0,1,2' for --columns (X,Y,V or X,Y,R,G,B, each a "
       "field number from 1 or a header name)"},
      {{"--xyz", "a.xyz", "--columns"}, "option '--columns' needs a value"},
      {{"--scale", "0", "a.csv"},
       "--scale '0': the scale is a whole number from 1 to 64"},
      {{"--scale=65", "a.csv"},
       "--scale '65': the scale is a whole number from 1 to 64"},
      {{"--scale", "2x", "a.csv"},
       "--scale '2x': the scale is a whole number from 1 to 64"},
      {{"--scale", "-2", "a.csv"},
       "--scale '-2': the scale is a whole number from 1 to 64"},
      {{"--scale", "", "a.csv"},
       "--scale '': the scale is a whole number from 1 to 64"},
      {{"-", "a.csv", "-"}, "standard input ('-') can be read only once"},
      {{"--range", "batch", "a.csv", "-"},
       "standard input ('-') and --range batch exclude each other: a batch "
       "range reads every file twice"},
      {{"-", "--range=batch"},
       "standard input ('-') and --range batch exclude each other: a batch "
       "range reads every file twice"},
      {{"--world-file", "-"},
       "--world-file with standard input ('-') needs -o: its picture goes to "
       "standard output, with no place beside it"},
  };
  // EXPECT rather than ASSERT, so every failing case is reported in one run.
  for (const auto& c : kCases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.request, Request::kUsageError) << c.message;
    EXPECT_EQ(parsed.message, c.message);
  }
}

// A real temporary folder is used, because ParseArguments checks on disk that the -o path exists
// and is a folder.
TEST(ParseArguments, TheOutputFolderMustBeAFolder) {
  testing::TempDir dir;
  const std::string file = dir.Path("plain");
  // The file exists but is not a folder.
  testing::WriteFile(file, "x");

  Parsed parsed = Parse({"-o", dir.path(), "a.csv"});
  ASSERT_EQ(parsed.request, Request::kConvert) << parsed.message;
  EXPECT_EQ(parsed.arguments.options.outputFolder, dir.path());
  // A separator at its end is the same folder.
  parsed = Parse({"--output-dir=" + dir.path() + "/", "a.csv"});
  EXPECT_EQ(parsed.request, Request::kConvert) << parsed.message;

  // An existing plain file gets the "is not a folder" message.
  parsed = Parse({"-o", file, "a.csv"});
  EXPECT_EQ(parsed.request, Request::kUsageError);
  EXPECT_EQ(parsed.message, "-o: '" + file + "' is not a folder");

  // This path is never created.
  const std::string missing = dir.Path("missing");
  parsed = Parse({"--output-dir", missing, "a.csv"});
  EXPECT_EQ(parsed.request, Request::kUsageError);
  // rfind(prefix, 0) == 0 tests for a prefix. The message ends with the system's own error text,
  // which differs between systems, so only its start is compared.
  EXPECT_EQ(parsed.message.rfind("--output-dir: cannot use '" + missing +
                                     "' as the output folder: ",
                                 0),
            0u)
      << parsed.message;
}

}  // namespace
}  // namespace cli
}  // namespace plotmere
