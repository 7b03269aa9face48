/*
 * Holds the room's small drawings as character rows and composes the larger ones from them. A
 * glyph plaque is the bare plaque with a glyph stamped over it, and a count badge is assembled row
 * by row from a plus sign and a digit. Fixed drawings are shared statics returned by reference;
 * composed ones are returned by value, so callers may change them freely.
 */
#include "Scene/RoomGlyphArt.h"

#include <algorithm>
#include <array>

namespace vessamire {

namespace {

using Drawing = RoomGlyphArt::Drawing;

// Takes `rows` by value and extends that copy with `row` repeated `times` times, then with
// `after`. The arrow glyph gets 4 + 4 + 1 = 9 rows this way, the plaque 3 + 7 + 5 = 15.
Drawing roomGlyphArtRepeated(Drawing rows, const std::string& row, size_t times, const Drawing& after) {
  rows.insert(rows.end(), times, row);
  rows.insert(rows.end(), after.begin(), after.end());
  return rows;
}

// Indexed by the enum's value, so the order here must follow RoomGlyph, and a new glyph needs its
// drawing at the matching place.
const std::array<Drawing, 5>& glyphs() {
  static const std::array<Drawing, 5> table = {
      Drawing{".........", "gg.......", ".gg......", "..gg.....", ".gg......", "gg.......", ".....kkkk", ".....kkkk",
              "........."},
      Drawing{"..kkkk...", ".kllllk..", "kllwlllk.", "klwllllk.", "kllllllk.", ".kllllk..", "..kkkkkk.", "......kbk",
              ".......kk"},
      Drawing{"......kk.", ".....krrk", "....kyyrk", "...kyyyk.", "..kyyyk..", ".kyyyk...", ".kcyk....", ".kkk.....",
              "........."},
      roomGlyphArtRepeated({"....g....", "...ggg...", "..ggggg..", ".ggggggg."}, "...ggg...", 4, {"........."}),
      Drawing{".pp...pp.", ".pp...pp.", ".k.....k.", ".k....k..", ".k...k...", ".k.kk....", ".kk......", ".pp......",
              ".pp......"},
  };
  return table;
}

// The count badge's digits, drawn in white; their transparent cells become
// the badge's dark ground.
const std::array<Drawing, 10>& digits() {
  static const std::array<Drawing, 10> table = {
      Drawing{"www", "w.w", "w.w", "w.w", "www"}, Drawing{".w.", "ww.", ".w.", ".w.", "www"},
      Drawing{"ww.", "..w", ".w.", "w..", "www"}, Drawing{"ww.", "..w", ".w.", "..w", "ww."},
      Drawing{"w.w", "w.w", "www", "..w", "..w"}, Drawing{"www", "w..", "ww.", "..w", "ww."},
      Drawing{".ww", "w..", "ww.", "w.w", ".w."}, Drawing{"www", "..w", ".w.", ".w.", ".w."},
      Drawing{".w.", "w.w", ".w.", "w.w", ".w."}, Drawing{".w.", "w.w", ".ww", "..w", "ww."},
  };
  return table;
}

// Its ground is already "k", unlike that of the digits, so it goes into the badge as it stands. It
// needs as many rows as a digit, since both are read with the same row index.
const Drawing& plus() {
  static const Drawing rows = {"kkk", "kwk", "www", "kwk", "kkk"};
  return rows;
}

}  // namespace

// DeskTray starts its own palette from this one, so a colour changed here also changes there, and
// a key added here must not clash with the tray's "e", "d", "n" and "m".
const RoomGlyphArt::Palette& RoomGlyphArt::palette() {
  static const Palette table = {
      {'o', {84, 70, 66}},    {'c', {240, 224, 204}}, {'s', {214, 192, 170}}, {'k', {62, 50, 52}},
      {'g', {74, 150, 86}},   {'b', {70, 128, 190}},  {'a', {226, 58, 48}},   {'l', {170, 212, 236}},
      {'y', {236, 176, 62}},  {'r', {214, 104, 92}},  {'p', {142, 104, 190}}, {'w', {255, 250, 236}},
      {'t', {150, 110, 78}},  {'h', {255, 255, 255}},
  };
  return table;
}

const Drawing& RoomGlyphArt::plaque() {
  static const Drawing rows = roomGlyphArtRepeated({"..ooooooooooo..", ".occccccccccco.", "occcccccccccsso"}, "occccccccccccso", 7,
                                       {"ocsssssssssssso", ".ossssssssssso.", "..ooooocooooo..", "......oco......",
                                        ".......o......."});
  return rows;
}

const Drawing& RoomGlyphArt::rows(RoomGlyph glyph) { return glyphs()[static_cast<size_t>(glyph)]; }

Drawing RoomGlyphArt::plaque(RoomGlyph glyph) {
  // A copy, because the bare plaque is a shared static.
  Drawing result = plaque();
  const Drawing& art = rows(glyph);
  for (size_t r = 0; r < art.size(); ++r) {
    for (size_t c = 0; c < art[r].size(); ++c) {
      if (art[r][c] == transparent) continue;
      // The glyph must fit the plaque at the inset, as the indices are used directly. Its 9 × 9
      // pixels land on columns 3 to 11 and rows 2 to 10, so glyph row 1, column 0 goes to row 3,
      // column 3.
      result[r + inset.y][c + inset.x] = art[r][c];
    }
  }
  return result;
}

const Drawing& RoomGlyphArt::glint() {
  static const Drawing rows = {"..y..", "..y..", "yywyy", "..y..", "..y.."};
  return rows;
}

const Drawing& RoomGlyphArt::smallGlint() {
  static const Drawing rows = {".y.", "ywy", ".y."};
  return rows;
}

const Drawing& RoomGlyphArt::attention() {
  static const Drawing rows = {".ooooo.", "ohhhhho", "ohhahho", "ohhahho", "ohhahho", "ohhhhho",
                               "ohhahho", "ohhhhco", ".oohoo.", "..oho..", "...o..."};
  return rows;
}

Drawing RoomGlyphArt::count(int64_t n) {
  // Clamping keeps the index inside the table, and the drawing of 0 is not reached from here.
  const Drawing& digit = digits()[static_cast<size_t>(std::clamp<int64_t>(n, 1, 9))];
  Drawing badge = {".ooooooooo.", "okkkkkkkkko"};
  for (size_t r = 0; r < digit.size(); ++r) {
    std::string shown = digit[r];
    std::replace(shown.begin(), shown.end(), transparent, 'k');
    // Each row is 2 + 3 + 1 + 3 + 2 = 11 wide, matching the border rows. For 3, the top digit row
    // "ww." becomes "wwk" and the badge row reads "okkkkkwwkko".
    badge.push_back("ok" + plus()[r] + "k" + shown + "ko");
  }
  badge.push_back("okkkkkkkkko");
  badge.push_back(".ooooooooo.");
  return badge;
}

const std::vector<Drawing>& RoomGlyphArt::all() {
  static const std::vector<Drawing> drawings = [] {
    std::vector<Drawing> list;
    for (RoomGlyph glyph : allCases<RoomGlyph>()) list.push_back(plaque(glyph));
    list.push_back(plaque());
    list.push_back(glint());
    list.push_back(smallGlint());
    list.push_back(attention());
    // Covers the whole range that `count` clamps to, so a change to that range belongs here too.
    for (int64_t n = 1; n <= 9; ++n) list.push_back(count(n));
    return list;
  }();
  return drawings;
}

}  // namespace vessamire
