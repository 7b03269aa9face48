// Readable failure messages for the island's values.
#pragma once

#include <ostream>
#include <variant>

#include "Foundation/Geometry.h"
#include "Island/IslandDisplay.h"
#include "Island/IslandState.h"
#include "Island/IslandYield.h"

namespace vessamire {

// GoogleTest finds these operators through the namespace of the printed type, so they must stay in
// vessamire. They are inline because several test files may include this header. The order matches
// Rect's constructor, so a printed value can be compared with a table row.
inline std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", "
             << rect.size.height << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << " x " << size.height;
}
inline std::ostream& operator<<(std::ostream& out, IslandPresentation value) { return out << rawValue(value); }
inline std::ostream& operator<<(std::ostream& out, IslandEvent value) { return out << rawValue(value); }
// The hold is optional and is read only after the check.
inline std::ostream& operator<<(std::ostream& out, const IslandState& state) {
  out << "(" << rawValue(state.presentation()) << ", ";
  if (state.hold()) out << rawValue(*state.hold()); else out << "no hold";
  return out << ")";
}
// Uses the operator for IslandState, which therefore has to be declared above.
inline std::ostream& operator<<(std::ostream& out, const IslandVisibility& visibility) {
  return out << visibility.state() << (visibility.isHidden() ? " hidden" : " shown");
}
inline std::ostream& operator<<(std::ostream& out, IslandYielding::Change value) { return out << rawValue(value); }
inline std::ostream& operator<<(std::ostream& out, const IslandDisplaySettling::Step& step) {
  // get_if gives null for another alternative, so a step that is neither Wait nor Move falls
  // through to "stay".
  if (const auto* wait = std::get_if<IslandDisplaySettling::Wait>(&step)) return out << "wait(until: " << wait->until << ")";
  if (const auto* move = std::get_if<IslandDisplaySettling::Move>(&step)) return out << "move(" << move->displayID << ")";
  return out << "stay";
}

}  // namespace vessamire
