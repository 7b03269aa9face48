/*
 * Writes the planned lines from one background thread, which `start` creates and the destructor
 * joins. The lock guards only `stopping_` and `finish_`, the two values both threads use; the
 * steps and the path stay unchanged while it plays.
 */
#include "Demo/DemoPlayer.h"

#include <chrono>

#include "Platform/Clock.h"
#include "Platform/TemporaryTrees.h"

namespace vessamire::watch {

DemoPlayer::DemoPlayer(std::string transcript, std::vector<DemoPace::Step> steps)
    : transcript_(std::move(transcript)), steps_(std::move(steps)) {}

DemoPlayer::~DemoPlayer() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DemoPlayer::start() {
  // The thread stays joinable after the play ends, so a finished recording is not played again.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { play(); });
}

std::optional<DemoPlayer::Finish> DemoPlayer::finished() const {
  std::lock_guard guard(lock_);
  return finish_;
}

void DemoPlayer::play() {
  std::optional<Time> lastStamp;
  // Delays add up from the start, so slow writes do not stretch the play.
  auto due = std::chrono::steady_clock::now();
  for (const DemoPace::Step& step : steps_) {
    // Delays of 2 and 4 s fall due at 2 and 6 s, even if the first write takes a second.
    due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(step.delay));
    {
      std::unique_lock guard(lock_);
      // Stopping returns without setting `finish_`, so a play cut short never counts as finished.
      if (stopped_.wait_until(guard, due, [this] { return stopping_; })) return;
    }
    const std::string line = DemoPace::stamped(step.line, platform::wallClockNow());
    if (!platform::appendToFile(transcript_, line + "\n")) break;
    if (const auto stamp = DemoPace::recordedAt(line)) lastStamp = stamp;
  }
  std::lock_guard guard(lock_);
  finish_ = Finish{platform::wallClockNow(), lastStamp};
}

}  // namespace vessamire::watch
