#include "Demo/DemoCommand.h"

#include <algorithm>
#include <iostream>
#include <system_error>

#include "Demo/DemoCaption.h"
#include "Demo/DemoPace.h"
#include "Demo/DemoPlayer.h"
#include "Demo/DemoRecording.h"
#include "Demo/DemoStage.h"
#include "WatchCommand.h"

namespace vessamire::watch {

namespace {

struct Timing {
  // JSON lines end this long after the last line even if the session never showed it.
  double lastLineAwaited = 10;
};
constexpr Timing timing{};

}  // namespace

int watchDemo(WatchOptions options, const Environment& environment) {
  auto stage = DemoStage::make(environment);
  if (!stage) {
    std::cerr << "lumbra-watch: cannot make a folder for the demo (" << stage.error().call << ", "
              << std::generic_category().message(stage.error().code) << ").\n";
    return ExitStatus::failure;
  }
  // Declared after the stage, so its thread has stopped before the stage's folder goes.
  DemoPlayer player((*stage)->transcript(), DemoPace::plan(demoRecording()));
  options.beside = [&player](const std::vector<AgentSession>& sessions, bool table, Time now) {
    player.start();
    if (table) return false;
    const auto finish = player.finished();
    if (!finish) return false;
    if (now - finish->at >= timing.lastLineAwaited) return true;
    return finish->lastStamp && std::ranges::any_of(sessions, [&](const AgentSession& session) {
             return session.lastActivityAt >= *finish->lastStamp;
           });
  };
  // The table says on every screen that this is the demo, never where the
  // stage looks, and declines what the recorded session cannot do.
  options.caption = [&player, self = options.self](const std::vector<AgentSession>& sessions, Time) {
    return DemoCaption::lines(DemoCaption::stage(sessions, player.finished().has_value()), self);
  };
  options.playsItsAgent = true;
  options.declines = [](WatchOptions::SessionKey key) -> std::optional<std::string> {
    return std::string(DemoCaption::declined(key));
  };
  return watchAgents(options, (*stage)->environment());
}

}  // namespace vessamire::watch
