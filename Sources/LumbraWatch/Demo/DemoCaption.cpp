#include "Demo/DemoCaption.h"

#include <algorithm>

namespace vessamire::watch {

DemoCaption::Stage DemoCaption::stage(const std::vector<AgentSession>& sessions, bool played) {
  if (sessions.empty()) return Stage::starting;
  const bool idle = std::ranges::any_of(sessions, [](const AgentSession& session) {
    return session.status == SessionStatus::idle;
  });
  return played && idle ? Stage::over : Stage::playing;
}

std::vector<std::string> DemoCaption::lines(Stage stage) {
  switch (stage) {
    case Stage::starting: return {std::string(recorded), std::string(starting)};
    case Stage::playing: return {std::string(recorded)};
    case Stage::over: return {std::string(recorded), std::string(over)};
  }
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
