// Where an agent session can be seen: the GUI applications that show it,
// its agent process, the surface it is shown on, and whether that answer
// is certain. PaneFocus is how much of a multiplexer pane is on screen.
// Plain values, compared field by field (the application set as a set).
//
//   SessionHost host{.applicationPIDs = {501}, .agentPID = 812,
//                    .surface = SessionHost::Pane{"tmux", PaneFocus::active}};
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Enum.h"

namespace vessamire {

// active: the active pane of the window an attached client shows;
// visible: on screen beside the active one; hidden: not on screen.
enum class PaneFocus { active, visible, hidden };

template <>
struct EnumNames<PaneFocus> {
  static constexpr std::array<std::string_view, 3> names{"active", "visible", "hidden"};
};

struct SessionHost {
  // The agent sits in a pane of `server` (the pane's host), with the
  // pane's focus when the multiplexer reported it.
  struct Pane {
    std::string server;
    std::optional<PaneFocus> focus;
    bool operator==(const Pane&) const = default;
  };
  // The agent runs in a GUI application's own terminal window.
  struct Window {
    bool operator==(const Window&) const = default;
  };
  // Shown through a multiplexer server without a known matching pane, or
  // the candidate agents are spread over several surfaces.
  struct Detached {
    bool operator==(const Detached&) const = default;
  };
  using Surface = std::variant<Pane, Window, Detached>;

  std::set<int32_t> applicationPIDs;
  // The smallest id when several agent processes share the host.
  int32_t agentPID = 0;
  Surface surface = Window{};
  // False when the host is only the common host of several candidates.
  bool isCertain = true;

  bool operator==(const SessionHost&) const = default;
};

}  // namespace vessamire
