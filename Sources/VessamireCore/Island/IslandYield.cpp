/*
 * Decides whether another program's window displaces the island and times the island's return.
 * overlapping() runs yields() over the windows in list order, on frames in the coordinates that
 * frame() produces. IslandYielding::update() takes only the resulting yes or no and carries
 * `isYielded` and `clearSince` from one look to the next.
 */
#include "Island/IslandYield.h"

#include <algorithm>

namespace vessamire {

bool IslandYield::Layers::yields(int64_t layer) const {
  return layer > normal && layer < shielding && layer != dock && layer != mainMenu && layer != dragging;
}

bool IslandYield::yields(const Window& window, const Place& place, const Layers& layers) {
  if (window.ownerPID == place.ownPID) return false;
  if (!window.isOnScreen) return false;
  // The negated form also rejects a NaN alpha.
  if (!(window.alpha >= minimumAlpha)) return false;
  if (!layers.yields(window.layer)) return false;

  const Rect overlap = window.frame.intersection(place.island);
  if (overlap.isEmpty() || overlap.width() < minimumOverlap.width || overlap.height() < minimumOverlap.height)
    return false;

  // Windows living in the menu bar row (status items and their menus) leave
  // the island be.
  const double row = std::max(place.menuBarHeight, place.island.height());
  // With the display's top at 900, a 24-point menu bar and a 32-point island, the limit is 900 -
  // 32 - 4 = 864: a window whose bottom is at 870 is ignored, one reaching down to 860 is still
  // considered.
  if (!(window.frame.minY() < place.display.maxY() - row - rowSlack)) return false;

  // A window covering the whole display is a full-screen one, not an overlay.
  return window.frame.width() < place.display.width() || window.frame.height() < place.display.height();
}

std::optional<IslandYield::Window> IslandYield::overlapping(const std::vector<Window>& windows,
                                                           const Place& place, const Layers& layers) {
  for (const Window& window : windows) {
    if (yields(window, place, layers)) return window;
  }
  return std::nullopt;
}

Rect IslandYield::frame(const Rect& windowBounds, double primaryDisplayHeight) {
  if (windowBounds.isNull()) return Rect::null();
  const Rect bounds = windowBounds.standardized();
  // On a 900-point primary display, bounds with y 100 and height 200 get y = 900 - 300 = 600, the
  // window's bottom edge.
  return Rect(bounds.minX(), primaryDisplayHeight - bounds.maxY(), bounds.width(), bounds.height());
}

std::optional<IslandYielding::Change> IslandYielding::update(bool isOverlapped, const Situation& situation,
                                                             Time now) {
  const bool shown = situation.isOpen || situation.isPeeking;
  if (!isYielded) {
    if (shown || !isOverlapped || situation.isPointerOnIsland) return std::nullopt;
    isYielded = true;
    clearSince.reset();
    return Change::yielded;
  }
  // Opening or peeking ends the yield at once, without the delay.
  if (shown) return reset();
  if (isOverlapped) {
    clearSince.reset();
    return std::nullopt;
  }
  // The first clear look only starts the wait, and an overlap restarts it: clear at 10.0, covered
  // at 10.2 and clear at 10.3 means no return before 10.7.
  if (!clearSince) clearSince = now;
  // Compared with the moment `returnsAt` names, so a look scheduled then
  // brings the island back.
  if (now >= *clearSince + returnDelay) return reset();
  return std::nullopt;
}

std::optional<IslandYielding::Change> IslandYielding::reset() {
  const bool was = isYielded;
  isYielded = false;
  clearSince.reset();
  return was ? std::optional<Change>(Change::returned) : std::nullopt;
}

std::optional<Time> IslandYielding::returnsAt() const {
  if (!clearSince) return std::nullopt;
  return *clearSince + returnDelay;
}

double IslandYieldCadence::interval(bool isYielded, double sinceOverlap) {
  if (isYielded) return quick;
  return sinceOverlap >= idleAfter ? idle : quick;
}

}  // namespace vessamire
