// The page's way into the engine: one data file at a time, read from the
// module's file system in memory, converted by ConvertFiles with the
// options of plotmere-cli's command line, and told back in plotmere-cli's
// words. The worker (worker.js) calls these functions through Emscripten's
// ccall; everything they return stays valid until the next call.
#include <emscripten/emscripten.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/messages.h"
#include "cli/notes.h"
#include "engine/batch/batch_run.h"
#include "engine/batch/world_file.h"
#include "platform/file_system.h"

namespace plotmere {
namespace web {
namespace {

// The command line being put together, and what the last run told.
struct Run {
  std::vector<std::string> arguments = {"plotmere-cli"};
  std::string picture;
  std::string worldFile;  // beside the picture, with --world-file
  std::string messages;
  int32_t records = -1;
};

Run& State() {
  static Run run;
  return run;
}

void Tell(const std::string& line) {
  std::string& messages = State().messages;
  if (!messages.empty()) messages += '\n';
  messages += line;
}

// Failures and notes (with -v what each picture maps) into the messages; a
// picture that exists is replaced (the worker gives every file a folder of
// its own).
class PagePrompter : public Prompter, public BatchListener {
 public:
  explicit PagePrompter(const cli::Arguments& arguments)
      : options_(arguments.options), verbose_(arguments.verbose) {}
  void ShowFailure(const Failure& failure) override {
    Tell(cli::FailureLine(failure));
  }
  bool AskToReplace(const std::string&) override { return true; }
  void FileRead(const std::string& path, const SampleSet& set) override {
    State().records = set.count;
    for (const std::string& note : cli::ReadNotes(path, set, options_)) {
      Tell(note);
    }
  }
  void PictureMapped(const std::string& path, const SampleSet& set,
                     int32_t width, int32_t height,
                     const GreyRule& rule) override {
    if (verbose_) Tell(cli::MappedNote(path, set, width, height, rule));
  }
  // The picture, then the world file beside it when one is written.
  void PictureDone(const std::string& name, PictureOutcome outcome) override {
    if (outcome != PictureOutcome::kWritten) return;
    Run& run = State();
    if (!run.picture.empty() &&
        name == WorldFileNameFor(run.picture, options_.format)) {
      run.worldFile = name;
    } else {
      run.picture = name;
    }
  }

 private:
  const ConvertOptions& options_;
  bool verbose_;
};

}  // namespace
}  // namespace web
}  // namespace plotmere

using plotmere::web::State;

extern "C" {

/// Starts a new command line: plotmere-cli's options and data files, one
/// argument per plotmere_argument call.
EMSCRIPTEN_KEEPALIVE void plotmere_begin() {
  State().arguments.assign(1, "plotmere-cli");
}

EMSCRIPTEN_KEEPALIVE void plotmere_argument(const char* argument) {
  State().arguments.emplace_back(argument);
}

/// Converts the data files of the command line with its options, each
/// picture named as plotmere-cli names it, with the sample arrays sized to
/// each file. Returns 1 when a picture was written (plotmere_picture names
/// the last, plotmere_world_file the world file beside it with
/// --world-file), 0 when none was, 2 for a command line plotmere-cli would
/// refuse. plotmere_messages holds the failures and notes.
EMSCRIPTEN_KEEPALIVE int plotmere_convert() {
  using namespace plotmere;
  web::Run& run = State();
  run.picture.clear();
  run.worldFile.clear();
  run.messages.clear();
  run.records = -1;
  std::vector<char*> argv;
  for (std::string& argument : run.arguments) argv.push_back(argument.data());
  cli::Arguments arguments;
  std::string message;
  if (cli::ParseArguments(static_cast<int>(argv.size()), argv.data(),
                          &arguments, &message) != cli::Request::kConvert) {
    web::Tell(message);
    return 2;
  }
  arguments.options.arraySizing = ArraySizing::kPerFile;
  web::PagePrompter prompter(arguments);
  ConvertFiles(arguments.files, arguments.options, SystemFileSystem(), prompter,
               &prompter);
  return run.picture.empty() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const char* plotmere_picture() {
  return State().picture.c_str();
}

/// The world file beside the picture, or "" when none was written.
EMSCRIPTEN_KEEPALIVE const char* plotmere_world_file() {
  return State().worldFile.c_str();
}

/// The records read from the last file, or -1 when it was not read.
EMSCRIPTEN_KEEPALIVE int plotmere_records() { return State().records; }

EMSCRIPTEN_KEEPALIVE const char* plotmere_messages() {
  return State().messages.c_str();
}

}  // extern "C"
