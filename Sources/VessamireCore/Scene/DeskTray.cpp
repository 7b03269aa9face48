/*
 * Builds the tray's drawings and works out its geometry. The palette and drawings are
 * function-local statics made on first call, and the lip is derived from the tray's rows, so a
 * change to the tray carries over to it. The rectangle around tray and scrolls is the base of the
 * pointer area, while callout placement works only on the rectangles its caller passes in.
 */
#include "Scene/DeskTray.h"

#include <algorithm>
#include <cstddef>

namespace vessamire {

namespace {

// A place kept inside the bounds: too large a callout sits at their left
// (or bottom) edge rather than past the right (or top) one.
Point clamped(Point place, Size size, const Rect& bounds) {
  // The inner max on the right keeps the upper limit from falling below the lower one. With bounds
  // from 0 to 100, a width of 30 gives a limit of 70, so x = 90 becomes 70; a width of 120 gives
  // max(0, -20) = 0, so the callout starts at 0.
  const double x = std::min(std::max(place.x, bounds.minX()), std::max(bounds.minX(), bounds.maxX() - size.width));
  const double y = std::min(std::max(place.y, bounds.minY()), std::max(bounds.minY(), bounds.maxY() - size.height));
  return {x, y};
}

}  // namespace

const DeskTray::Palette& DeskTray::palette() {
  static const Palette table = [] {
    // A copy, so the shared glyph palette stays unchanged. The tray's outline "o" and left face
    // "t" take their colours from it; the four keys added below are not in it, so nothing is
    // overwritten.
    Palette colours = RoomGlyphArt::palette();
    colours['e'] = {196, 150, 104};
    colours['d'] = {104, 72, 54};
    colours['n'] = {124, 88, 62};
    colours['m'] = {158, 62, 60};
    return colours;
  }();
  return table;
}

const DeskTray::Drawing& DeskTray::tray() {
  static const Drawing rows = {
      "............o..............", "..........oeeeo............", "........oeeedddeeo.........",
      "......oeeedddddddeeo.......", "....oeeedddddddddddeeo.....", "..oeeeddddddddddddddddeeo..",
      "oeeeddddddddddddddddddddeeo", "otteeeddddddddddddddddeeeno", "otttteeeddddddddddddeeennno",
      "otttttteeeddddddddeeennnnno", "otttttttteeeddddeeennnnnnno", "...ottttttteeeeeennnnnnno..",
      ".....ottttttteennnnnnno....", ".......ottttttnnnnno.......", ".........ottttnnno.........",
      "...........ottno...........", ".............o.............",
  };
  return rows;
}

const DeskTray::Drawing& DeskTray::lip() {
  static const Drawing rows = [] {
    constexpr size_t hiddenRows = 6;
    Drawing built = tray();
    for (size_t row = 0; row < built.size(); ++row) {
      for (char& pixel : built[row]) {
        // Blanking pixels instead of dropping rows keeps the lip the tray's size, so both line up
        // at the same origin. Row 6, the first kept, is also the first to span the full 27 pixels.
        if (row < hiddenRows || pixel == 'd') pixel = RoomGlyphArt::transparent;
      }
    }
    return built;
  }();
  return rows;
}

const DeskTray::Drawing& DeskTray::scroll() {
  static const Drawing rows = {"........o..", "......oowo.", "....oorwco.", ".ooocrrcso.",
                               "occcormso..", "octcomoo...", "osscoo.....", ".ooo......."};
  return rows;
}

Rect DeskTray::frame(int64_t scrolls) {
  Rect result(trayOrigin, traySize);
  // The first three slots lie within the tray, whose top is at y = 7. The fourth scroll reaches 2
  // + 8 = 10, so four scrolls make the frame 20 high instead of 17.
  const int64_t filled = std::clamp<int64_t>(scrolls, 0, static_cast<int64_t>(slots.size()));
  for (int64_t index = 0; index < filled; ++index) {
    result = result.united(Rect(slots[static_cast<size_t>(index)].origin, scrollSize));
  }
  return result;
}

std::optional<Rect> DeskTray::hitArea(int64_t scrolls, double scale) {
  if (scrolls < 1 || !(scale > 0)) return std::nullopt;
  // Dividing by the scale turns view points into art pixels: scale 1 gives 4, while scale 4 gives
  // 1, which is raised to 2.
  const double margin = std::max(2.0, slop / scale);
  return frame(scrolls).insetBy(-margin, -margin);
}

Point DeskTray::calloutOrigin(Size size, const Rect& over, const std::optional<Rect>& avoiding, const Rect& bounds,
                              double gap) {
  const double w = size.width;
  const double h = size.height;
  const Point natural{over.midX() - w / 2, over.maxY() + gap};
  if (!avoiding || avoiding->isEmpty()) return clamped(natural, size, bounds);

  const Rect& avoided = *avoiding;
  const double leftOf = avoided.minX() - gap - w;
  const double rightOf = avoided.maxX() + gap;
  const bool overOnLeft = over.midX() <= avoided.midX();
  const double near = overOnLeft ? leftOf : rightOf;
  const double far = overOnLeft ? rightOf : leftOf;
  const double below = over.minY() - gap - h;

  const std::array<Point, 6> candidates = {
      Point{natural.x, natural.y},
      Point{near, natural.y},
      Point{natural.x, std::max(natural.y, avoided.maxY() + gap)},
      Point{natural.x, below},
      Point{near, below},
      Point{far, natural.y},
  };
  std::optional<Point> best;
  double bestOverlap = 0;
  for (const Point& candidate : candidates) {
    // Clamped before measuring, because the bounds can push a place back onto the avoided
    // rectangle.
    const Point place = clamped(candidate, size, bounds);
    const double overlap = Rect(place, size).intersection(avoided).area();
    if (overlap == 0) return place;  // clear of it (or only touching)
    // Strictly less, so the earlier place wins a tie. The first place not returned fills `best`,
    // so it holds a value after the loop.
    if (!best || overlap < bestOverlap) {
      best = place;
      bestOverlap = overlap;
    }
  }
  return *best;
}

}  // namespace vessamire
