/*
 * Reduces three independent hit results to one target by returning at the first match, so
 * reordering the tests changes which overlapping thing wins.
 */
#include "Scene/RoomPointerTarget.h"

namespace vessamire {

RoomPointerTarget RoomPointerTarget::resolve(const std::optional<std::string>& companion, bool onTray,
                                             const std::optional<std::string>& piece) {
  if (companion) return RoomPointerTarget::companion(*companion);
  if (onTray) return scrolls();
  if (piece) return RoomPointerTarget::piece(*piece);
  return room();
}

}  // namespace vessamire
