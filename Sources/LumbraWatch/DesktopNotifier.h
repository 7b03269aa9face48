// Desktop notifications of notices through `notify-send` (Debian's
// libnotify-bin), run on a thread of their own through the command runner
// with a time-out, so a slow or missing notification daemon never holds up
// the table. Only where a desktop session is there (DISPLAY or
// WAYLAND_DISPLAY set) and the program is on PATH; elsewhere it does
// nothing and reports nothing.
//
//   DesktopNotifier notifier(DesktopNotifier::program(environment, home), runner);
//   notifier.post(notice);
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Environment.h"
#include "Notifications/AttentionNotice.h"
#include "Terminal/CommandRunner.h"

namespace vessamire::watch {

class DesktopNotifier {
 public:
  // The notify-send to run, when a desktop session is there: the first
  // executable one on PATH or in the usual folders; none otherwise.
  static std::optional<std::string> program(const Environment& environment, const std::string& home);
  // notify-send's arguments for a notice: the agent's texts without control
  // characters, the body's markup characters escaped.
  static std::vector<std::string> arguments(const AttentionNotice& notice);

  // With no program, `post` does nothing. Destruction waits until what was
  // posted has been handed to notify-send.
  DesktopNotifier(std::optional<std::string> program, std::shared_ptr<const CommandRunner> runner);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void post(const AttentionNotice& notice);

 private:
  void run();

  std::optional<std::string> program_;
  std::shared_ptr<const CommandRunner> runner_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<std::string>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vessamire::watch
