// The whole-program baseline: converts data files as plotmere-cli -y does,
// but reads each with one formatted read per record (scanf_reader.h). The
// pictures must come out byte for byte the same as plotmere-cli's.
//
// Usage: scanf_convert [-n] FILE...
#include <stdio.h>
#include <string.h>

#include <string>

#include "engine/batch/batch_run.h"
#include "engine/reading/data_file.h"
#include "platform/file_system.h"
#include "scanf_reader.h"

namespace plotmere {
namespace {

// Replaces existing pictures without asking, and prints the failures.
class YesPrompter : public Prompter {
 public:
  void ShowFailure(const Failure& failure) override {
    fprintf(stderr, "scanf_convert: %s: failure %d %s\n", failure.path.c_str(),
            static_cast<int>(failure.reason), failure.systemError.c_str());
  }
  bool AskToReplace(const std::string&) override { return true; }
};

int Run(int argc, char** argv) {
  int first = 1;
  ConvertOptions options;
  options.normalize = argc > 1 && strcmp(argv[1], "-n") == 0;
  first += options.normalize ? 1 : 0;
  YesPrompter prompter;
  SampleArrays arrays;
  if (!arrays.Allocate()) return 1;
  SampleSet& set = arrays.set();
  for (int i = first; i < argc; ++i) {
    DataFile file(&set);
    std::string error;
    if (file.Open(argv[i], &error) != ReadStatus::kOk) return 1;
    bench::ScanfReadSamples(&set);
    file.Close();
    if (!RenderAndSave(&set, argv[i], PictureNameFor(argv[i]), options,
                       SystemFileSystem(), prompter)) {
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace plotmere

int main(int argc, char** argv) { return plotmere::Run(argc, argv); }
