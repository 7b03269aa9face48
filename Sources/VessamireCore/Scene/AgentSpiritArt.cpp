/*
 * Holds the spirits' pixel art and colours, and answers whether a given pixel is painted. Each
 * spirit is a shared body with a tail of its own kind underneath, in two frames that differ by
 * where the light pixel sits. The tables are built on first use and then handed out by reference,
 * so callers share them for the rest of the program. Tables by kind are indexed with the enum's
 * numeric value.
 */
#include "Scene/AgentSpiritArt.h"

#include <cstddef>

namespace vessamire {

namespace {

using Drawing = AgentSpiritArt::Drawing;
using Palette = AgentSpiritArt::Palette;
using Frames = AgentSpiritArt::Frames;

// Sizes the tables below. A new kind without its own entry would still compile but get an empty
// tail and palette, so both lists must grow with the enum, in its order.
constexpr size_t kindCount = EnumNames<AgentKind>::names.size();

const Drawing& bodyRows() {
  static const Drawing rows = {"..obbbbbo..", ".obbbbbbbo.", ".obkbbbkbo.", ".obbbbbbbo.",
                               "..obbbbbo..", "...obbbo...", "....obo....", ".....o....."};
  return rows;
}

// The body with the twinkle: row 0, column 3 in frame 0; row 1, column 2 in
// every other frame.
Drawing body(int frame) {
  // A copy, so that the light pixel of one frame does not stay behind in the shared body.
  Drawing rows = bodyRows();
  if (frame == 0) {
    rows[0][3] = 'l';
  } else {
    rows[1][2] = 'l';
  }
  return rows;
}

// The tails: ember, gem, hood, pointer, plain, strokes and pi, in the order
// of `AgentKind`.
const Drawing& tail(AgentKind kind) {
  static const std::array<Drawing, kindCount> tails = {
      Drawing{".....l.....", "....lbl....", ".l.lbbbl.l."},  // claudeCode: ember
      Drawing{".....l.....", ".....o.....", "....obo...."},  // codex: gem
      Drawing{".ll........", "..lbbl.....", "...lbbbl..."},  // openCode: hood
      Drawing{"....o......", "....obo....", "....obbo..."},  // cursor: pointer
      Drawing{"...........", "....ooo....", "...obbbo..."},  // grokBot: plain
      Drawing{"......l.l..", ".....b.b...", "....b.b...."},  // warp: strokes
      Drawing{"..lllllll..", "....b.b....", "....b.b...."},  // pi: pi
  };
  return tails[static_cast<size_t>(kind)];
}

Frames framesOf(AgentKind kind) {
  Frames frames;
  for (int frame = 0; frame < 2; ++frame) {
    Drawing rows = body(frame);
    const Drawing& rest = tail(kind);
    // Eight body rows and three tail rows make eleven, each eleven characters wide. A tail row of
    // another width would make the drawing ragged.
    rows.insert(rows.end(), rest.begin(), rest.end());
    frames[static_cast<size_t>(frame)] = std::move(rows);
  }
  return frames;
}

const std::array<Frames, kindCount>& frameTable() {
  static const std::array<Frames, kindCount> table = [] {
    std::array<Frames, kindCount> built;
    // Each kind is stored at its own enum value, so the order in which the cases are visited does
    // not matter.
    for (AgentKind kind : allCases<AgentKind>()) built[static_cast<size_t>(kind)] = framesOf(kind);
    return built;
  }();
  return table;
}

}  // namespace

const Frames& AgentSpiritArt::frames(AgentKind kind) { return frameTable()[static_cast<size_t>(kind)]; }

const Palette& AgentSpiritArt::palette(AgentKind kind) {
  using Colour = RoomGlyphArt::Colour;
  // The arguments run outline key `o`, then `b`, `l` and `k`, matching the characters in the rows;
  // swapping two would recolour the whole spirit.
  auto four = [](Colour o, Colour b, Colour l, Colour k) { return Palette{{'o', o}, {'b', b}, {'l', l}, {'k', k}}; };
  static const std::array<Palette, kindCount> table = {
      four({128, 54, 38}, {236, 124, 86}, {255, 206, 156}, {64, 26, 20}),    // claudeCode
      four({24, 92, 102}, {74, 188, 198}, {194, 242, 246}, {14, 52, 60}),    // codex
      four({72, 42, 124}, {152, 112, 222}, {216, 198, 255}, {36, 18, 72}),   // openCode
      four({112, 142, 182}, {228, 238, 250}, {255, 255, 255}, {52, 72, 102}),  // cursor
      four({82, 84, 92}, {172, 174, 182}, {222, 224, 230}, {42, 42, 48}),    // grokBot
      four({38, 104, 62}, {104, 204, 126}, {212, 250, 208}, {18, 58, 34}),   // warp
      four({132, 44, 92}, {236, 112, 172}, {255, 208, 232}, {70, 20, 48}),   // pi
  };
  return table[static_cast<size_t>(kind)];
}

bool AgentSpiritArt::covers(AgentKind kind, int64_t column, int64_t row) {
  // One frame is enough: the light pixel replaces a `b` in either frame, so both have the same
  // painted shape.
  const Drawing& first = frames(kind)[0];
  // Checked while the values are still signed; a negative index converted to size_t would become
  // huge.
  if (row < 0 || column < 0 || row >= static_cast<int64_t>(first.size()) || column >= width) return false;
  const std::string& line = first[static_cast<size_t>(row)];
  if (column >= static_cast<int64_t>(line.size())) return false;
  return line[static_cast<size_t>(column)] != RoomGlyphArt::transparent;
}

const std::vector<std::pair<AgentKind, Frames>>& AgentSpiritArt::all() {
  static const std::vector<std::pair<AgentKind, Frames>> list = [] {
    std::vector<std::pair<AgentKind, Frames>> built;
    // Copies the frames into the list, in the order of `allCases`.
    for (AgentKind kind : allCases<AgentKind>()) built.emplace_back(kind, frames(kind));
    return built;
  }();
  return list;
}

const Drawing& AgentSpiritArt::shadow() {
  static const Drawing rows = {".kkkkk.", "kkkkkkk", ".kkkkk."};
  return rows;
}

// The shadow's rows use no key but `k`, so one entry suffices; a new character there needs a
// colour here.
const Palette& AgentSpiritArt::shadowPalette() {
  static const Palette table = {{'k', {46, 40, 46}}};
  return table;
}

}  // namespace vessamire
