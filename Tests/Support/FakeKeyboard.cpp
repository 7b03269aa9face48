/*
 * Gives a typer three callbacks that record what they are asked and answer from the scripted
 * lists, all under one mutex. They hold a pointer to the FakeKeyboard, which must outlive them.
 */
#include "FakeKeyboard.h"

#include <algorithm>

namespace vessamire::testing {

namespace {

// With answers {true, false}, index 0 gives true and 1, 2 and later give false. The empty case
// comes first because size() - 1 would wrap around.
bool scripted(const std::vector<bool>& answers, size_t index) {
  if (answers.empty()) return true;
  return answers[std::min(index, answers.size() - 1)];
}

}  // namespace

AppleTerminalTyper::IsFrontmost FakeKeyboard::isFrontmost() {
  return [this](int32_t pid) {
    std::lock_guard lock(mutex_);
    frontmostQuestions_.push_back(pid);
    // The question is already recorded, so its index is the size less one.
    return scripted(frontmostAnswers, frontmostQuestions_.size() - 1);
  };
}

AppleTerminalTyper::Press FakeKeyboard::press() {
  return [this](const ReplyStep& step, int32_t pid) {
    std::lock_guard lock(mutex_);
    presses_.push_back(Pressed{step, pid});
    return scripted(pressAnswers, presses_.size() - 1);
  };
}

AppleTerminalTyper::Pause FakeKeyboard::pause() {
  return [this](double seconds) {
    std::lock_guard lock(mutex_);
    pauses_.push_back(seconds);
  };
}

std::vector<int32_t> FakeKeyboard::frontmostQuestions() const {
  std::lock_guard lock(mutex_);
  return frontmostQuestions_;
}

std::vector<FakeKeyboard::Pressed> FakeKeyboard::presses() const {
  std::lock_guard lock(mutex_);
  return presses_;
}

std::vector<double> FakeKeyboard::pauses() const {
  std::lock_guard lock(mutex_);
  return pauses_;
}

}  // namespace vessamire::testing
