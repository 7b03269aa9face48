// Stand-ins for what only the desktop host can do for a keystroke typer:
// say whether an application is frontmost, post a step's keys, sleep. Each
// records what it was asked, in order, and answers from a script (the last
// answer repeats; with none, frontmost and posting succeed). Hand its
// functions to AppleTerminalTyper. Safe to call from several threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Terminal/AppleTerminalTyper.h"

namespace vessamire::testing {

class FakeKeyboard {
 public:
  struct Pressed {
    ReplyStep step;
    int32_t applicationPID = 0;
    bool operator==(const Pressed&) const = default;
  };

  // Set before use.
  std::vector<bool> frontmostAnswers;
  std::vector<bool> pressAnswers;

  AppleTerminalTyper::IsFrontmost isFrontmost();
  AppleTerminalTyper::Press press();
  AppleTerminalTyper::Pause pause();

  std::vector<int32_t> frontmostQuestions() const;
  std::vector<Pressed> presses() const;
  std::vector<double> pauses() const;

 private:
  mutable std::mutex mutex_;
  std::vector<int32_t> frontmostQuestions_;
  std::vector<Pressed> presses_;
  std::vector<double> pauses_;
};

}  // namespace vessamire::testing
