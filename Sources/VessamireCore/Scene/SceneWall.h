// The room's two back walls and the one piece of drawing arithmetic that
// mirrors art about the vertical axis. `SceneWall` is the wall a hanging
// piece is on: `left` runs along column 0, `right` along row 0.
#pragma once

#include <array>
#include <string_view>

#include "Foundation/Enum.h"
#include "Scene/Facing.h"

namespace vessamire {

enum class SceneWall { left, right };

template <>
struct EnumNames<SceneWall> {
  static constexpr std::array<std::string_view, 2> names = {"left", "right"};
};

namespace sceneWall {
// The way a piece hanging on the wall looks: out of the left wall towards
// front-right, out of the right wall towards front-left.
constexpr Facing facing(SceneWall wall) {
  switch (wall) {
    case SceneWall::left: return Facing::frontRight;
    case SceneWall::right: return Facing::frontLeft;
  }
  return Facing::frontLeft;
}
}  // namespace sceneWall

namespace sceneLayout {
// The left edge of a drawing `width` wide whose left edge was at `x`, after
// mirroring about the vertical axis x = 0.
constexpr double mirroredLeft(double x, double width) { return -(x + width); }
}  // namespace sceneLayout

}  // namespace vessamire
