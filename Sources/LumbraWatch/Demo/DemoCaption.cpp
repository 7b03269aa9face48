/*
 * Picks the demo's texts from the sessions shown and whether the recording has been played; it
 * keeps no state, so each call stands on its own.
 */
#include "Demo/DemoCaption.h"

#include <algorithm>

namespace vessamire::watch {

DemoCaption::Stage DemoCaption::stage(const std::vector<AgentSession>& sessions, bool played) {
  if (sessions.empty()) return Stage::starting;
  const bool idle = std::ranges::any_of(sessions, [](const AgentSession& session) {
    return session.status == SessionStatus::idle;
  });
  // Both are needed: a session idle while lines remain is still playing, and so is one still busy
  // after the last line.
  return played && idle ? Stage::over : Stage::playing;
}

std::string DemoCaption::over(const std::string& self) {
  return "The demo is over; q quits. With your own sessions: run `" + self + " hooks install claude`, then `" + self +
         "`, and start `claude` in another terminal.";
}

std::vector<std::string> DemoCaption::lines(Stage stage, const std::string& self) {
  switch (stage) {
    case Stage::starting: return {std::string(recorded), std::string(starting)};
    case Stage::playing: return {std::string(recorded)};
    case Stage::over: return {std::string(recorded), over(self)};
  }
  // Reached only by a value outside the enumerators; the recorded notice is still shown.
  return {std::string(recorded)};
}

std::string_view DemoCaption::declined(WatchOptions::SessionKey key) {
  switch (key) {
    case WatchOptions::SessionKey::goTo: return noPane;
    case WatchOptions::SessionKey::answer: return answersItself;
  }
  return noPane;
}

}  // namespace vessamire::watch
