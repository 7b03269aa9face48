// The tray on the desk that holds the scrolls (up to six): its pixel art,
// where each scroll sits, the rectangle it covers, the area that answers the
// pointer, and where a callout above it goes so that it stays inside the
// view and clear of another rectangle.
//
// Geometry is in art pixels relative to the tray's anchor on the desk, with
// y growing upward (above is a larger y). Drawings follow the room's pixel
// art convention ("." transparent, other characters keys of `palette()`).
// Everything is constant data and pure functions; odd input (negative
// counts, a zero or NaN scale, callouts larger than their bounds) has a
// stated answer, never undefined behaviour.
//
//   Rect frame = DeskTray::frame(scrolls);
//   Point at = DeskTray::calloutOrigin(size, frame, islandFrame, view, 6);
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "Foundation/Geometry.h"
#include "Scene/RoomGlyphArt.h"

namespace vessamire {

struct DeskTray {
  using Drawing = RoomGlyphArt::Drawing;
  using Palette = RoomGlyphArt::Palette;

  // Where one scroll sits and when it is drawn among the others.
  struct Slot {
    Point origin;
    int64_t order = 0;  // drawing order, 0 first
    friend bool operator==(const Slot&, const Slot&) = default;
  };

  static constexpr Point trayOrigin{-13, -10};
  static constexpr Size traySize{27, 17};
  static constexpr Size scrollSize{11, 8};
  // Pointer tolerance, in view points.
  static constexpr double slop = 4;

  // The slots in the order scrolls fill them.
  static constexpr std::array<Slot, 6> slots = {
      Slot{{-5, -3}, 1}, Slot{{-9, -1}, 0}, Slot{{-1, -5}, 2}, Slot{{-7, 2}, 3}, Slot{{-3, 0}, 4}, Slot{{-5, 5}, 5},
  };

  // The glyph palette with the tray's and the scroll's own keys: "e" rim,
  // "d" inside, "n" right face, "m" seal.
  static const Palette& palette();
  // The 27 × 17 tray, a diamond seen from above with its two front faces.
  static const Drawing& tray();
  // The tray's front rim, the same size: drawn over the scrolls so that they
  // sit inside the tray. The first six rows are empty; the rest are the
  // tray's rows with the inside left transparent.
  static const Drawing& lip();
  // One 11 × 8 scroll.
  static const Drawing& scroll();

  // The tray's rectangle grown to hold the scrolls of the first `scrolls`
  // slots (none for 0 or fewer, all six for 6 or more).
  static Rect frame(int64_t scrolls);
  // `frame(scrolls)` grown on every side by max(2, slop / scale) pixels;
  // none without a scroll, or when the scale is not above 0 (NaN included).
  static std::optional<Rect> hitArea(int64_t scrolls, double scale);
  // The lower-left corner of a callout of `size` over `over`: centred above
  // it at `gap`, kept inside `bounds` (a callout too large sits at their left
  // or bottom edge), and, when `avoiding` is given and not empty, the first
  // of six places that clears it, else the one overlapping it least (the
  // earlier on equal overlaps). The six, each kept inside the bounds: the
  // natural place; beside the avoided rectangle on `over`'s side; just above
  // it; below `over`; below `over` beside it; beside it on the far side.
  static Point calloutOrigin(Size size, const Rect& over, const std::optional<Rect>& avoiding, const Rect& bounds,
                             double gap);
};

}  // namespace vessamire
