// plotmere-cli: converts data files to BMP or PNG pictures from the command
// line, through the same engine as the window's run button. Failures and
// notes go to standard error in the user's language; an existing picture is
// replaced only after a yes on the terminal, or with -y.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>

#include "cli/arguments.h"
#include "cli/messages.h"
#include "cli/notes.h"
#include "engine/batch/batch_run.h"
#include "platform/file_system.h"
#include "platform/terminal.h"

namespace plotmere {
namespace cli {
namespace {

constexpr char kProgram[] = "plotmere-cli";
// The project's version, from CMake.
constexpr char kVersion[] = PLOTMERE_VERSION;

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
  /// `dataOnInput`: standard input carries a data file ("-"), and is no
  /// place for answers.
  TerminalPrompter(Overwrite overwrite, bool dataOnInput)
      : overwrite_(overwrite), dataOnInput_(dataOnInput) {}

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
    if (dataOnInput_) {
      Note(Format(_("%s exists; kept: standard input carries data, not an "
                    "answer (use -y to replace it)"),
                  pictureName.c_str()));
      return false;
    }
    if (!StandardInputIsTerminal()) {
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
  bool dataOnInput_;
};

// The front end's own notes on what the batch did.
class CliListener : public BatchListener {
 public:
  CliListener(size_t total, const ConvertOptions& options, bool verbose)
      : total_(total),
        options_(options),
        showProgress_(total > 1 && StandardErrorIsTerminal()),
        verbose_(verbose) {}

  bool anyWriteFailed() const { return anyWriteFailed_; }

  void FileStarted(const std::string& path) override {
    ++index_;
    if (showProgress_) {
      fprintf(stderr, "%s: [%zu/%zu] %s\n", kProgram, index_, total_,
              DataFileName(path).c_str());
    }
  }

  void FileRead(const std::string& path, const SampleSet& set) override {
    for (const std::string& note : ReadNotes(path, set, options_)) Note(note);
  }

  void PictureMapped(const std::string& path, const SampleSet& set,
                     int32_t width, int32_t height,
                     const GreyRule& rule) override {
    if (verbose_) Note(MappedNote(path, set, width, height, rule));
  }

  void PictureDone(const std::string&, PictureOutcome outcome) override {
    if (outcome == PictureOutcome::kWriteFailed) anyWriteFailed_ = true;
  }

 private:
  size_t total_;
  const ConvertOptions& options_;
  size_t index_ = 0;
  bool showProgress_;
  bool verbose_;
  bool anyWriteFailed_ = false;
};

int Run(int argc, char** argv) {
  InitMessages(argc > 0 ? argv[0] : nullptr);
  Arguments arguments;
  std::string message;
  switch (ParseArguments(argc, argv, &arguments, &message)) {
    case Request::kHelp:
      return PrintAndExit(UsageText());
    case Request::kVersion:
      return PrintAndExit(Format("%s %s\n", kProgram, kVersion));
    case Request::kUsageError:
      return UsageError(message);
    case Request::kConvert:
      break;
  }

  const bool standardInput =
      std::find(arguments.files.begin(), arguments.files.end(),
                kStandardStreamName) != arguments.files.end();
  if (standardInput) UseStandardStreamsForData();
  // An interrupted write (a signal, Ctrl+C) leaves no half picture behind.
  RemoveTemporaryFilesOnSignals();
  TerminalPrompter prompter(arguments.overwrite, standardInput);
  CliListener listener(arguments.files.size(), arguments.options,
                       arguments.verbose);
  const bool completed = ConvertFiles(arguments.files, arguments.options,
                                      SystemFileSystem(), prompter, &listener);
  return completed && !listener.anyWriteFailed() ? 0 : 1;
}

}  // namespace
}  // namespace cli
}  // namespace plotmere

int main(int argc, char** argv) {
  // The batch tells of no memory itself; this is for the little that is
  // allocated around it (the arguments, a message).
  try {
    return plotmere::cli::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "plotmere-cli: %s\n", _("not enough memory"));
    return 1;
  }
}
