/*
 * Records each failure and question in the order given, runs whileShown once it has been recorded,
 * and answers each question from the front of the script. An empty script fails the test and
 * answers No.
 */
#include "fake_prompter.h"

#include <gtest/gtest.h>

namespace plotmere {
namespace testing {

void FakePrompter::ShowFailure(const Failure& failure) {
  failures.push_back(failure);
  if (whileShown) whileShown();
}

bool FakePrompter::AskToReplace(const std::string& pictureName) {
  questions.push_back(pictureName);
  if (whileShown) whileShown();
  if (answers.empty()) {
    ADD_FAILURE() << "unscripted question about " << pictureName;
    return false;
  }
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace testing
}  // namespace plotmere
