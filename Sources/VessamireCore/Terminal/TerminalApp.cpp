/*
 * Gives each terminal its shown name and finds the terminal that a process name belongs to.
 */
#include "Terminal/TerminalApp.h"

#include <string>

#include "Foundation/Text.h"

namespace vessamire::terminalApp {

std::string_view displayName(TerminalApp app) {
  switch (app) {
    case TerminalApp::ghostty: return "Ghostty";
    case TerminalApp::iTerm: return "iTerm";
    case TerminalApp::appleTerminal: return "Terminal";
  }
  return "Terminal";
}

std::optional<TerminalApp> fromProcessName(std::string_view processName) {
  // The literals below must stay in lower case, or they could never match.
  const std::string name = text::lowercased(processName);
  if (name == "ghostty") return TerminalApp::ghostty;
  if (name == "iterm2" || name == "iterm") return TerminalApp::iTerm;
  if (name == "terminal") return TerminalApp::appleTerminal;
  // Near matches are not accepted: "iterm2 helper" gives none.
  return std::nullopt;
}

}  // namespace vessamire::terminalApp
