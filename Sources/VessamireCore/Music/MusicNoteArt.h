// The two pixel-art music notes drawn beside a now-playing label: a single
// eighth note and two beamed notes, cream with a dark outline, as rows of
// characters in RoomGlyphArt's drawing form ("." is transparent, "o" the
// outline, "c" the fill). Built once, on first use, safely from any thread.
//
//   for (const std::string& row : MusicNoteArt::eighth()) draw(row, MusicNoteArt::palette());
#pragma once

#include "Scene/RoomGlyphArt.h"

namespace vessamire {

struct MusicNoteArt {
  // "o" is (62, 44, 40), the outline; "c" is (255, 236, 196), the fill.
  static const RoomGlyphArt::Palette& palette();
  // Seven rows of six: one eighth note, outlined.
  static const RoomGlyphArt::Drawing& eighth();
  // Seven rows of eight: two beamed notes, outlined.
  static const RoomGlyphArt::Drawing& beamed();

  // Pads the rows with "." to the longest row's width plus one on every
  // side, then turns every cell that is not "c" into "o" when a side
  // neighbour (left, right, above, below) is "c", else "."; "c" stays.
  // Rows are read byte by byte (the drawings are ASCII); no rows give two
  // empty rows.
  static RoomGlyphArt::Drawing outlined(const RoomGlyphArt::Drawing& rows);
};

}  // namespace vessamire
