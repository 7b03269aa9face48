// The three GUI terminals a reply can be typed into when the agent runs in
// no multiplexer pane: Ghostty, iTerm2 and Terminal. Raw values are the
// case names ("ghostty", "iTerm", "appleTerminal"), matched exactly; a
// process name is matched after lower-casing against a fixed table.
//
//   if (auto app = terminalApp::fromProcessName(process.name)) ...
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Foundation/Enum.h"

namespace vessamire {

enum class TerminalApp { ghostty, iTerm, appleTerminal };

template <>
struct EnumNames<TerminalApp> {
  static constexpr std::array<std::string_view, 3> names{"ghostty", "iTerm", "appleTerminal"};
};

namespace terminalApp {

// "Ghostty", "iTerm", "Terminal".
std::string_view displayName(TerminalApp app);

// "ghostty"; "iterm2" or "iterm"; "terminal": the whole lower-cased name
// must be one of them ("iTerm2.app" gives none).
std::optional<TerminalApp> fromProcessName(std::string_view processName);

}  // namespace terminalApp
}  // namespace vessamire
