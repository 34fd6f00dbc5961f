#include "cli/arguments.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace plotmere {
namespace cli {
namespace {

struct Parsed {
  Request request;
  Arguments arguments;
  std::string message;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "plotmere-cli");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Parsed parsed;
  parsed.request = ParseArguments(static_cast<int>(args.size()), argv.data(),
                                  &parsed.arguments, &parsed.message);
  return parsed;
}

// The parsed command line in one line, what differs from the defaults only.
std::string Describe(const Arguments& arguments) {
  const ConvertOptions& o = arguments.options;
  std::string text;
  if (o.input == InputKind::kGridText) text += "xyz ";
  if (o.normalize) text += "normalize ";
  if (o.format == PictureFormat::kPng) text += "png ";
  if (o.colourMap != ColourMap::kGrey) {
    text += "map" + std::to_string(static_cast<int>(o.colourMap)) + " ";
  }
  if (o.background.transparent) text += "transparent ";
  const Rgb c = o.background.colour;
  if (c.red != 0 || c.green != 0 || c.blue != 0) {
    char hex[16];
    snprintf(hex, sizeof hex, "#%02x%02x%02x ", c.red, c.green, c.blue);
    text += hex;
  }
  if (!o.outputFolder.empty()) text += "out=" + o.outputFolder + " ";
  if (arguments.overwrite == Overwrite::kYes) text += "yes ";
  if (arguments.overwrite == Overwrite::kNo) text += "no-clobber ";
  text += "files:";
  for (const std::string& file : arguments.files) text += " [" + file + "]";
  return text;
}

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
      // A value may look like an option or a file; "-" alone is a file.
      {{"-f", "bmp", "-"}, "files: [-]"},
      // After "--" everything is a file.
      {{"--", "-n", "--help", "-y"}, "files: [-n] [--help] [-y]"},
      {{"-n", "--", "--"}, "normalize files: [--]"},
  };
  for (const auto& c : kCases) {
    const Parsed parsed = Parse(c.args);
    ASSERT_EQ(parsed.request, Request::kConvert) << c.expected << ": "
                                                 << parsed.message;
    EXPECT_EQ(Describe(parsed.arguments), c.expected);
  }
}

TEST(ParseArguments, HelpAndVersionEndTheReading) {
  EXPECT_EQ(Parse({"--help"}).request, Request::kHelp);
  EXPECT_EQ(Parse({"-h", "--version"}).request, Request::kHelp);
  EXPECT_EQ(Parse({"--version", "--bogus"}).request, Request::kVersion);
  // Without files: help needs none.
  EXPECT_EQ(Parse({"a.csv", "-h"}).request, Request::kHelp);
  // A fault before it counts first.
  EXPECT_EQ(Parse({"--bogus", "--help"}).request, Request::kUsageError);
}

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
  };
  for (const auto& c : kCases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.request, Request::kUsageError) << c.message;
    EXPECT_EQ(parsed.message, c.message);
  }
}

TEST(ParseArguments, TheOutputFolderMustBeAFolder) {
  testing::TempDir dir;
  const std::string file = dir.Path("plain");
  testing::WriteFile(file, "x");

  Parsed parsed = Parse({"-o", dir.path(), "a.csv"});
  ASSERT_EQ(parsed.request, Request::kConvert) << parsed.message;
  EXPECT_EQ(parsed.arguments.options.outputFolder, dir.path());
  // A separator at its end is the same folder.
  parsed = Parse({"--output-dir=" + dir.path() + "/", "a.csv"});
  EXPECT_EQ(parsed.request, Request::kConvert) << parsed.message;

  parsed = Parse({"-o", file, "a.csv"});
  EXPECT_EQ(parsed.request, Request::kUsageError);
  EXPECT_EQ(parsed.message, "-o: '" + file + "' is not a folder");

  const std::string missing = dir.Path("missing");
  parsed = Parse({"--output-dir", missing, "a.csv"});
  EXPECT_EQ(parsed.request, Request::kUsageError);
  EXPECT_EQ(parsed.message.rfind("--output-dir: cannot use '" + missing +
                                     "' as the output folder: ",
                                 0),
            0u)
      << parsed.message;
}

}  // namespace
}  // namespace cli
}  // namespace plotmere
