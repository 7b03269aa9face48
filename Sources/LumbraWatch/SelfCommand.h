// How the user can type lumbra-watch in the shell that started it, for the
// commands the screens show ("lumbra-watch --demo", "lumbra-watch hooks
// install claude"): copied from the screen into that shell, each runs.
// "lumbra-watch" when that name on PATH is this very program; else the
// script that started it, as the user typed it, when it says so in
// `scriptVariable` (scripts/run.sh does: "./scripts/run.sh" from the
// checkout's root); else the path the program was started by, with the
// home written as "~". A path is quoted for the shell as the hooks'
// commands are (shellQuotedPath), the "~" left outside the quotes so that
// the shell still expands it; a name without "/" gets "./", as the
// shell looks such a name up on PATH instead. Control characters never get
// through: the result is safe on a terminal.
//
//   options.self = SelfCommand::look(environment, home, argv0);
//   "To see lumbra-watch at work first: `" + options.self + " --demo`"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"

namespace vessamire::watch::SelfCommand {

inline constexpr std::string_view name = "lumbra-watch";
// Set by a script that runs the program to how the user ran the script.
inline constexpr std::string_view scriptVariable = "VESSAMIRE_WATCH_COMMAND";

struct Facts {
  bool onPath = false;                      // PATH's "lumbra-watch" is this program
  std::optional<std::string> script;        // `scriptVariable`'s value, when set and not empty
  std::string startedBy;                    // argv[0]
  std::string executable;                   // this program's absolute path; may be empty
  std::string home;
};

// The command for these facts. Pure.
[[nodiscard]] std::string choose(const Facts& facts);

// The facts of this process: PATH from `environment`, argv[0] as given,
// the program's own path from the system.
[[nodiscard]] std::string look(const Environment& environment, const std::string& home, std::string_view startedBy);

}  // namespace vessamire::watch::SelfCommand
