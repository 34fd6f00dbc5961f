// A scripted Prompter for tests: it records every failure shown and every
// question asked, answers questions from a script, and can run a piece of
// the test while a failure or question is "on screen", as the user's other
// clicks would while a real message box waits.
#ifndef PLOTMERE_TESTS_FAKE_PROMPTER_H_
#define PLOTMERE_TESTS_FAKE_PROMPTER_H_

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/batch/batch_run.h"

namespace plotmere {
namespace testing {

class FakePrompter : public Prompter {
 public:
  void ShowFailure(const Failure& failure) override;
  bool AskToReplace(const std::string& pictureName) override;

  /// Every failure in the order shown.
  std::vector<Failure> failures;
  /// Every question, by the picture it named.
  std::vector<std::string> questions;
  /// Answers to questions, used front first. When the script is empty a
  /// question is a test failure and is answered No.
  std::deque<bool> answers;
  /// Runs inside each failure and question.
  std::function<void()> whileShown;
};

}  // namespace testing
}  // namespace plotmere

#endif  // PLOTMERE_TESTS_FAKE_PROMPTER_H_
