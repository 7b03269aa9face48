// What the demo's table says on every screen, so that nobody takes its
// session for one of their own: that it plays a recorded Claude Code
// session in a folder of its own; before the session shows, that it starts
// in a moment; once the recording is played and the session is idle, that
// the demo is over, that q quits, and the first step with one's own
// sessions. The keys that would act on the session's agent (go to its
// pane, answer in it) are declined in the demo's words. Pure.
//
//   options.caption = [&](auto& sessions, Time) { return DemoCaption::lines(DemoCaption::stage(sessions, played)); };
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Sessions/AgentSession.h"
#include "WatchHost.h"

namespace vessamire::watch {

struct DemoCaption {
  static constexpr std::string_view recorded =
      "Demo: a recorded Claude Code session, played in a folder of its own; your own sessions and data are not "
      "touched.";
  static constexpr std::string_view starting = "The session starts in a moment.";
  // "The demo is over; q quits. With your own sessions: run `<self> hooks
  // install claude`, then `<self>`, and start `claude` in another terminal."
  static std::string over(const std::string& self);
  // Each fits an 80-column line.
  static constexpr std::string_view noPane = "Demo: its session runs in no terminal, so Enter has no pane to go to.";
  static constexpr std::string_view answersItself = "Demo: the recorded session answers its question by itself.";

  enum class Stage {
    starting,  // the session has not shown yet
    playing,
    over,      // the recording is played and its session idle
  };
  static Stage stage(const std::vector<AgentSession>& sessions, bool played);

  // The sentences for the table's caption at `stage`; `self` is
  // lumbra-watch as the user types it.
  static std::vector<std::string> lines(Stage stage, const std::string& self = "lumbra-watch");
  // The sentence for a key that would act on the session's agent.
  static std::string_view declined(WatchOptions::SessionKey key);
};

}  // namespace vessamire::watch
