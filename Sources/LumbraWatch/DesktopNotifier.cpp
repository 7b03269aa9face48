/*
 * Hands notices to the desktop's notification program from one worker thread. Posting only builds
 * an argument list and queues it under the lock; the worker takes lists off the front, oldest
 * first, and runs each with the lock released. The stop flag shares that lock, and destruction
 * sets it, wakes the worker and joins it.
 */
#include "DesktopNotifier.h"

#include "Foundation/TerminalText.h"
#include "Awareness/AgentCLILocator.h"
#include "Platform/FileCreation.h"

namespace vessamire::watch {

namespace {

// notify-send reads its body as a little markup language.
std::string escapingMarkup(std::string_view text) {
  std::string escaped;
  // Each character is looked at once, so the "&" of an entity just added is not escaped again:
  // "a<b & c" becomes "a&lt;b &amp; c".
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::optional<std::string> DesktopNotifier::program(const Environment& environment, const std::string& home) {
  if (!nonEmptyValue(environment, "DISPLAY") && !nonEmptyValue(environment, "WAYLAND_DISPLAY")) return std::nullopt;
  for (const std::string& candidate :
       AgentCLILocator::candidates("notify-send", home, nonEmptyValue(environment, "PATH"))) {
    if (platform::isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> DesktopNotifier::arguments(const AttentionNotice& notice) {
  // The "--" ends the options, so a title that starts with a dash is still taken as text.
  return {"--app-name=lumbra-watch", "--", TerminalText::sanitized(notice.title()),
          escapingMarkup(TerminalText::sanitized(notice.body()))};
}

DesktopNotifier::DesktopNotifier(std::optional<std::string> program, std::shared_ptr<const CommandRunner> runner)
    : program_(std::move(program)), runner_(std::move(runner)) {
  // The thread is the last member declared, so everything the worker uses exists before it starts.
  if (program_) thread_ = std::thread([this] { run(); });
}

DesktopNotifier::~DesktopNotifier() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DesktopNotifier::post(const AttentionNotice& notice) {
  if (!program_) return;
  {
    std::lock_guard guard(lock_);
    queue_.push_back(arguments(notice));
  }
  changed_.notify_all();
}

void DesktopNotifier::run() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
    // What was posted before the end still goes out, each run within the
    // runner's time-out.
    if (queue_.empty()) return;
    // Moved out before the unlock, since a post may change the queue while the program runs.
    const std::vector<std::string> arguments = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    // A failure is no reason to tell anyone: the notice is on the screen.
    (void)runner_->run(*program_, arguments);
    guard.lock();
  }
}

}  // namespace vessamire::watch
