/*
 * Works out how the island opens, closes and hides as events arrive. The handling functions change
 * nothing in place: they return the next value, which the caller must keep. IslandState adds a
 * hold that lets the panel outlast the pointer leaving, and IslandVisibility passes island events
 * on to it only while the island is not hidden.
 */
#include "Island/IslandState.h"

namespace vessamire {

namespace {
using Presentation = IslandPresentation;
using Hold = IslandState::Hold;
}  // namespace

// Knows nothing of holds, so pointerExited collapses here even where IslandState would stay open.
IslandPresentation islandPresentation::handling(Presentation presentation, IslandEvent event) {
  switch (event) {
    case IslandEvent::pointerEntered:
    case IslandEvent::clicked:
    case IslandEvent::questionAsked: return Presentation::expanded;
    case IslandEvent::pointerExited:
    case IslandEvent::escapePressed: return Presentation::collapsed;
    case IslandEvent::shortcutToggled:
      return presentation == Presentation::collapsed ? Presentation::expanded : Presentation::collapsed;
    case IslandEvent::questionSettled: return presentation;
  }
  return presentation;
}

IslandState::IslandState(Presentation presentation, bool isHeldOpen)
    : IslandState(presentation, isHeldOpen ? std::optional<Hold>(Hold::shortcut) : std::nullopt) {}

// Dropping the hold unless expanded keeps the rule that a collapsed state carries none.
IslandState::IslandState(Presentation presentation, std::optional<Hold> hold)
    : presentation_(presentation), hold_(presentation == Presentation::expanded ? hold : std::nullopt) {}

IslandState IslandState::handling(IslandEvent event) const {
  switch (event) {
    case IslandEvent::pointerEntered:
    // Passing hold_ on means that entering or clicking a held panel does not release it.
    case IslandEvent::clicked: return IslandState(Presentation::expanded, hold_);
    case IslandEvent::pointerExited: return hold_ ? *this : collapsed();
    case IslandEvent::escapePressed: return collapsed();
    case IslandEvent::shortcutToggled:
      return presentation_ == Presentation::collapsed ? IslandState(Presentation::expanded, Hold::shortcut)
                                                      : collapsed();
    // An existing hold wins: a panel opened by the shortcut keeps that hold through a question, so
    // settling the question does not release it.
    case IslandEvent::questionAsked: return IslandState(Presentation::expanded, hold_.value_or(Hold::question));
    case IslandEvent::questionSettled:
      // Only the hold goes; the panel stays expanded until a later event, such as pointerExited,
      // collapses it.
      return hold_ == Hold::question ? IslandState(presentation_, std::nullopt) : *this;
  }
  return *this;
}

IslandVisibility::IslandVisibility(IslandState state, bool isHidden)
    : state_(isHidden ? IslandState::collapsed() : state), isHidden_(isHidden) {}

IslandVisibility IslandVisibility::handling(const Event& event) const {
  struct Visitor {
    const IslandVisibility& now;
    IslandVisibility operator()(const Island& island) const {
      if (!now.isHidden_) return IslandVisibility(now.state_.handling(island.event), false);
      // While hidden, the shortcut both reveals the island and opens it held; other island events,
      // questionAsked included, are ignored.
      if (island.event == IslandEvent::shortcutToggled)
        return IslandVisibility(IslandState(Presentation::expanded, Hold::shortcut), false);
      return now;
    }
    IslandVisibility operator()(const Hide&) const { return hidden(); }
    // Returning now for a visible island leaves an open panel and its hold as they are.
    IslandVisibility operator()(const Show&) const { return now.isHidden_ ? shown() : now; }
  };
  return std::visit(Visitor{*this}, event);
}

std::string_view IslandPeek::title() const { return agentKind::displayName(kind); }

std::string_view IslandPeek::detail() const {
  switch (brought) {
    case Brought::scroll: return "left a scroll";
    case Brought::nothing: return "finished";
    case Brought::arranged: return "rearranged";
  }
  // Reached only when brought holds none of the values above.
  return "finished";
}

}  // namespace vessamire
