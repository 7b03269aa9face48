// Where the watch looks for sessions, for the table to say while it shows
// none: each agent's folder or database (the listening loop's own default
// places, from AgentListeners::defaults) and whether it is there, the data
// directory, and whether the lifecycle hooks of Claude Code and Codex are
// installed, with the command that installs them. `look` asks the file
// system and the agents' settings; `lines` is pure and safe for a terminal
// whatever the paths hold.
//
//   view.places = WatchedPlaces::look(environment, home, data);
//   for (auto& line : view.places->lines(80)) draw(line);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Agents/LifecycleHookSettings.h"
#include "Foundation/Environment.h"
#include "Sessions/AgentKind.h"

namespace vessamire::watch {

struct WatchedPlaces {
  struct Place {
    std::string name;  // the agent's name, or "Data" for the data directory
    std::string path;  // inside the home directory written with "~"
    bool found = false;
    bool operator==(const Place&) const = default;
  };
  struct Hooks {
    AgentKind agent = AgentKind::claudeCode;
    std::optional<LifecycleHookSettings::State> state;  // none: the settings file cannot be read
    std::string file;                                   // the settings file, "~" as above
    bool operator==(const Hooks&) const = default;
  };

  std::vector<Place> places;  // the agents in the listening loop's order, then the data directory
  std::vector<Hooks> hooks;   // Claude Code, then Codex

  static WatchedPlaces look(const Environment& environment, const std::string& home,
                            const std::string& dataDirectory);

  // "Looking for sessions in:", a line per place ("  Codex  not found  ~/.codex/sessions"),
  // "Hooks:" and a line per agent with the installer's own sentence (and,
  // when not installed, "lumbra-watch hooks install <agent>"). Each line is
  // exactly `width` columns, cut with "…" when longer; none when `width` <= 0.
  std::vector<std::string> lines(int width) const;

  bool operator==(const WatchedPlaces&) const = default;
};

}  // namespace vessamire::watch
