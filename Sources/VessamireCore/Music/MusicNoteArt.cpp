/*
 * Draws the two notes from small fill-only patterns and derives their outlines in outlined, so
 * only the fill shapes are edited by hand and palette supplies a colour for both characters.
 */
#include "Music/MusicNoteArt.h"

#include <algorithm>
#include <string>

namespace vessamire {
namespace {

constexpr char fill = 'c';
constexpr char outline = 'o';

}  // namespace

const RoomGlyphArt::Palette& MusicNoteArt::palette() {
  static const RoomGlyphArt::Palette colours{
      {outline, RoomGlyphArt::Colour{62, 44, 40}},
      {fill, RoomGlyphArt::Colour{255, 236, 196}},
  };
  return colours;
}

const RoomGlyphArt::Drawing& MusicNoteArt::eighth() {
  static const RoomGlyphArt::Drawing drawing = outlined({"..c.", "..cc", "..c.", "ccc.", "cc.."});
  return drawing;
}

const RoomGlyphArt::Drawing& MusicNoteArt::beamed() {
  static const RoomGlyphArt::Drawing drawing = outlined({".ccccc", ".c...c", ".c...c", "cc..cc", "cc..cc"});
  return drawing;
}

RoomGlyphArt::Drawing MusicNoteArt::outlined(const RoomGlyphArt::Drawing& rows) {
  size_t width = 0;
  for (const std::string& row : rows) width = std::max(width, row.size());
  RoomGlyphArt::Drawing padded;
  padded.reserve(rows.size() + 2);
  // The empty border leaves room for the outline of fill cells at the pattern's edge; a 4 by 5
  // pattern becomes 6 by 7.
  padded.emplace_back(width + 2, '.');
  for (const std::string& row : rows) {
    std::string line = "." + row;
    // Also fills shorter rows, so that every row can be indexed up to width + 2 below.
    line.resize(width + 2, '.');
    padded.push_back(std::move(line));
  }
  padded.emplace_back(width + 2, '.');

  const auto isFill = [&](size_t y, size_t x) { return padded[y][x] == fill; };
  // Results go to a separate grid while the tests read padded, so the two stay apart.
  RoomGlyphArt::Drawing result(padded.size(), std::string(width + 2, '.'));
  for (size_t y = 0; y < padded.size(); ++y) {
    for (size_t x = 0; x < width + 2; ++x) {
      if (isFill(y, x)) {
        // Each neighbour test checks its bound first, since x - 1 or y - 1 would wrap around at 0.
        // Cells that touch the fill only diagonally stay transparent.
        result[y][x] = fill;
      } else if ((x > 0 && isFill(y, x - 1)) || (x + 1 < width + 2 && isFill(y, x + 1)) ||
                 (y > 0 && isFill(y - 1, x)) || (y + 1 < padded.size() && isFill(y + 1, x))) {
        result[y][x] = outline;
      }
    }
  }
  return result;
}

}  // namespace vessamire
