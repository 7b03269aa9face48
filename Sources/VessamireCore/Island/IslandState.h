// The island's small state machines. `IslandPresentation` is collapsed or
// expanded; `IslandState` adds why an expanded island is held open (the
// shortcut or an agent's question), so that the pointer leaving does not
// close it; `IslandVisibility` adds whether the user hid the island. Each
// transition is a pure function of the old value and one event; none fails.
// `IslandPeek` is the short notice that slides out of the collapsed island.
//
// Invariant kept by every constructor and transition: a collapsed state has
// no hold, and a hidden island is collapsed.
//
//   IslandState state = IslandState::collapsed();
//   state = state.handling(IslandEvent::questionAsked);   // expanded, held by the question
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Enum.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

enum class IslandPresentation { collapsed, expanded };
template <>
struct EnumNames<IslandPresentation> {
  static constexpr std::array<std::string_view, 2> names = {"collapsed", "expanded"};
};

enum class IslandEvent {
  pointerEntered,
  pointerExited,
  clicked,
  escapePressed,
  shortcutToggled,
  questionAsked,
  questionSettled,
};
template <>
struct EnumNames<IslandEvent> {
  static constexpr std::array<std::string_view, 7> names = {
      "pointerEntered", "pointerExited",  "clicked",        "escapePressed",
      "shortcutToggled", "questionAsked", "questionSettled"};
};

namespace islandPresentation {
// The presentation alone, without holds: the pointer and clicks open and
// close it directly; a settled question leaves it as it is.
[[nodiscard]] IslandPresentation handling(IslandPresentation presentation, IslandEvent event);
}  // namespace islandPresentation

class IslandState {
 public:
  // Why an expanded island stays open when the pointer leaves. The shortcut
  // is the stronger hold: a question does not replace it.
  enum class Hold { shortcut, question };

  // Holds by `shortcut` when expanded and held open; no hold otherwise.
  IslandState(IslandPresentation presentation, bool isHeldOpen);
  // Keeps the hold only when expanded.
  IslandState(IslandPresentation presentation, std::optional<Hold> hold);
  static IslandState collapsed() { return IslandState(IslandPresentation::collapsed, std::nullopt); }

  IslandPresentation presentation() const { return presentation_; }
  std::optional<Hold> hold() const { return hold_; }
  bool isHeldOpen() const { return hold_.has_value(); }

  [[nodiscard]] IslandState handling(IslandEvent event) const;

  friend bool operator==(const IslandState&, const IslandState&) = default;

 private:
  IslandPresentation presentation_;
  std::optional<Hold> hold_;
};

template <>
struct EnumNames<IslandState::Hold> {
  static constexpr std::array<std::string_view, 2> names = {"shortcut", "question"};
};

class IslandVisibility {
 public:
  // An event of the island itself, the user hiding it, or showing it again.
  struct Island {
    IslandEvent event;
    friend bool operator==(const Island&, const Island&) = default;
  };
  struct Hide {
    friend bool operator==(const Hide&, const Hide&) = default;
  };
  struct Show {
    friend bool operator==(const Show&, const Show&) = default;
  };
  using Event = std::variant<Island, Hide, Show>;

  // A hidden island is always collapsed: `state` is replaced when hidden.
  IslandVisibility(IslandState state, bool isHidden);
  static IslandVisibility shown() { return IslandVisibility(IslandState::collapsed(), false); }
  static IslandVisibility hidden() { return IslandVisibility(IslandState::collapsed(), true); }

  const IslandState& state() const { return state_; }
  bool isHidden() const { return isHidden_; }

  // While hidden only the shortcut (which shows it opened and held) and
  // `Show` (which shows it collapsed) change anything.
  [[nodiscard]] IslandVisibility handling(const Event& event) const;

  friend bool operator==(const IslandVisibility&, const IslandVisibility&) = default;

 private:
  IslandState state_;
  bool isHidden_;
};

// One notice: an agent finished, left a scroll or rearranged the room.
struct IslandPeek {
  enum class Brought { scroll, nothing, arranged };

  static constexpr double duration = 2.6;     // seconds a peek shows
  static constexpr double extraWidth = 84;    // points added to the collapsed island

  std::string id;  // chosen by the caller
  AgentKind kind = AgentKind::claudeCode;
  Brought brought = Brought::nothing;

  // The agent's display name ("Claude Code", "Grok Bot" …).
  std::string_view title() const;
  // "left a scroll", "finished" or "rearranged".
  std::string_view detail() const;

  friend bool operator==(const IslandPeek&, const IslandPeek&) = default;
};

template <>
struct EnumNames<IslandPeek::Brought> {
  static constexpr std::array<std::string_view, 3> names = {"scroll", "nothing", "arranged"};
};

}  // namespace vessamire
