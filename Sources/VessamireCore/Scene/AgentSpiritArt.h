// The spirit every agent companion carries: an 11-pixel-wide drawing in the
// colours of its agent kind, a shared body (outline, body, two eyes and a
// twinkle of light) above a tail of the kind's own, in two frames that differ
// only in where the twinkle sits. Also the spirit's soft shadow, and whether a
// pixel of a spirit is opaque, which lets a wisp pass behind it.
//
// Drawings are rows from the top, one character per pixel, "." transparent,
// every other character a key of the kind's palette ("o" outline, "b" body,
// "l" light, "k" dark). Tables are built once, on first use, safely.
//
//   const auto& frames = AgentSpiritArt::frames(AgentKind::codex);  // two 11 × 11 frames
//   AgentSpiritArt::covers(AgentKind::codex, 5, 7);                   // true: the body's point
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Scene/RoomGlyphArt.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct AgentSpiritArt {
  using Drawing = RoomGlyphArt::Drawing;
  using Palette = RoomGlyphArt::Palette;
  using Frames = std::array<Drawing, 2>;

  struct Pixel {
    int64_t column = 0;
    int64_t row = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
  };

  // The width of every spirit row, in pixels.
  static constexpr int64_t width = 11;
  // The spirit's centre pixel: wisps orbit around it.
  static constexpr Pixel heart{5, 5};

  // Two frames of 11 rows of 11 pixels: the body with the twinkle at row 0,
  // column 3 (frame 0) or row 1, column 2 (frame 1), then the kind's three
  // tail rows.
  static const Frames& frames(AgentKind kind);
  // The kind's four colours, keyed "o", "b", "l", "k".
  static const Palette& palette(AgentKind kind);
  // Whether the pixel at (column, row) of the kind's first frame is opaque.
  // False for any row or column outside 0 … 10. The twinkle's two places
  // are opaque in both frames, so the answer holds for either frame.
  static bool covers(AgentKind kind, int64_t column, int64_t row);
  // Every kind with its frames, in the order of `AgentKind`, to load ahead.
  static const std::vector<std::pair<AgentKind, Frames>>& all();

  // The 7 × 3 shadow under a spirit, drawn in `shadowPalette` ("k").
  static const Drawing& shadow();
  static const Palette& shadowPalette();
};

}  // namespace vessamire
