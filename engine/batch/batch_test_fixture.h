// The batch tests' fixture: a temporary folder of their own, data files
// written into it, the file system fake and a scripted prompter, shared by
// the tests of the batch's course (batch_run_test.cc), of how a picture
// reaches its name (batch_saving_test.cc) and of what it holds
// (batch_pictures_test.cc).
#ifndef PLOTMERE_ENGINE_BATCH_BATCH_TEST_FIXTURE_H_
#define PLOTMERE_ENGINE_BATCH_BATCH_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/batch/batch_run.h"
#include "fake_prompter.h"
#include "platform/file_system_fake.h"
#include "test_util.h"

namespace plotmere {

class BatchRunTest : public ::testing::Test {
 protected:
  std::string Data(const std::string& name, const std::string& text) {
    std::string path = dir_.Path(name);
    testing::WriteFile(path, text);
    return path;
  }

  std::string Contents(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(testing::ReadFile(path, &bytes)) << path;
    return bytes;
  }

  bool Convert(const std::vector<std::string>& paths, bool normalize = false,
               BatchListener* listener = nullptr) {
    ConvertOptions options;
    options.normalize = normalize;
    return ConvertFiles(paths, options, files_, prompter_, listener);
  }

  bool Convert(const std::vector<std::string>& paths, const ConvertOptions& options) {
    return ConvertFiles(paths, options, files_, prompter_);
  }

  void ExpectOneFailure(FailureReason reason, const std::string& path) {
    ASSERT_EQ(prompter_.failures.size(), 1u);
    EXPECT_EQ(prompter_.failures[0].reason, reason);
    EXPECT_EQ(prompter_.failures[0].path, path);
  }

  // The names in the test's folder, sorted.
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
  FakeFileSystem files_;
  testing::FakePrompter prompter_;
};

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_BATCH_BATCH_TEST_FIXTURE_H_
