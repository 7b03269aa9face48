// What the table says while it shows no session: what to do next (start an
// agent, or try the demo), whether the lifecycle hooks of Claude Code and
// Codex are installed (with the command that installs them, and why they
// help), where the watch looks for sessions (each agent's folder or
// database: the listening loop's own default places, from
// AgentListeners::defaults, and whether it is there) and where it keeps its
// data. `look` asks the file system and the agents' settings; `lines` is
// pure and safe for a terminal whatever the paths hold.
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
    std::string name;  // the agent's name
    // Inside the home directory written with "~"; none when the agent is
    // not looked for on this system (its place is known only on macOS).
    std::optional<std::string> path;
    bool found = false;
    bool operator==(const Place&) const = default;
  };
  struct Hooks {
    AgentKind agent = AgentKind::claudeCode;
    std::optional<LifecycleHookSettings::State> state;  // none: the settings file cannot be read
    std::string file;                                   // the settings file, "~" as above
    bool operator==(const Hooks&) const = default;
  };

  std::vector<Place> places;  // the agents in the listening loop's order
  std::vector<Hooks> hooks;   // Claude Code, then Codex
  std::string data;           // the data directory, "~" as above
  std::string self = "lumbra-watch";  // how the commands shown name lumbra-watch (SelfCommand)

  static WatchedPlaces look(const Environment& environment, const std::string& home,
                            const std::string& dataDirectory);

  // What to do next (an agent in another terminal, or "<self> --demo");
  // why the hooks help and a line per agent with the installer's own
  // sentence (and, when not installed, "<self> hooks install <agent>"); "Looking for sessions in:" and a line per place ("  Codex
  // not found  ~/.codex/sessions"); the data directory. Sentences wrap
  // between words, and a command never breaks: it goes whole to a line of
  // its own; only a path or a word wider than the line is cut with "…".
  // Each line is exactly `width` columns; none when `width` <= 0.
  std::vector<std::string> lines(int width) const;

  bool operator==(const WatchedPlaces&) const = default;
};

}  // namespace vessamire::watch
