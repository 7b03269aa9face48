// The pixel art of the activity glyphs and the marks drawn with them: the
// plaque a glyph sits on, the five glyphs, two glints, the attention mark
// over a companion that waits for the user, and the "+n" count badge, with
// the palette they are all drawn in. `Colour` is the colour type of every
// palette of the room's pixel art.
//
// A drawing is a list of equal-length rows from the top, one character per
// pixel: "." is transparent, every other character is a key of `palette()`.
// The tables are built once, on first use, safely from any thread.
//
//   RoomGlyphArt::Drawing badge = RoomGlyphArt::count(3);  // "+3", white on dark
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Scene/RoomGlyph.h"

namespace vessamire {

struct RoomGlyphArt {
  struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
  };

  using Palette = std::map<char, Colour>;
  using Drawing = std::vector<std::string>;

  // Where a glyph's top-left pixel lands on the plaque.
  struct Inset {
    int x = 0;
    int y = 0;
  };
  static constexpr Inset inset{3, 2};

  static constexpr char transparent = '.';

  static const Palette& palette();

  // The 15 × 15 plaque, its pointer at the bottom.
  static const Drawing& plaque();
  // A glyph's 9 × 9 rows.
  static const Drawing& rows(RoomGlyph glyph);
  // The plaque with the glyph drawn on it at `inset`; the glyph's
  // transparent pixels leave the plaque showing.
  static Drawing plaque(RoomGlyph glyph);

  // 5 × 5 and 3 × 3 sparkles.
  static const Drawing& glint();
  static const Drawing& smallGlint();
  // The 7 × 11 mark over a companion that waits for the user.
  static const Drawing& attention();

  // The 11 × 9 badge "+n" for n clamped into 1 to 9: 0 and negative counts
  // read 1, counts above 9 read 9.
  static Drawing count(int64_t n);

  // Everything above, for loading ahead: the five glyph plaques in glyph
  // order, the bare plaque, glint, small glint, attention mark, then the
  // badges for 1 to 9 (18 drawings).
  static const std::vector<Drawing>& all();
};

}  // namespace vessamire
