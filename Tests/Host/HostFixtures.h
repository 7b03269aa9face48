// What the host's tests share: the recorded agents' files in
// Tests/Host/Fixtures, a host with the standard game, and a session found
// among those a pass shows.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Achievements/AchievementCatalogue.h"
#include "Foundation/Calendar.h"
#include "Host/HostPass.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire::testing {

inline std::string hostFixture(const std::string& name) {
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/Tests/Host/Fixtures/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline std::vector<std::string> hostFixtureLines(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream bytes(hostFixture(name));
  for (std::string line; std::getline(bytes, line);) lines.push_back(line);
  return lines;
}

// Lines `from` to `to` (numbered from 1), each with its line feed.
inline std::string linesOf(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t number = from; number <= to; ++number) text += lines.at(number - 1) + "\n";
  return text;
}

inline UnlockEngine gameEngine() {
  return UnlockEngine(PieceCatalogue::standard(), AchievementCatalogue::standard(),
                      Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday()));
}

// A host launched at `launchedAt`, its game installed a day before.
inline HostPass freshHost(Time launchedAt) {
  UnlockEngine engine = gameEngine();
  VessamireState game = engine.starterState(launchedAt - 86400);
  return HostPass(HostPass::Setup{launchedAt, std::move(engine), std::move(game)});
}

inline const AgentSession* find(const std::vector<AgentSession>& sessions, const std::string& id) {
  const auto found =
      std::find_if(sessions.begin(), sessions.end(), [&](const AgentSession& session) { return session.id == id; });
  return found == sessions.end() ? nullptr : &*found;
}

}  // namespace vessamire::testing
